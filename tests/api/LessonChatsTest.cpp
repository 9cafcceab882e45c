// Lesson comment threads and the student's chats against the stub.
#include "Await.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "base/Clock.h"
#include "api/LessonChats.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Runs the calls that read lesson comments and student chats, and the one that sends a chat
// message, against a stub HTTP server. Each test registers a canned reply for a method and path,
// awaits the call, then checks the mapped value and often the request the stub recorded last.
// Registering the same path again replaces the earlier reply, which the table loops depend on. The
// fixture replaces the clock with a fixed instant, so a date that could not be read shows up as
// exactly that instant. Reading calls turn bad replies into absent or empty values, while sending
// reports an error.
QDateTime fixedNow()
{
    return QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::UTC);
}

class LessonChats : public StubApiTest {
protected:
    // The clock is handed over as a plain function pointer, so the fallback date can be compared
    // for equality instead of within a tolerance.
    LessonChats() : StubApiTest(QStringLiteral("test-school"), &fixedNow) {}
};

// Builds expected instants in UTC. QDateTime equality compares the moment and not the written
// offset, so a reply dated 13:20:30+03:00 equals utc(..., 10, 20, 30).
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

// A text id wins over threadId, and a numeric id falls through to it. An empty id is still a
// present value, while null with no threadId gives absent. A 404 gives absent even though its body
// holds a usable id.
TEST_F(LessonChats, ThreadId)
{
    struct Case { QByteArray body; int status; std::optional<QString> want; };
    const Case cases[] = {
        {R"({"id":"a","threadId":"b"})", 200, QStringLiteral("a")},
        {R"({"id":5,"threadId":"b"})", 200, QStringLiteral("b")},
        {R"({"id":""})", 200, QString()},
        {R"({"id":null})", 200, std::nullopt},
        {R"({"id":"a"})", 404, std::nullopt},
        {R"(["a"])", 200, std::nullopt},
        {"\"a\"", 200, std::nullopt},
        {"<html>", 200, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // The id "l/1" has to arrive as l%2F1; a raw slash would split it into two path segments
        // and miss this registration.
        stub.on("GET", "/api/lessons/l%2F1/thread", StubReply::json(c.body, c.status));
        const auto out = await(Api::lessonThreadId(QStringLiteral("l/1"), QStringLiteral("tk")));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        // Both sides are optionals, so an absent id and a present empty one do not compare equal.
        EXPECT_EQ(*out.value, c.want);
        EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
    }
    StubReply hang;
    hang.hangUp = true;
    stub.on("GET", "/api/lessons/l1/thread", hang);
    const auto out = await(Api::lessonThreadId(QStringLiteral("l1"), QStringLiteral("tk")));
    // A dropped connection is not an error for this call: the outcome is ok and holds no id, the
    // same as for an unreadable body.
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(out.value->has_value());
}

TEST_F(LessonChats, CommentsQueryOrder)
{
    // The reply is registered without a query, and the one registration answers both sort orders
    // below.
    stub.on("GET", "/api/threads/t%201/comments", StubReply::json(R"({"items":[]})"));
    ASSERT_TRUE(await(Api::threadComments(QStringLiteral("t 1"), QStringLiteral("tk"), true)).ok());
    // The whole target is compared, so the order of the parameters and the escaped space in "t 1"
    // are fixed too. The last argument picks the sort: true for newest, false for oldest.
    EXPECT_EQ(stub.last().target, "/api/threads/t%201/comments?limit=100&sort=newest");
    ASSERT_TRUE(await(Api::threadComments(QStringLiteral("t 1"), QStringLiteral("tk"), false)).ok());
    EXPECT_EQ(stub.last().target, "/api/threads/t%201/comments?limit=100&sort=oldest");
}

TEST_F(LessonChats, CommentMapping)
{
    stub.on("GET", "/api/threads/t1/comments", StubReply::json(R"({"items":[
        {"id":"c1","authorName":"Анна","authorRole":"client","body":"Вопрос","createdAt":"2024-05-01T10:20:30Z"},
        {"id":"c2","parentId":"c1","authorName":"Куратор","authorRole":"curator","text":"Ответ","createdAt":"2024-05-01T13:20:30+03:00"},
        {"id":"c3","parentId":7,"text":5,"createdAt":"2024-05-01T10:20:30.123Z"},
        {"id":"c4","authorName":"","body":"","text":"не берётся"},
        {"parentId":"c1","body":"без id"},
        {"id":9,"body":"id числом"}
    ]})"));
    const auto out = await(Api::threadComments(QStringLiteral("t1"), QStringLiteral("tk"), false));
    ASSERT_TRUE(out.ok());
    const QList<Api::LessonComment> &list = *out.value;
    // Six items go in and four come out: the one without an id and the one with a numeric id are
    // dropped singly. The assert also guards the indexing below.
    ASSERT_EQ(list.size(), 4);

    EXPECT_EQ(list[0].id, QStringLiteral("c1"));
    EXPECT_FALSE(list[0].parentId.has_value());
    EXPECT_EQ(list[0].authorName, QStringLiteral("Анна"));
    EXPECT_EQ(list[0].authorRole, QStringLiteral("client"));
    EXPECT_EQ(list[0].body, QStringLiteral("Вопрос"));
    EXPECT_EQ(list[0].createdAt, utc(2024, 5, 1, 10, 20, 30));

    EXPECT_EQ(list[1].parentId, QStringLiteral("c1"));
    // This item has no body field, so its text field is used instead.
    EXPECT_EQ(list[1].body, QStringLiteral("Ответ"));
    EXPECT_EQ(list[1].createdAt, utc(2024, 5, 1, 10, 20, 30));

    // A parentId of the wrong type counts as absent and does not cost the comment its place in the
    // list.
    EXPECT_FALSE(list[2].parentId.has_value());
    // A missing author name gets this placeholder, whereas the empty name sent for c4 is kept
    // empty.
    EXPECT_EQ(list[2].authorName, QStringLiteral("Пользователь"));
    EXPECT_EQ(list[2].authorRole, QString());
    EXPECT_EQ(list[2].body, QString());
    EXPECT_EQ(list[2].createdAt, fixedNow()) << "fractional seconds do not read here";

    EXPECT_EQ(list[3].authorName, QString());
    // An empty body is still a body, so the text beside it is not taken. The fallback to text
    // needs body to be missing.
    EXPECT_EQ(list[3].body, QString());
    EXPECT_EQ(list[3].createdAt, fixedNow());
}

