/*
 * Gives the time from one replaceable function, its answer converted to UTC, or from the system
 * clock while that function is empty.
 */
#include "base/Clock.h"

namespace Lumera {

namespace {
std::function<QDateTime()> &clockSlot()
{
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime now()
{
    const auto &clock = clockSlot();
    return clock ? clock().toUTC() : QDateTime::currentDateTimeUtc();
}

void setClock(std::function<QDateTime()> clock)
{
    clockSlot() = std::move(clock);
}

} // namespace Lumera
