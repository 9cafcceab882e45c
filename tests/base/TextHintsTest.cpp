/*
 * Runs a table of addresses through emailNameHint, expecting either a name to suggest or nullopt.
 */
#include "base/TextHints.h"

#include <gtest/gtest.h>
#include <vector>

using Lumera::emailNameHint;

TEST(TextHints, EmailNameHint)
{
    // A nullopt in expected differs from an empty string: "+@mail.ru" has nothing left once the
    // plus goes, and must give nullopt.
    struct Row {
        std::optional<QString> email;
        std::optional<QString> expected;
    };
    const std::vector<Row> rows{
        {std::nullopt, std::nullopt},
        {"no-at-sign", std::nullopt},
        {"anna.petrova77@mail.ru", "Anna.petrova"},
        {"olga+shop@gmail.com", "Olgashop"},
        {"IVAN@ya.ru", "IVAN"},
        {"ivan@FAKE.com", std::nullopt},
        {"ivan@Temp.Local", std::nullopt},
        {"ivan@merged.local", std::nullopt},
        {"ivan@noemail.org", std::nullopt},
        {"ivan@deleted.local", std::nullopt},
        {"ivan@example.com", std::nullopt},
        {"ivan@examples.com", "Ivan"},
        {"79991234567@mail.ru", std::nullopt},
        {"Phone79991234567@mail.ru", std::nullopt},
        {"+@mail.ru", std::nullopt},
        {"мария٣@mail.ru", "Мария"},           // any numeric character goes
        {"a@b@example.com", "A"},              // only the first "@" counts
        {"x@b@fake.com", "X"},
        {"élodie@mail.fr", "Élodie"},
    };
    // EXPECT_EQ lets later rows run after a mismatch, and the printed address tells which row
    // failed.
    for (const Row &row : rows)
        EXPECT_EQ(emailNameHint(row.email), row.expected) << row.email.value_or("nil").toStdString();
}