// The list may come bare or under items, and the status does not matter: a 500 that carries one
// item still yields one. A single element that is not an object empties the whole list, unlike an
// object without an id, which is only left out itself.
TEST_F(LessonChats, ReadingCallsNeverFail)
{
    struct Case { QByteArray body; int status; int count; };
    const Case cases[] = {
        {R"([{"id":"a"},{"id":"b"}])", 200, 2},
        {R"({"items":[{"id":"a"}]})", 500, 1},
        {R"({"message":"Ошибка"})", 500, 0},
        {R"({"items":[{"id":"a"},1]})", 200, 0},
        {R"([{"id":"a"},[]])", 200, 0},
        {"<html>down</html>", 502, 0},
        {"", 200, 0},
        {"42", 200, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString() + " " + std::to_string(c.status));
        // The same body goes to all three endpoints, so comments, chats and messages are held to
        // one common rule for reading lists.
        stub.on("GET", "/api/threads/t1/comments", StubReply::json(c.body, c.status));
        stub.on("GET", "/api/messages/chats", StubReply::json(c.body, c.status));
        stub.on("GET", "/api/messages/chats/ch1/messages", StubReply::json(c.body, c.status));
        const auto comments = await(Api::threadComments(QStringLiteral("t1"), QStringLiteral("tk"), true));
        const auto chats = await(Api::clientChats(QStringLiteral("tk")));
        const auto messages = await(Api::clientMessages(QStringLiteral("ch1"), QStringLiteral("tk")));
        // The values are dereferenced right after this, so a failed outcome has to stop the test
        // here.
        ASSERT_TRUE(comments.ok() && chats.ok() && messages.ok());
        EXPECT_EQ(comments.value->size(), c.count);
        EXPECT_EQ(chats.value->size(), c.count);
        EXPECT_EQ(messages.value->size(), c.count);
    }

    StubReply hang;
    hang.hangUp = true;
    stub.on("GET", "/api/threads/t1/comments", hang);
    stub.on("GET", "/api/messages/chats", hang);
    stub.on("GET", "/api/messages/chats/ch1/messages", hang);
    // With the connection dropped there is no body at all, and the result is still a present,
    // empty list.
    EXPECT_TRUE(await(Api::threadComments(QStringLiteral("t1"), QStringLiteral("tk"), true)).value->isEmpty());
    EXPECT_TRUE(await(Api::clientChats(QStringLiteral("tk"))).value->isEmpty());
    EXPECT_TRUE(await(Api::clientMessages(QStringLiteral("ch1"), QStringLiteral("tk"))).value->isEmpty());
}

