// The dialog list model: filtered by chip and search, updated by id so that
// a live event keeps the selection and rows are never reset.
#include "Await.h"
#include "base/DialogFolds.h"
#include "inbox/ThreadListModel.h"
#include "base/Background.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

using Inbox::ThreadListModel;
using Models::AdminChatThread;

namespace {

AdminChatThread thread(const QString &id, const QString &name, const QString &snippet = QString(),
                       const QString &chip = QStringLiteral("w1"))
{
    AdminChatThread t;
    t.id = id;
    t.clientName = name;
    t.lastSnippet = snippet;
    t.chip = chip;
    t.channel = Models::AdminChatChannel::wa;
    return t;
}

QStringList shown(const ThreadListModel &m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.threadAt(i).id;
    return out;
}

} // namespace

TEST(ThreadListModelTest, LiveEventKeepsSelectionWithoutReset)
{
    ThreadListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<AdminChatThread> list;
    for (int i = 0; i < 50; ++i)
        list << thread(QString::number(i), QStringLiteral("Клиент %1").arg(i), QStringLiteral("текст"));
    model.setThreads(list);
    ASSERT_EQ(model.rowCount(), 50);

    QItemSelectionModel selection(&model);
    selection.setCurrentIndex(model.index(30), QItemSelectionModel::ClearAndSelect);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // A new message in dialog 42 moves it to the top; a new dialog arrives; dialog 7 goes.
    QList<AdminChatThread> next = list;
    AdminChatThread moved = next.takeAt(42);
    moved.lastSnippet = QStringLiteral("новое сообщение");
    moved.unread = 2;
    next.prepend(moved);
    next.prepend(thread(QStringLiteral("new"), QStringLiteral("Новая клиентка")));
    next.removeIf([](const AdminChatThread &t) { return t.id == "7"; });
    model.setThreads(next);

    EXPECT_EQ(resets.count(), 0);
    QStringList expected;
    for (const auto &t : next)
        expected << t.id;
    EXPECT_EQ(shown(model), expected);
    EXPECT_EQ(selection.currentIndex().data(ThreadListModel::IdRole).toString(), "30");
    EXPECT_EQ(model.threadAt(1).lastSnippet, QStringLiteral("новое сообщение"));
}

