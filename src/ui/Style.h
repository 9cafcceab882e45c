#pragma once

// Small stateless helpers every screen shares: the accent colour, money
// texts, a name guessed from an e-mail address, initials, channel colours and
// colours read from hexadecimal text.

#include "base/TextHints.h"
#include "records/ChatThread.h"

#include <QColor>
#include <QString>
#include <optional>

namespace Ui {

namespace Style {
// sRGB 61/255, 0, 139/255 (hexadecimal 3D008B), opaque.
QColor brand();
// Whole roubles: ru_RU groups parted by U+00A0, halves to even, then U+00A0 and "₽".
QString rub(double amount);
// Amount first, currency code second: no code or "RUB" (any case) gives rub();
// any other code "%.2f", U+00A0 and its sign ("$", "€", "₸", "сом"), else the
// upper-cased code itself.
QString money(double amount, const std::optional<QString> &currency);
} // namespace Style

// A display name guessed from an e-mail address for a client without a name;
// absent for placeholder addresses and local parts that hold no letters.
inline std::optional<QString> emailNameHint(const std::optional<QString> &email)
{
    return Lumera::emailNameHint(email);
}

// One or two initials, upper-cased; "?" when there are none.
QString initials(const QString &name);

// The fixed colour of a messenger channel (the standard gray for `all`).
QColor channelColor(Models::AdminChatChannel channel);

// Reads "#25D366", "25d366", "##25D366#": red from bits 16..23, green 8..15,
// blue 0..7 of the hexadecimal number at the start; opaque; black when
// nothing reads.
QColor colorFromHex(const QString &hex);

} // namespace Ui
