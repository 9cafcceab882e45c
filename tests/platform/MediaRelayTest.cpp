// The https engines' relay, against real sockets: the test's stub server as
// the far host, a listener that never accepts as a host that never answers,
// and a shell of its own as another program on the machine.
#include "Await.h"
#include "StubServer.h"

#include "platform/MediaPlayer.h"
#include "platform/MediaRelay.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace TestSupport;
using Platform::MediaRelay;

namespace {

// A loopback port whose listener never accepts, its one queued place
// taken: a connection to it waits for ever.
class Unanswering {
public:
    Unanswering()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listen, 0);
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &length);
        m_port = ntohs(a.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_filler, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
    ~Unanswering()
    {
        ::close(m_filler);
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }

private:
    int m_listen = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

class MediaRelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Engines of other tests going down have relays too.
        ASSERT_TRUE(Platform::MediaPlayer::waitForTeardowns(deadlineMs()));
        relay = MediaRelay::start([this] { ++refusals; });
        ASSERT_TRUE(relay);
        const QUrl proxy(QString::fromLatin1(relay->proxyUrl()));
        ASSERT_EQ(proxy.scheme(), QStringLiteral("http"));
        ASSERT_EQ(proxy.host(), QStringLiteral("127.0.0.1"));
        ASSERT_EQ(proxy.port(), relay->port());
        credentials = "Proxy-Authorization: Basic "
                      + (proxy.userName() + QLatin1Char(':') + proxy.password()).toLatin1().toBase64() + "\r\n";
    }
    void TearDown() override
    {
        relay.reset();
        EXPECT_EQ(MediaRelay::threadsRunning(), 0);
    }

    // A connection to the relay that sends `request` and collects the answer.
    std::unique_ptr<QTcpSocket> ask(const QByteArray &request)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, relay->port());
        socket->write(request);
        return socket;
    }
    // What came on `socket` until its head ended (or it closed).
    static QByteArray head(QTcpSocket &socket, QByteArray *got)
    {
        spinUntil([&] {
            *got += socket.readAll();
            return got->contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
        });
        return got->left(got->indexOf("\r\n\r\n") + 4);
    }
    static QByteArray statusOf(const QByteArray &answer) { return answer.left(answer.indexOf("\r\n")); }
    static bool closedBy(QTcpSocket &socket)
    {
        return spinUntil([&] {
            socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
    }

    StubServer stub;
    std::unique_ptr<MediaRelay> relay;
    std::atomic<int> refusals{0};
    QByteArray credentials;
};

} // namespace

