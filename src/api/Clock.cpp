/*
 * Gives the current time from a replaceable function, or the system clock in UTC when none is set.
 */
#include "api/Clock.h"

#include <atomic>

namespace Api {

namespace {
std::atomic<TimeSource> g_source{nullptr};
}

QDateTime currentTime()
{
    // One load serves both the test and the call, so a concurrent reset to nullptr cannot come
    // between them.
    if (const TimeSource source = g_source.load())
        return source();
    return QDateTime::currentDateTimeUtc();
}

void setTimeSource(TimeSource source)
{
    g_source.store(source);
}

} // namespace Api
