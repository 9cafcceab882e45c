// The staff and student loaders against the scripted stub: the full load and
// its first new-item pass, the client list and its disk cache, favourites,
// the quick sales refresh, and what sign-out leaves of an account.
#include "CutAnswers.h"
#include "LiveFixture.h"
#include "api/Api.h"
#include "api/WriteCheck.h"
#include "platform/LauncherBadge.h"
#include "shell/CacheWriter.h"
#include "shell/DiskCache.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <algorithm>
#include <functional>

using namespace TestSupport;

namespace {

// Runs a Session's asynchronous loaders against a scripted HTTP stub, then checks the session's
// state, the notes raised, the requests recorded and the lists cached on disk. A test scripts its
// replies, takes a session from signedIn() and drives the returned task with await(); a task kept
// in a variable stays under way while the test changes state or starts another. A later stub.on()
// for the same method and path replaces the earlier reply, so one test can play several server
// states. stub.clear() forgets the recorded requests but leaves the scripted replies, which is why
// counts start again after it. Times can be compared for equality with now because the session
// reads the same fixed clock.
class Loaders : public LiveFixture {
protected:
    // Every staff read answers, with these lists.
    void answerAll(const QJsonArray &payments, const QJsonArray &unpaid, const QJsonArray &clients = {},
                   const QJsonArray &threads = {}, const QJsonArray &comments = {})
    {
        answerPayments(payments);
        stub.on("GET", "/api/admin/unpaid", StubReply::json(itemsBody(unpaid)));
        // One path serves both the client list and the favourites, told apart by the tag in the
        // query. The list is captured by value because the handler runs long after answerAll has
        // returned.
        stub.on("GET", "/api/crm/clients", [clients](const Httpd::Request &r) {
            // The favourites reply is one fixed client, "fav", whatever the clients argument
            // holds, so a test can tell that favoriteIds() was filled from this request and not
            // from tags in the list.
            if (r.queryValue("tag") == QStringLiteral("избранное"))
                return StubReply::json(itemsBody(QJsonArray{QJsonObject{{"id", "fav"}}}));
            return StubReply::json(itemsBody(clients));
        });
        stub.on("GET", "/api/admin/sales/bonus-stats", StubReply::json(R"({"accrued":10,"spent":5,"accruedCount":1,"spentCount":1})"));
        stub.on("GET", "/api/admin/inbox", StubReply::json(itemsBody(threads)));
        stub.on("GET", "/api/lms/education-center/comments", StubReply::json(itemsBody(comments)));
    }
    QStringList titles() const
    {
        QStringList out;
        for (const auto &n : notes)
            out << n.title;
        return out;
    }
    static QJsonObject clientJson(const QString &id, const QJsonArray &tags = {})
    {
        // Name and date are the same for each client, so tests tell them apart by id and tags
        // alone.
        return QJsonObject{{"id", id}, {"firstName", "Анна"}, {"tags", tags}, {"createdAt", "2024-05-01T10:00:00Z"}};
    }
    // Reads the file itself, not the session's memory. Writes go through the session's
    // CacheWriter, so call cacheWriter().flush() first or a pending write is missed. The result is
    // empty when no list can be loaded.
    static std::optional<QList<Models::AdminClient>> cachedClients()
    {
        return DiskCache::load<Models::AdminClient>(QStringLiteral("clients"));
    }
};

} // namespace

