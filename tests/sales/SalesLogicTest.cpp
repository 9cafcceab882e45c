// The figures of the sales screens over small fixtures, each date case in the
// machine's zone and in zones west of Moscow.
#include "ZoneScope.h"
#include "base/MoscowTime.h"
#include "sales/SalesLogic.h"

#include <gtest/gtest.h>
#include <ctime>

using namespace Sales;

namespace {

// The formatters put a no-break space between digit groups and before the rouble sign. Expected
// strings are joined with this constant, because a plain space looks the same in the source but
// would fail the comparison.
const QString nb = QString(QChar(0x00A0));

// Takes a wall clock reading in Moscow and hands back the same instant in UTC. The two can fall on
// different dates: 15 March 00:30 in Moscow is 14 March 21:30 UTC, so code that takes the date
// without converting back to Moscow lands on the wrong day.
QDateTime moscow(int y, int mo, int d, int h = 12, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Lumera::Msk::zone()).toUTC();
}

// A missing client or title stays an empty optional, which the figures treat differently from an
// empty string. The default status is one that counts as successful, so a test names a status just
// where it matters.
Models::AdminPayment pay(const QString &id, double amount, const QDateTime &at, std::optional<QString> client = {},
                         std::optional<QString> title = {}, const QString &status = QStringLiteral("paid"))
{
    Models::AdminPayment p;
    p.id = id;
    p.amount = amount;
    p.createdAt = at;
    p.clientId = std::move(client);
    p.courseTitle = std::move(title);
    p.status = status;
    return p;
}

// By default the item is in roubles, has no amount and has no paid amount, so it counts as open.
// Passing a paid amount, even 0, closes it for the unpaid figures.
Models::AdminUnpaidItem item(const QString &id, const QString &source, const QDateTime &at,
                             std::optional<QString> client = {}, std::optional<double> amount = {},
                             const QString &currency = QStringLiteral("RUB"), std::optional<double> paid = {})
{
    Models::AdminUnpaidItem u;
    u.id = id;
    u.source = source;
    u.createdAt = at;
    u.clientId = std::move(client);
    u.amount = amount;
    u.currency = currency;
    u.paidAmount = paid;
    return u;
}

// Runs each date test in the machine's zone and in two zones west of Moscow.
class InZone : public TestSupport::InZoneTest {};

} // namespace

// The zones make the local date differ from the Moscow one. At 00:30 on 15 March in Moscow it is
// still 14 March in New York (17:30) and Honolulu (11:30), so a day boundary taken from the local
// zone fails there. The empty name stands for the machine's own zone.
INSTANTIATE_TEST_SUITE_P(Zones, InZone, ::testing::Values("", "America/New_York", "Pacific/Honolulu"));

// Tone and symbol are chosen from the unrounded delta, with 3 and -3 already coloured, while the
// text is rounded. The two may therefore seem to disagree: 2.9 reads "+3%" but stays neutral.
TEST(SalesLogic, DeltaArrowColourAndText)
{
    struct Row {
        double delta;
        DeltaTone tone;
        const char *symbol;
        const char *text;
    };
    // The sign also comes from the unrounded value, so -0.3 gives "-0%" and plain zero gives
    // "+0%". A half goes to the even neighbour here, 2.5 to "+2%", and thousands are not grouped.
    const Row rows[] = {
        {3, DeltaTone::up, "arrow.up.right", "+3%"},
        {2.9, DeltaTone::neutral, "minus", "+3%"},
        {-3, DeltaTone::down, "arrow.down.right", "-3%"},
        {-0.3, DeltaTone::neutral, "minus", "-0%"},
        {0, DeltaTone::neutral, "minus", "+0%"},
        {-100, DeltaTone::down, "arrow.down.right", "-100%"},
        {2.5, DeltaTone::neutral, "minus", "+2%"},
        {1234.4, DeltaTone::up, "arrow.up.right", "+1234%"},
    };
    for (const Row &r : rows) {
        const DeltaLook look = deltaLook(r.delta);
        EXPECT_EQ(look.tone, r.tone) << r.delta;
        EXPECT_EQ(look.symbol, r.symbol) << r.delta;
        EXPECT_EQ(look.text, r.text) << r.delta;
    }
}

