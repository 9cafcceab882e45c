/*
 * Turns lists of payments and unpaid items into the sums, counts and Russian texts that sales
 * cards and tables show. No state is kept between calls: the moment comes in as now, so the
 * figures of one call share the same clock. Period totals go through sumCount() with a range from
 * SalesStats, while leads, deals, products and unpaid money are counted in loops here that compare
 * createdAt with the start of the Moscow day or month. Loops that need paid money share
 * isSuccessful(), and numbers are made finite or clamped before they become integers.
 */
#include "sales/SalesLogic.h"

#include "base/CFormat.h"
#include "base/MoscowTime.h"
#include "base/Money.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>

namespace Sales {

namespace {

// The status is lower-cased first, so "PAID" and "paid" both pass; an empty status does not.
bool isSuccessful(const Models::AdminPayment &p)
{
    const QString s = p.status.toLower();
    return s == QLatin1String("paid") || s == QLatin1String("confirmed");
}

QDateTime dayStart(const QDateTime &now)
{
    return Lumera::Msk::dayBounds(now).first;
}

// Falls back to now when the month range has no valid start, so callers still compare createdAt
// with a real moment; then only rows created at or after now match.
QDateTime monthStart(const QDateTime &now)
{
    const QDateTime start = SalesStats::month(now).first;
    return start.isValid() ? start : now;
}

// An empty period gives 0 instead of 0/0, which would be NaN in the grid; 9 000 over 3 payments
// gives 3 000.
double average(const SumCount &pair)
{
    return pair.count >= 1 ? pair.sum / pair.count : 0.0;
}

} // namespace

QString cFormat(const char *format, double value)
{
    return Lumera::cFormat(format, value);
}

DeltaLook deltaLook(double delta)
{
    DeltaLook look;
    // The tone is chosen from the unrounded value and the text is rounded afterwards, so 2.6 is
    // neutral with the "minus" symbol and still reads "+3%". NaN fails both tests and ends up
    // neutral.
    if (delta >= 3) {
        look.tone = DeltaTone::up;
        look.symbol = QStringLiteral("arrow.up.right");
    } else if (delta <= -3) {
        look.tone = DeltaTone::down;
        look.symbol = QStringLiteral("arrow.down.right");
    } else {
        look.tone = DeltaTone::neutral;
        look.symbol = QStringLiteral("minus");
    }
    look.text = cFormat("%+.0f%%", delta);
    return look;
}

int todayLeadsCount(const QList<Models::AdminUnpaidItem> &unpaid, const QDateTime &now)
{
    const QDateTime start = dayStart(now);
    return int(std::count_if(unpaid.begin(), unpaid.end(), [&](const Models::AdminUnpaidItem &u) {
        return u.source == QLatin1String("lead") && u.createdAt >= start;
    }));
}

int todayDealsCount(const QList<Models::AdminUnpaidItem> &unpaid, const QList<Models::AdminPayment> &payments,
                    const QDateTime &now)
{
    const QDateTime start = dayStart(now);
    // One set serves both loops, so a client with two deal items and one successful payment today
    // adds 1, not 3.
    QSet<QString> clients;
    for (const Models::AdminUnpaidItem &u : unpaid) {
        if (u.source == QLatin1String("deal") && u.createdAt >= start)
            clients.insert(u.clientId.value_or(u.id));
    }
    for (const Models::AdminPayment &p : payments) {
        if (p.createdAt >= start && isSuccessful(p))
            clients.insert(p.clientId.value_or(p.id));
    }
    return int(clients.size());
}

qint64 forecastCount(double value)
{
    // Converting NaN or an infinity to an integer is undefined in C++, so they leave here as 0.
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::round(value);
    // Slightly below the largest qint64 (about 9.22e18), so the cast after the clamp cannot
    // overflow. Ordinary values are only rounded: 2.5 becomes 3.
    constexpr double limit = 9.0e18;
    return qint64(std::clamp(rounded, -limit, limit));
}

RevenueFigures revenueFigures(const QList<Models::AdminPayment> &statsPayments, const QDateTime &now)
{
    RevenueFigures f;
    const SumCount stat90 = sumCount(statsPayments, SalesStats::last90(now));
    // The divisor is the fixed length of the window, not the number of days with payments: 900 000
    // over the window is 10 000 a day.
    f.dailyAverage = stat90.count >= 1 ? stat90.sum / 90.0 : 0.0;
    f.today = sumCount(statsPayments, SalesStats::today(now));
    // Without a positive average there is nothing to divide by, and the delta stays unset rather
    // than 0. With an average of 10 000, a day of 12 500 gives +25.
    if (f.dailyAverage > 0)
        f.todayDelta = (f.today.sum - f.dailyAverage) / f.dailyAverage * 100;
    const int day = SalesStats::dayOfMonth(now);
    // The target grows with the day of the month, so the month is compared with what should have
    // come in by now. On day 10 with an average of 10 000 the target is 100 000, and a month sum
    // of 80 000 gives −20.
    f.monthTarget = f.dailyAverage * (day < 1 ? 1 : day);
    f.month = sumCount(statsPayments, SalesStats::month(now));
    if (f.monthTarget > 0)
        f.monthDelta = (f.month.sum - f.monthTarget) / f.monthTarget * 100;
    f.forecastMonth = SalesStats::forecastMonth(f.month.sum, now);
    f.forecastYear = SalesStats::forecastYear(f.month.sum, now);
    // Counts are forecast from this month's pace: 1.5 payments a day in a 30-day month give 45,
    // and 547.5 for the year is rounded to 548. The year is taken as 365 days, leap years
    // included.
    const double perDay = SalesStats::avgCountPerDay(f.month.count, now);
    f.forecastMonthCount = forecastCount(perDay * SalesStats::daysInMonth(now));
    f.forecastYearCount = forecastCount(perDay * 365);
    return f;
}

QString todayDebugHint(const RevenueFigures &figures, qsizetype statsCount)
{
    // Kopecks are cut off, not rounded (1999.9 shows as 1999), and the value is clamped before the
    // cast to qint64 below; a non-finite sum shows as 0.
    const double sum = std::isfinite(figures.today.sum)
        ? std::clamp(std::trunc(figures.today.sum), -9.0e18, 9.0e18)
        : 0.0;
    return QStringLiteral("отладка: сумма=%1 шт=%2 из %3 оплат за 90 дней")
        .arg(qint64(sum))
        .arg(figures.today.count)
        .arg(statsCount);
}

QString leadsDealsText(int leads, int deals)
{
    return QString::number(leads) + QStringLiteral(" зацепок · ") + QString::number(deals) + QStringLiteral(" сделок");
}

QString currentMonthName(const QDateTime &now)
{
    return Lumera::Msk::standaloneMonthName(Lumera::Msk::date(now).month());
}

QString moneyCell(double value)
{
    return Lumera::moneyNumber(value);
}

// Fills the grid column by column. The column number indexes pairs, headers, tones and dayDivisors
// alike, so a column moved or added in one of them has to change in all, and the special cases for
// c < 2 and c == 2 with it.
AvgCheckGrid avgCheckGrid(const QList<Models::AdminPayment> &statsPayments, const QDateTime &now)
{
    AvgCheckGrid g;
    // Kept at 1 or more because it divides the two month columns below.
    const int day = std::max(1, SalesStats::dayOfMonth(now));
    const std::array<SumCount, 6> pairs{
        sumCount(statsPayments, SalesStats::today(now)),        sumCount(statsPayments, SalesStats::yesterday(now)),
        sumCount(statsPayments, SalesStats::month(now)),        sumCount(statsPayments, SalesStats::prevMonthMTD(now)),
        sumCount(statsPayments, SalesStats::last30(now)),       sumCount(statsPayments, SalesStats::last90(now)),
    };
    g.headers = {QStringLiteral("сегодня"), QStringLiteral("вчера"), currentMonthName(now),
                 SalesStats::prevMonthMTDLabel(now), QStringLiteral("30 дней"), QStringLiteral("90 дней")};
    g.rowLabels = {QStringLiteral("чек, ₽"),   QStringLiteral("продукты в день"), QStringLiteral("продукты итого"),
                   QStringLiteral("в день, ₽"), QStringLiteral("итого, ₽"),        QStringLiteral("чистыми, ₽")};
    const std::array<CellTone, 6> tones{CellTone::brand,     CellTone::primary, CellTone::primary,
                                        CellTone::secondary, CellTone::primary, CellTone::secondary};
    // The previous month's column covers the same part of its month, so it shares the current day
    // number as divisor. The first two entries only keep the indexes aligned; the branches for c <
    // 2 do not read them.
    const std::array<double, 6> dayDivisors{1, 1, double(day), double(day), 30, 90};
    const double monthPerDay = SalesStats::avgCountPerDay(pairs[2].count, now);

    for (size_t c = 0; c < 6; ++c) {
        const SumCount &p = pairs[c];
        g.cells[0][c] = {moneyCell(average(p)), tones[c]};
        QString perDayCount;
        // Today and yesterday are single days, so the count itself is the daily pace. The other
        // columns show two decimals: 45 payments in the 30-day column read "1.50".
        if (c < 2)
            perDayCount = QString::number(p.count);
        else if (c == 2)
            perDayCount = cFormat("%.2f", monthPerDay);
        else
            perDayCount = cFormat("%.2f", p.count / dayDivisors[c]);
        g.cells[1][c] = {perDayCount, tones[c]};
        g.cells[2][c] = {QString::number(p.count), tones[c]};
        g.cells[3][c] = {moneyCell(c < 2 ? p.sum : p.sum / dayDivisors[c]), tones[c]};
        g.cells[4][c] = {moneyCell(p.sum), tones[c]};
        // The net row is 0.91 of the column's total, so 10 000 shows as 9 100, and it keeps its
        // own tone in every column.
        g.cells[5][c] = {moneyCell(p.sum * 0.91), CellTone::netBlue};
    }
    return g;
}

QString bonusCell(double amount, qint64 count)
{
    return Lumera::rub(amount) + QStringLiteral(" · ") + QString::number(count) + QStringLiteral(" нач.");
}

std::array<BonusRow, 2> bonusRows(const Api::BonusStats &today, const Api::BonusStats &month)
{
    return {BonusRow{QStringLiteral("Начислено"), bonusCell(today.accrued, today.accruedCount),
                     bonusCell(month.accrued, month.accruedCount)},
            BonusRow{QStringLiteral("Потрачено"), bonusCell(today.spent, today.spentCount),
                     bonusCell(month.spent, month.spentCount)}};
}

QList<ProductStat> productStatsTodayMonth(const QList<Models::AdminPayment> &statsPayments, const QDateTime &now)
{
    const QDateTime today = dayStart(now);
    const QDateTime month = monthStart(now);
    QList<ProductStat> rows;
    QHash<QString, qsizetype> index;
    for (const Models::AdminPayment &p : statsPayments) {
        if (!isSuccessful(p))
            continue;
        // A missing title and an empty one land in the same kNoTitle row.
        const QString name = p.courseTitle && !p.courseTitle->isEmpty() ? *p.courseTitle : kNoTitle;
        auto it = index.find(name);
        // The hash holds positions in rows, not pointers, so they survive the list growing. They
        // hold only until the sort below, which must stay after the loop.
        if (it == index.end()) {
            it = index.insert(name, rows.size());
            rows.append(ProductStat{name});
        }
        ProductStat &row = rows[*it];
        // The two tests are independent: a payment of today normally counts in the month as well.
        // One older than the month adds to neither, yet its row already exists, so a product sold
        // only earlier in the list stays with zeros.
        if (p.createdAt >= today) {
            row.todayCount += 1;
            row.todaySum += p.amount;
        }
        if (p.createdAt >= month) {
            row.monthCount += 1;
            row.monthSum += p.amount;
        }
    }
    // Stable, so products with equal month sums, such as several at 0, keep the order in which the
    // list first named them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ProductStat &a, const ProductStat &b) { return a.monthSum > b.monthSum; });
    return rows;
}

QString productTodayText(const ProductStat &stat)
{
    if (stat.todayCount < 1)
        return QStringLiteral("—");
    return QString::number(stat.todayCount) + QStringLiteral(" · ") + Lumera::rub(stat.todaySum);
}

QString productMonthText(const ProductStat &stat)
{
    return QString::number(stat.monthCount) + QStringLiteral(" · ") + Lumera::rub(stat.monthSum);
}

UnpaidPeriodStats unpaidPeriodStats(const QList<Models::AdminUnpaidItem> &unpaid, const QDateTime &now)
{
    const QDateTime today = dayStart(now);
    const QDateTime month = monthStart(now);
    UnpaidPeriodStats s;
    for (const Models::AdminUnpaidItem &u : unpaid) {
        if (u.currency.toUpper() != QLatin1String("RUB"))
            continue;
        if (u.paidAmount)
            continue;
        // An item without an amount still adds 1 to the counts and 0 to the sums.
        const double amount = u.amount.value_or(0.0);
        if (u.createdAt >= today) {
            s.todayCount += 1;
            s.todaySum += amount;
        }
        if (u.createdAt >= month) {
            s.monthCount += 1;
            s.monthSum += amount;
        }
    }
    return s;
}

// Dates are not checked here: the caller passes a list already cut to its period. Rows are grouped
// through a name-to-position hash as in productStatsTodayMonth(), and the sort must again come
// after the loop.
QList<ProductRow> productBreakdown(const QList<Models::AdminPayment> &payments)
{
    QList<ProductRow> rows;
    QHash<QString, qsizetype> index;
    for (const Models::AdminPayment &p : payments) {
        if (!isSuccessful(p))
            continue;
        const QString name = p.courseTitle.value_or(kNoTitle);
        auto it = index.find(name);
        if (it == index.end()) {
            it = index.insert(name, rows.size());
            rows.append(ProductRow{name});
        }
        rows[*it].count += 1;
        rows[*it].sum += p.amount;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const ProductRow &a, const ProductRow &b) { return a.sum > b.sum; });
    return rows;
}

SectionFigures sectionFigures(const QList<Models::AdminPayment> &payments, const QDateTime &now)
{
    SectionFigures f;
    for (const Models::AdminPayment &p : SalesStats::todayPayments(payments, now)) {
        f.today.sum += p.amount;
        f.today.count += 1;
    }
    // The status is not checked here, unlike in productBreakdown(), so the period total can be
    // larger than the sum of the product rows from the same list.
    for (const Models::AdminPayment &p : payments) {
        f.period.sum += p.amount;
        f.period.count += 1;
    }
    return f;
}

QString paymentsCountText(int count)
{
    return QString::number(count) + QStringLiteral(" оплат");
}

int productTableHeight(int rows)
{
    // Without rows the height is 40, with 5 rows 190; 12 rows reach exactly 400, and from there on
    // the height stays the same. A negative count is treated as 0.
    return std::min(std::max(rows, 0) * 30 + 40, 400);
}

} // namespace Sales
