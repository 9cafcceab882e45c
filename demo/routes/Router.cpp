/*
 * Matches each request to a registered route and runs its handler, answering with JSON errors when
 * it cannot. Patterns are split into segments once, when added; dispatch then walks the routes in
 * that order, checks path, method and access in turn, and hands the handler a Call holding the
 * request, the responder and the account. Handlers answer through that Call, whose error replies
 * share one {"message": ...} shape.
 */
#include "Router.h"

namespace Demo {

QJsonObject Call::body() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(req.body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

void Call::json(const QJsonObject &obj, int status) const
{
    resp->send(status, QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

void Call::json(const QJsonArray &arr, int status) const
{
    resp->send(status, QJsonDocument(arr).toJson(QJsonDocument::Compact));
}

void Call::error(int status, const QString &message) const
{
    json(QJsonObject{{"message", message}}, status);
}

void Router::add(const QByteArray &method, const QString &pattern, Handler handler, Access access, TokenIn tokenIn)
{
    // The leading slash yields an empty first piece, which is dropped: "/api/deals" becomes "api",
    // "deals".
    QStringList segs = pattern.split(QLatin1Char('/'));
    if (!segs.isEmpty() && segs.front().isEmpty())
        segs.removeFirst();
    m_routes.append(Route{method, segs, handler, access, tokenIn});
}

static QString tokenOf(const Httpd::Request &req, TokenIn tokenIn)
{
    if (tokenIn == TokenIn::Query)
        return req.queryValue(QStringLiteral("access_token"));
    // The prefix is matched with its exact case and single space; anything else counts as no
    // token.
    const QByteArray auth = req.header("authorization");
    return auth.startsWith("Bearer ") ? QString::fromUtf8(auth.mid(7)) : QString();
}

void Router::dispatch(const Httpd::Request &req, Httpd::Responder *resp, School &school) const
{
    const QList<QString> segs = req.decodedSegments();
    // Literal segments are compared with the raw bytes and parameters taken decoded, so a
    // percent-encoded literal does not match its pattern.
    const QList<QByteArray> rawSegs = req.pathSegments();
    bool pathKnown = false;
    for (const Route &route : m_routes) {
        if (route.segments.size() != segs.size())
            continue;
        QStringList params;
        bool match = true;
        for (qsizetype i = 0; i < segs.size() && match; ++i) {
            const QString &p = route.segments[i];
            if (p.startsWith(QLatin1Char(':')))
                params << segs[i];
            else
                match = (p.toUtf8() == rawSegs[i]);
        }
        if (!match)
            continue;
        // Noted before the method is compared, so a known path with no route for the method ends
        // in 405, not 404.
        pathKnown = true;
        if (route.method != req.method)
            continue;
        Call call{req, resp, params, nullptr, school};
        if (route.access != Access::Open) {
            call.user = school.accountByToken(tokenOf(req, route.tokenIn));
            if (!call.user)
                return call.error(401, QStringLiteral("Требуется авторизация"));
            if (route.access == Access::Staff && !isStaffAccount(call.user))
                return call.error(403, QStringLiteral("Недостаточно прав"));
        }
        route.handler(call);
        return;
    }
    Call call{req, resp, {}, nullptr, school};
    if (pathKnown)
        call.error(405, QStringLiteral("Метод не поддерживается"));
    else
        call.error(404, QStringLiteral("Не найдено"));
}

} // namespace Demo
