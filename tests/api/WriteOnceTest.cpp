// Every kind of write against a service that stores it and then closes the
// connection before any byte of the answer: the client sends it once, and
// the close is an unknown outcome for the write check. A read may still be
// sent again by Qt on the same kind of close.
#include "Await.h"
#include "StubApiTest.h"
#include "api/Api.h"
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

} // namespace

TEST_F(WriteOnce, AWriteClosedBeforeAnyAnswerByteIsStoredOnceAndItsOutcomeIsUnknown)
{
    const QString tk = QStringLiteral("tk");
    const QString attachment = file(QStringLiteral("a.txt"), "x");
    const QString voice = file(QStringLiteral("voice.m4a"), QByteArray(3000, 'v'));
    const QString empty = file(QStringLiteral("empty.txt"), QByteArray());
    struct Case {
        const char *kind;
        std::function<QCoro::Task<void>()> write;
    };
    const QList<Case> cases = {
        {"inbox reply", [&] { return Api::reply(QStringLiteral("t1"), QStringLiteral("Ответ"), tk); }},
        {"inbox file", [&] { return Api::uploadMedia(QStringLiteral("t1"), attachment, QStringLiteral("Подпись"), tk); }},
        {"inbox empty file", [&] { return Api::uploadMedia(QStringLiteral("t1"), empty, QString(), tk); }},
        {"inbox voice", [&] { return Api::uploadMedia(QStringLiteral("t1"), voice, QString(), tk); }},
        {"staff comment reply",
         [&] { return Api::postJSON(QStringLiteral("/api/threads/c1/comments"), QJsonObject{{"text", "Да"}}, tk); }},
        {"card comment", [&] { return Api::addClientComment(QStringLiteral("c1"), QStringLiteral("Заметка"), tk); }},
        {"card dialog reply",
         [&] { return Api::postJSON(QStringLiteral("/api/dorsa/messages"), QJsonObject{{"text", "Привет"}}, tk); }},
        {"robot approve", [&] { return Api::nyufaApprove(QStringLiteral("d1"), QStringLiteral("Текст"), tk); }},
        {"robot skip", [&] { return Api::nyufaSkip(QStringLiteral("d1"), tk); }},
        {"robot settings (PUT)", [&] { return sendRaw("PUT", QStringLiteral("/api/robot/config"), "{\"a\":1}"); }},
        {"deal payment",
         [&] { return Api::postJSON(QStringLiteral("/api/deals/1/payments"), QJsonObject{{"amount", 100}}, tk); }},
        {"deal comment", [&] { return Api::addDealComment(QStringLiteral("1"), QStringLiteral("Комментарий"), tk); }},
        {"deal status", [&] { return Api::setDealStatus(QStringLiteral("1"), QStringLiteral("won"), tk); }},
        {"lead task", [&] { return Api::addRawLeadTask(QStringLiteral("r1"), QStringLiteral("Позвонить"), tk); }},
        {"lead note", [&] { return Api::addRawLeadComment(QStringLiteral("r1"), QStringLiteral("Заметка"), tk); }},
        {"homework grade",
         [&] { return AssignmentsApi::grade(QStringLiteral("s1"), QStringLiteral("approved"), QStringLiteral("Хорошо"), tk); }},
        {"homework report",
         [&] {
             return AssignmentsApi::submit(QStringLiteral("task1"), QVariantMap{{QStringLiteral("text"), QStringLiteral("Отчёт")}},
                                           {}, tk);
         }},
        {"lesson comment",
         [&] { return Api::postJSON(QStringLiteral("/api/threads/l1/comments"), QJsonObject{{"text", "Вопрос"}}, tk); }},
        {"student chat message", [&] { return Api::sendClientMessage(QStringLiteral("ch1"), QStringLiteral("Привет"), tk); }},
        {"mark read", [&] { return Api::markRead(QStringLiteral("t1"), tk); }},
        {"comment mark read", [&] { return Api::ecMarkRead(QStringLiteral("c1"), true, tk); }},
        {"hide dialog", [&] { return Api::hideThread(QStringLiteral("ext:wa:79990001122"), tk); }},
        {"delete without a body", [&] { return Api::removeClientTag(QStringLiteral("c1"), QStringLiteral("vip"), tk); }},
        {"delete with a body", [&] { return sendRaw("DELETE", QStringLiteral("/api/things/1"), "{\"why\":\"x\"}"); }},
        {"patch", [&] { return sendRaw("PATCH", QStringLiteral("/api/things/1"), "{\"a\":2}"); }},
        {"patch without a body", [&] { return sendRaw("PATCH", QStringLiteral("/api/things/1"), QByteArray()); }},
    };
    for (const Case &c : cases) {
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
