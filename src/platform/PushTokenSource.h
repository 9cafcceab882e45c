#pragma once

// The platform's remote-notification service as the app sees it: asking the
// user for notification permission, and asking the service for this device's
// push token. Answers arrive as signals, later, on the GUI thread.
//
// Linux desktops have no remote-push provider: the default source grants the
// permission (the desktop's notification server asks nobody) and never hands
// out a token.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace Platform {

class PushTokenSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Answered by authorizationAnswered.
    virtual void requestAuthorization() = 0;
    // Answered by tokenReceived or registrationFailed, or not at all when the
    // platform has no push service.
    virtual void registerForRemoteNotifications() = 0;

signals:
    void authorizationAnswered(bool granted, const std::optional<QString> &error);
    void tokenReceived(const QByteArray &deviceToken);
    void registrationFailed(const QString &description);
};

// No remote-push provider: permission granted, no token ever.
class NoPushTokenSource final : public PushTokenSource {
    Q_OBJECT
public:
    using PushTokenSource::PushTokenSource;
    void requestAuthorization() override;
    void registerForRemoteNotifications() override {}
};

// The source of this platform.
std::unique_ptr<PushTokenSource> makePushTokenSource();

} // namespace Platform
