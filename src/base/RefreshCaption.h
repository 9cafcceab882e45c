#pragma once

// The texts of the refresh line: how long ago the sales data was refreshed.

#include <QDateTime>
#include <QString>

namespace Lumera {

// Time of day "HH:mm" in Moscow ("Europe/Moscow"; the system zone when that
// zone is not available), whatever the computer's own zone is.
QString mskTime(const QDateTime &date);

// "обновлено только что · 14:05", "обновлено 25 сек назад · 14:05", "… мин …",
// "… ч …", and from a day on "обновлено 14:05". Elapsed seconds are counted
// from `date` to `now`, truncated toward zero.
QString relativeAgo(const QDateTime &date, const QDateTime &now);
// The same against the current time.
QString relativeAgo(const QDateTime &date);

// The refresh caption re-renders on this period.
inline constexpr int kRefreshCaptionPeriodMs = 30 * 1000;

} // namespace Lumera
