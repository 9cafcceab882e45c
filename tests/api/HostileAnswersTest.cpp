// The request pipeline against broken and hostile servers: cut-off answers,
// hangs, a server that goes down, cancelled requests and the texts of
// transport failures.
#include "Await.h"
#include "StubServer.h"
#include "api/Api.h"
#include "api/Inbox.h"
#include "api/Sales.h"
#include "api/Transfer.h"
#include "base/Config.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Qt's message handler is a plain function pointer and cannot carry an object along, so the lines
// are kept in one static list. LogLines objects share it, which means that two alive at once would
// mix their lines.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

// Collects Qt's log while it lives.
class LogLines {
public:
    // Starts from an empty list, so lines from an earlier test are not counted. The lambda
    // captures nothing, which lets it turn into a handler pointer. Messages are stored and not
    // passed on to the former handler, so they do not show up in the test's output.
    LogLines()
    {
        logLines().clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &m) { logLines() << m; });
    }
    // The former handler must come back even when an ASSERT leaves the test early; hence a
    // destructor and not a call at the end.
    ~LogLines() { qInstallMessageHandler(m_previous); }
    // Counts the lines that contain the text, with case respected. A line that has it twice counts
    // once.
    int count(const QString &text) const
    {
        int n = 0;
        for (const QString &l : logLines())
            n += l.contains(text) ? 1 : 0;
        return n;
    }

private:
    QtMessageHandler m_previous = nullptr;
};

// Cuts the connection behind a responder that already began its answer.
void dropConnection(Httpd::Responder *responder)
{
    // The connection is found as the responder's parent; if that is no TCP socket, nothing
    // happens. disconnectFromHost first writes out what is still waiting, so the client gets the
    // begun part and then the close.
    if (auto *socket = qobject_cast<QTcpSocket *>(responder->parent()))
        socket->disconnectFromHost();
}

class Hostile : public ::testing::Test {
protected:
    // Points the client at this test's stub. A test that sets its own Config afterwards overrides
    // it.
    void SetUp() override { stub->makeCurrent(); }
    // Held by pointer so that a test can destroy the server while requests are still open.
    std::unique_ptr<StubServer> stub = std::make_unique<StubServer>();
};

// The usual path of a read, with a different error for each step: send throws TransportError,
// ensureOK throws ApiError and parseObject throws JsonError. The status is tested before the body
// is parsed, so an error page is reported by its status and not as unreadable JSON. The path is
// taken by value because the coroutine can outlive the caller's argument.
QCoro::Task<QJsonObject> getObject(QString path, int timeoutMs = Api::kDefaultTimeoutMs)
{
    Api::Request r = Api::request(path, QStringLiteral("t"));
    r.timeoutMs = timeoutMs;
    const Api::Response resp = co_await Api::send(std::move(r));
    Api::ensureOK(resp);
    co_return Api::parseObject(resp.body, Api::ScalarRoot::ParseError);
}

// A server that answers every connection as soon as it opens, before the
// request has come, with `answer`, and closes it. The answer is there before
// the client has sent its request: Qt then takes the close for one that came
// before any answer, and (unless the request cannot be sent again) finishes
// the reply with whatever it had read.
class AnswerAtOnce {
public:
    // The port is left at 0, so the system picks a free one and getsockname reads it back. If any
    // of the calls fails, no thread is started and the port stays 0.
    explicit AnswerAtOnce(QByteArray answer) : m_answer(std::move(answer))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_fd, 16) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &length) != 0)
            return;
        m_port = ntohs(a.sin_port);
        // The server needs a thread of its own, as the test's thread is busy running the client's
        // event loop. It starts in the constructor's body, when the members it uses, the counter
        // among them, already exist. A failing accept ends it.
        m_thread = std::thread([this] {
            for (;;) {
                const int fd = ::accept(m_fd, nullptr, nullptr);
                if (fd < 0)
                    return;
                ++m_connections;
                // Nothing is read from the connection before the answer goes out. MSG_NOSIGNAL
                // turns a client that has already left into an ordinary error; without it SIGPIPE
                // could end the whole test program.
                [[maybe_unused]] const ssize_t sent = ::send(fd, m_answer.constData(), size_t(m_answer.size()), MSG_NOSIGNAL);
                ::close(fd);
            }
        });
    }
    // The shutdown makes the waiting accept fail, which ends the thread's loop. The join has to
    // come before the members go: the thread still reads the answer, and destroying a std::thread
    // that is joinable ends the program. When the constructor gave up there is no thread to join.
    ~AnswerAtOnce()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        if (m_thread.joinable())
            m_thread.join();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int connections() const { return m_connections; }

