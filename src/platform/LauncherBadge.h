#pragma once

// The number on the app's launcher icon, through the
// com.canonical.Unity.LauncherEntry "Update" signal on the session bus, which
// the docks and task bars of KDE, Ubuntu and others read. Without a bus the
// count is still kept (for the tray's tooltip) and nothing is sent.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace Platform {

class LauncherBadge : public QObject {
    Q_OBJECT
public:
    static constexpr auto kInterface = "com.canonical.Unity.LauncherEntry";
    static constexpr auto kSignal = "Update";
    static constexpr auto kPath = "/";

    // The app's own badge (its desktop file is named after the app id).
    static LauncherBadge &shared();

    // desktopId: the desktop file's name without ".desktop".
    explicit LauncherBadge(QString desktopId, QDBusConnection bus = QDBusConnection::sessionBus(),
                           QObject *parent = nullptr);

    // "application://<desktop id>.desktop"
    QString appUri() const;
    // The label: n when n is 1 or more; otherwise the badge is removed.
    void setCount(qint64 n);
    std::optional<qint64> count() const { return m_count; }

    // The properties of an Update signal: {"count": int64, "count-visible": bool}.
    static QVariantMap properties(qint64 n);

    // Called with the new label after every change (the tray's tooltip).
    std::function<void(std::optional<qint64>)> onChanged;

signals:
    void countChanged();

private:
    QString m_desktopId;
    QDBusConnection m_bus;
    std::optional<qint64> m_count;
};

} // namespace Platform
