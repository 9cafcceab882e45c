// Strict readers of ISO 8601 internet date-times (RFC 3339 shape):
// YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM).
#include "api/Api.h"

#include <QDate>
#include <QTime>

namespace Api {

namespace {

// Whether a '.' and digits after the seconds must, must not or may appear; it is the sole
// difference between the three public readers.
enum class Fraction { Required, Forbidden, Optional };

// Reads exactly count ASCII digits starting at index at. The length is checked first, so a caller
// may point past the end of the text and simply get false; out is written only on success.
bool digits(QStringView s, qsizetype at, int count, int &out)
{
    if (at + count > s.size())
        return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[at + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    out = v;
    return true;
}

std::optional<QDateTime> parse(QStringView s, Fraction fraction)
{
    int year, month, day, hour, minute, second;
    // The shortest accepted form is 19 characters of date and time plus 'Z'. This check also keeps
    // the fixed indexes below, up to s[16], inside the text.
    if (s.size() < 20)
        return std::nullopt;
    if (!digits(s, 0, 4, year) || s[4] != QLatin1Char('-') || !digits(s, 5, 2, month) || s[7] != QLatin1Char('-')
        || !digits(s, 8, 2, day) || s[10] != QLatin1Char('T') || !digits(s, 11, 2, hour)
        || s[13] != QLatin1Char(':') || !digits(s, 14, 2, minute) || s[16] != QLatin1Char(':')
        || !digits(s, 17, 2, second))
        return std::nullopt;
    qsizetype pos = 19;
    int msec = 0;
    if (pos < s.size() && s[pos] == QLatin1Char('.')) {
        if (fraction == Fraction::Forbidden)
            return std::nullopt;
        ++pos;
        const qsizetype start = pos;
        // The first digit is worth 100 ms, the next 10, then 1; after that scale is 0, so further
        // digits are accepted but add nothing. ".5" gives 500 and ".1239" gives 123.
        int scale = 100;
        while (pos < s.size() && s[pos] >= QLatin1Char('0') && s[pos] <= QLatin1Char('9')) {
            msec += (s[pos].unicode() - '0') * scale;
            scale /= 10;
            ++pos;
        }
        // A '.' with no digit after it is refused.
        if (pos == start)
            return std::nullopt;
    } else if (fraction == Fraction::Required) {
        return std::nullopt;
    }
    if (pos >= s.size())
        return std::nullopt;
    int offsetSeconds = 0;
    if (s[pos] == QLatin1Char('Z')) {
        ++pos;
    } else if (s[pos] == QLatin1Char('+') || s[pos] == QLatin1Char('-')) {
        const int sign = s[pos] == QLatin1Char('-') ? -1 : 1;
        int oh, om;
        if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != QLatin1Char(':')
            || !digits(s, pos + 4, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // The offset is how far local time runs ahead of UTC, so it is subtracted below:
        // 12:00:00+03:00 gives 10800 seconds and becomes 09:00:00 UTC.
        offsetSeconds = sign * (oh * 3600 + om * 60);
        pos += 6;
    } else {
        return std::nullopt;
    }
    // Anything left after the zone, even a space, refuses the whole text.
    if (pos != s.size())
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    // A leap second reads as the last second of its minute.
    const QTime time(hour, minute, second == 60 ? 59 : second, msec);
    if (!time.isValid())
        return std::nullopt;
    QDateTime dt(date, time, Qt::UTC);
    if (offsetSeconds != 0)
        dt = dt.addSecs(-offsetSeconds);
    // An offset can carry the instant out of the years 1 to 9999, which no
    // four-digit form can hold (the caches could not read it back).
    const int y = dt.date().year();
    if (y < 1 || y > 9999)
        return std::nullopt;
    return dt;
}

} // namespace

std::optional<QDateTime> parseISOFrac(const QString &text)
{
    return parse(text, Fraction::Required);
}

std::optional<QDateTime> parseISOPlain(const QString &text)
{
    return parse(text, Fraction::Forbidden);
}

std::optional<QDateTime> parseISO(const std::optional<QString> &text)
{
    // Either form, read in one pass.
    if (!text)
        return std::nullopt;
    return parse(*text, Fraction::Optional);
}

} // namespace Api
