// The student's learning calls against the stub.
#include "Await.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "api/StudentLearning.h"
#include "base/Config.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Drives the student-side calls of Api over HTTP against a local stub server and pins down how
// loosely typed JSON becomes model values. A test registers a reply for a method and path, awaits
// the call, then checks the decoded result and, in places, the request the stub saw last. Because
// stub.last() holds the latest request, those checks must come before the next call. The calls
// differ in how they fail: the dashboard and lesson reads end in an error, the course list turns
// an unreadable body into an empty list, and the access check and completion report trouble in
// their value.
class StudentLearning : public StubApiTest {};

// Builds an expected instant from ISO text. The conversion to UTC lets a case give the same moment
// as a reply written with another offset.
QDateTime utc(const char *iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    return t.toUTC();
}

} // namespace

TEST_F(StudentLearning, DashboardRequestAndEnrolments)
{
    // The rows differ in which fields have a usable type. In the second, courseId is a number, so
    // the string id "c2" is taken instead; the third has no string under either key and is dropped
    // without failing the reply. The first carries both titles, and title wins over courseTitle.
    stub.on("GET", "/api/client/dashboard", StubReply::json(R"({
        "deposit": {"balance": "1500.50", "currency": "EUR"},
        "bonus": {"balance": 350},
        "enrollments": [
            {"courseId": "c1", "title": "Беременность", "courseTitle": "ignored", "courseProgress": "37.5",
             "streamId": "s1", "lastLessonId": "l3", "lessonsCount": 8, "completedLessons": 3},
            {"courseId": 5, "id": "c2", "courseTitle": "Роды", "lessonsCount": "6", "completedLessons": 2.5},
            {"courseId": 5, "id": 6, "title": "dropped"},
            {"id": "c3", "streamId": 9, "lessonsCount": 4}
        ]
    })"));
    // The user id holds a space and an ampersand on purpose. Unencoded, the & would end the userId
    // parameter and start another one.
    const auto out = await(Api::clientDashboard(QStringLiteral("u 1&x"), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(stub.last().target, "/api/client/dashboard?userId=u%201%26x");
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");

    const Models::ClientDashboard &d = *out.value;
    EXPECT_EQ(d.depositBalance, 1500.5);
    EXPECT_EQ(d.bonusBalance, 350);
    EXPECT_EQ(d.depositCurrency, QStringLiteral("EUR"));
    // Progress is read from the string "37.5", but the counts are not so lenient: "6" and 2.5 both
    // become 0. The numeric streamId 9 becomes no stream, and a course without a title is called
    // "Курс".
    const QList<Models::ClientCourse> want = {
        {QStringLiteral("c1"), QStringLiteral("Беременность"), 37.5, QStringLiteral("s1"), QStringLiteral("l3"), 8, 3},
        {QStringLiteral("c2"), QStringLiteral("Роды"), 0, std::nullopt, std::nullopt, 0, 0},
        {QStringLiteral("c3"), QStringLiteral("Курс"), 0, std::nullopt, std::nullopt, 4, 0},
    };
    EXPECT_EQ(d.courses, want);
}

TEST_F(StudentLearning, DashboardFallbacks)
{
    struct Case { QByteArray body; double deposit; double bonus; QString currency; };
    // Numeric text must parse as a whole: "2e3" gives 2000, while "1 500" and " 10" give 0. A
    // boolean true counts as 1, and negative balances pass through. RUB replaces a currency that
    // is absent or not a string, but an empty string is kept as it is. A body that is an array or
    // a bare number reads like an empty object, and enrollments that are not an array give no
    // courses.
    const Case cases[] = {
        {"{}", 0, 0, QStringLiteral("RUB")},
        {R"([{"deposit":{"balance":5}}])", 0, 0, QStringLiteral("RUB")},
        {"7", 0, 0, QStringLiteral("RUB")},
        {R"({"deposit":{"balance":"1 500"},"bonus":{"balance":"2e3"}})", 0, 2000, QStringLiteral("RUB")},
        {R"({"deposit":{"balance":" 10","currency":7},"bonus":"x"})", 0, 0, QStringLiteral("RUB")},
        {R"({"deposit":{"balance":true,"currency":""},"bonus":{"balance":-12.5}})", 1, -12.5, QString()},
        {R"({"deposit":"RUB","enrollments":{"courseId":"c1"}})", 0, 0, QStringLiteral("RUB")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // The same path is registered again for each case, so the newest reply has to take the
        // place of the one before.
        stub.on("GET", "/api/client/dashboard", StubReply::json(c.body));
        const auto out = await(Api::clientDashboard(QStringLiteral("u1"), QStringLiteral("tk")));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(out.value->depositBalance, c.deposit);
        EXPECT_EQ(out.value->bonusBalance, c.bonus);
        EXPECT_EQ(out.value->depositCurrency, c.currency);
        EXPECT_TRUE(out.value->courses.isEmpty());
    }
}

TEST_F(StudentLearning, DashboardFailuresAreThrown)
{
    // The error text is built from the status; the service's own message "нет" does not appear in
    // it.
    stub.on("GET", "/api/client/dashboard", StubReply::json(R"({"message":"нет"})", 401));
    auto out = await(Api::clientDashboard(QStringLiteral("u1"), QStringLiteral("tk")));
    EXPECT_TRUE(out.failedWith<Api::ApiError>());
    EXPECT_EQ(out.errorText, QStringLiteral("Ошибка сервера (401)"));

    // With a status of success the unreadable body is what fails, so the error type changes from
    // ApiError to JsonError.
    stub.on("GET", "/api/client/dashboard", StubReply::json("<html>"));
    out = await(Api::clientDashboard(QStringLiteral("u1"), QStringLiteral("tk")));
    EXPECT_TRUE(out.failedWith<Lumera::JsonError>());
}

TEST_F(StudentLearning, CourseListCountsLessons)
{
    // The lesson count comes from the first usable source: a numeric lessonsCount, then the array
    // Lessons, then the array lessons. So "c" gives 7 despite its arrays, "b" gives 2 and not 3,
    // and "d" gives 1 because the text "7" is not a number. In "e" Lessons is an object, so the
    // empty lessons array is counted. Unlike the dashboard, this list does not accept courseId as
    // an id, so "g" is dropped.
    stub.on("GET", "/api/client/available-courses", StubReply::json(R"({"items":[
        {"id":"a","lessons":[1,2,3]},
        {"id":"b","Lessons":[{},{}],"lessons":[1,2,3]},
        {"id":"c","lessonsCount":7,"Lessons":[1],"lessons":[1,2]},
        {"id":"d","lessonsCount":"7","lessons":[1]},
        {"id":"e","Lessons":{"n":1},"lessons":[]},
        {"id":"f"},
        {"courseId":"g","courseTitle":"не из этого списка"},
        {"id":"h","title":"Сон","courseProgress":"12.5","streamId":"s","lastLessonId":"l","completedLessons":2}
    ]})"));
    const auto out = await(Api::clientCourses(QStringLiteral("u1"), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(stub.last().target, "/api/client/available-courses?userId=u1&pageSize=50");
    const QList<Models::ClientCourse> want = {
        {QStringLiteral("a"), QStringLiteral("Курс"), 0, {}, {}, 3, 0},
        {QStringLiteral("b"), QStringLiteral("Курс"), 0, {}, {}, 2, 0},
        {QStringLiteral("c"), QStringLiteral("Курс"), 0, {}, {}, 7, 0},
        {QStringLiteral("d"), QStringLiteral("Курс"), 0, {}, {}, 1, 0},
        {QStringLiteral("e"), QStringLiteral("Курс"), 0, {}, {}, 0, 0},
        {QStringLiteral("f"), QStringLiteral("Курс"), 0, {}, {}, 0, 0},
        {QStringLiteral("h"), QStringLiteral("Сон"), 12.5, QStringLiteral("s"), QStringLiteral("l"), 0, 2},
    };
    EXPECT_EQ(*out.value, want);
}

TEST_F(StudentLearning, CourseListShapes)
{
    struct Case { QByteArray body; int status; int count; bool apiError; };
    // A single element that is not an object empties the whole list, so the valid "a" beside "b"
    // or 5 is lost too. The list is found at the top level or under items, not under data.
    // Unreadable and empty bodies give an empty list here, where the dashboard call would fail; a
    // status of 500 is still an error.
    const Case cases[] = {
        {R"([{"id":"a"},{"id":"b"}])", 200, 2, false},
        {R"([{"id":"a"},"b"])", 200, 0, false},
        {R"({"items":[{"id":"a"},5]})", 200, 0, false},
        {R"({"data":[{"id":"a"}]})", 200, 0, false},
        {"not json at all", 200, 0, false},
        {"", 200, 0, false},
        {"{}", 500, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("GET", "/api/client/available-courses", StubReply::json(c.body, c.status));
        const auto out = await(Api::clientCourses(QStringLiteral("u1"), QStringLiteral("tk")));
        // A failed call has no list to count, so this case must leave the loop before out.value is
        // read.
        if (c.apiError) {
            EXPECT_EQ(out.errorText, QStringLiteral("Ошибка сервера (500)"));
            continue;
        }
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(out.value->size(), c.count);
    }
}

TEST_F(StudentLearning, LessonsAreSortedStablyByPosition)
{
    struct Case { QByteArray body; QStringList want; };
    // Equal positions keep the order of the reply: a and c both have 2, so b comes first and a
    // stays ahead of c. A position that is missing, text or fractional ranks as 0, which puts
    // "none" before p1 and leaves s, f and z in reply order after n with -1. Lessons without a
    // string id are left out.
    const Case cases[] = {
        {R"([{"id":"a","position":2},{"id":"b","position":1},{"id":"c","position":2}])", {"b", "a", "c"}},
        {R"({"items":[{"id":"p3","position":3},{"id":"p1","position":1},{"id":"none"},{"id":"q1","position":1}]})",
         {"none", "p1", "q1", "p3"}},
        {R"([{"id":"s","position":"1"},{"id":"f","position":1.5},{"id":"z","position":0},{"id":"n","position":-1}])",
         {"n", "s", "f", "z"}},
        {R"([{"id":"a"},{"title":"без id"},{"id":7}])", {"a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // The slash in the id c/1 has to arrive as %2F; sent raw, it would split the id into two
        // path segments and miss this route.
        stub.on("GET", "/api/courses/c%2F1/lessons", StubReply::json(c.body));
        const auto out = await(Api::courseLessons(QStringLiteral("c/1"), QStringLiteral("tk")));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        QStringList ids;
        for (const auto &l : *out.value)
            ids << l.id;
        EXPECT_EQ(ids, c.want);
    }
}

TEST_F(StudentLearning, LessonVideoFlag)
{
    // A blocks array made up of objects decides alone: it needs a block whose type is exactly
    // "video", so "Video" does not count, and an empty array gives false even beside a video key.
    // Without such an array the mere presence of content.video is enough, even when it is null. In
    // "mixedBlocks" the string element disqualifies the array, so the video key decides and the
    // flag is true. A video key outside content is ignored.
    stub.on("GET", "/api/courses/c1/lessons", StubReply::json(R"([
        {"id":"blocks","title":"Видео","content":{"blocks":[{"type":"text"},{"type":"video"}]}},
        {"id":"capital","content":{"blocks":[{"type":"Video"}]}},
        {"id":"legacy","content":{"video":null}},
        {"id":"emptyBlocks","content":{"blocks":[],"video":{}}},
        {"id":"mixedBlocks","content":{"blocks":[{"type":"text"},"video"],"video":1}},
        {"id":"noContent","video":{}},
        {"id":"contentText","content":"video"}
    ])"));
    const auto out = await(Api::courseLessons(QStringLiteral("c1"), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    // None of these lessons has a position, so the stable sort leaves them in the order of the
    // reply.
    const QList<Models::ClientLesson> want = {
        {QStringLiteral("blocks"), QStringLiteral("Видео"), true, 0},
        {QStringLiteral("capital"), QStringLiteral("Урок"), false, 0},
        {QStringLiteral("legacy"), QStringLiteral("Урок"), true, 0},
        {QStringLiteral("emptyBlocks"), QStringLiteral("Урок"), false, 0},
        {QStringLiteral("mixedBlocks"), QStringLiteral("Урок"), true, 0},
        {QStringLiteral("noContent"), QStringLiteral("Урок"), false, 0},
        {QStringLiteral("contentText"), QStringLiteral("Урок"), false, 0},
    };
    EXPECT_EQ(*out.value, want);
}

TEST_F(StudentLearning, LessonsFailuresAreThrown)
{
    // Unlike the course list, an unreadable body is an error here, so a broken reply cannot pass
    // for a course without lessons.
    stub.on("GET", "/api/courses/c1/lessons", StubReply::json("<html>"));
    auto out = await(Api::courseLessons(QStringLiteral("c1"), QStringLiteral("tk")));
    EXPECT_TRUE(out.failedWith<Lumera::JsonError>());
    // The body is a valid empty list, which shows that the status alone makes the call fail.
    stub.on("GET", "/api/courses/c1/lessons", StubReply::json("[]", 404));
    out = await(Api::courseLessons(QStringLiteral("c1"), QStringLiteral("tk")));
    EXPECT_EQ(out.errorText, QStringLiteral("Ошибка сервера (404)"));
}

TEST_F(StudentLearning, AccessCheckAnswers)
{
    // answered tells "no usable answer" apart from "access denied". When it is false, the fields
    // after it are not compared.
    struct Case {
        QByteArray body;
        int status;
        bool answered;
        bool hasAccess;
        std::optional<QString> reason;
        std::optional<QDateTime> unlocksAt;
    };
    // Access is open when hasAccess is missing or null. The numbers 0 and 1 stand for false and
    // true, but 2 and the texts "true" and "false" give no answer. The reason is the first entry
    // of an array of strings; ["a",2] and a bare string give none. unlocksAt needs a time as well
    // as a date, and 09:00+03:00 equals 06:00Z. A status of 403 or 500 voids even a well-formed
    // body.
    const Case cases[] = {
        {"{}", 200, true, true, {}, {}},
        {R"({"hasAccess":false,"reasons":["Урок откроется по расписанию","второй"],"unlocksAt":"2024-05-01T06:00:00.250Z"})",
         200, true, false, QStringLiteral("Урок откроется по расписанию"), utc("2024-05-01T06:00:00.250Z")},
        {R"({"hasAccess":0,"reasons":[],"unlocksAt":"2024-05-01T09:00:00+03:00"})", 200, true, false, {},
         utc("2024-05-01T06:00:00Z")},
        {R"({"hasAccess":1,"reasons":["a",2],"unlocksAt":"2024-05-01"})", 200, true, true, {}, {}},
        {R"({"hasAccess":null,"reasons":"закрыт"})", 200, true, true, {}, {}},
        {R"({"hasAccess":true,"unlocksAt":"2024-05-01T06:00:00Z"})", 200, true, true, {}, utc("2024-05-01T06:00:00Z")},
        // Answers that do not say whether the lesson is open are no answer at all.
        {R"({"hasAccess":"false"})", 200, false, false, {}, {}},
        {R"({"hasAccess":"true"})", 200, false, false, {}, {}},
        {R"({"hasAccess":2})", 200, false, false, {}, {}},
        {R"({"hasAccess":false})", 403, false, false, {}, {}},
        {R"({"hasAccess":true})", 500, false, false, {}, {}},
        {R"([{"hasAccess":true}])", 200, false, false, {}, {}},
        {"true", 200, false, false, {}, {}},
        {"<html>", 200, false, false, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString() + " " + std::to_string(c.status));
        stub.on("GET", "/api/lessons/l1/access-check", StubReply::json(c.body, c.status));
        const auto out = await(Api::lessonAccessCheck(QStringLiteral("l1"), QStringLiteral("u1"), QStringLiteral("s1"),
                                                      QStringLiteral("tk")));
        ASSERT_TRUE(out.ok()) << "never throws: " << out.errorText.toStdString();
        // Two layers are checked in turn: the call itself must finish without an error, and only
        // then does the optional inside say whether there was an answer.
        ASSERT_EQ(out.value->has_value(), c.answered);
        if (!c.answered)
            continue;
        const Api::LessonAccess &a = **out.value;
        EXPECT_EQ(a.hasAccess, c.hasAccess);
        EXPECT_EQ(a.reason, c.reason);
        EXPECT_EQ(a.unlocksAt, c.unlocksAt);
    }
}

TEST_F(StudentLearning, AccessCheckQueryAndTransport)
{
    stub.on("GET", "/api/lessons/l%201/access-check", StubReply::json("{}"));
    struct Case { std::optional<QString> stream; QByteArray target; };
    // A null QString leaves streamId out just as nullopt does, so no empty parameter is sent. The
    // plus in u+1 must become %2B, since a raw plus in a query is often read as a space. Cyrillic
    // goes out as percent-encoded UTF-8.
    const Case cases[] = {
        {std::nullopt, "/api/lessons/l%201/access-check?userId=u%2B1"},
        {QString(), "/api/lessons/l%201/access-check?userId=u%2B1"},
        {QStringLiteral("поток 1"), "/api/lessons/l%201/access-check?userId=u%2B1&streamId=%D0%BF%D0%BE%D1%82%D0%BE%D0%BA%201"},
    };
    for (const auto &c : cases) {
        const auto out = await(Api::lessonAccessCheck(QStringLiteral("l 1"), QStringLiteral("u+1"), c.stream, QStringLiteral("tk")));
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(stub.last().target, c.target);
        EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
    }

    // A connection dropped without a reply also ends as an empty optional, not as an error, so the
    // caller handles it like an unusable body.
    StubReply hang;
    hang.hangUp = true;
    stub.on("GET", "/api/lessons/l1/access-check", hang);
    const auto out = await(Api::lessonAccessCheck(QStringLiteral("l1"), QStringLiteral("u1"), std::nullopt, QStringLiteral("tk")));
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(out.value->has_value());
}

// A completion the service did not record is reported, never passed off as done.
TEST_F(StudentLearning, CompletionReportsWhetherItWasRecorded)
{
    stub.on("POST", "/api/lesson-progress/l%2F1/complete", StubReply::json(R"({"ok":true})"));
    auto out = await(Api::completeLesson(QStringLiteral("l/1"), QStringLiteral("u1"), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(*out.value);
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
    EXPECT_EQ(stub.last().header("content-type"), "application/json");
    // Comparing parsed objects keeps the check independent of whitespace in the sent JSON, and it
    // also fails if a further key is sent.
    EXPECT_EQ(QJsonDocument::fromJson(stub.last().body).object(), (QJsonObject{{"userId", "u1"}}));

    // A refusal is an ordinary false, and the service's message is not passed on.
    stub.on("POST", "/api/lesson-progress/l%2F1/complete", StubReply::json(R"({"message":"закрыт"})", 403));
    out = await(Api::completeLesson(QStringLiteral("l/1"), QStringLiteral("u1"), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << "never throws";
    EXPECT_FALSE(*out.value);

    // An unreachable service: a port nobody listens on.
    quint16 port;
    {
        // The inner scope matters: the server picks a port that was free, and its destructor gives
        // it up before the call, so the connection should be refused.
        StubServer gone;
        port = gone.port();
    }
    // Only baseURL changes in the copy, so the other settings stay as they were. Once it is set,
    // calls no longer reach the stub, which is why this step comes after the checks that use it.
    Lumera::Config c = Lumera::Config::instance();
    c.baseURL = QStringLiteral("http://127.0.0.1:%1").arg(port);
    Lumera::Config::set(c);
    out = await(Api::completeLesson(QStringLiteral("l1"), QStringLiteral("u1"), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(*out.value);
}
