// The client behind the school's real web server: nginx from the system's
// packages in front of the demo school, over TLS, with HTTP/2 offered (ALPN)
// and without; the client speaks HTTP/1.1 to both.
// Every read and write completes while the event stream is open across the
// server's GOAWAY (its keep-alive limit, a reload); a write whose answer is a
// gateway's status (502, 503, 504, 520-524) is checked, and shown once when it
// was stored; a refused TLS connection and a 413 say what they were.
#include "Await.h"
#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "FakeVoice.h"
#include "StaffDemoFixture.h"
#include "StubServer.h"
#include "WebServer.h"
#include "api/Api.h"
#include "api/Inbox.h"
#include "api/InboxSSE.h"
#include "api/WriteCheck.h"
#include "base/Config.h"
#include "inbox/ChatPaneModel.h"
#include "shell/Session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSettings>
#include <QSslConfiguration>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

using namespace TestSupport;
using Inbox::ChatPaneModel;
using Models::ThreadMessage;

namespace {

// The demo school stopped (SIGSTOP) until thawed or gone: the web server in
// front of it then waits for its answer past its own time-out.
class Frozen {
public:
    explicit Frozen(qint64 pid) : m_pid(pid) { ::kill(pid_t(m_pid), SIGSTOP); }
    ~Frozen() { thaw(); }
    Frozen(const Frozen &) = delete;
    Frozen &operator=(const Frozen &) = delete;
    void thaw()
    {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGCONT);
        m_pid = 0;
    }

private:
    qint64 m_pid;
};

int countText(const QList<ThreadMessage> &messages, const QString &text)
{
    return int(std::count_if(messages.begin(), messages.end(), [&](const ThreadMessage &m) { return m.text == text; }));
}

class BehindWebServer : public StaffDemoFixture {
protected:
    BehindWebServer()
    {
        startupLoads = true;
        userId = QStringLiteral("u1");
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StaffDemoFixture::SetUp());
        const auto threads = await(Api::inbox(token, false));
        ASSERT_TRUE(threads.ok()) << threads.errorText.toStdString();
        for (const auto &t : *threads.value)
            if (t.channel == Models::AdminChatChannel::wa) {
                thread = t;
                break;
            }
        ASSERT_FALSE(thread.id.isEmpty());
    }
    void TearDown() override
    {
        demo.makeCurrent();
        StaffDemoFixture::TearDown();
    }

    // nginx in front of the demo (or `upstream`), trusted, and the client pointed at `site`.
    void startWeb(WebServer &web, QList<WebServer::Site> sites, const QString &site)
    {
        for (WebServer::Site &s : sites)
            if (s.upstream.isEmpty())
                s.upstream = demo.baseUrl();
        ASSERT_TRUE(web.start(sites)) << web.reason().toStdString();
        web.trust();
        use(web.url(site));
    }
    static void use(const QString &baseUrl)
    {
        Lumera::Config c = Lumera::Config::instance();
        c.baseURL = baseUrl;
        c.schoolSlug = QStringLiteral("demo");
        Lumera::Config::set(c);
    }
    // How many copies of `text` the dialog holds, asked of the demo itself.
    int storedCopies(const QString &text)
    {
        const QString via = Lumera::Config::instance().baseURL;
        use(demo.baseUrl());
        const auto list = await(Api::messages(thread.id, token));
        use(via);
        EXPECT_TRUE(list.ok()) << list.errorText.toStdString();
        return list.ok() ? countText(*list.value, text) : -1;
    }
    QByteArray replyPath() const { return "/api/admin/inbox/" + thread.id.toUtf8() + "/reply"; }

    Models::AdminChatThread thread;
};

// The reply of `text` has ended: failed (a bubble with a retry), or the
// server's copy is shown; nothing of it is sending or being checked.
bool settled(const ChatPaneModel &pane, const QString &text)
{
    bool ended = false;
    for (const ThreadMessage &m : pane.messages()) {
        if (m.text != text)
            continue;
        if (m.status == ThreadMessage::Status::sending || m.status == ThreadMessage::Status::unconfirmed)
            return false;
        ended = ended || m.status == ThreadMessage::Status::failed || !m.id.startsWith(QLatin1String("temp-"));
    }
    return ended;
}

// The write check's reload: whether the dialog lists `text`.
QCoro::Task<bool> listed(QString threadId, QString token, QString text)
{
    std::optional<QList<ThreadMessage>> list;
    try {
        auto reading = Api::messages(threadId, token);
        list = co_await std::move(reading);
    } catch (const std::exception &) {
    }
    if (!list)
        Api::checkUnanswered();
    co_return countText(*list, text) > 0;
}

