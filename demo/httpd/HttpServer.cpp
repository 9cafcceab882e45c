/*
 * Runs a small HTTP/1.1 server on QTcpServer that answers one request per connection. Bytes gather
 * in a property on the socket until the head and body are complete, then the request is parsed and
 * handed to the handler with a Responder, and the socket is marked so that later input is dropped.
 * The Responder sends either one whole answer or a chunked stream, where beginStream comes first,
 * then writeChunk, then endStream. Its m_answered flag lets only the first call that settles the
 * answer take effect.
 */
#include "HttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <sys/socket.h>

namespace Httpd {

QUrlQuery Request::queryItems() const
{
    return QUrlQuery(QString::fromUtf8(query));
}

// The raw query is split before anything is decoded, so an escaped separator stays in its value:
// "q=a%26b" gives "a&b" for "q". The first match wins, a '+' stays a plus, and both a missing name
// and a name without '=' give a null string.
QString Request::queryValue(const QString &name) const
{
    for (const QByteArray &pair : query.split('&')) {
        const int eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        if (QString::fromUtf8(QByteArray::fromPercentEncoding(key)) == name)
            return eq < 0 ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1)));
    }
    return QString();
}

QList<QByteArray> Request::pathSegments() const
{
    // The leading slash yields an empty first piece, which is dropped: "/a/b" gives "a" and "b".
    // The path "/" still gives one empty segment, and a trailing slash leaves an empty last one.
    QList<QByteArray> out = path.split('/');
    if (!out.isEmpty() && out.front().isEmpty())
        out.removeFirst();
    return out;
}

QList<QString> Request::decodedSegments() const
{
    QList<QString> out;
    // Decoding comes after the split, so an escaped slash (%2F) stays inside its segment.
    for (const QByteArray &s : pathSegments())
        out << QString::fromUtf8(QByteArray::fromPercentEncoding(s));
    return out;
}

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

Responder::Responder(QTcpSocket *socket, QObject *parent)
    : QObject(parent), m_socket(socket)
{
}

bool Responder::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

// A negative length means the size is not known yet and selects chunked framing. A content type
// among the headers wins over the contentType argument, so the field is not sent twice.
QByteArray Responder::head(int status, const QList<Header> &headers, const QByteArray &contentType,
                           qint64 length) const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    bool hasType = false;
    for (const auto &h : headers) {
        if (h.first.toLower() == "content-type")
            hasType = true;
        out += h.first + ": " + h.second + "\r\n";
    }
    if (!hasType && !contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    if (length >= 0)
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    else
        out += "Transfer-Encoding: chunked\r\nCache-Control: no-cache\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

void Responder::send(int status, const QByteArray &body, const QList<Header> &headers,
                     const QByteArray &contentType)
{
    if (m_answered || !m_socket)
        return;
    m_answered = true;
    m_socket->write(head(status, headers, contentType, body.size()));
    m_socket->write(body);
    // disconnectFromHost closes only after the queued bytes are written, so the body is not cut
    // off.
    m_socket->disconnectFromHost();
}

void Responder::sendRaw(const QByteArray &bytes)
{
    if (m_answered || !m_socket)
        return;
    m_answered = true;
    m_socket->write(bytes);
    m_socket->disconnectFromHost();
}

// Neither checks nor sets m_answered, so raw pieces can go out first and sendRaw or
// closeWithoutAnswer can still finish the connection.
void Responder::writeRaw(const QByteArray &bytes)
{
    if (!m_socket)
        return;
    m_socket->write(bytes);
    m_socket->flush();
}

void Responder::closeWithoutAnswer()
{
    if (m_answered || !m_socket)
        return;
    m_answered = true;
    m_socket->disconnectFromHost();
}

void Responder::resetConnection()
{
    if (m_answered || !m_socket)
        return;
    m_answered = true;
    // No lingering: the close then resets the connection.
    const qintptr fd = m_socket->socketDescriptor();
    if (fd >= 0) {
        // Lingering on with a zero timeout; it has to be set before abort, which gives up the
        // descriptor.
        const struct linger noLinger{1, 0};
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    }
    m_socket->abort();
}

void Responder::beginStream(int status, const QList<Header> &headers, const QByteArray &contentType)
{
    if (m_answered || !m_socket)
        return;
    m_answered = true;
    m_socket->write(head(status, headers, contentType, -1));
    m_socket->flush();
}

void Responder::writeChunk(const QByteArray &data)
{
    // Empty data is skipped because a chunk of size zero would end the stream for the client.
    if (!isOpen() || data.isEmpty())
        return;
    // The size line is hexadecimal: 26 bytes are announced as "1a".
    m_socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
    m_socket->flush();
}

void Responder::endStream()
{
    if (!isOpen())
        return;
    m_socket->write("0\r\n\r\n");
    m_socket->disconnectFromHost();
}

Server::Server(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &Server::onConnection);
}

