#pragma once

// A small HTTP/1.1 server on loopback for the demo school service and the
// scripted test stub. One request per connection ("Connection: close"), so a
// handler may answer at once, later, or as an open stream.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>

class QTcpSocket;

namespace Httpd {

using Header = QPair<QByteArray, QByteArray>;

struct Request {
    QByteArray method;
    QByteArray target;                  // the request target exactly as sent ("/api/x?a=1")
    QByteArray path;                    // raw (still percent-encoded) part before "?"
    QByteArray query;                   // raw part after "?"
    QHash<QByteArray, QByteArray> headers; // names lower-cased, values trimmed
    QByteArray rawHead;                 // request line and header lines exactly as received
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QUrlQuery queryItems() const;
    QString queryValue(const QString &name) const; // decoded; "+" stays "+"
    QList<QByteArray> pathSegments() const;       // raw segments
    QList<QString> decodedSegments() const;
};

// Answers one request. Owned by its connection; keep a QPointer when answering later.
class Responder : public QObject {
    Q_OBJECT
public:
    explicit Responder(QTcpSocket *socket, QObject *parent = nullptr);

    void send(int status, const QByteArray &body, const QList<Header> &headers = {},
              const QByteArray &contentType = "application/json; charset=utf-8");
    void sendJson(int status, const QByteArray &json) { send(status, json); }
    void sendRaw(const QByteArray &bytes); // anything at all, then close
    // Anything at all, the connection kept open: end it with sendRaw, closeWithoutAnswer or resetConnection.
    void writeRaw(const QByteArray &bytes);
    void closeWithoutAnswer();
    // Drops the connection with a reset (RST) instead of an orderly close.
    void resetConnection();

    // Streaming (chunked transfer encoding).
    void beginStream(int status, const QList<Header> &headers = {},
                     const QByteArray &contentType = "text/event-stream");
    void writeChunk(const QByteArray &data);
    void endStream();

    bool answered() const { return m_answered; }
    bool isOpen() const;

Q_SIGNALS:
    void closed();

private:
    QByteArray head(int status, const QList<Header> &headers, const QByteArray &contentType,
                    qint64 length) const;
    QPointer<QTcpSocket> m_socket;
    bool m_answered = false;
};

class Server : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const Request &, Responder *)>;

    explicit Server(QObject *parent = nullptr);
    ~Server() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    QByteArray baseUrl() const; // "http://127.0.0.1:<port>"
    void close();
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setMaxBodyBytes(qint64 bytes) { m_maxBody = bytes; }

private:
    void onConnection();
    void onReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    Handler m_handler;
    qint64 m_maxBody = 256LL * 1024 * 1024;
};

const char *reasonPhrase(int status);

} // namespace Httpd
