// Sales periods and statistics count Moscow business days, also on a machine
// whose own zone lies west of Moscow (here New York, 7 or 8 hours behind).
#include "ZoneScope.h"
#include "LiveFixture.h"
#include "shell/RefreshSchedule.h"
#include "shell/SalesPeriods.h"

#include <ctime>

using namespace TestSupport;

namespace {

// Empty on purpose: it only gives these tests their own suite name, and the time zone set-up comes
// from the base.
class WestOfMoscow : public TestSupport::WestOfMoscowTest {};

// Makes a payment that counts as successful, since its status is "paid"; a test that needs another
// status changes it afterwards. The id is the time as text in whole seconds, so two payments
// within the same second would share an id.
Models::AdminPayment paidAt(const QDateTime &at, double amount)
{
    Models::AdminPayment p;
    p.id = at.toString(Qt::ISODate);
    p.amount = amount;
    p.currency = QStringLiteral("RUB");
    p.status = QStringLiteral("paid");
    p.createdAt = at;
    return p;
}

} // namespace

TEST_F(WestOfMoscow, PeriodRangesAndCacheKeysOn15March2025)
{
    // Noon and just before midnight in Moscow are still 15 March there, while
    // New York's own date is 15 March too; 00:30 is 16 March in Moscow but 15
    // March in New York.
    struct Case {
        SalesPeriod period;
        const char *from;
        const char *to;
    };
    // Both ends are counted, so "7 days" is 9 to 15 March and today is the seventh. In the same
    // way 30 days is 15 days of February plus 15 of March, and 90 days is 16 of December, 31, 28
    // and 15.
    const Case cases[] = {
        {SalesPeriod::today, "2025-03-15", "2025-03-15"},     {SalesPeriod::yesterday, "2025-03-14", "2025-03-14"},
        {SalesPeriod::days7, "2025-03-09", "2025-03-15"},     {SalesPeriod::days30, "2025-02-14", "2025-03-15"},
        {SalesPeriod::days90, "2024-12-16", "2025-03-15"},    {SalesPeriod::thisMonth, "2025-03-01", "2025-03-15"},
        {SalesPeriod::thisYear, "2025-01-01", "2025-03-15"},  {SalesPeriod::days365, "2024-03-16", "2025-03-15"},
    };
    // Three moments of one Moscow day must give the same ranges. The first is the hard one:
    // midnight in Moscow is 17:00 on 14 March in New York, so a range taken from the local date
    // would be a day early.
    for (const QDateTime &now : {moscow(2025, 3, 15, 0, 0), moscow(2025, 3, 15, 12, 0), moscow(2025, 3, 15, 23, 59)}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(rawValue(c.period).toStdString() + " at " + now.toString(Qt::ISODate).toStdString());
            const DayRange range = periodRange(c.period, now);
            EXPECT_EQ(range, (DayRange{QString::fromLatin1(c.from), QString::fromLatin1(c.to)}));
            // The key is made of the two days alone, not of the period, so periods that span the
            // same days share one cache entry.
            EXPECT_EQ(paymentsCacheKey(range), QString::fromLatin1(c.from) + "|" + QString::fromLatin1(c.to));
        }
        // One day more than the 90-day period, which starts on 16 December. The 90-day statistics
        // window goes back 90 times 24 hours from now, so at noon it begins at noon on 15 December
        // and needs payments of that day too.
        EXPECT_EQ(SalesStats::statsRequestDays(now), (DayRange{"2024-12-15", "2025-03-15"}));
        EXPECT_EQ(SalesStats::bonusTodayDays(now), (DayRange{"2025-03-15", "2025-03-15"}));
        EXPECT_EQ(SalesStats::bonusMonthDays(now), (DayRange{"2025-03-01", "2025-03-15"}));
    }
    // A missing first day is written as "-", which keeps an open range apart from any dated one.
    EXPECT_EQ(paymentsCacheKey(DayRange{std::nullopt, QStringLiteral("2025-03-15")}), "-|2025-03-15");
}

