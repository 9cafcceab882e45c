#pragma once

// The signed-in user's preferences kept by the service (the desktop client's
// layout lives under "mac") and the service's global search.

#include "api/Api.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace Api {

// One hit of the global search; id is the group key, ":" and the item's id.
struct SearchHitServer {
    QString id;
    QString type;     // the item's "type", else the group key
    QString title;
    QString subtitle;
    QString href;
};

// GET /api/preferences: the whole root object (empty when the root is not one).
QCoro::Task<QJsonObject> getPreferences(QString token);
// PATCH /api/preferences with the given object.
QCoro::Task<void> patchPreferences(QJsonObject preferences, QString token);
// GET /api/admin/search?q=&extended=true&limit=8: the hits of the nine groups
// in their fixed order, items in the answer's order.
QCoro::Task<QList<SearchHitServer>> globalSearch(QString text, QString token);

} // namespace Api
