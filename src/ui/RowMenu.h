#pragma once

// A list whose rows carry a menu. A right-click opens the menu of the row
// under the pointer and does nothing else: the press neither selects that
// row nor makes it current, because choosing a row acts (it marks a dialog
// read, opens a chat or a card).

#include <QModelIndex>
#include <functional>

class QAbstractItemView;
class QMenu;

namespace Ui {

// Gives the rows of `list` their menu: `menuFor` builds the menu of a row
// (nullptr for none); the list shows it at the pointer and deletes it once
// it closes.
void giveRowsAMenu(QAbstractItemView *list, std::function<QMenu *(const QModelIndex &)> menuFor);

} // namespace Ui
