// The inbox event stream against a stub that streams.
#include "Await.h"
#include "StubServer.h"
#include "HangingWrite.h"
#include "api/InboxSSE.h"

#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace TestSupport;
using Inbox::InboxSSE;

namespace {

// Tests the inbox event stream at two levels: LineSplitter and parseEventLine are fed bytes
// directly, and InboxSSE runs against a local StubServer whose handler streams chunks, refuses, or
// goes silent. Recorder supplies the two callbacks and appends what they deliver, so the tests
// compare ordered lists of events and of connected/disconnected statuses. Its lambdas capture the
// Recorder by pointer, so it has to stay alive while the stream may still call them. A stream test
// makes its stub current and registers the route before start(), since the first request follows
// from start(); results then arrive through the event loop, which spinUntil and waitUntilIdle keep
// running.
struct Recorder {
    QList<std::pair<std::optional<QString>, std::optional<QString>>> events;
    QList<bool> statuses;
    InboxSSE::EventHandler onEvent()
    {
        return [this](std::optional<QString> t, std::optional<QString> r) { events.append({t, r}); };
    }
    InboxSSE::StatusHandler onStatus()
    {
        return [this](bool s) { statuses.append(s); };
    }
};

// Streams the given chunks 30 ms apart (so they arrive as separate reads), then
// keeps the connection open.
void streamChunks(Httpd::Responder *r, QList<QByteArray> chunks, bool endAfter = false)
{
    // The stream opens before any timer runs, so an empty chunk list still gives the client an
    // open connection with no data on it.
    r->beginStream(200);
    // The timers fire after this function has returned, when the responder may already be gone.
    // Using r as the timer context cancels them with it, and the guard turns null as a second
    // check.
    QPointer<Httpd::Responder> guard(r);
    int delay = 30;
    for (const QByteArray &c : chunks) {
        // The chunk is captured by value because the list is gone by the time the timer fires.
        QTimer::singleShot(delay, r, [guard, c] {
            if (guard)
                guard->writeChunk(c);
        });
        // The delay grows per chunk: three chunks go out at 30, 60 and 90 ms, and an end, if asked
        // for, takes the next slot at 120 ms.
        delay += 30;
    }
    if (endAfter)
        QTimer::singleShot(delay, r, [guard] {
            if (guard)
                guard->endStream();
        });
}

} // namespace

