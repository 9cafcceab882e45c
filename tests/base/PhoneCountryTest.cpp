// The country of a phone number by its calling code, and the one numeral rule.
#include "base/PhoneCountry.h"

#include <gtest/gtest.h>

using Lumera::phoneCountryCode;

TEST(PhoneCountry, CallingCodes)
{
    struct Row {
        std::optional<QString> phone;
        std::optional<QString> code;
    };
    const std::vector<Row> rows{
        {"+7 (701) 123-45-67", "kz"},
        {"+7 (916) 123-45-67", "ru"},
        {"+7 600 000 00 00", "kz"},
        {"+7 777 000 00 00", "kz"},
        {"+7 000 000 00 00", "ru"},
        {"8 (916) 123-45-67", std::nullopt},
        {"00 380 44 123 4567", "ua"},
        {"0 0 0 7 916 123 45 67", "ru"},
        {"+1 (555) 010-0000", "us"},
        {"10000000", "us"},
        {"+380 44 12", std::nullopt},      // 7 digits
        {"+380 44 123", "ua"},             // 8 digits
        {"0000380 44 12", std::nullopt},   // 7 once the zeros are gone
        {"+997 1234 5678", std::nullopt},
        {"+375 29 123 45 67", "by"},
        {"+996 555 123 456", "kg"},
        {"+998 90 123 45 67", "uz"},
        {"+992 93 123 4567", "tj"},
        {"+993 65 123456", "tm"},
        {"+374 91 123456", "am"},
        {"+994 50 123 45 67", "az"},
        {"+995 555 12 34 56", "ge"},
        {"+373 69 123 456", "md"},
        {"+372 5123 4567", "ee"},
        {"+371 2123 4567", "lv"},
        {"+370 612 34567", "lt"},
        {"+972 50 123 4567", "il"},
        {"+971 50 123 4567", "ae"},
        {"+90 532 123 45 67", "tr"},
        {"+49 151 2345 6789", "de"},
        {"+48 512 345 678", "pl"},
        {"+44 7700 900123", "gb"},
        {"+39 312 345 6789", "it"},
        {"+34 612 34 56 78", "es"},
        {"+33 6 12 34 56 78", "fr"},
        {"+55 11 91234 5678", std::nullopt},
        {"", std::nullopt},
        {"телефон не указан", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(phoneCountryCode(row.phone), row.code) << row.phone.value_or("nil").toStdString();
}

TEST(PhoneCountry, NumeralsOfOtherScriptsCountButNeverMatch)
{
    struct Row {
        QString phone;
        std::optional<QString> code;
    };
    const std::vector<Row> rows{
        // Arabic-Indic digits: eleven numerals, but none is an ASCII "7" or prefix.
        {QString::fromUtf8("+٧ ٧٠١ ١٢٣ ٤٥ ٦٧"), std::nullopt},
        // Full-width digits after an ASCII 7: the 7 rule sees no ASCII 6 or 7.
        {QString::fromUtf8("+7 ７０１ １２３ ４５ ６７"), "ru"},
        // Seven ASCII digits and one CJK numeral (Numeric_Type Numeric, not a
        // decimal digit): long enough.
        {QString::fromUtf8("+380 44 12 一"), "ua"},
        {QString::fromUtf8("+380 44 12 ٣"), "ua"},
        // A numeral outside the basic plane (mathematical bold digit one).
        {QString::fromUtf8("+380 44 12 𝟏"), "ua"},
        // Full-width zeros are not leading zeros.
        {QString::fromUtf8("０380 44 12 345"), std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(phoneCountryCode(row.phone), row.code) << row.phone.toStdString();
}

TEST(PhoneCountry, NumeralRule)
{
    for (char32_t cp : {U'0', U'9', U'٣', U'７', U'一', U'十', U'Ⅻ', U'½', U'²', U'𝟏'})
        EXPECT_TRUE(Lumera::isNumeral(cp)) << unsigned(cp);
    for (char32_t cp : {U'+', U' ', U'(', U'-', U'a', U'ж', U'\0'})
        EXPECT_FALSE(Lumera::isNumeral(cp)) << unsigned(cp);
    EXPECT_EQ(Lumera::numeralsOf(QString::fromUtf8("+7 (916) 12-٣")), QString::fromUtf8("791612٣"));
}
