#pragma once

// Where a phone number comes from: the two-letter country code of its
// international calling code, for the 25 countries the school meets.

#include <QString>
#include <optional>

namespace Lumera {

// The one rule for "a number character" in phone numbers: any code point
// whose Unicode Numeric_Type is Decimal, Digit or Numeric (ASCII digits,
// Arabic-Indic and full-width digits, CJK numerals alike).
bool isNumeral(char32_t codePoint);

// The numerals of a text in order, everything else dropped.
QString numeralsOf(const QString &text);

// "ru", "kz", "ua", ... by the calling code: leading zeros go, 7 or fewer
// numerals give nothing, 7 is Kazakhstan before 6 or 7 and Russia otherwise,
// then the first prefix of the table wins.
std::optional<QString> phoneCountryCode(const std::optional<QString> &phone);

} // namespace Lumera