TEST_F(Loaders, TheStartDoesNotAnnounceWhatWasAlreadyThere)
{
    // The forced payments reload publishes before the unpaid items have
    // arrived; the leads already on the server are not "new" at the end of
    // the load either.
    answerAll(QJsonArray{paymentJson("p1", 1000, now)},
              QJsonArray{unpaidJson("l1", "lead", "Дарья"), unpaidJson("l2", "lead", "Вера"), unpaidJson("d1", "deal", "Ира")},
              QJsonArray{clientJson("c1")}, QJsonArray{threadJson("t1", 2, now)}, QJsonArray{commentJson("k1", false)});
    // The server starts with something for each kind of note: a payment, two leads, an unread
    // thread and a lesson comment. All of them must be taken as already seen.
    auto session = signedIn();
    ASSERT_TRUE(await(session->load()).ok());
    EXPECT_TRUE(notes.isEmpty()) << titles().join(", ").toStdString();
    EXPECT_FALSE(session->loading());
    EXPECT_EQ(session->lastUpdatedAt(), now);
    // Two leads and one deal: the list keeps both kinds, while the notes checked further down
    // concern leads.
    EXPECT_EQ(session->unpaid().size(), 3);
    EXPECT_EQ(session->favoriteIds(), QSet<QString>{"fav"});
    EXPECT_EQ(session->bonusToday().accrued, 10);
    EXPECT_TRUE(session->didSeed());
    EXPECT_TRUE(session->didSeedLeads());
    EXPECT_TRUE(session->didSeedThreads());
    EXPECT_TRUE(session->didSeedEC());
    // The preload goes on after the task of load() has ended. Waiting for it here keeps its
    // requests from meeting the replies scripted for the second half.
    ASSERT_TRUE(spinUntil([&] { return session->paymentsCache().size() >= 4; })) << "the preload follows";

    // Later passes announce: seven new payments give five notes, a new lead one.
    QJsonArray payments;
    // Amounts run from 100 to 700, so n1 is 100 and its note can be recognised by its text.
    for (int i = 1; i <= 7; ++i)
        payments.append(paymentJson(QStringLiteral("n%1").arg(i), 100 * i, now, QStringLiteral("Клиентка %1").arg(i)));
    // p1 was seeded by the load and comes back among the new ones; it must not be announced again.
    payments.append(paymentJson("p1", 1000, now));
    answerPayments(payments);
    // l3 is new and l1 is known. l2 and the deal have gone from the list, which raises no note.
    // Nothing reads this reply until the tick below.
    stub.on("GET", "/api/admin/unpaid",
            StubReply::json(itemsBody(QJsonArray{unpaidJson("l3", "lead", "Нина", QStringLiteral("Курс «Роды»")),
                                                 unpaidJson("l1", "lead", "Дарья")})));
    ASSERT_TRUE(await(session->reloadPayments(true)).ok());
    // Seven payments are new, n1 to n7, but one pass gives at most five notes. There is no lead
    // among the titles, as this reload reads payments only.
    EXPECT_EQ(titles(), QStringList(5, QStringLiteral("Новая оплата")));
    // The space before the rouble sign is a no-break one, so an ordinary space in the expected
    // text would not match.
    EXPECT_EQ(notes.first().body, QStringLiteral("Клиентка 1 — 100\u00A0₽"));
    // Emptied so that the next titles are those of the tick alone. They also show that the two
    // payments beyond the five are not announced later.
    notes.clear();
    ASSERT_TRUE(await(session->refreshLight(15)).ok()); // thisMonth: the list step runs at tick 15
    EXPECT_EQ(titles(), QStringList{"Новая зацепка"});
    EXPECT_EQ(notes.first().body, QStringLiteral("Нина · Курс «Роды»"));
}

TEST_F(Loaders, AFailedFirstPaymentsLoadDoesNotSeedAnEmptyList)
{
    answerAll({}, {});
    // Must follow answerAll, whose successful payments reply it replaces; the other lists still
    // arrive.
    stub.on("GET", "/api/admin/sales/deals", StubReply::json("{}", 503));
    auto session = signedIn();
    ASSERT_TRUE(await(session->load()).ok());
    EXPECT_FALSE(session->didSeed());
    // Both payments were on the server before the failure. Had the failed load seeded an empty
    // list, each would now look new and give a note.
    answerPayments(QJsonArray{paymentJson("old1", 1, now), paymentJson("old2", 1, now)});
    ASSERT_TRUE(await(session->reloadPayments(true)).ok());
    EXPECT_TRUE(notes.isEmpty()) << "the first list that arrives seeds";
}

TEST_F(Loaders, LoadWithEveryRequestFailingStillEnds)
{
    // No path is scripted with on(), so this answers everything. The unpaid list gets its own
    // status, 502 against 500 elsewhere, so the error text shows which failure was kept.
    stub.fallback([](const Httpd::Request &r) {
        return StubReply::json(r.path == "/api/admin/unpaid" ? R"({"message":"x"})" : "{}", r.path == "/api/admin/unpaid" ? 502 : 500);
    });
    auto session = signedIn();
    // ok() says that the task came to its end, not that its requests succeeded. Failures are read
    // from the session: error(), salesRefreshFailed() and lastUpdatedAt().
    ASSERT_TRUE(await(session->load()).ok());
    EXPECT_FALSE(session->loading());
    EXPECT_FALSE(session->lastUpdatedAt()) << "nothing arrived: not an update";
    EXPECT_TRUE(session->salesRefreshFailed());
    EXPECT_EQ(session->error(), QStringLiteral("Ошибка сервера (502)")) << "the later failure wins";
    // Server errors leave the user signed in; a 401 is what ends the session, as the funnel test
    // shows.
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_TRUE(notes.isEmpty());
}

