// The payments section against the demo school at 1440×900, as the window
// builds it: the paid feed under the revenue block (collapsed and expanded)
// with day dividers, an expanded card, the unpaid tab under its money block
// and each source chip, and the sheets. Pictures go to <build>/screenshots/.
#include "DemoSignIn.h"
#include "Await.h"
#include "DemoProcess.h"
#include "PictureDir.h"
#include "PaymentsViewParts.h"
#include "api/Auth.h"
#include "nav/UserDefaults.h"
#include "nav/ViewState.h"
#include "payments/FeedRules.h"
#include "payments/LazyFeed.h"
#include "payments/LeadActionSheet.h"
#include "payments/NyufaDetailSheet.h"
#include "payments/PaymentDetailView.h"
#include "payments/PaymentsSection.h"
#include "payments/PaymentsView.h"
#include "payments/UnpaidDetailView.h"
#include "sales/MoneyCards.h"
#include "sales/RevenueBlock.h"
#include "sales/StatCard.h"
#include "sales/UnpaidHero.h"
#include "ui/Buttons.h"
#include "shell/Session.h"
#include "ui/Theme.h"

#include <QDir>
#include <QPushButton>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace Payments;
using namespace TestSupport;

namespace {

// The demo school and the picture folder; they outlive the page.
struct DemoAndPictures {
    QDir dir;
    DemoProcess demo;
};

// The base classes are constructed from left to right and destroyed in reverse, so the session and
// the view from PaymentsViewParts go before the demo process they depend on.
class PaymentsScreens : public ::testing::Test, protected DemoAndPictures, protected PaymentsViewParts {
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper returns from that helper only; the wrapper makes SetUp
        // stop as well, instead of going on without a folder or a signed-in session.
        ASSERT_NO_FATAL_FAILURE(makePictureDir(dir, QStringLiteral(LUMERA_SCREENSHOT_DIR)));
        ASSERT_NO_FATAL_FAILURE(startStaffSession(demo, session));
        // All lists are loaded before the view is made, so the first picture shows figures and
        // rows rather than their loading state.
        ASSERT_TRUE(await(session.loadStats()).ok());
        ASSERT_TRUE(await(session.reloadPayments(true)).ok());
        ASSERT_TRUE(await(session.reloadUnpaid()).ok());
        ASSERT_FALSE(session.payments().isEmpty());
        ASSERT_FALSE(session.unpaid().isEmpty());
        // Set after the loads, which would otherwise put their own time over it. The age is then
        // just over two minutes in each run.
        session.setLastUpdatedAt(QDateTime::currentDateTimeUtc().addSecs(-125));
        view.reset(makePaymentsSection(session, nav, states));
        view->resize(1440, 900);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
        settle();
    }
    void settle()
    {
        // Handling one event can post others, such as a layout followed by a repaint, hence
        // several rounds. The loop handles what is pending but does not wait for timers or network
        // answers.
        for (int i = 0; i < 12; ++i)
            QApplication::processEvents();
    }
    void save(const QString &name, const QPixmap &picture)
    {
        // A picture that can't be written fails the test without ending it, so the remaining
        // pictures are still made.
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
    // The section dimmed with a sheet in the middle, as the window shows it.
    QPixmap withSheet(QWidget *sheet)
    {
        // The sheet is drawn into a copy of the section, centred across and 120 down from the top.
        // With one device pixel per unit, a sheet 520 wide on the 1440 section starts at (1440 -
        // 520) / 2 = 460.
        QPixmap out = view->grab();
        QPainter p(&out);
        p.fillRect(out.rect(), QColor(0, 0, 0, 70));
        sheet->adjustSize();
        const QPixmap s = sheet->grab();
        p.drawPixmap((out.width() - s.width()) / 2, 120, s);
        return out;
    }

};

} // namespace

TEST_F(PaymentsScreens, PaidFeedAndExpandedCard)
{
    save(QStringLiteral("payments-paid"), view->grab());
    // The two bounds belong together: the feed has many rows, yet only those near the view have
    // widgets.
    EXPECT_GT(view->feed()->rows().size(), 20);
    EXPECT_LT(view->feed()->builtCount(), 60);

    // A payment whose client has a journey, expanded.
    std::optional<Models::AdminPayment> withJourney;
    // The payment is searched for by what the picture needs, at least two journey entries, so the
    // test doesn't depend on a fixed demo id. The assertion after the loop stops the test if there
    // is none.
    for (const auto &p : session.payments())
        if (journeyFor(session.unpaid(), p.clientId).size() >= 2) {
            withJourney = p;
            break;
        }
    ASSERT_TRUE(withJourney);
    view->toggleExpanded(withJourney->id);
    // The taller card has to be laid out before the scroll, which relies on row positions; the
    // second settle lets the scrolled feed build and paint its rows.
    settle();
    view->feed()->scrollToKey(withJourney->id);
    settle();
    ASSERT_TRUE(view->feed()->widgetFor(withJourney->id));
    save(QStringLiteral("payments-card-expanded"), view->grab());

    PaymentDetailView sheet(*withJourney, session, {[] {}, [](const Models::AdminClient &) {}, {}});
    sheet.resize(520, 720);
    save(QStringLiteral("payments-sheet-payment"), sheet.grab());
}

