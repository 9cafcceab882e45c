// The start-up task and its hooks against a stub school service: what loads
// for whom, an inline reply, a tap that opens a dialog, the foreground and
// activation reloads, and hooks that outlive the session.
#include "Await.h"
#include "ShellFixture.h"
#include "StubServer.h"
#include "shell/AppDelegate.h"
#include "root/CommentsMenuBarView.h"
#include "root/LumeraApp.h"
#include "shell/Notifier.h"
#include "root/RootView.h"
#include "shell/Session.h"
#include "shell/StartupTask.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTest>

using namespace TestSupport;

namespace {

// These are compared for equality with a recorded request's path, so they carry no query string.
// The first four belong to the staff load, while kDashboard is what a student's start asks for.
const QByteArray kPayments = "/api/admin/sales/deals";
const QByteArray kUnpaid = "/api/admin/unpaid";
const QByteArray kBonus = "/api/admin/sales/bonus-stats";
const QByteArray kClients = "/api/crm/clients";
const QByteArray kDashboard = "/api/client/dashboard";

// A notifier without a notification server: routing only.
Notifier &offlineNotifier()
{
    // The connection name matches no open bus connection, so nothing reaches a desktop. The
    // notifier is built on first use, shared by the tests that follow and never deleted, so it
    // must not hold anything that belongs to one test.
    static Notifier *n = new Notifier(new Platform::DesktopNotifications(QDBusConnection(QStringLiteral("none"))));
    return *n;
}

// An empty `info` makes a notification that names no thread. The foreground tests pass that, while
// the tap tests put a thread id in it.
NotificationContent tap(QVariantMap info)
{
    NotificationContent c;
    c.identifier = QStringLiteral("tap");
    c.userInfo = std::move(info);
    return c;
}

// The hooks under test are static members of Notifier and AppDelegate, so they live longer than a
// test and its session. The fixture therefore keeps the stub, the session and the raise counter
// together and empties the hooks after each test.
class Startup_ : public ShellFixture {
protected:
    void SetUp() override
    {
        // The stub becomes the current server before any Session exists, because the tests build
        // theirs later, through restore(), signedOut() or LumeraApp. No session can then send its
        // first request elsewhere.
        ShellFixture::SetUp();
        stub.makeCurrent();
    }
    void TearDown() override
    {
        // The pointer is null when a test has dropped the session itself, as the last two tests
        // do.
        if (session)
            session->logout(); // stops the refresh loop and the stream
        session.reset();
        // The hooks can still reach bringToFront, which captures this fixture, so leaving them set
        // would let a later call touch a destroyed object. The last test also relies on finding
        // openThreadHandler empty before its window shows.
        Notifier::commentReplyHandler = nullptr;
        Notifier::openThreadHandler = nullptr;
        Notifier::foregroundHandler = nullptr;
        AppDelegate::onBecomeActive = nullptr;
        ShellFixture::TearDown();
    }

    // A stored identity, restored by a new Session like at launch.
    void restore(const QString &role, const QString &userId = QStringLiteral("u-1"))
    {
        // The token, role and user id must be stored before the Session is constructed, since it
        // picks them up then: the check for a signed-in session follows with no event loop pass in
        // between.
        ASSERT_TRUE(AuthTokenStore::save(QStringLiteral("tok-7")));
        QSettings defaults;
        defaults.setValue(QStringLiteral("mac_role"), role);
        defaults.setValue(QStringLiteral("mac_userId"), userId);
        defaults.sync();
        session = std::make_unique<Session>();
        ASSERT_TRUE(session->isSignedIn());
    }
    void signedOut() { session = std::make_unique<Session>(); }

