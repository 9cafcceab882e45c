/*
 * Chooses the search field's placeholder and whether Return searches the clients, each by testing
 * for the inbox section alone.
 */
#include "window/SearchText.h"

namespace Window {

namespace SearchText {

QString placeholder(Section section)
{
    return section == Section::inbox ? QStringLiteral("Поиск по диалогам…")
                                     : QStringLiteral("Поиск: клиент, телефон, оплата…");
}

bool submitSearchesClients(Section section)
{
    return section != Section::inbox;
}

} // namespace SearchText

} // namespace Window
