// Large answers received on the network thread: the answer never touches the
// GUI thread, and the rules of every call (one origin for redirects, the
// token's rejection, the idle time-out, the deadline, the size cap and
// cancelling) hold there exactly as on the GUI thread.
#include "Await.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "api/Api.h"
#include "api/Inbox.h"
#include "api/Sales.h"
#include "api/TokenRejections.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

using Call = QCoro::Task<Api::Response> (*)(Api::Request);

// Pairs a way of sending with the name that SCOPED_TRACE prints, so a failure tells which of the
// two broke the rule.
struct Via {
    const char *name;
    Call call;
};
// Every rule is checked through both ways of sending a read.
const Via kVias[] = {{"send", &Api::send}, {"receive", &Api::receive}};

class Receive : public StubApiTest {
protected:
    Receive() : StubApiTest(QStringLiteral("recv-school")) {}
};

// The threads on which the replies of a manager finished, by path.
class FinishedOn {
public:
    // Has to be created before the calls it watches, as it only sees replies that finish
    // afterwards.
    explicit FinishedOn(QNetworkAccessManager &network)
    {
        // With a direct connection the lambda runs on the very thread that emits finished, so
        // currentThread() is the thread being measured.
        m_connection = QObject::connect(
            &network, &QNetworkAccessManager::finished, &network,
            [this](QNetworkReply *reply) {
                // The lambda may run on the network thread while the test reads the list from its
                // own.
                const std::lock_guard lock(m_mutex);
                m_threads.append({reply->url().path(), QThread::currentThread()});
            },
            Qt::DirectConnection);
    }
    // The lambda captures this, and the managers being watched live on after the test, so the
    // connection must not outlast the object.
    ~FinishedOn() { QObject::disconnect(m_connection); }
    // Returns a copy made under the lock, so the caller can go through it while further replies
    // finish.
    QList<QPair<QString, QThread *>> threads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    QList<QPair<QString, QThread *>> m_threads;
    QMetaObject::Connection m_connection;
};

} // namespace

TEST_F(Receive, TheInboxAndPaymentsAnswersAreReadOffTheGuiThread)
{
    stub.on("GET", "/api/admin/inbox",
            StubReply::json(R"({"items":[{"id":"ext:wa:1","channel":"wa","clientName":"Анна","lastSnippet":"Привет"}]})"));
    stub.on("GET", "/api/admin/sales/deals",
            StubReply::json(R"({"items":[{"id":"d-1","cashAmount":100}]})"));
    // Both managers are watched: an empty list here shows that the GUI side was not used, and the
    // other list shows where the work went instead.
    FinishedOn gui(Api::network());
    FinishedOn there(Api::receivingNetwork());

    const auto threads = await(Api::inbox(QStringLiteral("t"), false));
    ASSERT_TRUE(threads.ok()) << threads.errorText.toStdString();
    ASSERT_EQ(threads.value->size(), 1);
    EXPECT_EQ(threads.value->first().clientName, QStringLiteral("Анна"));
    // Started only after the inbox call has ended, which fixes the order of the two entries
    // checked at the end.
    const auto payments = await(Api::payments(QStringLiteral("t"), QStringLiteral("2025-01-01"), QStringLiteral("2025-01-31")));
    ASSERT_TRUE(payments.ok()) << payments.errorText.toStdString();
    ASSERT_EQ(payments.value->size(), 1);

    EXPECT_TRUE(gui.threads().isEmpty()) << "an answer was received on the GUI thread";
    const auto seen = there.threads();
    // Exactly one reply per call; the size is asserted because at(0) and at(1) follow.
    ASSERT_EQ(seen.size(), 2);
    for (const auto &[path, thread] : seen) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_NE(thread, QCoreApplication::instance()->thread());
    }
    EXPECT_EQ(seen.at(0).first, QStringLiteral("/api/admin/inbox"));
    EXPECT_EQ(seen.at(1).first, QStringLiteral("/api/admin/sales/deals"));
}

TEST_F(Receive, TheTokenAndHeadersGoAsOnTheGuiThread)
{
    stub.on("GET", "/api/x", StubReply::json(R"({"a":1})"));
    for (const Via &via : kVias) {
        SCOPED_TRACE(via.name);
        const auto out = await(via.call(Api::request(QStringLiteral("/api/x?q=1"), QStringLiteral("abc+/="))));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(out.value->status, 200);
        EXPECT_EQ(out.value->body, R"({"a":1})");
        EXPECT_EQ(stub.last().header("authorization"), "Bearer abc+/=");
        EXPECT_EQ(stub.last().header("x-school-slug"), "recv-school");
        EXPECT_EQ(stub.last().target, "/api/x?q=1");
    }
}

