// The request pipeline against a real HTTP stub on loopback.
#include "Await.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "api/Api.h"
#include "api/Readers.h"
#include "base/Config.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// The slug given to the base class is the one the tests expect back in the x-school-slug header.
class Pipeline : public StubApiTest {
protected:
    Pipeline() : StubApiTest(QStringLiteral("mama-school")) {}
};

// Hands back the response whatever its status, because nothing here calls ensureOK; tests that
// judge status codes themselves depend on that. The path is taken by value so that the coroutine
// frame owns it while the call is suspended. An error thrown by Api::request lands in the awaited
// outcome rather than in the test body.
QCoro::Task<Api::Response> get(QString path, std::optional<QString> token)
{
    co_return co_await Api::send(Api::request(path, token));
}

// Adds the two steps a typical caller makes after sending: the status test, then the parsing. The
// order matters, since a 302 with an empty body must be reported by its status and not as bad
// JSON.
QCoro::Task<QJsonObject> getObject(QString path)
{
    const Api::Response r = co_await Api::send(Api::request(path, QStringLiteral("t")));
    Api::ensureOK(r);
    co_return Api::parseObject(r.body);
}

} // namespace

TEST_F(Pipeline, HeadersFollowTheToken)
{
    stub.on("GET", "/api/x", StubReply::json("{}"));
    ASSERT_TRUE(await(get(QStringLiteral("/api/x"), std::nullopt)).ok());
    ASSERT_TRUE(await(get(QStringLiteral("/api/x"), QString())).ok());
    ASSERT_TRUE(await(get(QStringLiteral("/api/x"), QStringLiteral("abc+/="))).ok());
    // The indexes 0 to 2 below rely on this count, so a mismatch has to stop the test here.
    ASSERT_EQ(stub.requests().size(), 3);

    const auto &none = stub.requests()[0];
    EXPECT_FALSE(none.hasHeader("authorization"));
    EXPECT_EQ(none.header("x-school-slug"), "mama-school");
    EXPECT_EQ(none.method, "GET");

    // An absent token and an empty one are different inputs: nullopt sends no Authorization header
    // at all, an empty string still sends one.
    EXPECT_TRUE(stub.requests()[1].hasHeader("authorization"));
    // The characters +, / and = occur in base64 tokens and must go out as they are, without
    // percent encoding.
    EXPECT_EQ(stub.requests()[2].header("authorization"), "Bearer abc+/=");
}

TEST_F(Pipeline, EmptyTokenSendsBearerAndABlank)
{
    stub.on("GET", "/api/raw", StubReply::json("{}"));
    ASSERT_TRUE(await(get(QStringLiteral("/api/raw"), QString())).ok());
    // Compared in the raw head because the blank after Bearer is the whole point: the value ends
    // right after it, at the line break.
    EXPECT_TRUE(stub.last().rawHead.contains("\r\nAuthorization: Bearer \r\n")) << stub.last().rawHead.toStdString();
}

