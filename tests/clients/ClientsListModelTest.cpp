// A live update of a long list keeps what the user is looking at: rows are
// inserted, moved, changed and removed by id, never reset, so the selected
// row and the scroll position stay.
#include "Await.h"
#include "Fixtures.h"
#include "base/IdListModel.h"
#include "clients/ClientsListModel.h"

#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// The defaulted comparison covers both fields, so two items with the same id but different text
// are unequal: same row, changed content.
struct Item {
    QString id;
    QString text;
    bool operator==(const Item &) const = default;
};

// The smallest concrete list model: the id is the row's identity and the text its only displayed
// role, so the tests below exercise the base class's own update logic.
class ItemsModel : public Lumera::IdListModel<Item> {
public:
    QString keyOf(const Item &item) const override { return item.id; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return rowAt(index.row()).text;
    }
};

// Ids run from d<from> to d<from + n - 1>, so two calls with the same arguments give equal lists,
// and a longer one extends a shorter one.
QList<Item> items(int n, int from = 0)
{
    QList<Item> out;
    for (int i = from; i < from + n; ++i)
        out.append(Item{QStringLiteral("d%1").arg(i), QStringLiteral("Диалог %1").arg(i)});
    return out;
}

QStringList ids(const ItemsModel &m)
{
    QStringList out;
    for (const Item &i : m.rows())
        out << i.id;
    return out;
}

} // namespace

TEST(IdListModelTest, AppliesChangesWithoutAReset)
{
    ItemsModel model;
    model.setRows(items(5));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    struct Case {
        const char *name;
        QList<Item> next;
        QStringList expected;
    };
    QList<Item> moved = items(5);
    moved.move(3, 0);
    QList<Item> edited = moved;
    // After the move the order is d3, d0, d1, d2, d4, so index 2 is d1, not d2.
    edited[2].text = QStringLiteral("изменён");
    QList<Item> withNew = edited;
    withNew.insert(1, Item{QStringLiteral("n1"), QStringLiteral("новый")});
    QList<Item> removed = withNew;
    // The later index goes first so that the second removal is not shifted: of d3, n1, d0, d1, d2,
    // d4 this drops d2, then d3.
    removed.removeAt(4);
    removed.removeAt(0);
    QList<Item> repeated = removed;
    repeated.append(repeated.first());
    const Case cases[] = {
        {"move to top", moved, {"d3", "d0", "d1", "d2", "d4"}},
        {"change in place", edited, {"d3", "d0", "d1", "d2", "d4"}},
        {"insert", withNew, {"d3", "n1", "d0", "d1", "d2", "d4"}},
        {"remove two", removed, {"n1", "d0", "d1", "d4"}},
        {"a repeated id keeps its first row", repeated, {"n1", "d0", "d1", "d4"}},
        {"reverse", {removed.rbegin(), removed.rend()}, {"d4", "d1", "d0", "n1"}},
        {"empty", {}, {}},
        {"fill again", items(3), {"d0", "d1", "d2"}},
    };
    // One model runs through all the cases, so each starts from the list the previous one left.
    // Reordering them changes which inserts, moves and removals are exercised.
    for (const Case &c : cases) {
        model.setRows(c.next);
        EXPECT_EQ(ids(model), c.expected) << c.name;
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changed.count(), 1); // the edited row
}

TEST(IdListModelTest, AnInsertedRowKeepsTheSelectionAndTheScrollPosition)
{
    ItemsModel model;
    model.setRows(items(2000));
    QListView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));

    view.setCurrentIndex(model.index(500, 0));
    view.scrollTo(model.index(500, 0), QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    const int scroll = view.verticalScrollBar()->value();
    // With a zero scroll value the final comparison would prove nothing, as a list thrown back to
    // the top would pass it too.
    ASSERT_GT(scroll, 0);

    // A live event: a new dialog on top and the selected one's text changed.
    QList<Item> next = items(2000);
    // The edit comes before the prepend, while index 500 is still d500. Afterwards that item sits
    // at row 501, so the current index has to follow the id and not the row number.
    next[500].text = QStringLiteral("новое сообщение");
    next.prepend(Item{QStringLiteral("new"), QStringLiteral("Новый диалог")});
    model.setRows(next);
    QApplication::processEvents();

    ASSERT_TRUE(view.currentIndex().isValid());
    EXPECT_EQ(model.rowAt(view.currentIndex().row()).id, QStringLiteral("d500"));
    EXPECT_EQ(view.selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(view.verticalScrollBar()->value(), scroll);
}

TEST(ClientsTableModelTest, FavouritesChangeRowsInPlace)
{
    Clients::ClientsTableModel model;
    const QList<Models::AdminClient> clients{makeClient("c1", "Анна", "Петрова"), makeClient("c2", "Вера", "Орлова")};
    model.setRows(clients, {});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The clients are the same and only the favourite ids differ, so exactly one dataChanged is
    // expected: row 1, the row of c2, in a range ending at the LTV column.
    model.setRows(clients, {"c2"});
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.first().at(1).toModelIndex().column(), Clients::ClientsTableModel::ltvColumn);
    EXPECT_TRUE(model.isFavorite(1));
    EXPECT_EQ(model.rowOf(QStringLiteral("c2")), 1);
}
