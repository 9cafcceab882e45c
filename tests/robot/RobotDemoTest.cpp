// The console against the demo school: deciding a proposal takes it out of
// the proposals tab's count.
#include "DemoSignIn.h"
#include "Await.h"
#include "DemoProcess.h"
#include "TestSession.h"
#include "api/Auth.h"
#include "robot/RobotLogic.h"
#include "robot/RobotStore.h"

#include <gtest/gtest.h>

using namespace Robot;
using namespace TestSupport;

// Signs in against a running demo process, loads the console, then skips one proposal and approves
// another. The list must shrink by one after each decision, and the tab label must show the same
// number.
TEST(RobotOnDemo, ADecidedProposalLeavesTheTabCount)
{
    TestSession ts;
    DemoProcess demo;
    QString token;
    ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));
    ts.session().setToken(token);

    RobotStore store(ts.session());
    ASSERT_TRUE(await(store.reloadAll()).ok());
    const int before = int(store.lateDrafts().size());
    // Two proposals are decided below, and at(1) needs a second entry.
    ASSERT_GT(before, 1);
    // Both ids are copied before the first decision, because deciding reloads the list and shifts
    // its positions.
    const QString first = store.lateDrafts().first().value(QStringLiteral("id")).toString();
    const QString second = store.lateDrafts().at(1).value(QStringLiteral("id")).toString();

    ASSERT_TRUE(await(store.decideLateDraft(first, false)).ok());
    EXPECT_EQ(store.lateDrafts().size(), before - 1);
    ASSERT_TRUE(await(store.decideLateDraft(second, true)).ok());
    EXPECT_EQ(store.lateDrafts().size(), before - 2);
    EXPECT_EQ(tabLabel(Tab::late, int(store.lateDrafts().size())),
              QStringLiteral("Предложения ИИ (%1)").arg(before - 2));
}
