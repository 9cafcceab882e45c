#pragma once

// A stand-in for the desktop's notification server on the test session bus.
// It owns "org.freedesktop.Notifications" on its own connection (queued
// behind any other test process that holds it), records every Notify call and
// sends the server's signals on request.

#include "Await.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

namespace TestSupport {

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Posted {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions; // key, title, key, title, ...
        QVariantMap hints;
        uint id = 0;
    };

    explicit FakeNotificationServer(QStringList capabilities);
    ~FakeNotificationServer() override;

    // False when there is no session bus or the name was never taken.
    bool start();
    static bool busAvailable();

    QList<Posted> posted;
    QList<uint> closedByClient;

    void invokeAction(uint id, const QString &key) { emit ActionInvoked(id, key); }
    void reply(uint id, const QString &text) { emit NotificationReplied(id, text); }
    void dismiss(uint id) { emit NotificationClosed(id, 2); }

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expire_timeout);
    void CloseNotification(uint id);

signals:
    void ActionInvoked(uint id, const QString &action_key);
    void NotificationReplied(uint id, const QString &text);
    void NotificationClosed(uint id, uint reason);

private:
    QString m_connectionName;
    QStringList m_capabilities;
    uint m_next = 1;
    bool m_registered = false;
};

// Tests against the fake server: skipped without a session bus; a test
// starts the server with the capabilities it offers.
class NotificationBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FakeNotificationServer::busAvailable())
            GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS unset)";
    }
    void startServer(QStringList capabilities)
    {
        server = std::make_unique<FakeNotificationServer>(std::move(capabilities));
        ASSERT_TRUE(server->start()) << "could not own org.freedesktop.Notifications";
    }
    // Waits until the server holds at least `count` notifications.
    bool waitPosted(qsizetype count)
    {
        return spinUntil([&] { return server->posted.size() >= count; });
    }

    std::unique_ptr<FakeNotificationServer> server;
};

} // namespace TestSupport
