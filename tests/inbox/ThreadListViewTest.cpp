// The inbox's list view keeps its rows' places when rows only moved, and
// lays them out again otherwise: after every kind of change it shows, places
// and selects exactly what a list made for the new rows from scratch does.
#include "inbox/ThreadDelegate.h"
#include "inbox/ThreadListModel.h"
#include "inbox/ThreadListView.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QItemSelectionModel>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using Inbox::ThreadListModel;
using Inbox::ThreadListView;
using Models::AdminChatThread;

namespace {

AdminChatThread dialog(int i, const QString &snippet = QStringLiteral("Здравствуйте"))
{
    AdminChatThread t;
    t.id = QStringLiteral("ext:tg:%1").arg(i);
    t.clientName = QStringLiteral("Клиентка %1").arg(i);
    t.lastSnippet = snippet;
    t.channel = Models::AdminChatChannel::tg;
    t.chip = QStringLiteral("t1");
    t.unread = i % 3;
    t.lastAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc()).addSecs(-60 * i);
    return t;
}

QList<AdminChatThread> dialogs(int n)
{
    QList<AdminChatThread> out;
    for (int i = 0; i < n; ++i)
        out << dialog(i);
    return out;
}

// Dialog `from`'s row goes to the top with a new message.
QList<AdminChatThread> movedToTop(QList<AdminChatThread> list, int from, const QString &snippet)
{
    AdminChatThread t = list.takeAt(from);
    t.lastSnippet = snippet;
    t.unread += 1;
    list.prepend(t);
    return list;
}

template<typename View>
struct List {
    ThreadListModel model;
    View view;
    List()
    {
        view.setModel(&model);
        view.setItemDelegate(new Inbox::ThreadDelegate(&view));
        view.setUniformItemSizes(true);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // as the inbox has it
        view.viewport()->setAttribute(Qt::WA_Hover, false); // the pointer marks no row
        view.resize(340, 400);
        view.show();
    }
    void select(const QString &id) { view.setCurrentIndex(model.index(model.rowOf(id))); }
    QString current() const { return view.currentIndex().data(ThreadListModel::IdRole).toString(); }
    // Shown, laid out at its final width (a plain QListView keeps the rows
    // it laid out before its scroll bar appeared at their earlier width).
    void settle()
    {
        picture();
        view.doItemsLayout();
        picture();
    }
    QImage picture()
    {
        // The delayed layout, the scroll bar it shows and the layout for the
        // narrower viewport that follows.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        return view.viewport()->grab().toImage();
    }
};

} // namespace

