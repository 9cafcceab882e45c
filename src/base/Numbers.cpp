/*
 * Turns text into doubles, and doubles into 64-bit integers, testing NaN and the limits before any
 * cast because C++ leaves an out-of-range one undefined.
 */
#include "base/Numbers.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace Lumera {

namespace {
locale_t cLocale()
{
    // Created once and kept for the whole run; the process locale, which may use a decimal comma,
    // has no say in the parse.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

std::optional<double> parseCDouble(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    // strtod skips leading white space by itself, so it has to be refused before the call.
    if (isBlank(bytes.front()))
        return std::nullopt;
    // An embedded NUL would end the C string early and look like a full parse.
    if (bytes.contains('\0'))
        return std::nullopt;
    const char *begin = bytes.constData();
    char *end = nullptr;
    const double value = strtod_l(begin, &end, cLocale());
    if (end == begin || end != begin + bytes.size())
        return std::nullopt;
    return value;
}

// 2^63 is exactly representable; the valid range is [-2^63, 2^63).
static constexpr double kTwo63 = 9223372036854775808.0;

int64_t truncToInt64(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double t = std::trunc(value);
    if (t < -kTwo63 || t >= kTwo63)
        return 0;
    return static_cast<int64_t>(t);
}

bool isWholeInt64(double value)
{
    return std::isfinite(value) && std::trunc(value) == value && value >= -kTwo63 && value < kTwo63;
}

int64_t clampToInt64(double value, int64_t lo, int64_t hi)
{
    if (std::isnan(value))
        return lo;
    if (value <= static_cast<double>(lo))
        return lo;
    // With hi at the 64-bit maximum the conversion rounds up to 2^63, so whatever passes here is
    // below 2^63 and fits the cast.
    if (value >= static_cast<double>(hi))
        return hi;
    return static_cast<int64_t>(value);
}

} // namespace Lumera