int failedBubbles(const ChatPaneModel &pane, const QString &text)
{
    int n = 0;
    for (const ThreadMessage &m : pane.messages())
        n += m.text == text && m.status == ThreadMessage::Status::failed ? 1 : 0;
    return n;
}

} // namespace

// The event stream stays open the whole time, and the web server ends the
// connections it carries: after a few requests (keepalive_requests) or at a
// reload (over HTTP/2 both are a GOAWAY). Reads on the GUI thread, reads on
// the network thread and writes all complete, each write is stored once, and
// the stream still delivers afterwards. A reload also closes the idle
// keep-alive connections, and a write that went out on one just then has no
// answer and no sign of whether the server took it (the close looks the
// same after a write the server did): it goes through the write check,
// which finds it not stored; it is never stored twice.
TEST_F(BehindWebServer, EveryCallCompletesAcrossGoawayWhileTheStreamIsOpen)
{
    struct Case {
        const char *name;
        bool http2;
        bool reload;
    };
    const Case cases[] = {
        {"HTTP/2 offered, keep-alive limit", true, false},
        {"HTTP/2 offered, reload", true, true},
        {"HTTP/1.1 only, keep-alive limit", false, false},
        {"HTTP/1.1 only, reload", false, true},
    };
    int caseNo = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++caseNo;
        WebServer web;
        WebServer::Site site;
        site.name = QStringLiteral("site");
        site.http2 = c.http2;
        site.keepaliveRequests = 5;
        ASSERT_NO_FATAL_FAILURE(startWeb(web, {site}, site.name));

        Inbox::InboxSSE stream;
        stream.setRetryDelayMs(200);
        int events = 0;
        bool connected = false;
        stream.start(
            token, [&](std::optional<QString>, std::optional<QString>) { ++events; },
            [&](bool on) { connected = on; });
        ASSERT_TRUE(spinUntil([&] { return connected; }));

        QObject context;
        QStringList written;
        int checkedNotStored = 0;
        bool allDone = true;
        for (int round = 0; round < 6 && allDone; ++round) {
            if (c.reload && round == 2) {
                ASSERT_TRUE(web.reload()) << web.reason().toStdString();
            }
            const QString text = QStringLiteral("Через веб-сервер %1.%2").arg(caseNo).arg(round);
            // Started together, then awaited (the network thread's read runs meanwhile).
            auto first = Api::messages(thread.id, token);
            auto second = Api::messages(thread.id, token);
            auto there = Api::receive(Api::request(QStringLiteral("/api/admin/inbox?channel=all&limit=50"), token));
            auto write = Api::confirmWrite(&context, Api::reply(thread.id, text, token),
                                           [id = thread.id, t = token, text] { return listed(id, t, text); });
            const auto readFirst = await(std::move(first));
            const auto readSecond = await(std::move(second));
            const auto readThere = await(std::move(there));
            const auto wrote = await(std::move(write));
            for (const auto *o : {static_cast<const OutcomeBase *>(&readFirst), static_cast<const OutcomeBase *>(&readSecond),
                                  static_cast<const OutcomeBase *>(&readThere), static_cast<const OutcomeBase *>(&wrote)}) {
                if (!o->ok()) {
                    ADD_FAILURE() << "round " << round << ": " << (o->finished ? o->errorText.toStdString() : "never ended");
                    allDone = false;
                }
            }
            if (!wrote.ok())
                continue;
            const Api::WriteResult &result = *wrote.value;
            const bool rightAfterReload = c.reload && round == 2;
            if (result.sent) {
                written << text;
            } else {
                ++checkedNotStored;
                EXPECT_TRUE(rightAfterReload) << "round " << round << ": " << result.error.toStdString();
                EXPECT_TRUE(result.checked) << result.error.toStdString();
                EXPECT_EQ(storedCopies(text), 0) << text.toStdString();
            }
            if (!rightAfterReload) {
                EXPECT_FALSE(result.checked) << "round " << round << ": every write is answered";
            }
        }
        for (const QString &text : std::as_const(written))
            EXPECT_EQ(storedCopies(text), 1) << text.toStdString();
        std::printf("  %s: %d of 6 writes answered and stored once, %d checked and not stored\n", c.name,
                    int(written.size()), checkedNotStored);

        // The stream is still live: the next write's event arrives.
        const int before = events;
        const auto last = await(Api::reply(thread.id, QStringLiteral("И ещё одно %1").arg(caseNo), token));
        EXPECT_TRUE(last.ok()) << last.errorText.toStdString();
        EXPECT_TRUE(spinUntil([&] { return events > before; }));
        stream.stop();
        EXPECT_EQ(web.logged(QStringLiteral(" HTTP/2.0\"")), 0) << "every request went over HTTP/1.1";
        EXPECT_GT(web.logged(QStringLiteral(" HTTP/1.1\"")), 0);
    }
}