TEST_F(Loaders, ASearchAnswerIsNeverCachedAsTheFullList)
{
    // A list with a known id is put in the file first. If the search answer were ever saved,
    // "found" would take the place of "all-1".
    Models::AdminClient all1;
    all1.id = QStringLiteral("all-1");
    const QList<Models::AdminClient> before{all1};
    DiskCache::save(before, QStringLiteral("clients"));
    StubReply search = StubReply::json(itemsBody(QJsonArray{clientJson("found")}));
    // The delay leaves time to clear the search text before the answer arrives, so the loader has
    // to remember what it asked for instead of looking at the text afterwards.
    search.delayMs = 150;
    stub.on("GET", "/api/crm/clients", search);
    auto session = signedIn();

    // The search text is cleared while the answer is on its way.
    session->setClientQuery(QStringLiteral("анна"));
    // The query goes into the request before the task first suspends, so clearing the text on the
    // next line does not change what is asked.
    auto reload = session->reloadClients();
    session->setClientQuery(QString());
    ASSERT_TRUE(await(std::move(reload)).ok());
    EXPECT_EQ(stub.requestsTo("/api/crm/clients").first().queryValue("q"), QStringLiteral("анна"));
    ASSERT_EQ(session->clients().size(), 1);
    // The answer is shown although the text is now empty: no newer request has been made that
    // could replace it.
    EXPECT_EQ(session->clients().first().id, "found");
    // Forces out any pending write, so a search result queued by mistake would be in the file when
    // it is compared.
    session->cacheWriter().flush();
    EXPECT_EQ(cachedClients(), before) << "the file still holds the full list";
    // The favourites are read from this same path with a tag, so a refresh of them would make the
    // count 2.
    EXPECT_EQ(countTo("/api/crm/clients"), 1) << "no favourites refresh after a search";
    EXPECT_FALSE(session->loading());

    // The same in the full load.
    answerAll({}, {});
    stub.on("GET", "/api/crm/clients", search);
    // Drops the requests of the first half; otherwise the wait below would be satisfied by the old
    // one and the text cleared too early.
    stub.clear();
    session->setClientQuery(QStringLiteral("анна"));
    auto load = session->load();
    // Unlike reloadClients(), the full load is given time to send its client request before the
    // text is cleared. Clearing earlier could turn the search into a plain list request, and the
    // test would then check nothing.
    ASSERT_TRUE(spinUntil([&] { return countTo("/api/crm/clients") == 1; }));
    EXPECT_EQ(stub.requestsTo("/api/crm/clients").first().queryValue("q"), QStringLiteral("анна"));
    session->setClientQuery(QString());
    ASSERT_TRUE(await(std::move(load)).ok());
    session->cacheWriter().flush();
    EXPECT_EQ(cachedClients(), before);
    EXPECT_EQ(session->clients().first().id, "found");

    // Without a search the answer is the full list and is cached.
    stub.on("GET", "/api/crm/clients", StubReply::json(itemsBody(QJsonArray{clientJson("all-2")})));
    // The text has been empty since the load, so this answer may replace the file.
    ASSERT_TRUE(await(session->reloadClients()).ok());
    session->cacheWriter().flush();
    ASSERT_TRUE(cachedClients());
    EXPECT_EQ(cachedClients()->first().id, "all-2");
}

TEST_F(Loaders, AnOlderSearchAnswerIsDropped)
{
    // The reply uses the query as the client's id, so the id shown names the request it came from.
    stub.on("GET", "/api/crm/clients", [](const Httpd::Request &r) {
        const QString q = r.queryValue("q");
        StubReply reply = StubReply::json(itemsBody(QJsonArray{QJsonObject{{"id", q}}}));
        // The shorter text is asked first and answered last, 250 ms against 10 ms, which makes the
        // older answer overtake the newer in the wrong direction.
        reply.delayMs = q == QStringLiteral("ан") ? 250 : 10;
        return reply;
    });
    auto session = signedIn();
    session->setClientQuery(QStringLiteral("ан"));
    auto first = session->reloadClients();
    session->setClientQuery(QStringLiteral("анна"));
    auto second = session->reloadClients();
    ASSERT_TRUE(await(std::move(second)).ok());
    // The older task is awaited as well, so its late answer has been handled before the list is
    // checked. Without this the test could pass merely because "ан" had not arrived yet.
    ASSERT_TRUE(await(std::move(first)).ok());
    ASSERT_EQ(session->clients().size(), 1);
    EXPECT_EQ(session->clients().first().id, QStringLiteral("анна"));
    EXPECT_FALSE(session->loading());
}

TEST_F(Loaders, FavouriteSwitchChangesNothingBeforeTheServiceAgrees)
{
    stub.on("POST", "/api/crm/clients/c1/tags", StubReply::json("{}"));
    // Removing a tag is a DELETE whose path ends in the tag, so it is matched by its beginning.
    // Requests that match nothing get a 404 and would surface as an error.
    stub.fallback([](const Httpd::Request &r) {
        const bool untag = r.method == "DELETE" && r.path.startsWith("/api/crm/clients/c1/tags/");
        return StubReply::json("{}", untag ? 200 : 404);
    });
    stub.on("POST", "/api/crm/clients/c2/tags", StubReply::json(R"({"message":"нет"})", 500));
    auto session = signedIn();
    Models::AdminClient c1;
    c1.id = QStringLiteral("c1");
    Models::AdminClient c2;
    c2.id = QStringLiteral("c2");
    // The clients are set directly and without tags. Their tags start absent, which is a different
    // value from an empty list.
    session->setClients({c1, c2});

    ASSERT_TRUE(await(session->toggleFavorite(QStringLiteral("c1"))).ok());
    EXPECT_EQ(session->favoriteIds(), QSet<QString>{"c1"});
    EXPECT_EQ(session->clients().first().tags, QStringList{"избранное"});
    // The same call takes the heart off again, because the id is now among the favourites.
    ASSERT_TRUE(await(session->toggleFavorite(QStringLiteral("c1"))).ok());
    EXPECT_TRUE(session->favoriteIds().isEmpty());
    EXPECT_EQ(session->clients().first().tags, QStringList()) << "an empty list, not an absent one";

    ASSERT_TRUE(await(session->toggleFavorite(QStringLiteral("c2"))).ok());
    EXPECT_TRUE(session->favoriteIds().isEmpty());
    // The refused write leaves the tags absent, exactly as they were set: neither the heart nor an
    // empty list has been put there.
    EXPECT_FALSE(session->clients().last().tags);
    EXPECT_EQ(session->error(), QStringLiteral("Ошибка сервера (500)"));

    // A client not in the list: only the ids change.
    stub.on("POST", "/api/crm/clients/zz/tags", StubReply::json("{}"));
    // An id outside the list is still written and remembered, but no client entry is made up for
    // it, so the list keeps its two.
    ASSERT_TRUE(await(session->toggleFavorite(QStringLiteral("zz"))).ok());
    EXPECT_EQ(session->favoriteIds(), QSet<QString>{"zz"});
    EXPECT_EQ(session->clients().size(), 2);
}

