#pragma once

// Scripted HTTP stub on 127.0.0.1 (random free port): answers per method and
// raw path, can answer late, with any status and any bytes, and records every
// request as it arrived.

#include "HttpServer.h"

#include <QList>
#include <QMap>
#include <functional>

namespace TestSupport {

struct StubReply {
    int status = 200;
    QByteArray body = "{}";
    QList<Httpd::Header> headers;
    QByteArray contentType = "application/json; charset=utf-8";
    int delayMs = 0;
    std::optional<QByteArray> raw; // sent as it is instead of an HTTP answer
    bool hangUp = false;           // close the connection without answering

    static StubReply json(const QByteArray &body, int status = 200)
    {
        StubReply r;
        r.status = status;
        r.body = body;
        return r;
    }
};

class StubServer {
public:
    using Script = std::function<StubReply(const Httpd::Request &)>;
    // Full control: stream, answer later, anything the responder can do.
    using RawScript = std::function<void(const Httpd::Request &, Httpd::Responder *)>;

    StubServer();
    ~StubServer();

    QString baseUrl() const;
    quint16 port() const;

    // `path` is matched against the raw request path (without the query).
    void on(const QByteArray &method, const QByteArray &path, StubReply reply);
    void on(const QByteArray &method, const QByteArray &path, Script script);
    void onRaw(const QByteArray &method, const QByteArray &path, RawScript script);
    // Answers any request that no route matches (default: 404 with "{}").
    void fallback(Script script);
    // The same, with the connection in hand (it wins over fallback()).
    void fallbackRaw(RawScript script);

    const QList<Httpd::Request> &requests() const { return m_requests; }
    QList<Httpd::Request> requestsTo(const QByteArray &path) const;
    // How many requests came with this method to this path.
    int count(const QByteArray &method, const QByteArray &path) const;
    const Httpd::Request &last() const { return m_requests.back(); }
    void clear() { m_requests.clear(); }

    // Points the process-wide service settings at this stub.
    void makeCurrent(const QString &slug = QStringLiteral("test-school")) const;

private:
    void handle(const Httpd::Request &req, Httpd::Responder *responder);

    Httpd::Server m_server;
    QMap<QByteArray, RawScript> m_routes;
    Script m_fallback;
    RawScript m_rawFallback;
    QList<Httpd::Request> m_requests;
};

} // namespace TestSupport