TEST_F(WestOfMoscow, TodayAtHalfPastMidnightMoscowIsAlreadyTheNextDay)
{
    const QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(21, 30), Qt::UTC); // 00:30 on 2 March in Moscow
    // Ties the UTC time to the helper used for the expected values: both must name the same
    // instant, or the checks below would compare different moments.
    ASSERT_EQ(now, moscow(2025, 3, 2, 0, 30));
    EXPECT_EQ(periodRange(SalesPeriod::today, now), (DayRange{"2025-03-02", "2025-03-02"}));
    EXPECT_EQ(periodRange(SalesPeriod::yesterday, now), (DayRange{"2025-03-01", "2025-03-01"}));
    EXPECT_EQ(periodRange(SalesPeriod::thisMonth, now), (DayRange{"2025-03-01", "2025-03-02"}));
    EXPECT_EQ(SalesStats::yesterday(now), (TimeWindow{moscow(2025, 3, 1, 0, 0), moscow(2025, 3, 2, 0, 0)}));
    // Today's window runs to the next midnight and not to now, so it is the same at any hour of
    // the day.
    EXPECT_EQ(SalesStats::today(now), (TimeWindow{moscow(2025, 3, 2, 0, 0), moscow(2025, 3, 3, 0, 0)}));
    EXPECT_EQ(SalesStats::dayOfMonth(now), 2);
    EXPECT_EQ(SalesStats::prevMonthMTDLabel(now), QStringLiteral("февраль 1–2"));

    // A payment at 23:50 on 1 March (Moscow) is yesterday's, one at 00:10 today's.
    const QList<Models::AdminPayment> list{paidAt(moscow(2025, 3, 1, 23, 50), 100), paidAt(moscow(2025, 3, 2, 0, 10), 7)};
    // The payments are 20 minutes apart and both fall on 1 March in New York, at 15:50 and 16:10.
    // Only a split at Moscow midnight puts 100 in one day and 7 in the other.
    EXPECT_EQ(sumCount(list, SalesStats::yesterday(now)), (SumCount{100, 1}));
    EXPECT_EQ(sumCount(list, SalesStats::today(now)), (SumCount{7, 1}));
    EXPECT_EQ(SalesStats::todayPayments(list, now).size(), 1);
}

