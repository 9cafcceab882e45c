// The payments section as the window builds it: the revenue block over the
// paid feed, the unpaid money block over the unpaid feed, the block's
// switches driving the feed, and the refresh line in the title row.
#include "PaymentsViewParts.h"
#include "Await.h"
#include "DashboardWindow.h"
#include "TestSession.h"
#include "base/Clock.h"
#include "sales/SalesLogic.h"
#include "window/DashboardView.h"
#include "Fixtures.h"
#include "StubServer.h"
#include "nav/UserDefaults.h"
#include "nav/ViewState.h"
#include "payments/HeaderParts.h"
#include "payments/LazyFeed.h"
#include "payments/PaymentsSection.h"
#include "payments/PaymentsView.h"
#include "sales/MoneyCards.h"
#include "sales/RevenueBlock.h"
#include "sales/StatCard.h"
#include "sales/UnpaidHero.h"
#include "shell/Session.h"
#include "ui/Buttons.h"
#include "ui/PeriodChips.h"
#include "ui/RefreshControl.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace Payments;
using namespace TestSupport;

namespace {

Models::AdminPayment payment(const QString &id, const QString &phone, qint64 ageSeconds)
{
    Models::AdminPayment p = paidPayment(id, QStringLiteral("Клиент ") + id, 1000, ageSeconds);
    p.clientId = QStringLiteral("c-") + id;
    p.clientPhone = phone;
    p.courseTitle = QStringLiteral("Курс ") + id;
    return p;
}

Models::AdminUnpaidItem item(const QString &id, const QString &phone, double amount)
{
    Models::AdminUnpaidItem i;
    i.id = id;
    i.source = QStringLiteral("lead");
    i.clientName = QStringLiteral("Зацепка ") + id;
    i.phone = phone;
    i.currency = QStringLiteral("RUB");
    i.amount = amount;
    i.createdAt = QDateTime::currentDateTimeUtc().addSecs(-30);
    return i;
}

QStringList paymentKeys(const LazyFeed *feed)
{
    QStringList keys;
    for (const FeedRow &row : feed->rows())
        if (row.kind == FeedRow::Kind::payment)
            keys << row.key;
    return keys;
}

class AssembledSection : public ::testing::Test, protected StubHolder, protected PaymentsViewParts {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        stub.fallback([](const Httpd::Request &) { return StubReply::json(R"({"items":[]})"); });
        session.setToken(QStringLiteral("tk"));
        // Two Russian clients, one in Germany, one without a phone.
        const QList<Models::AdminPayment> list{payment("ru1", "+79161234567", 60), payment("de", "+4915112345678", 120),
                                               payment("ru2", "+7 903 123-45-67", 180), payment("none", QString(), 240)};
        session.setPayments(list);
        session.setStatsPayments(list);
        session.setUnpaid({item("u-ru", "+79260000000", 500), item("u-kz", "+77010000000", 700),
                           item("u-us", "+12025550123", 900)});
        view.reset(makePaymentsSection(session, nav, states));
        view->resize(1440, 900);
        view->show();
        settle();
        revenue = qobject_cast<Sales::RevenueBlock *>(view->paidHeader());
        hero = qobject_cast<Sales::UnpaidHero *>(view->unpaidHeader());
    }
    void settle()
    {
        // Layout requests climb one level of widgets per round.
        for (int i = 0; i < 12; ++i)
            QCoreApplication::processEvents();
    }

    Sales::RevenueBlock *revenue = nullptr;
    Sales::UnpaidHero *hero = nullptr;
};

} // namespace

