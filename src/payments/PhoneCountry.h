#pragma once
// The one bridge from this section to the shared phone-country helper.
#include <QString>
#include <optional>

namespace Payments {
std::optional<QString> countryOfPhone(const std::optional<QString> &phone);
}