    // Lists paths in the recorded order and keeps repeats. The foreground test depends on both, as
    // it compares positions and counts the two requests for the bonus figures.
    QList<QByteArray> paths() const
    {
        QList<QByteArray> out;
        for (const auto &r : stub.requests())
            out << r.path;
        return out;
    }
    bool asked(const QByteArray &path) const { return paths().contains(path); }
    // Used before checking that something did not happen, when there is no condition to wait for.
    // Five passes let queued work run, including work that queues more work; it is a bounded
    // number of turns and not a wait for network idleness.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    StubServer stub;
    std::unique_ptr<Session> session;
    int raised = 0;
    // Stands in for raising the window. It counts calls, so a test can tell a tap, which raises
    // once, from a reply, which must not raise at all.
    std::function<void()> bringToFront = [this] { ++raised; };
};

} // namespace

TEST_F(Startup_, StaffLoadThenTheRefreshLoop)
{
    // The capital letter is deliberate input: other tests store "admin", and both spellings must
    // be treated as staff.
    restore(QStringLiteral("Admin"));
    const auto outcome = await(Startup::run(session.get(), bringToFront));
    ASSERT_TRUE(outcome.ok());
    // The requests can be checked without further waiting because run() finishes after the load.
    // Their order is not judged here; the foreground test does that for sales.
    for (const QByteArray &path : {kPayments, kClients, kUnpaid, kBonus})
        EXPECT_TRUE(asked(path)) << path.constData();
    EXPECT_FALSE(asked(kDashboard));
    EXPECT_TRUE(session->pollTask().has_value()) << "the refresh loop runs after the load";
    // The token check is limited to the admin and crm paths, so a request elsewhere does not
    // decide the result.
    for (const auto &r : stub.requests()) {
        if (r.path.startsWith("/api/admin") || r.path.startsWith("/api/crm")) {
            EXPECT_EQ(r.header("authorization"), "Bearer tok-7") << r.target.constData();
        }
    }
}

TEST_F(Startup_, StudentLoadsTheDashboardOnly)
{
    restore(QStringLiteral("student"));
    const auto outcome = await(Startup::run(session.get(), bringToFront));
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(asked(kDashboard));
    for (const QByteArray &path : {kPayments, kClients, kUnpaid})
        EXPECT_FALSE(asked(path)) << path.constData();
    // A student gets no refresh loop, so pollTask() stays empty even after a successful run.
    EXPECT_FALSE(session->pollTask().has_value());
}

TEST_F(Startup_, SignedOutLoadsNothingButFillsTheHooks)
{
    signedOut();
    // Being signed out is not a failure: run() still completes with ok() and installs the four
    // hooks, which a later sign-in in the same session can then use.
    const auto outcome = await(Startup::run(session.get(), bringToFront));
    ASSERT_TRUE(outcome.ok());
    settle();
    EXPECT_TRUE(stub.requests().isEmpty());
    EXPECT_TRUE(Notifier::commentReplyHandler);
    EXPECT_TRUE(Notifier::openThreadHandler);
    EXPECT_TRUE(Notifier::foregroundHandler);
    EXPECT_TRUE(AppDelegate::onBecomeActive);
}

TEST_F(Startup_, InlineReplyPostsTheAnswerToTheComment)
{
    // The thread id below is "th/1". The reply is registered under "th%2F1", so it is matched only
    // if the slash is escaped and the id stays one path segment.
    stub.on("POST", "/api/threads/th%2F1/comments", StubReply::json("{}"));
    restore(QStringLiteral("teacher"));
    // Filling the hooks without run() avoids the start-up loads, so the stub's record begins empty
    // and holds just what the hook sends.
    Startup::fillHooks(*session, bringToFront);
    // The reply action with its text leads from didReceive() to commentReplyHandler, which gets
    // the thread and comment ids held in the content. The spaces and the newline around the text
    // must be gone from the posted body.
    offlineNotifier().didReceive(
        Notifier::commentContent(QStringLiteral("Комментарий"), QStringLiteral("Вопрос"), QStringLiteral("th/1"),
                                 QStringLiteral("c-1")),
        QString::fromLatin1(Notifier::kReplyAction), QStringLiteral("  Спасибо, всё верно! \n"));
    EXPECT_TRUE(stub.requests().isEmpty()) << "the hook returns before its work starts";
    ASSERT_TRUE(spinUntil([&] { return !stub.requestsTo("/api/threads/th%2F1/comments").isEmpty(); }));
    const auto post = stub.requestsTo("/api/threads/th%2F1/comments").first();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.header("authorization"), "Bearer tok-7");
    // Comparing parsed objects ignores key order but still fails on an extra or missing key.
    EXPECT_EQ(QJsonDocument::fromJson(post.body).object(),
              (QJsonObject{{"text", "Спасибо, всё верно!"}, {"parentId", "c-1"}}));
    EXPECT_EQ(raised, 0);
}

