/*
 * Drives four detail and action sheets as a user would, with key presses, clicks and direct taps,
 * and checks what each shows and when it asks to be closed. The lead tests run a save from field
 * to stub server and back: the sheet acts on a LeadActionModel, the model on a Session, and the
 * stub must be current before the first request. Closing is seen through the callback each sheet
 * is given, which here only sets a flag, counts or appends to a list. Waits turn the event loop,
 * because answers arrive after the key press has returned.
 */
#include "Await.h"
#include "UnconfirmedLook.h"
#include "StubServer.h"
#include "api/WriteCheck.h"
#include "payments/LeadActionSheet.h"
#include "payments/NyufaDetailSheet.h"
#include "shell/Session.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Payments;
using TestSupport::StubReply;
using TestSupport::StubServer;

using TestSupport::spinUntil;

TEST(LeadSheet, ReturnSavesOnceAndAFailureKeepsTheText)
{
    StubServer stub;
    stub.makeCurrent();
    int answered = 0;
    stub.on("POST", "/api/crm/raw-leads/7/tasks", [&](const Httpd::Request &) {
        ++answered;
        StubReply r = StubReply::json(R"({"message":"Сервер занят"})", 500);
        // The answer is held back for 200 ms, so the second Return and the look at the button's
        // text both fall while the first save is still running.
        r.delayMs = 200;
        return r;
    });
    Session session;
    session.setToken(QStringLiteral("tk"));
    Models::AdminUnpaidItem lead;
    // The number after "lead:" is the one in the POST route: "lead:7" is saved under
    // /raw-leads/7/tasks.
    lead.id = QStringLiteral("lead:7");
    lead.source = QStringLiteral("lead");
    lead.clientName = QStringLiteral("Мария");
    LeadActionModel model(session);
    model.open(lead, LeadActionKind::task);

    QWidget window;
    window.resize(600, 400);
    window.show();
    bool closed = false;
    LeadActionSheet sheet(model, lead, LeadActionKind::task, [&closed] { closed = true; }, &window);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, TestSupport::deadlineMs()));
    EXPECT_FALSE(sheet.saveButton()->isEnabled()) << "blank input";
    // The button being disabled does not cover Return in the field, so the key is tried on its
    // own. Events are processed before looking, to let anything the press queued come out.
    QTest::keyClick(sheet.input(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(stub.requests().isEmpty());

    QTest::keyClicks(sheet.input(), QStringLiteral("call back"));
    QTest::keyClick(sheet.input(), Qt::Key_Return);
    QTest::keyClick(sheet.input(), Qt::Key_Return);
    EXPECT_EQ(sheet.saveButton()->text(), QStringLiteral("Сохраняю…"));
    // Both conditions are needed: saving() is also false when no save has begun, and the count
    // shows that the request did reach the stub.
    ASSERT_TRUE(spinUntil([&] { return !model.saving() && answered > 0; }));
    EXPECT_EQ(stub.requestsTo("/api/crm/raw-leads/7/tasks").size(), 1);
    // isVisibleTo asks whether the label would show inside the sheet, so the answer does not
    // depend on the window's own state.
    EXPECT_TRUE(sheet.errorLabel()->isVisibleTo(&sheet));
    EXPECT_TRUE(sheet.errorLabel()->text().startsWith(QStringLiteral("Не сохранилось: ")));
    EXPECT_EQ(sheet.input()->text(), QStringLiteral("call back"));
    EXPECT_FALSE(closed) << "a failed save keeps the sheet open";

    // Cancel has to undo what the failed save left in the model, the error and the open target, as
    // well as run the callback. The flag was still false just above, so this click alone sets it.
    QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(model.error());
    EXPECT_FALSE(model.taskTarget());
    EXPECT_TRUE(closed);
}

// A save whose answer never came is being checked, and the check could not
// reach the server: Return in the field runs the check at once (it would
// otherwise wait), and sends nothing.
TEST(LeadSheet, ReturnOnASaveBeingCheckedRunsTheCheck)
{
    StubServer stub;
    stub.makeCurrent();
    // With rechecks held, a third read of the card can come only from the Return below. Release
    // lifts the hold in its destructor, because a failing ASSERT leaves the test early and the
    // hold would otherwise stay on for the tests that follow.
    Api::holdRechecksForTests(true);
    struct Release {
        ~Release() { Api::holdRechecksForTests(false); }
    } release;
    QJsonArray tasks;
    stub.on("POST", "/api/crm/raw-leads/7/tasks", [&](const Httpd::Request &r) {
        // The title is copied from the request, so the card later shows the very text that was
        // saved and the check can find it.
        tasks.append(QJsonObject{{"id", "t1"}, {"title", QJsonDocument::fromJson(r.body).object().value("title")},
                                 {"completed", false}});
        StubReply closed;
        closed.hangUp = true; // stored, and no answer
        return closed;
    });
    int cardReads = 0;
    stub.on("GET", "/api/crm/clients/c7", [&](const Httpd::Request &) {
        // The read before the save, then the check's first read fails.
        if (++cardReads == 2)
            return StubReply::json(R"({"message":"Сервер занят"})", 503);
        return StubReply::json(QJsonDocument(QJsonObject{{"tasks", tasks}}).toJson());
    });
    Session session;
    session.setToken(QStringLiteral("tk"));
    Models::AdminUnpaidItem lead;
    lead.id = QStringLiteral("lead:7");
    lead.source = QStringLiteral("lead");
    // The client's id is what gives the check a card to read, here /api/crm/clients/c7.
    lead.clientId = QStringLiteral("c7");
    LeadActionModel model(session);
    model.open(lead, LeadActionKind::task);
    QWidget window;
    window.resize(600, 400);
    window.show();
    bool closed = false;
    LeadActionSheet sheet(model, lead, LeadActionKind::task, [&closed] { closed = true; }, &window);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, TestSupport::deadlineMs()));

    QTest::keyClicks(sheet.input(), QStringLiteral("call back"));
    QTest::keyClick(sheet.input(), Qt::Key_Return);
    // The counter reaches 2 inside the stub's handler, before the sheet has dealt with the 503.
    // Waiting for idle lets that answer arrive, so the texts below are read in their settled
    // state.
    ASSERT_TRUE(spinUntil([&] { return cardReads == 2; }));
    TestSupport::waitUntilIdle(); // the check waits to be tried again
    EXPECT_EQ(model.error(), Api::kUnconfirmedText);
    TestSupport::expectTheOneUnconfirmedLook(&sheet, "the lead's task sheet");
    EXPECT_FALSE(sheet.saveButton()->isEnabled()) << "the save still runs";
    QTest::keyClick(sheet.input(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !model.saving(); }));
    // Three reads and one POST: Return started a read, and that read found t1, which ended the
    // save as a success.
    EXPECT_EQ(cardReads, 3);
    EXPECT_EQ(stub.count("POST", "/api/crm/raw-leads/7/tasks"), 1) << "the press sent nothing";
    EXPECT_FALSE(model.error().has_value());
    EXPECT_TRUE(closed) << "found: saved";
}