TEST(SseLines, EventLineTable)
{
    // thread and reason are compared only in rows where event is true; in the others they are
    // placeholders.
    struct Case { const char *line; bool event; std::optional<QString> thread; std::optional<QString> reason; };
    // The rows fix these rules: the field name and the type are case-sensitive, blanks and tabs
    // around the JSON are ignored, and a type may carry text around "message.new", as in
    // "crm.message.new.v2". A threadId that is not a string (5) drops the id but keeps the event.
    // An array, cut-off JSON, or a missing or non-string type gives no event.
    const Case cases[] = {
        {R"(data:{"type":"inbox.updated"})", true, std::nullopt, std::nullopt},
        {"data: \t{\"type\":\"inbox.updated\"} \t", true, std::nullopt, std::nullopt},
        {R"(data: {"type":"message.new","threadId":"ext:wa:1","reason":"inbound"})", true, QStringLiteral("ext:wa:1"), QStringLiteral("inbound")},
        {R"(data: {"type":"crm.message.new.v2","threadId":"t"})", true, QStringLiteral("t"), std::nullopt},
        {R"(data: {"type":"MESSAGE.NEW"})", false, std::nullopt, std::nullopt},
        {R"(data: {"type":"message.created","threadId":5})", true, std::nullopt, std::nullopt},
        {R"(data: {"type":"ping"})", false, std::nullopt, std::nullopt},
        {R"(data: {"type":"deal.updated"})", false, std::nullopt, std::nullopt},
        {R"(Data: {"type":"inbox.updated"})", false, std::nullopt, std::nullopt},
        {"event: inbox.updated", false, std::nullopt, std::nullopt},
        {"id: 5", false, std::nullopt, std::nullopt},
        {"retry: 100", false, std::nullopt, std::nullopt},
        {": comment", false, std::nullopt, std::nullopt},
        {"", false, std::nullopt, std::nullopt},
        {R"(data: [{"type":"inbox.updated"}])", false, std::nullopt, std::nullopt},
        {R"(data: {"type":)", false, std::nullopt, std::nullopt},
        {R"(data: {"kind":"inbox.updated"})", false, std::nullopt, std::nullopt},
        {R"(data: {"type":7})", false, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const auto ev = Inbox::parseEventLine(QByteArray(c.line));
        // Stops at the first row whose outcome differs, since comparing the fields would then mean
        // nothing. Rows that rightly give no event skip the field checks below.
        ASSERT_EQ(ev.has_value(), c.event);
        if (ev) {
            EXPECT_EQ(ev->threadId, c.thread);
            EXPECT_EQ(ev->reason, c.reason);
        }
    }
}

TEST(SseLines, SplitterHandlesEveryLineEndAcrossChunks)
{
    // One splitter takes all the chunks, because what it remembers between feeds is under test: an
    // unfinished line and a trailing CR.
    Inbox::LineSplitter s;
    QList<QByteArray> lines;
    auto sink = [&](const QByteArray &l) { lines.append(l); };
    s.feed("a\r", sink);
    // The leading LF belongs to the CR that ended the previous chunk, so it must not add an empty
    // line after "a". Then "b" ends at CR, "c" at LF, the second LF gives the empty line, and "d"
    // stays pending.
    s.feed("\nb\rc\n\nd", sink);
    // Completes the pending "d" to "de". The next chunk starts with "f" and not LF, so this CR is
    // a line end by itself.
    s.feed("e\r", sink);
    s.feed("f", sink);
    // "f" has no line end, so it comes out only when the input is declared finished.
    s.finish(sink);
    EXPECT_EQ(lines, (QList<QByteArray>{"a", "b", "c", "", "de", "f"}));
}

TEST(InboxStream, LinesSplitAcrossChunksAndTheTokenIsEncoded)
{
    StubServer stub;
    stub.makeCurrent(QStringLiteral("sse-school"));
    // The first event is cut inside its type string, and two CR LF pairs are cut between their
    // bytes. The ping and the comment line must pass without an event, leaving two.
    stub.onRaw("GET", "/api/messages/events", [](const Httpd::Request &, Httpd::Responder *r) {
        streamChunks(r, {"data: {\"type\":\"inbox.upd", "ated\"}\r", "\ndata: {\"type\":\"ping\"}\n",
                         "data: {\"type\":\"message.new\",\"threadId\":\"ext:tg:9\"}\r", "\n: keep\n"});
    });
    Recorder rec;
    InboxSSE sse;
    sse.start(QStringLiteral("a+b&c=d e%"), rec.onEvent(), rec.onStatus());
    ASSERT_TRUE(spinUntil([&] { return rec.events.size() >= 2; }));
    // Waiting on after the second event gives a wrong third one time to show up before the exact
    // count is checked.
    waitUntilIdle();
    ASSERT_EQ(rec.events.size(), 2);
    EXPECT_FALSE(rec.events[0].first);
    EXPECT_EQ(rec.events[1].first, QStringLiteral("ext:tg:9"));
    // Four chunks arrive, yet the connection is reported once and not per read.
    EXPECT_EQ(rec.statuses, (QList<bool>{true}));

    const auto &req = stub.requests().front();
    // The plus has to become %2B because a bare one can be read back as a space, and a bare &
    // would end the parameter early. The stub's decoded value below proves the round trip.
    EXPECT_EQ(req.target, "/api/messages/events?access_token=a%2Bb%26c%3Dd%20e%25");
    EXPECT_EQ(req.queryValue(QStringLiteral("access_token")), QStringLiteral("a+b&c=d e%"));
    EXPECT_FALSE(req.hasHeader("authorization"));
    EXPECT_EQ(req.header("accept"), "text/event-stream");
    EXPECT_EQ(req.header("x-school-slug"), "sse-school");

    sse.stop();
    // The closing false is waited for, not expected at the moment stop() returns.
    ASSERT_TRUE(spinUntil([&] { return rec.statuses.size() == 2; }));
    EXPECT_EQ(rec.statuses, (QList<bool>{true, false}));
    waitUntilIdle();
    EXPECT_EQ(stub.requests().size(), 1) << "no attempt after stop";
    EXPECT_FALSE(sse.running());
}

TEST(InboxStream, ReconnectsAfterEveryEndOrRefusalUntilStopped)
{
    // The default delay is checked as a constant; the stream below runs with 50 ms so that four
    // attempts stay quick.
    EXPECT_EQ(InboxSSE::kRetryDelayMs, 3000);
    StubServer stub;
    stub.makeCurrent();
    int attempt = 0;
    stub.onRaw("GET", "/api/messages/events", [&](const Httpd::Request &, Httpd::Responder *r) {
        ++attempt;
        // The script by attempt: a 401, an empty 204, a stream that delivers one event and ends,
        // and then streams that stay open, so the retries come to rest at the fourth.
        if (attempt == 1)
            r->send(401, R"({"message":"expired"})");
        else if (attempt == 2)
            r->send(204, "");
        else if (attempt == 3)
            streamChunks(r, {"data: {\"type\":\"inbox.updated\"}\n"}, true);
        else
            streamChunks(r, {});
    });
    Recorder rec;
    InboxSSE sse;
    sse.setRetryDelayMs(50);
    sse.start(QStringLiteral("t"), rec.onEvent(), rec.onStatus());
    ASSERT_TRUE(spinUntil([&] { return attempt >= 4 && rec.statuses.size() >= 4; }));
    // 401 and 204 never report true; the ended stream reports true then false.
    EXPECT_EQ(rec.statuses.mid(0, 4), (QList<bool>{false, false, true, false}));
    EXPECT_EQ(rec.events.size(), 1);
    sse.stop();
    // The count is taken after stop(), so an attempt made later would show as a difference.
    const int attempts = attempt;
    waitUntilIdle();
    EXPECT_EQ(attempt, attempts);
}

TEST(InboxStream, ConnectionRefusedIsRetriedAndStartReplacesTheStream)
{
    StubServer stub;
    stub.makeCurrent();
    int opened = 0;
    stub.onRaw("GET", "/api/messages/events", [&](const Httpd::Request &, Httpd::Responder *r) {
        ++opened;
        // No chunks and no end: the connection stays open, so a new request comes from a new
        // start() and not from a stream that ended.
        streamChunks(r, {});
    });
    Recorder first, second;
    InboxSSE sse;
    sse.setRetryDelayMs(50);
    sse.start(QStringLiteral("one"), first.onEvent(), first.onStatus());
    ASSERT_TRUE(spinUntil([&] { return first.statuses.contains(true); }));
    // There is no stop() in between; start() itself has to end the running stream and tell the
    // first recorder false.
    sse.start(QStringLiteral("two"), second.onEvent(), second.onStatus());
    ASSERT_TRUE(spinUntil([&] { return second.statuses.contains(true); }));
    waitUntilIdle();
    // If the first loop had survived, its 50 ms retry would have raised the count above two while
    // waiting.
    EXPECT_EQ(opened, 2) << "exactly one loop runs";
    EXPECT_EQ(first.statuses.back(), false);
    EXPECT_EQ(stub.requests().back().queryValue(QStringLiteral("access_token")), QStringLiteral("two"));
    sse.stop();

    // Stopping an idle client does nothing.
    Recorder idle;
    InboxSSE quiet;
    quiet.stop();
    EXPECT_TRUE(idle.statuses.isEmpty());
}

TEST(SseLines, LinesDoNotDependOnChunkingAndAreCapped)
{
    // Mixes the three line ends, with two blank lines in the middle (one ended by CR LF, one by
    // LF) and a last line without an end.
    const QByteArray stream = "data: a\r\ndata: b\rdata: c\n\r\n\ndata: d";
    QList<QByteArray> whole;
    Inbox::LineSplitter one;
    ASSERT_TRUE(one.feed(stream, [&](const QByteArray &l) { whole << l; }));
    one.finish([&](const QByteArray &l) { whole << l; });
    EXPECT_EQ(whole, (QList<QByteArray>{"data: a", "data: b", "data: c", "", "", "data: d"}));
    // Cuts the 35 bytes at each position from 1 to 34, so both parts always hold something. Cuts 8
    // and 26 fall between a CR and its LF, where a careless splitter would add an empty line.
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        QList<QByteArray> split;
        // A new splitter per cut, so nothing pending from the previous round leaks in.
        Inbox::LineSplitter s;
        ASSERT_TRUE(s.feed(stream.left(cut), [&](const QByteArray &l) { split << l; }));
        ASSERT_TRUE(s.feed(stream.mid(cut), [&](const QByteArray &l) { split << l; }));
        s.finish([&](const QByteArray &l) { split << l; });
        EXPECT_EQ(split, whole) << cut;
    }

    // With a limit of 8, a line of exactly 8 bytes passes. "1234" is then held, and "56789" would
    // bring it to 9: feed returns false, overflowed() is set, and nothing of that line reaches the
    // sink.
    Inbox::LineSplitter capped(8);
    QList<QByteArray> lines;
    EXPECT_TRUE(capped.feed("12345678\n1234", [&](const QByteArray &l) { lines << l; }));
    EXPECT_FALSE(capped.feed("56789", [&](const QByteArray &l) { lines << l; }));
    EXPECT_TRUE(capped.overflowed());
    EXPECT_EQ(lines, QList<QByteArray>{"12345678"});
}

