#pragma once

// The layout preferences' server side through the service client
// (GET and PATCH "/api/preferences").

#include "window/PreferencesBackend.h"

namespace Window {

class ApiPreferencesBackend final : public PreferencesBackend {
public:
    QCoro::Task<QJsonObject> getPreferences(QString token) override;
    QCoro::Task<void> patchPreferences(QJsonObject body, QString token) override;
};

} // namespace Window
