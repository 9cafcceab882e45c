#pragma once

// The one clock of the program. Tests fix it; everything that asks "what time
// is it" goes through here.

#include <QDateTime>
#include <functional>

namespace Lumera {

QDateTime now(); // UTC
// An empty function restores the system clock.
void setClock(std::function<QDateTime()> clock);

} // namespace Lumera