TEST_F(Pipeline, StatusTest)
{
    struct Case { int status; bool pass; };
    // The values sit on both sides of each edge of the 2xx range: 199 and 300 fail while 200 and
    // 299 pass. 304 counts as a failure too, although it is not an error in HTTP terms.
    const Case cases[] = {{200, true}, {204, true}, {299, true}, {199, false}, {300, false},
                          {304, false}, {401, false}, {500, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        Api::Response r;
        r.status = c.status;
        if (c.pass) {
            EXPECT_NO_THROW(Api::ensureOK(r));
        } else {
            // Caught by hand instead of with EXPECT_THROW, since the message has to be looked at
            // as well as the type.
            try {
                Api::ensureOK(r);
                ADD_FAILURE() << "no throw";
            } catch (const Api::ApiError &e) {
                // The user sees the status inside the text, so 401 reads "Ошибка сервера (401)".
                EXPECT_EQ(e.message(), QStringLiteral("Ошибка сервера (%1)").arg(c.status));
            }
        }
    }
    // A response that was never filled from HTTP carries the status -1, as the message below
    // shows. It lies outside 200 to 299, so an untouched response can't pass for a success.
    Api::Response notHttp;
    try {
        Api::ensureOK(notHttp);
        ADD_FAILURE();
    } catch (const Api::ApiError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка сервера (-1)"));
    }
}

TEST_F(Pipeline, StatusesOverTheWire)
{
    // 199 from the table above is left out here: HTTP treats 1xx as interim answers, so it can't
    // stand as the final status of a call.
    for (int status : {200, 204, 299, 300, 304, 401, 500}) {
        SCOPED_TRACE(status);
        // HTTP allows no body with 204 and 304. Bytes sent after such a head could be taken for
        // the start of the next answer on a kept connection.
        stub.on("GET", "/api/s", StubReply::json(status == 204 || status == 304 ? QByteArray() : "{}", status));
        const auto out = await(get(QStringLiteral("/api/s"), QStringLiteral("t")));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        // Sending reports 401 or 500 as an ordinary value. Turning a status into an error is left
        // to ensureOK, so callers that skip it must look at the status themselves.
        EXPECT_EQ(out.value->status, status);
    }
}

TEST_F(Pipeline, PostJsonErrors)
{
    // An empty want marks the case that must succeed; otherwise it is the exact error text.
    struct Case { QByteArray body; int status; QString want; };
    // The server's own words are shown only when "message" is a string. A list under that key, a
    // body that is no JSON, or another key such as "error" falls back to the status, as in "Ошибка
    // (422)". The last case shows that a 2xx answer with no body is still a success, so the body
    // must not be parsed as a condition for it.
    const Case cases[] = {
        {R"({"message":"Нельзя удалить"})", 422, QStringLiteral("Нельзя удалить")},
        {R"({"message":["a","b"]})", 422, QStringLiteral("Ошибка (422)")},
        {"<html>oops</html>", 422, QStringLiteral("Ошибка (422)")},
        {R"({"error":"x"})", 500, QStringLiteral("Ошибка (500)")},
        {"", 201, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want.toStdString());
        // The same route is registered anew for each case, and the newest reply has to win for the
        // expectations to hold.
        stub.on("POST", "/api/w", StubReply::json(c.body, c.status));
        const auto out = await(Api::postJSON(QStringLiteral("/api/w"), QJsonObject{{"a", 1}, {"b", "ё"}}, QString()));
        if (c.want.isEmpty()) {
            EXPECT_TRUE(out.ok()) << out.errorText.toStdString();
        } else {
            EXPECT_TRUE(out.failedWith<Api::ApiError>());
            EXPECT_EQ(out.errorText, c.want);
        }
        // The request is checked for the failing cases too, since what is sent must not depend on
        // how the server answers.
        const auto &req = stub.last();
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.header("content-type"), "application/json");
        EXPECT_TRUE(req.hasHeader("authorization"));
        // Compared as parsed objects, so the order of the keys and the way "ё" is escaped play no
        // part.
        EXPECT_EQ(QJsonDocument::fromJson(req.body).object(), (QJsonObject{{"a", 1}, {"b", "ё"}}));
        // No key or value in the body has a blank in it, so any blank found would come from
        // indented formatting.
        EXPECT_FALSE(req.body.contains(' ')) << "compact JSON";
    }
}

