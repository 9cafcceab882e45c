#pragma once

// Russian date and time texts built from a list of fields, the way a date
// format skeleton would build them: the order of the fields in the list does
// not matter, the text always reads weekday, date, time.
//
//   {day, month}          "5 марта"        (genitive month after a day)
//   {month}, {month, year} "март", "март 2026" (stand-alone month)
//   {day, monthShort}     "5 мар."
//   {weekday}             "среда"
//   {hour, minute}        "14:05"
//   {weekday, day, month, hour, minute}  "среда, 5 марта, 14:05"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <initializer_list>

#include "base/MoscowTime.h"

namespace Lumera {

enum class DateField { day, month, monthShort, year, weekday, weekdayShort, hour, minute, second };

// The moment in `zone` (Moscow by default) as the fields ask; empty for an
// invalid moment or no fields.
QString formatDate(const QDateTime &moment, std::initializer_list<DateField> fields,
                   const QTimeZone &zone = Msk::zone());

// The moment in the user's time zone written by a QDateTime pattern
// ("d MMM yyyy, HH:mm") with Russian month and weekday names, whatever the
// machine's locale; empty for an invalid moment.
QString russianDate(const QDateTime &moment, const QString &pattern);

// The day of the month and the abbreviated month ("16 дек.") in the order
// the user's locale puts them, in the user's time zone, with Russian names.
QString userDayMonth(const QDateTime &moment, const QLocale &user = QLocale::system());

// Hours and minutes as the user's locale writes them (its 24- or 12-hour
// clock, no seconds), in the user's time zone, with Russian words.
QString userHourMinute(const QDateTime &moment, const QLocale &user = QLocale::system());

} // namespace Lumera
