// The homework client against the scripted stub: which calls read the status,
// the request shape, the multipart body byte for byte and the failure texts.
#include "Await.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "api/AssignmentsApi.h"

#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Adds nothing to StubApiTest but the suite name. Without a constructor argument the slug sent is
// "test-school", as the first test checks.
class Assignments : public StubApiTest {
};

// Reads the boundary out of the request, because it differs from call to call and the expected
// bodies must be built around it. A wrong prefix is recorded as a failure but does not stop the
// test.
QByteArray boundaryOf(const Httpd::Request &req)
{
    const QByteArray type = req.header("content-type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    EXPECT_TRUE(type.startsWith(prefix)) << type.toStdString();
    return type.mid(prefix.size());
}

// Checks the error's type before handing back its text, so a matching text under another error
// type still fails. The check is an EXPECT, so the caller's comparison runs either way.
template<typename T>
QString failureText(const Outcome<T> &out)
{
    // The word "template" is required because the type of out depends on T; without it "<" would
    // be read as less-than.
    EXPECT_TRUE(out.template failedWith<AssignmentsApi::Failure>()) << out.errorText.toStdString();
    return out.errorText;
}

} // namespace

// Reads go by the body alone: whatever the status, a usable body gives its content and an unusable
// one gives an empty result, and both are ok().
TEST_F(Assignments, ReadsIgnoreTheStatusAndNeverFail)
{
    struct Case { int status; QByteArray body; int count; };
    // One bad element empties the whole list: the fourth case has a usable "e1" beside an item
    // without an id and expects 0, not 1. In the second case both items have ids, so the count is
    // 2 in spite of the 404.
    const Case cases[] = {
        {500, R"({"items":[]})", 0},
        {404, R"({"items":[{"id":"e1"},{"id":"e2","task":{"id":"t","title":"Т"}}]})", 2},
        {200, "<html>Ошибка</html>", 0},
        {200, R"({"items":[{"id":"e1"},{"task":null}]})", 0},
        {200, "[]", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // The id "l/1 x" has to stay one path segment, so its slash is sent as %2F and its space
        // as %20. A bare slash would make a different path.
        stub.on("GET", "/api/lessons/l%2F1%20x/tasks", StubReply::json(c.body, c.status));
        const auto out = await(AssignmentsApi::lessonTasks(QStringLiteral("l/1 x"), QStringLiteral("tk")));
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(out.value->size(), c.count);
        EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
        EXPECT_EQ(stub.last().header("x-school-slug"), "test-school");
        EXPECT_FALSE(stub.last().hasHeader("accept"));
    }

    // A 403 with a full body still gives the assignment. The value is an optional inside the
    // outcome, so both levels are asserted before it is dereferenced.
    stub.on("GET", "/api/assignments/t1", StubReply::json(R"({"id":"t1","title":"Т"})", 403));
    auto d = await(AssignmentsApi::detail(QStringLiteral("t1"), QString()));
    ASSERT_TRUE(d.ok());
    ASSERT_TRUE(d.value->has_value());
    EXPECT_EQ((*d.value)->title, QStringLiteral("Т"));
    EXPECT_EQ(stub.last().header("authorization"), "Bearer");  // "Bearer " trimmed by the stub
    EXPECT_TRUE(stub.last().hasHeader("authorization"));

    // This reply takes the place of the 403 one on the same path. Without a title the body does
    // not make an assignment, yet the call is ok() with nothing in it.
    stub.on("GET", "/api/assignments/t1", StubReply::json(R"({"id":"t1"})"));
    d = await(AssignmentsApi::detail(QStringLiteral("t1"), QString()));
    ASSERT_TRUE(d.ok());
    EXPECT_FALSE(d.value->has_value());

    stub.on("GET", "/api/assignments/t1/mask-config",
            StubReply::json(R"({"questions":[{"id":"q","type":"text","questionText":"?"}]})", 500));
    const auto m = await(AssignmentsApi::maskConfig(QStringLiteral("t1"), QStringLiteral("tk")));
    ASSERT_TRUE(m.ok());
    ASSERT_TRUE(m.value->has_value());
    EXPECT_EQ((*m.value)->questions->size(), 1);

    // Even a dropped connection is ok() with no value here, whereas submit() reports the same
    // hang-up as a TransportError.
    StubReply gone;
    gone.hangUp = true;
    stub.on("GET", "/api/assignments/t2/mask-config", gone);
    const auto m2 = await(AssignmentsApi::maskConfig(QStringLiteral("t2"), QStringLiteral("tk")));
    ASSERT_TRUE(m2.ok());
    EXPECT_FALSE(m2.value->has_value());
}

// Unlike the reads above, the queue must tell an empty list from a failed load, so a 201 or a 204
// is refused as well and the status appears in the text.
TEST_F(Assignments, ReviewQueueNeedsExactly200)
{
    // A count of -1 marks a row that must fail; error then holds the exact text.
    struct Case { int status; QByteArray body; int count; QString error; };
    const Case cases[] = {
        {200, R"({"items":[]})", 0, {}},
        {200, R"({"items":[{"id":"s","assignmentId":"a","assignmentTitle":"Т"}]})", 1, {}},
        {201, R"({"items":[]})", -1, QStringLiteral("Не удалось загрузить задания (201)")},
        {204, "", -1, QStringLiteral("Не удалось загрузить задания (204)")},
        {500, R"({"items":[]})", -1, QStringLiteral("Не удалось загрузить задания (500)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        stub.on("GET", "/api/lms/education-center/submissions", StubReply::json(c.body, c.status));
        const auto out = await(AssignmentsApi::reviewQueue(QStringLiteral("tk")));
        if (c.count >= 0) {
            ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
            EXPECT_EQ(out.value->size(), c.count);
        } else {
            EXPECT_EQ(failureText(out), c.error);
        }
    }
    // Under an accepted status the whole body must decode: a top-level array, plain text, a null
    // title and a score sent as the string "5" each give a JsonError instead of a shorter list.
    for (const QByteArray &body : {QByteArray("[]"), QByteArray("oops"),
                                  QByteArray(R"({"items":[{"id":"s","assignmentId":"a","assignmentTitle":null}]})"),
                                  QByteArray(R"({"items":[{"id":"s","assignmentId":"a","assignmentTitle":"Т","score":"5"}]})")}) {
        SCOPED_TRACE(body.toStdString());
        stub.on("GET", "/api/lms/education-center/submissions", StubReply::json(body));
        const auto out = await(AssignmentsApi::reviewQueue(QStringLiteral("tk")));
        EXPECT_TRUE(out.failedWith<Lumera::JsonError>()) << out.errorText.toStdString();
        EXPECT_FALSE(out.errorText.isEmpty());
    }
}

// Both 200 and 204 count as saved; 302 and 422 are refused with the status in the text.
TEST_F(Assignments, Grade)
{
    struct Case { int status; QString error; };
    const Case cases[] = {
        {200, {}},
        {204, {}},
        {422, QStringLiteral("Не удалось сохранить оценку (422)")},
        {302, QStringLiteral("Не удалось сохранить оценку (302)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        stub.on("PATCH", "/api/lms/education-center/submissions/s%2F1/grade", StubReply::json("{}", c.status));
        const auto out = await(AssignmentsApi::grade(QStringLiteral("s/1"), QStringLiteral("failed"), QString(),
                                                     QStringLiteral("tk")));
        if (c.error.isEmpty())
            EXPECT_TRUE(out.ok()) << out.errorText.toStdString();
        else
            EXPECT_EQ(failureText(out), c.error);
        // The request must not depend on the reply, so its body is checked in every round, refused
        // ones included.
        const auto sent = QJsonDocument::fromJson(stub.last().body).object();
        EXPECT_EQ(sent.size(), 2);
        EXPECT_EQ(sent.value("status").toString(), QStringLiteral("failed"));
        // toString() gives an empty string for a null or missing value too, so it is isString()
        // that proves a null QString goes out as "".
        EXPECT_TRUE(sent.value("feedback").isString());
        EXPECT_EQ(sent.value("feedback").toString(), QString());
        EXPECT_EQ(stub.last().header("content-type"), "application/json");
    }
}

// Quotes and line breaks in a file's name or type must not end a header early or add a header line
// to the part.
TEST_F(Assignments, SubmitBodyByteForByteWithAHostileFileName)
{
    stub.on("POST", "/api/assignments/t%201/submit", StubReply::json("{}", 201));
    QVariantMap answers;
    answers.insert(QStringLiteral("q1"), QVariantMap{{QStringLiteral("value"), QStringLiteral("да")}});
    // The length 6 is given because the data holds a zero byte, at which the constructor without a
    // length would stop.
    const QList<AssignmentsApi::UploadFile> files{
        {QStringLiteral("фото\".jpg\r\nContent-Type: text/html"), QStringLiteral("image/jpeg"), QByteArray("\xFF\xD8\r\n\x00x", 6)},
        {QStringLiteral("b.png"), QStringLiteral("image/png\r\nX-Evil: 1"), QByteArray("PNG")},
    };
    const auto out = await(AssignmentsApi::submit(QStringLiteral("t 1"), answers, files, QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();

    const QByteArray b = boundaryOf(stub.last());
    EXPECT_TRUE(b.startsWith("Orvello-"));
    // "Orvello-" takes 8 characters, which leaves 36 for the part that varies.
    EXPECT_EQ(b.size(), 8 + 36);
    // Uppercasing everything and restoring the prefix must give the same text, so the varying part
    // holds no lowercase letters.
    EXPECT_EQ(b, b.toUpper().replace("ORVELLO-", "Orvello-"));
    // The order is fixed: textAnswer, links, then the files, which share one field name. In a file
    // name the quote becomes %22 and CR LF become %0D%0A, while Cyrillic stays as UTF-8. In a type
    // CR and LF are dropped, which joins "image/png" and "X-Evil: 1" into one harmless-looking
    // value on a single line.
    const QByteArray expected =
        "--" + b + "\r\nContent-Disposition: form-data; name=\"textAnswer\"\r\n\r\n"
        + QStringLiteral(R"({"q1":{"value":"да"}})").toUtf8() + "\r\n"
        "--" + b + "\r\nContent-Disposition: form-data; name=\"links\"\r\n\r\n[]\r\n"
        "--" + b + "\r\nContent-Disposition: form-data; name=\"files\"; filename=\""
        + QStringLiteral("фото").toUtf8() + "%22.jpg%0D%0AContent-Type: text/html\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n" + QByteArray("\xFF\xD8\r\n\x00x", 6) + "\r\n"
        "--" + b + "\r\nContent-Disposition: form-data; name=\"files\"; filename=\"b.png\"\r\n"
        "Content-Type: image/pngX-Evil: 1\r\n\r\nPNG\r\n"
        "--" + b + "--\r\n";
    EXPECT_EQ(stub.last().body, expected);
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");

    // No files: two text parts and the closing line; a new boundary each call.
    const auto again = await(AssignmentsApi::submit(QStringLiteral("t 1"), {}, {}, QStringLiteral("tk")));
    ASSERT_TRUE(again.ok());
    const QByteArray b2 = boundaryOf(stub.last());
    EXPECT_NE(b2, b);
    // An empty map is written as {} and the links as []; neither part is left out.
    EXPECT_EQ(stub.last().body,
              "--" + b2 + "\r\nContent-Disposition: form-data; name=\"textAnswer\"\r\n\r\n{}\r\n"
              "--" + b2 + "\r\nContent-Disposition: form-data; name=\"links\"\r\n\r\n[]\r\n"
              "--" + b2 + "--\r\n");
}

TEST_F(Assignments, SubmitAnswersThatAreNotJsonAndRefusedStatuses)
{
    // NaN and a date have no JSON form here, so a map holding just one of them becomes {}.
    // Numbers, strings and booleans in a list keep their types.
    EXPECT_EQ(AssignmentsApi::answerText({{QStringLiteral("n"), std::nan("")}}), QStringLiteral("{}"));
    EXPECT_EQ(AssignmentsApi::answerText({{QStringLiteral("d"), QDate(2024, 1, 1)}}), QStringLiteral("{}"));
    EXPECT_EQ(AssignmentsApi::answerText({{QStringLiteral("l"), QVariantList{1, QStringLiteral("x"), true}}}),
              QStringLiteral(R"({"l":[1,"x",true]})"));

    // 300 is the first status past the 2xx range, while 201 was accepted above. The NaN answer
    // does not stop the call: the request still goes out, with {} as its text.
    stub.on("POST", "/api/assignments/t/submit", StubReply::json("{}", 300));
    const auto out = await(AssignmentsApi::submit(QStringLiteral("t"), {{QStringLiteral("n"), std::nan("")}}, {},
                                                  QStringLiteral("tk")));
    EXPECT_EQ(failureText(out), QStringLiteral("Сервер не принял отчёт (300)"));
    EXPECT_TRUE(stub.last().body.contains("name=\"textAnswer\"\r\n\r\n{}\r\n"));

    // For a write a lost connection is an error, since the caller cannot know whether the report
    // arrived.
    StubReply gone;
    gone.hangUp = true;
    stub.on("POST", "/api/assignments/t/submit", gone);
    const auto lost = await(AssignmentsApi::submit(QStringLiteral("t"), {}, {}, QStringLiteral("tk")));
    EXPECT_TRUE(lost.failedWith<Lumera::TransportError>()) << lost.errorText.toStdString();
}
