// The Session against broken answers: a cut-off answer changes neither its
// lists nor the disk cache, and server timestamps at the year edges always
// come back from the cache as they went in.
#include "LiveFixture.h"
#include "api/Api.h"
#include "api/Inbox.h"
#include "shell/CacheWriter.h"
#include "shell/DiskCache.h"

#include <QFile>
#include <QTcpSocket>

using namespace TestSupport;

namespace {

class HostileSession : public LiveFixture {
protected:
    // A missing file reads as empty, so comparing two results also catches a file that appears or
    // disappears in between.
    QByteArray cacheFile(const QString &key)
    {
        QFile f(DiskCache::dir() + QLatin1Char('/') + key + QStringLiteral(".json"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The responder's socket is its parent; with another kind of parent nothing happens.
// disconnectFromHost() still sends what is already queued, so the client receives the chunks
// written before the break and then loses the connection.
void dropConnection(Httpd::Responder *responder)
{
    if (auto *socket = qobject_cast<QTcpSocket *>(responder->parent()))
        socket->disconnectFromHost();
}

} // namespace

TEST_F(HostileSession, ACutOffAnswerKeepsTheListsAndTheCache)
{
    // The threads go through the inbox mapper, so the saved list has the same form as one loaded
    // from the server and can be compared with the session's list as a whole.
    QList<Models::AdminChatThread> threads = Api::Inbox::threads(itemsBody({threadJson("t1", 2, now), threadJson("t2", 0, now)}));
    ASSERT_EQ(threads.size(), 2);
    DiskCache::save(threads, QStringLiteral("threads"));
    // The bytes are kept as the reference for every case below, so even a rewrite with different
    // text would be noticed.
    const QByteArray threadsFile = cacheFile(QStringLiteral("threads"));
    Models::AdminClient client;
    client.id = QStringLiteral("c1");
    client.firstName = QStringLiteral("Анна");
    DiskCache::save(QList<Models::AdminClient>{client}, QStringLiteral("clients"));
    const QByteArray clientsFile = cacheFile(QStringLiteral("clients"));
    markCaches(QStringLiteral("u1"));

    // A broken transfer may be reported as a closed connection or as an incomplete answer, and
    // either text is accepted. A complete transfer with unusable content has a message of its own.
    const QStringList cut = {QStringLiteral("Сервер закрыл соединение"), QStringLiteral("Ответ сервера получен не полностью")};
    const QStringList unreadable = {QStringLiteral("Не удалось прочитать ответ сервера")};
    struct Case { const char *name; std::function<void(Httpd::Responder *)> answer; QStringList texts; };
    const QList<Case> cases = {
        {"promised 5000 bytes, sent an empty list and closed",
         [](Httpd::Responder *r) {
             // The body is 12 bytes of the promised 5000, yet it is valid JSON for an empty list.
             // Code that parsed it without checking the length would wipe both lists.
             r->sendRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 5000\r\n"
                        "Connection: close\r\n\r\n{\"items\":[]}");
         },
         cut},
        {"connection closed mid-body",
         [](Httpd::Responder *r) {
             r->beginStream(200, {}, "application/json");
             r->writeChunk("{\"items\":[");
             dropConnection(r);
         },
         cut},
        {"chunked answer never terminated",
         [](Httpd::Responder *r) {
             // The JSON is complete here and only the closing chunk is missing, so the parser
             // alone could not tell that the answer was cut off.
             r->beginStream(200, {}, "application/json");
             r->writeChunk("{\"items\":[]}");
             dropConnection(r);
         },
         cut},
        // All of it in one piece, so that Qt reads the whole body at once.
        {"an empty list in one chunk, closed before the last chunk",
         [](Httpd::Responder *r) {
             // The chunk size "c" is hexadecimal for 12, exactly the length of the body. What is
             // missing is the final chunk of size zero.
             r->sendRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                        "Connection: close\r\n\r\nc\r\n{\"items\":[]}\r\n");
         },
         cut},
        {"an HTML page with status 200",
         [](Httpd::Responder *r) { r->send(200, "<html><body>Bad gateway</body></html>", {}, "text/html"); },
         unreadable},
        {"JSON cut short in a whole transfer",
         [](Httpd::Responder *r) { r->send(200, "{\"items\":[{\"id\":\"t3\","); },
         unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto session = signedIn();
        // Two threads and one client prove that the cache was restored. Without this, the later
        // checks for unchanged lists could pass on lists that were empty from the start.
        ASSERT_EQ(session->threads().size(), 2);
        ASSERT_EQ(session->clients().size(), 1);
        const auto answer = [&c](const Httpd::Request &, Httpd::Responder *r) { c.answer(r); };
        stub.onRaw("GET", "/api/admin/inbox", answer);
        stub.onRaw("GET", "/api/crm/clients", answer);

        // The task itself ends with ok() even though the answer was broken; the failure is
        // reported through session->error().
        ASSERT_TRUE(await(session->loadThreads()).ok());
        EXPECT_EQ(session->threads(), threads);
        ASSERT_TRUE(session->error());
        EXPECT_TRUE(c.texts.contains(*session->error())) << session->error()->toStdString();

        ASSERT_TRUE(await(session->reloadClients()).ok());
        EXPECT_EQ(session->clients().size(), 1);

        // No write may even be scheduled. The flush then forces out anything still waiting, so
        // that the file comparison does not run ahead of a late write.
        EXPECT_FALSE(session->cacheWriter().hasPending());
        session->cacheWriter().flush();

        EXPECT_EQ(cacheFile(QStringLiteral("threads")), threadsFile);
        EXPECT_EQ(cacheFile(QStringLiteral("clients")), clientsFile);
    }
}

TEST_F(HostileSession, TimestampsAtTheYearEdgesComeBackFromTheCache)
{
    struct Case { const char *text; std::optional<QDateTime> instant; };
    // These two instants are the first and the last whole second that may be accepted. The limit
    // applies after conversion to UTC, not to the date as written.
    const QDateTime utc0001(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime utc9999(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    // The offset decides at the edges. 03:00:00+03:00 is midnight UTC on the first day and passes,
    // while 02:59:59+03:00 is one second earlier and fails. At the far end 20:59:59-03:00 is
    // 23:59:59 UTC, but 23:00:00-01:00 is already midnight in year 10000.
    const Case cases[] = {
        {"0001-01-01T00:00:00Z", utc0001},
        {"0001-01-01T03:00:00+03:00", utc0001},
        {"0001-01-01T00:00:00.000+00:01", std::nullopt}, // before year 1
        {"0001-01-01T02:59:59+03:00", std::nullopt},
        {"0000-12-31T23:00:00-01:00", std::nullopt},     // no year 0
        {"9999-12-31T23:59:59Z", utc9999},
        {"9999-12-31T23:59:59.999Z", utc9999.addMSecs(999)},
        {"9999-12-31T20:59:59-03:00", utc9999},
        {"9999-12-31T23:00:00-01:00", std::nullopt},     // past 9999
        {"9999-12-31T23:59:59-00:01", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> read = Api::parseISO(QString::fromLatin1(c.text));
        // Both sides must agree on whether there is a value, and the check is fatal so that the
        // instants are read only when present.
        ASSERT_EQ(read.has_value(), c.instant.has_value());
        if (read) {
            EXPECT_EQ(read->toMSecsSinceEpoch(), c.instant->toMSecsSinceEpoch());
        }

        // Through the inbox mapper and the cache: what is read back equals what was written.
        const QJsonObject item{{"id", "t1"}, {"channel", "tg"}, {"clientName", "Мария"}, {"lastAt", c.text}};
        const QList<Models::AdminChatThread> mapped = Api::Inbox::threads(itemsBody({item}));
        ASSERT_EQ(mapped.size(), 1);
        DiskCache::save(mapped, QStringLiteral("threads"));
        const auto back = DiskCache::load<Models::AdminChatThread>(QStringLiteral("threads"));
        ASSERT_TRUE(back.has_value()) << "the whole list must read back";
        ASSERT_EQ(back->size(), 1);
        const QDateTime expected = c.instant ? *c.instant : now; // unreadable: the moment of reading
        // The cache keeps whole seconds, so 23:59:59.999 returns as 23:59:59 and the comparison is
        // made in seconds.
        EXPECT_EQ(back->first().lastAt.toSecsSinceEpoch(), expected.toSecsSinceEpoch());
        // After the first pass the fraction is gone, so a second save and load must give back
        // exactly the same list.
        DiskCache::save(*back, QStringLiteral("threads"));
        EXPECT_EQ(DiskCache::load<Models::AdminChatThread>(QStringLiteral("threads")), back);
    }
}

TEST_F(HostileSession, AReplacedPaymentsLoadAsksForNoFurtherPage)
{
    // Today's feed has five pages (the first four full); yesterday's one item.
    QJsonArray full;
    for (int i = 0; i < 200; ++i)
        full.append(paymentJson(QStringLiteral("p%1").arg(i), 1, now));
    // dateFrom tells the two periods apart, so one handler serves both loads and the requests can
    // be counted per day later.
    stub.on("GET", "/api/admin/sales/deals", [full](const Httpd::Request &req) {
        if (req.queryValue("dateFrom") == "2025-03-14")
            return StubReply::json(itemsBody({paymentJson("y1", 5, moscow(2025, 3, 14))}));
        StubReply r = StubReply::json(itemsBody(req.queryValue("page") == "5" ? QJsonArray() : full));
        // Page 1 answers at once and the later pages after 1.5 seconds. That leaves page 2 under
        // way for long enough to change the period in the meantime.
        r.delayMs = req.queryValue("page") == "1" ? 0 : 1500;
        return r;
    });
    const auto pagesOfToday = [&] {
        QStringList pages;
        for (const auto &r : stub.requestsTo("/api/admin/sales/deals"))
            if (r.queryValue("dateFrom") == "2025-03-15")
                pages << r.queryValue("page");
        return pages;
    };
    auto session = signedIn();
    session->setPeriod(Session::Period::today);
    // The task is kept and not awaited yet, so the second load starts while this one is still
    // running.
    auto today = session->reloadPayments(true);
    // Two requests mean that page 1 has been processed and page 2 is waiting for its answer, the
    // moment at which the load is replaced.
    ASSERT_TRUE(spinUntil([&] { return pagesOfToday().size() == 2; }));

    session->setPeriod(Session::Period::yesterday);
    ASSERT_TRUE(await(session->reloadPayments(true)).ok());
    // The replaced load has to finish normally too: it ends with ok() rather than hanging or
    // failing.
    ASSERT_TRUE(await(std::move(today)).ok());
    // Waiting for quiet gives a wrongly requested page 3 the time to reach the stub before the
    // pages are counted.
    waitUntilIdle();

    EXPECT_EQ(pagesOfToday(), (QStringList{"1", "2"}));
    // Today's load ended last with up to 400 payments in hand, yet the list holds only yesterday's
    // one. A replaced load must not publish its result.
    ASSERT_EQ(session->payments().size(), 1);
    EXPECT_EQ(session->payments().first().id, QStringLiteral("y1"));
    // Two loads overlapped, and the flag must be down once both are over, whichever of them
    // finished last.
    EXPECT_FALSE(session->paymentsLoading());
}