// The heart written, its answer lost (closed before a byte, reset, half a
// body): the client is read again and the list shows the heart as the
// service holds it, with no failure when it was stored; a press while the
// check runs sends nothing.
TEST_F(Loaders, AFavouriteWhoseAnswerIsLostIsShownAsTheServiceHoldsIt)
{
    for (const bool stored : {true, false}) {
        for (const CutCase &c : answerCuts()) {
            if (!cutMeets(c, stored))
                continue;
            SCOPED_TRACE(std::string(c.name) + (stored ? " stored" : " not stored"));
            // Plays the service's stored state: the write handler fills it when the write counts
            // as stored, and the read handler returns whatever it holds at that moment. Both hold
            // it by reference and are scripted anew in each round.
            QJsonArray tags;
            stub.on("GET", "/api/crm/clients/c1", [&](const Httpd::Request &) {
                return StubReply::json(QJsonDocument(QJsonObject{{"tags", tags}}).toJson());
            });
            // Holds the second press, which is started from inside the write handler. At that
            // point the first write has reached the server and has no answer yet, so the two calls
            // surely overlap.
            std::optional<QCoro::Task<void>> second;
            auto session = signedIn();
            stub.onRaw("POST", "/api/crm/clients/c1/tags", [&, cut = c.cut](const Httpd::Request &, Httpd::Responder *r) {
                if (stored)
                    tags = QJsonArray{"избранное"};
                // Only the first write starts another press. Were the second press to send a write
                // too, the handler would not start a third, and the count below would show 2.
                if (!second)
                    second.emplace(session->toggleFavorite(QStringLiteral("c1"))); // pressed again
                cutAnswer(r, cut, "{}");
            });
            Models::AdminClient c1;
            c1.id = QStringLiteral("c1");
            session->setClients({c1});
            ASSERT_TRUE(await(session->toggleFavorite(QStringLiteral("c1"))).ok());
            // Empty if the write never reached the stub, in which case there was no overlap to
            // check.
            ASSERT_TRUE(second);
            ASSERT_TRUE(await(std::move(*second)).ok());
            EXPECT_EQ(countTo("/api/crm/clients/c1/tags"), 1) << "one write";
            EXPECT_EQ(session->favoriteIds().contains(QStringLiteral("c1")), stored);
            // Tags may be absent when the heart was not stored, so absent is read as an empty
            // list.
            EXPECT_EQ(session->clients().first().tags.value_or(QStringList()).contains(QStringLiteral("избранное")),
                      stored);
            // The check has reached a definite result, so the text for an unconfirmed write must
            // not be what remains. An error remains only where the heart was not stored.
            EXPECT_NE(session->error(), Api::kUnconfirmedText);
            EXPECT_EQ(session->error().has_value(), !stored) << session->error().value_or(QString()).toStdString();
            // Each round expects exactly one write, so the count has to begin at zero again.
            stub.clear();
        }
    }
}

// The heart written and its answer lost, and the service has lost its
// sessions meanwhile: the check's read of the client is refused with 401.
// The check ends (never "проверяем…" for ever), and as every failure of the
// favourite switch it goes to the banner, where a text with 401 signs the
// user out. The write went out once.
TEST_F(Loaders, AFavouriteWhoseCheckIsRefusedWithA401EndsTheCheckAndSignsOut)
{
    // This switch belongs to the Api and not to one session, so it is turned back at the end for
    // the tests that follow.
    Api::holdRechecksForTests(true); // a check tried again would wait for a press
    stub.on("GET", "/api/crm/clients/c1", StubReply::json(R"({"message":"Unauthorized"})", 401));
    stub.onRaw("POST", "/api/crm/clients/c1/tags",
               [](const Httpd::Request &, Httpd::Responder *r) { r->closeWithoutAnswer(); });
    auto session = signedIn();
    Models::AdminClient c1;
    c1.id = QStringLiteral("c1");
    session->setClients({c1});
    // Gathers the texts as they appear. The sign-out clears error(), so reading it at the end
    // could not show that the message was ever there.
    QStringList errors;
    QObject::connect(session.get(), &Session::errorChanged, session.get(), [&] {
        if (session->error())
            errors << *session->error();
    });
    ASSERT_TRUE(await(session->toggleFavorite(QStringLiteral("c1"))).ok()) << "the check ended";
    EXPECT_EQ(countTo("/api/crm/clients/c1/tags"), 1) << "one write";
    EXPECT_TRUE(errors.contains(Api::kSignedOutCheckText)) << errors.join(u'|').toStdString();
    // The sign-out may come after the switch's own task has ended, so it is waited for rather than
    // checked at once.
    ASSERT_TRUE(spinUntil([&] { return !session->isSignedIn(); }));
    EXPECT_FALSE(session->error()) << "the sign-out clears the banner";
    Api::holdRechecksForTests(false);
}