// Writes started together past the keep-alive limit of a server that offers
// HTTP/2 (over HTTP/2 it would take the first ones and refuse the others
// in its GOAWAY): every write is stored, once, and reached the server once.
TEST_F(BehindWebServer, WritesStartedTogetherPastTheKeepAliveLimitAreEachStoredOnce)
{
    WebServer web;
    WebServer::Site site;
    site.name = QStringLiteral("h2");
    site.keepaliveRequests = 2;
    ASSERT_NO_FATAL_FAILURE(startWeb(web, {site}, site.name));

    std::vector<QCoro::Task<void>> writes;
    QStringList texts;
    for (int i = 0; i < 6; ++i) {
        texts << QStringLiteral("Вместе %1").arg(i);
        writes.push_back(Api::reply(thread.id, texts.last(), token));
    }
    for (size_t i = 0; i < writes.size(); ++i) {
        const auto wrote = await(std::move(writes[i]));
        EXPECT_TRUE(wrote.ok()) << texts[qsizetype(i)].toStdString() << ": " << wrote.errorText.toStdString();
    }
    for (const QString &text : std::as_const(texts))
        EXPECT_EQ(storedCopies(text), 1) << text.toStdString();
    EXPECT_EQ(web.logged(QString::fromUtf8(replyPath())), 6) << "each write reached the server once";
}

// The service freezes while a reply is on its way: the web server answers
// 504 after its proxy_read_timeout, the service stores the reply when it
// wakes. The pane says it is checking (never "not sent", never a retry) and
// shows the reply once, as sent.
TEST_F(BehindWebServer, AWriteTheFrozenServiceStoredAfterItsGatewayTimeoutIsShownOnce)
{
    for (const bool http2 : {true, false}) {
        SCOPED_TRACE(http2 ? "HTTP/2" : "HTTP/1.1");
        WebServer web;
        WebServer::Site site;
        site.name = QStringLiteral("site");
        site.http2 = http2;
        // Only the reply waits a short time for the service.
        site.locations = QStringLiteral("    location ~ /reply$ { proxy_pass %1; proxy_read_timeout 2s; }\n")
                             .arg(demo.baseUrl());
        ASSERT_NO_FATAL_FAILURE(startWeb(web, {site}, site.name));

        ChatPaneModel pane(*session, thread, token, std::make_unique<FakeVoice>());
        pane.setPollIntervalMs(3600000);
        pane.start();
        ASSERT_TRUE(spinUntil([&] { return !pane.loading(); }));
        ASSERT_FALSE(pane.error().has_value()) << pane.error()->toStdString();

        bool checking = false;
        QStringList failures;
        const QString text = QStringLiteral("Пока сервис спал %1").arg(http2 ? 2 : 1);
        Frozen frozen(demo.pid());
        QObject::connect(&pane, &ChatPaneModel::sendErrorChanged, &pane, [&] {
            if (!pane.sendError())
                return;
            if (*pane.sendError() == Api::kUnconfirmedText) {
                checking = true;
                // The service wakes as the check starts: the reply waiting in
                // its socket is stored before the check's reload reaches it.
                frozen.thaw();
            } else {
                failures << *pane.sendError();
            }
        });
        pane.setDraft(text);
        pane.send();
        ASSERT_TRUE(spinUntil([&] { return checking || !failures.isEmpty() || failedBubbles(pane, text) > 0; }));
        EXPECT_TRUE(checking);
        EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
        frozen.thaw();
        ASSERT_TRUE(spinUntil([&] { return settled(pane, text); }));
        waitUntilIdle();
        EXPECT_EQ(failedBubbles(pane, text), 0) << "no retry for a reply the service has";
        EXPECT_EQ(countText(pane.messages(), text), 1);
        EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
        EXPECT_EQ(storedCopies(text), 1);
        // Read again: still one.
        const auto reloaded = await(pane.load(false));
        ASSERT_TRUE(reloaded.ok());
        EXPECT_EQ(countText(pane.messages(), text), 1);
        EXPECT_GE(web.logged(QStringLiteral("/reply HTTP")), 1);
        EXPECT_TRUE(web.accessLog().contains(QStringLiteral("\" 504 "))) << "the reply got the gateway's 504";
    }
}

