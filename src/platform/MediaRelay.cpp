#include "platform/MediaRelay.h"

#include "base/Error.h"

#include <QByteArrayList>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <mutex>

namespace Platform {

namespace {

constexpr qsizetype kMaxRequestBytes = 16 * 1024;
constexpr qint64 kMaxPlaylistBytes = 4 * 1024 * 1024;
// The answer is read from the network only while the player keeps up.
constexpr qint64 kReadBuffer = 256 * 1024;
constexpr qint64 kMaxUnwritten = 1024 * 1024;
constexpr int kTransferTimeoutMs = 30000;

bool isPlaylist(const QNetworkReply &reply)
{
    const QByteArray type = reply.header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    const QString path = reply.url().path().toLower();
    return type.contains("mpegurl") || path.endsWith(QLatin1String(".m3u8")) || path.endsWith(QLatin1String(".m3u"));
}

class Relay;

// One request of a player and the transfer that answers it.
class Exchange : public QObject {
public:
    Exchange(Relay &relay, QTcpSocket *socket);

private:
    void readRequest();
    void start(const QByteArray &method, const QUrl &url, const QByteArray &range);
    void answerPlain(int status, const QByteArray &reason);
    void onHeaders();
    void pump();
    void onFinished();
    // The answer's head. The connection stays open for the player's next
    // request when the answer has a length and `mayKeep` (as the framework's
    // http sources expect of a server: one that closes after every answer
    // left libcurl's source dying in teardown now and then).
    QByteArray head(int status, const QByteArray &reason, const QList<QPair<QByteArray, QByteArray>> &headers,
                    bool mayKeep = true);
    // The answer is out: the next request, or the end of the connection.
    void done();
    void close();

    Relay &m_relay;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_request;
    QPointer<QNetworkReply> m_reply;
    bool m_head = false;     // HEAD: no body
    bool m_answering = false; // the answer's head went out
    bool m_playlist = false; // the body is read whole and rewritten
    bool m_finished = false;
    bool m_keepAlive = false;   // the answer under way leaves the connection open
    bool m_clientCloses = false; // the request said "Connection: close"
};

class Relay : public QObject {
public:
    Relay()
    {
        QByteArray secret(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()), secret.size() / 4);
        m_secret = secret.toHex();
    }

    // On the relay's thread.
    void listen()
    {
        m_network = new QNetworkAccessManager(this);
        m_network->setAutoDeleteReplies(false);
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                new Exchange(*this, socket);
        });
        if (m_server->listen(QHostAddress::LocalHost, 0))
            m_port = m_server->serverPort();
        else
            qWarning("[media] the loopback relay could not listen: %s", qPrintable(m_server->errorString()));
    }

    quint16 port() const { return m_port; }
    QNetworkAccessManager &network() { return *m_network; }

    QUrl address(const QUrl &https) const
    {
        if (!m_port)
            return https;
        const QString path = https.path(QUrl::FullyEncoded);
        QByteArray s = "http://127.0.0.1:" + QByteArray::number(m_port) + '/' + m_secret + '/'
            + QUrl::toPercentEncoding(https.host()) + '/' + QByteArray::number(https.port(443))
            + (path.isEmpty() ? QByteArray("/") : path.toLatin1());
        if (https.hasQuery())
            s += '?' + https.query(QUrl::FullyEncoded).toLatin1();
        return QUrl::fromEncoded(s, QUrl::StrictMode);
    }

    // The https address a request target ("/<secret>/<host>/<port>/path?query")
    // stands for; empty when it is not one of the relay's.
    QUrl target(const QByteArray &requestTarget) const
    {
        const QByteArray prefix = '/' + m_secret + '/';
        if (!requestTarget.startsWith(prefix))
            return QUrl();
        const QByteArray rest = requestTarget.mid(prefix.size());
        const qsizetype hostEnd = rest.indexOf('/');
        const qsizetype portEnd = hostEnd < 0 ? -1 : rest.indexOf('/', hostEnd + 1);
        if (hostEnd <= 0 || portEnd < 0)
            return QUrl();
        const QString host = QUrl::fromPercentEncoding(rest.left(hostEnd));
        bool ok = false;
        const int port = rest.mid(hostEnd + 1, portEnd - hostEnd - 1).toInt(&ok);
        if (!ok || port <= 0 || port > 65535 || host.isEmpty())
            return QUrl();
        const QByteArray authority = host.contains(QLatin1Char(':')) ? '[' + host.toLatin1() + ']' : QUrl::toAce(host);
        if (authority.isEmpty())
            return QUrl();
        const QUrl url = QUrl::fromEncoded("https://" + authority + ':' + QByteArray::number(port) + rest.mid(portEnd),
                                           QUrl::StrictMode);
        return url.isValid() && !url.host().isEmpty() ? url : QUrl();
    }

    // A playlist's addresses made the relay's: every one that resolves to an
    // https address, on a line of its own or in a URI="…" attribute.
    QByteArray rewritePlaylist(const QByteArray &body, const QUrl &base) const
    {
        static const QRegularExpression attribute(QStringLiteral("URI=\"([^\"]*)\""));
        const auto relayed = [&](const QString &reference) {
            const QUrl resolved = base.resolved(QUrl(reference));
            return resolved.scheme() == QLatin1String("https") ? address(resolved).toString(QUrl::FullyEncoded)
                                                               : reference;
        };
        QByteArrayList out;
        for (const QByteArray &raw : body.split('\n')) {
            QString line = QString::fromUtf8(raw);
            const bool cr = line.endsWith(QLatin1Char('\r'));
            if (cr)
                line.chop(1);
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty()) {
                // kept as it is
            } else if (trimmed.startsWith(QLatin1Char('#'))) {
                QString rewritten;
                qsizetype at = 0;
                for (auto it = attribute.globalMatch(line); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    rewritten += line.mid(at, m.capturedStart(1) - at) + relayed(m.captured(1));
                    at = m.capturedEnd(1);
                }
                line = rewritten + line.mid(at);
            } else {
                line = relayed(trimmed);
            }
            out << line.toUtf8() + (cr ? "\r" : "");
        }
        return out.join('\n');
    }