TEST_F(WestOfMoscow, WindowsIncludeTheirStartAndExcludeTheirEnd)
{
    const QDateTime now = moscow(2025, 3, 15, 12, 0);
    struct Case {
        const char *name;
        // A plain function pointer, so that one loop can run the same edge checks on each window.
        TimeWindow (*window)(const QDateTime &);
        QDateTime start;
        QDateTime end;
    };
    // The first three windows end at the coming midnight. Those of 90 and 30 days start at the
    // present hour and not at midnight: noon on 15 March less 30 days is noon on 13 February. The
    // previous month to date ends after its 15th day, at midnight on 16 February.
    const Case cases[] = {
        {"month", SalesStats::month, moscow(2025, 3, 1, 0, 0), moscow(2025, 3, 16, 0, 0)},
        {"90 days", SalesStats::last90, moscow(2024, 12, 15, 12, 0), moscow(2025, 3, 16, 0, 0)},
        {"30 days", SalesStats::last30, moscow(2025, 2, 13, 12, 0), moscow(2025, 3, 16, 0, 0)},
        {"yesterday", SalesStats::yesterday, moscow(2025, 3, 14, 0, 0), moscow(2025, 3, 15, 0, 0)},
        {"previous month to date", SalesStats::prevMonthMTD, moscow(2025, 2, 1, 0, 0), moscow(2025, 2, 16, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.window(now), (TimeWindow{c.start, c.end}));
        // The amounts are powers of ten, so the sum tells which payments were counted. The start
        // (1) and the last second (10) are in; the end itself (100) and the second before the
        // start (1000) are out, which leaves 11 from 2 payments.
        const QList<Models::AdminPayment> list{paidAt(c.start, 1), paidAt(c.end.addSecs(-1), 10), paidAt(c.end, 100),
                                               paidAt(c.start.addSecs(-1), 1000)};
        EXPECT_EQ(sumCount(list, c.window(now)), (SumCount{11, 2}));
    }
}

TEST_F(WestOfMoscow, ForecastsAndThePreviousMonthLabel)
{
    // 10 February 2024: 29 days in the month.
    const QDateTime feb10 = moscow(2024, 2, 10, 15, 0);
    EXPECT_EQ(SalesStats::daysInMonth(feb10), 29);
    // The sum so far divided by the days so far, times the days of the month: 100000 / 10 * 29.
    // Today counts as a whole day.
    EXPECT_DOUBLE_EQ(SalesStats::forecastMonth(100000, feb10), 290000);
    // The same daily average times 365, in this leap year as well: 100000 / 10 * 365.
    EXPECT_DOUBLE_EQ(SalesStats::forecastYear(100000, feb10), 3650000);
    EXPECT_DOUBLE_EQ(SalesStats::avgCountPerDay(25, feb10), 2.5);
    EXPECT_EQ(SalesStats::prevMonthMTDLabel(feb10), QStringLiteral("январь 1–10"));

    struct Label {
        QDateTime now;
        const char *label;
        TimeWindow window;
    };
    // The window starts on the first of the previous month and is as many days long as today's day
    // number, whatever the length of that month. On 30 March it is 1 February plus 30 days, which
    // ends at midnight on 3 March, while the label still reads 1–30. January goes back to December
    // of the year before.
    const Label labels[] = {
        {moscow(2025, 3, 15), "февраль 1–15", {moscow(2025, 2, 1, 0, 0), moscow(2025, 2, 16, 0, 0)}},
        // February has 28 days: the window runs on into 1 and 2 March.
        {moscow(2025, 3, 30), "февраль 1–30", {moscow(2025, 2, 1, 0, 0), moscow(2025, 3, 3, 0, 0)}},
        {moscow(2025, 4, 1, 0, 5), "март 1–1", {moscow(2025, 3, 1, 0, 0), moscow(2025, 3, 2, 0, 0)}},
        {moscow(2025, 1, 20), "декабрь 1–20", {moscow(2024, 12, 1, 0, 0), moscow(2024, 12, 21, 0, 0)}},
    };
    for (const Label &l : labels) {
        SCOPED_TRACE(l.label);
        EXPECT_EQ(SalesStats::prevMonthMTDLabel(l.now), QString::fromUtf8(l.label));
        EXPECT_EQ(SalesStats::prevMonthMTD(l.now), l.window);
    }

    // On the first of a month the month so far is today alone.
    const QDateTime first = moscow(2025, 4, 1, 9, 0);
    // The second payment is only ten hours older than the first but belongs to March, so it must
    // not reach April's sum.
    const QList<Models::AdminPayment> list{paidAt(moscow(2025, 4, 1, 8, 0), 500), paidAt(moscow(2025, 3, 31, 23, 0), 9)};
    const SumCount month = sumCount(list, SalesStats::month(first));
    EXPECT_EQ(month, (SumCount{500, 1}));
    // One day has passed, so the daily average is the whole sum, times the 30 days of April.
    EXPECT_DOUBLE_EQ(SalesStats::forecastMonth(month.sum, first), 500.0 * 30);
}

TEST_F(LiveFixture, SessionStatisticsFollowTheClockAndTheStatsList)
{
    auto session = signedIn();
    // This is the fixture's clock, moved after the session was built. The session must therefore
    // read it at each question and not keep the time of its creation.
    now = moscow(2025, 3, 15, 12, 0);
    // With no payments the statistics are plain zeros.
    EXPECT_EQ(session->statMonth(), (SumCount{}));
    EXPECT_DOUBLE_EQ(session->forecastMonth(), 0);
    EXPECT_DOUBLE_EQ(session->avgCountPerDay(), 0);

    Models::AdminPayment today = paidAt(moscow(2025, 3, 15, 9, 0), 3000);
    Models::AdminPayment yesterday = paidAt(moscow(2025, 3, 14, 9, 0), 1500);
    Models::AdminPayment february = paidAt(moscow(2025, 2, 10, 9, 0), 700);
    session->setStatsPayments({today, yesterday, february});
    // 3000 and 1500 are March payments, so the month holds 4500 from 2. The one of 10 February
    // counts only for the previous month to date, which covers 1 to 15 February here.
    EXPECT_EQ(session->statMonth(), (SumCount{4500, 2}));
    EXPECT_EQ(session->statYesterday(), (SumCount{1500, 1}));
    EXPECT_EQ(session->statPrevMonthMTD(), (SumCount{700, 1}));
    EXPECT_EQ(session->sumCount(Session::dayBounds(now)), (SumCount{3000, 1}));
    // The month's 4500 over 15 days, times the 31 days of March, gives 9300.
    EXPECT_DOUBLE_EQ(session->forecastMonth(), 4500.0 / 15 * 31);
    EXPECT_EQ(session->prevMonthMTDLabel(), QStringLiteral("февраль 1–15"));

    // Read after Moscow midnight, the same list already belongs to the next day.
    now = moscow(2025, 3, 16, 0, 30);
    // No new list was set: the payment of 15 March has become yesterday's only because the clock
    // moved past midnight in Moscow.
    EXPECT_EQ(session->statYesterday(), (SumCount{3000, 1}));

    // Today's payments come from the selected period's list, successful ones only.
    Models::AdminPayment failed = paidAt(moscow(2025, 3, 16, 0, 10), 50);
    failed.status = QStringLiteral("failed");
    Models::AdminPayment confirmed = paidAt(moscow(2025, 3, 16, 0, 20), 60);
    confirmed.status = QStringLiteral("Confirmed");
    // One payment out of three remains. "Confirmed" counts as successful in spite of its capital
    // letter, the failed one drops out by its status, and the one named today is from 15 March,
    // which is now the day before.
    session->setPayments({confirmed, failed, today});
    ASSERT_EQ(session->todayPayments().size(), 1);
    EXPECT_EQ(session->todayPayments().first().amount, 60);
}

TEST(SalesPeriod, RawValuesAreTheChipTitlesAndNothingElseReads)
{
    const char *titles[] = {"Сегодня", "Вчера", "7 дней", "30 дней", "90 дней", "Текущий месяц", "Текущий год", "365 дней"};
    // The titles are matched by position, so they must stand in the order of allSalesPeriods. A
    // period added there needs its title added here at the same place, because the loop runs to
    // the size of that array.
    for (size_t i = 0; i < allSalesPeriods.size(); ++i) {
        EXPECT_EQ(rawValue(allSalesPeriods[i]), QString::fromUtf8(titles[i]));
        EXPECT_EQ(salesPeriodFromRaw(QString::fromUtf8(titles[i])), allSalesPeriods[i]);
    }
    // Reading a title back is exact: another case, a doubled blank, a leading blank and an empty
    // text all give no period.
    for (const char *other : {"текущий месяц", "Текущий  месяц", " Сегодня", ""})
        EXPECT_FALSE(salesPeriodFromRaw(QString::fromUtf8(other))) << other;
}

TEST(SalesPeriod, FirstOfTheMonthSharesTheCacheEntryOfToday)
{
    const QDateTime first = moscow(2025, 3, 1, 10, 0);
    // On 1 March both periods are the single day 2025-03-01, so their keys are equal and a list
    // read for one serves the other.
    EXPECT_EQ(paymentsCacheKey(periodRange(SalesPeriod::thisMonth, first)),
              paymentsCacheKey(periodRange(SalesPeriod::today, first)));
    const QDateTime newYear = moscow(2025, 1, 1, 10, 0);
    EXPECT_EQ(paymentsCacheKey(periodRange(SalesPeriod::thisYear, newYear)),
              paymentsCacheKey(periodRange(SalesPeriod::today, newYear)));
}

TEST(PaymentsCacheFreshness, ThirtySeconds)
{
    const QDateTime stored = moscow(2025, 3, 15, 12, 0);
    struct Case {
        qint64 ageMs;
        bool fresh;
    };
    // An entry is fresh from age 0 up to, but not including, 30000 ms. An age below zero, as after
    // the clock is set back, is not fresh; otherwise such an entry would stay in use until the
    // clock caught up.
    const Case cases[] = {{0, true}, {10000, true}, {29999, true}, {30000, false}, {40000, false}, {-5000, false}};
    for (const Case &c : cases)
        EXPECT_EQ(paymentsCacheFresh(stored, stored.addMSecs(c.ageMs)), c.fresh) << c.ageMs;
    // An entry without a time of storing is never fresh.
    EXPECT_FALSE(paymentsCacheFresh(QDateTime(), stored));
}

TEST(RefreshSchedule, TickAndPeriodDecideTheHeavySteps)
{
    // The default period: first statistics at minute 5, first lists at minute 15.
    for (qint64 tick = 1; tick <= 30; ++tick) {
        const TickPlan plan = tickPlan(tick, SalesPeriod::thisMonth);
        EXPECT_TRUE(plan.messengersAndComments);
        EXPECT_EQ(plan.stats, tick % 5 == 0) << tick;
        EXPECT_EQ(plan.lists, tick == 15 || tick == 30) << tick;
    }
    struct Case {
        SalesPeriod period;
        qint64 tick;
        bool stats;
        bool lists;
    };
    // Today reads statistics on each tick and lists on each second one: tick 1 has statistics
    // only, tick 2 has both. The longer periods keep to 5 and 15, so tick 4 has neither. Tick 0
    // has no heavy step for any period tried, although 0 divides evenly by each interval.
    const Case cases[] = {
        {SalesPeriod::today, 1, true, false},       {SalesPeriod::today, 2, true, true},
        {SalesPeriod::yesterday, 3, true, false},   {SalesPeriod::days7, 8, true, true},
        {SalesPeriod::days30, 4, false, false},     {SalesPeriod::days90, 5, true, false},
        {SalesPeriod::thisYear, 15, true, true},    {SalesPeriod::days365, 16, false, false},
        {SalesPeriod::thisMonth, 0, false, false},  {SalesPeriod::days7, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.period).toStdString() + " tick " + std::to_string(c.tick));
        // The first flag is true in each row, tick 0 included: messengers and comments do not
        // depend on the period.
        EXPECT_EQ(tickPlan(c.tick, c.period), (TickPlan{true, c.stats, c.lists}));
    }
    // The tick number is not reset by a period change: long until tick 7, short at tick 8.
    EXPECT_FALSE(tickPlan(7, SalesPeriod::thisMonth).lists);
    // Since 8 is even, the shorter period gets its lists at the very next tick and does not first
    // count two ticks from the change.
    EXPECT_TRUE(tickPlan(8, SalesPeriod::today).lists);
}