TEST_F(PaymentsScreens, UnpaidTabUnderEachChipAndItsSheets)
{
    view->setTab(PaymentsTab::unpaid);
    settle();
    // Each key goes both to the filter and into the file name: "deal" writes
    // payments-unpaid-deal.png.
    for (const QString key : {"all", "lead", "deal", "payment_failed"}) {
        view->setUnpaidFilter(key);
        settle();
        save(QStringLiteral("payments-unpaid-") + key, view->grab());
    }
    // The loop ends on payment_failed, under which the lead looked for next would not be listed.
    view->setUnpaidFilter(QStringLiteral("all"));
    settle();

    // An expanded unpaid card with its journey and chat.
    std::optional<Models::AdminUnpaidItem> lead;
    // The chat is optional, so it is tested before its messages are read.
    for (const auto &i : session.unpaid())
        if (i.source == QLatin1String("lead") && i.chat && !i.chat->messages.isEmpty()
            && journeyFor(session.unpaid(), i.clientId).size() >= 2) {
            lead = i;
            break;
        }
    ASSERT_TRUE(lead);
    // Unpaid rows have "u:" before the item's id as their key, unlike payment rows, which use the
    // bare id. Expanding and scrolling must use the same key.
    view->toggleExpanded(QStringLiteral("u:") + lead->id);
    settle();
    view->feed()->scrollToKey(QStringLiteral("u:") + lead->id);
    settle();
    save(QStringLiteral("payments-unpaid-expanded"), view->grab());

    view->openLeadAction(*lead, LeadActionKind::task);
    settle();
    ASSERT_TRUE(view->leadSheet());
    save(QStringLiteral("payments-task-sheet"), withSheet(view->leadSheet()));
    // Closed through its own button, so that the task sheet is gone before the robot sheet opens
    // over the same view.
    view->leadSheet()->cancelButton()->click();
    settle();

    std::optional<Models::AdminUnpaidItem> tech;
    for (const auto &i : session.unpaid())
        if (i.ip && i.source == QLatin1String("payment_failed")) {
            tech = i;
            break;
        }
    ASSERT_TRUE(tech);
    UnpaidDetailView unpaidSheet(*tech, {[] {}, [](const Models::AdminClient &) {}, {}});
    unpaidSheet.resize(520, 760);
    save(QStringLiteral("payments-sheet-unpaid"), unpaidSheet.grab());

    std::optional<Models::AdminUnpaidItem> robot;
    for (const auto &i : session.unpaid())
        if (i.recoveryStatus) {
            robot = i;
            break;
        }
    ASSERT_TRUE(robot);
    view->showNyufa(makeNyufaInfo(robot, robot->clientName));
    settle();
    ASSERT_TRUE(view->nyufaSheet());
    save(QStringLiteral("payments-sheet-robot"), withSheet(view->nyufaSheet()));
}

TEST_F(PaymentsScreens, MoneyBlocksOverBothFeeds)
{
    auto *revenue = qobject_cast<Sales::RevenueBlock *>(view->paidHeader());
    ASSERT_NE(revenue, nullptr);
    ASSERT_FALSE(session.statsPayments().isEmpty());
    EXPECT_TRUE(revenue->isVisible());
    EXPECT_FALSE(revenue->isExpanded());
    EXPECT_NE(revenue->monthCard()->amountText(), revenue->forecastYearCard()->amountText());
    save(QStringLiteral("payments-revenue-collapsed"), view->grab());

    QTest::mouseClick(revenue->expander(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(revenue->isExpanded());
    EXPECT_TRUE(revenue->bonusCard()->isVisible());
    // The block scrolls together with the feed, so the first row has to start at or below its
    // bottom edge once the block has grown.
    const QString first = view->feed()->rows().first().key;
    EXPECT_GE(view->feed()->rowTop(first), revenue->geometry().bottom());
    save(QStringLiteral("payments-revenue-expanded"), view->grab());
    // Scrolled to the end of the block: the first cards follow it.
    view->feed()->verticalScrollBar()->setValue(view->feed()->rowTop(first) - 420);
    settle();
    save(QStringLiteral("payments-revenue-expanded-end"), view->grab());
    QTest::mouseClick(revenue->expander(), Qt::LeftButton);
    settle();

    // Foreign clients only.
    QTest::mouseClick(revenue->foreignSwitch(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(states.payments.foreignOnly);
    // The feed's rows include day dividers as well as cards, so being fewer than the payments
    // means that the filter really removed some.
    EXPECT_LT(view->feed()->rows().size(), int(session.payments().size()));
    save(QStringLiteral("payments-foreign-only"), view->grab());
    // A second click turns the filter off again before the test moves on to the unpaid tab.
    QTest::mouseClick(revenue->foreignSwitch(), Qt::LeftButton);
    settle();

    view->setTab(PaymentsTab::unpaid);
    settle();
    auto *hero = qobject_cast<Sales::UnpaidHero *>(view->unpaidHeader());
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->isVisible());
    save(QStringLiteral("payments-unpaid-hero"), view->grab());
}