private:
    QByteArray m_secret;
    QTcpServer *m_server = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    quint16 m_port = 0;
};

Exchange::Exchange(Relay &relay, QTcpSocket *socket) : QObject(&relay), m_relay(relay), m_socket(socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &Exchange::readRequest);
    connect(socket, &QTcpSocket::bytesWritten, this, &Exchange::pump);
    // The player went (a lesson left, a seek elsewhere): so does its transfer.
    connect(socket, &QTcpSocket::disconnected, this, &Exchange::close);
    readRequest();
}

void Exchange::readRequest()
{
    if (m_reply || m_answering || !m_socket)
        return;
    m_request += m_socket->readAll();
    const qsizetype end = m_request.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_request.size() > kMaxRequestBytes)
            answerPlain(431, "Request Header Fields Too Large");
        return;
    }
    const QByteArrayList lines = m_request.left(end).split('\n');
    m_request = m_request.mid(end + 4); // the start of a next request, if any
    const QByteArrayList requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3) {
        answerPlain(400, "Bad Request");
        return;
    }
    const QByteArray method = requestLine.at(0);
    if (method != "GET" && method != "HEAD") {
        answerPlain(405, "Method Not Allowed");
        return;
    }
    const QUrl url = m_relay.target(requestLine.at(1));
    if (url.isEmpty()) {
        answerPlain(404, "Not Found");
        return;
    }
    QByteArray range;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const QByteArray lower = line.toLower();
        if (lower.startsWith("range:"))
            range = line.mid(6).trimmed();
        else if (lower.startsWith("connection:") && lower.contains("close"))
            m_clientCloses = true;
    }
    start(method, url, range);
}

void Exchange::start(const QByteArray &method, const QUrl &url, const QByteArray &range)
{
    m_head = method == "HEAD";
    QNetworkRequest request(url);
    // Over HTTP/1.1, as every request of the program (Qt's HTTP/2 strands
    // requests after a server's GOAWAY).
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    // The body as the server has it: a length and a range then mean what they say.
    request.setRawHeader("Accept-Encoding", "identity");
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    QNetworkReply *reply = m_head ? m_relay.network().head(request) : m_relay.network().get(request);
    m_reply = reply;
    reply->setParent(this);
    reply->setReadBufferSize(kReadBuffer);
    connect(reply, &QNetworkReply::metaDataChanged, this, &Exchange::onHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &Exchange::pump);
    connect(reply, &QNetworkReply::finished, this, &Exchange::onFinished);
}

QByteArray Exchange::head(int status, const QByteArray &reason, const QList<QPair<QByteArray, QByteArray>> &headers,
                          bool mayKeep)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + (reason.isEmpty() ? "Status" : reason) + "\r\n";
    bool length = false;
    for (const auto &h : headers) {
        out += h.first + ": " + h.second + "\r\n";
        length = length || h.first == "Content-Length";
    }
    m_keepAlive = mayKeep && length && !m_clientCloses;
    return out + (m_keepAlive ? "\r\n" : "Connection: close\r\n\r\n");
}

