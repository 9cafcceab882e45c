// Replying to a student's comment against the demo school: the reply lands in
// the comment's thread and the comment counts as read and answered.
#include "DemoSignIn.h"
#include "Await.h"
#include "DemoProcess.h"
#include "api/Auth.h"
#include "api/Learning.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace TestSupport;

TEST(CommentsDemo, ReplyToAComment)
{
    DemoProcess demo;
    QString token;
    // A fatal assertion inside a helper only leaves the helper, so this wrapper is what stops the
    // test before it goes on without a token.
    ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));

    const auto before = await(Api::ecComments(token));
    // The result must be checked before the list is opened, and first() needs a list with
    // something in it.
    ASSERT_TRUE(before.ok() && !before.value->items.isEmpty());
    const Api::ECComment target = before.value->items.first();
    ASSERT_TRUE(await(Api::postJSON(QStringLiteral("/api/threads/") + Api::segment(target.threadId)
                                        + QStringLiteral("/comments"),
                                    QJsonObject{{"text", "Всё хорошо, продолжайте!"}, {"parentId", target.id}}, token))
                    .ok());
    // Replying and marking read are two separate requests; the readByTeacher check below rests on
    // this one.
    ASSERT_TRUE(await(Api::ecMarkRead(target.id, true, token)).ok());

    const auto after = await(Api::ecComments(token));
    ASSERT_TRUE(after.ok());
    // Found again by id, so the checks don't depend on where the second load puts the comment.
    const auto it = std::find_if(after.value->items.begin(), after.value->items.end(),
                                 [&](const Api::ECComment &c) { return c.id == target.id; });
    ASSERT_NE(it, after.value->items.end());
    EXPECT_TRUE(it->readByTeacher);
    EXPECT_TRUE(it->hasReply);
    ASSERT_FALSE(it->replies.isEmpty());
    EXPECT_EQ(it->replies.last().body, QStringLiteral("Всё хорошо, продолжайте!"));
}