// The write check's figures behind the web server: a reply answered with a
// gateway's status (502, 503, 504, 520-524), stored by the service or not.
// A relay in front of the service stores it (or not) and then ends as a
// gateway would: the connection dropped (nginx: 502), no answer (nginx:
// 504), or an answer of that status whose body is an HTML page, JSON with
// only a "message" (as several gateways answer; the service's own words
// look the same), or nothing. Whatever the body: checked; stored, shown once
// as sent; not stored, failed with a retry and the answer's own message
// where it had one, else "Сервер не ответил (N)". A body too large for the
// web server is a plain failure with its own words.
TEST_F(BehindWebServer, GatewayAnswersToAWriteAreCheckedAndShownOnce)
{
    enum class End { dropped, silent, answered, tooLarge };
    enum class Body { html, message, empty };
    struct Row {
        std::string name;
        End end;
        bool stored;
        int status;      // what the client gets
        Body body = Body::empty; // answered: what the relay's answer carries
        bool checked = true;     // the outcome was unknown and checked
        QString failure;         // not stored: the failure shown
    };
    const auto messageOf = [](int status) { return QStringLiteral("Шлюз ответил %1").arg(status); };
    std::vector<Row> rows;
    for (const bool stored : {true, false}) {
        const std::string how = stored ? ", stored" : ", not stored";
        rows.push_back({"502 of a dropped connection" + how, End::dropped, stored, 502, Body::empty, true,
                        QStringLiteral("Сервер не ответил (502)")});
        rows.push_back({"504 of a silent service" + how, End::silent, stored, 504, Body::empty, true,
                        QStringLiteral("Сервер не ответил (504)")});
        for (const int status : {502, 503, 504, 520, 521, 522, 523, 524}) {
            const std::string code = std::to_string(status);
            rows.push_back({code + " HTML" + how, End::answered, stored, status, Body::html, true,
                            QStringLiteral("Сервер не ответил (%1)").arg(status)});
            rows.push_back({code + " JSON message" + how, End::answered, stored, status, Body::message, true,
                            messageOf(status)});
            rows.push_back({code + " empty" + how, End::answered, stored, status, Body::empty, true,
                            QStringLiteral("Сервер не ответил (%1)").arg(status)});
        }
    }
    rows.push_back({"413 from the web server", End::tooLarge, false, 413, Body::empty, false,
                    QStringLiteral("Сообщение или файл слишком велики для сервера")});

    QNetworkAccessManager toService;
    for (const bool http2 : {true, false}) {
        StubServer relay;
        int relayed = 0;
        const Row *row = nullptr;
        relay.onRaw("POST", replyPath(), [&](const Httpd::Request &req, Httpd::Responder *responder) {
            ++relayed;
            QPointer<Httpd::Responder> out(responder);
            const Row r = *row;
            const auto finish = [out, r, messageOf] {
                if (!out)
                    return;
                switch (r.end) {
                case End::dropped:
                    out->closeWithoutAnswer();
                    break;
                case End::answered:
                    switch (r.body) {
                    case Body::html:
                        out->send(r.status,
                                  QStringLiteral("<html><head><title>%1</title></head><body><center><h1>%1 Gateway"
                                                 "</h1></center></body></html>")
                                      .arg(r.status)
                                      .toUtf8(),
                                  {}, "text/html");
                        break;
                    case Body::message:
                        out->send(r.status, QJsonDocument(QJsonObject{{"message", messageOf(r.status)}}).toJson());
                        break;
                    case Body::empty:
                        out->send(r.status, QByteArray(), {}, "text/plain");
                        break;
                    }
                    break;
                case End::silent:
                case End::tooLarge:
                    break; // nginx gives up after its proxy_read_timeout
                }
            };
            if (!r.stored) {
                finish();
                return;
            }
            QNetworkRequest forward(QUrl(demo.baseUrl() + QString::fromUtf8(req.target)));
            for (const char *h : {"authorization", "x-school-slug", "content-type"})
                forward.setRawHeader(h, req.header(h));
            QNetworkReply *stored = toService.post(forward, req.body);
            QObject::connect(stored, &QNetworkReply::finished, stored, [stored, finish] {
                stored->deleteLater();
                finish();
            });
        });
        WebServer web;
        WebServer::Site site;
        site.name = QStringLiteral("site");
        site.http2 = http2;
        site.locations = QStringLiteral("    location ~ /reply$ { proxy_pass %1; proxy_read_timeout 2s; "
                                        "client_max_body_size 4k; }\n")
                             .arg(relay.baseUrl());
        ASSERT_NO_FATAL_FAILURE(startWeb(web, {site}, site.name));
        std::printf("  through nginx, %s:\n", http2 ? "HTTP/2" : "HTTP/1.1");

        int rowNo = 0;
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(http2 ? "HTTP/2, " : "HTTP/1.1, ") + r.name);
            row = &r;
            relayed = 0;
            ++rowNo;
            ChatPaneModel pane(*session, thread, token, std::make_unique<FakeVoice>());
            pane.setPollIntervalMs(3600000);
            pane.start();
            ASSERT_TRUE(spinUntil([&] { return !pane.loading(); }));
            bool checking = false;
            QStringList failures;
            QObject::connect(&pane, &ChatPaneModel::sendErrorChanged, &pane, [&] {
                if (!pane.sendError())
                    return;
                if (*pane.sendError() == Api::kUnconfirmedText)
                    checking = true;
                else
                    failures << *pane.sendError();
            });
            QString text = QStringLiteral("Шлюз %1.%2").arg(http2 ? 2 : 1).arg(rowNo);
            if (r.end == End::tooLarge)
                text += QString(6000, u'я');
            pane.setDraft(text);
            pane.send();
            ASSERT_TRUE(spinUntil([&] { return settled(pane, text); }));
            waitUntilIdle(); // the reload after a send lands
            const int shown = countText(pane.messages(), text);
            const int copies = storedCopies(text);
            const bool failed = failedBubbles(pane, text) > 0;
            std::printf("    %-32s client got %d; %s; %s; relayed %d, stored %d, shown %d\n", r.name.c_str(), r.status,
                        checking ? "checked" : "not checked",
                        failed ? qPrintable(QStringLiteral("failed: ") + failures.value(0)) : "sent", relayed, copies,
                        shown);
            EXPECT_EQ(checking, r.checked);
            EXPECT_EQ(copies, r.stored ? 1 : 0);
            EXPECT_EQ(shown, 1);
            if (r.stored) {
                EXPECT_FALSE(failed) << "never \"not sent\" while stored";
                EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
            } else {
                EXPECT_TRUE(failed);
                EXPECT_EQ(failures, QStringList{r.failure});
            }
            EXPECT_EQ(relayed, r.end == End::tooLarge ? 0 : 1) << "the write was sent once";
            EXPECT_TRUE(web.accessLog().contains(QStringLiteral("\" %1 ").arg(r.status)));
        }
    }
}