TEST_F(Startup_, FailedInlineReplyIsSilent)
{
    stub.on("POST", "/api/threads/t1/comments", StubReply::json(R"({"message": "Нельзя"})", 500));
    restore(QStringLiteral("teacher"));
    Startup::fillHooks(*session, bringToFront);
    Notifier::commentReplyHandler(QStringLiteral("t1"), QStringLiteral("c1"), QStringLiteral("ok"));
    ASSERT_TRUE(spinUntil([&] { return !stub.requestsTo("/api/threads/t1/comments").isEmpty(); }));
    // The wait above ends when the request reaches the stub, which can be before the client has
    // handled the 500. These passes give that answer time to arrive before the session is
    // examined.
    settle();
    EXPECT_FALSE(session->error().has_value());
    EXPECT_TRUE(session->isSignedIn());
}

TEST_F(Startup_, TapWithAThreadOpensThatDialog)
{
    restore(QStringLiteral("manager"));
    Startup::fillHooks(*session, bringToFront);
    // Here the thread id is nested under "data"; the last test puts it at the top level of the
    // info. Both shapes must lead to the same thread.
    offlineNotifier().didReceive(tap({{QStringLiteral("data"), QVariantMap{{QStringLiteral("threadId"), QStringLiteral("wa:79990001122")}}}}),
                                 QStringLiteral("default"), std::nullopt);
    EXPECT_FALSE(session->pendingOpenThreadId().has_value()) << "the hook returns before its work starts";
    ASSERT_TRUE(spinUntil([&] { return session->pendingOpenThreadId().has_value(); }));
    EXPECT_EQ(*session->pendingOpenThreadId(), QStringLiteral("wa:79990001122"));
    EXPECT_EQ(raised, 1);
}

TEST_F(Startup_, ForegroundNotificationReloadsSalesForStaffOnly)
{
    restore(QStringLiteral("owner"));
    Startup::fillHooks(*session, bringToFront);
    offlineNotifier().willPresent(tap({}));
    // Both bonus figures (today and the month) are asked for in parallel; wait for both.
    ASSERT_TRUE(spinUntil([&] { return paths().count(kBonus) >= 2; }));
    const QList<QByteArray> order = paths();
    // indexOf() gives -1 for a path that was not requested. Checking for at least 0 first matters,
    // because an unpaid request at position 0 would otherwise count as coming after payments at
    // -1.
    const qsizetype payments = order.indexOf(kPayments);
    const qsizetype unpaid = order.indexOf(kUnpaid);
    ASSERT_GE(payments, 0);
    ASSERT_GT(unpaid, payments) << "payments first, then the unpaid items";
    EXPECT_GT(order.indexOf(kBonus), unpaid) << "then the statistics";

    // A student, or nobody signed in: no reload.
    for (const bool student : {true, false}) {
        SCOPED_TRACE(student ? "student" : "signed out");
        // The hooks are filled once, for the owner, and are not refilled here. They must therefore
        // look at the session's role when they are called. The first pass signs in a student after
        // the logout, the second leaves nobody signed in.
        session->logout();
        if (student) {
            session->setToken(QStringLiteral("tok-s"));
            session->setRole(QStringLiteral("student"));
        }
        // Clearing after the session has changed leaves just the requests caused by the next
        // notification.
        stub.clear();
        offlineNotifier().willPresent(tap({}));
        settle();
        EXPECT_TRUE(stub.requests().isEmpty());
    }
}

