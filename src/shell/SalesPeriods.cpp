/*
 * Turns a moment into Moscow day ranges and time windows, and cuts payment lists down to them. A
 * DayRange holds day texts with both ends included and also serves as cache key, while a
 * TimeWindow holds moments with the end left out. paymentsWithin bridges the two by taking the
 * 00:00 after the last day as its end. Figures meant to be compared need the same now, or a
 * midnight between two calls puts them on different days.
 */
#include "shell/SalesPeriods.h"

#include <algorithm>

#include "base/MoscowTime.h"

namespace Msk = Lumera::Msk;

namespace {

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

// Tomorrow 00:00 Moscow time.
QDateTime tomorrowStart(const QDateTime &now)
{
    return Msk::dayBounds(now).second;
}

} // namespace

QString rawValue(SalesPeriod period)
{
    switch (period) {
    case SalesPeriod::today: return QStringLiteral("Сегодня");
    case SalesPeriod::yesterday: return QStringLiteral("Вчера");
    case SalesPeriod::days7: return QStringLiteral("7 дней");
    case SalesPeriod::days30: return QStringLiteral("30 дней");
    case SalesPeriod::days90: return QStringLiteral("90 дней");
    case SalesPeriod::thisMonth: return QStringLiteral("Текущий месяц");
    case SalesPeriod::thisYear: return QStringLiteral("Текущий год");
    case SalesPeriod::days365: return QStringLiteral("365 дней");
    }
    return QString();
}

std::optional<SalesPeriod> salesPeriodFromRaw(const QString &raw)
{
    for (SalesPeriod p : allSalesPeriods) {
        if (rawValue(p) == raw)
            return p;
    }
    return std::nullopt;
}

bool isShortPeriod(SalesPeriod period)
{
    return period == SalesPeriod::today || period == SalesPeriod::yesterday || period == SalesPeriod::days7;
}

DayRange periodRange(SalesPeriod period, const QDateTime &now)
{
    const QString today = Msk::dayString(now);
    // Both ends count, so N days reach back N - 1: on 10 March days7 gives 4 to 10 March.
    const auto back = [&](int days) { return DayRange{Msk::dayString(Msk::addDays(now, -days)), today}; };
    switch (period) {
    case SalesPeriod::today: return {today, today};
    case SalesPeriod::yesterday: {
        const QString d = Msk::dayString(Msk::addDays(now, -1));
        return {d, d};
    }
    case SalesPeriod::days7: return back(6);
    case SalesPeriod::days30: return back(29);
    case SalesPeriod::days90: return back(89);
    case SalesPeriod::days365: return back(364);
    // On the 1st this equals the range of today, so paymentsCacheKey gives both periods one entry.
    case SalesPeriod::thisMonth: return {Msk::dayString(firstOfMonth(Msk::date(now))), today};
    case SalesPeriod::thisYear: return {Msk::dayString(QDate(Msk::date(now).year(), 1, 1)), today};
    }
    return {today, today};
}

bool coversDays(const DayRange &outer, const DayRange &inner)
{
    // Year-first, zero-padded day texts sort as dates do, so comparing strings is enough. An open
    // end on either side proves nothing and gives false.
    return outer.from && outer.to && inner.from && inner.to && *outer.to == *inner.to && *outer.from <= *inner.from;
}

QList<Models::AdminPayment> paymentsWithin(const QList<Models::AdminPayment> &list, const DayRange &days)
{
    const auto day = [](const std::optional<QString> &text) {
        // A missing day parses to an invalid date just as malformed text does, and either one
        // makes the result empty.
        return QDate::fromString(text.value_or(QString()), QStringLiteral("yyyy-MM-dd"));
    };
    const QDate first = day(days.from);
    const QDate last = day(days.to);
    if (!first.isValid() || !last.isValid())
        return {};
    // From the first day's 00:00 up to the 00:00 after the last, Moscow time.
    const QDateTime start = Msk::startOf(first);
    const QDateTime end = Msk::startOf(last.addDays(1));
    const auto within = [&](const Models::AdminPayment &p) { return p.createdAt >= start && p.createdAt < end; };
    // The whole list when every row is inside: it is shared, not copied.
    if (std::all_of(list.cbegin(), list.cend(), within))
        return list;
    QList<Models::AdminPayment> out;
    for (const Models::AdminPayment &p : list)
        if (within(p))
            out.append(p);
    return out;
}

QString paymentsCacheKey(const DayRange &range)
{
    return range.from.value_or(QStringLiteral("-")) + QLatin1Char('|') + range.to.value_or(QStringLiteral("-"));
}