TEST(RobotSheet, RowsFollowTheStatus)
{
    // Builds a sheet for the given info and flattens its rows to "label: value", so a test can
    // compare count, order and text at once.
    auto labels = [](const NyufaInfo &info) {
        NyufaDetailSheet sheet(info, {});
        QStringList out;
        for (const auto &[label, value] : sheet.rows())
            out << label + ": " + value;
        return out;
    };
    NyufaInfo none;
    EXPECT_EQ(labels(none), (QStringList{"Статус: ещё не писала",
                                         "Почему не написала: Ещё не наступил момент запуска (недавняя зацепка) или клиент вне правил доводчика."}));
    NyufaInfo failed;
    // The status is given in upper case here and in lower case further down; both are recognised.
    // A failed one has three rows and no "Когда" row, although sentAt is set.
    failed.status = "FAILED";
    failed.instance = "Линия 1";
    failed.sentAt = QDateTime::currentDateTimeUtc();
    failed.failureReason = "номер не в WhatsApp";
    const QStringList f = labels(failed);
    ASSERT_EQ(f.size(), 3);
    EXPECT_EQ(f[0], "Статус: не отправлено (сбой)");
    EXPECT_TRUE(f[1].startsWith("Почему не написала: Была попытка"));
    EXPECT_EQ(f[2], "Причина сбоя: номер не в WhatsApp");
    NyufaInfo read;
    read.status = "read";
    read.instance = "";
    read.sentAt = QDateTime::currentDateTimeUtc();
    read.failureReason = "";
    const QStringList r = labels(read);
    ASSERT_EQ(r.size(), 2);
    // Only the start is compared, since the rest of the row depends on the current time.
    EXPECT_TRUE(r[1].startsWith("Когда: "));
}

