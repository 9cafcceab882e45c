#include "ZoneScope.h"
#include "base/MoscowTime.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {
// Runs the body with the process zone set west of Moscow.
class WestOfMoscow : public TestSupport::WestOfMoscowTest {};

QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}
} // namespace

TEST_F(WestOfMoscow, DaysAreMoscowDays)
{
    ASSERT_EQ(Lumera::Msk::zone().id(), QByteArray("Europe/Moscow"));
    // 00:30 Moscow on 2 March is 21:30 UTC on 1 March.
    const QDateTime moment = utc(2025, 3, 1, 21, 30);
    EXPECT_EQ(Lumera::Msk::dayString(moment), QStringLiteral("2025-03-02"));
    const auto [start, end] = Lumera::Msk::dayBounds(moment);
    EXPECT_EQ(start, utc(2025, 3, 1, 21, 0));
    EXPECT_EQ(end, utc(2025, 3, 2, 21, 0));
    EXPECT_EQ(Lumera::Msk::dayString(Lumera::Msk::addDays(moment, -1)), QStringLiteral("2025-03-01"));
    EXPECT_EQ(Lumera::Msk::startOf(QDate(2025, 3, 1)), utc(2025, 2, 28, 21, 0));
    EXPECT_EQ(Lumera::Msk::standaloneMonthName(2), QStringLiteral("февраль"));
}
