#pragma once

// Desktop notifications through the org.freedesktop.Notifications service on
// the session bus. Every call is asynchronous: nothing here ever blocks the
// GUI thread on the notification server.

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class QDBusPendingCallWatcher;

namespace Platform {

// A reply typed into the notification itself (inline where the server offers
// "inline-reply", else an action whose activation asks for the text).
struct TextReplyAction {
    QString key;          // reported back with the text
    QString title;        // "Ответить"
    QString submitTitle;  // the send button
    QString placeholder;
};

struct DesktopNotification {
    QString identifier;   // a later notification with the same identifier replaces this one
    QString title;
    QString body;
    QList<QPair<QString, QString>> actions; // extra buttons: key, title
    std::optional<TextReplyAction> textReply;
    QVariantMap hints;    // extra hints for the server
};

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr auto kService = "org.freedesktop.Notifications";
    static constexpr auto kPath = "/org/freedesktop/Notifications";
    static constexpr auto kInterface = "org.freedesktop.Notifications";
    static constexpr auto kDefaultAction = "default";  // a plain click
    static constexpr auto kInlineReplyAction = "inline-reply";

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    bool connected() const;
    // Asks the server for its capabilities (once per instance).
    void queryCapabilities();
    // Known once the server answered; a failed answer counts as no capabilities.
    const std::optional<QStringList> &capabilities() const { return m_capabilities; }

    // Shows the notification: sent once the capabilities are known, one at a
    // time in posting order.
    void post(DesktopNotification notification);

signals:
    void capabilitiesKnown();
    // The server took the notification (its server id).
    void posted(const QString &identifier, uint serverId);
    // A click (`actionKey` kDefaultAction) or a button.
    void actionInvoked(const QString &identifier, const QString &actionKey);
    // A text-reply action was chosen on a server without inline reply: the
    // text still has to be asked for.
    void replyRequested(const QString &identifier, const QString &replyKey);
    // Text typed into an inline reply field.
    void replied(const QString &identifier, const QString &replyKey, const QString &text);
    void closed(const QString &identifier);

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationReplied(uint id, const QString &text);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Shown {
        QString identifier;
        std::optional<TextReplyAction> textReply;
        bool inlineReply = false;
    };
    void pump();
    void send(const DesktopNotification &n);
    bool serverCan(const QString &capability) const;

    QDBusConnection m_bus;
    std::optional<QStringList> m_capabilities;
    bool m_querying = false;
    bool m_sending = false;
    QList<DesktopNotification> m_waiting;
    QHash<uint, Shown> m_shown;             // server id -> what it shows
    QHash<QString, uint> m_idByIdentifier;  // latest server id per identifier
};

} // namespace Platform
