/*
 * Formats one number with snprintf while the calling thread alone is switched to the C numeric
 * locale, then puts its previous locale back.
 */
#include "base/CFormat.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace Lumera {

QString cFormat(const char *format, double value)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(cLocale);
    char buffer[128];
    // A longer text is cut to 127 characters.
    std::snprintf(buffer, sizeof buffer, format, value);
    uselocale(previous);
    return QString::fromLatin1(buffer);
}

} // namespace Lumera
