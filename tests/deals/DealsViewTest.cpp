// The deal screens as widgets: the page's one- and two-column layout, the
// payment rows' currency, the form against the demo school, and screenshots
// of the list and the page at 1440×900.
#include "DemoSignIn.h"
#include "../shell/LogCapture.h"
#include "Await.h"
#include "DemoProcess.h"
#include "StubServer.h"
#include "HangingWrite.h"
#include "api/Auth.h"
#include "base/Launch.h"
#include "deals/DealClientCard.h"
#include "deals/DealCommentsCard.h"
#include "deals/DealPageModel.h"
#include "deals/DealEvents.h"
#include "deals/DealPageView.h"
#include "deals/DealPaymentsCard.h"
#include "deals/DealSummaryCard.h"
#include "deals/DealsListStore.h"
#include "deals/DealsListView.h"
#include "deals/DealsLogic.h"
#include "deals/NameLinkButton.h"
#include "deals/StatusMenuButton.h"
#include "ui/Buttons.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <signal.h>
#include <vector>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Deals;

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

QString shotPath(const QString &name)
{
    QDir dir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name + QStringLiteral(".png"));
}

const QByteArray kDeal = R"({"deal":{"id":"d7","dealNumber":"D-1024","status":"awaiting_payment",
  "createdAt":"2026-03-05T09:07:00Z","updatedAt":"2026-03-06T10:00:00Z","discountCode":"MAMA10","discountAmount":500,
  "originalAmount":15400,
  "DealItem":[{"id":"p1","title":"Курс А","refType":"offer","quantity":3,"price":1500},{"id":"p2","title":"Консультация","refType":"course","price":10400}],
  "Payment":[{"id":"pay1","amount":120.5,"currency":"USD","status":"paid","method":"cash","providerRef":"TX-1","createdAt":"2026-03-05T10:00:00Z"},
             {"id":"pay2","amount":3000,"status":"confirmed"}]},
  "totals":{"total":14900,"paid":3000,"outstanding":11900},
  "client":{"id":"c1","firstName":"Анна","lastName":"Петрова","email":"anna@mail.ru","phones":["+79161234567"]}})";

} // namespace

TEST(DealPageLayout, OneColumnAtExactly700TwoAt701)
{
    StubServer stub;
    stub.makeCurrent();
    stub.on("GET", "/api/deals/d7", StubReply::json(kDeal));
    stub.on("GET", "/api/deals/d7/comments", StubReply::json("[]"));
    DealPageView page(QStringLiteral("d7"), QStringLiteral("tok"));
    page.resize(700, 800);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.model().deal().has_value(); }));
    settle();
    ASSERT_EQ(page.contentArea()->width(), 700);
    EXPECT_FALSE(page.twoColumns());
    page.resize(701, 800);
    settle();
    ASSERT_EQ(page.contentArea()->width(), 701);
    EXPECT_TRUE(page.twoColumns());
    EXPECT_EQ(page.clientCard()->width(), 320);
    EXPECT_EQ(page.paymentsCard()->width(), 320);
    page.resize(700, 800);
    settle();
    EXPECT_FALSE(page.twoColumns());
}

TEST(DealPageCards, PaymentsInTheirOwnCurrencyAndTheClientHandedOver)
{
    Api::DealPaymentRow dollars;
    dollars.amount = 120.5;
    dollars.currency = QStringLiteral("USD");
    EXPECT_EQ(paymentAmountText(dollars), QString::fromUtf8("120.50\u00a0$"));
    Api::DealPaymentRow roubles;
    roubles.amount = 3000;
    roubles.currency = QStringLiteral("RUB");
    EXPECT_EQ(paymentAmountText(roubles), QString::fromUtf8("3\u00a0000\u00a0₽"));

    StubServer stub;
    stub.makeCurrent();
    stub.on("GET", "/api/deals/d7", StubReply::json(kDeal));
    stub.on("GET", "/api/deals/d7/comments", StubReply::json("[]"));
    DealPageView page(QStringLiteral("d7"), QStringLiteral("tok"));
    page.resize(1000, 800);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.model().deal().has_value(); }));
    settle();
    EXPECT_EQ(page.paymentsCard()->title(), QStringLiteral("Платежи (2)"));
    EXPECT_EQ(page.commentsCard()->title(), QStringLiteral("Комментарии (0)"));
    std::optional<Models::AdminClient> opened;
    QObject::connect(&page, &DealPageView::openClient, [&](const Models::AdminClient &c) { opened = c; });
    page.clientCard()->nameButton()->click();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->id, QStringLiteral("c1"));
    EXPECT_EQ(opened->firstName, QStringLiteral("Анна Петрова"));
    EXPECT_EQ(opened->phone, QStringLiteral("+79161234567"));
}