TEST_F(AssembledSection, EachFeedHasItsMoneyBlockOnTop)
{
    ASSERT_NE(revenue, nullptr);
    ASSERT_NE(hero, nullptr);
    QWidget *viewport = view->feed()->viewport();
    EXPECT_EQ(revenue->parentWidget(), viewport);
    EXPECT_TRUE(revenue->isVisible());
    EXPECT_FALSE(hero->isVisible());
    EXPECT_EQ(revenue->geometry().top(), 0);
    // The first day divider sits under the block.
    ASSERT_FALSE(view->feed()->rows().isEmpty());
    EXPECT_GE(view->feed()->rowTop(view->feed()->rows().first().key), revenue->geometry().bottom());

    EXPECT_EQ(hero->todayCard()->countText(), QStringLiteral("3 не оплачено"));
    view->setTab(PaymentsTab::unpaid);
    // The tab change reloads the unpaid items; the stub answers with none.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return session.unpaid().isEmpty(); }));
    settle();
    EXPECT_FALSE(revenue->isVisible());
    EXPECT_TRUE(hero->isVisible());
    EXPECT_EQ(hero->parentWidget(), viewport);
    EXPECT_EQ(hero->geometry().top(), 0);
    EXPECT_EQ(hero->todayCard()->countText(), QStringLiteral("0 не оплачено"));

    // While the unpaid list is empty and loading: the block over the spinner.
    session.setLoading(true);
    settle();
    EXPECT_TRUE(hero->isVisible());
    EXPECT_TRUE(view->feed()->rows().isEmpty());

    view->setTab(PaymentsTab::paid);
    settle();
    EXPECT_TRUE(revenue->isVisible());
    EXPECT_FALSE(hero->isVisible());
}