TEST(InboxSSE, ALineWithoutEndIsDroppedAndTheStreamReconnects)
{
    StubServer stub;
    stub.makeCurrent();
    int attempts = 0;
    stub.onRaw("GET", "/api/messages/events", [&attempts](const Httpd::Request &, Httpd::Responder *r) {
        ++attempts;
        if (attempts == 1) {
            // 2 MiB and no line end in sight.
            r->beginStream(200);
            // 32 chunks of 64 KiB make the 2 MiB. The server never ends this stream, so a second
            // attempt can come only from the client giving up on the first.
            for (int i = 0; i < 32; ++i)
                r->writeChunk("data: " + QByteArray(64 * 1024, 'x'));
        } else {
            streamChunks(r, {"data: {\"type\":\"inbox.updated\"}\n"});
        }
    });
    Recorder rec;
    InboxSSE sse;
    sse.setRetryDelayMs(50);
    sse.start(QStringLiteral("tok"), rec.onEvent(), rec.onStatus());
    ASSERT_TRUE(spinUntil([&] { return rec.events.size() == 1; }));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(rec.statuses, (QList<bool>{true, false, true}));
    sse.stop();
}

namespace {
// A Qt message handler is a plain function pointer, so the lambda installed below cannot capture a
// test's locals; it reaches the list through this function. The list lives for the whole process,
// so its user clears it first.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}
} // namespace

