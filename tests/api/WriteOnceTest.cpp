// Every kind of write against a service that stores it and then closes the
// connection before any byte of the answer: the client sends it once, and
// the close is an unknown outcome for the write check. A read may still be
// sent again by Qt on the same kind of close. Every kind of write whose
// answer of success has no length and ends early (right after its headers,
// halfway through its body): sent once, and done or of unknown outcome
// (where the write reads its answer), never a failure.
#include "Await.h"
#include "CutAnswers.h"
#include "StubApiTest.h"
#include "api/Api.h"
#include "api/Auth.h"
#include "api/AssignmentsApi.h"
#include "api/ClientCard.h"
#include "api/CrmActions.h"
#include "api/Deals.h"
#include "api/Inbox.h"
#include "api/Learning.h"
#include "api/LessonChats.h"
#include "api/WriteCheck.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

struct WriteKind {
    const char *kind;
    std::function<QCoro::Task<void>()> write;
};

class WriteOnce : public StubApiTest {
protected:
    void SetUp() override
    {
        StubApiTest::SetUp();
        // Stores whatever comes (the stub records it) and closes without a byte.
        stub.fallback([](const Httpd::Request &) {
            StubReply r;
            r.hangUp = true;
            return r;
        });
        ASSERT_TRUE(dir.isValid());
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QList<WriteKind> everyWrite();

    QTemporaryDir dir;
};

QCoro::Task<void> sendRaw(QByteArray method, QString path, QByteArray body)
{
    Api::Request r = Api::request(path, QStringLiteral("tk"));
    r.method = method;
    if (!body.isEmpty()) {
        r.contentType = "application/json";
        r.body = body;
    }
    co_await Api::send(std::move(r));
}

// A call whose answer is read, its result dropped.
template<typename T>
QCoro::Task<void> dropped(QCoro::Task<T> call)
{
    co_await std::move(call);
}

// A POST that reads its answer's object, as the card's own link request does.
QCoro::Task<QString> postReading(QString path, QByteArray body)
{
    Api::Request r = Api::request(path, QStringLiteral("tk"));
    r.method = "POST";
    r.contentType = "application/json";
    r.body = body;
    const Api::Response resp = co_await Api::send(std::move(r));
    Api::ensureOK(resp);
    co_return Api::parseObject(resp.body).value(QLatin1String("accessUrl")).toString();
}

QList<WriteKind> WriteOnce::everyWrite()
{
    const QString tk = QStringLiteral("tk");
    const QString attachment = file(QStringLiteral("a.txt"), "x");
    const QString voice = file(QStringLiteral("voice.m4a"), QByteArray(3000, 'v'));
    const QString empty = file(QStringLiteral("empty.txt"), QByteArray());
    return {
        {"inbox reply", [=] { return Api::reply(QStringLiteral("t1"), QStringLiteral("Ответ"), tk); }},
        {"inbox file", [=] { return Api::uploadMedia(QStringLiteral("t1"), attachment, QStringLiteral("Подпись"), tk); }},
        {"inbox empty file", [=] { return Api::uploadMedia(QStringLiteral("t1"), empty, QString(), tk); }},
        {"inbox voice", [=] { return Api::uploadMedia(QStringLiteral("t1"), voice, QString(), tk); }},
        {"staff comment reply",
         [=] { return Api::postJSON(QStringLiteral("/api/threads/c1/comments"), QJsonObject{{"text", "Да"}}, tk); }},
        {"card comment", [=] { return Api::addClientComment(QStringLiteral("c1"), QStringLiteral("Заметка"), tk); }},
        {"card dialog reply",
         [=] { return Api::postJSON(QStringLiteral("/api/dorsa/messages"), QJsonObject{{"text", "Привет"}}, tk); }},
        {"robot approve", [=] { return Api::nyufaApprove(QStringLiteral("d1"), QStringLiteral("Текст"), tk); }},
        {"robot skip", [=] { return Api::nyufaSkip(QStringLiteral("d1"), tk); }},
        {"robot settings (PUT)", [=] { return sendRaw("PUT", QStringLiteral("/api/robot/config"), "{\"a\":1}"); }},
        {"deal payment",
         [=] { return Api::postJSON(QStringLiteral("/api/deals/1/payments"), QJsonObject{{"amount", 100}}, tk); }},
        {"deal comment", [=] { return Api::addDealComment(QStringLiteral("1"), QStringLiteral("Комментарий"), tk); }},
        {"deal status", [=] { return Api::setDealStatus(QStringLiteral("1"), QStringLiteral("won"), tk); }},
        {"lead task", [=] { return Api::addRawLeadTask(QStringLiteral("r1"), QStringLiteral("Позвонить"), tk); }},
        {"lead note", [=] { return Api::addRawLeadComment(QStringLiteral("r1"), QStringLiteral("Заметка"), tk); }},
        {"homework grade",
         [=] { return AssignmentsApi::grade(QStringLiteral("s1"), QStringLiteral("approved"), QStringLiteral("Хорошо"), tk); }},
        {"homework report",
         [=] {
             return AssignmentsApi::submit(QStringLiteral("task1"), QVariantMap{{QStringLiteral("text"), QStringLiteral("Отчёт")}},
                                           {}, tk);
         }},
        {"lesson comment",
         [=] { return Api::postJSON(QStringLiteral("/api/threads/l1/comments"), QJsonObject{{"text", "Вопрос"}}, tk); }},
        {"student chat message", [=] { return Api::sendClientMessage(QStringLiteral("ch1"), QStringLiteral("Привет"), tk); }},
        {"mark read", [=] { return Api::markRead(QStringLiteral("t1"), tk); }},
        {"comment mark read", [=] { return Api::ecMarkRead(QStringLiteral("c1"), true, tk); }},
        {"hide dialog", [=] { return Api::hideThread(QStringLiteral("ext:wa:79990001122"), tk); }},
        {"delete without a body", [=] { return Api::removeClientTag(QStringLiteral("c1"), QStringLiteral("vip"), tk); }},
        {"delete with a body", [=] { return sendRaw("DELETE", QStringLiteral("/api/things/1"), "{\"why\":\"x\"}"); }},
        {"patch", [=] { return sendRaw("PATCH", QStringLiteral("/api/things/1"), "{\"a\":2}"); }},
        {"patch without a body", [=] { return sendRaw("PATCH", QStringLiteral("/api/things/1"), QByteArray()); }},
        {"unhide dialog", [=] { return Api::unhideThread(QStringLiteral("ext:wa:79990001122"), tk); }},
        {"mark unread", [=] { return Api::markUnread(QStringLiteral("t1"), tk); }},
        {"add tag", [=] { return Api::addClientTag(QStringLiteral("c1"), QStringLiteral("vip"), tk); }},
        {"revoke link", [=] { return Api::revokeAccessLink(QStringLiteral("L1"), tk); }},
        {"cabinet link", [=] { return dropped(Api::sendCabinetLink(QStringLiteral("c1"), tk)); }},
        {"custom link",
         [=] { return dropped(postReading(QStringLiteral("/api/crm/clients/c1/access-links"), R"({"maxUses":5})")); }},
        {"new password", [=] { return dropped(Api::setClientPassword(QStringLiteral("c1"), QStringLiteral("pw"), tk)); }},
        {"local advice", [=] {
             return dropped(Api::adviceLocalSubmit(QStringLiteral("c1"), QStringLiteral("{}"), QStringLiteral("m"), tk));
         }},
        {"password reset code", [=] { return Api::requestPasswordReset(QStringLiteral("a@b.c")); }},
        {"password reset", [=] { return Api::resetPassword(QStringLiteral("a@b.c"), QStringLiteral("1"), QStringLiteral("pw")); }},
    };
}

} // namespace

