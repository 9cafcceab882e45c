/*
 * Checks strict text-to-double parsing, where a text counts only as a whole or yields nullopt, and
 * the conversions from double to int64_t at the edges of its range.
 */
#include "base/Numbers.h"

#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <limits>

using Lumera::parseCDouble;

TEST(Numbers, ParsesWholeTextsInTheCLocale)
{
    struct Case { const char *text; std::optional<double> want; };
    const Case cases[] = {
        {"1500", 1500}, {"1500.00", 1500}, {"2e3", 2000}, {"-1.5", -1.5}, {"+7", 7}, {".5", 0.5},
        {"", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1,5", std::nullopt},
        {"1 000", std::nullopt}, {"abc", std::nullopt}, {"\t2", std::nullopt}, {"12abc", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseCDouble(QString::fromUtf8(c.text)), c.want);
    }
}

TEST(Numbers, IgnoresTheProcessNumericLocale)
{
    // A comma locale must not turn "1.5" into 1 or accept "1,5".
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string it returned.
    const std::string saved = old ? old : "C";
    // With neither locale installed, both calls return null and the checks are skipped.
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(parseCDouble(QStringLiteral("1.5")), 1.5);
        EXPECT_EQ(parseCDouble(QStringLiteral("1,5")), std::nullopt);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Numbers, TruncatesSafely)
{
    EXPECT_EQ(Lumera::truncToInt64(2.9), 2);
    EXPECT_EQ(Lumera::truncToInt64(-2.9), -2);
    EXPECT_EQ(Lumera::truncToInt64(std::nan("")), 0);
    EXPECT_EQ(Lumera::truncToInt64(std::numeric_limits<double>::infinity()), 0);
    // 1e19 lies above the int64_t maximum of about 9.22e18 and gives 0, not the nearest limit.
    EXPECT_EQ(Lumera::truncToInt64(1e19), 0);
    EXPECT_EQ(Lumera::truncToInt64(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(Lumera::isWholeInt64(3));
    EXPECT_FALSE(Lumera::isWholeInt64(3.5));
    // 2^63 is whole but one past the largest int64_t; -2^63 above still fits.
    EXPECT_FALSE(Lumera::isWholeInt64(9223372036854775808.0));
    EXPECT_EQ(Lumera::clampToInt64(1e300, 0, 100), 100);
    // NaN gives 0, here also the lower bound.
    EXPECT_EQ(Lumera::clampToInt64(std::nan(""), 0, 100), 0);
}
