// Keeping the staff side live: the inbox event stream and the refresh loop,
// one tick's steps, and the dialog and lesson-comment actions with the badge.
#include "CutAnswers.h"
#include "LiveFixture.h"
#include "platform/LauncherBadge.h"
#include "shell/CacheWriter.h"
#include "shell/DiskCache.h"

#include <QFile>
#include <QMutex>

using namespace TestSupport;

namespace {

// Short forms for the stub answers that most of these tests need. Calling one again replaces the
// answer, which is how a test lets the service change between two loads.
class Live : public LiveFixture {
protected:
    // With a status other than 200 the body is an empty object and the threads passed in are
    // ignored. The delay holds the answer back, so a test can look at the session, or change it,
    // while the request is under way.
    void answerInbox(const QJsonArray &threads, int status = 200, int delayMs = 0)
    {
        StubReply r = StubReply::json(status == 200 ? itemsBody(threads) : QByteArray("{}"), status);
        r.delayMs = delayMs;
        stub.on("GET", "/api/admin/inbox", r);
    }
    void answerComments(const QJsonArray &comments)
    {
        stub.on("GET", "/api/lms/education-center/comments", StubReply::json(itemsBody(comments)));
    }
    // Reads the file back from disk and not the session's memory; nullopt means that no usable
    // list was cached.
    static std::optional<QList<Models::AdminChatThread>> cachedThreads()
    {
        return DiskCache::load<Models::AdminChatThread>(QStringLiteral("threads"));
    }
};

// Everything the program logs while a test runs.
struct LogCapture {
    // Only one handler can be installed at a time, so the one before is kept and put back by the
    // destructor. An object of this type should therefore live no longer than its test.
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous); }
    // Qt takes a plain function here, with no object attached, which is why the lines and their
    // lock are static.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        // Messages can be logged from any thread, so the shared list is locked.
        QMutexLocker lock(&mutex());
        lines() << text;
    }
    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST_F(Live, AStreamEventRaisesTheTickAndReloadsDialogsAndComments)
{
    LogCapture logs;
    // The list is static and would still hold lines from an earlier capture.
    LogCapture::lines().clear();
    // The plus sign can be read as a blank in a query, so the token also tests the escaping. Its
    // first part is the text searched for in the log at the end.
    const QString token = QStringLiteral("s3cret-Token+42");
    // A responder may be deleted when its connection closes; QPointer then turns null instead of
    // dangling.
    QList<QPointer<Httpd::Responder>> streams;
    // The handler starts a stream and never ends it, and keeps the responder so that the test can
    // send a second event over the same connection.
    stub.onRaw("GET", "/api/messages/events", [&](const Httpd::Request &, Httpd::Responder *r) {
        r->beginStream(200);
        // Two events in one chunk, each closed by an empty line, so the reader must split them
        // itself and can't take a chunk for an event.
        r->writeChunk("data: {\"type\":\"ping\"}\n\ndata: {\"type\":\"inbox.updated\",\"threadId\":\"t9\"}\n\n");
        streams << r;
    });
    answerInbox(QJsonArray{threadJson("t1", 1, now)});
    answerComments(QJsonArray{commentJson("k1", false)});
    auto session = signedIn(QStringLiteral("admin"), token);

    session->startAutoRefresh();
    ASSERT_TRUE(session->pollTask());
    ASSERT_TRUE(spinUntil([&] { return session->inboxTick() == 1 && session->sseConnected(); }));
    ASSERT_TRUE(spinUntil([&] { return !session->threads().isEmpty() && !session->ecItems().isEmpty(); }));
    EXPECT_EQ(session->inboxTick(), 1) << "one event, one tick; the ping is not an event";
    EXPECT_EQ(session->threads().first().id, "t1");
    // Exactly one request each: the reload belongs to the event, and the refresh loop has added no
    // tick of its own by now.
    EXPECT_EQ(countTo("/api/admin/inbox"), 1);
    EXPECT_EQ(countTo("/api/lms/education-center/comments"), 1);
    const Httpd::Request open = stub.requestsTo("/api/messages/events").first(); // a copy: the list is a temporary
    EXPECT_EQ(open.queryValue("access_token"), token);
    // The token of the stream goes in the query and not in a header. This makes the address itself
    // secret, hence the search of the log below.
    EXPECT_FALSE(open.hasHeader("authorization"));

    // A second event: one more tick, one more reload of each.
    ASSERT_FALSE(streams.isEmpty());
    streams.first()->writeChunk("data: {\"type\":\"message.new.inbound\"}\n\n");
    ASSERT_TRUE(spinUntil([&] { return session->inboxTick() == 2 && countTo("/api/lms/education-center/comments") == 2; }));
    // Checked without a wait: the inbox must have been asked by the time the second comments
    // request is counted.
    EXPECT_EQ(countTo("/api/admin/inbox"), 2);

    session->logout();
    EXPECT_FALSE(session->inboxSSE().running());
    EXPECT_FALSE(session->pollTask());
    // The stream is stopped at once by the sign-out, but the connected flag may follow a little
    // later, so it is waited for.
    ASSERT_TRUE(spinUntil([&] { return !session->sseConnected(); }));

    // Held to the end of the test. Nothing under it may log through Qt, because the handler takes
    // the same lock and would wait for ever.
    QMutexLocker lock(&LogCapture::mutex());
    for (const QString &line : LogCapture::lines())
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << line.toStdString();
}

