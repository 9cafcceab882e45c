/*
 * Checks how amounts become display text: rounding to whole numbers, grouping by thousands,
 * placing the currency sign and turning a currency code into its sign. The tables run row by row
 * under SCOPED_TRACE, so a failure names its input and the remaining rows still run.
 */
#include "base/Money.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it must stay in QString's own, global
// namespace; moved into the unnamed one below, it would not be found.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {
// Writes U+00A0 as "_" so that expectations stay readable.
QString visible(QString s)
{
    return s.replace(QChar(0x00A0), QLatin1Char('_'));
}
} // namespace

TEST(Money, NumberTextRoundsHalvesToEvenAndGroupsWithNoBreakSpace)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double value; const char *want; };
    // Ties go to the even neighbour: 1234.5 gives 1234, while 2500000.75 is no tie and rounds up.
    // Grouping follows rounding, so 999.5 becomes 1000 and gains a separator.
    const Case cases[] = {
        {0, "0"},
        {0.4, "0"},
        {0.5, "0"},
        {1.5, "2"},
        {2.5, "2"},
        {3.5, "4"},
        {2.6, "3"},
        {999, "999"},
        {999.5, "1_000"},
        {1000, "1_000"},
        {1234.5, "1_234"},
        {2500000, "2_500_000"},
        {2500000.75, "2_500_001"},
        {-1234.5, "-1_234"},
        {-1500.5, "-1_500"},
        {-2500000, "-2_500_000"},
        // Beyond the 64-bit range: written in full, no integer conversion.
        {1e20, "100_000_000_000_000_000_000"},
        {std::nan(""), "0"},
        {inf, "0"},
        {-inf, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(visible(Lumera::moneyNumber(c.value)), QString::fromUtf8(c.want));
    }
}

TEST(Money, MoneyAndRoublesPutNoBreakSpaceBeforeTheSign)
{
    EXPECT_EQ(Lumera::rub(2500000), QStringLiteral("2\u00A0500\u00A0000\u00A0\u20BD"));
    EXPECT_EQ(Lumera::rub(0), QStringLiteral("0\u00A0\u20BD"));
    EXPECT_EQ(Lumera::money(10, QStringLiteral("$")), QStringLiteral("10\u00A0$"));
    // An empty sign still leaves the space behind.
    EXPECT_EQ(Lumera::money(10, QString()), QStringLiteral("10\u00A0"));
}

TEST(Money, CurrencySymbolMatchesAnyCaseAndKeepsOtherCodesAsGiven)
{
    struct Case { const char *code; const char *want; };
    const Case cases[] = {
        {"RUB", "\u20BD"}, {"rub", "\u20BD"}, {"Rub", "\u20BD"}, {"USD", "$"}, {"usd", "$"},
        {"EUR", "\u20AC"}, {"eUr", "\u20AC"}, {"gbp", "gbp"},    {"GBP", "GBP"}, {"", ""},
        {" RUB", " RUB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Lumera::currencySymbol(QString::fromUtf8(c.code)), QString::fromUtf8(c.want));
    }
}
