// The application against the demo school service: sign in through the
// sign-in screen as staff and as a student, sign out, open the reset sheet.
// Saves screenshots of each screen into the build tree.
#include "Await.h"
#include "DemoProcess.h"
#include "ShellFixture.h"
#include "root/ClientView.h"
#include "root/DashboardView.h"
#include "shell/LoginModel.h"
#include "root/LoginView.h"
#include "root/LumeraApp.h"
#include "root/PasswordResetView.h"
#include "root/RootView.h"
#include "shell/Session.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace TestSupport;

namespace {

// Runs the real window against a demo service process that is started anew for each test. Tests
// act on widgets found by object name and then wait for the session or the root to change, since
// the answers arrive through the event loop.
class EndToEnd : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // A failure here ends SetUp, and the test body is then skipped, so no test runs without
        // the service.
        ASSERT_TRUE(demo.start()) << demo.log().toStdString();
        // Comes before the application is created, so that its session talks to the demo service
        // from its first request.
        demo.makeCurrent();
        app = std::make_unique<LumeraApp>();
        app->mainWindow().resize(1000, 680);
        app->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow(), TestSupport::deadlineMs()));
    }
    // The application goes first, while the fixture's surroundings and the demo service still
    // exist.
    void TearDown() override
    {
        app.reset();
        ShellFixture::TearDown();
    }

    RootView &root() { return app->mainWindow(); }
    template<typename W>
    W *find(const char *name) const
    {
        // Looks through all descendants of the window and gives null when there is none of that
        // name and type. After a root switch the widgets must be looked up again.
        return app->mainWindow().findChild<W *>(QLatin1String(name));
    }
    static void save(QWidget *widget, const QString &name)
    {
        QDir().mkpath(QStringLiteral(LUMERA_SCREENSHOT_DIR));
        // Lets pending layout and show events run first, so the picture has the final geometry.
        QCoreApplication::processEvents();
        const QString path = QStringLiteral(LUMERA_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
    // Types into the fields as they are, so they must be empty. The fatal checks leave only this
    // helper and not the calling test, which goes on to its own next check.
    void signIn(const QString &email, const QString &password)
    {
        auto *emailField = find<QLineEdit>("emailField");
        auto *passwordField = find<QLineEdit>("passwordField");
        auto *button = find<QPushButton>("signInButton");
        ASSERT_TRUE(emailField && passwordField && button);
        EXPECT_FALSE(button->isEnabled()) << "empty fields";
        QTest::keyClicks(emailField, email);
        EXPECT_FALSE(button->isEnabled()) << "no password yet";
        QTest::keyClicks(passwordField, password);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // "Выйти" of the placeholder roots, or of the staff window's sidebar.
    void signOut()
    {
        // The name depends on the root shown, so the second one is tried only when the first is
        // not found.
        auto *button = find<QAbstractButton>("signOutButton");
        if (!button)
            button = find<QAbstractButton>("logoutButton");
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return root().kind() == RootKind::SignIn; }));
    }

    DemoProcess demo;
    std::unique_ptr<LumeraApp> app;
};

} // namespace

TEST_F(EndToEnd, StaffAndStudentSignInSwitchTheRoot)
{
    ASSERT_EQ(root().kind(), RootKind::SignIn);
    ASSERT_TRUE(qobject_cast<LoginView *>(root().current()));
    save(&root(), QStringLiteral("signin"));

    signIn(QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin"));
    ASSERT_TRUE(spinUntil([&] { return root().kind() == RootKind::Staff; }));
    EXPECT_TRUE(qobject_cast<DashboardView *>(root().current()));
    // The root switches as soon as the user is signed in, while the startup loading may still run.
    // The user name and the screenshot are taken after it.
    ASSERT_TRUE(spinUntil([&] { return !app->session().loading(); }));
    EXPECT_TRUE(app->session().isStaff());
    EXPECT_EQ(storedToken(), app->session().token());
    EXPECT_FALSE(app->session().userName().isEmpty());
    save(&root(), QStringLiteral("staff-root"));

    signOut();
    EXPECT_FALSE(storedToken());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("mac_role")));

    signIn(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"));
    ASSERT_TRUE(spinUntil([&] { return root().kind() == RootKind::Student; }));
    EXPECT_TRUE(qobject_cast<ClientView *>(root().current()));
    EXPECT_FALSE(app->session().isStaff());
    // The label is optional: a student root without it passes, and its text is checked only where
    // it exists.
    if (auto *name = find<QLabel>("signedInName")) {
        EXPECT_TRUE(name->text().contains(app->session().userName()));
    }
    save(&root(), QStringLiteral("student-root"));
    signOut();
}

