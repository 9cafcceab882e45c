// A full review against the demo school, which also stands in for the
// outside AI service: the answer parses and names the client and the message
// count it received.
#include "Await.h"
#include "DemoSignIn.h"
#include "api/Crm.h"
#include "base/Config.h"
#include "insights/AIReviewDossier.h"
#include "insights/AIReviewPrompt.h"
#include "insights/DeepSeek.h"
#include "platform/SecretStore.h"

#include <gtest/gtest.h>

using namespace Insights;
using namespace TestSupport;

TEST(AIReviewDemo, ReviewsAClientEndToEnd)
{
    DemoProcess demo;
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    demo.makeCurrent();
    {
        // The demo stands in for the outside AI service, as scripts/run sets it.
        Lumera::Config c = Lumera::Config::instance();
        c.deepSeekBaseURL = c.baseURL;
        Lumera::Config::set(c);
    }
    auto keys = std::make_shared<Platform::MemorySecretStore>();
    keys->items.insert(DeepSeekKeyStore::kAccount, "demo");
    DeepSeekKeyStore::setStore(keys);
    qunsetenv(DeepSeekKeyStore::kEnvironment);

    QString token;
    ASSERT_NO_FATAL_FAILURE(signInStaff(token));
    const auto clients = await(Api::clients(token));
    ASSERT_TRUE(clients.ok() && !clients.value->isEmpty());

    const auto built = await(AIReviewDossier::build(clients.value->first(), token, {}));
    ASSERT_TRUE(built.ok());
    const AIReviewDossier &dossier = *built.value;
    EXPECT_TRUE(dossier.failures.isEmpty()) << dossier.failureText().toStdString();

    const auto answer = await(DeepSeekClient::chat(AIReviewPrompt::system(), AIReviewPrompt::user(dossier, QString()),
                                                   AIReviewModel::flash, true));
    ASSERT_TRUE(answer.ok()) << answer.errorText.toStdString();
    EXPECT_EQ(answer.value->model, "deepseek-chat");
    const AIReviewResult review = AIReviewPrompt::parse(answer.value->text);
    EXPECT_TRUE(review.summary.startsWith(dossier.name)) << review.summary.toStdString();
    EXPECT_TRUE(review.summary.contains(QString::number(dossier.messages.size()) + " сообщений"));
    EXPECT_FALSE(review.nextSteps.isEmpty());

    DeepSeekKeyStore::setStore(nullptr);
    qunsetenv(DeepSeekKeyStore::kEnvironment);
}
