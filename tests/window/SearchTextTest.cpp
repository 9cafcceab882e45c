// The toolbar search field's placeholder and what Return does, per section.
#include "window/SearchText.h"

#include <gtest/gtest.h>

using namespace Window;

TEST(SearchText, PlaceholderAndReturnFollowTheSection)
{
    EXPECT_EQ(SearchText::placeholder(Section::inbox), QStringLiteral("Поиск по диалогам…"));
    for (Section s : allSections) {
        EXPECT_EQ(SearchText::submitSearchesClients(s), s != Section::inbox);
        if (s != Section::inbox) {
            EXPECT_EQ(SearchText::placeholder(s), QStringLiteral("Поиск: клиент, телефон, оплата…"));
        }
    }
}