// A TLS connection refused by the client says why, in Russian.
TEST_F(BehindWebServer, ARefusedSecureConnectionSaysWhy)
{
    struct Case {
        const char *name;
        WebServer::Certificate certificate;
        QString serverProtocols;
        bool clientTls12Only;
        QString text;
    };
    const Case cases[] = {
        {"untrusted", WebServer::Certificate::selfSigned, {}, false,
         QStringLiteral("Не удалось установить защищённое соединение: сертификат сервера не является доверенным")},
        {"expired", WebServer::Certificate::expired, {}, false,
         QStringLiteral("Не удалось установить защищённое соединение: срок действия сертификата сервера истёк")},
        {"name mismatch", WebServer::Certificate::otherName, {}, false,
         QStringLiteral("Не удалось установить защищённое соединение: сертификат выдан для другого адреса")},
        {"protocol refused", WebServer::Certificate::good, QStringLiteral("TLSv1.3"), true,
         QStringLiteral("Не удалось установить защищённое соединение: сервер не принимает версию протокола TLS")},
    };
    QList<WebServer::Site> sites;
    for (const Case &c : cases) {
        WebServer::Site s;
        s.name = QString::fromLatin1(c.name);
        s.certificate = c.certificate;
        s.sslProtocols = c.serverProtocols;
        sites << s;
    }
    WebServer web;
    ASSERT_NO_FATAL_FAILURE(startWeb(web, sites, sites.first().name));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        use(web.url(QString::fromLatin1(c.name)));
        const QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        if (c.clientTls12Only) {
            QSslConfiguration older = trusted;
            older.setProtocol(QSsl::TlsV1_2);
            QSslConfiguration::setDefaultConfiguration(older);
        }
        const auto read = await(Api::send(Api::request(QStringLiteral("/api/auth/me"), token)));
        QSslConfiguration::setDefaultConfiguration(trusted);
        ASSERT_TRUE(read.finished);
        EXPECT_FALSE(read.ok());
        EXPECT_EQ(read.errorText.toStdString(), c.text.toStdString());
    }
}
