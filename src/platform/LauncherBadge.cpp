/*
 * Keeps the launcher count and broadcasts it on the session bus, then tells onChanged and
 * countChanged().
 */
#include "platform/LauncherBadge.h"

#include <QDBusMessage>

namespace Platform {

LauncherBadge &LauncherBadge::shared()
{
    // Never deleted, so it stays usable during static destruction at exit.
    static LauncherBadge *instance = new LauncherBadge(QStringLiteral(LUMERA_APP_ID));
    return *instance;
}

LauncherBadge::LauncherBadge(QString desktopId, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_desktopId(std::move(desktopId)), m_bus(std::move(bus))
{
}

QString LauncherBadge::appUri() const
{
    return QStringLiteral("application://") + m_desktopId + QStringLiteral(".desktop");
}

QVariantMap LauncherBadge::properties(qint64 n)
{
    // For example, 5 gives count 5 and visible, while -3 gives count 0 and hidden. The explicit
    // qint64 makes the count a 64-bit integer on the bus.
    const qint64 shown = n >= 1 ? n : 0;
    return QVariantMap{{QStringLiteral("count"), QVariant::fromValue<qint64>(shown)},
                       {QStringLiteral("count-visible"), shown >= 1}};
}

void LauncherBadge::setCount(qint64 n)
{
    // Stored before anything is sent, so receivers calling count() see the new value.
    m_count = n >= 1 ? std::optional<qint64>(n) : std::nullopt;
    if (m_bus.isConnected()) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                         QString::fromLatin1(kSignal));
        signal << appUri() << properties(n);
        m_bus.send(signal);
    }
    if (onChanged)
        onChanged(m_count);
    emit countChanged();
}

} // namespace Platform
