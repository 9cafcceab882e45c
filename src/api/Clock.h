#pragma once

// The current time as the mapping of server answers sees it (a timestamp that
// does not read takes "now"). Replaceable so that tests can fix it.

#include <QDateTime>

namespace Api {

using TimeSource = QDateTime (*)();

QDateTime currentTime();
// nullptr restores the system clock.
void setTimeSource(TimeSource source);

} // namespace Api
