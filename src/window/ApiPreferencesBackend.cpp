#include "window/ApiPreferencesBackend.h"

#include "api/Preferences.h"

namespace Window {

// Stateless: the coroutines touch nothing of the object after they start.
QCoro::Task<QJsonObject> ApiPreferencesBackend::getPreferences(QString token)
{
    co_return co_await Api::getPreferences(std::move(token));
}

QCoro::Task<void> ApiPreferencesBackend::patchPreferences(QJsonObject body, QString token)
{
    co_await Api::patchPreferences(std::move(body), std::move(token));
}

} // namespace Window
