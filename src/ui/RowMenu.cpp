#include "ui/RowMenu.h"

#include "ui/OnePress.h"

#include <QAbstractItemView>
#include <QMenu>

namespace Ui {

void giveRowsAMenu(QAbstractItemView *list, std::function<QMenu *(const QModelIndex &)> menuFor)
{
    // The right button's presses never reach the rows, which would choose
    // the row under them; the menu still comes, as its own event.
    keepListsToTheUsersChoice();
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, list, [list, menuFor = std::move(menuFor)](const QPoint &at) {
        const QModelIndex index = list->indexAt(at);
        if (!index.isValid())
            return;
        QMenu *menu = menuFor(index);
        if (!menu)
            return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(list->viewport()->mapToGlobal(at));
    });
}

} // namespace Ui
