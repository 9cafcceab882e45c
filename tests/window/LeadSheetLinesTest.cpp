// The lead task sheet on the window's sheet host grows for a line that
// appears after it opened (here: a save whose answer never came, being
// checked), keeping its own width and both buttons in view; it opens with
// the keyboard in its field after a single or a double click.
#include "Await.h"
#include "ui/UnconfirmedLine.h"
#include "HangingWrite.h"
#include "DashboardWindow.h"
#include "TestSession.h"

#include "api/WriteCheck.h"
#include "nav/UserDefaults.h"
#include "payments/LeadActionModel.h"
#include "payments/LeadActionSheet.h"
#include "payments/PaymentsView.h"
#include "ui/CardFrame.h"
#include "window/DashboardView.h"
#include "window/Overlays.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace TestSupport;
using Window::DashboardView;
using Window::Section;

namespace {

// Checks that cannot reach the server wait for a press instead of a timer.
struct HeldRechecks {
    HeldRechecks() { Api::holdRechecksForTests(true); }
    ~HeldRechecks() { Api::holdRechecksForTests(false); }
};

} // namespace

TEST(LeadSheetLines, TheSheetGrowsForTheUnconfirmedLineAndKeepsItsButtonsInView)
{
    ShortTimeouts shortTimeouts{300};
    HeldRechecks heldRechecks;
    TestSession ts;
    hangAfterStoring(ts.stub(), "POST", "/api/crm/raw-leads/7/tasks", {});
    auto hangs = std::make_shared<int>(1 << 20); // the check cannot read the client's card
    answerAfterHanging(ts.stub(), "GET", "/api/crm/clients/c7", hangs,
                       [](const Httpd::Request &) { return StubReply::json(R"({"tasks":[],"comments":[]})"); });
    Nav::MemoryDefaults defaults;
    const std::unique_ptr<DashboardView> shown = shownDashboard(ts.session(), defaults, QSize(1024, 700));
    DashboardView &view = *shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    view.setSection(Section::payments);
    auto *payments = qobject_cast<Payments::PaymentsView *>(view.sectionWidget(Section::payments));
    ASSERT_TRUE(payments);
    Window::SheetHost *host = view.sheetHost();
    Models::AdminUnpaidItem lead;
    lead.id = QStringLiteral("lead:7");
    lead.source = QStringLiteral("lead");
    lead.clientId = QStringLiteral("c7");
    lead.clientName = QStringLiteral("Мария");

    for (const QSize window : {QSize(1024, 700), QSize(DashboardView::kMinimumWidth, DashboardView::kMinimumHeight)}) {
        SCOPED_TRACE(QStringLiteral("%1 × %2").arg(window.width()).arg(window.height()).toStdString());
        view.resize(window);
        waitUntilIdle();
        *hangs = 1 << 20;
        payments->openLeadAction(lead, Payments::LeadActionKind::task);
        waitUntilIdle();
        Payments::LeadActionSheet *sheet = payments->leadSheet();
        ASSERT_TRUE(sheet);
        ASSERT_EQ(host->content(), sheet);
        const int openHeight = sheet->height();
        QTest::keyClicks(sheet->input(), QStringLiteral("call back"));
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return payments->leadActions().error() == Api::kUnconfirmedText; }));
        waitUntilIdle();

        auto *card = host->findChild<Ui::CardFrame *>();
        ASSERT_TRUE(card);
        auto *scroll = host->findChild<QScrollArea *>(QStringLiteral("sheetScroll"));
        ASSERT_TRUE(scroll);
        // The line shows under the field, the sheet keeps its width and
        // grows, nothing scrolls inside it and both buttons are in view.
        const auto fitsWithTheLine = [&] {
            // The check's line, or the failure that ended it.
            EXPECT_TRUE(sheet->unconfirmedLine()->isVisible() || sheet->errorLabel()->isVisible());
            EXPECT_EQ(card->faceRect().toAlignedRect().width(), 380) << "the sheet keeps its own width";
            EXPECT_EQ(sheet->width(), 380);
            EXPECT_GT(sheet->height(), openHeight) << "the sheet grew for the line";
            EXPECT_TRUE(view.rect().contains(card->geometry()));
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "nothing scrolls inside the sheet";
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
            for (QPushButton *button : {sheet->cancelButton(), sheet->saveButton()}) {
                const QRect shown(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
                EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
                    << qPrintable(button->text()) << " at " << shown.y() << "–" << shown.bottom()
                    << ", the sheet shows up to " << scroll->viewport()->height();
            }
        };
        EXPECT_EQ(sheet->saveButton()->text(), QStringLiteral("Сохраняю…"));
        fitsWithTheLine();

        // The card answers at last: the task is not on it, the save failed.
        *hangs = 0;
        Api::recheckWrites();
        ASSERT_TRUE(spinUntil([&] { return !payments->leadActions().saving(); }));
        waitUntilIdle();
        EXPECT_TRUE(payments->leadActions().error().value_or(QString()).startsWith(QStringLiteral("Не сохранилось: ")));
        fitsWithTheLine();
        view.closeSheet();
        waitUntilIdle();
    }
}

// The task or note sheet of an unpaid lead opens with the keyboard in its
// field, however the row's "задача" or "заметка" was pressed: a single click,
// or a double click whose second press lands on the sheet host already shown.
TEST(LeadSheetFocus, TheFieldHasTheKeyboardAfterASingleOrADoubleClick)
{
    TestSession ts;
    const QString created = QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate);
    ts.stub().on("GET", "/api/admin/unpaid",
                 StubReply::json(QStringLiteral(R"({"items":[{"id":"lead:7","source":"lead","clientName":"Мария",)"
                                                R"("clientId":"c7","createdAt":"%1"}]})")
                                     .arg(created)
                                     .toUtf8()));
    Nav::MemoryDefaults defaults;
    const std::unique_ptr<DashboardView> shown = shownDashboard(ts.session(), defaults, QSize(1024, 700));
    DashboardView &view = *shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    view.setSection(Section::payments);
    auto *payments = qobject_cast<Payments::PaymentsView *>(view.sectionWidget(Section::payments));
    ASSERT_TRUE(payments);
    payments->setTab(Payments::PaymentsTab::unpaid);
    Window::SheetHost *host = view.sheetHost();

    const struct {
        const char *button;
        bool twice;
    } cases[] = {{"taskButton", false}, {"taskButton", true}, {"noteButton", false}, {"noteButton", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.twice ? ", double click" : ", single click"));
        QWidget *button = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            button = payments->findChild<QWidget *>(QString::fromLatin1(c.button));
            return button && button->isVisible();
        }));
        waitUntilIdle();
        // Through the window, as the pointer does: the second press goes to
        // whatever is under the pointer by then.
        const QPoint at = button->mapTo(&view, button->rect().center());
        if (c.twice)
            QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(spinUntil([&] { return host->isVisible() && payments->leadSheet(); }));
        waitUntilIdle();
        Payments::LeadActionSheet *sheet = payments->leadSheet();
        ASSERT_EQ(host->content(), sheet);
        EXPECT_EQ(QApplication::focusWidget(), sheet->input());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("call back"));
        EXPECT_EQ(sheet->input()->text(), QStringLiteral("call back")) << "what she types reaches the field";
        sheet->cancelButton()->click();
        ASSERT_TRUE(spinUntil([&] { return !host->isVisible(); }));
        waitUntilIdle();
    }
}