void Exchange::done()
{
    if (m_reply) {
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    if (!m_socket)
        return;
    if (!m_keepAlive || m_socket->state() != QAbstractSocket::ConnectedState) {
        m_socket->disconnectFromHost();
        return;
    }
    m_head = m_answering = m_playlist = m_finished = m_keepAlive = m_clientCloses = false;
    QMetaObject::invokeMethod(this, &Exchange::readRequest, Qt::QueuedConnection);
}

void Exchange::answerPlain(int status, const QByteArray &reason)
{
    if (!m_socket || m_answering)
        return;
    m_answering = true;
    const QByteArray body = reason + '\n';
    m_socket->write(head(status, reason, {{"Content-Type", "text/plain"}, {"Content-Length", QByteArray::number(body.size())}},
                         false));
    if (!m_head)
        m_socket->write(body);
    m_socket->disconnectFromHost();
}

void Exchange::onHeaders()
{
    if (!m_reply || !m_socket || m_answering)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    const int code = status.toInt();
    // A redirect Qt follows is not the answer yet.
    if (code >= 300 && code < 400 && code != 304)
        return;
    m_playlist = code >= 200 && code < 300 && isPlaylist(*m_reply);
    if (m_playlist)
        return; // answered whole once it is in
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const char *name : {"Content-Type", "Content-Length", "Content-Range", "Accept-Ranges"})
        if (m_reply->hasRawHeader(name))
            headers.append({name, m_reply->rawHeader(name)});
    m_answering = true;
    m_socket->write(head(code, m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(), headers));
    pump();
}

void Exchange::pump()
{
    if (!m_reply || !m_socket)
        return;
    if (m_playlist) {
        if (m_reply->bytesAvailable() > kMaxPlaylistBytes)
            m_reply->abort();
        return;
    }
    if (!m_answering)
        return;
    while (m_reply->bytesAvailable() > 0 && m_socket->bytesToWrite() < kMaxUnwritten) {
        const QByteArray chunk = m_reply->read(64 * 1024);
        if (chunk.isEmpty())
            break;
        if (!m_head)
            m_socket->write(chunk);
    }
    if (m_finished && m_reply->bytesAvailable() == 0)
        done();
}

void Exchange::onFinished()
{
    if (!m_reply)
        return;
    m_finished = true;
    const bool answered = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const QNetworkReply::NetworkError error = m_reply->error();
    // Qt calls an error status an error too (its codes from 200 on): such an
    // answer goes on as it came. One of the network (a refused or secure
    // connection, a time-out, a cut, a playlist too large) is no answer.
    const bool failed = !answered || (error != QNetworkReply::NoError && int(error) < 200);
    if (failed) {
        if (!m_answering) {
            // Qt's text names the address; its query may be a signed one.
            qWarning("[media] relay: %s", qPrintable(Lumera::TransportError::redacted(m_reply->errorString())));
            answerPlain(502, "Bad Gateway");
        } else if (m_socket) {
            m_socket->abort(); // cut: the player sees a failed transfer
        }
        return;
    }
    if (!m_answering) {
        const int code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (m_playlist) {
            if (!m_socket)
                return;
            const QByteArray body = m_relay.rewritePlaylist(m_reply->readAll(), m_reply->url());
            m_answering = true;
            QList<QPair<QByteArray, QByteArray>> headers{{"Content-Length", QByteArray::number(body.size())}};
            if (m_reply->hasRawHeader("Content-Type"))
                headers.prepend({"Content-Type", m_reply->rawHeader("Content-Type")});
            m_socket->write(head(code, m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(), headers));
            if (!m_head)
                m_socket->write(body);
            done();
            return;
        }
        onHeaders();
    }
    pump();
}

void Exchange::close()
{
    if (m_reply)
        m_reply->abort();
    deleteLater();
}

struct Running {
    QThread *thread = nullptr;
    Relay *relay = nullptr;
};

// Started once, on first use; it lives as long as the process.
Relay *relay()
{
    static std::once_flag once;
    static Running running;
    std::call_once(once, [] {
        running.thread = new QThread();
        running.thread->setObjectName(QStringLiteral("media relay"));
        running.relay = new Relay();
        running.relay->moveToThread(running.thread);
        running.thread->start();
        QMetaObject::invokeMethod(running.relay, [] { running.relay->listen(); }, Qt::BlockingQueuedConnection);
    });
    return running.relay;
}

} // namespace

QUrl playableUrl(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return url;
    return relay()->address(url);
}

QUrl relayedUrl(const QUrl &playable)
{
    if (playable.scheme() != QLatin1String("http") || playable.host() != QLatin1String("127.0.0.1"))
        return QUrl();
    Relay *r = relay();
    if (playable.port() != r->port())
        return QUrl();
    QByteArray target = playable.path(QUrl::FullyEncoded).toLatin1();
    if (playable.hasQuery())
        target += '?' + playable.query(QUrl::FullyEncoded).toLatin1();
    return r->target(target);
}

} // namespace Platform
