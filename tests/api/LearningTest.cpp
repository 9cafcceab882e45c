// Education-centre comments and the learning administration lists against the stub.
#include "Await.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "base/Clock.h"
#include "api/Learning.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Serves as the fixture's clock. Because it never moves, a test can recognise the time that stands
// in for a missing or unreadable createdAt by comparing with this exact value.
QDateTime fixedNow()
{
    return QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::UTC);
}

// Builds expected timestamps in UTC; the milliseconds default to zero, so only inputs with a
// fractional second need to pass them.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Fixture for the tests below: each one registers canned replies on the stub, awaits an Api call,
// then checks the parsed result and, where it matters, the request the stub recorded last.
class Learning : public StubApiTest {
protected:
    Learning() : StubApiTest(QStringLiteral("test-school"), &fixedNow) {}

    // Serves the body as the comment feed and returns the parsed result. The function returns a
    // value, so it cannot use a fatal ASSERT; a failed request is recorded by EXPECT and yields an
    // empty feed, which is why callers assert the item count before indexing.
    Api::ECComments comments(const QByteArray &body)
    {
        // Registered anew on every call: tests that loop over several bodies depend on the latest
        // reply for this route being the one served.
        stub.on("GET", "/api/lms/education-center/comments", StubReply::json(body));
        const auto out = await(Api::ecComments(QStringLiteral("tk")));
        EXPECT_TRUE(out.ok()) << out.errorText.toStdString();
        return out.value.value_or(Api::ECComments());
    }
};

// Wraps extra fields in a feed holding one comment with valid ids. Pass the fields without a
// leading comma; an empty argument adds no comma either, so the result stays valid JSON:
// {"items":[{"id":"c1","threadId":"t1"}]}.
QByteArray comment(const QByteArray &extra)
{
    return R"({"items":[{"id":"c1","threadId":"t1")" + (extra.isEmpty() ? QByteArray() : "," + extra) + "}]}";
}

} // namespace