TEST_F(Loaders, QuickSalesRefreshRunsOnceAtATimeForStaff)
{
    answerAll(QJsonArray{paymentJson("p", 1, now)}, {});
    answerPayments(QJsonArray{paymentJson("p", 1, now)}, 100);
    auto session = signedIn();
    // Kept unawaited so that the refresh is still running when the second call is made; the busy
    // flag is checked on both sides of that call.
    auto first = session->refreshSalesNow();
    EXPECT_TRUE(session->salesRefreshing());
    ASSERT_TRUE(await(session->refreshSalesNow()).ok()) << "the second call ends at once";
    EXPECT_TRUE(session->salesRefreshing());
    ASSERT_TRUE(await(std::move(first)).ok());
    EXPECT_FALSE(session->salesRefreshing());
    EXPECT_EQ(session->payments().size(), 1);
    EXPECT_EQ(session->lastUpdatedAt(), now);
    // Two calls, one request: the second did not join or repeat the refresh, it sent nothing.
    EXPECT_EQ(countTo("/api/admin/unpaid"), 1);

    auto student = signedIn(QStringLiteral("client"));
    // Forgets the staff session's requests, so an empty record means that the student's call never
    // reached the network.
    stub.clear();
    ASSERT_TRUE(await(student->refreshSalesNow()).ok());
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(Loaders, QuickRefreshCountsAsAnUpdateOnlyWhenAListArrived)
{
    // 0: the connection closes without an answer.
    struct Case {
        const char *name;
        int payments;
        int unpaid;
        bool updated;
    };
    const Case cases[] = {
        {"server gone", 0, 0, false},
        {"every call 401", 401, 401, false},
        {"server errors", 500, 503, false},
        {"payments only", 200, 500, true},
        {"unpaid items only", 0, 200, true},
    };
    const auto reply = [](int status, const QByteArray &body) {
        StubReply r = StubReply::json(body, status);
        // Status 0 is the table's own mark for a dropped connection, so the status passed on with
        // it is not meant to be received.
        r.hangUp = status == 0;
        return r;
    };
    // An hour back, so an untouched time cannot be mistaken for one set to now.
    const QDateTime before = now.addSecs(-3600);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stub.on("GET", "/api/admin/sales/deals", reply(c.payments, itemsBody(QJsonArray{paymentJson("p", 1, now)})));
        stub.on("GET", "/api/admin/unpaid", reply(c.unpaid, itemsBody({})));
        auto session = signedIn();
        session->setLastUpdatedAt(before);
        ASSERT_TRUE(await(session->refreshSalesNow()).ok());
        // One list is enough: payments 200 with unpaid 500 moves the time to now. With 500 and 503
        // it stays an hour old and the failure flag is raised instead.
        EXPECT_EQ(session->lastUpdatedAt(), c.updated ? now : before);
        EXPECT_EQ(session->salesRefreshFailed(), !c.updated);
        EXPECT_FALSE(session->salesRefreshing());
    }
}

TEST_F(Loaders, ALoadOrTickCountsAsAnUpdateOnlyWhenAListArrived)
{
    // 0: the connection closes without an answer (a server that is gone).
    struct Case {
        const char *name;
        bool tick; // the fifth refresh tick (this month: every list of a tick but clients and unpaid)
        int inbox, comments, payments, unpaid;
        bool updated;
    };
    const Case cases[] = {
        {"full load, server gone", false, 0, 0, 0, 0, false},
        {"full load, server errors", false, 500, 500, 503, 502, false},
        {"full load, the unpaid items only", false, 0, 0, 0, 200, true},
        {"full load, the payments only", false, 0, 0, 200, 0, true},
        {"refresh tick, server gone", true, 0, 0, 0, 0, false},
        {"refresh tick, server errors", true, 500, 500, 500, 500, false},
        {"refresh tick, the lesson comments only", true, 0, 200, 0, 0, true},
        {"refresh tick, the payments only", true, 0, 0, 200, 0, true},
    };
    const auto reply = [](int status, const QByteArray &body) {
        // Only a 200 carries the list; other statuses get an empty object, so a list can never be
        // read out of a failed reply.
        StubReply r = StubReply::json(status == 200 ? body : QByteArray("{}"), status);
        r.hangUp = status == 0;
        return r;
    };
    const QDateTime before = now.addSecs(-3600);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lists outside the table, such as the clients, lose their connection. Otherwise one of
        // them could arrive and count as the update in a row that expects none.
        stub.fallback([&](const Httpd::Request &) { return reply(0, {}); });
        stub.on("GET", "/api/admin/inbox", reply(c.inbox, itemsBody({})));
        stub.on("GET", "/api/lms/education-center/comments", reply(c.comments, itemsBody({})));
        stub.on("GET", "/api/admin/sales/deals", reply(c.payments, itemsBody(QJsonArray{paymentJson("p", 1, now)})));
        // The list is empty, yet with status 200 it counts as arrived: the row with only the
        // unpaid items expects now. Arrival matters, not the number of items.
        stub.on("GET", "/api/admin/unpaid", reply(c.unpaid, itemsBody({})));
        auto session = signedIn();
        session->setLastUpdatedAt(before);
        if (c.tick)
            ASSERT_TRUE(await(session->refreshLight(5)).ok());
        else
            ASSERT_TRUE(await(session->load()).ok());
        // The replies refer to this round's case, and the next round replaces them, so nothing may
        // still be under way when the round is judged and ended.
        waitUntilIdle(); // the preload after a full load
        EXPECT_EQ(session->lastUpdatedAt(), c.updated ? now : before);
        EXPECT_EQ(session->salesRefreshFailed(), !c.updated) << "\"Не удалось обновить\" instead";
        session->logout();
    }
}