TEST_F(WriteOnce, AWriteClosedBeforeAnyAnswerByteIsStoredOnceAndItsOutcomeIsUnknown)
{
    const QList<WriteKind> cases = everyWrite();
    for (const WriteKind &c : cases) {
        // Fresh connections: Qt's channels count their re-sends and stop after a few.
        Api::network().clearConnectionCache();
        stub.clear();
        auto result = await(c.write());
        ASSERT_TRUE(result.finished) << c.kind;
        EXPECT_EQ(stub.requests().size(), 1) << c.kind << ": sent once";
        ASSERT_TRUE(result.error) << c.kind;
        try {
            std::rethrow_exception(result.error);
        } catch (const std::exception &e) {
            EXPECT_TRUE(Api::outcomeUnknown(e)) << c.kind << ": " << e.what();
        }
    }
}

TEST_F(WriteOnce, AReadClosedBeforeAnyAnswerByteMayBeSentAgain)
{
    Api::network().clearConnectionCache();
    auto result = await(sendRaw("GET", QStringLiteral("/api/things"), QByteArray()));
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(result.error);
    EXPECT_GE(stub.requests().size(), 2) << "Qt repeats a read once by itself";
}

// The service stores the write and answers it with a status of success and
// no length, and the connection closes early: right after the headers, or
// halfway through the body. Such an answer cannot be told from a whole one
// by its bytes: a write that does not read its answer is done; one that
// reads it (a link, a password, the advice's verdict) has lost it, an
// unknown outcome for the write check. Never a failure, sent once.
TEST_F(WriteOnce, AWriteWhoseAnswerOfSuccessEndsEarlyWithoutALengthIsNeverAFailure)
{
    for (const Cut cut : {Cut::noLengthAfterTheHeaders, Cut::noLengthHalfABody}) {
        stub.fallbackRaw([cut](const Httpd::Request &, Httpd::Responder *r) {
            cutAnswer(r, cut, R"({"ok":true,"passwordVersion":3,"accessUrl":"https://school.example/a/L1"})");
        });
        for (const WriteKind &c : everyWrite()) {
            SCOPED_TRACE(std::string(c.kind) + (cut == Cut::noLengthAfterTheHeaders ? ", after the headers"
                                                                                     : ", halfway through the body"));
            Api::network().clearConnectionCache();
            stub.clear();
            auto result = await(c.write());
            ASSERT_TRUE(result.finished);
            EXPECT_EQ(stub.requests().size(), 1) << "sent once";
            if (!result.error)
                continue; // done
            try {
                std::rethrow_exception(result.error);
            } catch (const std::exception &e) {
                EXPECT_TRUE(Api::outcomeUnknown(e)) << "a failure: " << e.what();
            }
        }
    }
}
