/*
 * Reduces a phone number to its numerals, drops the leading zeros and matches what is left against
 * calling codes. A leading 7 is shared by two countries and is settled by the next digit; other
 * numbers go through the prefix table.
 */
#include "base/PhoneCountry.h"

#include <QList>

#include <unicode/uchar.h>

#include <array>
#include <utility>

namespace Lumera {

namespace {

struct PrefixRow {
    const char *prefix;
    const char *code;
};

// Searched in order; the first prefix that begins the number wins.
constexpr std::array<PrefixRow, 23> kPrefixes{{
    {"380", "ua"}, {"375", "by"}, {"996", "kg"}, {"998", "uz"}, {"992", "tj"}, {"993", "tm"},
    {"374", "am"}, {"994", "az"}, {"995", "ge"}, {"373", "md"}, {"372", "ee"}, {"371", "lv"},
    {"370", "lt"}, {"972", "il"}, {"971", "ae"}, {"90", "tr"},  {"49", "de"},  {"48", "pl"},
    {"44", "gb"},  {"39", "it"},  {"34", "es"},  {"33", "fr"},  {"1", "us"},
}};

} // namespace

bool isNumeral(char32_t codePoint)
{
    const auto type = u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_NUMERIC_TYPE);
    return type == U_NT_DECIMAL || type == U_NT_DIGIT || type == U_NT_NUMERIC;
}

QString numeralsOf(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t cp : text.toUcs4()) {
        if (isNumeral(cp))
            out.append(QString::fromUcs4(&cp, 1));
    }
    return out;
}

std::optional<QString> phoneCountryCode(const std::optional<QString> &phone)
{
    if (!phone)
        return std::nullopt;
    QList<uint> digits = numeralsOf(*phone).toUcs4();
    qsizetype start = 0;
    // Takes off an international "00" too: 00380441234567 becomes 380441234567 and gives "ua".
    while (start < digits.size() && digits[start] == U'0')
        ++start;
    digits = digits.mid(start);
    if (digits.size() <= 7)
        return std::nullopt;
    if (digits[0] == U'7') {
        // More than 7 numerals remain, so the second exists: 77011234567 gives "kz", 79121234567
        // "ru".
        const uint next = digits[1];
        return (next == U'6' || next == U'7') ? QStringLiteral("kz") : QStringLiteral("ru");
    }
    // No prefix in the table begins another, so order changes nothing yet; a shorter one such as
    // "3" would have to stand after "380" and the rest it begins.
    for (const PrefixRow &row : kPrefixes) {
        const QByteArray prefix(row.prefix);
        if (prefix.size() > digits.size())
            continue;
        bool matches = true;
        for (qsizetype i = 0; i < prefix.size() && matches; ++i)
            matches = digits[i] == static_cast<uint>(prefix[i]);
        if (matches)
            return QString::fromLatin1(row.code);
    }
    return std::nullopt;
}

} // namespace Lumera