private:
    QByteArray m_answer;
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    // Counted on the server's thread and read from the test's, hence atomic.
    std::atomic<int> m_connections{0};
};

} // namespace

// Every case breaks off the transfer in its own way. What they share is that the call must fail as
// a transport error, whatever the bytes that did arrive look like.
TEST_F(Hostile, CutOffAnswersAreTransportErrors)
{
    struct Case {
        const char *name;
        std::function<void(Httpd::Responder *)> answer;
        QString text;
    };
    const QList<Case> cases = {
        {"promised 5000 bytes, sent 12 and closed",
         [](Httpd::Responder *r) {
             // The 12 bytes sent are a complete JSON object, so a parser would accept them. Only
             // the promised length of 5000 shows that something is missing.
             r->sendRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 5000\r\n"
                        "Connection: close\r\n\r\n{\"items\":[]}");
         },
         QString()},
        {"connection closed mid-body",
         [](Httpd::Responder *r) {
             r->beginStream(200, {}, "application/json");
             r->writeChunk("{\"items\":[{\"id\":");
             dropConnection(r);
         },
         QString()},
        {"chunked answer never terminated",
         [](Httpd::Responder *r) {
             // The JSON is complete here as well, but the zero-length chunk that ends a chunked
             // answer never comes.
             r->beginStream(200, {}, "application/json");
             r->writeChunk("{\"items\":[]}");
             dropConnection(r);
         },
         QString()},
        {"a 500 cut off",
         [](Httpd::Responder *r) {
             // The status line arrived whole, yet the cut comes first: this must be a
             // TransportError and not an ApiError with status 500.
             r->sendRaw("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 900\r\nConnection: close\r\n\r\n{}");
         },
         QString()},
        // The whole answer in one piece, closed where its last chunk should
        // be: Qt reads it all at once and may take the close for one before
        // the answer began.
        {"chunked answer with whole JSON inside, closed before its last chunk",
         [](Httpd::Responder *r) {
             // The chunk size "c" is hexadecimal for 12, the exact length of the JSON, so the
             // chunk itself is complete and just the closing one is absent.
             r->sendRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                        "Connection: close\r\n\r\nc\r\n{\"items\":[]}\r\n");
         },
         QString()},
        {"length not met in one piece, whole JSON inside",
         [](Httpd::Responder *r) {
             // The closest miss: 13 bytes are announced and 12 are sent.
             r->sendRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 13\r\n"
                        "Connection: close\r\n\r\n{\"items\":[]}");
         },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the case open a connection of its own instead of meeting one left over from the
        // case before.
        Api::network().clearConnectionCache();
        stub->onRaw("GET", "/api/items", [&c](const Httpd::Request &, Httpd::Responder *r) { c.answer(r); });
        const auto out = await(getObject(QStringLiteral("/api/items")));
        ASSERT_TRUE(out.finished);
        EXPECT_FALSE(out.value.has_value());
        EXPECT_TRUE(out.failedWith<Lumera::TransportError>()) << out.errorText.toStdString();
        // Either text is right. Which of them comes up depends on whether Qt reports the close
        // itself or ends the reply with part of the body.
        EXPECT_TRUE(out.errorText == QStringLiteral("Сервер закрыл соединение")
                    || out.errorText == QStringLiteral("Ответ сервера получен не полностью"))
            << out.errorText.toStdString();
    }
}

