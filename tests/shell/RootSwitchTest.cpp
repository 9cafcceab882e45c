// Which root the main window shows for a restored token and role.
#include "Await.h"
#include "ShellFixture.h"
#include "StubServer.h"
#include "api/Api.h"
#include "root/ClientView.h"
#include "root/DashboardView.h"
#include "shell/LoginModel.h"
#include "root/LoginView.h"
#include "root/RootView.h"
#include "shell/Session.h"

#include <QLabel>

using namespace TestSupport;

namespace {

// One row of the table, used by the pure rule test and again by the window test. A token of
// nullopt means none is stored, which is a different case from a stored empty string.
struct Case {
    const char *name;
    std::optional<QString> token;
    QString role;
    RootKind want;
};

// The rows fix three rules. The role is compared without regard to case but is not trimmed, so
// "Admin" is Staff while " admin" falls to Student. A role that is not a staff one, the empty role
// included, gives Student. The token counts by its presence alone: with role "admin" an empty
// token gives Staff and nullopt gives SignIn.
const Case kCases[] = {
    {"admin in other case", QStringLiteral("t"), QStringLiteral("Admin"), RootKind::Staff},
    {"manager upper case", QStringLiteral("t"), QStringLiteral("MANAGER"), RootKind::Staff},
    {"teacher", QStringLiteral("t"), QStringLiteral("Teacher"), RootKind::Staff},
    {"superadmin", QStringLiteral("t"), QStringLiteral("SUPERADMIN"), RootKind::Staff},
    {"owner", QStringLiteral("t"), QStringLiteral("owner"), RootKind::Staff},
    {"student", QStringLiteral("t"), QStringLiteral("student"), RootKind::Student},
    {"empty role", QStringLiteral("t"), QString(), RootKind::Student},
    {"leading blank", QStringLiteral("t"), QStringLiteral(" admin"), RootKind::Student},
    {"trailing blank", QStringLiteral("t"), QStringLiteral("admin "), RootKind::Student},
    {"no token, staff role", std::nullopt, QStringLiteral("admin"), RootKind::SignIn},
    {"no token, no role", std::nullopt, QString(), RootKind::SignIn},
    {"empty token, staff", QString(""), QStringLiteral("admin"), RootKind::Staff},
    {"empty token, no role", QString(""), QString(), RootKind::Student},
};

class RootSwitch : public ShellFixture {};

} // namespace

TEST(RootRule, Table)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rootFor(c.token, c.role), c.want);
    }
}

// The same table through storage: what the window shows at start.
TEST_F(RootSwitch, RestoredIdentityPicksTheRoot)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        // Storage outlives a row, so the token of the row before must go first; otherwise the "no
        // token" rows would still find "t".
        keychain->items.clear();
        if (c.token)
            keychain->items.insert(QStringLiteral("mac_token"), *c.token);
        // Written even when the role is empty, so that it replaces the role of the row before.
        QSettings().setValue(QStringLiteral("mac_role"), c.role);

        // Built only after storage is filled, because the test hands the session no identity in
        // any other way. The root is then checked with no turn of the event loop, so the first one
        // shown must already be right.
        Session session;
        RootView root(&session);
        EXPECT_EQ(root.kind(), c.want);
        QWidget *shown = root.current();
        switch (c.want) {
        case RootKind::SignIn:
            EXPECT_TRUE(qobject_cast<LoginView *>(shown));
            break;
        case RootKind::Staff:
            EXPECT_TRUE(qobject_cast<DashboardView *>(shown));
            break;
        case RootKind::Student:
            EXPECT_TRUE(qobject_cast<ClientView *>(shown));
            break;
        }
    }
}

// Sign-out from either root goes back to an empty sign-in screen; the window
// switches once the identity is complete.
TEST_F(RootSwitch, FollowsTheSessionAndRebuildsTheSignInScreen)
{
    Session session;
    RootView root(&session);
    ASSERT_EQ(root.kind(), RootKind::SignIn);
    auto *login = qobject_cast<LoginView *>(root.current());
    ASSERT_TRUE(login);
    QList<RootKind> shown;
    // Connected after the first check, so the list holds only later changes and not the sign-in
    // screen at the start.
    QObject::connect(&root, &RootView::rootChanged, [&](RootKind kind) { shown << kind; });

    // As sign-in does it: token first, then the role.
    session.setToken(QStringLiteral("t"));
    // Between these two calls there is a token but no staff role yet, which by the table means
    // Student. A window that switched at once would show the client view for a moment.
    session.setRole(QStringLiteral("teacher"));
    ASSERT_TRUE(spinUntil([&] { return root.kind() == RootKind::Staff; }));
    EXPECT_TRUE(qobject_cast<DashboardView *>(root.current()));
    EXPECT_EQ(shown, QList<RootKind>{RootKind::Staff}) << "never the student mode on the way";

    session.logout();
    ASSERT_TRUE(spinUntil([&] { return root.kind() == RootKind::SignIn; }));
    // Looked up again because the window has changed roots twice since login was taken; the old
    // pointer must not be used here.
    auto *fresh = qobject_cast<LoginView *>(root.current());
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->model()->email().isEmpty());

    session.setToken(QStringLiteral("t"));
    session.setRole(QStringLiteral("client"));
    ASSERT_TRUE(spinUntil([&] { return root.kind() == RootKind::Student; }));
    EXPECT_TRUE(qobject_cast<ClientView *>(root.current()));
}

// A rejected token ends the session in either root, on a sign-in screen with no text.
TEST_F(RootSwitch, AnExpiredSessionEndsOnTheSignInScreenWithNoText)
{
    StubServer stub;
    stub.makeCurrent();
    stub.fallback([](const Httpd::Request &) { return StubReply::json("{}", 401); });
    for (const QString &role : {QStringLiteral("admin"), QStringLiteral("student")}) {
        SCOPED_TRACE(role.toStdString());
        // The round before ended in a sign-out, so each round stores its own token again.
        keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("t"));
        QSettings().setValue(QStringLiteral("mac_role"), role);
        Session session;
        RootView root(&session);
        // Without this check a window that began on the sign-in screen would pass the wait below
        // at once.
        ASSERT_NE(root.kind(), RootKind::SignIn);
        // The two rounds end the session in different ways. For admin the test hands the session
        // an error whose text carries 401; for student a real request is answered 401, and the
        // test does not pass that result to the session itself.
        if (role == QLatin1String("admin"))
            session.record(Api::ApiError(QStringLiteral("Ошибка сервера (401)")));
        else
            ASSERT_TRUE(await(Api::send(Api::request(QStringLiteral("/api/client/dashboard"), QStringLiteral("t")))).ok());
        ASSERT_TRUE(spinUntil([&] { return root.kind() == RootKind::SignIn; }));
        auto *login = qobject_cast<LoginView *>(root.current());
        ASSERT_TRUE(login);
        auto *error = login->findChild<QLabel *>(QStringLiteral("errorLabel"));
        ASSERT_TRUE(error);
        // Asks whether the label would show if the login view did. Plain isVisible() is also false
        // when a parent is not on screen, and would prove nothing.
        EXPECT_FALSE(error->isVisibleTo(login));
        EXPECT_EQ(session.error(), std::nullopt);
    }
}
