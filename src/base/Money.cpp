#include "base/Money.h"

#include <cmath>

namespace Lumera {

namespace {
constexpr QChar kNoBreakSpace(0x00A0);
}

QString moneyNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // nearbyint rounds exact halves to even in the default rounding mode
    // (QLocale would round them away from zero). The result is a whole double,
    // written digit for digit without any integer conversion, so amounts
    // beyond the 64-bit range are written in full as well.
    const double rounded = std::nearbyint(value);
    const QString digits = QString::number(std::fabs(rounded), 'f', 0);

    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (std::signbit(rounded))
        out += QLatin1Char('-');
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += kNoBreakSpace;
        out += digits[i];
    }
    return out;
}

QString money(double value, const QString &sign)
{
    return moneyNumber(value) + kNoBreakSpace + sign;
}

QString rub(double value)
{
    return money(value, QStringLiteral("\u20BD"));
}

QString currencySymbol(const QString &code)
{
    const QString upper = code.toUpper();
    if (upper == QLatin1String("RUB"))
        return QStringLiteral("\u20BD");
    if (upper == QLatin1String("USD"))
        return QStringLiteral("$");
    if (upper == QLatin1String("EUR"))
        return QStringLiteral("\u20AC");
    return code;
}

} // namespace Lumera
