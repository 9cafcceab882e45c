// Every way the client reads a transfer (the GUI thread's JSON read, the
// network thread's read, the media fetcher, the attachment cache, the avatar
// cache) against answers cut in every way and whole ones beside them: a cut
// answer fails and nothing of it is kept; a whole one, also one that ends at
// its connection's close, is whole. Many more rounds: bench/cut_transfers_probe.
#include "Await.h"
#include "CutPaths.h"
#include "CutServer.h"
#include "StubServer.h"
#include "api/Api.h"
#include "api/Transfer.h"
#include "api/WriteCheck.h"
#include "base/Config.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace TestSupport;

namespace {

struct Body {
    const char *name;
    QByteArray json;
    QByteArray picture;
};

const QList<Body> &bodies()
{
    static const QList<Body> all = {{"small", itemsJson(1), noisePicture(8)}, {"383 KB", itemsJson(4500), noisePicture(330)}};
    return all;
}

class CutTransfers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }
    QTemporaryDir scratch;
    CutServer server;
    int round = 0;
};

} // namespace

TEST_F(CutTransfers, ACutAnswerFailsOnEveryPathAndNothingOfItIsKept)
{
    // Sent after the request, and in the race of a server that answers as
    // soon as the connection opens (where Qt took most cut answers as whole).
    // A reset in that race at times makes Qt 6.4 lose the request: its read
    // heard nothing more and waited a minute for its transfer time-out; it now
    // goes once more, and fails as a time-out when that one goes silent too.
    for (const Body &body : bodies())
        for (CutServer::Kind kind : CutServer::kKinds)
            for (CutServer::When when : {CutServer::When::afterRequest, CutServer::When::atOnce})
                for (ReadPath path : kReadPaths) {
                    SCOPED_TRACE(testing::Message() << body.name << ", " << CutServer::name(kind) << ", "
                                                    << CutServer::name(when) << ", " << name(path));
                    const QByteArray expected = readsPicture(path) ? body.picture : body.json;
                    server.setAnswer(CutServer::answer(kind, expected, when,
                                                       readsPicture(path) ? "image/png" : "application/json"));
                    // Rounds: the race goes either way (on the old pipeline
                    // Qt took a cut answer as whole in a third to half of them).
                    constexpr int kRounds = 8;
                    for (int i = 0; i < kRounds; ++i) {
                        const auto out = await(readThrough(path, server.baseUrl(), expected, scratch.path(), ++round));
                        ASSERT_TRUE(out.ok());
                        const PathOutcome &o = *out.value;
                        EXPECT_LT(o.ms, Api::kSilentConnectMs + Api::kSilentRetryMs + 2000) << "a read that waited";
                        const bool cache = path == ReadPath::attachmentCache || path == ReadPath::avatarCache;
                        if (CutServer::isWhole(kind)) {
                            EXPECT_TRUE(o.succeeded) << o.error.toStdString();
                            if (cache)
                                EXPECT_TRUE(o.keptWhole);
                            else
                                EXPECT_EQ(o.body.size(), expected.size());
                        } else {
                            EXPECT_FALSE(o.succeeded) << "a cut answer taken as whole";
                            EXPECT_FALSE(o.kept) << "a cut answer kept";
                            if (!cache) {
                                EXPECT_TRUE(o.error == QStringLiteral("Сервер закрыл соединение")
                                            || o.error == QStringLiteral("Ответ сервера получен не полностью")
                                            || (kind == CutServer::Kind::reset
                                                && o.error == QStringLiteral("Сервер не отвечает")))
                                    << o.error.toStdString();
                            }
                        }
                    }
                }
}