TEST_F(Loaders, AReloadOnItsWayAsksAgainAndOnlyTheNewestAnswerShows)
{
    // Each list's requests are held until the test answers them: the first
    // (older) load's, then the forced reload's.
    struct List {
        const char *name;
        QByteArray path;
        // The payments and the statistics ask the same path and differ only in their first day, so
        // the path alone cannot pick out the requests to hold.
        QString from; // the payments' first day held; empty: every request to the path
        // The functions below let one test body drive three different loaders: start the load,
        // build an item, then read what is shown and both flags.
        std::function<QCoro::Task<void>(Session &)> load;
        std::function<QJsonObject(const QString &id)> item; // the id, or the client of an unpaid item
        std::function<QStringList(const Session &)> shown;
        std::function<bool(const Session &)> loaded;
        std::function<bool(const Session &)> failed;
    };
    const auto payment = [this](const QString &id) { return paymentJson(id, 1, now); };
    const auto ids = [](const auto &items) {
        QStringList out;
        for (const auto &i : items)
            out << i.id;
        return out;
    };
    const List lists[] = {
        {"the selected period's payments", "/api/admin/sales/deals", "2025-03-01",
         [](Session &s) { return s.reloadPayments(true); }, payment,
         [&](const Session &s) { return ids(s.payments()); }, [](const Session &s) { return s.paymentsLoaded(); },
         [](const Session &s) { return s.paymentsFailed(); }},
        {"the unpaid items", "/api/admin/unpaid", QString(), [](Session &s) { return s.reloadUnpaid(); },
         [](const QString &name) { return unpaidJson("l1", "lead", name); },
         [](const Session &s) {
             // Old and new answers carry the same unpaid item, l1, and differ in the client's
             // name. The name is therefore what shows which answer won.
             QStringList names;
             for (const Models::AdminUnpaidItem &i : s.unpaid())
                 names << i.clientName;
             return names;
         },
         [](const Session &s) { return s.unpaidLoaded(); }, [](const Session &s) { return s.unpaidFailed(); }},
        {"the statistics", "/api/admin/sales/deals", "2024-12-15", [](Session &s) { return s.loadStats(); }, payment,
         [&](const Session &s) { return ids(s.statsPayments()); }, [](const Session &s) { return s.statsLoaded(); },
         [](const Session &s) { return s.statsFailed(); }},
    };
    // The app's requests on their way, whichever road they take.
    const auto requestsUnderWay = [] {
        // Not each request is a QNetworkReply, so the Api's own count is added to the replies
        // still running. Looking at one of them alone could report idle too early.
        int n = Api::receivesUnderWay();
        for (const QNetworkReply *reply : Api::network().findChildren<QNetworkReply *>())
            n += reply->isRunning();
        return n;
    };
    enum class Older { answersLast, failsFirst };
    // Wraps a load so that the test can see whether it has ended without awaiting it. The task is
    // taken by value and lives in the coroutine; the flag is a reference and must outlive it.
    const auto ended = [](QCoro::Task<void> load, bool &flag) -> QCoro::Task<void> {
        co_await std::move(load);
        flag = true;
    };
    for (const List &list : lists) {
        for (const Older older : {Older::answersLast, Older::failsFirst}) {
            SCOPED_TRACE(std::string(list.name) + (older == Older::answersLast ? ", the older answers last"
                                                                                : ", the older fails first"));
            // Requests in order of arrival: index 0 is the older load's, index 1 the reload's.
            // QPointer turns null when a responder is destroyed, as happens when its request is
            // aborted.
            QList<QPointer<Httpd::Responder>> held;
            stub.onRaw("GET", list.path, [&](const Httpd::Request &r, Httpd::Responder *resp) {
                if (list.from.isEmpty() || r.queryValue("dateFrom") == list.from)
                    held << resp;
                else
                    resp->sendJson(200, itemsBody({}));
            });
            stub.fallback([](const Httpd::Request &) { return StubReply::json(itemsBody({})); });
            const auto answer = [&](int i, int status, const QString &id) {
                if (held[i]) // the older payments load was aborted: nobody listens
                    held[i]->sendJson(status, status == 200 ? itemsBody(QJsonArray{list.item(id)}) : QByteArray("{}"));
            };
            auto session = signedIn();
            bool firstEnded = false;
            auto first = ended(list.load(*session), firstEnded);
            // The first request must have reached the stub before the second load starts; this is
            // what fixes which index is the older one.
            ASSERT_TRUE(spinUntil([&] { return held.size() == 1; }));
            auto second = list.load(*session);
            ASSERT_TRUE(spinUntil([&] { return held.size() == 2; })) << "the forced reload asks the service again";

            if (older == Older::answersLast) {
                answer(1, 200, "new");
                ASSERT_TRUE(await(std::move(second)).ok());
                EXPECT_EQ(list.shown(*session), QStringList{"new"});
                // The late answer holds a different item, so if it were not dropped the final
                // check would find "old" instead of "new".
                answer(0, 200, "old");
                ASSERT_TRUE(await(std::move(first)).ok());
            } else {
                answer(0, 503, QString());
                // The older call has handled its failure once only the newer is on its way.
                ASSERT_TRUE(spinUntil([&] { return requestsUnderWay() == 1; }));
                EXPECT_FALSE(list.failed(*session)) << "the newer load is still on its way";
                EXPECT_FALSE(list.loaded(*session));
                EXPECT_FALSE(firstEnded) << "the older caller waits for the newest load";
                answer(1, 200, "new");
                ASSERT_TRUE(await(std::move(second)).ok());
                // The older caller ends well although its own request failed, because it ends with
                // the newest load.
                ASSERT_TRUE(await(std::move(first)).ok());
            }
            EXPECT_TRUE(firstEnded);
            EXPECT_EQ(list.shown(*session), QStringList{"new"});
            EXPECT_TRUE(list.loaded(*session));
            EXPECT_FALSE(list.failed(*session));
            const auto asked = stub.requestsTo(list.path);
            // Exactly two requests for the held range: the failure or the dropped answer does not
            // lead to a third.
            EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                                    [&](const Httpd::Request &r) {
                                        return list.from.isEmpty() || r.queryValue("dateFrom") == list.from;
                                    }),
                      2);
            session->logout();
            // The raw handler refers to this round's held list and table row, so the session must
            // be quiet before they go out of use.
            waitUntilIdle();
            stub.clear();
        }
    }
}

