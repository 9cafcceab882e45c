// The section's store on the app's real Session against the demo school:
// signed out nothing happens; otherwise the inbox is read first when the
// session holds no dialogs, then the cohort.
#include "../shell/ShellFixture.h"
#include "Await.h"
#include "DemoSignIn.h"
#include "individual/IndividualStore.h"
#include "shell/Session.h"

#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Individual;

class IndividualOnDemo : public ShellFixture {};

TEST_F(IndividualOnDemo, SignedOutThenInboxThenCohort)
{
    DemoProcess demo;
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    demo.makeCurrent();
    Session session;
    IndividualStore store(session);
    session.setToken(std::nullopt);
    ASSERT_TRUE(await(store.reload()).ok());
    EXPECT_FALSE(store.loading());
    EXPECT_TRUE(store.rows().isEmpty());

    QString token;
    ASSERT_NO_FATAL_FAILURE(signInStaff(token));
    session.setToken(token);
    session.setThreads({});
    bool sawLoading = false;
    QObject::connect(&store, &IndividualStore::changed, [&] { sawLoading = sawLoading || store.loading(); });
    ASSERT_TRUE(await(store.reload()).ok());
    EXPECT_TRUE(sawLoading);
    EXPECT_FALSE(store.loading());
    EXPECT_FALSE(session.threads().isEmpty()) << "the inbox was read first";
    ASSERT_FALSE(store.rows().isEmpty());

    const auto counts = store.counts();
    EXPECT_EQ(counts.total, store.rows().size());
    EXPECT_GT(counts.active, 0);
    EXPECT_LT(counts.noDialog, counts.total) << "some clients have a dialog";
    for (const auto &row : store.rows()) {
        EXPECT_EQ(row.product, QStringLiteral("Индивидуальное сопровождение 90 дней"));
        EXPECT_EQ(row.client.id, row.id);
    }
    store.setFilter(IndividualFilter::all);
    EXPECT_EQ(store.visible().size(), store.rows().size());
}

// A load still running when its account signs out never shows its rows.
TEST_F(IndividualOnDemo, RowsOfASignedOutAccountAreDropped)
{
    DemoProcess demo;
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    demo.makeCurrent();
    Session session;
    IndividualStore store(session);
    QString token;
    ASSERT_NO_FATAL_FAILURE(signInStaff(token));
    session.setToken(token);
    session.setThreads({});
    auto running = store.reload();
    EXPECT_TRUE(store.loading());
    session.logout();
    ASSERT_TRUE(await(std::move(running)).ok());
    EXPECT_FALSE(store.loading());
    EXPECT_TRUE(store.rows().isEmpty());

    // The same load for a signed-in account does fill the rows.
    session.setToken(token);
    ASSERT_TRUE(await(store.reload()).ok());
    EXPECT_FALSE(store.rows().isEmpty());
}
