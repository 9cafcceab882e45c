/*
 * Plays the notification daemon over real D-Bus. start() exports the object on a private, uniquely
 * named connection, then claims the well-known name and waits until it owns it. From then on
 * client calls arrive as slots, which append to the public lists that tests read. The destructor
 * undoes the registrations by looking the connection up by name again.
 */
#include "FakeNotificationServer.h"

#include "Await.h"

#include <QDBusConnectionInterface>
#include <QUuid>

namespace TestSupport {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotificationServer::FakeNotificationServer(QStringList capabilities)
    : m_connectionName(QStringLiteral("fake-notifications-") + QUuid::createUuid().toString(QUuid::Id128)),
      m_capabilities(std::move(capabilities))
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    QDBusConnection bus(m_connectionName);
    if (m_registered) {
        bus.unregisterObject(kPath);
        bus.unregisterService(kService);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool FakeNotificationServer::busAvailable()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && QDBusConnection::sessionBus().isConnected();
}

bool FakeNotificationServer::start()
{
    if (!busAvailable())
        return false;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return false;
    // Set before the name is requested, so the destructor also cleans up when the wait below times
    // out.
    m_registered = true;
    bus.interface()->registerService(kService, QDBusConnectionInterface::QueueService,
                                     QDBusConnectionInterface::DontAllowReplacement);
    // With QueueService the request may only join a queue, so ownership is polled until the owner
    // is this connection's unique name.
    return spinUntil([&] { return bus.interface()->serviceOwner(kService).value() == bus.baseService(); });
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return m_capabilities;
}

uint FakeNotificationServer::Notify(const QString &app_name, uint replaces_id, const QString &, const QString &summary,
                                    const QString &body, const QStringList &actions, const QVariantMap &hints, int)
{
    // A replacement keeps its id and leaves m_next alone: Notify with 0 returns 1, then with
    // replaces_id 1 returns 1 again, and the next new one gets 2. Both calls stay in posted.
    const uint id = replaces_id != 0 ? replaces_id : m_next++;
    posted.append({app_name, replaces_id, summary, body, actions, hints, id});
    return id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    closedByClient.append(id);
}

} // namespace TestSupport
