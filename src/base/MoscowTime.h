#pragma once

// Business dates are Moscow dates, whatever the machine's zone: day starts,
// month starts, period ranges and the "yyyy-MM-dd" days sent to the service.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace Lumera::Msk {

// "Europe/Moscow", or the system zone when that zone is unknown here.
QTimeZone zone();

// The Moscow calendar date of a moment.
QDate date(const QDateTime &moment);
// The moment a Moscow calendar date starts.
QDateTime startOf(const QDate &day);
// (start of the moment's Moscow day, start of the next Moscow day)
std::pair<QDateTime, QDateTime> dayBounds(const QDateTime &moment);
// The same wall-clock time `days` Moscow days later (negative: earlier).
QDateTime addDays(const QDateTime &moment, int days);
// "yyyy-MM-dd" of the moment's Moscow day.
QString dayString(const QDateTime &moment);
QString dayString(const QDate &day);
// The moment in Moscow wall-clock time (for captions).
QDateTime toMoscow(const QDateTime &moment);
// Russian stand-alone month name ("февраль") of a month 1..12.
QString standaloneMonthName(int month);

} // namespace Lumera::Msk