// Text advances are fractional: at the width its hint asks for, the name shows
// whole, even where the advance rounds down; narrower, it is cut with "…".
TEST(DealPageCards, TheNameButtonShowsTheWholeNameAtTheWidthItAsks)
{
    const QStringList names = {QStringLiteral("Любовь Смирнова"), QStringLiteral("Алина Петрова"),
                               QStringLiteral("Евгения Волкова"), QStringLiteral("Екатерина Павлова"),
                               QStringLiteral("Мария Григорьева"), QStringLiteral("Зарина Алексеева"),
                               QStringLiteral("Валерия Романова"), QStringLiteral("Софья Фролова")};
    int roundedDown = 0;
    for (const QString &name : names) {
        NameLinkButton button;
        button.setText(name);
        const qreal advance = QFontMetricsF(button.font()).horizontalAdvance(name);
        roundedDown += qRound(advance) < advance ? 1 : 0;
        button.resize(button.sizeHint());
        EXPECT_EQ(button.shownText().toStdString(), name.toStdString()) << advance;
        button.resize(button.sizeHint().width() / 2, button.sizeHint().height());
        EXPECT_TRUE(button.shownText().endsWith(QChar(0x2026))) << name.toStdString();
    }
    // The table holds a name whose advance rounds down.
    EXPECT_GT(roundedDown, 0);
}

// The client's name is never cut where the card has room for it, in one
// column or two, whatever deal was shown before.
TEST(DealPageCards, TheClientsNameIsWholeWhereItFits)
{
    StubServer stub;
    stub.makeCurrent();
    QByteArray longName = kDeal;
    longName.replace("\"Анна\"", "\"Евгения\"").replace("\"Петрова\"", "\"Волкова-Александрова\"");
    stub.on("GET", "/api/deals/d7", StubReply::json(longName));
    stub.on("GET", "/api/deals/d7/comments", StubReply::json("[]"));
    // Shown at one width, then (as a window is) at another.
    for (const auto &[first, then] : {std::pair{1280, 1280}, {700, 700}, {600, 1280}, {1280, 600}}) {
        DealPageView page(QStringLiteral("d7"), QStringLiteral("tok"));
        page.resize(first, 800);
        page.show();
        ASSERT_TRUE(spinUntil([&] { return page.model().deal().has_value(); }));
        settle();
        page.resize(then, 800);
        settle();
        QAbstractButton *name = page.clientCard()->nameButton();
        EXPECT_EQ(name->text(), QStringLiteral("Евгения Волкова-Александрова"));
        EXPECT_GE(name->width(), name->sizeHint().width()) << first << " then " << then;
    }
}

// The code faces (the deal id, a payment's reference) take the theme's
// pixel size: no "Point size <= 0" warning in the log.
TEST(DealPageCards, CodeFacesTakeTheThemeSizeWithoutAWarning)
{
    StubServer stub;
    stub.makeCurrent();
    stub.on("GET", "/api/deals/d7", StubReply::json(kDeal));
    stub.on("GET", "/api/deals/d7/comments", StubReply::json("[]"));
    TestSupport::LogCapture log;
    DealPageView page(QStringLiteral("d7"), QStringLiteral("tok"));
    page.resize(1000, 800);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.model().deal().has_value(); }));
    settle();
    EXPECT_FALSE(log.mentions(QStringLiteral("Point size <= 0"))) << log.all().join('\n').toStdString();
}

TEST(DealPageCards, StatusMenuClosedWhileAChangeRuns)
{
    StubServer stub;
    stub.makeCurrent();
    stub.on("GET", "/api/deals/d7", StubReply::json(kDeal));
    stub.on("GET", "/api/deals/d7/comments", StubReply::json("[]"));
    StubReply slow = StubReply::json("{}");
    slow.delayMs = 400;
    stub.on("PATCH", "/api/deals/d7/status", slow);
    DealPageView page(QStringLiteral("d7"), QStringLiteral("tok"));
    page.resize(1000, 800);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.model().deal().has_value(); }));
    StatusMenuButton *menu = page.summaryCard()->statusMenu();
    ASSERT_EQ(menu->menu()->actions().size(), 5);
    menu->menu()->actions()[1]->trigger(); // "Оплачено"
    EXPECT_TRUE(menu->busy());
    menu->menu()->actions()[4]->trigger(); // a second choice during the change
    ASSERT_TRUE(spinUntil([&] { return !page.model().changingStatus(); }));
    EXPECT_FALSE(menu->busy());
    EXPECT_EQ(stub.requestsTo("/api/deals/d7/status").size(), 1);
}

class DealScreensOnDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));
    }
    DemoProcess demo;
    QString token;
};

TEST_F(DealScreensOnDemo, ListScreenshotAndOpeningARow)
{
    DealsListView list(token);
    Ui::Theme::applyTo(&list);
    list.resize(1440, 900);
    list.show();
    ASSERT_TRUE(spinUntil([&] { return !list.store().loading(); }));
    ASSERT_FALSE(list.store().items().isEmpty());
    settle();
    EXPECT_TRUE(list.grab().save(shotPath(QStringLiteral("deals-list"))));

    QString opened;
    QObject::connect(&list, &DealsListView::openDeal, [&](const QString &id) { opened = id; });
    const QModelIndex first = list.list()->model()->index(0, 0);
    QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, list.list()->visualRect(first).center());
    EXPECT_EQ(opened, list.store().items().first().id);
}

TEST_F(DealScreensOnDemo, PageWithPaymentsAndTheFormOpen)
{
    // a paid deal with a part still open has payments to show
    const auto page1 = await(Api::deals(QStringLiteral("new"), 1, 5, token));
    ASSERT_TRUE(page1.ok() && !page1.value->items.isEmpty());
    const QString id = page1.value->items.first().id;
    DealPageModel prepare(id, token);
    prepare.setPayAmount(QStringLiteral("1000"));
    ASSERT_TRUE(await(prepare.addPayment()).ok());
    prepare.setShowAddPayment(true);
    prepare.setPayAmount(QStringLiteral("500"));
    prepare.setPayMarkPaid(false);
    ASSERT_TRUE(await(prepare.addPayment()).ok());
    prepare.setNewComment(QStringLiteral("Клиентка оплатит остаток в пятницу"));
    ASSERT_TRUE(await(prepare.sendComment()).ok());

    DealPageView page(id, token);
    Ui::Theme::applyTo(&page);
    page.resize(1440, 900);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.model().deal().has_value() && !page.model().loading(); }));
    ASSERT_EQ(page.model().deal()->payments.size(), 2);
    page.paymentsCard()->toggleButton()->click();
    page.paymentsCard()->amountField()->setText(QStringLiteral("12,5"));
    settle();
    EXPECT_TRUE(page.paymentsCard()->form()->isVisible());
    EXPECT_TRUE(page.paymentsCard()->submitButton()->isEnabled());
    EXPECT_TRUE(page.twoColumns());
    EXPECT_TRUE(page.grab().save(shotPath(QStringLiteral("deal-page"))));

    // a double click on "Провести" records one payment
    QPushButton *submit = page.paymentsCard()->submitButton();
    QTest::mouseDClick(submit, Qt::LeftButton);
    submit->click();
    ASSERT_TRUE(spinUntil([&] { return !page.model().creatingPayment() && !page.model().loading(); }));
    ASSERT_TRUE(page.model().deal());
    EXPECT_EQ(page.model().deal()->payments.size(), 3);
    EXPECT_FALSE(page.paymentsCard()->form()->isVisible());
    EXPECT_TRUE(page.paymentsCard()->amountField()->text().isEmpty());

    // Return twice in the comment field sends one comment
    const auto before = page.model().comments().size();
    QLineEdit *field = page.commentsCard()->field();
    field->setText(QStringLiteral("Чек отправлен"));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !page.model().sendingComment(); }));
    EXPECT_EQ(page.model().comments().size(), before + 1);
    EXPECT_TRUE(field->text().isEmpty());
}

// A failed load of the deals list says why in the middle of the section, on
// one line where the section has room for it (never a narrow column of
// short lines in a wide page), wrapped inside the section where it has not.
TEST(DealsListFailure, TheFailureTextTakesTheWidthItNeeds)
{
    StubServer stub;
    stub.makeCurrent();
    stub.on("GET", "/api/deals",
            StubReply::json("{\"items\": [", 200));
    DealsListView view(QStringLiteral("tk"));
    // The room the section has in windows 1280, 900 and 480 wide.
    for (const int width : {1085, 705, 425}) {
        view.resize(width, 600);
        view.show();
        QLabel *text = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (QLabel *label : view.findChildren<QLabel *>())
                if (label->isVisible() && label->text() == QStringLiteral("Не удалось прочитать ответ сервера"))
                    text = label;
            return text != nullptr;
        })) << [&] {
            QStringList shown;
            for (QLabel *label : view.findChildren<QLabel *>())
                if (label->isVisible())
                    shown << label->text();
            return shown.join(QLatin1Char('|')).toStdString();
        }();
        settle();
        const int needed = text->fontMetrics().horizontalAdvance(text->text());
        const QRect at(text->mapTo(&view, QPoint()), text->size());
        EXPECT_TRUE(QRect(QPoint(), view.size()).contains(at)) << "the text runs out of the section at " << width;
        if (needed + 80 <= width) {
            EXPECT_GE(text->width(), needed) << "the text wraps into a column " << text->width() << " wide in a section "
                                             << width << " wide";
            EXPECT_LE(text->height(), text->fontMetrics().lineSpacing() * 3 / 2) << width;
        } else {
            EXPECT_GE(text->width(), width / 2) << "the text wraps into a column " << text->width() << " wide at " << width;
        }
    }
}