TEST_F(Receive, RedirectsStayWithinTheOrigin)
{
    // Its own port makes this server a different origin, even though it runs on the same host.
    StubServer other;
    other.on("GET", "/api/steal", StubReply::json(R"({"stolen":true})"));
    StubReply away;
    away.status = 302;
    away.body = "";
    away.headers = {{"Location", other.baseUrl().toUtf8() + "/api/steal"}};
    stub.on("GET", "/api/away", away);
    StubReply home;
    home.status = 307;
    home.body = "";
    home.headers = {{"Location", "/api/final"}};
    stub.on("GET", "/api/home", home);
    stub.on("GET", "/api/final", StubReply::json(R"({"ok":true})"));

    // The foreign server is shared by both rounds and must still have seen no request after the
    // second one.
    for (const Via &via : kVias) {
        SCOPED_TRACE(via.name);
        const auto cross = await(via.call(Api::request(QStringLiteral("/api/away"), QStringLiteral("secret"))));
        ASSERT_TRUE(cross.ok());
        // The redirect that was not followed comes back as the answer with its own status.
        EXPECT_EQ(cross.value->status, 302);
        EXPECT_TRUE(other.requests().isEmpty()) << "the token must not reach another origin";

        const auto same = await(via.call(Api::request(QStringLiteral("/api/home"), QStringLiteral("secret"))));
        ASSERT_TRUE(same.ok());
        EXPECT_EQ(same.value->status, 200);
        EXPECT_EQ(stub.last().target, "/api/final");
        EXPECT_EQ(stub.last().header("authorization"), "Bearer secret");
    }
}

TEST_F(Receive, ARejectedTokenIsReportedOnTheGuiThread)
{
    stub.on("GET", "/api/denied", StubReply::json("{}", 401));
    for (const Via &via : kVias) {
        SCOPED_TRACE(via.name);
        QStringList rejected;
        QThread *reportedOn = nullptr;
        // Connected without a context object, the lambda runs on the emitting thread, so
        // reportedOn shows where the signal was really raised. It writes to locals of this round
        // and therefore has to be disconnected before the round ends.
        const auto c = QObject::connect(&Api::TokenRejections::instance(), &Api::TokenRejections::rejected,
                                        [&](const QString &token) {
                                            rejected << token;
                                            reportedOn = QThread::currentThread();
                                        });
        const auto out = await(via.call(Api::request(QStringLiteral("/api/denied"), QStringLiteral("old-token"))));
        // A rejected token does not fail the call itself: the 401 is delivered as a value and the
        // signal comes in addition.
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(out.value->status, 401);
        // The report may arrive after the answer, so the event loop is run until it is there.
        ASSERT_TRUE(spinUntil([&] { return !rejected.isEmpty(); }));
        QObject::disconnect(c);
        // Comparing the whole list also shows that the token was reported once and not twice.
        EXPECT_EQ(rejected, QStringList{QStringLiteral("old-token")});
        EXPECT_EQ(reportedOn, QCoreApplication::instance()->thread());
    }
}