bool paymentsCacheFresh(const QDateTime &storedAt, const QDateTime &now)
{
    // An entry stamped "in the future" (the clock was set back) counts as old.
    const qint64 age = storedAt.msecsTo(now);
    // The validity test is needed: msecsTo gives 0 for an invalid moment, which would pass as
    // brand new. At 29999 ms an entry is fresh, at 30000 ms it is old.
    return storedAt.isValid() && age >= 0 && age < kPaymentsFreshSeconds * 1000;
}

SumCount sumCount(const QList<Models::AdminPayment> &payments, const TimeWindow &window)
{
    SumCount out;
    for (const Models::AdminPayment &p : payments) {
        // With the end left out, a payment at exactly 00:00 counts for today and not for yesterday
        // too. Status is not looked at, so the list must already be narrowed to successful
        // payments where that matters.
        if (p.createdAt >= window.first && p.createdAt < window.second) {
            out.sum += p.amount;
            ++out.count;
        }
    }
    return out;
}

namespace SalesStats {

int dayOfMonth(const QDateTime &now)
{
    return Msk::date(now).day();
}

int daysInMonth(const QDateTime &now)
{
    const int n = Msk::date(now).daysInMonth();
    return n > 0 ? n : 30;
}

TimeWindow today(const QDateTime &now)
{
    return Msk::dayBounds(now);
}

TimeWindow month(const QDateTime &now)
{
    return {Msk::startOf(firstOfMonth(Msk::date(now))), tomorrowStart(now)};
}

TimeWindow last90(const QDateTime &now)
{
    return {Msk::addDays(now, -90), tomorrowStart(now)};
}

TimeWindow last30(const QDateTime &now)
{
    return {Msk::addDays(now, -30), tomorrowStart(now)};
}

TimeWindow yesterday(const QDateTime &now)
{
    return Msk::dayBounds(Msk::addDays(now, -1));
}

TimeWindow prevMonthMTD(const QDateTime &now)
{
    const QDate first = firstOfMonth(Msk::date(now)).addMonths(-1);
    // The end is excluded, so adding the day number gives that many full days: on 15 March, 1
    // February up to 16 February 00:00. On 31 March after a 28-day February it ends at 4 March
    // 00:00.
    return {Msk::startOf(first), Msk::startOf(first.addDays(dayOfMonth(now)))};
}

QString prevMonthMTDLabel(const QDateTime &now)
{
    const QDate first = firstOfMonth(Msk::date(now)).addMonths(-1);
    return Msk::standaloneMonthName(first.month()) + QStringLiteral(" 1–") + QString::number(dayOfMonth(now));
}

double forecastMonth(double monthSum, const QDateTime &now)
{
    const int d = dayOfMonth(now);
    // Today counts as a whole day: 150000 by the 15th of a 30-day month gives 300000. The guard
    // keeps a day 0 from dividing.
    return d < 1 ? 0.0 : monthSum / d * daysInMonth(now);
}

double forecastYear(double monthSum, const QDateTime &now)
{
    const int d = dayOfMonth(now);
    // Spreads this month's daily average over a fixed 365 days, in leap years too.
    return d < 1 ? 0.0 : monthSum / d * 365;
}

double avgCountPerDay(int monthCount, const QDateTime &now)
{
    const int d = dayOfMonth(now);
    // Without the cast 7 payments in 2 days would give 3, not 3.5.
    return d < 1 ? 0.0 : static_cast<double>(monthCount) / d;
}

DayRange statsRequestDays(const QDateTime &now)
{
    // Reaches back as far as last90 does, which also takes in prevMonthMTD, whose start is at most
    // 61 days ago.
    return {Msk::dayString(Msk::addDays(now, -90)), Msk::dayString(now)};
}

DayRange bonusTodayDays(const QDateTime &now)
{
    const QString today = Msk::dayString(now);
    return {today, today};
}

DayRange bonusMonthDays(const QDateTime &now)
{
    return {Msk::dayString(firstOfMonth(Msk::date(now))), Msk::dayString(now)};
}

QList<Models::AdminPayment> successful(const QList<Models::AdminPayment> &payments)
{
    // The feed holds only paid deals: the list itself is shared, not copied.
    if (std::all_of(payments.cbegin(), payments.cend(), [](const Models::AdminPayment &p) { return p.isSuccess(); }))
        return payments;
    QList<Models::AdminPayment> out;
    for (const Models::AdminPayment &p : payments) {
        if (p.isSuccess())
            out.append(p);
    }
    return out;
}

QList<Models::AdminPayment> todayPayments(const QList<Models::AdminPayment> &payments, const QDateTime &now)
{
    const QDateTime start = Msk::dayBounds(now).first;
    QList<Models::AdminPayment> out;
    for (const Models::AdminPayment &p : payments) {
        // There is no upper bound, unlike in a sum over today().
        if (p.createdAt >= start && p.isSuccess())
            out.append(p);
    }
    return out;
}

} // namespace SalesStats
