#pragma once

// The application's delegate: at launch and at every activation it asks for
// notification permission and, once granted, registers with the platform's
// remote-notification service; a device token it hands back is posted to the
// school's service. After every activation it calls onBecomeActive, which the
// start-up task fills.

#include "platform/PushTokenSource.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // Filled by the start-up task; empty until then (activations refresh nothing).
    static inline std::function<void()> onBecomeActive;

    // Follows the application's state: each change to active is an activation.
    explicit AppDelegate(std::unique_ptr<Platform::PushTokenSource> pushSource = Platform::makePushTokenSource(),
                         QObject *parent = nullptr);
    ~AppDelegate() override;

    // Creates the update controller (on the next turn of the event loop) and
    // asks for push.
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    void didRegisterForRemoteNotifications(const QByteArray &deviceToken);
    void didFailToRegisterForRemoteNotifications(const QString &description);

    // Asks for permission; once granted, registers for remote notifications.
    void requestMacPush();

    Platform::PushTokenSource &pushSource() { return *m_push; }

private:
    void onAuthorization(bool granted, const std::optional<QString> &error);

    std::unique_ptr<Platform::PushTokenSource> m_push;
};