TEST_F(Receive, LimitsAndCancellingFailTheCallAlike)
{
    // About 64 KiB of blanks before the object is still valid JSON, so only the cap of 1024 bytes
    // used below can make this call fail.
    StubReply big = StubReply::json(QByteArray(64 * 1024, ' ') + "{}");
    stub.on("GET", "/api/big", big);
    StubReply slow = StubReply::json("{}");
    slow.delayMs = 3000;
    stub.on("GET", "/api/slow", slow);
    // Starts an answer and never ends it, adding a byte every 50 ms. That keeps the connection
    // busy, so an idle limit of 2000 ms is never reached and only the deadline of 600 ms can stop
    // the call.
    stub.onRaw("GET", "/api/drip", [](const Httpd::Request &, Httpd::Responder *r) {
        r->beginStream(200, {}, "application/json");
        r->writeChunk("[");
        // The responder is the timer's parent, so the timer goes away together with it.
        auto *timer = new QTimer(r);
        QObject::connect(timer, &QTimer::timeout, r, [r] {
            // The client gives up in the middle of the stream, and the timer may fire once more
            // after that.
            if (r->isOpen())
                r->writeChunk(" ");
        });
        timer->start(50);
    });

    // An empty errorText means that the wording is left open and only has to be present.
    struct Case {
        const char *what;
        const char *path;
        int timeoutMs;
        int deadlineMs;
        qint64 maxBytes;
        bool cancel;
        QString errorText;
    };
    // In each case the other limits are set far out of reach, so that only the rule named can end
    // the call. The slow answer takes 3000 ms, well beyond both the idle limit of 200 ms and the
    // cancelling after 100 ms.
    const Case cases[] = {
        {"size cap", "/api/big", 60000, 0, 1024, false, QStringLiteral("Ответ сервера слишком большой")},
        {"idle time-out", "/api/slow", 200, 0, Api::kMaxAnswerBytes, false, QString()},
        {"deadline", "/api/drip", 2000, 600, Api::kMaxAnswerBytes, false, QStringLiteral("Сервер не отвечает")},
        {"cancelled", "/api/slow", 60000, 0, Api::kMaxAnswerBytes, true, QStringLiteral("Запрос отменён")},
    };
    for (const Via &via : kVias) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(via.name) + ": " + c.what);
            Api::Request r = Api::request(QString::fromLatin1(c.path), QStringLiteral("t"));
            r.timeoutMs = c.timeoutMs;
            r.deadlineMs = c.deadlineMs;
            r.maxAnswerBytes = c.maxBytes;
            if (c.cancel) {
                // The request is moved into the call below, so a copy is kept for the timer.
                // Copies share one state, and cancelling this one reaches the call under way.
                const Api::Cancellation cancel = r.cancel;
                QTimer::singleShot(100, [cancel] { cancel.cancel(); });
            }
            const auto out = await(via.call(std::move(r)));
            ASSERT_TRUE(out.finished);
            if (c.cancel) {
                // Cancelling has an error type of its own, so a caller can tell it from a failed
                // connection.
                EXPECT_TRUE(out.failedWith<Api::Cancelled>()) << out.errorText.toStdString();
            } else {
                EXPECT_TRUE(out.failedWith<Lumera::TransportError>()) << out.errorText.toStdString();
            }
            if (!c.errorText.isEmpty())
                EXPECT_EQ(out.errorText, c.errorText);
            else
                EXPECT_FALSE(out.errorText.isEmpty());
        }
    }
}

TEST_F(Receive, ACancelledCallSendsNothing)
{
    stub.on("GET", "/api/x", StubReply::json("{}"));
    Api::Request r = Api::request(QStringLiteral("/api/x"), QStringLiteral("t"));
    // Cancelled before the call starts, unlike the case above, so not even the request may leave.
    r.cancel.cancel();
    const auto out = await(Api::receive(std::move(r)));
    EXPECT_TRUE(out.failedWith<Api::Cancelled>());
    EXPECT_TRUE(stub.requests().isEmpty());
}

// A client that ends while reads wait on the network thread (a server that
// never answers): stopped as the app stops it, every waiting read ends while
// the application object lives; left to the application object's end, none
// is resumed after it. Either way a cancellation that outlives the object
// touches nothing and the process exits normally. Each case runs a few times:
// the end must not depend on timing.
TEST(ReceiveExit, AClientEndingWithReadsUnderWayExitsCleanly)
{
    // Only a guard against a hanging child; a normal run ends long before it.
    constexpr int kHangGuardMs = 60'000;
    // said is the child's whole standard output. The 6 in it is the child's kReads, so the two
    // must be changed together.
    const struct {
        const char *name;
        QStringList arguments;
        QByteArray said;
        bool leftWaiting; // the waiting reads' frames are never freed
    } cases[] = {{"stopped as the app does", {}, "ended 6", false},
                 {"left to the application object's end", {QStringLiteral("unstopped")}, "ended 0", true}};
    for (const auto &c : cases) {
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(testing::Message() << c.name << ", run " << run);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The child creates a QApplication, which needs a platform plugin; offscreen works
            // without a display.
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            // Reads that are never resumed keep their coroutine frames, and the leak check would
            // make the child fail for that. The option is appended, so settings already in the
            // environment are kept.
            if (c.leftWaiting) // in the sanitizer build
                env.insert(QStringLiteral("ASAN_OPTIONS"),
                           env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
            QProcess child;
            child.setProcessEnvironment(env);
            // The child's error messages go straight to the test log, while its standard output
            // stays separate for the comparison.
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QStringLiteral(LUMERA_RECEIVE_EXIT_CHILD), c.arguments);
            ASSERT_TRUE(child.waitForStarted(kHangGuardMs));
            ASSERT_TRUE(child.waitForFinished(kHangGuardMs));
            // Checked apart from the exit code, which means nothing after a crash. The child
            // aborts when a read resumes too late, and that shows up here.
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            // The child returns 4 when not all reads reached its server and 3 when some were still
            // waiting after the stop.
            EXPECT_EQ(child.exitCode(), 0);
            EXPECT_EQ(child.readAllStandardOutput().trimmed(), c.said);
        }
    }
}