TEST_F(AssembledSection, ForeignSwitchFiltersThePaidFeedButNoFigure)
{
    ASSERT_NE(revenue, nullptr);
    const QString todayAmount = revenue->todayCard()->amountText();
    const QString todayExtra = revenue->todayCard()->extraText();
    EXPECT_EQ(view->countPill()->text(), "4");

    QTest::mouseClick(revenue->foreignSwitch(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(states.payments.foreignOnly);
    EXPECT_TRUE(revenue->foreignOnly());
    EXPECT_EQ(revenue->foreignSwitch()->symbol(), QStringLiteral("globe.europe.africa.fill"));
    EXPECT_EQ(view->countPill()->text(), "2");
    EXPECT_EQ(paymentKeys(view->feed()), (QStringList{"de", "none"}));
    EXPECT_EQ(revenue->todayCard()->amountText(), todayAmount) << "the switch changes no figure of the block";
    EXPECT_EQ(revenue->todayCard()->extraText(), todayExtra);

    QTest::mouseClick(revenue->foreignSwitch(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(states.payments.foreignOnly);
    EXPECT_EQ(view->countPill()->text(), "4");
    EXPECT_EQ(paymentKeys(view->feed()).size(), 4);
}

TEST_F(AssembledSection, ForeignSwitchAlsoFiltersTheUnpaidFeed)
{
    QTest::mouseClick(revenue->foreignSwitch(), Qt::LeftButton);
    settle();
    // The page built again on the unpaid tab (a tab click would reload from the stub).
    states.payments.paymentsTab = PaymentsTab::unpaid;
    view.reset(makePaymentsSection(session, nav, states));
    view->resize(1440, 900);
    view->show();
    settle();
    QStringList unpaidKeys;
    for (const FeedRow &row : view->feed()->rows())
        if (row.kind == FeedRow::Kind::unpaid)
            unpaidKeys << row.key;
    EXPECT_EQ(unpaidKeys, (QStringList{"u:u-kz", "u:u-us"}));
    // The money block counts every rouble item whatever the filter.
    auto *money = qobject_cast<Sales::UnpaidHero *>(view->unpaidHeader());
    ASSERT_NE(money, nullptr);
    EXPECT_TRUE(money->isVisible());
    EXPECT_EQ(money->todayCard()->countText(), QStringLiteral("3 не оплачено"));
}

TEST_F(AssembledSection, SwitchesOutliveTheSectionPage)
{
    QTest::mouseClick(revenue->foreignSwitch(), Qt::LeftButton);
    settle();
    // The window builds the page again from the same state: the switch and the filter stay.
    view.reset(makePaymentsSection(session, nav, states));
    view->resize(1440, 900);
    view->show();
    settle();
    auto *again = qobject_cast<Sales::RevenueBlock *>(view->paidHeader());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->foreignOnly());
    EXPECT_EQ(view->countPill()->text(), "2");
}

TEST_F(AssembledSection, LayoutSwitchRebuildsTheCardsOnScreen)
{
    QPointer<QWidget> card = view->feed()->widgetFor(QStringLiteral("ru1"));
    ASSERT_TRUE(card);
    QTest::mouseClick(revenue->layoutSwitch(), Qt::LeftButton);
    settle();
    EXPECT_EQ(states.payments.payLayoutRaw(), QStringLiteral("productFirst"));
    EXPECT_EQ(defaults.string(QStringLiteral("macPayLayout"), QString()), QStringLiteral("productFirst"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card) << "the card built for the old layout is gone";
    QWidget *rebuilt = view->feed()->widgetFor(QStringLiteral("ru1"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(view->payLayout(), QStringLiteral("productFirst"));
}

TEST_F(AssembledSection, ExpandingTheBlockMovesTheCardsDown)
{
    const QString first = view->feed()->rows().first().key;
    const int collapsedTop = view->feed()->rowTop(first);
    const int collapsedHeight = revenue->height();
    EXPECT_FALSE(revenue->avgCheckCard()->isVisible());

    QTest::mouseClick(revenue->expander(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(states.sales.statsExpanded());
    EXPECT_TRUE(revenue->avgCheckCard()->isVisible());
    EXPECT_GT(revenue->height(), collapsedHeight);
    EXPECT_GE(view->feed()->rowTop(first), collapsedTop + (revenue->height() - collapsedHeight));
    // No card overlaps the block.
    for (const FeedRow &row : view->feed()->rows())
        if (QWidget *w = view->feed()->widgetFor(row.key)) {
            if (w->isVisible()) {
                EXPECT_GE(w->geometry().top(), revenue->geometry().bottom()) << row.key.toStdString();
            }
        }

    QTest::mouseClick(revenue->expander(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(states.sales.statsExpanded());
    EXPECT_EQ(view->feed()->rowTop(first), collapsedTop);
}

TEST_F(AssembledSection, RefreshLineEndsTheTitleRow)
{
    Ui::RefreshControl *refresh = view->refreshControl();
    ASSERT_NE(refresh, nullptr);
    EXPECT_TRUE(refresh->isVisible());
    const QRect tabs(view->tabSwitch()->mapTo(view.get(), QPoint()), view->tabSwitch()->size());
    const QRect line(refresh->mapTo(view.get(), QPoint()), refresh->size());
    EXPECT_GT(line.left(), tabs.right() + 8);
    EXPECT_NEAR(line.right(), view->width() - 20, 1) << "20 points from the trailing edge";
    EXPECT_NEAR(line.center().y(), tabs.center().y(), 2);
    // Both tabs keep it.
    view->setTab(PaymentsTab::unpaid);
    ASSERT_TRUE(TestSupport::spinUntil([&] { return session.unpaid().isEmpty(); }));
    settle();
    EXPECT_TRUE(refresh->isVisible());

    session.setLastUpdatedAt(QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(refresh->caption()->text().startsWith(QStringLiteral("обновлено только что · ")));
    session.setRole(QStringLiteral("admin"));   // staff only
    const auto before = stub.requestsTo("/api/admin/unpaid").size();
    QTest::mouseClick(refresh->button(), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::spinUntil([&] { return stub.requestsTo("/api/admin/unpaid").size() > before; }));
}

// A failed refresh says so beside the time of the last good one (which stays
// in sight, where it stood) without a row of its own: the title row, the chips, the cards and the list stay where they were under
// the pointer, "Обновить" keeps its width, and a good refresh leaves the
// header as it was before the failure. At the width the section has in a
// window 900 wide, and at one where the refresh line stands under the title.
TEST_F(AssembledSection, AFailedRefreshMovesNothingAndAGoodOneLeavesTheHeaderAsItWas)
{
    for (const int width : {705, 1245, 560}) {
        view->resize(width, 600);
        session.setLastUpdatedAt(QDateTime::currentDateTimeUtc().addSecs(-300));
        settle();
        Ui::RefreshControl *refresh = view->refreshControl();
        QWidget *chips = view->findChild<Ui::PeriodChipsRow *>();
        ASSERT_TRUE(chips);
        struct Places {
            QRect tabs, button, chips, feed, refresh;
        };
        const auto places = [&] {
            const auto at = [&](QWidget *w) { return QRect(w->mapTo(view.get(), QPoint()), w->size()); };
            return Places{at(view->tabSwitch()), at(refresh->button()), at(chips), at(view->feed()), at(refresh)};
        };
        const auto same = [&](const Places &a, const Places &b, const char *when) {
            EXPECT_EQ(a.tabs, b.tabs) << when << " at " << width;
            EXPECT_EQ(a.button.size(), b.button.size()) << "«Обновить» " << when << " at " << width;
            EXPECT_EQ(a.button.top(), b.button.top()) << "«Обновить» " << when << " at " << width;
            EXPECT_EQ(a.chips.top(), b.chips.top()) << "the chips " << when << " at " << width;
            EXPECT_EQ(a.feed.top(), b.feed.top()) << "the list " << when << " at " << width;
        };
        const Places before = places();

        const QRect captionBefore(refresh->caption()->mapTo(view.get(), QPoint()), refresh->caption()->size());
        const QString timeBefore = refresh->caption()->text();
        session.setSalesRefreshFailed(true);
        settle();
        ASSERT_TRUE(refresh->failedNote()->isVisible()) << width;
        // The time of the last good refresh stays in sight, where it stood,
        // with the failure note beside it.
        EXPECT_TRUE(refresh->caption()->isVisible()) << "the time hidden behind the note at " << width;
        EXPECT_EQ(refresh->caption()->text(), timeBefore) << width;
        EXPECT_EQ(QRect(refresh->caption()->mapTo(view.get(), QPoint()), refresh->caption()->size()), captionBefore)
            << "the time moved at " << width;
        EXPECT_LE(refresh->failedNote()->mapTo(view.get(), QPoint()).x() + refresh->failedNote()->width(),
                  captionBefore.left())
            << "the note over the time at " << width;
        const QRect note(refresh->failedNote()->mapTo(view.get(), QPoint()), refresh->failedNote()->size());
        EXPECT_TRUE(QRect(QPoint(), view->size()).contains(note)) << width;
        EXPECT_GE(refresh->failedNote()->width(), refresh->failedNote()->sizeHint().width()) << "the note is cut at " << width;
        same(before, places(), "after a failed refresh");

        // A good refresh.
        session.setLastUpdatedAt(QDateTime::currentDateTimeUtc());
        settle();
        EXPECT_FALSE(refresh->failedNote()->isVisible());
        same(before, places(), "after the next good refresh");
    }
}

TEST_F(AssembledSection, SourceChipsSitOnTheHeaderBackground)
{
    view->setTab(PaymentsTab::unpaid);
    settle();
    // The chip row scrolls sideways; its box must not paint a band of its own across the header.
    QWidget *box = view->sourceChips().first()->parentWidget();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->autoFillBackground());
}

// "Средний чек и темп" in the window: its row labels show whole at every
// size, and where the card is narrower than its grid the figures give way
// (closer columns, then figures ending in "…"), each figure fitting its label.
TEST(AvgCheckInTheWindow, TheRowLabelsShowWholeAndTheFiguresGiveWay)
{
    TestSession ts;
    QList<Models::AdminPayment> paid;
    for (int n = 0; n < 40; ++n)
        paid << paidPayment(QStringLiteral("p%1").arg(n), QStringLiteral("Клиент"), 987654.32 + n, 60 + n * 3600 * 20);
    ts.session().setStatsPayments(paid);
    Nav::MemoryDefaults defaults;
    const auto window = shownDashboard(ts.session(), defaults, QSize(900, 700));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), TestSupport::deadlineMs()));
    window->setSection(Window::Section::payments);
    auto *block = window->sectionWidget(Window::Section::payments)->findChild<Sales::RevenueBlock *>();
    ASSERT_TRUE(block);
    block->setExpanded(true);
    const Sales::AvgCheckGrid names = Sales::avgCheckGrid({}, QDateTime::currentDateTimeUtc());
    const QStringList rowLabels(names.rowLabels.begin(), names.rowLabels.end());
    for (const QSize size : {QSize(900, 700), QSize(1440, 900), QSize(480, 360)}) {
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        waitUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        Sales::AvgCheckCard *card = block->avgCheckCard();
        ASSERT_TRUE(card->isVisible());
        int labels = 0;
        for (QLabel *label : card->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const bool rowLabel = rowLabels.contains(label->text());
            labels += rowLabel ? 1 : 0;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << (rowLabel ? "row label cut: " : "figure cut: ") << label->text().toStdString();
            EXPECT_LE(label->mapTo(card, QPoint(label->width(), 0)).x(), card->width()) << label->text().toStdString();
        }
        EXPECT_EQ(labels, 6);
        EXPECT_EQ(card->cellText(4, 5), Sales::avgCheckGrid(paid, Lumera::now()).cells[4][5].text)
            << "the whole figure, also where it shows cut";
    }
}
