// Sign-in, password reset and the own avatar against the stub, and one
// sign-in against the real demo school service.
#include "Await.h"
#include "DemoProcess.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "api/Auth.h"
#include "base/Error.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
// Runs under the slug "mama", which the tests then look for in the request header and in the
// bodies.
class Auth : public StubApiTest {
protected:
    Auth() : StubApiTest(QStringLiteral("mama")) {}
};
} // namespace

// There is no token before sign-in, so the Authorization header must be absent altogether, not
// merely empty.
TEST_F(Auth, LoginSendsTheFullBodyWithoutAuthorization)
{
    stub.on("POST", "/api/auth/login", StubReply::json(R"({"token":"tk","user":{"id":"u1"}})"));
    const auto out = await(Api::login(QStringLiteral(" Anna@Example.ru "), QStringLiteral("p@ss word")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    const auto &req = stub.last();
    EXPECT_FALSE(req.hasHeader("authorization"));
    EXPECT_EQ(req.header("x-school-slug"), "mama");
    EXPECT_EQ(req.header("content-type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(req.body).object();
    // Counting the fields makes an extra one fail too. Of the five, deviceName is only required to
    // be non-empty.
    EXPECT_EQ(body.size(), 5);
    EXPECT_EQ(body.value("email").toString(), QStringLiteral(" Anna@Example.ru ")) << "sent as given";
    EXPECT_EQ(body.value("password").toString(), QStringLiteral("p@ss word"));
    EXPECT_EQ(body.value("slug").toString(), QStringLiteral("mama"));
    EXPECT_FALSE(body.value("deviceName").toString().isEmpty());
    EXPECT_EQ(body.value("deviceType").toString(), QStringLiteral("macos"));
}

// The expected values stand in the order token, role, user id, name.
TEST_F(Auth, LoginMapping)
{
    struct Case { const char *body; Api::LoginResult want; };
    // The role comes from the top level first, then from user, and is "client" when neither has
    // one: the second case gives "admin" although user says "teacher". A value of the wrong type
    // counts as missing, so the id 42 gives an empty user id and the role 5 gives "client". With
    // half a name present, no stray space is left around it.
    const Case cases[] = {
        {R"({"token":"t","user":{"role":"teacher","id":"7","firstName":"Анна","lastName":"Петрова"}})",
         {"t", "teacher", "7", "Анна Петрова"}},
        {R"({"token":"t","role":"admin","user":{"role":"teacher"}})", {"t", "admin", "", ""}},
        {R"({"token":"t"})", {"t", "client", "", ""}},
        {R"({"token":"t","user":{"id":42,"firstName":"Анна"}})", {"t", "client", "", "Анна"}},
        {R"({"token":"t","user":{"lastName":"Петрова"}})", {"t", "client", "", "Петрова"}},
        {R"({"token":"t","user":"nope","role":5})", {"t", "client", "", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        stub.on("POST", "/api/auth/login", StubReply::json(c.body));
        const auto out = await(Api::login(QStringLiteral("a"), QStringLiteral("b")));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(*out.value, c.want);
    }
}

// Separates three kinds of failure: a reply without a usable token, a reply that is not JSON, and
// a refused status.
TEST_F(Auth, LoginFailures)
{
    // want is compared only in rows without jsonError; for the others the error's type is the
    // whole check.
    struct Case { QByteArray body; int status; QString want; bool jsonError; };
    // Under 200 the token must be a non-empty string in an object, so 5, "", an array and a bare
    // string share one message. Text that is not JSON gives a JsonError only under 200; under 500
    // it gives the text with the status. A string message from the service is shown as it is, but
    // a list of messages is not used at sign-in.
    const Case cases[] = {
        {"{}", 200, QStringLiteral("Сервер не вернул токен"), false},
        {R"({"token":5})", 200, QStringLiteral("Сервер не вернул токен"), false},
        {R"({"token":"","user":{"id":"u1"}})", 200, QStringLiteral("Сервер не вернул токен"), false},
        {R"(["token"])", 200, QStringLiteral("Сервер не вернул токен"), false},
        {"\"tk\"", 200, QStringLiteral("Сервер не вернул токен"), false},
        {"<html>", 200, QString(), true},
        {R"({"message":"Неверный пароль"})", 401, QStringLiteral("Неверный пароль"), false},
        {R"({"message":["a","b"]})", 400, QStringLiteral("Ошибка входа (400)"), false},
        {"<html>down</html>", 500, QStringLiteral("Ошибка входа (500)"), false},
        {"", 401, QStringLiteral("Ошибка входа (401)"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("POST", "/api/auth/login", StubReply::json(c.body, c.status));
        const auto out = await(Api::login(QStringLiteral("a"), QStringLiteral("b")));
        ASSERT_FALSE(out.ok());
        if (c.jsonError) {
            EXPECT_TRUE(out.failedWith<Lumera::JsonError>());
        } else {
            EXPECT_TRUE(out.failedWith<Api::ApiError>());
            EXPECT_EQ(out.errorText, c.want);
        }
    }
}

// The two calls get the same replies because they treat them alike and differ only in their own
// fallback text.
TEST_F(Auth, PasswordResetPair)
{
    struct Case { QByteArray body; int status; QString requestWant; QString resetWant; };
    // A list of strings is joined with ", ", unlike at sign-in. An empty message is kept, so the
    // error text is empty and no fallback replaces it. A list holding a number is not usable and
    // gives the fallback with the status.
    const Case cases[] = {
        {"{}", 200, QString(), QString()},
        {R"({"message":["Код неверен","Код устарел"]})", 400, QStringLiteral("Код неверен, Код устарел"),
         QStringLiteral("Код неверен, Код устарел")},
        {R"({"message":""})", 400, QString(), QString()},
        {R"({"message":[1]})", 400, QStringLiteral("Не удалось отправить письмо (400)"),
         QStringLiteral("Не удалось сменить пароль (400)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("POST", "/api/auth/request-password-reset-code", StubReply::json(c.body, c.status));
        stub.on("POST", "/api/auth/reset-password-code", StubReply::json(c.body, c.status));
        const auto req = await(Api::requestPasswordReset(QStringLiteral("a@b.ru")));
        const auto reset = await(Api::resetPassword(QStringLiteral("a@b.ru"), QStringLiteral("123456"), QStringLiteral("newpass")));
        const bool success = c.status == 200;
        EXPECT_EQ(req.ok(), success);
        EXPECT_EQ(reset.ok(), success);
        if (!success) {
            EXPECT_TRUE(req.failedWith<Api::ApiError>());
            EXPECT_EQ(req.errorText, c.requestWant);
            EXPECT_EQ(reset.errorText, c.resetWant);
        }
    }
    // A gateway's status is no answer of the service: the write may be with
    // it, so it is a gateway's failure (an unknown outcome), never its words.
    for (const QByteArray &body : {QByteArray(), QByteArray(R"({"message":"Bad Gateway"})")}) {
        // 502 and 524 both count as a gateway's status, with or without a message in the body. The
        // error's type is what tells them apart from the 400 above, which gave an ApiError.
        stub.on("POST", "/api/auth/request-password-reset-code", StubReply::json(body, 502));
        stub.on("POST", "/api/auth/reset-password-code", StubReply::json(body, 524));
        const auto req = await(Api::requestPasswordReset(QStringLiteral("a@b.ru")));
        const auto reset = await(Api::resetPassword(QStringLiteral("a@b.ru"), QStringLiteral("123456"), QStringLiteral("newpass")));
        EXPECT_TRUE(req.failedWith<Lumera::TransportError>()) << req.errorText.toStdString();
        EXPECT_TRUE(reset.failedWith<Lumera::TransportError>()) << reset.errorText.toStdString();
    }
    // The stub has kept the requests of both loops. They all carried the same arguments, so
    // looking at the last one is enough.
    const auto bodies = stub.requestsTo("/api/auth/reset-password-code");
    // back() on an empty list is undefined, so the test has to stop here if nothing was recorded.
    ASSERT_FALSE(bodies.isEmpty());
    EXPECT_FALSE(bodies.back().hasHeader("authorization"));
    // Comparing whole objects also catches an extra field. The parentheses around QJsonObject keep
    // the commas inside its braces from splitting the macro's arguments.
    EXPECT_EQ(QJsonDocument::fromJson(bodies.back().body).object(),
              (QJsonObject{{"email", "a@b.ru"}, {"slug", "mama"}, {"code", "123456"}, {"password", "newpass"}}));
    EXPECT_EQ(QJsonDocument::fromJson(stub.requestsTo("/api/auth/request-password-reset-code").back().body).object(),
              (QJsonObject{{"email", "a@b.ru"}, {"slug", "mama"}}));
}

// A missing avatar is not an error: the outcome is ok() in every row, and the optional inside says
// whether there is an address.
TEST_F(Auth, OwnAvatar)
{
    struct Case { QByteArray body; int status; int delayMs; std::optional<QString> want; };
    // Relative addresses are completed with the stub's own, so the expected values have to be
    // built from it at run time.
    const QString base = stub.baseUrl();
    // A path gets exactly one slash after the base whether or not it starts with one, and a full
    // https address is left alone. The status is ignored, so the 500 with a good body still gives
    // an address. An empty string, a number, a missing field and a body that is not JSON all give
    // no value.
    const Case cases[] = {
        {R"({"user":{"avatarUrl":"/uploads/a.png"}})", 200, 0, base + QStringLiteral("/uploads/a.png")},
        {R"({"user":{"avatarUrl":"uploads/a.png"}})", 200, 0, base + QStringLiteral("/uploads/a.png")},
        {R"({"user":{"avatarUrl":"https://cdn.example/a.png"}})", 200, 0, QStringLiteral("https://cdn.example/a.png")},
        {R"({"user":{"avatarUrl":"/uploads/b.png"}})", 500, 0, base + QStringLiteral("/uploads/b.png")},
        {R"({"user":{"avatarUrl":""}})", 200, 0, std::nullopt},
        {R"({"user":{"avatarUrl":5}})", 200, 0, std::nullopt},
        {R"({"user":{}})", 200, 0, std::nullopt},
        {"<html>", 500, 0, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        StubReply r = StubReply::json(c.body, c.status);
        stub.on("GET", "/api/auth/me", r);
        const auto out = await(Api::myAvatarUrl(QStringLiteral("tk")));
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(*out.value, c.want);
    }
    // One check after the loop will do, as the token is the same in each round.
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
}

// A plain TEST without the stub fixture, since the replies come from a running service. It covers
// what scripted replies cannot: that the service's real answers fit the client's mapping.
TEST(AuthDemo, SignsInAgainstTheDemoSchoolService)
{
    DemoProcess demo;
    // Everything below needs the process, so a failed start ends the test here with the process's
    // log in the message.
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    demo.makeCurrent();

    const auto staff = await(Api::login(QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin")));
    ASSERT_TRUE(staff.ok()) << staff.errorText.toStdString();
    EXPECT_FALSE(staff.value->token.isEmpty());
    EXPECT_EQ(staff.value->role, QStringLiteral("admin"));
    EXPECT_EQ(staff.value->name, QStringLiteral("Ольга Смирнова"));

    // Uses the token just received, which ties the two calls together; the address is expected
    // under the demo's own base URL.
    const auto avatar = await(Api::myAvatarUrl(staff.value->token));
    ASSERT_TRUE(avatar.ok());
    EXPECT_EQ(*avatar.value, demo.baseUrl() + QStringLiteral("/uploads/avatars/olga.png"));

    const auto wrong = await(Api::login(QStringLiteral("admin@lumera.demo"), QStringLiteral("nope")));
    // This is the service's wording, not the client's fallback, which would carry the status in
    // brackets.
    EXPECT_EQ(wrong.errorText, QStringLiteral("Неверный e-mail или пароль"));

    const auto student = await(Api::login(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student")));
    ASSERT_TRUE(student.ok());
    // "client" is also what a reply without a role gives, so the user id below is the stronger
    // sign that the account was read.
    EXPECT_EQ(student.value->role, QStringLiteral("client"));
    EXPECT_EQ(student.value->userId, QStringLiteral("u-student-1"));
}