TEST_F(Pipeline, PathSegmentsAndQueryValuesAreEncoded)
{
    // The fallback answers whatever path arrives, so an encoding mistake shows up in the target
    // comparison below instead of as an unknown route.
    stub.fallback([](const Httpd::Request &) { return StubReply::json("{}"); });
    // Each variable part is encoded on its own before joining. Encoding the joined path instead
    // could not tell the slash inside "a/b c" from the slashes that separate segments.
    const QString path = QStringLiteral("/api/crm/clients/") + Api::segment(QStringLiteral("a/b c"))
        + QStringLiteral("/tags/") + Api::segment(QStringLiteral("#x"));
    // In a query value & and = would split the pair and + is commonly decoded as a blank, so
    // "x&y=z+1" has to travel as x%26y%3Dz%2B1. The pairs keep the order in which they are given.
    const QString full = Api::withQuery(path, {{QStringLiteral("q"), QStringLiteral("x&y=z+1")},
                                               {QStringLiteral("tag"), QStringLiteral("избранное")}});
    ASSERT_TRUE(await(get(full, QStringLiteral("t"))).ok());
    EXPECT_EQ(stub.last().target,
              "/api/crm/clients/a%2Fb%20c/tags/%23x?q=x%26y%3Dz%2B1&tag=%D0%B8%D0%B7%D0%B1%D1%80%D0%B0%D0%BD%D0%BD%D0%BE%D0%B5");
    // Counting from zero, api, crm and clients come first, so index 3 is the client's segment. Its
    // slash survives only if the target is split before it is decoded.
    EXPECT_EQ(stub.last().decodedSegments().value(3), QStringLiteral("a/b c"));
}

TEST_F(Pipeline, DotSegmentsAreRefused)
{
    // Percent encoding can't protect these two: a dot is an unreserved character, and URL
    // normalising removes dot segments. With ".." as an id, /api/crm/clients/.. would turn into
    // /api/crm/, a different resource, so the call has to fail instead.
    for (const char *dots : {".", ".."})
        EXPECT_THROW(Api::segment(QString::fromLatin1(dots)), Api::ApiError) << dots;
    // Only a segment that is exactly one or two dots has the special meaning. Longer runs of dots
    // and dots inside a name stay usable as ids.
    EXPECT_EQ(Api::segment(QStringLiteral("...")), QStringLiteral("..."));
    EXPECT_EQ(Api::segment(QStringLiteral("a.b")), QStringLiteral("a.b"));
}

TEST_F(Pipeline, FixedPathsAreSentAsQuoted)
{
    stub.fallback([](const Httpd::Request &) { return StubReply::json("{}"); });
    // A path with its query already written in must not be encoded a second time, or its ? and &
    // would become part of the path.
    ASSERT_TRUE(await(get(QStringLiteral("/api/admin/unpaid?since=90d&source=all&limit=500&showFullJourney=true"),
                          QStringLiteral("t"))).ok());
    EXPECT_EQ(stub.last().target, "/api/admin/unpaid?since=90d&source=all&limit=500&showFullJourney=true");
}