// The demo school frozen (SIGSTOP) after sign-in: the connection opens and
// the request goes out, but no byte comes back. More lists load at once than
// the network layer opens connections to one host, so some wait in its
// queue; each ends in its failure text when its own time-out runs out, none
// spins on.
TEST(FrozenServer, EveryDealsListLoadEndsInItsFailureText)
{
    DemoProcess demo;
    QString token;
    startSignedIn(demo, token);
    ShortTimeouts shortTimeouts(1000);
    ASSERT_EQ(::kill(pid_t(demo.pid()), SIGSTOP), 0);
    const std::shared_ptr<void> resume(nullptr, [&demo](void *) { ::kill(pid_t(demo.pid()), SIGCONT); });

    constexpr int kLists = 9;
    std::vector<std::unique_ptr<DealsListStore>> stores;
    for (int i = 0; i < kLists; ++i) {
        stores.push_back(std::make_unique<DealsListStore>(token));
        Lumera::launch(stores.back()->load(), "frozen deals load");
    }
    ASSERT_TRUE(spinUntil([&] {
        return std::none_of(stores.begin(), stores.end(), [](const auto &s) { return s->loading(); });
    }));
    for (const auto &store : stores)
        EXPECT_EQ(store->error().value_or(QString()), QStringLiteral("Сервер не отвечает"));
}

