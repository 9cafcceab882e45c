// A list whose rows carry a menu: a right-click opens the menu of the row
// under the pointer and neither selects that row nor makes it current.
#include "Await.h"
#include "ui/RowMenu.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using namespace TestSupport;

namespace {

// A QMenu is a popup window even when it has a parent, so it appears among the top-level widgets.
// The first visible one is returned, or null if none is open, so an earlier menu must be closed
// before the next lookup.
QMenu *shownMenu()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible())
            return menu;
    return nullptr;
}

} // namespace

TEST(RowMenu, ARightClickOffersTheRowsMenuAndChoosesNothing)
{
    struct Case {
        const char *name;
        std::unique_ptr<QAbstractItemView> (*make)();
    };
    const Case cases[] = {
        {"a list", [] { return std::unique_ptr<QAbstractItemView>(new QListView); }},
        {"a table", [] { return std::unique_ptr<QAbstractItemView>(new QTableView); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStandardItemModel model;
        for (const char *name : {"Анна", "Борис", "Вера"})
            model.appendRow(new QStandardItem(QString::fromUtf8(name)));
        // Declared after the model, the view is destroyed before it at the end of each pass. The
        // menu builder below holds a reference to this pointer and makes the view the menu's
        // parent.
        std::unique_ptr<QAbstractItemView> view = c.make();
        view->setModel(&model);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        Ui::giveRowsAMenu(view.get(), [&view](const QModelIndex &row) {
            auto *menu = new QMenu(view.get());
            menu->addAction(row.data().toString());
            return menu;
        });
        view->resize(300, 200);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), deadlineMs()));
        // Row 0 is made current, and with single selection also selected, so a right-click on row
        // 2 that changed either would show.
        view->setCurrentIndex(model.index(0, 0));
        QSignalSpy pressed(view.get(), &QAbstractItemView::pressed);

        // visualRect is in viewport coordinates, but the click goes to the window. The mapping
        // adds the frame and, for the table, its headers.
        const QPoint at = view->viewport()->mapTo(view.get(), view->visualRect(model.index(2, 0)).center());
        // The click goes to the QWindow because Qt raises the context menu event on that path. A
        // click sent straight to a widget delivers only the mouse events.
        QTest::mouseClick(view->windowHandle(), Qt::RightButton, {}, at);

        QMenu *menu = shownMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().first()->text().toStdString(), "Вера");
        EXPECT_EQ(view->currentIndex().row(), 0);
        const QModelIndexList selected = view->selectionModel()->selectedIndexes();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.first().row(), 0);
        EXPECT_EQ(pressed.count(), 0);
        menu->close();
    }
}
