// The refresh caption's elapsed-time forms and its Moscow time of day, also
// on a machine whose zone is west of Moscow.
#include "ZoneScope.h"
#include "base/RefreshCaption.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <time.h>

using namespace Lumera;

namespace {

// 09:41:05 UTC is 12:41 in Moscow (UTC+3 all year).
const QDateTime kDate = QDateTime(QDate(2024, 3, 10), QTime(9, 41, 5), Qt::UTC);

void checkBoundaries()
{
    struct Row {
        qint64 elapsedMs;
        const char *expected;
    };
    const std::vector<Row> rows{
        {-5000, "обновлено только что · 12:41"},
        {0, "обновлено только что · 12:41"},
        {19999, "обновлено только что · 12:41"},
        {20000, "обновлено 20 сек назад · 12:41"},
        {59999, "обновлено 59 сек назад · 12:41"},
        {60000, "обновлено 1 мин назад · 12:41"},
        {3599000, "обновлено 59 мин назад · 12:41"},
        {3600000, "обновлено 1 ч назад · 12:41"},
        {86399000, "обновлено 23 ч назад · 12:41"},
        {86400000, "обновлено 12:41"},
        {400LL * 86400000, "обновлено 12:41"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.elapsedMs);
        EXPECT_EQ(relativeAgo(kDate, kDate.addMSecs(row.elapsedMs)), QString::fromUtf8(row.expected));
    }
    EXPECT_EQ(mskTime(kDate), QStringLiteral("12:41"));
    // The same instant given in another zone reads the same.
    EXPECT_EQ(mskTime(kDate.toTimeZone(QTimeZone("America/Los_Angeles"))), QStringLiteral("12:41"));
    EXPECT_EQ(mskTime(kDate.toLocalTime()), QStringLiteral("12:41"));
}

} // namespace

TEST(RelativeAgo, Boundaries)
{
    checkBoundaries();
}

TEST(RelativeAgo, BoundariesWestOfMoscow)
{
    TestSupport::ZoneScope zone("America/New_York");
    ASSERT_NE(QDateTime(QDate(2024, 3, 10), QTime(12, 0)).offsetFromUtc(), 3 * 3600);
    checkBoundaries();
}

TEST(RelativeAgo, CurrentTimeForm)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(relativeAgo(now).startsWith(QStringLiteral("обновлено только что · ")));
    EXPECT_TRUE(relativeAgo(now.addSecs(-90)).startsWith(QStringLiteral("обновлено 1 мин назад · ")));
}
