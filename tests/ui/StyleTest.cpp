// The shared presentation helpers: money texts, names from e-mail
// addresses, initials, colours.
#include "ui/Style.h"

#include <gtest/gtest.h>

using namespace Ui;

namespace {
// The no-break space separates digit groups and precedes the currency sign. An ordinary space
// looks the same in a failure message but does not compare equal.
const QString nb = QString(QChar(0x00A0));
}

TEST(Style, Brand)
{
    EXPECT_EQ(Style::brand(), QColor::fromRgb(61, 0, 139));
    EXPECT_EQ(Style::brand().alpha(), 255);
}

TEST(Style, Rub)
{
    struct Row {
        double amount;
        QString expected;
    };
    // Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Other fractions go to
    // the nearest whole, so 2500000.75 ends in 001. The minus sign stays attached to the first
    // digit group.
    const std::vector<Row> rows{
        {2500000.75, "2" + nb + "500" + nb + "001" + nb + "₽"},
        {1234567.4, "1" + nb + "234" + nb + "567" + nb + "₽"},
        {2.5, "2" + nb + "₽"},
        {3.5, "4" + nb + "₽"},
        {0, "0" + nb + "₽"},
        {-1500, "-1" + nb + "500" + nb + "₽"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Style::rub(row.amount), row.expected) << row.amount;
}

TEST(Style, Money)
{
    struct Row {
        double amount;
        std::optional<QString> code;
        QString expected;
    };
    // No code and "rub" both give the rouble form, grouped and without decimals. The other codes
    // give two decimals and no grouping, so 1234567.891 becomes 1234567.89. A code without a sign
    // of its own is shown in capitals, as with "gel". An empty code is not the same as no code: it
    // leaves the amount followed by a bare no-break space.
    const std::vector<Row> rows{
        {1500, std::nullopt, "1" + nb + "500" + nb + "₽"},
        {1500, "rub", "1" + nb + "500" + nb + "₽"},
        {10, "EUR", "10.00" + nb + "€"},
        {1250, "usd", "1250.00" + nb + "$"},
        {99.5, "gel", "99.50" + nb + "GEL"},
        {5000, "KZT", "5000.00" + nb + "₸"},
        {700, "kgs", "700.00" + nb + "сом"},
        {10, "", "10.00" + nb},
        {1234567.891, "USD", "1234567.89" + nb + "$"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Style::money(row.amount, row.code), row.expected) << row.code.value_or("nil").toStdString();
}

TEST(Style, Initials)
{
    struct Row {
        QString name;
        QString expected;
    };
    // The first characters of the first two words are taken in upper case, so a third word is
    // ignored. Repeated and outer spaces make no empty words, and a name with no words gives "?".
    // The emoji takes two UTF-16 units, so taking a single QChar would split it.
    const std::vector<Row> rows{
        {"анна мария петрова", "АМ"},
        {"olga", "O"},
        {"", "?"},
        {"   ", "?"},
        {"  Мария   Иванова ", "МИ"},
        {"Anna\tPetrova", "A"},      // a tab does not separate
        {"Anna\nPetrova", "A"},
        {"😀 smile", "😀S"},          // a whole character, not half of it
    };
    for (const Row &row : rows)
        EXPECT_EQ(initials(row.name), row.expected) << row.name.toStdString();
}

TEST(Style, ColorFromHex)
{
    const QColor green = QColor::fromRgb(0x25, 0xD3, 0x66);
    for (const QString &text : {QStringLiteral("25D366"), QStringLiteral("#25D366"), QStringLiteral("#25d366"),
                                QStringLiteral("##25D366##"), QStringLiteral("25D366#"),
                                QStringLiteral("FF25D366")}) // alpha in front is dropped
        EXPECT_EQ(colorFromHex(text), green) << text.toStdString();
    // Parsing stops at the first character that is not a hex digit, so "xyz123" never reaches its
    // digits. With nothing parsed the result is opaque black, not an invalid QColor.
    for (const QString &text : {QString(), QStringLiteral("#"), QStringLiteral("zz"), QStringLiteral("xyz123")}) {
        EXPECT_EQ(colorFromHex(text), QColor(Qt::black)) << text.toStdString();
        EXPECT_EQ(colorFromHex(text).alpha(), 255);
    }
    // Three digits are not widened as in CSS: FFF is read as 0x000FFF, which gives 0, 15, 255.
    EXPECT_EQ(colorFromHex(QStringLiteral("FFF")), QColor::fromRgb(0, 15, 255));
    // Parsing ends at G with 0x12 read so far, and that lands in the blue byte.
    EXPECT_EQ(colorFromHex(QStringLiteral("12G456")), QColor::fromRgb(0, 0, 0x12));
    // Too large for 64 bits: the scanner's largest value.
    EXPECT_EQ(colorFromHex(QStringLiteral("123456789ABCDEF012")), QColor(Qt::white));
}

TEST(Style, ChannelColors)
{
    using Models::AdminChatChannel;
    EXPECT_EQ(channelColor(AdminChatChannel::wa), QColor::fromRgb(37, 211, 102));
    EXPECT_EQ(channelColor(AdminChatChannel::tg), QColor::fromRgb(0, 136, 204));
    EXPECT_EQ(channelColor(AdminChatChannel::email), QColor::fromRgb(124, 58, 237));
    EXPECT_EQ(channelColor(AdminChatChannel::app), QColor::fromRgb(184, 11, 168));
    EXPECT_EQ(channelColor(AdminChatChannel::instagram), QColor::fromRgb(228, 64, 95));
    EXPECT_EQ(channelColor(AdminChatChannel::max), QColor::fromRgb(0, 119, 255));
    EXPECT_EQ(channelColor(AdminChatChannel::all), QColor::fromRgb(142, 142, 147)); // the standard gray
}