TEST(InboxSSE, ErrorAnswersOfAServiceGoingDownAreNotReportedTwice)
{
    // A service going down behind its proxy answers the stream with error
    // statuses; each attempt ends once, without Qt's "called once" complaint.
    logLines().clear();
    // While this handler is installed, Qt's messages go into the list and are not passed on. The
    // previous handler is kept so that it can be put back.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &m) { logLines() << m; });
    StubServer stub;
    stub.makeCurrent();
    int attempts = 0;
    stub.onRaw("GET", "/api/messages/events", [&attempts](const Httpd::Request &, Httpd::Responder *r) {
        const int statuses[] = {502, 503, 500, 401, 404, 400};
        // The index wraps at six, so the twelve attempts awaited below give each status twice.
        r->send(statuses[attempts++ % 6], R"({"message":"down"})");
    });
    Recorder rec;
    {
        // The client lives in its own block so that it is stopped and destroyed while its stub
        // still answers.
        InboxSSE sse;
        sse.setRetryDelayMs(10);
        sse.start(QStringLiteral("tok"), rec.onEvent(), rec.onStatus());
        spinUntil([&] { return attempts >= 12; });
        sse.stop();
        waitUntilIdle();
    }
    // Then the server itself goes away mid-stream.
    std::optional<StubServer> down;
    // Held in an optional so that reset() can destroy the server in the middle of the test.
    down.emplace();
    down->makeCurrent();
    down->onRaw("GET", "/api/messages/events", [](const Httpd::Request &, Httpd::Responder *r) {
        streamChunks(r, {"data: {\"type\":\"ping\"}\n"});
    });
    {
        InboxSSE sse;
        sse.setRetryDelayMs(10);
        Recorder live;
        sse.start(QStringLiteral("tok"), live.onEvent(), live.onStatus());
        // Waits for a first status before the server is taken away, so that there has been an
        // attempt to interrupt.
        ASSERT_TRUE(spinUntil([&] { return !live.statuses.isEmpty(); }));
        down.reset();
        // Lets several further attempts run against the missing server; what counts is the log
        // they leave, not the exact statuses.
        spinUntil([&] { return live.statuses.size() >= 4; });
        sse.stop();
        waitUntilIdle();
    }
    // The old handler is back before the log is read, so the list cannot grow during the loop over
    // it.
    qInstallMessageHandler(previous);
    EXPECT_GE(attempts, 12);
    EXPECT_FALSE(rec.statuses.contains(true));
    for (const QString &line : logLines())
        EXPECT_FALSE(line.contains(QLatin1String("must only be called once"))) << line.toStdString();
}

// A stream that goes silent (no event, no heartbeat, the connection still
// open) stops counting as connected once its own idle time-out has passed,
// and the next attempt follows. The time-out is shortened for the test.
TEST(InboxStream, ASilentStreamEndsAfterItsIdleTimeout)
{
    // The shorter time-out is in place before the stream starts.
    TestSupport::ShortTimeouts shortTimeouts(300);
    StubServer stub;
    stub.makeCurrent();
    int opened = 0;
    stub.onRaw("GET", "/api/messages/events", [&](const Httpd::Request &, Httpd::Responder *r) {
        ++opened;
        r->beginStream(200);
        // One chunk proves the stream alive, then nothing follows and the server does not close,
        // so the end has to come from the client.
        r->writeChunk("data: {\"type\":\"ping\"}\n");
    });
    Recorder rec;
    InboxSSE sse;
    sse.setRetryDelayMs(50);
    sse.start(QStringLiteral("t"), rec.onEvent(), rec.onStatus());
    ASSERT_TRUE(spinUntil([&] { return opened >= 2 && rec.statuses.size() >= 2; }));
    // The second stream may already have reported true, so only the first two statuses are
    // compared.
    EXPECT_EQ(rec.statuses.mid(0, 2), (QList<bool>{true, false}));
    sse.stop();
    waitUntilIdle();
}
