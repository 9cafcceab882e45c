// The dialog list under the pointer: a live update neither moves the rows
// under a pressed pointer nor chooses a dialog the user did not press, a
// right-click only offers the row's menu, and the list filters by the
// inbox's own search text.
#include "../shell/ShellFixture.h"
#include "Await.h"
#include "Fixtures.h"
#include "StaffStubFixture.h"
#include "StubServer.h"
#include "base/Launch.h"
#include "inbox/AttachmentCache.h"
#include "inbox/InboxView.h"
#include "inbox/ThreadDelegate.h"
#include "inbox/ThreadListModel.h"
#include "nav/ViewState.h"
#include "shell/Session.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Inbox;

namespace {

// Shows the inbox over dialogs put straight into the session, so no server takes part. The tests
// change that list while the mouse is in use and compare what the session has selected with what
// the list shows.
class InboxPointer : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(cacheDir.isValid());
        session = std::make_unique<Session>();
        // Set before the view is built, so the window opens with four rows, "a" to "d" at rows 0
        // to 3.
        session->setThreads(order({"a", "b", "c", "d"}));
        cache = std::make_unique<AttachmentCache>(cacheDir.path() + QStringLiteral("/att"));
        view = std::make_unique<InboxView>(*session, [](const Models::AdminClient &) {}, nullptr, cache.get());
        view->resize(1100, 700);
        view->show();
        // Row rectangles and mouse events need a list that is laid out and on screen, so the tests
        // start after the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
    }
    void TearDown() override
    {
        // The view holds a reference to the session and a raw pointer to the cache, so it goes
        // first; the cache lives on until the fixture itself is destroyed.
        view.reset();
        session.reset();
        ShellFixture::TearDown();
    }

    // Builds threads in the given order. They differ in id and in the last letter of the name, so
    // a search for "Клиентка a" can match a single one.
    static QList<Models::AdminChatThread> order(const QStringList &ids)
    {
        QList<Models::AdminChatThread> out;
        for (const QString &id : ids)
            out << makeThread(id, QStringLiteral("Клиентка ") + id, QStringLiteral("текст"));
        return out;
    }
    // The point is in viewport coordinates, the space in which the list finds its rows. Clicks
    // aimed at another widget have to map it first.
    QPoint rowCenter(int row) const
    {
        return view->list()->visualRect(view->model().index(row)).center();
    }
    // A point below the last row gives an invalid index, whose data converts to an empty id.
    QString idAt(QPoint at) const
    {
        return view->list()->indexAt(at).data(ThreadListModel::IdRole).toString();
    }

    QTemporaryDir cacheDir;
    std::unique_ptr<Session> session;
    std::unique_ptr<AttachmentCache> cache;
    std::unique_ptr<InboxView> view;
};

} // namespace

// Press and release are sent separately so that a new order can arrive between them. The list must
// hold that order back until the button is up, and the release must open the dialog that was
// pressed.
TEST_F(InboxPointer, ALiveResortWaitsForTheReleaseAndThePressedDialogOpens)
{
    QWidget *viewport = view->list()->viewport();
    // The point stays fixed for the whole test while rows may move. Applied at once, the order d,
    // a, b, c would put "b" under it instead of "c".
    const QPoint at = rowCenter(2);
    ASSERT_EQ(idAt(at), QStringLiteral("c"));
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    // A new message moves "d" to the top while the button is down.
    session->setThreads(order({"d", "a", "b", "c"}));
    EXPECT_EQ(idAt(at), QStringLiteral("c")) << "the pressed row stays under the pointer";
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    // Checked before the event loop runs again, so the release itself has to make the choice.
    EXPECT_EQ(session->selectedThreadId(), QStringLiteral("c"));
    // Released: the new order shows, the chosen dialog still chosen.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return idAt(rowCenter(0)) == QStringLiteral("d"); }));
    // "c" has moved from row 2 to row 3, so the current index has to follow the dialog and not the
    // row number.
    EXPECT_EQ(view->list()->currentIndex().data(ThreadListModel::IdRole).toString(), QStringLiteral("c"));
    EXPECT_EQ(session->selectedThreadId(), QStringLiteral("c"));
}

