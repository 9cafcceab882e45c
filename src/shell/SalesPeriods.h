#pragma once

// The sales periods of the payments feed and the revenue statistics of the
// sales screens, counted in Moscow business days whatever the machine's zone.
// Everything here is a pure function of the moment it is given; the store
// passes Lumera::now().

#include "records/Payment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>

// The eight selectable periods, in chip order; the default is thisMonth.
enum class SalesPeriod { today, yesterday, days7, days30, days90, thisMonth, thisYear, days365 };

inline constexpr std::array<SalesPeriod, 8> allSalesPeriods{
    SalesPeriod::today,  SalesPeriod::yesterday, SalesPeriod::days7,    SalesPeriod::days30,
    SalesPeriod::days90, SalesPeriod::thisMonth, SalesPeriod::thisYear, SalesPeriod::days365,
};

// The chip title, which is also the period's identity ("Сегодня", ...).
QString rawValue(SalesPeriod period);
// Exact text only: any other spelling, spacing or letter case gives nothing.
std::optional<SalesPeriod> salesPeriodFromRaw(const QString &raw);
// today, yesterday and days7: the refresh loop reloads their figures every minute.
bool isShortPeriod(SalesPeriod period);

// A pair of Moscow days "yyyy-MM-dd"; both are present for every period.
struct DayRange {
    std::optional<QString> from;
    std::optional<QString> to;
    friend bool operator==(const DayRange &, const DayRange &) = default;
};

DayRange periodRange(SalesPeriod period, const QDateTime &now);

// The feed is newest first and capped at its last page: a list read for
// `outer` holds the whole list of `inner` when both end on the same day and
// `outer` starts no later (its first rows are the newest of both).
bool coversDays(const DayRange &outer, const DayRange &inner);
// The payments of `list` paid on the Moscow days of `days`, in order.
QList<Models::AdminPayment> paymentsWithin(const QList<Models::AdminPayment> &list, const DayRange &days);

// The payments cache: one entry per (from, to) pair of days, so periods with
// the same days share an entry; an entry younger than 30 seconds is used
// without asking the service (unless the reload is forced).
inline constexpr qint64 kPaymentsFreshSeconds = 30;
// "from|to", a missing day written "-".
QString paymentsCacheKey(const DayRange &range);
bool paymentsCacheFresh(const QDateTime &storedAt, const QDateTime &now);

// Revenue over a window: the sum of `amount` in roubles and the number of payments.
struct SumCount {
    double sum = 0;
    int count = 0;
    friend bool operator==(const SumCount &, const SumCount &) = default;
};

// A window over payment moments: the start counts, the end does not.
using TimeWindow = std::pair<QDateTime, QDateTime>;

SumCount sumCount(const QList<Models::AdminPayment> &payments, const TimeWindow &window);

namespace SalesStats {

// Today's day of the Moscow month (1-31) and the month's length (28-31).
int dayOfMonth(const QDateTime &now);
int daysInMonth(const QDateTime &now);

// The windows of the statistics, all ending at tomorrow 00:00 Moscow time
// unless said otherwise.
TimeWindow today(const QDateTime &now);
TimeWindow month(const QDateTime &now);     // from the 1st of the month, 00:00
TimeWindow last90(const QDateTime &now);    // from now minus 90 days, same time of day
TimeWindow last30(const QDateTime &now);    // from now minus 30 days, same time of day
TimeWindow yesterday(const QDateTime &now); // yesterday 00:00 up to today 00:00
// The previous month's first day 00:00 and exactly as many days as today's
// day of the month (running on into this month when the previous one is shorter).
TimeWindow prevMonthMTD(const QDateTime &now);
// "февраль 1–15": the previous month's stand-alone name, " 1–" and today's day.
QString prevMonthMTDLabel(const QDateTime &now);

// Month-so-far figures spread over the month, the year and per day; 0 on a day 0.
double forecastMonth(double monthSum, const QDateTime &now);
double forecastYear(double monthSum, const QDateTime &now);
double avgCountPerDay(int monthCount, const QDateTime &now);

// The days the statistics list is asked for: now minus 90 days to today (91 days).
DayRange statsRequestDays(const QDateTime &now);
// The bonus figures: (today, today) and (1st of the month, today).
DayRange bonusTodayDays(const QDateTime &now);
DayRange bonusMonthDays(const QDateTime &now);

// Successful payments only ("paid" or "confirmed" in any letter case), in order.
QList<Models::AdminPayment> successful(const QList<Models::AdminPayment> &payments);
// Successful payments stamped at or after today's Moscow 00:00, in order.
QList<Models::AdminPayment> todayPayments(const QList<Models::AdminPayment> &payments, const QDateTime &now);

} // namespace SalesStats
