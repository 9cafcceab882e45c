#include "ZoneScope.h"
#include "base/DateText.h"

#include <ctime>
#include <gtest/gtest.h>
#include <vector>

using Lumera::DateField;
using Lumera::formatDate;

namespace {
// Runs each case with the process zone set west of Moscow, so a text that
// followed the machine's zone instead of Moscow's would show the wrong day.
class DateText : public TestSupport::WestOfMoscowTest {};

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}
} // namespace

TEST_F(DateText, FieldsGiveRussianTexts)
{
    using F = DateField;
    // 21:30:07 UTC on Wednesday 4 March 2026 is 00:30:07 on Thursday 5 March in Moscow
    // (and still 4 March, 16:30 in New York).
    const QDateTime moment = utc(2026, 3, 4, 21, 30, 7);
    // (An initializer list cannot be kept in a table row: its array dies
    // with the full expression, so each case calls the formatter directly.)
    auto text = [&](std::initializer_list<DateField> fields) { return formatDate(moment, fields); };
    EXPECT_EQ(text({F::day, F::month}), QStringLiteral("5 марта"));
    EXPECT_EQ(text({F::month, F::day}), QStringLiteral("5 марта")); // order of the list does not matter
    EXPECT_EQ(text({F::day, F::month, F::year}), QStringLiteral("5 марта 2026"));
    EXPECT_EQ(text({F::month}), QStringLiteral("март"));
    EXPECT_EQ(text({F::month, F::year}), QStringLiteral("март 2026"));
    EXPECT_EQ(text({F::day, F::monthShort}), QStringLiteral("5 мар."));
    EXPECT_EQ(text({F::year}), QStringLiteral("2026"));
    EXPECT_EQ(text({F::day}), QStringLiteral("5"));
    EXPECT_EQ(text({F::weekday}), QStringLiteral("четверг"));
    EXPECT_EQ(text({F::weekdayShort}), QStringLiteral("чт"));
    EXPECT_EQ(text({F::hour, F::minute}), QStringLiteral("00:30"));
    EXPECT_EQ(text({F::hour, F::minute, F::second}), QStringLiteral("00:30:07"));
    EXPECT_EQ(text({F::weekday, F::day, F::month}), QStringLiteral("четверг, 5 марта"));
    EXPECT_EQ(text({F::day, F::month, F::hour, F::minute}), QStringLiteral("5 марта, 00:30"));
    EXPECT_EQ(text({F::minute, F::hour, F::weekdayShort, F::monthShort, F::day}), QStringLiteral("чт, 5 мар., 00:30"));
    EXPECT_EQ(text({}), QString());
}

TEST_F(DateText, MonthFormsAcrossTheYear)
{
    using F = DateField;
    struct Row {
        int month;
        const char *genitive;
        const char *nominative;
    };
    const std::vector<Row> rows{
        {1, "10 января", "январь"}, {5, "10 мая", "май"}, {8, "10 августа", "август"}, {12, "10 декабря", "декабрь"},
    };
    for (const Row &row : rows) {
        const QDateTime noon = utc(2026, row.month, 10, 9, 0);
        EXPECT_EQ(formatDate(noon, {F::day, F::month}), QString::fromUtf8(row.genitive));
        EXPECT_EQ(formatDate(noon, {F::month}), QString::fromUtf8(row.nominative));
    }
}

TEST_F(DateText, OtherZonesAndInvalidMoments)
{
    using F = DateField;
    const QDateTime moment = utc(2026, 3, 4, 21, 30);
    EXPECT_EQ(formatDate(moment, {F::weekday, F::day, F::month, F::hour, F::minute}, QTimeZone::utc()),
              QStringLiteral("среда, 4 марта, 21:30"));
    // A moment given in another zone's wall-clock time still reads in Moscow.
    const QDateTime newYork(QDate(2026, 3, 4), QTime(16, 30), QTimeZone("America/New_York"));
    EXPECT_EQ(formatDate(newYork, {F::day, F::month, F::hour, F::minute}), QStringLiteral("5 марта, 00:30"));
    // A moment in the machine's local time (New York here) too.
    const QDateTime local(QDate(2026, 3, 4), QTime(16, 30), Qt::LocalTime);
    EXPECT_EQ(formatDate(local, {F::day, F::month, F::hour, F::minute}), QStringLiteral("5 марта, 00:30"));
    // New Year's Eve in UTC is already the new year in Moscow.
    EXPECT_EQ(formatDate(utc(2025, 12, 31, 22, 0), {F::day, F::month, F::year}), QStringLiteral("1 января 2026"));
    EXPECT_EQ(formatDate(QDateTime(), {F::day, F::month}), QString());
}

TEST_F(DateText, UserOrderAndClockWithRussianNames)
{
    const QDateTime moment(QDate(2026, 12, 16), QTime(15, 7, 42), Qt::LocalTime);
    struct Case {
        QLocale user;
        const char *dayMonth;
        const char *time;
    } cases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), "16 дек.", "15:07"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "дек. 16", "3:07 PM"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "16 дек.", "15:07"},
        {QLocale(QLocale::German, QLocale::Germany), "16 дек.", "15:07"},
        {QLocale::c(), "16 дек.", "15:07"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user.name().toStdString());
        EXPECT_EQ(Lumera::userDayMonth(moment, c.user), QString::fromUtf8(c.dayMonth));
        EXPECT_EQ(Lumera::userHourMinute(moment, c.user), QString::fromUtf8(c.time));
    }
    EXPECT_EQ(Lumera::russianDate(moment, QStringLiteral("d MMM yyyy, HH:mm")), QStringLiteral("16 дек. 2026, 15:07"));
    EXPECT_EQ(Lumera::russianDate(moment, QStringLiteral("dddd")), QStringLiteral("среда"));
    EXPECT_TRUE(Lumera::russianDate(QDateTime(), QStringLiteral("d MMM")).isEmpty());
    EXPECT_TRUE(Lumera::userDayMonth(QDateTime()).isEmpty());
}