// "Готово" hands the closing to the window that shows the sheet.
TEST(RobotSheet, DoneClosesIt)
{
    // A counter instead of a flag, so that a click which closes twice fails too.
    int closed = 0;
    NyufaDetailSheet sheet(NyufaInfo(), [&closed] { ++closed; });
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, TestSupport::deadlineMs()));
    QPushButton *done = nullptr;
    // The button is looked up by its visible text; if that changes, the assertion below stops the
    // test before a null pointer is clicked.
    for (QPushButton *b : sheet.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Готово"))
            done = b;
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_EQ(closed, 1);
}

#include "payments/PaymentDetailView.h"
#include "payments/UnpaidDetailView.h"

TEST(DetailSheets, CloseBeforeTheCallbackRuns)
{
    Session session;
    QStringList order;
    Models::AdminUnpaidItem item;
    item.id = "5001";
    item.source = "payment_failed";
    item.clientName = "Ольга";
    item.clientId = "c9";
    item.phone = "+7 (912) 345-67-89";
    item.email = "a@b.ru?bcc=x@y";
    item.ip = "";
    item.ltv = 0;
    session.setUnpaid({item});

    // The unpaid sheet: closing deletes it, the callback still runs (and may open another overlay).
    auto *unpaid = new UnpaidDetailView(item, {[&] { order << "close"; }, [&](const Models::AdminClient &c) {
                                                   // A missing ltv would print as -1, which tells it
                                                   // apart from the real 0 set on the item.
                                                   order << "open " + c.id + " " + c.firstName.value_or("") + " ltv "
                                                                + QString::number(c.ltv.value_or(-1));
                                               }, {}});
    ASSERT_EQ(unpaid->links().size(), 3);
    // Spaces, brackets and dashes are dropped from the number and the leading plus is kept.
    EXPECT_EQ(unpaid->links()[0].second.toString(), "tel:+79123456789");
    // The question mark in the address must be encoded as %3F. Left bare, it would start the
    // mailto link's header fields and "bcc=x@y" would add a recipient.
    EXPECT_EQ(unpaid->links()[2].second.toString(QUrl::FullyEncoded), "mailto:a@b.ru%3Fbcc=x@y");
    EXPECT_TRUE(unpaid->findChild<QWidget *>("techBlock")) << "an empty IP still opens the block";
    unpaid->tapClient();
    EXPECT_EQ(order, (QStringList{"close", "open c9 Ольга ltv 0"}));
    // The close callback here only writes to the list, so the test deletes the sheet itself.
    delete unpaid;

    // The payment sheet: the client block and a journey row hand over after closing.
    order.clear();
    Models::AdminPayment p;
    p.id = "p1";
    p.status = "paid";
    p.amount = 10000;
    p.currency = "RUB";
    p.provider = "Tinkoff";
    p.clientId = "c9";
    p.clientName = "Ольга";
    PaymentDetailView payment(p, session,
                              {[&] { order << "close"; }, [&](const Models::AdminClient &c) { order << "client " + c.id; },
                               [&](const Models::AdminUnpaidItem &i) { order << "unpaid " + i.id; }});
    payment.tapJourney(item);
    payment.tapClient();
    // Each tap gives its own pair, "close" first. An overlay opened before the close could be
    // taken down by it.
    EXPECT_EQ(order, (QStringList{"close", "unpaid 5001", "close", "client c9"}));
    QStringList texts;
    for (auto *l : payment.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("Комиссия Т-Банка 3%"));
    // The spaces are no-break spaces, both between the thousands and before the currency sign;
    // plain ones would not match.
    EXPECT_TRUE(texts.contains(QStringLiteral("9\u00A0100\u00A0₽")));
    EXPECT_TRUE(texts.contains("ПУТЬ КЛИЕНТА · 1"));
}