// Qt's item views move their current index to a neighbour when the current row is removed. That
// move must not reach the session as if the user had chosen the neighbour.
TEST_F(InboxPointer, ADialogLeavingTheListChoosesNoOtherOne)
{
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowCenter(1));
    ASSERT_EQ(session->selectedThreadId(), QStringLiteral("b"));
    // "b" was hidden on another device: its row goes, no neighbour opens.
    session->setThreads(order({"a", "c", "d"}));
    // The session still names "b" although no row shows it: the selection is kept by id and does
    // not depend on the row being visible.
    EXPECT_EQ(session->selectedThreadId(), QStringLiteral("b"));
    // Nor does a chip that leaves it out.
    session->setThreads(order({"a", "b", "c", "d"}));
    view->setChipFilter(QStringLiteral("wa"));
    EXPECT_EQ(session->selectedThreadId(), QStringLiteral("b"));
}

// The search text is set on the session, not on the view, and the list has to follow it in both
// directions: four rows shrink to one and return when the text is cleared.
TEST_F(InboxPointer, TheListFiltersByTheWindowsOneSearchText)
{
    session->setClientQuery(QStringLiteral("Клиентка a"));
    EXPECT_EQ(view->model().rowCount(), 1);
    session->setClientQuery(QString());
    EXPECT_EQ(view->model().rowCount(), 4);

    // A search that leaves the open dialog out chooses no other one.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowCenter(0));
    ASSERT_EQ(session->selectedThreadId(), QStringLiteral("a"));
    // Only "d" matches, so the row of the open dialog "a" is filtered out; as with a removed row,
    // the selection stays.
    session->setClientQuery(QStringLiteral("Клиентка d"));
    EXPECT_EQ(view->model().rowCount(), 1);
    EXPECT_EQ(session->selectedThreadId(), QStringLiteral("a"));
}

namespace {

// The inbox against the stub: opening a dialog reads its messages and marks
// it read on the service.
class InboxRowClicks : public StaffStubFixture {
protected:
    // Registers replies for two dialogs, loads them through the session and builds the view once
    // both have arrived, so the rows exist before a test looks for them.
    void SetUp() override
    {
        StaffStubFixture::SetUp();
        ASSERT_TRUE(cacheDir.isValid());
        QJsonArray items;
        for (const char *id : {"t1", "t2"}) {
            items.append(QJsonObject{{"id", id}, {"channel", "tg"}, {"clientName", QStringLiteral("Клиент ") + id},
                                     {"lastSnippet", "Здравствуйте"}, {"lastAt", "2025-03-01T10:00:00Z"}, {"unread", 2}});
            stub.on("GET", QByteArray("/api/admin/inbox/") + id + "/messages", StubReply::json(R"({"messages":[]})"));
            stub.on("POST", QByteArray("/api/admin/inbox/") + id + "/read", StubReply::json("{}"));
            stub.on("POST", QByteArray("/api/admin/inbox/") + id + "/unread", StubReply::json("{}"));
        }
        stub.on("GET", "/api/admin/inbox",
                StubReply::json(QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact)));
        stub.on("GET", "/api/lms/education-center/comments", StubReply::json(R"({"items":[]})"));
        // The load is started without waiting for it; the spin below runs the event loop until
        // both dialogs are in the session.
        Lumera::launch(session->loadThreads(), "loading dialogs");
        ASSERT_TRUE(spinUntil([&] { return session->threads().size() == 2; }));
        cache = std::make_unique<AttachmentCache>(cacheDir.path() + QStringLiteral("/att"));
        view = std::make_unique<InboxView>(*session, [](const Models::AdminClient &) {}, nullptr, cache.get());
        view->resize(1100, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
    }
    void TearDown() override
    {
        view.reset();
        // Requests started by the view may still be running. They are left to finish while the
        // session exists, and only then is it destroyed.
        waitUntilIdle();
        session.reset();
        StaffStubFixture::TearDown();
    }
    // Finds the row by id, so the tests do not depend on how the two dialogs are sorted. A missing
    // row is recorded as a failure and yields a null point, since a function that returns a value
    // cannot use a fatal assertion.
    QPoint rowPoint(const QString &id) const
    {
        for (int row = 0; row < view->model().rowCount(); ++row)
            if (view->model().index(row).data(ThreadListModel::IdRole).toString() == id)
                return view->list()->visualRect(view->model().index(row)).center();
        ADD_FAILURE() << "no row " << id.toStdString();
        return {};
    }
    // A context menu is a window of its own, so it is searched for among the top-level widgets.
    // Hidden menus are passed over, because a closed one may still exist.
    static QMenu *shownMenu()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible())
                return menu;
        return nullptr;
    }

    QTemporaryDir cacheDir;
    std::unique_ptr<AttachmentCache> cache;
    std::unique_ptr<InboxView> view;
};

} // namespace