TEST_F(Live, TheLoopTicksUntilSignOut)
{
    answerInbox({});
    answerComments({});
    auto session = signedIn();
    // Short enough for several ticks within the test.
    session->setRefreshIntervalMs(20);
    session->startAutoRefresh();
    // A copy of the handle, taken before the second start replaces it in the session, so that the
    // old loop can still be asked whether it was cancelled.
    const TaskHandle first = *session->pollTask();
    session->startAutoRefresh();
    EXPECT_TRUE(first.cancelled()) << "a second start replaces the loop";
    ASSERT_TRUE(spinUntil([&] { return session->lastUpdatedAt().has_value(); }));
    // The stamp comes from the fixture's clock and not from the machine's.
    EXPECT_EQ(session->lastUpdatedAt(), now);

    const TaskHandle loop = *session->pollTask();
    session->logout();
    EXPECT_TRUE(loop.cancelled()) << "sign-out ends the loop";
    waitUntilIdle(); // what was on its way arrives
    // Forgets the requests sent before the sign-out, once they have all arrived. The second wait
    // then gives a loop that survived the chance to send something.
    stub.clear();
    waitUntilIdle();
    QStringList sent;
    for (const auto &r : stub.requests())
        sent << QString::fromLatin1(r.path);
    EXPECT_TRUE(sent.isEmpty()) << sent.join(", ").toStdString();
}

TEST_F(Live, ATickFollowsTheScheduleOfThePeriod)
{
    answerPayments({});
    answerInbox({});
    answerComments({});
    stub.on("GET", "/api/admin/unpaid", StubReply::json(itemsBody({})));
    stub.on("GET", "/api/crm/clients", StubReply::json(itemsBody({})));
    stub.on("GET", "/api/admin/sales/bonus-stats", StubReply::json("{}"));
    struct Case {
        Session::Period period;
        qint64 tick;
        bool stats;
        bool lists;
    };
    const Case cases[] = {
        {Session::Period::thisMonth, 1, false, false}, {Session::Period::thisMonth, 5, true, false},
        {Session::Period::thisMonth, 15, true, true},  {Session::Period::today, 1, true, false},
        {Session::Period::days7, 2, true, true},       {Session::Period::days30, 14, false, false},
    };
    auto session = signedIn();
    // One session serves all rows, so the period changes in a running session, and the tick number
    // comes from the row and not from the loop.
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.period).toStdString() + " tick " + std::to_string(c.tick));
        stub.clear();
        session->setPeriod(c.period);
        // The clock stands still here, so without this reset the stamp of the row before would
        // pass the last check.
        session->setLastUpdatedAt(std::nullopt);
        ASSERT_TRUE(await(session->refreshLight(c.tick)).ok());
        EXPECT_EQ(countTo("/api/admin/inbox"), 1);
        EXPECT_EQ(countTo("/api/lms/education-center/comments"), 1);
        // A statistics tick asks for deals twice, and the list step adds no third request: the
        // count is 2 for tick 5 and for tick 15 alike.
        EXPECT_EQ(countTo("/api/admin/sales/deals"), c.stats ? 2 : 0) << "statistics and the forced reload";
        // Unpaid and clients follow the lists flag alone: for today, tick 1 brings statistics
        // without them, and 14 for 30 days brings neither.
        EXPECT_EQ(countTo("/api/admin/unpaid"), c.lists ? 1 : 0);
        EXPECT_EQ(countTo("/api/crm/clients"), c.lists ? 1 : 0);
        EXPECT_EQ(session->lastUpdatedAt(), now);
    }
}

