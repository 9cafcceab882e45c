/*
 * Reduces a phone to its digits and maps the leading ones to a lowercase country code, or to
 * nothing when no known prefix matches.
 */
#include "payments/PhoneCountry.h"

// Stand-in until the shared phone-country helper is merged.
namespace Payments {
std::optional<QString> countryOfPhone(const std::optional<QString> &phone)
{
    if (!phone)
        return std::nullopt;
    QString d;
    for (QChar c : *phone)
        if (c.isDigit())
            d.append(c);
    if (d.size() == 11 && d.startsWith(u'8'))
        d[0] = u'7';
    // 76 and 77 must be tested before the plain 7: 8 701… has become 7701… by now and would
    // otherwise give ru.
    if (d.startsWith(QLatin1String("76")) || d.startsWith(QLatin1String("77")))
        return QStringLiteral("kz");
    if (d.startsWith(u'7'))
        return QStringLiteral("ru");
    if (d.startsWith(QLatin1String("380")))
        return QStringLiteral("ua");
    if (d.startsWith(QLatin1String("375")))
        return QStringLiteral("by");
    return std::nullopt;
}
} // namespace Payments
