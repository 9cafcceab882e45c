// The funnel screens over the demo school: the key figures, the offers
// table's sort, the pulse; pictures of both sections at 1440×900. The pulse
// makes its cards only for a change it shows.
#include "../shell/ShellFixture.h"
#include "StaffDemoFixture.h"
#include "TestSession.h"
#include "Wheel.h"
#include "Await.h"
#include "DemoProcess.h"
#include "api/Auth.h"
#include "funnel/FunnelAnalyticsView.h"
#include "funnel/FunnelCards.h"
#include "funnel/PulseView.h"
#include "shell/Session.h"
#include "ui/PeriodChips.h"
#include "ui/SegmentedControl.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace Funnel;
using namespace TestSupport;

namespace {

class FunnelDemo : public StaffDemoFixture {};

} // namespace

TEST_F(FunnelDemo, AnalyticsScreen)
{
    FunnelAnalyticsView view(*session);
    Ui::Theme::applyTo(&view);
    view.resize(1440, 900);
    EXPECT_EQ(view.subtitle(), "Аналитика за 30 дней");
    EXPECT_TRUE(view.chips()->chip(SalesPeriod::days30)->isChosen());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    ASSERT_TRUE(spinUntil([&] { return view.state() == "data" && !view.model().loading(); }))
        << view.state().toStdString() << " " << view.model().errorText().value_or("").toStdString();
    EXPECT_EQ(view.kpiCards().size(), 7);
    ASSERT_NE(view.findChild<QChartView *>(QStringLiteral("dynamicsChart")), nullptr);
    save(view, QStringLiteral("funnel-section"));

    // Offers: revenue, largest first; a click turns it; another column starts descending.
    OffersTable *offers = view.offers();
    ASSERT_NE(offers, nullptr);
    EXPECT_EQ(offers->headerSymbol("revenue"), "chevron.down");
    const QStringList byRevenue = offers->titles();
    ASSERT_GT(byRevenue.size(), 1);
    // The rows are painted, not made of a widget per cell: the table holds
    // its header and a few parts however many offers there are.
    EXPECT_GE(byRevenue.size(), 20);
    EXPECT_LE(offers->findChildren<QWidget *>().size(), 12);
    EXPECT_TRUE(offers->grab().save(dir.filePath(QStringLiteral("funnel-offers.png"))));
    // Narrow, where the long titles are cut.
    view.resize(560, 900);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(offers->grab().save(dir.filePath(QStringLiteral("funnel-offers-narrow.png"))));
    view.resize(1440, 900);
    QApplication::processEvents();
    offers->clickHeader("revenue");
    QApplication::processEvents();
    EXPECT_EQ(view.offers()->headerSymbol("revenue"), "chevron.up");
    offers->clickHeader("deals");
    QApplication::processEvents();
    EXPECT_EQ(view.offers()->headerSymbol("deals"), "chevron.down");
    EXPECT_TRUE(view.offers()->headerSymbol("revenue").isEmpty());

    // A pick of the chosen period starts no load; another period loads.
    const qsizetype before = view.model().loading() ? -1 : 0;
    view.chips()->chip(SalesPeriod::days30)->click();
    EXPECT_FALSE(view.model().loading());
    view.chips()->chip(SalesPeriod::days7)->click();
    EXPECT_EQ(view.subtitle(), "Аналитика за 7 дней");
    EXPECT_TRUE(view.model().loading());
    EXPECT_EQ(view.state(), "data") << "the earlier answer stays while loading";
    ASSERT_TRUE(spinUntil([&] { return !view.model().loading(); }));
    (void)before;
}

namespace {

// Lets `w`'s layouts and scroll bars settle after a resize: events run until
// the geometry under `w` stays the same over a few rounds (a bar shown or
// hidden lays its area out again in a later round).
void settleGeometry(QWidget &w)
{
    const auto shape = [&w] {
        QList<QRect> all{w.geometry()};
        for (const QWidget *c : w.findChildren<QWidget *>())
            all << (c->isVisible() ? c->geometry() : QRect());
        return all;
    };
    QList<QRect> last = shape();
    for (int same = 0, rounds = 0; same < 3 && rounds < 500; ++rounds) {
        QApplication::processEvents();
        const QList<QRect> now = shape();
        same = now == last ? same + 1 : 0;
        last = now;
    }
}

} // namespace