TEST_F(Learning, CommentsRequestAndTriageFlag)
{
    struct Case { QByteArray body; bool triage; int count; };
    // Only a JSON true switches triage on; "true" and 1 do not. A bare array or a number gives an
    // empty feed rather than an error. Objects lacking a text id or threadId are dropped one by
    // one, so four items leave one, but a single non-object such as "x" empties the whole list.
    const Case cases[] = {
        {R"({"items":[],"triageEnabled":true})", true, 0},
        {R"({"items":[]})", false, 0},
        {R"({"triageEnabled":"true"})", false, 0},
        {R"({"triageEnabled":1})", false, 0},
        {R"([{"id":"c1","threadId":"t1"}])", false, 0},
        {"5", false, 0},
        {R"({"items":[{"id":"c1","threadId":"t1"},{"id":"c2"},{"threadId":"t3"},{"id":4,"threadId":"t4"}]})", false, 1},
        {R"({"items":[{"id":"c1","threadId":"t1"},"x"]})", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const Api::ECComments got = comments(c.body);
        EXPECT_EQ(got.triageEnabled, c.triage);
        EXPECT_EQ(got.items.size(), c.count);
        // The route is registered without a query, so the filter has to be checked on the recorded
        // target.
        EXPECT_EQ(stub.last().target, "/api/lms/education-center/comments?filter=all");
        EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
    }
}

TEST_F(Learning, CommentFields)
{
    const auto got = comments(comment(R"(
        "body":"Можно ли заниматься при тонусе?","createdAt":"2024-05-01T10:20:30.250Z",
        "readByTeacher":true,"hasUnreadReplies":1,"hasReply":"yes",
        "student":{"id":"u7","firstName":"Мария","lastName":"Иванова","email":"m@example.ru"},
        "lesson":{"title":"3-й день: дыхание"},"course":{"title":"Марафон"},
        "triage":{"score":87,"flags":["вопрос","здоровье"]})"));
    ASSERT_EQ(got.items.size(), 1);
    const Api::ECComment &c = got.items[0];
    EXPECT_EQ(c.id, QStringLiteral("c1"));
    EXPECT_EQ(c.threadId, QStringLiteral("t1"));
    EXPECT_EQ(c.body, QStringLiteral("Можно ли заниматься при тонусе?"));
    EXPECT_EQ(c.createdAt, utc(2024, 5, 1, 10, 20, 30, 250));
    EXPECT_TRUE(c.readByTeacher);
    // The number 1 counts as true here, unlike for triageEnabled, while the text "yes" does not.
    EXPECT_TRUE(c.hasUnreadReplies);
    EXPECT_FALSE(c.hasReply);
    EXPECT_EQ(c.studentId, QStringLiteral("u7"));
    EXPECT_EQ(c.studentName, QStringLiteral("Мария Иванова"));
    EXPECT_EQ(c.lessonTitle, QStringLiteral("3-й день: дыхание"));
    EXPECT_EQ(c.courseTitle, QStringLiteral("Марафон"));
    // The JSON has no day field; the 3 comes from the lesson title, "3-й день: дыхание".
    EXPECT_EQ(c.dayNum, 3);
    EXPECT_EQ(c.triageScore, 87);
    EXPECT_EQ(c.triageFlags, (QStringList{QStringLiteral("вопрос"), QStringLiteral("здоровье")}));
    EXPECT_TRUE(c.replies.isEmpty());

    // The same fields in unusable shapes: a date with a space and no zone falls back to the clock,
    // a lesson that is not an object gives an empty title and no day number, and one non-text
    // entry discards the whole flag list.
    const auto bare = comments(comment(R"("createdAt":"2024-05-01 10:20:30","lesson":"x","triage":{"score":87.5,"flags":["a",1]})"));
    ASSERT_EQ(bare.items.size(), 1);
    const Api::ECComment &b = bare.items[0];
    EXPECT_EQ(b.body, QString());
    EXPECT_EQ(b.createdAt, fixedNow());
    EXPECT_FALSE(b.studentId.has_value());
    EXPECT_EQ(b.studentName, QStringLiteral("Ученица"));
    EXPECT_EQ(b.lessonTitle, QString());
    EXPECT_FALSE(b.dayNum.has_value());
    EXPECT_EQ(b.triageScore, 0) << "a fractional score is no score";
    EXPECT_TRUE(b.triageFlags.isEmpty());
}

TEST_F(Learning, StudentNames)
{
    struct Case { QByteArray student; QString name; std::optional<QString> id; };
    // First and last name are joined, either one is enough alone, and the email is used when both
    // are absent. An empty email is still taken, giving an empty name; the placeholder appears
    // only when there is nothing to take. A numeric id is dropped without affecting the name.
    const Case cases[] = {
        {R"("student":{"id":"u1","firstName":"Анна"})", QStringLiteral("Анна"), QStringLiteral("u1")},
        {R"("student":{"lastName":"Петрова","email":"a@b.ru"})", QStringLiteral("Петрова"), std::nullopt},
        {R"("student":{"email":"anna@example.ru","id":5})", QStringLiteral("anna@example.ru"), std::nullopt},
        {R"("student":{"email":""})", QString(), std::nullopt},
        {R"("student":{})", QStringLiteral("Ученица"), std::nullopt},
        {R"("student":"Анна")", QStringLiteral("Ученица"), std::nullopt},
        {"", QStringLiteral("Ученица"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.student.toStdString());
        const auto got = comments(comment(c.student));
        ASSERT_EQ(got.items.size(), 1);
        EXPECT_EQ(got.items[0].studentName, c.name);
        EXPECT_EQ(got.items[0].studentId, c.id);
    }
}

// Replies come out in pre-order: each reply, then its whole subtree, then its
// next sibling; a reply without a text id disappears with everything under it.
TEST_F(Learning, RepliesAreFlattenedInPreOrder)
{
    // Besides the order, this covers malformed branches: the reply with id 7 takes "lost" with it,
    // an object in place of a reply list counts as no replies, and the stray "x" discards r3's
    // whole list, including the valid r3a.
    const auto got = comments(comment(R"("replies":[
        {"id":"r1","authorName":"Куратор Вера","authorRole":"curator","body":"Ответ","createdAt":"2024-05-01T11:00:00Z",
         "replies":[
            {"id":"r1a","User":{"firstName":"Анна","lastName":"Петрова"},"replies":[
                {"id":"r1a1","authorName":"Мария Белова","authorRole":"teacher"}]},
            {"id":7,"authorName":"без id","replies":[{"id":"lost","authorName":"потерян"}]},
            {"id":"r1b","authorName":"","User":{"firstName":"Ольга"}}]},
        {"authorName":"без id","replies":[{"id":"lost2"}]},
        {"id":"r2","User":{"lastName":"Смирнова"},"replies":{"id":"notAList"}},
        {"id":"r3","replies":[{"id":"r3a"},"x"]}
    ])"));
    ASSERT_EQ(got.items.size(), 1);
    const QList<Api::ECReply> &r = got.items[0].replies;
    struct Want { const char *id; int64_t depth; const char *author; };
    // Depth starts at 1 for direct replies, so r1, r1a and r1a1 give 1, 2 and 3. An empty
    // authorName leads to the placeholder and not to the User object, as r1b shows; User is
    // consulted when authorName is absent.
    const Want want[] = {
        {"r1", 1, "Куратор Вера"}, {"r1a", 2, "Анна Петрова"}, {"r1a1", 3, "Мария Белова"},
        {"r1b", 2, "Пользователь"}, {"r2", 1, "Смирнова"},     {"r3", 1, "Пользователь"},
    };
    // Must be fatal, since the loop indexes both lists by the same counter.
    ASSERT_EQ(r.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].id);
        EXPECT_EQ(r[i].id, QString::fromUtf8(want[i].id));
        EXPECT_EQ(r[i].depth, want[i].depth);
        EXPECT_EQ(r[i].authorName, QString::fromUtf8(want[i].author));
    }
    EXPECT_EQ(r[0].authorRole, QStringLiteral("curator"));
    EXPECT_EQ(r[0].body, QStringLiteral("Ответ"));
    EXPECT_EQ(r[0].createdAt, utc(2024, 5, 1, 11, 0, 0));
    EXPECT_EQ(r[1].authorRole, QString());
    EXPECT_EQ(r[1].body, QString());
    EXPECT_EQ(r[1].createdAt, fixedNow());
}

TEST_F(Learning, DeepReplyChainsDoNotBreakTheFeed)
{
    QByteArray nested = R"({"id":"leaf"})";
    // Built from the inside out: each pass wraps the previous text, so r199 ends up outermost at
    // depth 1, r0 at depth 200 and the leaf at 201.
    for (int i = 0; i < 200; ++i)
        nested = R"({"id":"r)" + QByteArray::number(i) + R"(","replies":[)" + nested + "]}";
    const auto got = comments(comment(R"("replies":[)" + nested + "]"));
    ASSERT_EQ(got.items.size(), 1);
    ASSERT_EQ(got.items[0].replies.size(), 201);
    EXPECT_EQ(got.items[0].replies.last().id, QStringLiteral("leaf"));
    EXPECT_EQ(got.items[0].replies.last().depth, 201);
}

TEST_F(Learning, CommentsFailures)
{
    // The body is valid JSON, so the error can only come from the status. The second reply
    // reverses this, with a body that does not parse, and must surface as a JsonError.
    stub.on("GET", "/api/lms/education-center/comments", StubReply::json("{}", 401));
    auto out = await(Api::ecComments(QStringLiteral("tk")));
    EXPECT_EQ(out.errorText, QStringLiteral("Ошибка сервера (401)"));
    stub.on("GET", "/api/lms/education-center/comments", StubReply::json("<html>"));
    out = await(Api::ecComments(QStringLiteral("tk")));
    EXPECT_TRUE(out.failedWith<Lumera::JsonError>());
}

TEST_F(Learning, MarkRead)
{
    // The id "a/b c" has to be percent-encoded; a raw slash would split it into two path segments
    // and address a different route.
    stub.on("PATCH", "/api/lms/education-center/comments/a%2Fb%20c/mark-read", StubReply::json("{}"));
    for (const bool read : {false, true}) {
        const auto out = await(Api::ecMarkRead(QStringLiteral("a/b c"), read, QStringLiteral("tk")));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(stub.last().method, "PATCH");
        EXPECT_EQ(stub.last().header("content-type"), "application/json");
        EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
        // Compared byte for byte, so the body must be compact JSON with this one field.
        EXPECT_EQ(stub.last().body, read ? QByteArray(R"({"read":true})") : QByteArray(R"({"read":false})"));
    }
    // The server's own message is not passed on; the error text is built from the status alone.
    stub.on("PATCH", "/api/lms/education-center/comments/x/mark-read", StubReply::json(R"({"message":"нет"})", 404));
    const auto out = await(Api::ecMarkRead(QStringLiteral("x"), true, QStringLiteral("tk")));
    EXPECT_EQ(out.errorText, QStringLiteral("Ошибка сервера (404)"));
}

TEST_F(Learning, CoursesTable)
{
    // The target checked below also carries pageSize=200, which the registered path leaves out.
    stub.on("GET", "/api/courses", StubReply::json(R"({"items":[
        {"id":"c1","title":"Счастливая беременность","theme":"Беременность","status":"published",
         "studentsCount":120,"lessonsCount":8.9,"salesSum":828000.5,"archivedAt":null},
        {"id":"c2","title":"Роды","theme":"","studentsCount":"12","lessonsCount":-3,"salesSum":"100","archivedAt":""},
        {"id":"c3","title":"Сон","theme":5,"status":7,"studentsCount":true,"salesSum":1e30,"archivedAt":"2024-01-01T00:00:00Z"},
        {"id":"c4","title":"Огромный","studentsCount":1e300},
        {"id":"c5"},
        {"title":"без id"}
    ]})"));
    const auto out = await(Api::coursesList(QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(stub.last().target, "/api/courses?pageSize=200");
    // Rows are filled by position. Counts are cut toward zero (8.9 gives 8) and keep their sign;
    // true counts as 1, while text and numbers too large for an integer, such as 1e300, give 0. A
    // missing or non-text status becomes "draft", and an empty theme becomes none. Any archivedAt
    // text marks the course archived, even an empty one; null or absence does not. Rows without an
    // id or a title are left out.
    const QList<Models::CourseItem> want = {
        {QStringLiteral("c1"), QStringLiteral("Счастливая беременность"), QStringLiteral("Беременность"),
         QStringLiteral("published"), 120, 8, 828000.5, false},
        {QStringLiteral("c2"), QStringLiteral("Роды"), std::nullopt, QStringLiteral("draft"), 0, -3, 0, true},
        {QStringLiteral("c3"), QStringLiteral("Сон"), std::nullopt, QStringLiteral("draft"), 1, 0, 1e30, true},
        {QStringLiteral("c4"), QStringLiteral("Огромный"), std::nullopt, QStringLiteral("draft"), 0, 0, 0, false},
    };
    EXPECT_EQ(*out.value, want);
}

TEST_F(Learning, StudentsList)
{
    stub.on("GET", "/api/enrollments/students-filtered", StubReply::json(R"({"items":[
        {"userId":"u1","firstName":"Анна","lastName":"Петрова","email":"anna@example.ru","phones":["+7 916 000-00-00","x"],
         "coursesCount":5,"hasStartedLearning":true,"enrollments":[
            {"courseTitle":"Роды","startedAt":"2024-03-10T09:00:00Z"},
            {"courseTitle":"","startedAt":"2024-01-05T08:00:00.500Z"},
            {"courseTitle":7,"startedAt":"2024-06-01T00:00:00Z"},
            {"courseTitle":"Сон","startedAt":"2024-07-01"}]},
        {"userId":"u2","firstName":"","lastName":"","email":"","phones":[],"coursesCount":"3","enrollments":[
            {"courseTitle":"Марафон","startedAt":"2024-02-02T02:02:02Z"},{"courseTitle":"ГВ"}]},
        {"userId":"u3","lastName":"Смирнова","phones":["+7",5],"hasStartedLearning":"true","coursesCount":2.7},
        {"userId":"u4","email":7},
        {"userId":5,"firstName":"без id"}
    ]})"));
    const auto out = await(Api::learningStudents(QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(stub.last().target, "/api/enrollments/students-filtered?limit=5000");
    // The last two values are the earliest and latest enrollment start. For u1 the latest, 1 June,
    // comes from the entry whose numeric title was dropped, and the date-only 2024-07-01 is
    // ignored. For u2 the count sent as text is replaced by the number of enrollments, 2, and the
    // present but empty names give an empty name, whereas u4, with no usable name or email, gets a
    // dash. A phone list with a non-text entry yields no phone, as for u3.
    const QList<Models::LearningStudent> want = {
        {QStringLiteral("u1"), QStringLiteral("Анна Петрова"), QStringLiteral("anna@example.ru"),
         QStringLiteral("+7 916 000-00-00"), 5, true, {QStringLiteral("Роды"), QString(), QStringLiteral("Сон")},
         utc(2024, 1, 5, 8, 0, 0, 500), utc(2024, 6, 1, 0, 0, 0)},
        {QStringLiteral("u2"), QString(), QString(), std::nullopt, 2, false,
         {QStringLiteral("Марафон"), QStringLiteral("ГВ")}, utc(2024, 2, 2, 2, 2, 2), utc(2024, 2, 2, 2, 2, 2)},
        {QStringLiteral("u3"), QStringLiteral("Смирнова"), std::nullopt, std::nullopt, 2, false, {}, std::nullopt,
         std::nullopt},
        {QStringLiteral("u4"), QStringLiteral("—"), std::nullopt, std::nullopt, 0, false, {}, std::nullopt, std::nullopt},
    };
    // Sizes are matched first so the loop can compare row by row, with the trace naming the
    // student whose row differs.
    ASSERT_EQ(out.value->size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].id.toStdString());
        EXPECT_EQ(out.value->at(i), want[i]);
    }
}