TEST(ThreadListView, EveryChangeShowsAsOnAFreshList)
{
    QCursor::setPos(QPoint(-5000, -5000)); // the pointer over no row: none shows as hovered
    constexpr int kRows = 3000;
    const QList<AdminChatThread> base = dialogs(kRows);
    struct Case {
        const char *name;
        std::function<QList<AdminChatThread>()> next;
        enum { kept, any, full } layout; // kept: the rows keep their places, no walk over every row
    };
    const Case cases[] = {
        {"a dialog far down moves to the top", [&] { return movedToTop(base, 2500, QStringLiteral("Новое сообщение")); }, Case::kept},
        {"a dialog above the scrolled part moves to the top", [&] { return movedToTop(base, 40, QStringLiteral("Ещё вопрос")); }, Case::kept},
        {"two dialogs move", [&] { return movedToTop(movedToTop(base, 900, QStringLiteral("a")), 1700, QStringLiteral("b")); }, Case::kept},
        {"a row's texts change in place", [&] { auto l = base; l[130].lastSnippet = QStringLiteral("Изменилось"); l[130].unread = 9; return l; }, Case::any},
        {"a new dialog arrives at the top", [&] { auto l = base; l.prepend(dialog(kRows + 1, QStringLiteral("Новая"))); return l; }, Case::full},
        {"a dialog goes", [&] { auto l = base; l.removeAt(60); return l; }, Case::full},
        {"the selected dialog goes", [&] { auto l = base; l.removeAt(120); return l; }, Case::full},
        {"one comes, one goes (the count stays)", [&] { auto l = base; l.removeAt(10); l.prepend(dialog(kRows + 2)); return l; }, Case::full},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<AdminChatThread> next = c.next();
        List<ThreadListView> updated;
        updated.model.setThreads(base);
        updated.select(QStringLiteral("ext:tg:120"));
        updated.settle();
        updated.view.verticalScrollBar()->setValue(100 * 72);
        updated.picture();
        const int scrolled = updated.view.verticalScrollBar()->value();
        const int keptBefore = updated.view.keptLayouts();
        const int fullBefore = updated.view.fullLayouts();
        updated.model.setThreads(next);
        const QImage shown = updated.picture();

        if (c.layout == Case::kept) {
            EXPECT_EQ(updated.view.keptLayouts() - keptBefore, 1);
            EXPECT_EQ(updated.view.fullLayouts(), fullBefore);
        } else if (c.layout == Case::full) {
            EXPECT_EQ(updated.view.keptLayouts(), keptBefore);
            EXPECT_GE(updated.view.fullLayouts() - fullBefore, 1);
        }
        const bool selectedStays = next.end() != std::find_if(next.begin(), next.end(), [](const AdminChatThread &t) {
                                       return t.id == QStringLiteral("ext:tg:120");
                                   });
        if (selectedStays) {
            EXPECT_EQ(updated.current(), QStringLiteral("ext:tg:120")) << "the selection follows its dialog";
            EXPECT_EQ(updated.view.verticalScrollBar()->value(), scrolled) << "the scroll position stays";
        } else {
            EXPECT_NE(updated.current(), QStringLiteral("ext:tg:120"));
        }

        // A plain list view made for the new rows, scrolled, selected and
        // current alike.
        List<QListView> fresh;
        fresh.model.setThreads(next);
        for (const QModelIndex &i : updated.view.selectionModel()->selectedIndexes())
            fresh.view.selectionModel()->select(fresh.model.index(fresh.model.rowOf(i.data(ThreadListModel::IdRole).toString())),
                                                QItemSelectionModel::Select);
        if (!updated.current().isEmpty())
            fresh.view.selectionModel()->setCurrentIndex(fresh.model.index(fresh.model.rowOf(updated.current())),
                                                         QItemSelectionModel::NoUpdate);
        fresh.settle();
        fresh.view.verticalScrollBar()->setValue(updated.view.verticalScrollBar()->value());
        const QImage expected = fresh.picture();
        EXPECT_EQ(shown, expected);
        if (shown != expected && qEnvironmentVariableIsSet("LUMERA_DUMP")) {
            shown.save(QStringLiteral("/tmp/speed/shown-%1.png").arg(int(&c - cases)));
            expected.save(QStringLiteral("/tmp/speed/fresh-%1.png").arg(int(&c - cases)));
        }
        EXPECT_EQ(updated.view.verticalScrollBar()->maximum(), fresh.view.verticalScrollBar()->maximum());
        for (const int row : {0, 1, 99, 100, 101, 1500, int(next.size()) - 1}) {
            EXPECT_EQ(updated.view.visualRect(updated.model.index(row)), fresh.view.visualRect(fresh.model.index(row))) << row;
            EXPECT_EQ(updated.view.indexAt(updated.view.visualRect(updated.model.index(row)).center()).row(), row);
        }
    }
}

