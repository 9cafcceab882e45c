#pragma once

// The texts of the toolbar's search field.

#include "window/NavNames.h"

#include <QString>

namespace Window {

namespace SearchText {
// "Поиск по диалогам…" in the inbox, "Поиск: клиент, телефон, оплата…" elsewhere.
QString placeholder(Section section);
// Return in the field: outside the inbox it switches to the clients section
// and reloads the client list; in the inbox it does nothing.
bool submitSearchesClients(Section section);
} // namespace SearchText

} // namespace Window