TEST_F(CutTransfers, AReadWhoseAnswerRacedItsRequestIsSentOnceMore)
{
    // The first connection answers at once and goes (the request then meets a
    // closed socket, which resets the connection: what the server had not yet
    // sent is lost): Qt ends the reply with the answer's status, a body cut
    // anywhere, and "connection closed" (as a close before the answer when
    // the answer raced the request). The second connection answers as any
    // server does. (An answer that ends at the close cannot be told from one
    // cut by that reset: Qt reads a reset as a close.)
    const Body &large = bodies().last();
    for (CutServer::Kind kind : {CutServer::Kind::lengthWhole, CutServer::Kind::chunkedWhole})
        for (ReadPath path : {ReadPath::guiRead, ReadPath::threadRead, ReadPath::fetchMedia}) {
            SCOPED_TRACE(testing::Message() << CutServer::name(kind) << ", " << name(path));
            const QByteArray expected = readsPicture(path) ? large.picture : large.json;
            server.setAnswers({CutServer::answer(kind, expected, CutServer::When::atOnceAndGone),
                               CutServer::answer(kind, expected)});
            const int before = server.connections();
            const auto out = await(readThrough(path, server.baseUrl(), expected, scratch.path(), ++round));
            ASSERT_TRUE(out.ok());
            EXPECT_TRUE(out.value->succeeded) << out.value->error.toStdString();
            EXPECT_EQ(out.value->body.size(), expected.size());
            EXPECT_LE(server.connections() - before, 2) << "sent once more, and only once";
        }
}

TEST_F(CutTransfers, AWriteWhoseAnswerRacedItsRequestIsNeverSentAgain)
{
    for (CutServer::Kind kind : {CutServer::Kind::closeWhole, CutServer::Kind::lengthWhole}) {
        SCOPED_TRACE(CutServer::name(kind));
        server.setAnswers({CutServer::answer(kind, itemsJson(4500), CutServer::When::atOnceAndGone),
                           CutServer::answer(kind, itemsJson(1))});
        Lumera::Config c = Lumera::Config::instance();
        c.baseURL = server.baseUrl();
        Lumera::Config::set(c);
        const int before = server.connections();
        const auto out = await(Api::postJSON(QStringLiteral("/api/threads/t1/reply"), QJsonObject{{"text", "Да"}},
                                             QStringLiteral("t")));
        ASSERT_TRUE(out.finished);
        EXPECT_EQ(server.connections() - before, 1) << "a write goes once";
    }
}

namespace {

// A listener that accepts nothing, its queue full: the kernel drops every
// further connection's opening, so a client hears nothing at all, as a read
// did whose request Qt lost in a reset.
class SilentListener {
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(m_fd, 0) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        for (int i = 0; i < 2; ++i) { // the queue holds one; a second makes sure
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr *>(&a), len);
            m_fillers.push_back(c);
        }
        QThread::msleep(50);
    }
    ~SilentListener()
    {
        for (int c : m_fillers)
            ::close(c);
        ::close(m_fd);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    bool ok() const { return m_port != 0; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::vector<int> m_fillers;
};

} // namespace

TEST_F(CutTransfers, AReadWhoseConnectionStaysSilentEndsInSecondsAndASlowAnswerStillLands)
{
    // The network thread runs the same send() as the GUI thread.
    for (ReadPath path : {ReadPath::guiRead, ReadPath::fetchMedia}) {
        SCOPED_TRACE(name(path));
        // Its own: Qt gives a later request to a host's connection still
        // opening, and such a wait in line is not watched.
        SilentListener silent;
        ASSERT_TRUE(silent.ok());
        const auto out = await(readThrough(path, silent.baseUrl(), itemsJson(1), scratch.path(), ++round));
        ASSERT_TRUE(out.ok());
        EXPECT_FALSE(out.value->succeeded);
        EXPECT_EQ(out.value->error, QStringLiteral("Сервер не отвечает"));
        // Two silent tries (a coarse timer may fire 5% early), not the
        // minute of the transfer's time-out.
        const int tries = Api::kSilentConnectMs + Api::kSilentRetryMs;
        EXPECT_GE(out.value->ms, tries * 9 / 10);
        EXPECT_LT(out.value->ms, tries + 4000);
    }

    // A connection that opened and took the request is alive however long
    // its answer takes.
    StubServer slow;
    StubReply late = StubReply::json(itemsJson(1));
    late.delayMs = Api::kSilentConnectMs + 1000;
    slow.fallback([late](const Httpd::Request &) { return late; });
    const auto out = await(readThrough(ReadPath::guiRead, slow.baseUrl(), itemsJson(1), scratch.path(), ++round));
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out.value->succeeded) << out.value->error.toStdString();
    EXPECT_EQ(slow.requests().size(), 1);
}
