#pragma once

// Guesses made from texts the service sends.

#include <QString>
#include <optional>

namespace Lumera {

// A display name guessed from an e-mail address for a client without a name;
// absent for placeholder addresses and local parts that hold no letters.
std::optional<QString> emailNameHint(const std::optional<QString> &email);

} // namespace Lumera
