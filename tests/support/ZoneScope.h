#pragma once

// The process's time zone (TZ) set for as long as a scope lives, then put
// back as it was; and test fixtures that run in a zone.

#include <QByteArray>
#include <QtGlobal>
#include <ctime>
#include <gtest/gtest.h>

namespace TestSupport {

class ZoneScope {
public:
    // An empty name keeps the machine's zone.
    explicit ZoneScope(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        if (*zone)
            qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// Each case runs with the process zone west of Moscow, so that a text that
// followed the machine's zone instead of Moscow's would show the wrong day.
class WestOfMoscowTest : public ::testing::Test {
protected:
    ZoneScope m_zone{"America/New_York"};
};

// Each case runs in the zone its parameter names ("" is the machine's).
class InZoneTest : public ::testing::TestWithParam<const char *> {
protected:
    ZoneScope m_zone{GetParam()};
};

} // namespace TestSupport
