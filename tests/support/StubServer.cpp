/*
 * Answers HTTP requests from a table of scripts and keeps a record of what came in. The on()
 * overloads end in onRaw(), which stores a script under its method and path. For each request
 * handle() tries the exact route, then the raw fallback, then the plain one, then sends 404.
 * clear() empties the record and leaves the routes in force.
 */
#include "StubServer.h"

#include "base/Config.h"

#include <QPointer>
#include <QTimer>

namespace TestSupport {

StubServer::StubServer()
{
    m_server.listen(0);
    m_server.setHandler([this](const Httpd::Request &r, Httpd::Responder *resp) { handle(r, resp); });
}

StubServer::~StubServer() = default;

QString StubServer::baseUrl() const
{
    return QString::fromLatin1(m_server.baseUrl());
}

quint16 StubServer::port() const
{
    return m_server.port();
}

static void answer(const StubReply &reply, Httpd::Responder *responder)
{
    // Hanging up wins over raw bytes, and raw bytes win over status, body, headers and content
    // type.
    if (reply.hangUp)
        responder->closeWithoutAnswer();
    else if (reply.raw)
        responder->sendRaw(*reply.raw);
    else
        responder->send(reply.status, reply.body, reply.headers, reply.contentType);
}

void StubServer::on(const QByteArray &method, const QByteArray &path, StubReply reply)
{
    on(method, path, Script([reply](const Httpd::Request &) { return reply; }));
}

void StubServer::on(const QByteArray &method, const QByteArray &path, Script script)
{
    // The script runs as the request arrives, so a delay holds back the sending, not the choice of
    // reply. The responder is the timer's context: if it is destroyed first, the timer's function
    // is not run.
    onRaw(method, path, [script](const Httpd::Request &req, Httpd::Responder *responder) {
        const StubReply reply = script(req);
        if (reply.delayMs > 0) {
            QPointer<Httpd::Responder> guard(responder);
            QTimer::singleShot(reply.delayMs, responder, [guard, reply] {
                if (guard)
                    answer(reply, guard);
            });
        } else {
            answer(reply, responder);
        }
    });
}

void StubServer::onRaw(const QByteArray &method, const QByteArray &path, RawScript script)
{
    // A second script for "GET /a" replaces the first.
    m_routes.insert(method + ' ' + path, std::move(script));
}

void StubServer::fallback(Script script)
{
    m_fallback = std::move(script);
}

void StubServer::fallbackRaw(RawScript script)
{
    m_rawFallback = std::move(script);
}

int StubServer::count(const QByteArray &method, const QByteArray &path) const
{
    int n = 0;
    for (const auto &r : m_requests)
        n += (r.method == method && r.path == path);
    return n;
}

QList<Httpd::Request> StubServer::requestsTo(const QByteArray &path) const
{
    QList<Httpd::Request> out;
    for (const auto &r : m_requests)
        if (r.path == path)
            out << r;
    return out;
}

void StubServer::makeCurrent(const QString &slug) const
{
    Lumera::Config c;
    c.baseURL = baseUrl();
    c.schoolSlug = slug;
    Lumera::Config::set(c);
}

void StubServer::handle(const Httpd::Request &req, Httpd::Responder *responder)
{
    // Recorded before any script runs, so a script already finds its own request in last(), and
    // one left unanswered still counts.
    m_requests << req;
    const auto it = m_routes.constFind(req.method + ' ' + req.path);
    if (it != m_routes.constEnd()) {
        it.value()(req, responder);
        return;
    }
    if (m_rawFallback) {
        m_rawFallback(req, responder);
        return;
    }
    if (m_fallback) {
        answer(m_fallback(req), responder);
        return;
    }
    responder->send(404, "{}");
}

} // namespace TestSupport
