// The dialog list model: filtered by chip and search, updated by id so that
// a live event keeps the selection and rows are never reset.
#include "inbox/ThreadListModel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <QSignalSpy>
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