TEST_F(EndToEnd, WrongPasswordShowsTheServersMessage)
{
    signIn(QStringLiteral("admin@lumera.demo"), QStringLiteral("wrong"));
    // The label exists from the start and is merely hidden, so it can be found before the answer
    // arrives.
    auto *error = find<QLabel>("errorLabel");
    ASSERT_TRUE(error);
    ASSERT_TRUE(spinUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("Неверный e-mail или пароль"));
    EXPECT_EQ(root().kind(), RootKind::SignIn);
    EXPECT_TRUE(find<QPushButton>("signInButton")->isEnabled());
    save(&root(), QStringLiteral("signin-error"));

    // Return in the password field signs in whatever the button says.
    find<QLineEdit>("emailField")->clear();
    auto *password = find<QLineEdit>("passwordField");
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return app->session().loading(); }) || app->session().error().has_value());
    ASSERT_TRUE(spinUntil([&] { return !app->session().loading(); }));
    EXPECT_EQ(root().kind(), RootKind::SignIn);
}

TEST_F(EndToEnd, ResetSheetStartsWithTheScreensEmailAndSendsTheCode)
{
    QTest::keyClicks(find<QLineEdit>("emailField"), QStringLiteral(" admin@lumera.demo "));
    auto *login = qobject_cast<LoginView *>(root().current());
    ASSERT_TRUE(login);
    QTest::mouseClick(find<QPushButton>("forgotButton"), Qt::LeftButton);
    // Available right after the click, so opening the sheet does not block the caller.
    PasswordResetView *sheet = login->resetSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, TestSupport::deadlineMs()));
    auto *email = sheet->findChild<QLineEdit *>(QStringLiteral("resetEmailField"));
    ASSERT_TRUE(email);
    // The address is passed on with its surrounding spaces, exactly as typed.
    EXPECT_EQ(email->text(), QStringLiteral(" admin@lumera.demo "));
    save(sheet, QStringLiteral("reset-step1"));

    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("sendButton")), Qt::LeftButton);
    auto *code = sheet->findChild<QLineEdit *>(QStringLiteral("codeField"));
    ASSERT_TRUE(spinUntil([&] { return code->isVisible(); }));
    QTest::keyClicks(code, QStringLiteral("12a34"));
    // Only digits are accepted: of "12a34" the letter is dropped, which leaves four.
    EXPECT_EQ(code->text(), QStringLiteral("1234"));
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("newPasswordField")), QStringLiteral("secret1"));
    // The new password is already filled in, so it is the four-digit code that keeps the button
    // disabled.
    EXPECT_FALSE(sheet->findChild<QPushButton *>(QStringLiteral("saveButton"))->isEnabled()) << "short code";
    save(sheet, QStringLiteral("reset-step2"));

    QTest::keyClick(sheet, Qt::Key_Escape);
    // The login view gives up its sheet after Escape, so the sheet pointer and the fields found in
    // it must not be used from here on.
    ASSERT_TRUE(spinUntil([&] { return !login->resetSheet(); }));
    EXPECT_EQ(find<QLineEdit>("emailField")->text(), QStringLiteral(" admin@lumera.demo "));
}
