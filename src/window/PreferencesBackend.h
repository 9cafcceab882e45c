#pragma once

// The user's preferences object on the server, as the window's layout
// preferences use it: read it whole, patch it with an object.

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

namespace Window {

class PreferencesBackend {
public:
    virtual ~PreferencesBackend() = default;
    // The answer's top-level object; throws on any failure.
    virtual QCoro::Task<QJsonObject> getPreferences(QString token) = 0;
    // Throws on any failure.
    virtual QCoro::Task<void> patchPreferences(QJsonObject body, QString token) = 0;
};

} // namespace Window