Server::~Server() = default;

bool Server::listen(quint16 port)
{
    // Listens on the loopback address only. Port 0 lets the system choose one, which port() and
    // baseUrl() then report.
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 Server::port() const
{
    return m_server.serverPort();
}

QByteArray Server::baseUrl() const
{
    return "http://127.0.0.1:" + QByteArray::number(port());
}

void Server::close()
{
    m_server.close();
}

void Server::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

namespace {
// Decodes a chunked body; returns false while incomplete.
bool dechunk(const QByteArray &data, QByteArray &out)
{
    // Decoding restarts from the first chunk on each call, so output from an earlier incomplete
    // try is cleared. For "4\r\nWiki\r\n0\r\n\r\n" the size 4 is read, "Wiki" is copied from
    // position 3, and the zero size at position 9 ends the body.
    out.clear();
    qsizetype pos = 0;
    while (true) {
        const qsizetype eol = data.indexOf("\r\n", pos);
        if (eol < 0)
            return false;
        bool ok = false;
        // Anything after ';' on the size line is a chunk extension and is ignored.
        const qint64 size = data.mid(pos, eol - pos).split(';').front().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return false;
        pos = eol + 2;
        if (size == 0)
            return data.indexOf("\r\n", pos) >= 0;
        // The extra 2 is the line break that closes the chunk's data.
        if (data.size() < pos + size + 2)
            return false;
        out += data.mid(pos, size);
        pos += size + 2;
    }
}
} // namespace

// Runs for each batch of arriving bytes and parses again from the start of the buffer. While the
// head or body is incomplete, it stores the buffer on the socket and waits for the next batch.
void Server::onReadyRead(QTcpSocket *socket)
{
    if (socket->property("httpd_dispatched").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray buffer = socket->property("httpd_buffer").toByteArray() + socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        socket->setProperty("httpd_buffer", buffer);
        return;
    }
    Request req;
    // Keeps the last header's line break but not the blank line after it.
    req.rawHead = buffer.left(headEnd + 2);
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.target = first.value(1);
    const qsizetype q = req.target.indexOf('?');
    req.path = q < 0 ? req.target : req.target.left(q);
    req.query = q < 0 ? QByteArray() : req.target.mid(q + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Names are stored in lower case, so lookups must use lower case too. A line without a
        // colon, or with nothing before it, is skipped.
        if (colon > 0)
            req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const QByteArray rest = buffer.mid(headEnd + 4);
    if (req.header("transfer-encoding").toLower().contains("chunked")) {
        if (!dechunk(rest, req.body)) {
            socket->setProperty("httpd_buffer", buffer);
            return;
        }
    } else {
        const qint64 length = req.header("content-length").toLongLong();
        // Judged by the declared length, so an oversized upload is refused before its body is
        // collected.
        if (length > m_maxBody) {
            socket->setProperty("httpd_dispatched", true);
            Responder r(socket);
            r.send(413, R"({"message":"Файл слишком большой"})");
            return;
        }
        if (rest.size() < length) {
            socket->setProperty("httpd_buffer", buffer);
            return;
        }
        // Bytes beyond the declared length are dropped, as the connection serves no second
        // request.
        req.body = rest.left(length);
    }
    // Marked before the handler runs, so input that arrives while an answer is pending cannot
    // dispatch the request again.
    socket->setProperty("httpd_dispatched", true);
    socket->setProperty("httpd_buffer", QVariant());
    // The socket owns the responder, so a handler may keep it to answer later but must not use it
    // once the socket is deleted, which follows the disconnect.
    auto *responder = new Responder(socket, socket);
    connect(socket, &QTcpSocket::disconnected, responder, &Responder::closed);
    if (m_handler)
        m_handler(req, responder);
    else
        responder->send(404, R"({"message":"Not found"})");
}

} // namespace Httpd