// Compares the two buttons on the same row. The left one opens t1 and marks it read; the right one
// leaves t2 open and sends nothing until an action in the menu is triggered.
TEST_F(InboxRowClicks, ARightClickOffersTheRowsMenuAndNeitherOpensNorReadsTheDialog)
{
    struct Case {
        const char *name;
        Qt::MouseButton button;
        const char *open; // the dialog open after the click
        int reads;        // marks of t1 read on the service
        bool menu;
    };
    const Case cases[] = {
        {"a left click opens the dialog and reads it", Qt::LeftButton, "t1", 1, false},
        {"a right click offers its menu alone", Qt::RightButton, "t2", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with t2 open. Its own requests are left to finish and the record is
        // then cleared, so the counts below come from the click alone.
        session->setSelectedThreadId(QStringLiteral("t2"));
        waitUntilIdle();
        stub.clear();

        // The click is sent to the window rather than to the list, so Qt delivers it like a real
        // one and turns a right press into a menu request. The row's point therefore has to be
        // mapped from the viewport to the view.
        const QPoint at = view->list()->viewport()->mapTo(view.get(), rowPoint(QStringLiteral("t1")));
        QTest::mouseClick(view->windowHandle(), c.button, {}, at);
        waitUntilIdle();

        EXPECT_EQ(session->selectedThreadId().value_or(QString()).toStdString(), c.open);
        // The highlighted row is checked along with the session, since a right click could move
        // the list's current index without changing the selection.
        EXPECT_EQ(view->list()->currentIndex().data(ThreadListModel::IdRole).toString().toStdString(), c.open);
        EXPECT_EQ(stub.count("POST", "/api/admin/inbox/t1/read"), c.reads);
        QMenu *menu = shownMenu();
        EXPECT_EQ(menu != nullptr, c.menu);
        if (!menu)
            continue;
        // The menu acts on the row that was right-clicked.
        QAction *unread = nullptr;
        // The action is found by its exact text, so a changed label makes the test fail at the
        // check below.
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Пометить непрочитанным"))
                unread = action;
        ASSERT_NE(unread, nullptr);
        unread->trigger();
        // Triggering an action from code does not close the popup, so it is closed here.
        menu->close();
        waitUntilIdle();
        EXPECT_EQ(stub.count("POST", "/api/admin/inbox/t1/unread"), 1);
        EXPECT_EQ(stub.count("POST", "/api/admin/inbox/t1/read"), 0);
        EXPECT_EQ(session->selectedThreadId().value_or(QString()).toStdString(), "t2");
    }
}

// On a machine whose locale is not Russian the list and the bubbles still
// name the month in Russian.
TEST(InboxDates, RussianNamesWhateverTheMachineLocale)
{
    const QDateTime moment(QDate(2026, 12, 16), QTime(9, 30), Qt::LocalTime);
    // Spaces and dots are stripped first, so "16 дек." and "16 дек" both pass; the test is about
    // the language of the month, not the punctuation.
    EXPECT_EQ(ThreadDelegate::dayText(moment).remove(QLatin1Char(' ')).remove(QLatin1Char('.')),
              QStringLiteral("16дек"));
    EXPECT_FALSE(ThreadDelegate::dayText(moment).contains(QStringLiteral("Dec")));
}