TEST(SalesStatsList, SuccessfulKeepsTheFeedsListWhenAllArePaidAndFiltersOtherwise)
{
    QList<Models::AdminPayment> paid{paidAt(moscow(2025, 3, 1, 10, 0), 100), paidAt(moscow(2025, 3, 2, 10, 0), 7)};
    const QList<Models::AdminPayment> kept = SalesStats::successful(paid);
    EXPECT_EQ(kept, paid);
    // Equal contents would not show this. Qt lists share their data until one is changed, so the
    // same address means the very list was returned and not a filtered copy.
    EXPECT_EQ(kept.constData(), paid.constData()) << "no second copy of the records";

    // Writing through paid gives it data of its own, so kept still holds the two paid records.
    paid[1].status = QStringLiteral("refunded");
    const QList<Models::AdminPayment> filtered = SalesStats::successful(paid);
    ASSERT_EQ(filtered.size(), 1);
    EXPECT_EQ(filtered.first().amount, 100);
}

// A list read for the statistics' days holds the list of every window that
// ends on its last day and starts no earlier; a window's payments are those
// of its Moscow days, on a machine west of Moscow too.
TEST_F(WestOfMoscow, TheStatisticsDaysHoldThePeriodsEndingTheSameDay)
{
    const auto days = [](const char *from, const char *to) {
        return DayRange{QString::fromLatin1(from), QString::fromLatin1(to)};
    };
    struct Case {
        DayRange inner;
        bool held;
    };
    const DayRange stats = days("2024-12-15", "2025-03-15");
    const Case cases[] = {
        {days("2024-12-16", "2025-03-15"), true},  // 90 days
        {days("2024-12-15", "2025-03-15"), true},  // the same days
        {days("2025-03-15", "2025-03-15"), true},  // today
        {days("2024-12-14", "2025-03-15"), false}, // starts earlier
        {days("2025-03-14", "2025-03-14"), false}, // yesterday: ends earlier
        {DayRange{std::nullopt, QStringLiteral("2025-03-15")}, false},
    };
    // An inner range is held when it ends on the same day and starts on the same day or later. A
    // range with no first day reaches back without limit, so a dated range cannot hold it.
    for (const Case &c : cases)
        EXPECT_EQ(coversDays(stats, c.inner), c.held) << c.inner.from.value_or("-").toStdString();
    // A range without days holds nothing, so a list stored without them can't stand in for
    // another.
    EXPECT_FALSE(coversDays(DayRange{}, days("2025-03-15", "2025-03-15")));

    const QList<Models::AdminPayment> feed = {
        paidAt(moscow(2025, 3, 16, 0, 0), 1),        // after the last day
        paidAt(moscow(2025, 3, 15, 23, 59, 59), 2),
        paidAt(moscow(2025, 3, 9, 0, 0), 3),
        paidAt(moscow(2025, 3, 8, 23, 59, 59), 4),   // before the first day
    };
    QList<double> within;
    // Both end days count in full: 23:59:59 on the 15th and 00:00 on the 9th are in, one second
    // further on either side is out. The order of the feed is kept, as the comparison of lists
    // demands.
    for (const Models::AdminPayment &p : paymentsWithin(feed, days("2025-03-09", "2025-03-15")))
        within << p.amount;
    EXPECT_EQ(within, (QList<double>{2, 3}));
    // Without days the answer is no payments, not all of them.
    EXPECT_TRUE(paymentsWithin(feed, DayRange{}).isEmpty());
}
