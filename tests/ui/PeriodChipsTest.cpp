// The sales period chips: what they mark for each period, and what a pick does.
#include "../shell/LiveFixture.h"
#include "ui/PeriodChips.h"

#include <QMenu>
#include <QTest>

using namespace TestSupport;
using Ui::PeriodChipsRow;

namespace {

class PeriodChips : public LiveFixture {};

QStringList checkedMenuItems(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        if (!a->icon().isNull())
            out << a->text();
    return out;
}

} // namespace

TEST_F(PeriodChips, MarksTheChosenPeriod)
{
    Session session;
    PeriodChipsRow row(session);
    // Starts with thisMonth: only the ellipsis is filled, its menu marks the month.
    for (SalesPeriod p : Ui::directPeriods)
        EXPECT_FALSE(row.chip(p)->isChosen()) << rawValue(p).toStdString();
    EXPECT_TRUE(row.moreChip()->isChosen());
    EXPECT_EQ(checkedMenuItems(row.menu()), QStringList{"Текущий месяц"});
    QStringList titles;
    for (QAction *a : row.menu()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Текущий месяц", "Текущий год", "365 дней"}));
    EXPECT_EQ(row.chip(SalesPeriod::days7)->toolTip(), "7 дней");
    EXPECT_EQ(row.moreChip()->toolTip(), "Ещё периоды: текущий месяц, текущий год, 365 дней");

    session.setPeriod(SalesPeriod::days30);
    for (SalesPeriod p : Ui::directPeriods)
        EXPECT_EQ(row.chip(p)->isChosen(), p == SalesPeriod::days30) << rawValue(p).toStdString();
    EXPECT_FALSE(row.moreChip()->isChosen());
    EXPECT_TRUE(checkedMenuItems(row.menu()).isEmpty());

    session.setPeriod(SalesPeriod::days365);
    EXPECT_TRUE(row.moreChip()->isChosen());
    EXPECT_EQ(checkedMenuItems(row.menu()), QStringList{"365 дней"});
}

TEST_F(PeriodChips, RePickingTheChosenPeriodStartsNoReload)
{
    answerPayments(QJsonArray{paymentJson("p", 100, now)});
    auto session = signedIn();
    PeriodChipsRow row(*session);
    int periodWrites = 0;
    QObject::connect(session.get(), &Session::periodChanged, [&] { ++periodWrites; });

    // The chosen chip and the chosen menu item both do nothing.
    session->setPeriod(SalesPeriod::days7);
    periodWrites = 0;
    row.chip(SalesPeriod::days7)->click();
    EXPECT_FALSE(Ui::choosePeriod(*session, SalesPeriod::days7));
    session->setPeriod(SalesPeriod::thisYear);
    periodWrites = 0;
    row.menu()->actions().at(1)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(periodWrites, 0);
    EXPECT_EQ(countTo("/api/admin/sales/deals"), 0);
    EXPECT_EQ(session->period(), SalesPeriod::thisYear);

    // A new period is stored at once and reloads.
    row.chip(SalesPeriod::today)->click();
    EXPECT_EQ(session->period(), SalesPeriod::today);
    EXPECT_TRUE(row.chip(SalesPeriod::today)->isChosen());
    EXPECT_FALSE(row.moreChip()->isChosen());
    ASSERT_TRUE(spinUntil([&] { return countTo("/api/admin/sales/deals") > 0; }));
    waitUntilIdle();
    EXPECT_EQ(countTo("/api/admin/sales/deals"), 1);
}

TEST_F(PeriodChips, AYearAnswerAfterTodayWasChosenIsDropped)
{
    // "365 дней" answers late, "Сегодня" at once.
    stub.on("GET", "/api/admin/sales/deals", [&](const Httpd::Request &r) {
        const bool year = r.queryValue("dateFrom") != r.queryValue("dateTo");
        StubReply reply = StubReply::json(itemsBody(QJsonArray{paymentJson(year ? "year" : "today", 1, now)}));
        reply.delayMs = year ? 300 : 10;
        return reply;
    });
    auto session = signedIn();
    PeriodChipsRow row(*session);
    row.menu()->actions().at(2)->trigger();
    EXPECT_EQ(session->period(), SalesPeriod::days365);
    EXPECT_TRUE(row.moreChip()->isChosen());
    row.chip(SalesPeriod::today)->click();
    EXPECT_TRUE(row.chip(SalesPeriod::today)->isChosen());
    EXPECT_FALSE(row.moreChip()->isChosen());

    waitUntilIdle(); // every answer is in
    // The year's load was replaced and aborted (on a busy machine its request
    // may have left already); its answer is never shown.
    EXPECT_LE(countTo("/api/admin/sales/deals"), 2);
    ASSERT_EQ(session->payments().size(), 1);
    EXPECT_EQ(session->payments().first().id, "today");
}