TEST_F(Loaders, SignOutLeavesNothingOfTheAccountInMemory)
{
    answerAll(QJsonArray{paymentJson("p1", 1000, now)}, QJsonArray{unpaidJson("l1", "lead", "Дарья")},
              QJsonArray{clientJson("c1", QJsonArray{"избранное"})}, QJsonArray{threadJson("t1", 2, now)},
              QJsonArray{commentJson("k1", false)});
    stub.on("GET", "/api/landings-v2/sales-funnel", StubReply::json(R"({"total":{"visits":5},"ltv":3})"));
    auto session = signedIn();
    ASSERT_TRUE(await(session->load()).ok());
    // The dialogs and the funnel have loaders of their own and are filled here, so that the
    // sign-out has something to clear in each field.
    ASSERT_TRUE(await(session->loadThreads()).ok());
    ASSERT_TRUE(await(session->loadFunnel()).ok());
    // A preload still running could add to the payments cache around the sign-out and blur what is
    // checked.
    ASSERT_TRUE(spinUntil([&] { return session->paymentsCache().size() >= 4; }));
    // These guard the checks after the sign-out: a list that had never been filled would be empty
    // then for the wrong reason.
    ASSERT_FALSE(session->threads().isEmpty());
    ASSERT_FALSE(session->ecItems().isEmpty());
    ASSERT_FALSE(session->statsPayments().isEmpty());
    ASSERT_TRUE(session->funnel());
    // The thread is made with a 2 but adds one to the badge, since dialogs are counted and not
    // their messages: 1 comment + 1 dialog = 2.
    EXPECT_EQ(Platform::LauncherBadge::shared().count(), 2) << "one comment and one unread dialog";
    session->cacheWriter().flush(); // the lists written meanwhile stay after the sign-out
    QFile threadsFile(DiskCache::dir() + QStringLiteral("/threads.json"));
    ASSERT_TRUE(threadsFile.exists());

    session->logout();
    EXPECT_TRUE(session->threads().isEmpty());
    EXPECT_TRUE(session->favoriteIds().isEmpty());
    EXPECT_TRUE(session->ecItems().isEmpty());
    EXPECT_TRUE(session->statsPayments().isEmpty());
    EXPECT_EQ(session->bonusToday(), Api::BonusStats{});
    EXPECT_EQ(session->bonusMonth(), Api::BonusStats{});
    EXPECT_FALSE(session->funnel());
    EXPECT_TRUE(session->paymentsCache().isEmpty());
    EXPECT_EQ(session->sumCount(SalesStats::month(now)), SumCount{});
    // The count is absent after the sign-out, not zero.
    EXPECT_FALSE(Platform::LauncherBadge::shared().count());
    EXPECT_TRUE(threadsFile.exists()) << "the disk caches stay";
    EXPECT_TRUE(cachedClients());
    EXPECT_TRUE(session->didSeed()) << "the seen-item bookkeeping stays";
}

