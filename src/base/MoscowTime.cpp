/*
 * Moves moments into the one zone given by zone() and does the calendar arithmetic on that wall
 * clock; day starts and shifted moments go back out in UTC.
 */
#include "base/MoscowTime.h"

#include <QLocale>

namespace Lumera::Msk {

QTimeZone zone()
{
    // Chosen on the first call and kept for the whole run, the fallback included.
    static const QTimeZone tz = [] {
        QTimeZone moscow(QByteArrayLiteral("Europe/Moscow"));
        return moscow.isValid() ? moscow : QTimeZone::systemTimeZone();
    }();
    return tz;
}

QDateTime toMoscow(const QDateTime &moment)
{
    return moment.toTimeZone(zone());
}

QDate date(const QDateTime &moment)
{
    return toMoscow(moment).date();
}

QDateTime startOf(const QDate &day)
{
    return QDateTime(day, QTime(0, 0), zone()).toUTC();
}

std::pair<QDateTime, QDateTime> dayBounds(const QDateTime &moment)
{
    const QDate d = date(moment);
    // Adds a calendar day, not 24 hours, so a day with an offset change still ends where the next
    // begins.
    return {startOf(d), startOf(d.addDays(1))};
}

QDateTime addDays(const QDateTime &moment, int days)
{
    return toMoscow(moment).addDays(days).toUTC();
}

QString dayString(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString dayString(const QDateTime &moment)
{
    return dayString(date(moment));
}

QString standaloneMonthName(int month)
{
    return QLocale(QLocale::Russian, QLocale::Russia).standaloneMonthName(month, QLocale::LongFormat);
}

} // namespace Lumera::Msk