TEST_F(Live, ATickWithoutATokenDoesNothing)
{
    // Built directly and not by signedIn(), so it has no token. Tick 15 would run all the steps
    // for the default period, which shows that the missing token stops the tick before its first
    // request.
    Session session;
    ASSERT_TRUE(await(session.refreshLight(15)).ok());
    EXPECT_TRUE(stub.requests().isEmpty());
    EXPECT_FALSE(session.lastUpdatedAt());
}

TEST_F(Live, TheListStepKeepsSearchResultsOutAndSurvivesFailures)
{
    answerInbox({});
    answerComments({});
    answerPayments({});
    stub.on("GET", "/api/admin/sales/bonus-stats", StubReply::json("{}"));
    stub.on("GET", "/api/crm/clients", StubReply::json(itemsBody(QJsonArray{QJsonObject{{"id", "found"}}})));
    stub.on("GET", "/api/admin/unpaid", StubReply::json(itemsBody(QJsonArray{unpaidJson("l1", "lead", "Дарья")})));
    auto session = signedIn();
    Models::AdminClient shown;
    shown.id = QStringLiteral("shown");
    // The list on screen differs from the service's answer ("found"), so the checks can tell
    // whether the tick replaced it.
    session->setClients({shown});
    session->setClientQuery(QStringLiteral("анна"));
    ASSERT_TRUE(await(session->refreshLight(15)).ok());
    EXPECT_EQ(stub.requestsTo("/api/crm/clients").first().queryValue("q"), QStringLiteral("анна"));
    // With a search text set, the answer is a part of the clients only. It must not replace the
    // list shown, nor be cached, or it would later be restored as the full list.
    EXPECT_EQ(session->clients().first().id, "shown");
    EXPECT_FALSE(DiskCache::load<Models::AdminClient>(QStringLiteral("clients")));
    EXPECT_EQ(session->unpaid().size(), 1);

    // Both list requests fail: the new-item pass and the time stamp still come.
    stub.on("GET", "/api/crm/clients", StubReply::json("{}", 500));
    stub.on("GET", "/api/admin/unpaid", StubReply::json("{}", 500));
    // Without a search text the tick asks for the ordinary list, the one that could replace the
    // clients, so the failure is tested on that path.
    session->setClientQuery(QString());
    session->setLastUpdatedAt(std::nullopt);
    ASSERT_TRUE(await(session->refreshLight(30)).ok());
    EXPECT_EQ(session->lastUpdatedAt(), now);
    // The entry from the tick before is still there: a failed load keeps the old list and does not
    // empty it.
    EXPECT_EQ(session->unpaid().size(), 1);
    EXPECT_TRUE(session->didSeedLeads());
    EXPECT_FALSE(session->error()) << "a tick records nothing";
}

