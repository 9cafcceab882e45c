#pragma once

// Small request helpers shared by the CRM calls (client list and card, cabinet
// access, robot drafts, preferences, search, cohort). Internal to the service
// client.

#include "api/Api.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Api::CrmDetail {

// One path segment. "." and ".." cannot be sent as data: the network layer
// decodes "%2E" and folds dot-segments, so a tag ".." would address the
// client itself. Such a value is refused before anything is sent.
inline QString pathSegment(const QString &value)
{
    if (value == QLatin1String(".") || value == QLatin1String(".."))
        throw ApiError(QStringLiteral("Недопустимое значение в адресе запроса"));
    return segment(value);
}

// "/api/crm/clients/" + the id as one segment + suffix.
inline QString clientPath(const QString &id, const QString &suffix = QString())
{
    return QStringLiteral("/api/crm/clients/") + pathSegment(id) + suffix;
}

// A write addressed by an empty id would reach the collection (or another
// resource) instead of the one meant: refuse it before anything is sent.
inline void requireId(const QString &id, const char *message)
{
    if (id.isEmpty())
        throw ApiError(QString::fromUtf8(message));
}

// A request of the given method carrying a compact JSON object.
inline Request jsonRequest(const QString &path, const QByteArray &method, const QJsonObject &body,
                           const QString &token)
{
    Request r = request(path, token);
    r.method = method;
    r.contentType = "application/json";
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return r;
}

// GET path, status through ensureOK; returns the answer.
inline QCoro::Task<Response> getChecked(QString path, QString token)
{
    Response resp = co_await send(request(path, token));
    ensureOK(resp);
    co_return resp;
}

// Sends a prepared request and checks the status; the body of a success is not read.
inline QCoro::Task<void> sendChecked(Request r)
{
    const Response resp = co_await send(std::move(r));
    ensureOK(resp);
}

} // namespace Api::CrmDetail