TEST_F(Pipeline, MalformedBaseUrlFailsBeforeSending)
{
    Lumera::Config c;
    c.baseURL = QStringLiteral("not a url");
    c.schoolSlug = QStringLiteral("s");
    // From here on requests are built from this configuration instead of the stub's address.
    Lumera::Config::set(c);
    // Api::request is called directly, not awaited, so the error comes out at the call itself.
    EXPECT_THROW(Api::request(QStringLiteral("/api/x"), std::nullopt), Api::ApiError);
    // The same failure inside a coroutine is kept until the task is awaited, so here it is read
    // from the outcome.
    const auto out = await(Api::postJSON(QStringLiteral("/api/x"), {}, QStringLiteral("t")));
    EXPECT_TRUE(out.failedWith<Api::ApiError>());
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(Pipeline, BodyDecoding)
{
    // When fails is set the want column is not looked at.
    struct Case { QByteArray body; bool fails; QJsonObject want; };
    // The line is drawn between invalid JSON and JSON of another shape. An array, a number, a
    // string or null is a valid document and reads as an empty object, while markup, an empty body
    // or "1,2" with text after its first value is an error.
    const Case cases[] = {
        {R"({"a":1})", false, QJsonObject{{"a", 1}}},
        {"[1,2]", false, QJsonObject()},
        {"5", false, QJsonObject()},
        {"\"text\"", false, QJsonObject()},
        {"null", false, QJsonObject()},
        {"<html>", true, {}},
        {"", true, {}},
        {"1,2", true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("GET", "/api/b", StubReply::json(c.body));
        const auto out = await(getObject(QStringLiteral("/api/b")));
        if (c.fails) {
            EXPECT_TRUE(out.failedWith<Lumera::JsonError>()) << out.errorText.toStdString();
            // The two kinds of error must stay apart, so that a handler for ApiError doesn't catch
            // an unreadable body by accident.
            EXPECT_FALSE(out.failedWith<Api::ApiError>());
        } else {
            ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
            EXPECT_EQ(*out.value, c.want);
        }
    }
}

TEST_F(Pipeline, JsonItems)
{
    // With parseError set, count is ignored.
    struct Case { QByteArray body; int status; int count; bool parseError; };
    // One element that is no object empties the whole list: [{"id":1},3] gives 0 items, not 1. A
    // missing or null "items" and a bare array count as an empty list as well. A bare 7 is an
    // error here, though the object parser above takes a bare 5 as an empty object. The 204 case
    // passes the status test and then fails on its empty body.
    const Case cases[] = {
        {R"({"items":[{"id":1},{"id":2}]})", 200, 2, false},
        {R"({"items":[]})", 200, 0, false},
        {R"({"items":[{"id":1},3]})", 200, 0, false},
        {R"({"items":null})", 200, 0, false},
        {R"([{"id":1}])", 200, 0, false},
        {R"({"rows":[{"id":1}]})", 200, 0, false},
        {"", 204, 0, true},
        {"7", 200, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("GET", "/api/items", StubReply::json(c.body, c.status));
        const auto out = await(Api::jsonItems(QStringLiteral("/api/items?old=1"), {{QStringLiteral("page"), QStringLiteral("2")}},
                                              QStringLiteral("t")));
        if (c.parseError) {
            EXPECT_TRUE(out.failedWith<Lumera::JsonError>()) << out.errorText.toStdString();
        } else {
            ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
            EXPECT_EQ(out.value->size(), c.count);
        }
        EXPECT_EQ(stub.last().target, "/api/items?page=2") << "the query replaces the path's own";
    }
    // The body {} would read as an empty list, so getting the error proves that the status is
    // tested before the body is used.
    stub.on("GET", "/api/items", StubReply::json("{}", 401));
    const auto denied = await(Api::jsonItems(QStringLiteral("/api/items"), {}, QStringLiteral("t")));
    EXPECT_EQ(denied.errorText, QStringLiteral("Ошибка сервера (401)"));
    // An empty list of pairs must leave no dangling ? behind the path.
    EXPECT_EQ(stub.last().target, "/api/items");
}

TEST_F(Pipeline, TransportFailuresPassThrough)
{
    // Connection refused: a port nobody listens on.
    QTcpServer probe;
    // Port 0 lets the system choose a free port, so the test doesn't depend on a fixed number.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Read before close(), because a server that is not listening reports port 0.
    const quint16 deadPort = probe.serverPort();
    probe.close();
    Lumera::Config c;
    c.baseURL = QStringLiteral("http://127.0.0.1:%1").arg(deadPort);
    c.schoolSlug = QStringLiteral("s");
    Lumera::Config::set(c);
    auto refused = await(get(QStringLiteral("/api/x"), std::nullopt));
    EXPECT_TRUE(refused.failedWith<Lumera::TransportError>());
    EXPECT_FALSE(refused.failedWith<Api::ApiError>());
    EXPECT_EQ(refused.errorText, QStringLiteral("Сервер недоступен: соединение отклонено"));

    // Time-out: the stub answers after the request's own limit.
    stub.makeCurrent();
    StubReply slow = StubReply::json("{}");
    // Ten times the limit of 200 ms set below, so a slow machine can't let the answer win the
    // race.
    slow.delayMs = 2000;
    stub.on("GET", "/api/slow", slow);
    Api::Request r = Api::request(QStringLiteral("/api/slow"), QStringLiteral("t"));
    r.timeoutMs = 200;
    auto timedOut = await(Api::send(r));
    EXPECT_TRUE(timedOut.failedWith<Lumera::TransportError>()) << timedOut.errorText.toStdString();
    // The wording for this failure is left open, but the user must get some text.
    EXPECT_FALSE(timedOut.errorText.isEmpty());

    // A connection closed without an answer.
    StubReply hang;
    hang.hangUp = true;
    stub.on("GET", "/api/hang", hang);
    auto closed = await(get(QStringLiteral("/api/hang"), std::nullopt));
    EXPECT_TRUE(closed.failedWith<Lumera::TransportError>()) << closed.errorText.toStdString();
}

TEST_F(Pipeline, RedirectsStayWithinTheOrigin)
{
    // A second server listens on its own port. An origin is scheme, host and port together, so
    // this one is foreign even though both run on loopback.
    StubServer other;
    other.on("GET", "/api/steal", StubReply::json(R"({"stolen":true})"));

    StubReply away;
    away.status = 302;
    away.body = "";
    away.headers = {{"Location", other.baseUrl().toUtf8() + "/api/steal"}};
    stub.on("GET", "/api/away", away);

    StubReply home;
    home.status = 307;
    home.body = "";
    // A relative Location is resolved against the address of the request, so it stays in the same
    // origin.
    home.headers = {{"Location", "/api/final?x=1"}};
    stub.on("GET", "/api/home", home);
    stub.on("GET", "/api/final", StubReply::json(R"({"ok":true})"));

    const auto cross = await(get(QStringLiteral("/api/away"), QStringLiteral("secret-token")));
    ASSERT_TRUE(cross.ok());
    // A refused redirect is not an error at this level: the 302 itself is handed back as the
    // answer.
    EXPECT_EQ(cross.value->status, 302);
    EXPECT_TRUE(other.requests().isEmpty()) << "the token must not reach another origin";

    const auto same = await(get(QStringLiteral("/api/home"), QStringLiteral("secret-token")));
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.value->status, 200);
    EXPECT_EQ(stub.last().target, "/api/final?x=1");
    // A redirect that is followed must keep the token, or the second request would go out
    // unauthorised.
    EXPECT_EQ(stub.last().header("authorization"), "Bearer secret-token");

    // Through the status test, the refused redirect is a failure with its status.
    const auto viaCall = await(getObject(QStringLiteral("/api/away")));
    EXPECT_EQ(viaCall.errorText, QStringLiteral("Ошибка сервера (302)"));
}

TEST(Iso, StrictInternetDateTimes)
{
    const QDateTime second(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC);
    struct Case { const char *text; std::optional<QDateTime> want; };
    // The accepted texts name the same second in several zones: 13:20:30+03:00 and 07:20:30-03:00
    // are both 10:20:30 UTC. A fraction counts as a decimal, so .5 is 500 ms and not 5. Refused
    // are a blank or a small t in place of T, a missing zone, a bare date, dates the calendar
    // lacks such as 30 February, a point without digits, and trailing text.
    const Case cases[] = {
        {"2024-05-01T10:20:30.123Z", second.addMSecs(123)},
        {"2024-05-01T10:20:30Z", second},
        {"2024-05-01T13:20:30+03:00", second},
        {"2024-05-01T13:20:30.5+03:00", second.addMSecs(500)},
        {"2024-05-01T07:20:30-03:00", second},
        {"2024-05-01 10:20:30Z", std::nullopt},
        {"2024-05-01T10:20:30", std::nullopt},
        {"2024-05-01", std::nullopt},
        {"", std::nullopt},
        {"2024-13-01T10:20:30Z", std::nullopt},
        {"2024-02-30T10:20:30Z", std::nullopt},
        {"2024-05-01T10:20:30.Z", std::nullopt},
        {"2024-05-01T10:20:30Zjunk", std::nullopt},
        {"2024-05-01t10:20:30Z", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = Api::parseISO(QString::fromUtf8(c.text));
        // Must be an ASSERT: a mismatch would otherwise lead to reading an empty optional below.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->toMSecsSinceEpoch(), c.want->toMSecsSinceEpoch());
        }
    }
    EXPECT_FALSE(Api::parseISO(std::nullopt));
    // The fraction is dropped when going to whole seconds, so both spellings meet at the same
    // second.
    EXPECT_EQ(Api::parseISO(QStringLiteral("2024-05-01T10:20:30.123Z"))->toSecsSinceEpoch(),
              Api::parseISO(QStringLiteral("2024-05-01T10:20:30Z"))->toSecsSinceEpoch());
}

TEST(MediaUrl, Table)
{
    // This test has no stub fixture, so it sets the base address that its expectations are built
    // from.
    Lumera::Config c;
    c.baseURL = QStringLiteral("https://school.example");
    c.schoolSlug = QStringLiteral("s");
    Lumera::Config::set(c);
    struct Case { std::optional<QString> in; std::optional<QString> out; };
    // Surrounding blanks and line breaks are cut first, and a text with nothing left gives no URL.
    // A leading slash puts the school's address in front by plain joining: "//evil.example/a.png"
    // stays on school.example, whereas ordinary URL resolution would take evil.example for the
    // host. Full http and https addresses, and relative paths without a leading slash, are left as
    // they are.
    const Case cases[] = {
        {QStringLiteral("  /media/a.png \n"), QStringLiteral("https://school.example/media/a.png")},
        {QStringLiteral("https://cdn.example/a.png"), QStringLiteral("https://cdn.example/a.png")},
        {QStringLiteral("http://cdn.example/a.png"), QStringLiteral("http://cdn.example/a.png")},
        {QStringLiteral("//evil.example/a.png"), QStringLiteral("https://school.example//evil.example/a.png")},
        {QStringLiteral("media/a.png"), QStringLiteral("media/a.png")},
        {QStringLiteral("   "), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.in.value_or(QStringLiteral("<absent>")).toStdString());
        const auto got = Api::mediaURL(cs.in);
        ASSERT_EQ(got.has_value(), cs.out.has_value());
        if (got) {
            EXPECT_EQ(got->toString(), *cs.out);
        }
    }
    EXPECT_TRUE(Api::mediaURL(QStringLiteral("media/a.png"))->isRelative());
}

TEST(Readers, Numbers)
{
    using namespace Api::Read;
    // The three results differ in how they treat a value that is no number: number gives 0,
    // optNumber gives nothing, and jsonNumber gives nothing for numeric strings as well.
    struct Case { QJsonValue v; double number; std::optional<double> opt; std::optional<double> jsonOnly; };
    // A string counts only if the whole of it is a number with a decimal point: "2e3" is 2000, but
    // "1 500", "1,5" and "15 " with its trailing blank are refused. Booleans count as 1 and 0 in
    // all three readers.
    const Case cases[] = {
        {QJsonValue(1500), 1500, 1500, 1500},
        {QJsonValue(QStringLiteral("1500.00")), 1500, 1500, std::nullopt},
        {QJsonValue(QStringLiteral("2e3")), 2000, 2000, std::nullopt},
        {QJsonValue(true), 1, 1, 1},
        {QJsonValue(false), 0, 0, 0},
        {QJsonValue(QStringLiteral("1 500")), 0, std::nullopt, std::nullopt},
        {QJsonValue(QStringLiteral("1,5")), 0, std::nullopt, std::nullopt},
        {QJsonValue(QStringLiteral(" 15")), 0, std::nullopt, std::nullopt},
        {QJsonValue(QStringLiteral("15 ")), 0, std::nullopt, std::nullopt},
        {QJsonValue(QStringLiteral("")), 0, std::nullopt, std::nullopt},
        {QJsonValue(QStringLiteral("word")), 0, std::nullopt, std::nullopt},
        {QJsonValue(QJsonValue::Null), 0, std::nullopt, std::nullopt},
        {QJsonValue(QJsonValue::Undefined), 0, std::nullopt, std::nullopt},
        {QJsonValue(QJsonObject()), 0, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        // The value is wrapped in an array because a QJsonDocument can only hold an array or an
        // object at its root.
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.v}).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(number(c.v), c.number);
        EXPECT_EQ(optNumber(c.v), c.opt);
        EXPECT_EQ(jsonNumber(c.v), c.jsonOnly);
        EXPECT_EQ(Api::num(c.v), c.number);
    }
}

TEST(Readers, IntegersWholeNumbersAndBooleans)
{
    using namespace Api::Read;
    // integer falls back to 0, whole to nothing.
    struct IntCase { QJsonValue v; int64_t integer; std::optional<int64_t> whole; };
    // integer cuts towards zero, so 2.9 gives 2 and -2.9 gives -2, and it takes numeric strings.
    // 1e300 and "inf" don't fit into 64 bits; converting such a double directly is undefined in
    // C++, so they have to end as 0. wholeNumber refuses strings and anything with a fraction, so
    // it never rounds.
    const IntCase ints[] = {
        {QJsonValue(42), 42, 42},
        {QJsonValue(2.9), 2, std::nullopt},
        {QJsonValue(-2.9), -2, std::nullopt},
        {QJsonValue(QStringLiteral("7")), 7, std::nullopt},
        {QJsonValue(QStringLiteral("7.9")), 7, std::nullopt},
        {QJsonValue(1e300), 0, std::nullopt},
        {QJsonValue(QStringLiteral("inf")), 0, std::nullopt},
        {QJsonValue(true), 1, 1},
        {QJsonValue(QJsonValue::Null), 0, std::nullopt},
    };
    for (const auto &c : ints) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.v}).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(integer(c.v), c.integer);
        EXPECT_EQ(wholeNumber(c.v), c.whole);
    }
    struct BoolCase { QJsonValue v; bool want; };
    // Apart from true itself only the number 1 means true. For 2, "true" and null the answer is
    // the default, which is false when none is passed.
    const BoolCase bools[] = {
        {QJsonValue(true), true}, {QJsonValue(false), false}, {QJsonValue(1), true}, {QJsonValue(0), false},
        {QJsonValue(2), false}, {QJsonValue(QStringLiteral("true")), false}, {QJsonValue(QJsonValue::Null), false},
    };
    for (const auto &c : bools)
        EXPECT_EQ(boolean(c.v), c.want);
    EXPECT_TRUE(boolean(QJsonValue(QStringLiteral("x")), true)) << "a value that is no boolean gives the default the field asks for";
}

