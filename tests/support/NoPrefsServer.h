#pragma once

// A window whose layout preferences never reach a server.

#include "window/PreferencesBackend.h"

#include <QJsonObject>

namespace TestSupport {

class NoServer : public Window::PreferencesBackend {
public:
    QCoro::Task<QJsonObject> getPreferences(QString) override { co_return QJsonObject(); }
    QCoro::Task<void> patchPreferences(QJsonObject, QString) override { co_return; }
};

} // namespace TestSupport