TEST(ThreadListModelTest, ChipAndQueryNarrowAndWidenInOrder)
{
    ThreadListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setThreads({thread("a", QStringLiteral("Алёна"), "", "w1"), thread("b", QStringLiteral("Ольга"), "", "t1"),
                      thread("c", QStringLiteral("Алена"), QStringLiteral("привет"), "t1"),
                      thread("a", QStringLiteral("Дубль"), "", "w1")}); // a repeated id shows once
    EXPECT_EQ(shown(model), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(model.chipCounts().value("all"), 4);
    EXPECT_EQ(model.chipCounts().value("t1"), 2);
    model.setQuery(QStringLiteral("АЛЕНА"));
    EXPECT_EQ(shown(model), (QStringList{"a", "c"}));
    model.setChipFilter("t1");
    EXPECT_EQ(shown(model), (QStringList{"c"}));
    model.setQuery(QString());
    EXPECT_EQ(shown(model), (QStringList{"b", "c"}));
    model.setChipFilter("e1");
    EXPECT_TRUE(shown(model).isEmpty());
    model.setChipFilter("all");
    EXPECT_EQ(shown(model), (QStringList{"a", "b", "c"}));
}

TEST(ThreadListModelTest, RandomReordersMatchTheList)
{
    ThreadListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QRandomGenerator rng(7);
    for (int round = 0; round < 60; ++round) {
        QList<AdminChatThread> list;
        const int n = int(rng.bounded(40u));
        for (int i = 0; i < n; ++i)
            list << thread(QString::number(rng.bounded(60u)), QStringLiteral("К%1").arg(rng.bounded(5u)));
        model.setThreads(list);
        QStringList expected;
        for (const auto &t : list)
            if (!expected.contains(t.id))
                expected << t.id;
        ASSERT_EQ(shown(model), expected) << round;
    }
}

namespace {

QList<AdminChatThread> longList(int n, const QString &snippet)
{
    QList<AdminChatThread> list;
    for (int i = 0; i < n; ++i)
        list << thread(QString::number(i), QStringLiteral("Клиент %1").arg(i), snippet, i % 2 ? "w1" : "t1");
    return list;
}

QStringList ids(const QList<AdminChatThread> &list, const QString &chip = QString())
{
    QStringList out;
    for (const auto &t : list)
        if (chip.isEmpty() || t.chipKey() == chip)
            out << t.id;
    return out;
}

} // namespace

// Each dialog that changes its place is one row move, whichever way it goes:
// the dialog that led the list going back down past a hundred rows is one
// move, not a hundred rows moving up past it. Persistent indexes and the
// selection follow their dialogs.
TEST(ThreadListModelTest, EachDialogThatChangesPlaceIsOneMove)
{
    QList<AdminChatThread> base;
    for (int i = 0; i < 3000; ++i)
        base << thread(QString::number(i), QStringLiteral("Клиент %1").arg(i));
    const auto leading = [&](int which) {
        QList<AdminChatThread> list = base;
        list.prepend(list.takeAt(which));
        return list;
    };
    struct Case {
        const char *name;
        QList<AdminChatThread> from;
        QList<AdminChatThread> to;
        int moves;
    };
    QList<AdminChatThread> swapped = base;
    swapped.swapItemsAt(10, 2000);
    QList<AdminChatThread> reversed(base.crbegin(), base.crend());
    const Case cases[] = {
        {"a dialog far down comes to the top", base, leading(2500), 1},
        {"the leading one goes back down, another leads", leading(100), leading(1700), 2},
        {"the leading one goes back down alone", leading(900), base, 1},
        {"two dialogs change places", base, swapped, 2},
        {"the whole list turns round", base, reversed, 2999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setThreads(c.from);
        QItemSelectionModel selection(&model);
        selection.setCurrentIndex(model.index(model.rowOf(QStringLiteral("10"))), QItemSelectionModel::ClearAndSelect);
        const QPersistentModelIndex held(model.index(model.rowOf(QStringLiteral("1700"))));
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        model.setThreads(c.to);
        EXPECT_EQ(moves.count(), c.moves);
        EXPECT_EQ(inserts.count() + removals.count(), 0);
        ASSERT_EQ(shown(model), ids(c.to));
        EXPECT_EQ(selection.currentIndex().data(ThreadListModel::IdRole).toString(), QStringLiteral("10"));
        EXPECT_TRUE(selection.isSelected(model.index(model.rowOf(QStringLiteral("10")))));
        EXPECT_EQ(held.data(ThreadListModel::IdRole).toString(), QStringLiteral("1700"));
    }
}

// A long list is prepared on a worker: the rows stay as they were until it is
// applied, then move by id; a filter changed meanwhile still holds, and a
// newer list supersedes one still being prepared.
TEST(ThreadListModelTest, LongListsArePreparedOffTheGuiThreadAndAppliedById)
{
    const int n = int(ThreadListModel::kOffThreadRows) + 500;
    ThreadListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QList<AdminChatThread> base = longList(n, QStringLiteral("текст"));
    model.setThreads(base);
    QItemSelectionModel selection(&model);
    selection.setCurrentIndex(model.index(30), QItemSelectionModel::ClearAndSelect);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy prepared(&model, &ThreadListModel::threadsPrepared);
    QSignalSpy changed(&model, &ThreadListModel::threadsChanged);

    // Dialog 42 moves to the top with a new message.
    QList<AdminChatThread> next = base;
    AdminChatThread moved = next.takeAt(42);
    moved.lastSnippet = QStringLiteral("новое сообщение");
    next.prepend(moved);
    model.prepareThreads(next);
    EXPECT_EQ(prepared.count(), 0); // not on this thread
    EXPECT_EQ(shown(model), ids(base));
    ASSERT_TRUE(prepared.wait(TestSupport::deadlineMs()));
    EXPECT_EQ(changed.count(), 0);
    model.applyPrepared();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(shown(model), ids(next));
    EXPECT_EQ(model.threadAt(0).lastSnippet, QStringLiteral("новое сообщение"));
    EXPECT_EQ(selection.currentIndex().data(ThreadListModel::IdRole).toString(), "30");

    // The chip changes while the next list is prepared: applied under the new chip.
    QList<AdminChatThread> third = next;
    third.removeAt(5);
    model.prepareThreads(third);
    model.setChipFilter(QStringLiteral("t1"));
    ASSERT_TRUE(prepared.wait(TestSupport::deadlineMs()));
    model.applyPrepared();
    EXPECT_EQ(shown(model), ids(third, QStringLiteral("t1")));
    EXPECT_EQ(model.chipCounts().value(QStringLiteral("all")), n - 1);
    EXPECT_EQ(model.chipKeys().mid(0, 4), (QStringList{"w1", "w2", "t1", "t2"}));

    // A list set at once supersedes one still being prepared.
    model.setChipFilter(QStringLiteral("all"));
    model.prepareThreads(base);
    model.setThreads(next);
    QCoreApplication::processEvents();
    Lumera::workerPool()->waitForDone();
    QCoreApplication::processEvents();
    model.applyPrepared();
    EXPECT_FALSE(model.hasPrepared());
    EXPECT_EQ(shown(model), ids(next));
    EXPECT_EQ(resets.count(), 0);
}

// A list shown without a search text folds nothing (the start paints the
// cached list first); the first search makes the folds and finds what a list
// folded from the start finds, on the GUI thread and on a worker alike.
TEST(ThreadListModelTest, SearchTextsAreMadeOnlyOnceASearchNeedsThem)
{
    const int n = int(ThreadListModel::kOffThreadRows) + 500;
    QList<AdminChatThread> base = longList(n, QStringLiteral("текст"));
    base[7].clientName = QStringLiteral("Алёна Ёлкина");
    base[n - 3].lastSnippet = QStringLiteral("Спасибо, АЛЕНА!");
    const QStringList found{base[7].id, base[n - 3].id};

    for (const bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "prepared on a worker" : "set at once");
        Lumera::DialogFolds::shared().clear();
        ThreadListModel model;
        if (onWorker) {
            QSignalSpy prepared(&model, &ThreadListModel::threadsPrepared);
            model.prepareThreads(base);
            ASSERT_TRUE(prepared.wait(TestSupport::deadlineMs()));
            model.applyPrepared();
        } else {
            model.setThreads(base);
        }
        ASSERT_EQ(model.rowCount(), n);
        EXPECT_EQ(Lumera::DialogFolds::shared().size(), 0) << "folded before any search";

        model.setQuery(QStringLiteral("ален"));
        EXPECT_EQ(shown(model), found);
        EXPECT_EQ(Lumera::DialogFolds::shared().size(), n);
        EXPECT_EQ(model.searchText(0), QStringLiteral("алена елкина текст"));

        // Searched once, the next lists keep their folds up to date.
        QList<AdminChatThread> next = base;
        next[9].lastSnippet = QStringLiteral("Алёна, добрый день");
        QSignalSpy prepared(&model, &ThreadListModel::threadsPrepared);
        model.setQuery(QString());
        model.prepareThreads(next);
        ASSERT_TRUE(prepared.wait(TestSupport::deadlineMs()));
        model.applyPrepared();
        model.setQuery(QStringLiteral("ален"));
        EXPECT_EQ(shown(model), (QStringList{next[7].id, next[9].id, next[n - 3].id}));
    }

    // Lists that came while nothing was searched, with dialogs new to the
    // model, are all found by the first search.
    Lumera::DialogFolds::shared().clear();
    ThreadListModel model;
    model.setThreads(base);
    QList<AdminChatThread> grown = longList(n + 40, QStringLiteral("текст"));
    grown[7].clientName = base[7].clientName;
    grown[n + 20].clientName = QStringLiteral("Алёна Новая");
    grown[n + 39].lastSnippet = QStringLiteral("алена, здравствуйте");
    QSignalSpy prepared(&model, &ThreadListModel::threadsPrepared);
    model.prepareThreads(grown);
    ASSERT_TRUE(prepared.wait(TestSupport::deadlineMs()));
    model.applyPrepared();
    EXPECT_EQ(Lumera::DialogFolds::shared().size(), 0) << "folded before any search";
    model.setQuery(QStringLiteral("ален"));
    EXPECT_EQ(shown(model), (QStringList{grown[7].id, grown[n + 20].id, grown[n + 39].id}));
}