// Without its secret the relay asks for it, for a tunnel and for a plain
// request alike, and opens nothing.
TEST_F(MediaRelayTest, WithoutItsSecretItAsksForItAndOpensNothing)
{
    QTcpServer far;
    ASSERT_TRUE(far.listen(QHostAddress::LocalHost));
    const QByteArray target = "127.0.0.1:" + QByteArray::number(far.serverPort());
    const QByteArray wrong = "Proxy-Authorization: Basic " + QByteArray("engine:0123456789abcdef").toBase64() + "\r\n";
    const QByteArray other = "Proxy-Authorization: Basic "
                             + QByteArray::fromBase64(credentials.mid(27).trimmed()).replace("engine", "someone").toBase64()
                             + "\r\n";
    const struct {
        const char *how;
        QByteArray header;
    } cases[] = {{"none", {}}, {"a wrong secret", wrong}, {"another user", other}, {"not Basic", "Proxy-Authorization: Bearer x\r\n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        auto socket = ask("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n" + c.header + "\r\n");
        QByteArray got;
        const QByteArray answer = head(*socket, &got);
        EXPECT_EQ(statusOf(answer), "HTTP/1.1 407 Proxy Authentication Required");
        EXPECT_TRUE(answer.contains("Proxy-Authenticate: Basic realm=")) << answer.toStdString();
        EXPECT_TRUE(closedBy(*socket));
    }
    EXPECT_FALSE(far.hasPendingConnections()) << "nothing was opened";
    EXPECT_EQ(refusals, 0);
}

// With it, a CONNECT is a pipe to the host named: what goes in comes out on
// the far side and back, and when the far side closes the pipe closes.
TEST_F(MediaRelayTest, ATunnelCopiesBytesBothWaysUntilASideCloses)
{
    stub.on("GET", "/through", StubReply::json(R"({"through":true})"));
    const QByteArray target = "127.0.0.1:" + QByteArray::number(stub.port());
    const int before = MediaRelay::tunnelsOpened();
    auto socket = ask("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n" + credentials + "\r\n");
    QByteArray got;
    EXPECT_EQ(statusOf(head(*socket, &got)), "HTTP/1.1 200 Connection established");
    EXPECT_EQ(MediaRelay::tunnelsOpened(), before + 1);
    got.clear();
    socket->write("GET /through HTTP/1.1\r\nHost: " + target + "\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(spinUntil([&] {
        got += socket->readAll();
        return got.contains(R"({"through":true})") || socket->state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(statusOf(got), "HTTP/1.1 200 OK");
    EXPECT_TRUE(got.endsWith(R"({"through":true})")) << got.toStdString();
    ASSERT_EQ(stub.requests().size(), 1);
    EXPECT_EQ(stub.last().header("proxy-authorization"), "") << "the secret stays with the relay";
    EXPECT_TRUE(closedBy(*socket)) << "the far side closed, so did the tunnel";
    EXPECT_EQ(refusals, 0);
}

// A plain request goes nowhere: refused, and told when it is this program's
// (with the secret, or from a socket of this process), never when another
// program sends it.
TEST_F(MediaRelayTest, APlainRequestIsRefusedAndToldWhenItIsThisProgramsOwn)
{
    stub.on("GET", "/plain", StubReply::json("{}"));
    const QByteArray url = stub.baseUrl().toLatin1() + "/plain";
    const struct {
        const char *how;
        QByteArray header;
        QByteArray status;
    } cases[] = {{"with the secret", credentials, "HTTP/1.1 403 Forbidden"},
                 {"without it", {}, "HTTP/1.1 407 Proxy Authentication Required"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        refusals = 0;
        auto socket = ask("GET " + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.header + "\r\n");
        QByteArray got;
        EXPECT_EQ(statusOf(head(*socket, &got)), c.status);
        EXPECT_TRUE(closedBy(*socket));
        EXPECT_EQ(refusals, 1);
    }
    // Another program on the machine.
    refusals = 0;
    QProcess other;
    other.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf 'GET %2 HTTP/1.1\\r\\nHost: x\\r\\n\\r\\n' >&3; cat <&3")
                     .arg(relay->port())
                     .arg(QString::fromLatin1(url))});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(spinUntil([&] { return other.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(other.readAllStandardOutput().startsWith("HTTP/1.1 407"));
    EXPECT_EQ(refusals, 0);
    EXPECT_TRUE(stub.requests().isEmpty()) << "nothing reached the far host";
}

// A CONNECT the relay cannot carry out says why: a name that is no host, a
// port nobody listens on, a request that is not HTTP.
TEST_F(MediaRelayTest, ATunnelThatCannotBeOpenedSaysWhy)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray gone = "127.0.0.1:" + QByteArray::number(closed.serverPort());
    closed.close();
    const struct {
        const char *how;
        QByteArray request;
        QByteArray status;
    } cases[] = {
        {"no port", "CONNECT 127.0.0.1 HTTP/1.1\r\n" + credentials + "\r\n", "HTTP/1.1 400 Bad Request"},
        {"a bad name", "CONNECT bad/name:443 HTTP/1.1\r\n" + credentials + "\r\n", "HTTP/1.1 400 Bad Request"},
        {"not HTTP", "hello\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"nobody there", "CONNECT " + gone + " HTTP/1.1\r\n" + credentials + "\r\n", "HTTP/1.1 502 Bad Gateway"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        auto socket = ask(c.request);
        QByteArray got;
        EXPECT_EQ(statusOf(head(*socket, &got)), c.status);
        EXPECT_TRUE(closedBy(*socket));
    }
}

// Stopped while a tunnel carries a transfer and while another waits for a
// host that never answers: every connection closes and every thread is
// joined at once, without waiting for the connect's bound.
TEST_F(MediaRelayTest, StoppedMidTransferAndMidConnectItEndsAtOnce)
{
    QList<QPointer<Httpd::Responder>> held;
    stub.onRaw("GET", "/held", [&](const Httpd::Request &, Httpd::Responder *r) {
        r->writeRaw("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\npart of it");
        held << r;
    });
    const QByteArray target = "127.0.0.1:" + QByteArray::number(stub.port());
    auto transfer = ask("CONNECT " + target + " HTTP/1.1\r\n" + credentials + "\r\n");
    QByteArray got;
    ASSERT_EQ(statusOf(head(*transfer, &got)), "HTTP/1.1 200 Connection established");
    transfer->write("GET /held HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
    got.clear();
    ASSERT_TRUE(spinUntil([&] {
        got += transfer->readAll();
        return got.contains("part of it");
    }));
    Unanswering nowhere;
    const QByteArray silent = "127.0.0.1:" + QByteArray::number(nowhere.port());
    auto pending = ask("CONNECT " + silent + " HTTP/1.1\r\n" + credentials + "\r\n");
    ASSERT_TRUE(spinUntil([&] { return pending->state() == QAbstractSocket::ConnectedState && pending->bytesToWrite() == 0; }));
    ASSERT_TRUE(spinUntil([] { return MediaRelay::threadsRunning() >= 3; })) << "the relay took both";
    EXPECT_TRUE(pending->readAll().isEmpty()) << "its connect still waits";
    QElapsedTimer took;
    took.start();
    relay->stop();
    EXPECT_LT(took.elapsed(), MediaRelay::kConnectMs) << "it did not wait for the connect's bound";
    EXPECT_EQ(MediaRelay::threadsRunning(), 0);
    EXPECT_TRUE(closedBy(*transfer));
    EXPECT_TRUE(closedBy(*pending));
    ASSERT_FALSE(held.isEmpty());
    EXPECT_TRUE(spinUntil([&] { return !held.first() || !held.first()->isOpen(); })) << "the far side's connection closed";
    // A connection after the stop finds nobody.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, relay->port());
    EXPECT_TRUE(spinUntil([&] { return late.state() == QAbstractSocket::UnconnectedState; }));
}