// The offers table is never boxed in its card: the card holds every row
// under the header, the page scrolls it up and down with the other cards (a
// wheel over it moves the page, never the rows under a header gone out of
// sight), and where the columns don't fit, the table scrolls sideways with
// its bar in sight below the last row.
TEST_F(FunnelDemo, TheOffersTableScrollsWithThePage)
{
    FunnelAnalyticsView view(*session);
    Ui::Theme::applyTo(&view);
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    ASSERT_TRUE(spinUntil([&] { return view.state() == "data" && !view.model().loading(); }));
    OffersTable *offers = view.offers();
    ASSERT_NE(offers, nullptr);
    ASSERT_GE(offers->titles().size(), 20) << "too few offers to fill a card";
    auto *area = qobject_cast<QScrollArea *>(offers->parentWidget() ? offers->parentWidget()->parentWidget() : nullptr);
    ASSERT_NE(area, nullptr);
    QScrollArea *page = nullptr;
    for (QWidget *p = area->parentWidget(); p && !page; p = p->parentWidget())
        page = qobject_cast<QScrollArea *>(p);
    ASSERT_NE(page, nullptr);

    for (const QSize size : {QSize(1280, 800), QSize(900, 600), QSize(480, 360)}) {
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(size.width()).arg(size.height()).toStdString());
        view.resize(size);
        settleGeometry(view);
        // Every row shows in the card; nothing scrolls up and down inside it.
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(offers->y(), 0);
        EXPECT_GE(area->viewport()->height(), offers->height());
        QScrollBar *sideways = area->horizontalScrollBar();
        const bool wider = offers->minimumSizeHint().width() > area->viewport()->width();
        EXPECT_EQ(sideways->isVisible(), wider);
        if (wider) {
            // Its bar below the last row, whole in the card.
            const QRect bar(sideways->mapTo(area, QPoint(0, 0)), sideways->size());
            EXPECT_GE(bar.top(), offers->height());
            EXPECT_TRUE(area->rect().contains(bar));
        }

        // A wheel over the rows moves the page, and the rows stay under their header.
        QScrollBar *pageBar = page->verticalScrollBar();
        pageBar->setValue(area->mapTo(page->widget(), QPoint(0, 0)).y() - 40);
        QApplication::processEvents();
        const QPoint over = offers->mapTo(&view, QPoint(offers->width() / 3, std::min(200, offers->height() / 2)));
        ASSERT_TRUE(view.rect().contains(over));
        const int before = pageBar->value();
        turnWheel(&view, over, QPoint(0, -120));
        EXPECT_GT(pageBar->value(), before) << "the page did not move under the wheel";
        EXPECT_EQ(offers->y(), 0) << "the wheel scrolled the rows inside the card";
        EXPECT_EQ(area->verticalScrollBar()->value(), 0);
        EXPECT_TRUE(view.grab().save(dir.filePath(QStringLiteral("funnel-offers-%1x%2.png").arg(size.width()).arg(size.height()))));
    }
}

TEST_F(FunnelDemo, PulseScreen)
{
    PulseView view(*session);
    Ui::Theme::applyTo(&view);
    view.resize(1440, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    ASSERT_TRUE(spinUntil([&] { return view.state() == "funnel"; })) << view.state().toStdString();
    EXPECT_EQ(view.rowTexts().size(), 6);
    EXPECT_TRUE(view.rowTexts().first().endsWith("| 100%"));
    EXPECT_EQ(view.picker()->currentIndex(), 2);
    save(view, QStringLiteral("pulse-section"));
}

namespace {

Models::FunnelData pulseFunnel(int64_t payments)
{
    Models::FunnelData d;
    d.stages = {{QStringLiteral("visits"), QStringLiteral("Визиты"), 1000},
                {QStringLiteral("leads"), QStringLiteral("Заявки"), 200},
                {QStringLiteral("payments"), QStringLiteral("Оплаты"), payments}};
    return d;
}

} // namespace

// Every live event of the inbox turns the general busy flag on and off. Shown
// with its funnel, the pulse keeps its cards (the flag only decides the
// spinner while no funnel is there); hidden, it makes nothing, also for a new
// funnel, and shows that funnel once it is shown again.
TEST(PulsePage, MakesCardsOnlyForAChangeItShows)
{
    TestSupport::TestSession ts;
    Session &session = ts.session();
    session.setFunnel(pulseFunnel(10));
    QStackedWidget page;
    page.resize(1200, 800);
    auto *view = new PulseView(session, &page);
    auto *other = new QWidget(&page);
    page.addWidget(view);
    page.addWidget(other);
    page.show();
    ASSERT_EQ(view->state(), "funnel");
    const auto card = [&] {
        for (QLabel *label : view->findChildren<QLabel *>())
            if (label->text() == QStringLiteral("Конверсия"))
                return QPointer<QLabel>(label);
        return QPointer<QLabel>();
    };
    const auto flagFlips = [&] {
        for (const bool loading : {true, false, true, false})
            session.setLoading(loading);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };

    struct Case {
        const char *name;
        bool shown;
        std::optional<int64_t> newPayments; // a new funnel arrives too
    };
    const Case cases[] = {
        {"shown, the busy flag flips", true, std::nullopt},
        {"hidden, the busy flag flips", false, std::nullopt},
        {"hidden, a new funnel", false, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page.setCurrentWidget(c.shown ? static_cast<QWidget *>(view) : other);
        QCoreApplication::processEvents();
        const QPointer<QLabel> before = card();
        ASSERT_TRUE(before);
        if (c.newPayments)
            session.setFunnel(pulseFunnel(*c.newPayments));
        flagFlips();
        EXPECT_TRUE(before) << "the cards were made again";
    }

    // Shown again: the new funnel's cards, made before the page paints.
    page.setCurrentWidget(view);
    EXPECT_EQ(view->state(), "funnel");
    ASSERT_EQ(view->metricTexts().size(), 3);
    EXPECT_EQ(view->metricTexts().at(2), "25");
}

// Every object of the dynamics chart goes with the chart: the area's
// boundary line too (the area series does not own it).
TEST(FunnelCharts, TheDynamicsChartLeavesNothingBehind)
{
    Funnel::Data0 d;
    for (int day = 1; day <= 3; ++day)
        d.byDay.append(Funnel::DayPoint{QDateTime(QDate(2026, 3, day), QTime(0, 0)), day, 1, 1, 100.0});
    QList<QPointer<QObject>> parts;
    for (int render = 0; render < 3; ++render) {
        QWidget *content = Funnel::dynamicsContent(d);
        auto *view = content->findChild<QChartView *>(QStringLiteral("dynamicsChart"));
        ASSERT_TRUE(view && view->chart());
        for (QAbstractSeries *series : view->chart()->series()) {
            parts << QPointer<QObject>(series);
            if (auto *area = qobject_cast<QAreaSeries *>(series)) {
                ASSERT_TRUE(area->upperSeries());
                parts << QPointer<QObject>(area->upperSeries());
            }
        }
        delete content;
    }
    ASSERT_EQ(parts.size(), 3 * 5);
    for (const QPointer<QObject> &part : parts)
        EXPECT_TRUE(part.isNull()) << part->metaObject()->className();
}
