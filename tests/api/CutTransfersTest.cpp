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
#include "api/WriteCheck.h"
#include "base/Config.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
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
    // A reset in that race is left to the probe: Qt 6.4 then at times loses
    // the connection's error and the read waits for its idle time-out.
    for (const Body &body : bodies())
        for (CutServer::Kind kind : CutServer::kKinds)
            for (CutServer::When when : {CutServer::When::afterRequest, CutServer::When::atOnce})
                for (ReadPath path : kReadPaths) {
                    if (kind == CutServer::Kind::reset && when == CutServer::When::atOnce)
                        continue;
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
                                            || o.error == QStringLiteral("Ответ сервера получен не полностью"))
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

// More reads at once than Qt opens connections to one host (six), against a
// service slower than any silence the pipeline could take for a lost request:
// each lands, sent once. (Qt 6.4 tells nothing when the request of a read,
// which carries an empty body, has gone out, so a read waiting for a slow
// answer cannot be told from one whose request Qt lost.)
TEST_F(CutTransfers, ManyReadsAtOnceAgainstASlowServiceAllLandEachSentOnce)
{
    StubServer slow;
    StubReply late = StubReply::json(itemsJson(1));
    late.delayMs = 3500;
    constexpr int kReads = 14;
    for (int i = 0; i < kReads; ++i)
        slow.on("GET", "/api/slow/" + QByteArray::number(i), late);
    slow.makeCurrent();
    int landed = 0, failed = 0;
    std::vector<QCoro::Task<void>> reads;
    for (int i = 0; i < kReads; ++i) {
        reads.push_back([](int i, int &landed, int &failed) -> QCoro::Task<void> {
            try {
                const Api::Response resp
                    = co_await Api::send(Api::request(QStringLiteral("/api/slow/%1").arg(i), QStringLiteral("t")));
                Api::ensureOK(resp);
                ++landed;
            } catch (const std::exception &) {
                ++failed;
            }
        }(i, landed, failed));
    }
    EXPECT_TRUE(spinUntil([&] { return landed + failed == kReads; }));
    EXPECT_EQ(landed, kReads);
    EXPECT_EQ(slow.requests().size(), kReads) << "a read was sent again";
}
