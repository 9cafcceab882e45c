// The demo school's router decides access once for every route: open routes
// answer anybody, user routes want a session (401), staff routes also a staff
// account (403 for a student). Checked over routes of every kind and over the
// event stream, whose token comes in the query.
#include "Await.h"
#include "DemoProcess.h"
#include "api/Auth.h"
#include "api/LessonChats.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

struct Answer {
    int status = 0;
    QByteArray body;
};

// Reads the status and what came in the first moment (the stream never ends).
Answer call(QNetworkAccessManager &net, const QByteArray &method, const QString &url, const QString &token,
            const QByteArray &body = {})
{
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QPointer<QNetworkReply> reply = net.sendCustomRequest(req, method, body);
    Answer a;
    spinUntil([&] {
        return !reply || reply->isFinished()
               || (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && reply->bytesAvailable() > 0);
    });
    if (reply) {
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        reply->abort();
        reply->deleteLater();
    }
    return a;
}

class RouterAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demo.start()) << demo.log().toStdString();
        demo.makeCurrent();
        staff = signIn(QStringLiteral("manager@lumera.demo"), QStringLiteral("demo-manager"));
        student = signIn(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"));
        ASSERT_FALSE(staff.isEmpty());
        ASSERT_FALSE(student.isEmpty());
    }
    static QString signIn(const QString &email, const QString &password)
    {
        const auto login = await(Api::login(email, password));
        return login.ok() ? login.value->token : QString();
    }

    DemoProcess demo;
    QNetworkAccessManager net;
    QString staff;
    QString student;
};

} // namespace

TEST_F(RouterAccess, EachKindOfRouteAnswersByItsAccess)
{
    struct Case {
        QByteArray method;
        const char *path;
        int anonymous, asStudent, asStaff;
    };
    const Case cases[] = {
        // staff routes of several resources
        {"GET", "/api/crm/clients", 401, 403, 200},
        {"GET", "/api/deals", 401, 403, 200},
        {"GET", "/api/admin/inbox", 401, 403, 200},
        {"GET", "/api/admin/sales/bonus-stats", 401, 403, 200},
        {"GET", "/api/courses", 401, 403, 200},
        {"GET", "/api/crm/lead-follow-up/stats?date=yesterday", 401, 403, 200},
        {"GET", "/api/crm/lead-follow-up/cases?date=1y", 401, 403, 400},
        {"PUT", "/api/crm/lead-follow-up/config", 401, 403, 400}, // a body without both switches
        // the staff check comes before the handler looks at the path's id
        {"POST", "/api/admin/inbox/no-such-dialog/read", 401, 403, 404},
        {"POST", "/api/crm/lead-follow-up/late-drafts/no-such-draft/approve", 401, 403, 404},
        // any signed-in account
        {"GET", "/api/auth/me", 401, 200, 200},
        {"GET", "/api/preferences", 401, 200, 200},
        // open: no session needed (the unknown code is the handler's own answer)
        {"POST", "/api/auth/reset-password-code", 400, 400, 400},
        // unknown paths and methods
        {"GET", "/api/no-such-thing", 404, 404, 404},
        {"DELETE", "/api/deals", 405, 405, 405},
    };
    for (const Case &c : cases) {
        const QString url = demo.baseUrl() + QLatin1String(c.path);
        SCOPED_TRACE(c.method.toStdString() + " " + c.path);
        EXPECT_EQ(call(net, c.method, url, QString()).status, c.anonymous);
        EXPECT_EQ(call(net, c.method, url, student).status, c.asStudent);
        EXPECT_EQ(call(net, c.method, url, staff).status, c.asStaff);
    }
    const Answer refused = call(net, "GET", demo.baseUrl() + QStringLiteral("/api/deals"), student);
    EXPECT_EQ(refused.body, QByteArray(R"({"message":"Недостаточно прав"})"));
    const Answer unsigned_ = call(net, "GET", demo.baseUrl() + QStringLiteral("/api/deals"), QString());
    EXPECT_EQ(unsigned_.body, QByteArray(R"({"message":"Требуется авторизация"})"));
}

TEST_F(RouterAccess, TheEventStreamTakesItsTokenFromTheQuery)
{
    const QString events = demo.baseUrl() + QStringLiteral("/api/messages/events");
    EXPECT_EQ(call(net, "GET", events, QString()).status, 401);
    // A bearer header is not what the stream reads.
    EXPECT_EQ(call(net, "GET", events, staff).status, 401);
    EXPECT_EQ(call(net, "GET", events + QStringLiteral("?access_token=") + student, QString()).status, 403);
    const Answer stream = call(net, "GET", events + QStringLiteral("?access_token=") + staff, QString());
    EXPECT_EQ(stream.status, 200);
    EXPECT_TRUE(stream.body.startsWith(": connected")) << stream.body.toStdString();
}

// Staff answers carry a role the client knows as staff ("owner", "admin",
// "teacher", "manager"), so they show the curator's marks.
TEST_F(RouterAccess, StaffAnswersCarryTheRolesTheClientKnows)
{
    const auto thread = await(Api::lessonThreadId(QStringLiteral("l-pregnancy-1"), student));
    ASSERT_TRUE(thread.ok() && *thread.value);
    const auto comments = await(Api::threadComments(**thread.value, student, false));
    ASSERT_TRUE(comments.ok());
    const QStringList staffRoles{"owner", "admin", "teacher", "manager"};
    bool sawVera = false;
    for (const Api::LessonComment &c : *comments.value) {
        if (c.authorRole == QStringLiteral("client"))
            continue;
        EXPECT_TRUE(staffRoles.contains(c.authorRole.toLower())) << c.authorRole.toStdString();
        if (c.authorName == QStringLiteral("Куратор Вера Андреевна")) {
            sawVera = true;
            EXPECT_EQ(c.authorRole, QStringLiteral("teacher"));
        }
    }
    EXPECT_TRUE(sawVera);
}