// A deal's paid part in the list is in roubles as its page counts it: the
// paid payments in roubles add up; a deal paid (also in part) in euros,
// dollars or tenge takes its own paid figure in roubles ("Оплачено" of its
// page), never the other currency's amount read as roubles.
TEST(DealsListPaid, EveryPaidPartIsInRoublesAsTheDealPageCountsIt)
{
    StubServer stub;
    stub.makeCurrent();
    const auto dealItem = [](const char *id, int price, const char *payments) {
        return QStringLiteral(R"({"id":"%1","status":"awaiting_payment","DealItem":[{"title":"Курс","price":%2}],"Payment":%3})")
            .arg(QLatin1String(id))
            .arg(price)
            .arg(QLatin1String(payments));
    };
    struct Case {
        const char *id;
        int price;
        const char *payments;
        std::optional<double> pagePaid; // the deal page's "Оплачено", when the list asks for it
        const char *shown;              // the row's paid part, "" for none
    };
    const Case cases[] = {
        {"rub", 10000, R"([{"amount":4000,"currency":"RUB","status":"paid"},{"amount":500,"status":"confirmed"}])", {}, "оплачено 4 500 ₽"},
        {"rubLower", 10000, R"([{"amount":4000,"currency":"rub","status":"paid"}])", {}, "оплачено 4 000 ₽"},
        {"eur", 14900, R"([{"amount":150.51,"currency":"EUR","status":"paid"}])", 14900, ""},
        {"usdPart", 10000, R"([{"amount":50,"currency":"USD","status":"paid"}])", 4600, "оплачено 4 600 ₽"},
        {"kzt", 6900, R"([{"amount":37260,"currency":"KZT","status":"paid"}])", 6900, ""},
        {"rubAndEur", 20000, R"([{"amount":1000,"currency":"RUB","status":"paid"},{"amount":50,"currency":"EUR","status":"paid"}])", 5950, "оплачено 5 950 ₽"},
        {"eurPending", 10000, R"([{"amount":3000,"status":"paid"},{"amount":50,"currency":"EUR","status":"pending"}])", {}, "оплачено 3 000 ₽"},
    };
    QStringList items;
    for (const Case &c : cases) {
        items << dealItem(c.id, c.price, c.payments);
        if (c.pagePaid)
            stub.on("GET", "/api/deals/" + QByteArray(c.id),
                    StubReply::json(QStringLiteral(R"({"deal":{"id":"%1"},"totals":{"total":%2,"paid":%3,"outstanding":0}})")
                                        .arg(QLatin1String(c.id))
                                        .arg(c.price)
                                        .arg(*c.pagePaid)
                                        .toUtf8()));
    }
    stub.on("GET", "/api/deals", StubReply::json((QStringLiteral(R"({"total":7,"items":[)") + items.join(QLatin1Char(',')) + "]}").toUtf8()));

    DealsListStore store(QStringLiteral("tk"));
    ASSERT_TRUE(await(store.load()).ok());
    waitUntilIdle();
    ASSERT_EQ(store.items().size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < store.items().size(); ++i) {
        const Case &c = cases[i];
        const Api::DealListItem &row = store.items()[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(row.id, QLatin1String(c.id));
        // The figure's groups and its sign stand apart by no-break spaces.
        QString shown = QString::fromUtf8(c.shown).replace(QLatin1Char(' '), QChar(0x00a0));
        if (!shown.isEmpty())
            shown.replace(0, 9, QStringLiteral("оплачено "));
        EXPECT_EQ(paidPartText(row).value_or(QString()), shown);
        EXPECT_EQ(stub.requestsTo("/api/deals/" + QByteArray(c.id)).size(), c.pagePaid ? 1 : 0)
            << "the deal's own figure is read only for a deal paid in another currency";
    }

    // While the deal's own figure has not come, or when it does not read,
    // the row shows no paid part (never the other currency's amount): here
    // the deal changed on its page, and its page no longer reads.
    stub.on("GET", "/api/deals/usdPart", StubReply::json("{}", 500));
    emit DealEvents::shared().dealChanged(QStringLiteral("usdPart"));
    waitUntilIdle();
    EXPECT_EQ(paidPartText(store.items()[3]), std::nullopt);
}

// A failed load over a shown list. The list's own loads ("Обновить", a chip)
// put the failure's description in the list's place, as the screen's rules
// say, the count beside the title staying; the reload the list makes after a
// deal changed on its page (which those rules do not know) keeps the shown
// list, with a line that says it did not update and a "Повторить".
TEST(DealsListFailure, AFailedReloadOverAShownList)
{
    StubServer stub;
    stub.makeCurrent();
    const QByteArray list = R"({"total":4612,"items":[{"id":"d1","status":"paid","DealItem":[{"title":"Курс","price":1000}]},
                                                     {"id":"d2","status":"new","DealItem":[{"title":"Курс","price":2000}]}]})";
    stub.on("GET", "/api/deals", StubReply::json(list));
    DealsListView view(QStringLiteral("tk"));
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, deadlineMs()));
    ASSERT_TRUE(spinUntil([&] { return !view.store().loading() && view.list()->isVisible(); }));
    ASSERT_EQ(view.list()->model()->rowCount(), 2);
    EXPECT_FALSE(view.reloadFailedLine()->isVisible());

    // A deal changed on its page; the list's reload fails.
    stub.on("GET", "/api/deals", StubReply::json("{}", 500));
    emit DealEvents::shared().dealChanged(QStringLiteral("d1"));
    ASSERT_TRUE(spinUntil([&] { return !view.store().loading() && view.store().reloadError().has_value(); }));
    settle();
    EXPECT_TRUE(view.list()->isVisible()) << "the shown list is thrown away";
    EXPECT_EQ(view.list()->model()->rowCount(), 2);
    EXPECT_FALSE(view.store().error().has_value());
    ASSERT_TRUE(view.reloadFailedLine()->isVisible()) << "the failure says nothing";
    QStringList texts;
    for (QLabel *label : view.reloadFailedLine()->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Ошибка сервера (500)"))) << texts.join(QLatin1Char('|')).toStdString();

    // "Повторить" once the service answers: the line goes, the list is new.
    stub.on("GET", "/api/deals", StubReply::json(list));
    auto *again = view.reloadFailedLine()->findChild<QPushButton *>(QStringLiteral("dealsReloadRetry"));
    ASSERT_TRUE(again);
    QTest::mouseClick(again, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !view.store().loading(); }));
    settle();
    EXPECT_FALSE(view.reloadFailedLine()->isVisible());
    EXPECT_TRUE(view.list()->isVisible());

    // The screen's own "Обновить" that fails: its description in the list's
    // place, the server's count still beside the title.
    stub.on("GET", "/api/deals", StubReply::json("{}", 500));
    ASSERT_TRUE(await(view.store().load()).ok());
    settle();
    EXPECT_EQ(view.store().error().value_or(QString()), QStringLiteral("Ошибка сервера (500)"));
    EXPECT_FALSE(view.list()->isVisible());
    EXPECT_FALSE(view.reloadFailedLine()->isVisible());
    EXPECT_EQ(view.store().total(), 4612);
    waitUntilIdle();
}
