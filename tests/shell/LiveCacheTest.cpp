// The inbox's live path and the disk-cache writer: a burst of stream events is
// served by at most two reloads, cache writes are coalesced and written off
// the GUI thread, never land over a newer list and never after a sign-out.
#include "LiveFixture.h"
#include "shell/CacheWriter.h"
#include "shell/DiskCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSemaphore>
#include <atomic>
#include <thread>

using namespace TestSupport;

namespace {

class LiveCache : public LiveFixture {
protected:
    static QString threadsFile() { return DiskCache::dir() + QStringLiteral("/threads.json"); }
    static std::optional<QList<Models::AdminChatThread>> cachedThreads()
    {
        return DiskCache::load<Models::AdminChatThread>(QStringLiteral("threads"));
    }
    static QList<Models::AdminClient> clients(std::initializer_list<const char *> ids)
    {
        QList<Models::AdminClient> out;
        for (const char *id : ids) {
            Models::AdminClient c;
            c.id = QString::fromLatin1(id);
            out.append(c);
        }
        return out;
    }
    static std::optional<QList<Models::AdminClient>> cachedClients()
    {
        return DiskCache::load<Models::AdminClient>(QStringLiteral("clients"));
    }
};

QStringList idsOf(const QList<Models::AdminChatThread> &threads)
{
    QStringList ids;
    for (const auto &t : threads)
        ids << t.id;
    return ids;
}

} // namespace

TEST_F(LiveCache, ABurstOfEventsIsServedByAtMostTwoReloadsAndEndsAtTheServersList)
{
    QList<QPointer<Httpd::Responder>> streams;
    stub.onRaw("GET", "/api/messages/events", [&](const Httpd::Request &, Httpd::Responder *r) {
        r->beginStream(200);
        streams << r;
    });
    // The server's list changes while the first reload is on its way: the list
    // shown at the end must be the newer one.
    QJsonArray serverList{threadJson("t1", 1, now)};
    stub.on("GET", "/api/admin/inbox", [&](const Httpd::Request &) {
        StubReply r = StubReply::json(itemsBody(serverList));
        r.delayMs = 80;
        serverList = QJsonArray{threadJson("t3", 2, now.addSecs(60)), threadJson("t2", 0, now),
                                threadJson("t1", 0, now.addSecs(-60))};
        return r;
    });
    stub.on("GET", "/api/lms/education-center/comments", StubReply::json(itemsBody({})));
    auto session = signedIn();
    session->startAutoRefresh();
    ASSERT_TRUE(spinUntil([&] { return !streams.isEmpty() && session->sseConnected(); }));

    QByteArray burst;
    for (int i = 0; i < 20; ++i)
        burst += "data: {\"type\":\"message.new.inbound\",\"threadId\":\"t" + QByteArray::number(i) + "\"}\n\n";
    streams.first()->writeChunk(burst);
    ASSERT_TRUE(spinUntil([&] { return session->inboxTick() == 20; }));
    ASSERT_TRUE(spinUntil([&] { return idsOf(session->threads()) == QStringList{"t3", "t2", "t1"}; }));
    waitUntilIdle(); // every reload under way has ended; a third would have started meanwhile
    EXPECT_LE(countTo("/api/admin/inbox"), 2);
    EXPECT_EQ(countTo("/api/admin/inbox"), countTo("/api/lms/education-center/comments"));
    EXPECT_EQ(idsOf(session->threads()), (QStringList{"t3", "t2", "t1"}));

    // The cache on disk is the list applied last, once written.
    EXPECT_TRUE(session->cacheWriter().hasPending()) << "writes wait to be coalesced";
    session->cacheWriter().flush();
    EXPECT_EQ(cachedThreads(), session->threads());
    session->logout();
}

TEST_F(LiveCache, SigningOutWithACacheWritePendingLeavesNoCacheFile)
{
    stub.on("GET", "/api/admin/inbox", StubReply::json(itemsBody(QJsonArray{threadJson("t1", 1, now)})));
    auto session = signedIn();
    ASSERT_TRUE(await(session->loadThreads()).ok());
    ASSERT_EQ(session->threads().size(), 1);
    ASSERT_TRUE(session->cacheWriter().hasPending());
    session->logout();
    EXPECT_FALSE(session->cacheWriter().hasPending());
    session.reset(); // the writes at quit
    EXPECT_FALSE(QFile::exists(threadsFile()));
}

TEST_F(LiveCache, TheNewestListWinsAndIsWrittenAtQuit)
{
    {
        CacheWriter writer;
        writer.schedule(QStringLiteral("clients"), clients({"a"}));
        writer.schedule(QStringLiteral("clients"), clients({"b", "c"}));
        EXPECT_FALSE(cachedClients()) << "nothing written before the interval";
    }
    EXPECT_EQ(cachedClients(), clients({"b", "c"}));

    // Off the GUI thread once the interval has passed.
    CacheWriter writer;
    writer.setIntervalMs(0);
    writer.schedule(QStringLiteral("clients"), clients({"d"}));
    ASSERT_TRUE(spinUntil([&] { return cachedClients() == clients({"d"}); }));
}

TEST_F(LiveCache, AWriteInProgressNeverLandsAfterASignOutNorOverANewerList)
{
    const QString key = QStringLiteral("clients");
    const QString path = DiskCache::pathFor(key);
    struct Gate {
        QSemaphore entered;
        QSemaphore release;
    };
    auto gate = std::make_shared<Gate>();
    const auto slow = [gate](QByteArray bytes) {
        return CacheWriter::Encoder([gate, bytes](const CacheWriter::Piece &piece) {
            gate->entered.release();
            gate->release.acquire();
            return piece(bytes);
        });
    };

    // Dropped while its text is being made: the file never appears.
    {
        CacheWriter writer;
        writer.setIntervalMs(0);
        writer.schedule(key, slow(DiskCache::encode(clients({"old-account"}))));
        ASSERT_TRUE(spinUntil([&] { return gate->entered.available() > 0; }));
        gate->entered.acquire();
        writer.dropAll();
        gate->release.release();
        writer.waitForWrites();
        EXPECT_FALSE(QFile::exists(path));
        // Nor does the temporary its text went to.
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".clients.json.")),
                  QStringList());
    }

    // A slow write started first, a newer list flushed meanwhile: the newer stays.
    CacheWriter writer;
    writer.setIntervalMs(0);
    writer.schedule(key, slow(DiskCache::encode(clients({"older"}))));
    ASSERT_TRUE(spinUntil([&] { return gate->entered.available() > 0; }));
    gate->entered.acquire();
    writer.schedule(key, clients({"newer"}));
    // flush() blocks this thread, so another one lets the slow write go. The
    // pause only makes it likely that flush() is already waiting by then; no
    // outcome is waited for by it: the newer list lands either way.
    std::thread releaser([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->release.release();
    });
    writer.flush();
    releaser.join();
    EXPECT_EQ(cachedClients(), clients({"newer"}));
}