TEST_F(Startup_, ActivationRefreshesSales)
{
    restore(QStringLiteral("admin"));
    Startup::fillHooks(*session, bringToFront);
    AppDelegate::onBecomeActive();
    ASSERT_TRUE(spinUntil([&] { return asked(kPayments) && asked(kUnpaid); }));
}

TEST_F(Startup_, HooksOutliveTheSession)
{
    stub.on("POST", "/api/threads/t1/comments", StubReply::json("{}"));
    restore(QStringLiteral("admin"));
    Startup::fillHooks(*session, bringToFront);
    // The hooks stay set while their session is gone, so they have to notice that instead of using
    // the old pointer. All four are called below, and raising the window is the one effect
    // expected.
    session.reset();

    Notifier::commentReplyHandler(QStringLiteral("t1"), QStringLiteral("c1"), QStringLiteral("ok"));
    Notifier::openThreadHandler(QStringLiteral("t1"));
    Notifier::foregroundHandler(tap({}));
    AppDelegate::onBecomeActive();
    ASSERT_TRUE(spinUntil([&] { return raised == 1; })) << "a tap still brings the app to the front";
    settle();
    EXPECT_TRUE(stub.requests().isEmpty()) << "no reply is sent and nothing reloads";
}

TEST_F(Startup_, TheAppRunsTheTaskWhenItsWindowFirstShows)
{
    // restore() is used for the identity it stores. Its session is destroyed without a logout, and
    // LumeraApp then restores the same identity.
    restore(QStringLiteral("admin"));
    session.reset(); // the app owns its own
    // Counts the menu by object name among the top-level widgets. Going through app.menuBar()
    // would be asking for the tray item, which the wait below must see appear unasked.
    const auto trayMenus = [] {
        int n = 0;
        for (const QWidget *w : QApplication::topLevelWidgets())
            n += w->objectName() == QStringLiteral("commentsMenu");
        return n;
    };
    LumeraApp app;
    EXPECT_FALSE(Notifier::openThreadHandler) << "nothing before the window shows";
    EXPECT_EQ(trayMenus(), 0) << "the tray item waits for the window's first frame";
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.mainWindow(), TestSupport::deadlineMs()));
    ASSERT_TRUE(spinUntil([&] { return app.session().pollTask().has_value(); }));
    EXPECT_TRUE(asked(kPayments));
    // Once the window has painted, the tray item is there without being asked for.
    ASSERT_TRUE(spinUntil([&] { return trayMenus() == 1; }));

    // A tap raises the window and hands the thread to it.
    app.mainWindow().hide();
    // The window was hidden first, so its becoming visible shows that the tap did it. The hook
    // defers its work, hence the wait that follows.
    offlineNotifier().didReceive(tap({{QStringLiteral("threadId"), QStringLiteral("t-42")}}), QStringLiteral("default"),
                                 std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return app.mainWindow().isVisible(); }));

    // The tray's "Открыть приложение" does the same.
    app.mainWindow().hide();
    QAction *open = nullptr;
    for (QAction *a : app.menuBar().menu()->actions())
        if (a->text() == QStringLiteral("Открыть приложение"))
            open = a;
    ASSERT_TRUE(open);
    // trigger() runs the connected slots before it returns, so visibility is checked at once,
    // unlike after a tap.
    open->trigger();
    EXPECT_TRUE(app.mainWindow().isVisible());
    // The fixture's own session is null here, so its TearDown does not log this one out. The
    // refresh loop has to be stopped before the app is destroyed.
    app.session().logout();
}