TEST_F(Hostile, AnAnswerCutAtItsConnectionsCloseIsNeverTakenAsWhole)
{
    // Each body is a whole JSON document, but the transfer did not end as it
    // said it would: taken as whole, it would read as an empty list.
    const QList<std::pair<const char *, QByteArray>> answers = {
        {"chunked, closed before its last chunk",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
         "Connection: close\r\n\r\nc\r\n{\"items\":[]}\r\n"},
        {"a length not met",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 40\r\n"
         "Connection: close\r\n\r\n{\"items\":[]}"},
    };
    for (const auto &[name, answer] : answers) {
        SCOPED_TRACE(name);
        // The server has to exist before the Config is written, because its port is known only
        // then. The Config set here replaces the one that SetUp made for the stub.
        AnswerAtOnce server(answer);
        Lumera::Config c;
        c.baseURL = server.baseUrl();
        c.schoolSlug = QStringLiteral("demo");
        Lumera::Config::set(c);
        // Qt's own path is taken in most runs, not all: a few rounds each.
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(round);
            // Without this a round could reuse an old connection, and the race between answer and
            // request would not be run again.
            Api::network().clearConnectionCache();
            const auto tree = await(getObject(QStringLiteral("/api/items")));
            const auto inPlace = await(Api::inbox(QStringLiteral("t"), false));
            // Two different readers of the pipeline have to refuse the answer. Their results have
            // different types, so the common checks go through the base class and the values are
            // checked one by one after the loop.
            for (const OutcomeBase *out :
                 {static_cast<const OutcomeBase *>(&tree), static_cast<const OutcomeBase *>(&inPlace)}) {
                ASSERT_TRUE(out->finished);
                EXPECT_TRUE(out->failedWith<Lumera::TransportError>()) << out->errorText.toStdString();
                EXPECT_TRUE(out->errorText == QStringLiteral("Сервер закрыл соединение")
                            || out->errorText == QStringLiteral("Ответ сервера получен не полностью"))
                    << out->errorText.toStdString();
            }
            EXPECT_FALSE(tree.value.has_value());
            EXPECT_FALSE(inPlace.value.has_value());
        }
    }
}

// The counterpart of the cut transfers: here the transfer is in order and the content is not, so
// the error must be a JsonError.
TEST_F(Hostile, AnAnswerThatCannotBeReadSaysSoInRussian)
{
    // The third body begins with a valid object, but what follows it makes the whole unreadable.
    // An empty body is an error too and does not pass for an empty object.
    const QList<std::pair<const char *, QByteArray>> bodies = {
        {"an HTML page", "<!DOCTYPE html><html><body><h1>Технические работы</h1></body></html>"},
        {"JSON cut short", "{\"items\":[{\"id\":\"t1\","},
        {"JSON with more after it", "{\"items\":[]} {}"},
        {"nothing", ""},
    };
    for (const auto &[name, body] : bodies) {
        SCOPED_TRACE(name);
        // Whole transfers with status 200: only the body is wrong.
        stub->on("GET", "/api/items", StubReply::json(body));
        stub->on("GET", "/api/admin/inbox", StubReply::json(body));
        const auto tree = await(getObject(QStringLiteral("/api/items")));
        const auto inPlace = await(Api::inbox(QStringLiteral("t"), false));
        for (const OutcomeBase *out : {static_cast<const OutcomeBase *>(&tree), static_cast<const OutcomeBase *>(&inPlace)}) {
            ASSERT_TRUE(out->finished);
            EXPECT_TRUE(out->failedWith<Lumera::JsonError>()) << out->errorText.toStdString();
            // One text for the four bodies: what exactly the parser met is not shown to the user.
            EXPECT_EQ(out->errorText, QStringLiteral("Не удалось прочитать ответ сервера"));
        }
        EXPECT_FALSE(inPlace.value.has_value());
    }
}