TEST_F(Loaders, FunnelFailureShowsTheBannerAndKeepsTheLastFunnel)
{
    stub.on("GET", "/api/landings-v2/sales-funnel", StubReply::json(R"({"total":{"visits":5},"ltv":3})"));
    auto session = signedIn();
    session->setFunnelPeriod(QStringLiteral("30d"));
    ASSERT_TRUE(await(session->loadFunnel()).ok());
    // The chosen period travels in the query, so setFunnelPeriod() has to come before
    // loadFunnel().
    EXPECT_EQ(stub.last().queryValue("period"), QStringLiteral("30d"));
    ASSERT_TRUE(session->funnel());
    stub.on("GET", "/api/landings-v2/sales-funnel", StubReply::json("{}", 500));
    ASSERT_TRUE(await(session->loadFunnel()).ok());
    // The failed answer sets the banner and leaves the funnel from the first load in place.
    EXPECT_TRUE(session->funnel());
    EXPECT_EQ(session->error(), QStringLiteral("Ошибка сервера (500)"));
    EXPECT_FALSE(session->loading());
    stub.on("GET", "/api/landings-v2/sales-funnel", StubReply::json("{}", 401));
    ASSERT_TRUE(await(session->loadFunnel()).ok());
    EXPECT_FALSE(session->isSignedIn());
    // The text of the earlier 500 is gone as well, not only that of the 401.
    EXPECT_EQ(session->error(), std::nullopt) << "the sign-in screen shows no text";
}

TEST_F(Loaders, ASlowFunnelAnswerForAnEarlierPeriodIsDropped)
{
    stub.on("GET", "/api/landings-v2/sales-funnel", [](const Httpd::Request &req) {
        // The two periods give different figures, 90 visits against 7, so a funnel overwritten by
        // the late answer would compare unequal.
        if (req.queryValue("period") == QStringLiteral("90d")) {
            StubReply slow = StubReply::json(R"({"total":{"visits":90},"ltv":1})");
            slow.delayMs = 400;
            return slow;
        }
        return StubReply::json(R"({"total":{"visits":7},"ltv":2})");
    });
    auto session = signedIn();
    session->setFunnelPeriod(QStringLiteral("90d"));
    auto first = session->loadFunnel();
    session->setFunnelPeriod(QStringLiteral("7d"));
    ASSERT_TRUE(await(session->loadFunnel()).ok());
    ASSERT_TRUE(session->funnel());
    // A copy, so that it still holds the 7-day figures if the session's own funnel is replaced
    // later.
    const Models::FunnelData shown = *session->funnel();
    // The 90-day request is still on its way, yet the busy state has ended: it follows the newest
    // load, and the older one must not raise it again when it ends.
    EXPECT_FALSE(session->loading());
    ASSERT_TRUE(await(std::move(first)).ok());
    ASSERT_TRUE(session->funnel());
    EXPECT_EQ(*session->funnel(), shown) << "the 90-day answer arrived last and was dropped";
    EXPECT_FALSE(session->loading());
}

TEST_F(Loaders, StudentLoadKeepsCachedCoursesOnFailureAndDropsTheDashboard)
{
    stub.on("GET", "/api/auth/me", StubReply::json(R"({"user":{"avatarUrl":"/a/me.png"}})"));
    stub.on("GET", "/api/client/available-courses", StubReply::json("{}", 500));
    stub.on("GET", "/api/client/dashboard", StubReply::json("{}", 500));
    auto student = signedIn(QStringLiteral("client"));
    Models::ClientCourse course;
    course.id = QStringLiteral("k");
    course.title = QStringLiteral("Курс");
    // Stands for courses from an earlier start. Having some to show is what decides that the load
    // runs without a busy state.
    student->setClientCourses({course});
    student->setClientDashboard(Models::ClientDashboard{});
    QList<bool> loadingSeen;
    QObject::connect(student.get(), &Session::loadingChanged, [&] { loadingSeen << student->loading(); });
    ASSERT_TRUE(await(student->loadClientDashboard()).ok());
    // value(0) gives false for an empty list too, so this holds when the signal never came as well
    // as when its first value was false.
    EXPECT_EQ(loadingSeen.value(0), false) << "courses are shown: no busy state";
    EXPECT_EQ(student->clientCourses().size(), 1);
    // Courses and dashboard both failed with 500 but are treated differently: the courses stay,
    // while the dashboard set beforehand is removed.
    EXPECT_FALSE(student->clientDashboard());
    // The service gives a path only; the session puts the base address in front of it and stores
    // the full form in the settings.
    EXPECT_EQ(student->avatarUrl(), stub.baseUrl() + QStringLiteral("/a/me.png"));
    EXPECT_EQ(QSettings().value(QStringLiteral("mac_avatar")).toString(), *student->avatarUrl());
    EXPECT_EQ(stub.requestsTo("/api/client/dashboard").first().queryValue("userId"), QStringLiteral("u1"));
}
