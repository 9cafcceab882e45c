/*
 * Checks the equality, hash and JSON form of a chat preview, which is a total and an ordered list
 * of messages. The message helper builds a message with its optional fields absent, and the tests
 * add, drop or retype single fields from there. Failure cases start from JSON that the record
 * itself wrote and compare the name of the rejected key.
 */
#include "RecordsTestSupport.h"

#include "records/ChatPreview.h"

using namespace RecordsTest;
using Models::AdminChatPreview;
using Models::AdminChatPreviewMessage;

namespace {

AdminChatPreviewMessage message(const char *id, bool out)
{
    return AdminChatPreviewMessage{.id = id,
                                   .out = out,
                                   .channel = "whatsapp",
                                   .type = "text",
                                   .text = "Привет",
                                   .at = utc("2024-05-01T10:00:00Z"),
                                   .author = std::nullopt,
                                   .authorSub = std::nullopt,
                                   .status = std::nullopt};
}

} // namespace

TEST(AdminChatPreview, OrderOfMessagesCounts)
{
    // Both previews hold the same total and the same two messages, so the inequality can come from
    // their order alone.
    const AdminChatPreview ab{.total = 10, .messages = {message("a", true), message("b", false)}};
    const AdminChatPreview ba{.total = 10, .messages = {message("b", false), message("a", true)}};
    EXPECT_NE(ab, ba);
    EXPECT_EQ(ab, AdminChatPreview(ab));
    EXPECT_EQ(qHash(ab, 1), qHash(AdminChatPreview(ab), 1));
}

TEST(AdminChatPreview, JsonRoundTrip)
{
    AdminChatPreviewMessage withAuthor = message("m2", true);
    withAuthor.author = "operator";
    withAuthor.authorSub = "Ольга";
    withAuthor.status = "read";
    const AdminChatPreview full{.total = 25, .messages = {message("m1", false), withAuthor}};
    EXPECT_EQ(throughText(full), full);

    const AdminChatPreview empty{.total = 0, .messages = {}};
    EXPECT_EQ(throughText(empty), empty);
    EXPECT_EQ(sortedKeys(empty.toJson()), sorted({"messages", "total"}));

    // Absent optionals are left out of the JSON rather than written as null.
    EXPECT_EQ(sortedKeys(message("m1", false).toJson()), sorted({"id", "out", "channel", "type", "text", "at"}));
}

TEST(AdminChatPreview, JsonReadFailures)
{
    const QJsonObject msg = message("m1", true).toJson();
    for (const char *key : {"id", "out", "channel", "type", "text", "at"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(failingKey<AdminChatPreviewMessage>(without(msg, key)), QString::fromLatin1(key));
    }
    EXPECT_EQ(failingKey<AdminChatPreviewMessage>(with(msg, "out", "true")), "out");
    EXPECT_EQ(failingKey<AdminChatPreviewMessage>(with(msg, "status", false)), "status");
    // Null optionals read as absent, so the result equals a message built without them.
    const AdminChatPreviewMessage nulls =
        AdminChatPreviewMessage::fromJson(with(with(msg, "author", QJsonValue()), "authorSub", QJsonValue()));
    EXPECT_EQ(nulls, message("m1", true));

    // The second message lacks its text, and the error names that inner key, not "messages".
    const QJsonObject preview{{"total", 3}, {"messages", QJsonArray{msg, without(msg, "text")}}};
    EXPECT_EQ(failingKey<AdminChatPreview>(preview), "text");
    EXPECT_EQ(failingKey<AdminChatPreview>(QJsonObject{{"total", 3}}), "messages");
    EXPECT_EQ(failingKey<AdminChatPreview>(QJsonObject{{"total", 2.5}, {"messages", QJsonArray{}}}), "total");
    // The total is independent of the list length: 3 with one message is accepted.
    const AdminChatPreview ok = AdminChatPreview::fromJson(QJsonObject{{"total", 3}, {"messages", QJsonArray{msg}}});
    EXPECT_EQ(ok.total, 3);
    EXPECT_EQ(ok.messages.size(), 1);
}