// Rows that only moved while the list also changed size or row height are
// laid out in full: the places follow the new size.
TEST(ThreadListView, AMoveWithANewSizeOrRowHeightIsLaidOutInFull)
{
    const QList<AdminChatThread> base = dialogs(400);
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "row height" : "width");
        List<ThreadListView> updated;
        updated.model.setThreads(base);
        updated.settle();
        const int full = updated.view.fullLayouts();
        updated.model.setThreads(movedToTop(base, 200, QStringLiteral("Новое")));
        if (compact) {
            static_cast<Inbox::ThreadDelegate *>(updated.view.itemDelegate())->setCompact(true);
            updated.view.relayoutFully();
        } else {
            updated.view.resize(240, 400);
        }
        const QImage shown = updated.picture();
        EXPECT_GE(updated.view.fullLayouts(), full + 1);

        List<QListView> fresh;
        if (compact)
            static_cast<Inbox::ThreadDelegate *>(fresh.view.itemDelegate())->setCompact(true);
        else
            fresh.view.resize(240, 400);
        fresh.model.setThreads(movedToTop(base, 200, QStringLiteral("Новое")));
        fresh.settle();
        EXPECT_EQ(shown, fresh.picture());
        EXPECT_EQ(updated.view.visualRect(updated.model.index(399)), fresh.view.visualRect(fresh.model.index(399)));
    }
}

namespace {

// The list as the inbox sets it up: an opaque viewport on the panel's
// surface (each row painted over its own place, rows kept as drawn).
struct ShownList {
    ThreadListModel model;
    ThreadListView view;
    ShownList()
    {
        view.setModel(&model);
        view.setItemDelegate(new Inbox::ThreadDelegate(&view));
        view.setUniformItemSizes(true);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.viewport()->setAttribute(Qt::WA_Hover, false);
        QPalette palette = view.viewport()->palette();
        palette.setColor(QPalette::Base, Qt::white);
        view.viewport()->setPalette(palette);
        view.viewport()->setAutoFillBackground(true);
        view.viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        view.resize(340, 400);
        view.show();
    }
    // What the window holds after its repaints: the backing store's pixels,
    // not a fresh rendering (a row that was not repainted shows as it was).
    QImage onScreen()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        const QPoint at = view.viewport()->mapTo(&view, QPoint(0, 0));
        return view.screen()->grabWindow(view.winId(), at.x(), at.y(), view.viewport()->width(), view.viewport()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

} // namespace

// What the window shows after a live change is what a list shown afresh
// with the new rows shows: a row whose texts or count changed is drawn
// anew (not its kept picture), rows that moved are repainted at their new
// places, and the place below a list that got shorter is cleared.
TEST(ThreadListView, TheWindowShowsEachChangeAsAFreshList)
{
    QCursor::setPos(QPoint(-5000, -5000));
    const QList<AdminChatThread> base = dialogs(40);
    struct Case {
        const char *name;
        QList<AdminChatThread> next;
    };
    QList<AdminChatThread> snippet = base;
    snippet[2].lastSnippet = QStringLiteral("Совсем другой текст");
    QList<AdminChatThread> unread = base;
    unread[1].unread = 7;
    QList<AdminChatThread> renamed = base;
    renamed[3].clientName = QStringLiteral("Другая клиентка");
    const Case cases[] = {
        {"a row's snippet changes in place", snippet},
        {"a row's unread count changes in place", unread},
        {"a row's name changes in place", renamed},
        {"a dialog far down comes to the top", movedToTop(base, 30, QStringLiteral("Новое сообщение"))},
        {"the leading dialog goes back down", movedToTop(movedToTop(base, 30, QStringLiteral("a")), 1, QStringLiteral("a"))},
        {"the list gets shorter than the window", base.mid(0, 2)},
        {"the list empties", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownList updated;
        updated.model.setThreads(base);
        updated.view.setCurrentIndex(updated.model.index(1));
        updated.onScreen();
        updated.model.setThreads(c.next);
        const QImage shown = updated.onScreen();

        ShownList fresh;
        fresh.model.setThreads(c.next);
        const int current = fresh.model.rowOf(updated.view.currentIndex().data(ThreadListModel::IdRole).toString());
        if (current >= 0)
            fresh.view.setCurrentIndex(fresh.model.index(current));
        const QImage expected = fresh.onScreen();
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(shown, expected);
        if (shown != expected && qEnvironmentVariableIsSet("LUMERA_DUMP")) {
            shown.save(QStringLiteral("/tmp/shown-%1.png").arg(int(&c - cases)));
            expected.save(QStringLiteral("/tmp/fresh-%1.png").arg(int(&c - cases)));
        }
    }
}
