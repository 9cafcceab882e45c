#include "ui/RowMenu.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QMouseEvent>

namespace Ui {

namespace {

// Keeps the right button's presses from the list, which would choose the
// row under them; the menu still comes, as its own event after the press.
class RightButtonKept : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
                event->accept();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

} // namespace

void giveRowsAMenu(QAbstractItemView *list, std::function<QMenu *(const QModelIndex &)> menuFor)
{
    list->viewport()->installEventFilter(new RightButtonKept(list));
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