TEST_F(Live, ATickThatLoadsAgainTakesTheBannerAway)
{
    answerInbox({});
    answerComments({});
    answerPayments({});
    stub.on("GET", "/api/admin/sales/bonus-stats", StubReply::json("{}"));
    stub.on("GET", "/api/crm/clients", StubReply::json(itemsBody(QJsonArray{})));
    stub.on("GET", "/api/admin/unpaid", StubReply::json(itemsBody(QJsonArray{unpaidJson("l1", "lead", "Дарья")})));
    auto session = signedIn();
    // The banner is set by hand, as an earlier failure would leave it. A tick takes it away when
    // its loads succeed, though by the test above a failing tick does not put one up.
    session->setError(QStringLiteral("Нет связи с сервером"));
    ASSERT_TRUE(await(session->refreshLight(15)).ok());
    EXPECT_FALSE(session->error()) << "the service came back";
}

TEST_F(Live, ThreadLoadsWriteTheCacheOnlyForTheOrdinaryList)
{
    auto session = signedIn();
    struct Case {
        const char *name;
        bool hiddenWhenAsked;
        bool hiddenWhenAnswered;
        bool cached;
    };
    // The list is cached only when hidden dialogs are off both at the request and at the answer.
    // In the third row the answer still holds hidden dialogs although the switch is off again, so
    // looking at the switch only on arrival would store them.
    const Case cases[] = {
        {"ordinary list", false, false, true},
        {"with hidden dialogs", true, true, false},
        {"hidden dialogs switched off on the way", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the row before would make an uncached row look cached.
        QFile::remove(DiskCache::dir() + QStringLiteral("/threads.json"));
        // The delay leaves time to turn the switch after the request is made and before the answer
        // comes.
        answerInbox(QJsonArray{threadJson("t1", 0, now)}, 200, 50);
        session->setShowHidden(c.hiddenWhenAsked);
        auto load = session->loadThreads();
        EXPECT_TRUE(session->loading());
        session->setShowHidden(c.hiddenWhenAnswered);
        ASSERT_TRUE(await(std::move(load)).ok());
        EXPECT_EQ(session->threads().size(), 1);
        // The file is written later by the cache writer. Without the flush a missing file could
        // just mean that the write has not happened yet.
        session->cacheWriter().flush();
        EXPECT_EQ(cachedThreads().has_value(), c.cached);
        EXPECT_FALSE(session->loading());
    }
    // Each row sends one request, so index 1 is the row with hidden dialogs on.
    EXPECT_EQ(stub.requestsTo("/api/admin/inbox").at(1).queryValue("showHidden"), QStringLiteral("true"));
}

TEST_F(Live, AFailedThreadLoadShowsTheBannerAndStillSetsTheBadge)
{
    auto session = signedIn();
    answerInbox(QJsonArray{threadJson("t1", 3, now), threadJson("t2", 1, now), threadJson("t3", 0, now)});
    ASSERT_TRUE(await(session->loadThreads()).ok());
    answerComments(QJsonArray{commentJson("k1", false), commentJson("k2", true, true), commentJson("k3", false),
                              commentJson("k4", true)});
    ASSERT_TRUE(await(session->loadECComments()).ok());
    // A comment counts when it is unread or has unread replies: k1 and k3 are unread, k2 is read
    // but has a new reply, and k4 is neither.
    EXPECT_EQ(session->ecUnreadCount(), 3);
    // Counts dialogs and not messages: t1 with 3 and t2 with 1 make 2, not 4. The badge is the sum
    // of both counts, 2 + 3.
    EXPECT_EQ(session->chatsUnreadCount(), 2);
    EXPECT_EQ(Platform::LauncherBadge::shared().count(), 5);

    // Set to zero by hand, so that the 5 below can only come from the failed load setting the
    // badge again from the old list.
    Platform::LauncherBadge::shared().setCount(0);
    answerInbox({}, 500);
    // The load itself ends well although the service answers 500: the failure goes to the
    // session's error and is not passed to the caller.
    ASSERT_TRUE(await(session->loadThreads()).ok());
    EXPECT_EQ(session->error(), QStringLiteral("Ошибка сервера (500)"));
    EXPECT_EQ(session->threads().size(), 3);
    EXPECT_EQ(Platform::LauncherBadge::shared().count(), 5);
    EXPECT_FALSE(session->loading());

    // An older load that answers after a newer one is dropped.
    int asked = 0;
    // The first request is answered after 250 ms and the second after 10, so the newer answer
    // arrives first.
    stub.on("GET", "/api/admin/inbox", [&](const Httpd::Request &) {
        const bool first = asked++ == 0;
        StubReply r = StubReply::json(itemsBody(QJsonArray{threadJson(first ? "old" : "new", 1, now)}));
        r.delayMs = first ? 250 : 10;
        return r;
    });
    auto older = session->loadThreads();
    // The handler tells the two loads apart by the order in which they arrive, so the first must
    // have reached it before the second starts.
    ASSERT_TRUE(spinUntil([&] { return asked == 1; }));
    ASSERT_TRUE(await(session->loadThreads()).ok());
    // Waited for as well, so that the late answer has arrived before the list is checked. A
    // dropped load still ends without an error.
    ASSERT_TRUE(await(std::move(older)).ok());
    ASSERT_EQ(session->threads().size(), 1);
    EXPECT_EQ(session->threads().first().id, "new");
}

TEST_F(Live, HidingAndUnhidingDialogs)
{
    stub.on("POST", "/api/external-messages/hidden", StubReply::json("{}"));
    auto session = signedIn();
    Models::AdminChatThread a;
    a.id = QStringLiteral("ext:wa:7999");
    Models::AdminChatThread b;
    b.id = QStringLiteral("ext:tg:555");
    Models::AdminChatThread site;
    site.id = QStringLiteral("app:42");
    session->setThreads({a, b, site});
    // The second dialog is selected, so hiding the first must keep the selection and hiding the
    // second must clear it.
    session->setSelectedThreadId(b.id);

    ASSERT_TRUE(await(session->hideThread(a.id)).ok());
    EXPECT_EQ(session->threads().size(), 2);
    EXPECT_EQ(session->selectedThreadId(), b.id) << "hiding another dialog keeps the selection";
    ASSERT_TRUE(await(session->hideThread(b.id)).ok());
    EXPECT_FALSE(session->selectedThreadId());

    // Counted before the refused hide, so the check after the unhide proves that neither of the
    // two calls sent a request.
    const auto before = stub.requests().size();
    ASSERT_TRUE(await(session->hideThread(site.id)).ok());
    EXPECT_EQ(session->error(), QStringLiteral("Этот диалог нельзя скрыть"));
    EXPECT_EQ(session->threads().size(), 1);
    session->setSelectedThreadId(site.id);
    // For a dialog the service cannot hide, unhiding only takes the row out of the list at hand.
    // The selection stays, unlike after hiding, so the dialog remains open.
    ASSERT_TRUE(await(session->unhideThread(site.id)).ok());
    EXPECT_EQ(stub.requests().size(), before) << "nothing to unhide on the server";
    EXPECT_TRUE(session->threads().isEmpty());
    EXPECT_EQ(session->selectedThreadId(), site.id);
}

// A hide or a comment's read mark whose answer is lost (closed before a
// byte, reset, cut halfway): checked by reading the list again, it is never
// reported failed while the service holds it, and one not held is.
TEST_F(Live, AHideUnhideOrReadMarkWhoseAnswerIsLostIsChecked)
{
    for (const bool stored : {true, false}) {
        for (const CutCase &c : answerCuts()) {
            if (!cutMeets(c, stored))
                continue;
            SCOPED_TRACE(std::string(c.name) + (stored ? " stored" : " not stored"));
            // The handlers hold these two arrays by reference, and the arrays live for one row
            // only. Each row must therefore set its handlers again before it uses the session.
            QJsonArray threads{threadJson("ext:wa:7999", 0, now), threadJson("ext:tg:555", 0, now)};
            QJsonArray comments{commentJson("k1", false, true)};
            // Built anew at each request, so the second reading of the list shows what the POST
            // handler did to the array.
            stub.on("GET", "/api/admin/inbox", [&](const Httpd::Request &) { return StubReply::json(itemsBody(threads)); });
            answerComments(comments);
            stub.onRaw("POST", "/api/external-messages/hidden", [&, cut = c.cut](const Httpd::Request &, Httpd::Responder *r) {
                // The change is made before the answer is cut: the service holds it, though the
                // session never hears so.
                if (stored)
                    threads.removeAt(0);
                cutAnswer(r, cut, "{}");
            });
            stub.onRaw("PATCH", "/api/lms/education-center/comments/k1/mark-read",
                       [&, cut = c.cut](const Httpd::Request &, Httpd::Responder *r) {
                           if (stored)
                               comments = QJsonArray{commentJson("k1", true, false)};
                           // answerComments() fixes the body when it is called, so it must be
                           // called again for the next reading to show the new state.
                           answerComments(comments);
                           cutAnswer(r, cut, "{}");
                       });
            auto session = signedIn(QStringLiteral("admin"));
            ASSERT_TRUE(await(session->loadThreads()).ok());
            ASSERT_TRUE(await(session->loadECComments()).ok());
            ASSERT_EQ(session->threads().size(), 2);

            ASSERT_TRUE(await(session->hideThread(QStringLiteral("ext:wa:7999"))).ok());
            // One request only: a lost answer is settled by reading the list, not by sending the
            // change again.
            EXPECT_EQ(countTo("/api/external-messages/hidden"), 1);
            EXPECT_EQ(session->error().has_value(), !stored) << session->error().value_or(QString()).toStdString();
            // The list could be read, so the outcome is known. Neither success nor failure may be
            // reported with the text for an unconfirmed one.
            EXPECT_NE(session->error(), Api::kUnconfirmedText);
            const bool listed = std::any_of(session->threads().cbegin(), session->threads().cend(),
                                            [](const auto &t) { return t.id == QStringLiteral("ext:wa:7999"); });
            // When the hide was not stored, the dialog must be in the list again.
            EXPECT_EQ(listed, !stored);

            ASSERT_TRUE(await(session->ecMarkRead(QStringLiteral("k1"), true)).ok());
            ASSERT_EQ(session->ecItems().size(), 1);
            EXPECT_EQ(session->ecItems()[0].readByTeacher, stored) << "shown as the service holds it";

            // Back from the hidden ones: the dialog is hidden now either way.
            threads = QJsonArray{threadJson("ext:tg:555", 0, now)};
            // In the rows where nothing was stored the hide has left its error, which would spoil
            // the check of the unhide.
            session->setError(std::nullopt);
            stub.onRaw("POST", "/api/external-messages/hidden/unhide",
                       [&, cut = c.cut](const Httpd::Request &, Httpd::Responder *r) {
                           // Here stored means the opposite for the list: an unhidden dialog
                           // appears in the ordinary list again, and finding it there is what
                           // confirms the unhide.
                           if (stored)
                               threads.append(threadJson("ext:wa:7999", 0, now));
                           cutAnswer(r, cut, "{}");
                       });
            ASSERT_TRUE(await(session->unhideThread(QStringLiteral("ext:wa:7999"))).ok());
            EXPECT_EQ(countTo("/api/external-messages/hidden/unhide"), 1);
            EXPECT_EQ(session->error().has_value(), !stored) << session->error().value_or(QString()).toStdString();
            EXPECT_NE(session->error(), Api::kUnconfirmedText);
            // The counts above expect one request per row, so the requests of this row are
            // dropped.
            stub.clear();
        }
    }
}

TEST_F(Live, MarkingADialogReadReloadsTheList)
{
    stub.on("POST", "/api/admin/inbox/t1/read", StubReply::json("{}", 500));
    answerInbox(QJsonArray{threadJson("t1", 0, now)});
    auto session = signedIn();
    // Returns nothing to wait for, so the test watches the list. It starts empty, and a filled one
    // shows that the reload came even though the mark was refused.
    session->markThreadRead(QStringLiteral("t1"));
    ASSERT_TRUE(spinUntil([&] { return !session->threads().isEmpty(); }));
    EXPECT_EQ(countTo("/api/admin/inbox/t1/read"), 1);
    EXPECT_FALSE(session->error()) << "a refused mark is not reported";
}

TEST_F(Live, CommentReadMarksAndReplies)
{
    // Only read marks for k2 are refused; other requests without an answer of their own get 200.
    // The two comments can thus show the accepted and the refused path side by side.
    stub.fallback([](const Httpd::Request &r) {
        const bool mark = r.method == "PATCH" && r.path.endsWith("/mark-read");
        return StubReply::json("{}", mark && r.path.contains("k2") ? 500 : 200);
    });
    answerComments(QJsonArray{commentJson("k1", false, true), commentJson("k2", true, true)});
    auto session = signedIn(QStringLiteral("Teacher"));
    ASSERT_TRUE(await(session->loadECComments()).ok());
    ASSERT_EQ(session->ecItems().size(), 2);

    // A refused mark is rolled back: the list keeps what the service holds.
    ASSERT_TRUE(await(session->ecMarkRead(QStringLiteral("k2"), false)).ok());
    EXPECT_TRUE(session->ecItems()[1].readByTeacher);
    EXPECT_TRUE(session->ecItems()[1].hasUnreadReplies);
    EXPECT_EQ(stub.last().body, QByteArray(R"({"read":false})"));
    // An accepted one stays: unread leaves the unread replies; read clears them.
    ASSERT_TRUE(await(session->ecMarkRead(QStringLiteral("k1"), false)).ok());
    EXPECT_FALSE(session->ecItems()[0].readByTeacher);
    EXPECT_TRUE(session->ecItems()[0].hasUnreadReplies);
    ASSERT_TRUE(await(session->ecMarkRead(QStringLiteral("k1"), true)).ok());
    EXPECT_TRUE(session->ecItems()[0].readByTeacher);
    EXPECT_FALSE(session->ecItems()[0].hasUnreadReplies);
    EXPECT_EQ(stub.last().body, QByteArray(R"({"read":true})"));
    // Set back to unread, so that the read state found after the reply below must come from the
    // reply itself.
    ASSERT_TRUE(await(session->ecMarkRead(QStringLiteral("k1"), false)).ok());
    // Marking as read also clears the unread replies, so a refusal has two fields to put back and
    // not just one.
    ASSERT_TRUE(await(session->ecMarkRead(QStringLiteral("k2"), true)).ok());
    EXPECT_TRUE(session->ecItems()[1].hasUnreadReplies) << "refused: the unread replies come back";

    ASSERT_TRUE(await(session->ecReply(QStringLiteral("th-k1"), QStringLiteral("k1"), QStringLiteral("Спасибо!"))).ok());
    const Httpd::Request post = stub.requestsTo("/api/threads/th-k1/comments").first(); // a copy: the list is a temporary
    EXPECT_EQ(QJsonDocument::fromJson(post.body).object(),
              (QJsonObject{{"text", "Спасибо!"}, {"parentId", "k1"}}));
    const Api::ECComment &k1 = session->ecItems()[0];
    // One reply changes three things on the comment: it is read, it has an answer, and its unread
    // replies are cleared.
    EXPECT_TRUE(k1.readByTeacher && k1.hasReply && !k1.hasUnreadReplies);
    ASSERT_EQ(k1.replies.size(), 1);
    // The stub answers the post with an empty object, so the entry is made by the session itself:
    // its own words for the author, depth 1 below the comment, and the time of the session's
    // clock.
    EXPECT_EQ(k1.replies[0].authorName, QStringLiteral("Вы"));
    EXPECT_EQ(k1.replies[0].authorRole, QStringLiteral("owner"));
    EXPECT_EQ(k1.replies[0].depth, 1);
    EXPECT_EQ(k1.replies[0].createdAt, now);
    EXPECT_EQ(session->ecUnreadCount(), 1); // k2 keeps its unread reply

    // A reply to a comment no longer listed still marks it read on the server.
    ASSERT_TRUE(await(session->ecReply(QStringLiteral("th-x"), QStringLiteral("gone"), QStringLiteral("Ок"))).ok());
    EXPECT_EQ(countTo("/api/lms/education-center/comments/gone/mark-read"), 1);

    // A refused reply throws and changes nothing.
    stub.on("POST", "/api/threads/th-k1/comments", StubReply::json(R"({"message":"Тред закрыт"})", 409));
    const auto refused = await(session->ecReply(QStringLiteral("th-k1"), QStringLiteral("k1"), QStringLiteral("Ещё")));
    // Unlike a refused mark, a refused reply reaches the caller, with the message from the
    // service's answer as its text.
    EXPECT_EQ(refused.errorText, QStringLiteral("Тред закрыт"));
    EXPECT_EQ(session->ecItems()[0].replies.size(), 1);

    session->logout();
    const auto signedOut = await(session->ecReply(QStringLiteral("th-k1"), QStringLiteral("k1"), QStringLiteral("Ещё")));
    EXPECT_TRUE(signedOut.failedWith<Api::ApiError>());
    // The stub would still answer 409 with its own message, so this text shows that the missing
    // token decides first.
    EXPECT_EQ(signedOut.errorText, QStringLiteral("Нет токена"));
}

TEST_F(Live, StudentsNeverLoadComments)
{
    answerComments(QJsonArray{commentJson("k1", false)});
    auto student = signedIn(QStringLiteral("client"));
    QList<bool> seen;
    // Listens for changes during the call, since a flag that went on and off again would not be
    // seen afterwards.
    QObject::connect(student.get(), &Session::ecLoadingChanged, [&] { seen << student->ecLoading(); });
    ASSERT_TRUE(await(student->loadECComments()).ok());
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(student->ecItems().isEmpty());
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(Live, NewMessagesAndCommentsAreAnnouncedAfterTheFirstPass)
{
    answerInbox(QJsonArray{threadJson("t1", 1, now)});
    answerComments(QJsonArray{commentJson("k1", false)});
    auto session = signedIn();
    ASSERT_TRUE(await(session->checkMessengers()).ok());
    ASSERT_TRUE(await(session->loadECComments()).ok());
    // Both items are unread, but the first pass only remembers what is there. Otherwise each start
    // would announce all the old messages.
    EXPECT_TRUE(notes.isEmpty());

    answerInbox(QJsonArray{threadJson("t1", 2, now.addSecs(60)), threadJson("t2", 0, now)});
    answerComments(QJsonArray{commentJson("k2", false, false, QString()), commentJson("k1", false)});
    ASSERT_TRUE(await(session->checkMessengers()).ok());
    ASSERT_TRUE(await(session->loadECComments()).ok());
    // Two notes, from the later time of t1 and from the new comment k2. The dialog t2 is new too
    // but has nothing unread, and k1 is already known.
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0], (NewItems::Note{"Сообщение · TG", "Мария: Здравствуйте", std::nullopt, std::nullopt}));
    // A comment's note carries the thread and the comment it came from, while the messenger note
    // above leaves both empty.
    EXPECT_EQ(notes[1], (NewItems::Note{"Комментарий · урок", "Ольга: Вопрос", QStringLiteral("th-k2"), QStringLiteral("k2")}));
    EXPECT_TRUE(session->threads().isEmpty()) << "the messenger check leaves the list alone";

    // With the messengers switch off the new time is remembered, not announced.
    notes.clear();
    NotifSettings::shared().setMessengers(false);
    answerInbox(QJsonArray{threadJson("t1", 3, now.addSecs(120))});
    ASSERT_TRUE(await(session->checkMessengers()).ok());
    // The settings are shared beyond this test, so the switch is turned on again. The next check
    // reads the same answer: had the pass with the switch off not remembered the new time, the
    // message would be announced now.
    NotifSettings::shared().setMessengers(true);
    ASSERT_TRUE(await(session->checkMessengers()).ok());
    EXPECT_TRUE(notes.isEmpty());
}
