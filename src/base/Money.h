#pragma once

// Money texts shared by the records and the presentation layer: a whole
// number in the ru_RU style (groups of three parted by U+00A0, no fraction
// digits, exact halves to the even neighbour), then U+00A0 and a sign.

#include <QString>

namespace Lumera {

// The whole-number text of an amount: 2500000 gives "2 500 000" with U+00A0
// between the groups; 2.5 gives "2", 3.5 gives "4"; a negative value keeps
// its "-" in front. A value that is not finite gives "0".
QString moneyNumber(double value);

// moneyNumber(value), U+00A0, then sign (which may be empty).
QString money(double value, const QString &sign);

// Whole roubles: money(value, "₽").
QString rub(double value);

// The sign of a currency code: "RUB" "₽", "USD" "$", "EUR" "€" compared after
// upper-casing; any other code comes back exactly as given.
QString currencySymbol(const QString &code);

} // namespace Lumera
