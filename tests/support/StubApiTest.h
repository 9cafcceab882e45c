#pragma once

// The fixture of the service-call tests: a scripted stub on a free loopback
// port, the service settings pointed at it (with the school slug given) before
// each test, and, when the test fixes the clock, the real clock back after it.
//
//     class Sales : public TestSupport::StubApiTest {
//     protected:
//         Sales() : StubApiTest(QStringLiteral("test-school"), &fixedNow) {}
//     };

#include "StubServer.h"
#include "Await.h"
#include "base/Clock.h"

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>

namespace TestSupport {

class StubApiTest : public ::testing::Test {
protected:
    explicit StubApiTest(QString slug = QStringLiteral("test-school"), std::function<QDateTime()> clock = {})
        : m_slug(std::move(slug)), m_clock(std::move(clock))
    {
    }

    void SetUp() override
    {
        stub.makeCurrent(m_slug);
        if (m_clock)
            TestSupport::setClock(m_clock);
    }
    void TearDown() override
    {
        if (m_clock)
            TestSupport::setClock({});
    }

    StubServer stub;

private:
    QString m_slug;
    std::function<QDateTime()> m_clock;
};

} // namespace TestSupport