TEST_F(Hostile, AnAnswerThatHangsAfterItsHeadersEndsWithTheTimeOut)
{
    // The stream is begun and left open without an end, so neither a close nor a last chunk tells
    // the client to stop waiting. Only its own time-out of 300 ms can.
    stub->onRaw("GET", "/api/hang", [](const Httpd::Request &, Httpd::Responder *r) {
        r->beginStream(200, {}, "application/json");
        r->writeChunk("{\"items\":");
    });
    const auto out = await(getObject(QStringLiteral("/api/hang"), 300));
    EXPECT_TRUE(out.failedWith<Lumera::TransportError>()) << out.errorText.toStdString();
    EXPECT_EQ(out.errorText, QStringLiteral("Сервер не отвечает"));
}

TEST_F(Hostile, AnAnswerDrippedSlowlyEndsAtTheWholeCallDeadline)
{
    // A byte now and then keeps the idle time-out from ever firing.
    stub->onRaw("GET", "/api/drip", [](const Httpd::Request &, Httpd::Responder *r) {
        r->beginStream(200, {}, "application/json");
        r->writeChunk("[");
        // The timer belongs to the responder and goes away with it. The isOpen test keeps it from
        // writing once the client has given up.
        auto *timer = new QTimer(r);
        QObject::connect(timer, &QTimer::timeout, r, [r] {
            if (r->isOpen())
                r->writeChunk(" ");
        });
        timer->start(50);
    });
    Api::Request r = Api::request(QStringLiteral("/api/drip"), QStringLiteral("t"));
    // A blank comes every 50 ms, far inside the idle limit of 2000 ms, so that limit starts anew
    // again and again. The 600 ms for the whole call run out after about a dozen blanks, and the
    // user reads the same text as for a silent server.
    r.timeoutMs = 2000;
    r.deadlineMs = 600;
    const auto out = await(Api::send(std::move(r)));
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(out.failedWith<Lumera::TransportError>()) << out.errorText.toStdString();
    EXPECT_EQ(out.errorText, QStringLiteral("Сервер не отвечает"));
}

TEST_F(Hostile, EveryCallHasAWholeCallDeadlineByDefault)
{
    EXPECT_EQ(Api::Request().deadlineMs, 0);
    // The default is two minutes. Uploads must be given longer, as the next line demands.
    EXPECT_EQ(Api::kDefaultDeadlineMs, 120000);
    EXPECT_GT(Api::kUploadDeadlineMs, Api::kDefaultDeadlineMs);
}

