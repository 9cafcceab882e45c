// The main window on the app's real Session: what the Session publishes
// reaches the window, and what the window asks for reaches the Session.
#include "Await.h"
#include "platform/SecretStore.h"
#include "shell/AuthTokenStore.h"
#include "shell/Session.h"
#include "window/DashboardView.h"
#include "window/Overlays.h"
#include "window/SearchField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Window;

namespace {

// Joins a real Session to a DashboardView and checks the traffic between them: errors, open
// requests and search text going in, typed text and sign-out coming back. Settings are pointed at
// a temporary folder and the token is kept in memory, both before the Session is made. The view
// holds on to the Session it was given, so it is the first to go in teardown and when an account
// signs out.
class OnRealSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid folder, the settings path below would have nowhere to point.
        ASSERT_TRUE(home.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("LumeraWindowTests"));
        // setPath() has no effect on QSettings objects that already exist, so it has to come
        // before the Session.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        AuthTokenStore::setStore(std::make_shared<Platform::MemorySecretStore>());
        session = std::make_unique<Session>();
        view = std::make_unique<DashboardView>(*session);
        view->resize(1200, 800);
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp: the view uses the session, and the session may still
        // use the token store.
        view.reset();
        session.reset();
        AuthTokenStore::setStore(nullptr);
    }

    // Declared first and so destroyed last: the folder is removed after the objects that may write
    // to it.
    QTemporaryDir home;
    std::unique_ptr<Session> session;
    std::unique_ptr<DashboardView> view;
};

} // namespace

TEST_F(OnRealSession, ErrorBannerFollowsSessionError)
{
    view->show();
    // isVisible() is true only while the window itself is shown, so the banner checks need it on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
    session->setError(QStringLiteral("Нет связи с сервером"));
    EXPECT_TRUE(view->errorBanner()->isVisible());
    EXPECT_EQ(view->errorBanner()->message(), QStringLiteral("Нет связи с сервером"));
    // No error is nullopt, and this hides the banner.
    session->setError(std::nullopt);
    EXPECT_FALSE(view->errorBanner()->isVisible());
}

TEST_F(OnRealSession, TheErrorBannerTakesItsOwnRowAboveTheContent)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
    QWidget *stack = view->sectionStack();
    // Taken in window coordinates before the error appears, to compare with the position during
    // and after it.
    const int contentTopBefore = stack->mapTo(view.get(), QPoint(0, 0)).y();
    session->setError(QStringLiteral("Нет связи с сервером"));
    // Layout changes are posted as events; until they are handled, the content keeps its old
    // place.
    QApplication::processEvents();
    ASSERT_TRUE(view->errorBanner()->isVisible());
    const QRect banner(view->errorBanner()->mapTo(view.get(), QPoint(0, 0)), view->errorBanner()->size());
    const QRect content(stack->mapTo(view.get(), QPoint(0, 0)), stack->size());
    EXPECT_FALSE(banner.intersects(content)) << "the banner covers no tab or header of a section";
    // The content must have moved down, which an overlay that merely missed it would not cause.
    EXPECT_GT(content.top(), contentTopBefore);
    session->setError(std::nullopt);
    QApplication::processEvents();
    // The very same position as before, so the row leaves no gap behind.
    EXPECT_EQ(stack->mapTo(view.get(), QPoint(0, 0)).y(), contentTopBefore);
}

TEST_F(OnRealSession, RequestsAndSearchTextGoBothWays)
{
    session->setPendingOpenThreadId(QStringLiteral("ext:tg:5"));
    EXPECT_EQ(view->section(), Section::inbox);
    EXPECT_EQ(session->selectedThreadId(), QStringLiteral("ext:tg:5"));
    // The request is used up: the thread is now the selected one and the pending id is empty, so
    // it will not be opened a second time.
    EXPECT_FALSE(session->pendingOpenThreadId().has_value());

    Models::AdminClient c;
    c.id = QStringLiteral("c1");
    session->setOpenClient(c);
    EXPECT_EQ(view->navigation().detailClient->id, "c1");
    // Handled likewise: the client moves into the view's navigation and the request is cleared.
    EXPECT_FALSE(session->openClient().has_value());

    // The clients section is chosen first, because the search field's text depends on the section
    // shown.
    view->setSection(Section::clients);
    session->setClientQuery(QStringLiteral("Анна"));
    EXPECT_EQ(view->searchField()->lineEdit()->text(), QStringLiteral("Анна"));
    view->show();
    // Setting a line edit's text leaves the cursor at its end, so the typed sign follows the name
    // and gives "Анна!".
    QTest::keyClicks(view->searchField()->lineEdit(), QStringLiteral("!"));
    EXPECT_EQ(session->clientQuery(), QStringLiteral("Анна!"));
}

TEST_F(OnRealSession, SignOutFromTheSidebarClearsTheToken)
{
    session->setToken(QStringLiteral("t"));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
    // Found by object name, so the button must keep the name "logoutButton".
    auto *logout = view->findChild<QAbstractButton *>(QStringLiteral("logoutButton"));
    ASSERT_NE(logout, nullptr);
    QTest::mouseClick(logout, Qt::LeftButton);
    EXPECT_FALSE(session->token().has_value());
}

// The view choices stay: they are no account's data.
TEST_F(OnRealSession, SignOutLeavesNoDialogClientOrSearchForTheNextAccount)
{
    session->setToken(QStringLiteral("admin-token"));
    session->setRole(QStringLiteral("admin"));
    session->setPendingOpenThreadId(QStringLiteral("ext:tg:5"));
    // Makes sure there is a dialog to forget; otherwise the check after signing in would prove
    // nothing.
    ASSERT_EQ(session->selectedThreadId(), QStringLiteral("ext:tg:5"));
    session->setShowHidden(true);
    view->setSection(Section::clients);
    session->setClientQuery(QStringLiteral("inbox.ru"));

    session->logout();
    view.reset(); // the window goes with the account

    // The manager signs in: a new window over the same Session.
    session->setToken(QStringLiteral("manager-token"));
    session->setRole(QStringLiteral("manager"));
    // Whatever the new window shows can come only from the Session or from stored settings, as the
    // old window is gone.
    view = std::make_unique<DashboardView>(*session);
    view->setSection(Section::inbox);
    EXPECT_FALSE(session->selectedThreadId().has_value()) << "the admin's dialog is not open";
    // Set to true by the first account and expected to last through the logout.
    EXPECT_TRUE(session->showHidden());
    EXPECT_FALSE(view->navigation().detailClient.has_value());
    EXPECT_EQ(view->searchField()->lineEdit()->text(), QString());
    view->setSection(Section::clients);
    // Checked in both sections, since the old query was typed for clients and the new window
    // opened on the inbox.
    EXPECT_EQ(view->searchField()->lineEdit()->text(), QString());
    EXPECT_EQ(session->clientQuery(), QString());
}
