// The robot console against the demo school at 1440×900, one picture per
// tab, under <build>/screenshots/; and a decision on a demo proposal.
#include "DemoSignIn.h"
#include "Await.h"
#include "DemoProcess.h"
#include "PictureDir.h"
#include "api/Auth.h"
#include "robot/RobotBars.h"
#include "robot/RobotPanes.h"
#include "robot/RobotStore.h"
#include "robot/RobotView.h"
#include "shell/Session.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Robot;
using namespace TestSupport;

namespace {

// Shows the real view on a staff session with a demo process of its own for each test, and hands
// the test a window that has loaded the 7-day period. Tests then switch tabs through the store or
// click in the panes, and wait on the store's state, because loading runs in the event loop.
class RobotScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper leaves only that helper; this wrapper also stops SetUp
        // when one fails.
        ASSERT_NO_FATAL_FAILURE(makePictureDir(dir, QStringLiteral(LUMERA_SCREENSHOT_DIR)));
        ASSERT_NO_FATAL_FAILURE(startStaffSession(demo, session));
        view = std::make_unique<RobotView>(session);
        view->resize(1440, 900);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
        // The first show loads everything; a wider period shows more.
        ASSERT_TRUE(spinUntil([&] { return view->store().configLoaded() && !view->store().loading(); }));
        view->store().choosePeriod(QStringLiteral("7d"));
        ASSERT_TRUE(spinUntil([&] { return !view->store().loading(); }));
        settle();
    }
    // Handling one event can post others, such as layout and repaint, so several passes are made.
    // This does not wait for network answers; spinUntil does that.
    void settle()
    {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }
    // The tab must be laid out before the grab, or the picture could show the previous one. A
    // failed save is not fatal, so the remaining tabs are still taken.
    void shot(Tab tab, const QString &name)
    {
        view->store().setTab(tab);
        settle();
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(view->grab().save(path)) << path.toStdString();
    }

    QDir dir;
    DemoProcess demo;
    Session session;
    // Declared last and so destroyed first, while the session it was built on still exists.
    std::unique_ptr<RobotView> view;
};

} // namespace

TEST_F(RobotScreens, EveryTabWithDemoData)
{
    // An empty page would also save as a picture, so the data is checked before any shot.
    const RobotStore &s = view->store();
    EXPECT_FALSE(s.cases().isEmpty());
    EXPECT_FALSE(s.logs().isEmpty());
    EXPECT_FALSE(s.lateDrafts().isEmpty());
    EXPECT_GT(intVal(s.stats(), QStringLiteral("total")), 0);
    EXPECT_EQ(intVal(s.config(), QStringLiteral("maxAttempts")), 3);
    EXPECT_TRUE(s.isActive());

    shot(Tab::cases, QStringLiteral("robot-cases"));
    shot(Tab::late, QStringLiteral("robot-proposals"));
    shot(Tab::config, QStringLiteral("robot-settings"));
    shot(Tab::analytics, QStringLiteral("robot-analytics"));
    EXPECT_FALSE(view->analyticsPane()->channelKeys().isEmpty());
    EXPECT_FALSE(view->analyticsPane()->funnelText().isEmpty());
    shot(Tab::log, QStringLiteral("robot-log"));
}

TEST_F(RobotScreens, SentProposalLeavesTheListAndSavedSettingsStay)
{
    ASSERT_FALSE(view->store().lateDrafts().isEmpty());
    // The id is kept because the list is replaced after the decision.
    const QString sent = proposal(view->store().lateDrafts().first()).id;
    // Looks the proposal up by id in the current list at each call, so it does not depend on
    // position or count.
    const auto listed = [&] {
        for (const QJsonObject &d : view->store().lateDrafts())
            if (proposal(d).id == sent)
                return true;
        return false;
    };
    view->store().setTab(Tab::late);
    settle();
    // The click returns no task to await, so the test watches for its effect on the list.
    QTest::mouseClick(view->latePane()->sendButton(0), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !listed(); }));

    view->store().setDryRun(true);
    ASSERT_TRUE(await(view->store().saveConfig()).ok());
    // Reading the settings again shows that the server kept the switch and not just the local
    // state.
    ASSERT_TRUE(await(view->store().reloadAll()).ok());
    EXPECT_TRUE(view->store().dryRun());
    EXPECT_EQ(intVal(view->store().config(), QStringLiteral("maxAttempts")), 3);
}