TEST_F(Hostile, AnAnswerLargerThanTheCapFails)
{
    // 1 + 5000 + 1 = 5002 bytes of valid JSON, an empty list padded with blanks. It is over the
    // limit of 1000 set below and under the one of 6000.
    const QByteArray big = "[" + QByteArray(5000, ' ') + "]";
    struct Case {
        const char *name;
        std::function<void(Httpd::Responder *)> answer;
    };
    // The size becomes known in different ways. An announced answer gives it in its headers; a
    // streamed one has to be counted as it arrives. The error page shows that the limit goes
    // before the status: the text speaks of the size and not of a 500.
    const QList<Case> cases = {
        {"announced", [big](Httpd::Responder *r) { r->send(200, big); }},
        {"streamed without a length",
         [big](Httpd::Responder *r) {
             r->beginStream(200, {}, "application/json");
             for (int i = 0; i < 10; ++i)
                 r->writeChunk(big.mid(i * 500, 500));
             // The ten chunks of 500 cover bytes 0 to 4999; this one sends the last blank and the
             // closing bracket.
             r->writeChunk(big.mid(5000));
             r->endStream();
         }},
        {"an error page", [big](Httpd::Responder *r) { r->send(500, big); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stub->onRaw("GET", "/api/big", [&c](const Httpd::Request &, Httpd::Responder *r) { c.answer(r); });
        Api::Request r = Api::request(QStringLiteral("/api/big"), QStringLiteral("t"));
        r.maxAnswerBytes = 1000;
        const auto out = await(Api::send(std::move(r)));
        ASSERT_TRUE(out.finished);
        EXPECT_TRUE(out.failedWith<Lumera::TransportError>()) << out.errorText.toStdString();
        EXPECT_EQ(out.errorText, QStringLiteral("Ответ сервера слишком большой"));

        // The same answers pass under a higher limit. The 500 page passes too, because send
        // returns whatever status came and leaves the judging to ensureOK.
        Api::Request within = Api::request(QStringLiteral("/api/big"), QStringLiteral("t"));
        within.maxAnswerBytes = 6000;
        const auto fits = await(Api::send(std::move(within)));
        EXPECT_TRUE(fits.ok()) << fits.errorText.toStdString();
    }
}

TEST_F(Hostile, AnAnswerIsTakenOutOfTheReplyAsItArrivesAndReadWhole)
{
    // Two megabytes in 64 KiB pieces, announced and streamed without a length.
    QByteArray whole;
    // Each piece is a running number of eight digits and a comma, 9 bytes, so no two are alike and
    // a part that is lost, doubled or swapped shows in the comparison. The loop stops after 233017
    // pieces, at 2097153 bytes, one more than two megabytes.
    for (int i = 0; whole.size() < 2 * 1024 * 1024; ++i)
        whole += QByteArray::number(i).rightJustified(8, '0') + ',';
    struct Case {
        const char *name;
        bool announced;
    };
    for (const Case c : {Case{"announced", true}, Case{"streamed", false}}) {
        SCOPED_TRACE(c.name);
        stub->onRaw("GET", "/api/long", [&whole, c](const Httpd::Request &, Httpd::Responder *r) {
            if (c.announced) {
                r->send(200, whole);
                return;
            }
            r->beginStream(200, {}, "application/json");
            for (qsizetype at = 0; at < whole.size(); at += 64 * 1024)
                r->writeChunk(whole.mid(at, 64 * 1024));
            r->endStream();
        });
        // What the reply itself still holds when it has finished.
        QNetworkReply *reply = Api::startOnce(Api::network(), QNetworkRequest(QUrl(stub->baseUrl() + QStringLiteral("/api/long"))), "GET");
        // Attached right after the start, before the event loop can deliver any bytes. The
        // deadline is endless and the limit of 64 MiB is far above the answer, so neither can
        // interfere: what is tested is that the bytes move from the reply into limits->body.
        const auto limits = Api::limitReply(reply, QDeadlineTimer(QDeadlineTimer::Forever), 64 * 1024 * 1024, true);
        ASSERT_TRUE(spinUntil([&] { return reply->isFinished(); }));
        // A last piece may still be in the reply when it finishes, but not the two megabytes.
        EXPECT_LE(reply->bytesAvailable(), 64 * 1024) << "the answer waited whole in the reply";
        // The order matters: what was taken out came first, and the rest in the reply follows it.
        EXPECT_EQ(limits->body + reply->readAll(), whole);
        reply->deleteLater();

        // The same answer through the whole pipeline, which has to join the two parts itself.
        const auto out = await(Api::send(Api::request(QStringLiteral("/api/long"), QStringLiteral("t"))));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(out.value->body, whole);
    }
}

TEST_F(Hostile, CompleteErrorAnswersKeepTheirStatus)
{
    // Qt flags these statuses as errors too; the answers are whole, so the status test speaks.
    for (int status : {400, 401, 403, 404, 407, 409, 418, 422, 500, 502, 503}) {
        SCOPED_TRACE(status);
        // The body carries a message of its own, but the expected text has just the status. The
        // error must be an ApiError: taken for a transport failure, a 401 or 404 could not be told
        // from a lost connection.
        stub->on("GET", "/api/s", StubReply::json(R"({"message":"нет"})", status));
        const auto out = await(getObject(QStringLiteral("/api/s")));
        EXPECT_TRUE(out.failedWith<Api::ApiError>());
        EXPECT_EQ(out.errorText, QStringLiteral("Ошибка сервера (%1)").arg(status));
    }
}

TEST_F(Hostile, AServerGoingDownFailsOnceWithoutQtReportingTwice)
{
    // Set up before the first request, so that nothing logged on the way is missed.
    LogLines log;
    // Takes the request and never answers, so this read is cut before any header. The route below
    // is cut in the middle of its body.
    stub->onRaw("GET", "/api/wait", [](const Httpd::Request &, Httpd::Responder *) {});
    stub->onRaw("GET", "/api/half", [](const Httpd::Request &, Httpd::Responder *r) {
        r->beginStream(200, {}, "application/json");
        r->writeChunk("{\"a\":");
    });
    // Both tasks begin to run when they are created, so the two requests are under way together
    // before either is awaited.
    auto waiting = getObject(QStringLiteral("/api/wait"));
    auto half = getObject(QStringLiteral("/api/half"));
    // The server may go down only when both requests have reached it; earlier, the failure would
    // be a refused connection, which is another case.
    ASSERT_TRUE(spinUntil([&] { return stub->requests().size() == 2; }));
    for (int i = 0; i < 5; ++i) // the half answer's bytes on their way (one request never ends: no idle wait)
        QCoreApplication::processEvents();
    stub.reset(); // the service goes down
    const auto first = await(std::move(waiting));
    const auto second = await(std::move(half));
    EXPECT_TRUE(first.failedWith<Lumera::TransportError>()) << first.errorText.toStdString();
    EXPECT_TRUE(second.failedWith<Lumera::TransportError>()) << second.errorText.toStdString();
    // Late messages from Qt need time to reach the log before the counting.
    waitUntilIdle();
    EXPECT_EQ(log.count(QStringLiteral("must only be called once")), 0);
    // Two failed requests, so two lines: each failure is logged once.
    EXPECT_EQ(log.count(QStringLiteral("[api] transport failure")), 2);
}

TEST(TransportTexts, RussianForEveryKind)
{
    using E = Lumera::TransportError;
    struct Case { int code; const char *text; };
    // The codes are plain integers because two of them are the client's own and not in Qt's list.
    // The last three have no text of their own and share the general one.
    const Case cases[] = {
        {QNetworkReply::ConnectionRefusedError, "Сервер недоступен: соединение отклонено"},
        {QNetworkReply::HostNotFoundError, "Сервер не найден"},
        {QNetworkReply::TimeoutError, "Сервер не отвечает"},
        {QNetworkReply::SslHandshakeFailedError, "Не удалось установить защищённое соединение"},
        {QNetworkReply::TemporaryNetworkFailureError, "Нет подключения к сети"},
        {QNetworkReply::NetworkSessionFailedError, "Нет подключения к сети"},
        {QNetworkReply::OperationCanceledError, "Запрос отменён"},
        {QNetworkReply::RemoteHostClosedError, "Сервер закрыл соединение"},
        {E::kIncompleteAnswer, "Ответ сервера получен не полностью"},
        {E::kAnswerTooLarge, "Ответ сервера слишком большой"},
        {QNetworkReply::ProxyConnectionRefusedError, "Ошибка сети"},
        {QNetworkReply::ProtocolFailure, "Ошибка сети"},
        {QNetworkReply::UnknownNetworkError, "Ошибка сети"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(E::messageFor(c.code), QString::fromUtf8(c.text));
    }
    LogLines log;
    // The code alone would give the general text, as in the table above. Qt's wording "Network
    // unreachable" is what turns it into the message about the missing connection.
    EXPECT_EQ(E::fromNetwork(QNetworkReply::UnknownNetworkError, QStringLiteral("Network unreachable")).description(),
              QStringLiteral("Нет подключения к сети"));
    // Qt puts the full address into its error text, here with an access token in the query. The
    // user gets the general text, and the log keeps the address up to the question mark.
    const E e = E::fromNetwork(QNetworkReply::ProtocolInvalidOperationError,
                               QStringLiteral("Error transferring http://127.0.0.1:1/api/messages/events?access_token=s3cr3t "
                                              "- server replied: Bad Request"));
    EXPECT_EQ(e.description(), QStringLiteral("Ошибка сети"));
    EXPECT_EQ(log.count(QStringLiteral("http://127.0.0.1:1/api/messages/events")), 1) << "the address stays, its query goes";
    EXPECT_EQ(log.count(QStringLiteral("s3cr3t")), 0) << "no token in the log";
    EXPECT_EQ(log.count(QStringLiteral("Network unreachable")), 1) << "Qt's own text stays in the log";
}

// A request that was cancelled early must not reach the server, but it still ends with an error
// and not with silence.
TEST_F(Hostile, CancellationBeforeSendingSendsNothing)
{
    stub->on("GET", "/api/x", StubReply::json("{}"));
    Api::Request r = Api::request(QStringLiteral("/api/x"), QStringLiteral("t"));
    r.cancel.cancel();
    const auto out = await(Api::send(r));
    EXPECT_TRUE(out.failedWith<Api::Cancelled>());
    EXPECT_EQ(out.errorText, QStringLiteral("Запрос отменён"));
    // A request sent by mistake would arrive a little later, so the loop has to run dry before an
    // empty list proves anything.
    waitUntilIdle();
    EXPECT_TRUE(stub->requests().isEmpty());

    // A default handle is never cancelled; copies share the flag.
    const Api::Cancellation fresh;
    EXPECT_FALSE(fresh.isCancelled());
    const Api::Cancellation copy = fresh;
    // The handle is const and can still be cancelled, because the flag lives outside it. This is
    // what lets a caller keep a copy and stop a request that has been handed over.
    copy.cancel();
    EXPECT_TRUE(fresh.isCancelled());
}

TEST_F(Hostile, CancellationAbortsTheRequestInFlight)
{
    StubReply slow = StubReply::json("{}");
    // Three seconds leave ample time to cancel while the answer is still to come.
    slow.delayMs = 3000;
    stub->on("GET", "/api/slow", slow);
    Api::Request r = Api::request(QStringLiteral("/api/slow"), QStringLiteral("t"));
    const Api::Cancellation cancel = r.cancel;
    auto task = Api::send(r);
    // Cancelling before the server has seen the request would test the case above again.
    ASSERT_TRUE(spinUntil([&] { return !stub->requests().isEmpty(); }));
    cancel.cancel();
    const auto out = await(std::move(task));
    EXPECT_FALSE(out.timedOut) << "the answer was not awaited";
    EXPECT_TRUE(out.failedWith<Api::Cancelled>()) << out.errorText.toStdString();
}

TEST_F(Hostile, CancelledPaymentsAskForNoFurtherPage)
{
    // Every page is full, so the feed would go on to page 20.
    QJsonArray page;
    // 200 rows make a full page, which tells the client that another may follow.
    for (int i = 0; i < 200; ++i)
        page.append(QJsonObject{{"id", QString::number(i)}, {"cashAmount", 1}, {"paidAt", "2025-03-01T10:00:00Z"}});
    const QByteArray full = QJsonDocument(QJsonObject{{"items", page}}).toJson(QJsonDocument::Compact);
    stub->on("GET", "/api/admin/sales/deals", [full](const Httpd::Request &req) {
        StubReply r = StubReply::json(full);
        // The first page comes at once and the others after two seconds, so the cancel falls into
        // the wait for page 2.
        r.delayMs = req.queryValue("page") == "1" ? 0 : 2000;
        return r;
    });
    const Api::Cancellation cancel;
    auto task = Api::payments(QStringLiteral("t"), QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31"), cancel);
    ASSERT_TRUE(spinUntil([&] { return stub->requests().size() == 2; }));
    cancel.cancel();
    const auto out = await(std::move(task));
    EXPECT_TRUE(out.failedWith<Api::Cancelled>()) << out.errorText.toStdString();
    // Gives a request for page 3 the chance to show up. The count must still be 2 afterwards, and
    // the last page asked for must be the second.
    waitUntilIdle();
    ASSERT_EQ(stub->requests().size(), 2);
    EXPECT_EQ(stub->requests()[1].queryValue("page"), "2");
}