TEST_F(LessonChats, ChatMapping)
{
    stub.on("GET", "/api/messages/chats", StubReply::json(R"({"items":[
        {"id":"a","name":"Кураторы","lastMessage":{"content":"Привет"},"unreadCount":2},
        {"id":"b","lastMessage":"строкой","unreadCount":"3"},
        {"id":"c","lastMessage":{"content":7},"unreadCount":1.5},
        {"name":"без id"}
    ]})"));
    const auto out = await(Api::clientChats(QStringLiteral("tk")));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(stub.last().target, "/api/messages/chats");
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
    // Three of the four items remain, since the one without an id is left out.
    ASSERT_EQ(out.value->size(), 3);
    const auto &l = *out.value;
    EXPECT_EQ(l[0].name, QStringLiteral("Кураторы"));
    EXPECT_EQ(l[0].lastMessage, QStringLiteral("Привет"));
    EXPECT_EQ(l[0].unread, 2);
    EXPECT_EQ(l[1].name, QStringLiteral("Диалог"));
    // The preview is read from lastMessage.content. A lastMessage that is itself a string gives an
    // empty preview, and so does the numeric content of the next item.
    EXPECT_EQ(l[1].lastMessage, QString());
    EXPECT_EQ(l[1].unread, 0) << "a numeric text is not a count here";
    EXPECT_EQ(l[2].lastMessage, QString());
    // An unread count of 1.5 is not a whole number, so it becomes 0 and is not rounded.
    EXPECT_EQ(l[2].unread, 0);
}

TEST_F(LessonChats, MessageMapping)
{
    stub.on("GET", "/api/messages/chats/ch%2F1/messages", StubReply::json(R"([
        {"id":"m1","senderId":"u1","content":"Здравствуйте","createdAt":"2024-05-01T10:20:30Z","isSystem":false},
        {"id":"m2","isSystem":"true","createdAt":"2024-05-01T10:20:30.5Z"},
        {"id":"m3","isSystem":1,"senderId":5,"content":null},
        {"id":"m4","isSystem":true,"createdAt":"2024-05-01"}
    ])"));
    const auto out = await(Api::clientMessages(QStringLiteral("ch/1"), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok());
    // The slash in the chat id is escaped, and messages are asked for with a limit of 50, while
    // comments use 100.
    EXPECT_EQ(stub.last().target, "/api/messages/chats/ch%2F1/messages?limit=50");
    ASSERT_EQ(out.value->size(), 4);
    const auto &l = *out.value;
    EXPECT_EQ(l[0].senderId, QStringLiteral("u1"));
    EXPECT_EQ(l[0].content, QStringLiteral("Здравствуйте"));
    EXPECT_EQ(l[0].createdAt, utc(2024, 5, 1, 10, 20, 30));
    EXPECT_FALSE(l[0].isSystem);
    // The text "true" does not mark a message as system, but the number 1 in the next item does.
    EXPECT_FALSE(l[1].isSystem);
    EXPECT_EQ(l[1].createdAt, fixedNow());
    EXPECT_TRUE(l[2].isSystem);
    EXPECT_FALSE(l[2].senderId.has_value());
    EXPECT_EQ(l[2].content, QString());
    EXPECT_EQ(l[2].createdAt, fixedNow());
    EXPECT_TRUE(l[3].isSystem);
    // A date without a time does not read either, so the fixed clock value stands in.
    EXPECT_EQ(l[3].createdAt, fixedNow());
}

TEST_F(LessonChats, SendMessage)
{
    stub.on("POST", "/api/messages/chats/ch%201/messages", StubReply::json(R"({"id":"m9"})", 201));
    // A null QString must go out as an empty content string, not as JSON null and not as a missing
    // field. The 201 reply counts as success.
    auto out = await(Api::sendClientMessage(QStringLiteral("ch 1"), QString(), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    // The body is parsed before comparing, so spacing in the sent JSON does not matter, but an
    // extra field would fail.
    EXPECT_EQ(QJsonDocument::fromJson(stub.last().body).object(), (QJsonObject{{"content", ""}}));
    EXPECT_EQ(stub.last().header("content-type"), "application/json");
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");

    stub.on("POST", "/api/messages/chats/ch%201/messages", StubReply::json(R"({"message":"Чат закрыт"})", 403));
    out = await(Api::sendClientMessage(QStringLiteral("ch 1"), QStringLiteral("Привет"), QStringLiteral("tk")));
    EXPECT_TRUE(out.failedWith<Api::ApiError>());
    // When the error reply is JSON with a message, that text becomes the error shown.
    EXPECT_EQ(out.errorText, QStringLiteral("Чат закрыт"));

    stub.on("POST", "/api/messages/chats/ch%201/messages", StubReply::json("<html>", 500));
    out = await(Api::sendClientMessage(QStringLiteral("ch 1"), QStringLiteral("Привет"), QStringLiteral("tk")));
    // Without a readable message the text is built from the status, here 500.
    EXPECT_EQ(out.errorText, QStringLiteral("Ошибка (500)"));
}
