/*
 * Writes dates and times with names from a fixed Russian locale. formatDate() turns its field list
 * into flags and assembles weekday, date and time in that order, in the zone it is given. The
 * other functions convert to local time and hand a pattern to the Russian locale; the two for the
 * user take only the day and month order or the clock style from the user's own locale.
 */
#include "base/DateText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace Lumera {

namespace {
const QLocale &russian()
{
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QString formatDate(const QDateTime &moment, std::initializer_list<DateField> fields, const QTimeZone &zone)
{
    if (!moment.isValid())
        return {};
    // One flag for each of the nine DateField values, so a new enumerator needs a larger array.
    // Repeating a field changes nothing.
    bool has[9] = {};
    for (DateField f : fields)
        has[static_cast<int>(f)] = true;
    auto on = [&](DateField f) { return has[static_cast<int>(f)]; };

    // With an invalid zone the moment is written in the zone it already carries.
    const QDateTime local = zone.isValid() ? moment.toTimeZone(zone) : moment;
    const QDate date = local.date();
    const QTime time = local.time();
    const QLocale &ru = russian();

    QStringList parts;
    // The long form wins when both forms are asked for; the months below follow the same rule.
    if (on(DateField::weekday))
        parts << ru.standaloneDayName(date.dayOfWeek(), QLocale::LongFormat);
    else if (on(DateField::weekdayShort))
        parts << ru.standaloneDayName(date.dayOfWeek(), QLocale::ShortFormat);

    // After a day number the month takes the genitive ("5 марта"); on its
    // own it is the stand-alone nominative ("март").
    QStringList dateWords;
    const bool day = on(DateField::day);
    if (day)
        dateWords << QString::number(date.day());
    if (on(DateField::month))
        dateWords << (day ? ru.monthName(date.month(), QLocale::LongFormat)
                          : ru.standaloneMonthName(date.month(), QLocale::LongFormat));
    else if (on(DateField::monthShort))
        dateWords << (day ? ru.monthName(date.month(), QLocale::ShortFormat)
                          : ru.standaloneMonthName(date.month(), QLocale::ShortFormat));
    if (on(DateField::year))
        dateWords << QString::number(date.year());
    // The date words go in as one part, so commas fall only between weekday, date and time.
    if (!dateWords.isEmpty())
        parts << dateWords.join(QLatin1Char(' '));

    QStringList timeWords;
    if (on(DateField::hour))
        timeWords << twoDigits(time.hour());
    if (on(DateField::minute))
        timeWords << twoDigits(time.minute());
    if (on(DateField::second))
        timeWords << twoDigits(time.second());
    if (!timeWords.isEmpty())
        parts << timeWords.join(QLatin1Char(':'));

    return parts.join(QStringLiteral(", "));
}

QString russianDate(const QDateTime &moment, const QString &pattern)
{
    if (!moment.isValid())
        return {};
    return russian().toString(moment.toLocalTime(), pattern);
}

QString userDayMonth(const QDateTime &moment, const QLocale &user)
{
    if (!moment.isValid())
        return {};
    // The user's order of day and month; the names stay Russian.
    const QString order = user.dateFormat(QLocale::ShortFormat);
    // "M/d/yy" gives month 0 and day 2, so the month comes first; "dd.MM.yyyy" gives 3 and 0, so
    // the day does. A letter not found (-1) also leaves the day first.
    const qsizetype dayAt = order.indexOf(QLatin1Char('d'));
    const qsizetype monthAt = order.indexOf(QLatin1Char('M'));
    const bool monthFirst = monthAt >= 0 && dayAt >= 0 && monthAt < dayAt;
    return russian().toString(moment.toLocalTime().date(),
                              monthFirst ? QStringLiteral("MMM d") : QStringLiteral("d MMM"));
}

QString userHourMinute(const QDateTime &moment, const QLocale &user)
{
    if (!moment.isValid())
        return {};
    QString format = user.timeFormat(QLocale::ShortFormat);
    // Matches the seconds with the separator before them: "h:mm:ss AP" becomes "h:mm AP".
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    return russian().toString(moment.toLocalTime().time(), format);
}

} // namespace Lumera