TEST(Readers, TextsObjectsAndLists)
{
    using namespace Api::Read;
    const QJsonObject o = QJsonDocument::fromJson(R"({
        "s": "x", "empty": "", "n": 5, "b": true, "nul": null,
        "objs": [{"a":1},{"a":2}], "mixed": [{"a":1}, "str"], "strs": ["a","b"], "strsMixed": ["a", 1],
        "obj": {"k": "v"}, "when": "2024-05-01T10:20:30Z"
    })").object();
    EXPECT_EQ(text(o, "s"), QStringLiteral("x"));
    // A key that is present with an empty text differs from a missing one here; nonEmptyText below
    // treats both as nothing.
    EXPECT_EQ(text(o, "empty"), QString());
    EXPECT_FALSE(text(o, "n"));
    EXPECT_FALSE(text(o, "b"));
    EXPECT_FALSE(text(o, "nul"));
    EXPECT_FALSE(text(o, "missing"));
    EXPECT_EQ(nonEmptyText(o, "s"), QStringLiteral("x"));
    EXPECT_FALSE(nonEmptyText(o, "empty"));
    EXPECT_EQ(objects(o, "objs").size(), 2);
    // As with the items of an answer, one element of the wrong kind empties the list instead of
    // being skipped.
    EXPECT_TRUE(objects(o, "mixed").isEmpty());
    EXPECT_TRUE(objects(o, "s").isEmpty());
    EXPECT_EQ(texts(o, "strs"), (QStringList{"a", "b"}));
    // A mixed list of texts gives no value at all, so a caller can tell it from an empty list.
    EXPECT_FALSE(texts(o, "strsMixed"));
    EXPECT_EQ(object(o, "obj")->value("k").toString(), QStringLiteral("v"));
    EXPECT_FALSE(object(o, "objs"));
    // The number is 2024-05-01T10:20:30Z in seconds since 1970.
    EXPECT_EQ(timestamp(o, "when")->toSecsSinceEpoch(), 1714558830);
    EXPECT_FALSE(timestamp(o, "s"));
}