TEST(SalesLogic, ForecastCountsRoundHalvesAwayFromZero)
{
    // Unlike the percent text above, 2.5 becomes 3 and -2.5 becomes -3. A huge value is held at
    // 9e18, which still fits a qint64, and NaN gives 0; casting either straight to an integer
    // would be undefined behaviour.
    const std::pair<double, qint64> rows[] = {{2.5, 3},  {3.5, 4}, {-2.5, -3}, {0.49, 0},
                                              {30.0, 30}, {1e300, qint64(9e18)}, {std::nan(""), 0}};
    for (const auto &[value, expected] : rows)
        EXPECT_EQ(forecastCount(value), expected) << value;
}

TEST_P(InZone, DealsAndLeadsToday)
{
    // Yesterday's moment lies just 35 minutes before now, so a "last 24 hours" window would let it
    // in; the day has to be cut at Moscow midnight.
    const QDateTime now = moscow(2025, 3, 15, 0, 30); // just after Moscow midnight
    const QDateTime today = moscow(2025, 3, 15, 0, 5);
    const QDateTime yesterday = moscow(2025, 3, 14, 23, 55);
    struct Case {
        const char *name;
        QList<Models::AdminUnpaidItem> unpaid;
        QList<Models::AdminPayment> payments;
        int deals;
    };
    // Deals are counted as distinct keys: the client id when there is one, otherwise the row's own
    // id. Three rows without a client thus make 3, while a deal and a payment of client c1 make 1.
    // Payment statuses match in any case ("CONFIRMED" counts), but the source is matched exactly,
    // so "Deal" adds nothing.
    const Case cases[] = {
        {"nothing", {}, {}, 0},
        {"one client's payments once", {}, {pay("p1", 100, today, "c1"), pay("p2", 200, today, "c1")}, 1},
        {"a deal and a payment of one client", {item("d1", "deal", today, "c1")}, {pay("p1", 100, today, "c1")}, 1},
        {"no client: by id", {item("d1", "deal", today)}, {pay("p1", 1, today), pay("p2", 1, today)}, 3},
        {"yesterday excluded", {item("d1", "deal", yesterday, "c1")}, {pay("p1", 1, yesterday, "c2")}, 0},
        {"unsuccessful payments excluded", {}, {pay("p1", 1, today, "c1", {}, "refunded"), pay("p2", 1, today, "c2", {}, "CONFIRMED")}, 1},
        {"a lead is no deal", {item("l1", "lead", today, "c1"), item("d2", "Deal", today, "c2")}, {}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(todayDealsCount(c.unpaid, c.payments, now), c.deals) << c.name;

    const QList<Models::AdminUnpaidItem> leads{item("l1", "lead", today), item("l2", "Lead", today),
                                               item("l3", "lead", yesterday), item("l4", "lead", now.addDays(2))};
    EXPECT_EQ(todayLeadsCount(leads, now), 2);
    // The nouns are fixed and do not change with the number, so 1 takes the same form as any
    // larger count.
    EXPECT_EQ(leadsDealsText(1, 1), "1 зацепок · 1 сделок");
}

TEST_P(InZone, RevenueFigures)
{
    const QDateTime now = moscow(2025, 3, 15, 12);
    // One payment of 9 000 fifty days ago: a daily average of 100.
    const RevenueFigures f = revenueFigures({pay("old", 9000, now.addDays(-50))}, now);
    EXPECT_DOUBLE_EQ(f.dailyAverage, 100);
    ASSERT_TRUE(f.todayDelta);
    // Fifty days back is 24 January, outside both today and March. Today's sum is therefore 0, and
    // (0 - 100) / 100 gives -100%. The assertion before this line stops the test if the optional
    // is empty, since reading it then would be undefined.
    EXPECT_DOUBLE_EQ(*f.todayDelta, -100);
    // The target is the daily average times the days of the month so far, today included: 100 × 15
    // = 1500.
    EXPECT_DOUBLE_EQ(f.monthTarget, 1500);
    EXPECT_EQ(deltaLook(*f.todayDelta).text, "-100%");

    // With no payments the average is 0 and there is nothing to compare with, so the deltas are
    // absent rather than zero. A card can then leave the comparison out instead of showing a false
    // "+0%".
    const RevenueFigures empty = revenueFigures({}, now);
    EXPECT_FALSE(empty.todayDelta);
    EXPECT_FALSE(empty.monthDelta);
    EXPECT_EQ(empty.forecastMonthCount, 0);
    EXPECT_EQ(empty.today, SumCount{});

    // First of the month: the target is the daily average.
    const QDateTime first = moscow(2025, 3, 1, 0, 10);
    // The second payment is made exactly at now and must still count. One payment in one elapsed
    // day projects to 31 for March and to 365 for the year.
    const RevenueFigures f1 = revenueFigures({pay("old", 9000, first.addDays(-50)), pay("t", 103, first)}, first);
    EXPECT_DOUBLE_EQ(f1.monthTarget, f1.dailyAverage);
    EXPECT_EQ(f1.today.count, 1);
    EXPECT_EQ(f1.month.count, 1);
    EXPECT_EQ(f1.forecastMonthCount, 31);
    EXPECT_EQ(f1.forecastYearCount, 365);
    // The hint takes its sum and count from today's figures, while the total of payments is passed
    // in by the caller.
    EXPECT_EQ(todayDebugHint(f1, 2), "отладка: сумма=103 шт=1 из 2 оплат за 90 дней");
}

TEST_P(InZone, AverageChequeGrid)
{
    // Cells are compared as finished text, so rounding and grouping are tested too. Columns 0 to 3
    // are today, yesterday, this month so far and the same days of the previous month. Row 1 holds
    // payments per day, row 2 their count, row 3 the sum per day, row 4 the sum and row 5 the net.
    const auto cell = [](const AvgCheckGrid &g, int row, int col) { return g.cells[size_t(row)][size_t(col)].text; };

    // Empty: zeros everywhere, the per-day counts with two decimals.
    const QDateTime mid = moscow(2025, 3, 15, 12);
    const AvgCheckGrid empty = avgCheckGrid({}, mid);
    for (int c = 0; c < 6; ++c) {
        for (int r : {0, 3, 4, 5})
            EXPECT_EQ(cell(empty, r, c), "0") << r << "," << c;
        EXPECT_EQ(cell(empty, 2, c), "0");
        // Today and yesterday are single days, so their per-day count is a whole number and needs
        // no decimals.
        EXPECT_EQ(cell(empty, 1, c), c < 2 ? "0" : "0.00") << c;
    }
    EXPECT_EQ(empty.headers[2], "март");
    EXPECT_EQ(empty.headers[3], "февраль 1–15");
    EXPECT_EQ(empty.cells[0][0].tone, CellTone::brand);
    EXPECT_EQ(empty.cells[0][3].tone, CellTone::secondary);
    EXPECT_EQ(empty.cells[5][0].tone, CellTone::netBlue);

    // One payment of 1 500 today.
    const AvgCheckGrid one = avgCheckGrid({pay("p", 1500, moscow(2025, 3, 15, 0, 1))}, mid);
    EXPECT_EQ(cell(one, 0, 0), "1" + nb + "500");
    EXPECT_EQ(cell(one, 1, 0), "1");
    EXPECT_EQ(cell(one, 2, 0), "1");
    EXPECT_EQ(cell(one, 3, 0), "1" + nb + "500");
    EXPECT_EQ(cell(one, 4, 0), "1" + nb + "500");
    // Net is 91% of the sum: 1500 × 0.91 = 1365.
    EXPECT_EQ(cell(one, 5, 0), "1" + nb + "365");
    EXPECT_EQ(cell(one, 4, 1), "0");
    EXPECT_EQ(cell(one, 3, 2), "100"); // 1 500 over 15 days
    // One payment over the 15 days so far is 0.0667, shown with two decimals.
    EXPECT_EQ(cell(one, 1, 2), "0.07");

    // The 1st of a month: the month's per-day cells equal its totals; the
    // previous month's column covers one day.
    const QDateTime first = moscow(2025, 4, 1, 9);
    // Payment "a" falls on the very first instant of April and belongs to it. Since one day of
    // April has begun, the March column covers 1 March alone: "b" is in and "c", a day later, is
    // out, which gives 700 and not 750.
    const AvgCheckGrid g1 = avgCheckGrid({pay("a", 2000, moscow(2025, 4, 1, 0, 0)), pay("b", 700, moscow(2025, 3, 1, 3)),
                                          pay("c", 50, moscow(2025, 3, 2, 3))},
                                         first);
    EXPECT_EQ(cell(g1, 3, 2), cell(g1, 4, 2));
    EXPECT_EQ(cell(g1, 1, 2), "1.00");
    EXPECT_EQ(g1.headers[2], "апрель");
    EXPECT_EQ(g1.headers[3], "март 1–1");
    EXPECT_EQ(cell(g1, 4, 3), "700");
    EXPECT_EQ(cell(g1, 2, 1), "0"); // 31 March had nothing

    // 15 December: November 1–15, divided by 15; a million is grouped, no rouble sign.
    const QDateTime dec = moscow(2025, 12, 15, 23, 59);
    // The clock stands in the last minute of the 15th, and that day still counts as one of the 15:
    // 1 500 000 / 15 = 100 000.
    const AvgCheckGrid g2 = avgCheckGrid({pay("n", 1500000, moscow(2025, 11, 10))}, dec);
    EXPECT_EQ(g2.headers[2], "декабрь");
    EXPECT_EQ(g2.headers[3], "ноябрь 1–15");
    EXPECT_EQ(cell(g2, 4, 3), "1" + nb + "500" + nb + "000");
    EXPECT_EQ(cell(g2, 3, 3), "100" + nb + "000");
    EXPECT_EQ(cell(g2, 1, 3), "0.07");
    EXPECT_FALSE(cell(g2, 4, 3).contains("₽"));
}

TEST(SalesLogic, BonusCells)
{
    // Each argument lists the accrued sum, the spent sum, then the two counts in the same order;
    // the first argument is today and the second the month.
    const auto zero = bonusRows({}, {});
    EXPECT_EQ(zero[0].label, "Начислено");
    EXPECT_EQ(zero[1].label, "Потрачено");
    for (const BonusRow &r : zero) {
        EXPECT_EQ(r.today, "0" + nb + "₽ · 0 нач.");
        EXPECT_EQ(r.month, "0" + nb + "₽ · 0 нач.");
    }
    const auto rows = bonusRows({1500, 200, 3, 1}, {250000, 0, 1234, 0});
    // The spent row carries the same "нач." ending as the accrued one. Sums are grouped by
    // thousands but counts are not, hence "1234" beside a grouped 250 000.
    EXPECT_EQ(rows[0].today, "1" + nb + "500" + nb + "₽ · 3 нач.");
    EXPECT_EQ(rows[0].month, "250" + nb + "000" + nb + "₽ · 1234 нач.");
    EXPECT_EQ(rows[1].today, "200" + nb + "₽ · 1 нач.");
}

TEST_P(InZone, ProductsTodayAndMonth)
{
    const QDateTime now = moscow(2025, 3, 15, 0, 20);
    const QDateTime today = moscow(2025, 3, 15, 0, 1);
    const QDateTime thisMonth = moscow(2025, 3, 1, 0, 0);
    const QDateTime lastMonth = moscow(2025, 2, 28, 23, 59);
    // Statuses match in any case, so "PAID" and "Confirmed" count and the refunded 9999 does not.
    // The sale at midnight on 1 March is inside the month; the one a minute earlier is not, yet
    // its product still gets a row.
    const QList<Models::AdminPayment> stats{
        pay("1", 1000, today, {}, QStringLiteral("Курс А"), "PAID"),
        pay("2", 500, thisMonth, {}, QStringLiteral("Курс А"), "Confirmed"),
        pay("3", 9999, today, {}, QStringLiteral("Курс А"), "refunded"),
        pay("4", 300, today, {}, std::nullopt),
        pay("5", 200, today, {}, QString()),
        pay("6", 100, today, {}, QStringLiteral("  ")),
        pay("7", 4000, now.addDays(-40), {}, QStringLiteral("Старый курс")),
        pay("8", 50, lastMonth, {}, QStringLiteral("Курс Б")),
    };
    const QList<ProductStat> rows = productStatsTodayMonth(stats, now);
    ASSERT_EQ(rows.size(), 5);
    // Rows are sorted by the month's sum, largest first. A missing title and an empty one share a
    // row here (300 + 200 = 500), while a title of two spaces is kept as a product of its own.
    EXPECT_EQ(rows[0], (ProductStat{"Курс А", 1, 1000, 2, 1500}));
    EXPECT_EQ(rows[1], (ProductStat{kNoTitle, 2, 500, 2, 500}));
    EXPECT_EQ(rows[2], (ProductStat{"  ", 1, 100, 1, 100}));
    // Products without a sale this month close the list with zeros.
    for (int i : {3, 4}) {
        EXPECT_EQ(rows[i].monthSum, 0);
        // A day without sales is shown as a dash, but a month without sales is spelled out as
        // zeros.
        EXPECT_EQ(productTodayText(rows[i]), "—");
        EXPECT_EQ(productMonthText(rows[i]), "0 · 0" + nb + "₽");
    }
    EXPECT_EQ(productTodayText(rows[0]), "1 · 1" + nb + "000" + nb + "₽");
    EXPECT_EQ(productMonthText(rows[0]), "2 · 1" + nb + "500" + nb + "₽");
    EXPECT_TRUE(productStatsTodayMonth({}, now).isEmpty());

    // The first day of a month: both columns count the same payments.
    const QDateTime first = moscow(2025, 4, 1, 10);
    // Both payments are for one product, so they share a row, and the one from 31 March must add
    // nothing to either column.
    const auto onFirst = productStatsTodayMonth({pay("a", 10, moscow(2025, 4, 1, 0, 0), {}, QStringLiteral("X")),
                                                 pay("b", 20, moscow(2025, 3, 31, 23, 59), {}, QStringLiteral("X"))},
                                                first);
    ASSERT_EQ(onFirst.size(), 1);
    EXPECT_EQ(onFirst[0], (ProductStat{"X", 1, 10, 1, 10}));
}

TEST_P(InZone, UnpaidMoney)
{
    const QDateTime now = moscow(2025, 3, 15, 0, 20);
    const QDateTime today = moscow(2025, 3, 15, 0, 0);
    const QDateTime earlier = moscow(2025, 3, 1, 0, 0);
    const QDateTime lastMonth = moscow(2025, 2, 28, 23, 59);
    struct Case {
        const char *name;
        QList<Models::AdminUnpaidItem> unpaid;
        UnpaidPeriodStats expected;
    };
    // The expected figures are today's count and sum, then the month's. Another currency is left
    // out of the counts as well as the sums. A paid amount closes an item by being present, even
    // as 0, while an item without an amount is still counted, with nothing added to the money.
    const Case cases[] = {
        {"empty", {}, {}},
        {"rub in any case", {item("a", "lead", today, {}, 100, "rub"), item("b", "deal", today, {}, 50, "Rub")}, {2, 150, 2, 150}},
        {"other currencies never", {item("a", "lead", today, {}, 100, "USD"), item("b", "lead", today, {}, 100, "EUR")}, {}},
        {"closed by a payment", {item("a", "paid", today, {}, 100, "RUB", 100), item("b", "lead", today, {}, 100, "RUB", 0)}, {}},
        {"no amount counts without money", {item("a", "payment_failed", today)}, {1, 0, 1, 0}},
        {"earlier this month", {item("a", "lead", earlier, {}, 70)}, {0, 0, 1, 70}},
        {"last month", {item("a", "lead", lastMonth, {}, 70)}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(unpaidPeriodStats(c.unpaid, now), c.expected) << c.name;

    // On the 1st both cards show the same.
    const QDateTime first = moscow(2025, 4, 1, 8);
    const auto s = unpaidPeriodStats({item("a", "lead", moscow(2025, 4, 1, 0, 0), {}, 10),
                                      item("b", "lead", moscow(2025, 3, 31, 23, 59), {}, 20)},
                                     first);
    EXPECT_EQ(s, (UnpaidPeriodStats{1, 10, 1, 10}));
}

TEST_P(InZone, SalesSection)
{
    const QDateTime now = moscow(2025, 3, 15, 0, 20);
    const QDateTime today = moscow(2025, 3, 15, 0, 1);
    const QDateTime yesterday = moscow(2025, 3, 14, 23, 0);
    const QList<Models::AdminPayment> period{
        pay("1", 1000, today, {}, QStringLiteral("Курс А")),
        pay("2", 3000, yesterday, {}, QStringLiteral("Курс Б"), "CONFIRMED"),
        pay("3", 500, today, {}, std::nullopt),
        pay("4", 200, today, {}, std::nullopt),
        pay("5", 100, today, {}, QString()),
        pay("6", 7777, today, {}, QStringLiteral("Курс А"), "pending"),
    };
    // Only successful payments are grouped, largest sum first, so the pending 7777 does not lift
    // "Курс А" above 1000. An empty title keeps its own row here, apart from the missing ones,
    // unlike in the table for today and the month.
    const QList<ProductRow> rows = productBreakdown(period);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (ProductRow{"Курс Б", 1, 3000}));
    EXPECT_EQ(rows[1], (ProductRow{"Курс А", 1, 1000}));
    EXPECT_EQ(rows[2], (ProductRow{kNoTitle, 2, 700}));
    EXPECT_EQ(rows[3], (ProductRow{"", 1, 100}));

    const SectionFigures f = sectionFigures(period, now);
    // The two figures follow different rules. Today takes successful payments: 1000 + 500 + 200 +
    // 100 = 1800. The period takes the whole list whatever the status, so the pending 7777 is in
    // its 12577 and its count of 6.
    EXPECT_EQ(f.today, (SumCount{1800, 4}));
    EXPECT_EQ(f.period, (SumCount{12577, 6}));

    // "Вчера": nothing of today in the list.
    const SectionFigures y = sectionFigures({pay("2", 3000, yesterday)}, now);
    EXPECT_EQ(y.today, SumCount{});
    EXPECT_EQ(y.period, (SumCount{3000, 1}));
    EXPECT_TRUE(productBreakdown({}).isEmpty());
    EXPECT_EQ(paymentsCountText(1), "1 оплат");
}

TEST(SalesLogic, ProductTableHeight)
{
    // The height is 40 plus 30 for each row, held at 400. Twelve rows reach the limit exactly (40
    // + 360), and longer lists stay there.
    const std::pair<int, int> rows[] = {{0, 40}, {1, 70}, {5, 190}, {11, 370}, {12, 400}, {500, 400}};
    for (const auto &[n, h] : rows)
        EXPECT_EQ(productTableHeight(n), h) << n;
}
