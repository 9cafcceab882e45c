/*
 * Sends notifications to the desktop's server and turns its D-Bus signals into Qt signals that
 * carry the caller's identifier. post() queues, pump() decides whether the next one may go, and
 * send() makes the call, whose answer runs pump() again. The first pump() asks for the
 * capabilities, because they shape the reply action. The answer to a Notify call fills m_shown and
 * m_idByIdentifier, which the signal handlers use to recognise their own notifications. Answers
 * arrive through the event loop, so the queue moves only while it runs.
 */
#include "platform/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

namespace Platform {

namespace {
QString str(const char *latin1)
{
    return QString::fromLatin1(latin1);
}
} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    const QString service = str(kService), path = str(kPath), iface = str(kInterface);
    // Slots are named by string here, so renaming one or changing its parameters breaks the
    // connection at run time, not at compile time.
    m_bus.connect(service, path, iface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, iface, QStringLiteral("NotificationReplied"), this,
                  SLOT(onNotificationReplied(uint, QString)));
    m_bus.connect(service, path, iface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

bool DesktopNotifications::connected() const
{
    return m_bus.isConnected();
}

void DesktopNotifications::queryCapabilities()
{
    // Nothing to do when the answer is known or on its way, so pump() may call this freely.
    if (m_capabilities || m_querying || !m_bus.isConnected())
        return;
    m_querying = true;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(str(kService), str(kPath), str(kInterface), QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_querying = false;
        const QDBusPendingReply<QStringList> reply = *w;
        // An error stores an empty list, not nullopt; otherwise pump() would keep asking and the
        // queue would never be sent.
        m_capabilities = reply.isError() ? QStringList() : reply.value();
        emit capabilitiesKnown();
        pump();
    });
}

bool DesktopNotifications::serverCan(const QString &capability) const
{
    return m_capabilities && m_capabilities->contains(capability);
}

void DesktopNotifications::post(DesktopNotification notification)
{
    // Without a bus the notification is dropped, as nothing would ever empty the queue.
    if (!m_bus.isConnected())
        return;
    m_waiting.append(std::move(notification));
    pump();
}

// One Notify call at a time, so that a replacement always knows the server id
// of the notification it replaces.
void DesktopNotifications::pump()
{
    // The waiting notifications stay queued; the capability answer calls pump() again.
    if (!m_capabilities) {
        queryCapabilities();
        return;
    }
    if (m_sending || m_waiting.isEmpty())
        return;
    send(m_waiting.takeFirst());
}

void DesktopNotifications::send(const DesktopNotification &n)
{
    // A flat list of alternating keys and titles, so entries must be added in pairs: one button
    // "open" gives "default", "", "open", "Open".
    QStringList actions{str(kDefaultAction), QString()};
    for (const auto &[key, title] : n.actions)
        actions << key << title;
    QVariantMap hints = n.hints;
    // Decided once and kept in Shown, so the handlers read an action the way it was offered.
    const bool inlineReply = n.textReply && serverCan(QStringLiteral("inline-reply"));
    if (n.textReply) {
        if (inlineReply) {
            actions << str(kInlineReplyAction) << n.textReply->title;
            hints.insert(QStringLiteral("x-kde-reply-placeholder-text"), n.textReply->placeholder);
            hints.insert(QStringLiteral("x-kde-reply-submit-button-text"), n.textReply->submitTitle);
        } else {
            actions << n.textReply->key << n.textReply->title;
        }
    }
    // Replacing by identifier: the server reuses the earlier notification.
    const uint replaces = m_idByIdentifier.value(n.identifier, 0);

    QDBusMessage call = QDBusMessage::createMethodCall(str(kService), str(kPath), str(kInterface), QStringLiteral("Notify"));
    // Argument order and types form the D-Bus signature of Notify: the replaced id must be a uint
    // (0 replaces nothing) and the timeout an int, where -1 leaves it to the server.
    call << QGuiApplication::applicationDisplayName() << replaces << QString() << n.title << n.body << actions << hints
         << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // Captured by value, because n is gone by the time the answer arrives.
    const Shown shown{n.identifier, n.textReply, inlineReply};
    m_sending = true;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, shown](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // Must be cleared before either pump() below, which would otherwise return at once.
        m_sending = false;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            pump(); // a failed delivery goes unnoticed
            return;
        }
        // The server may answer a replacement with a new id. If 7 becomes 9, entry 7 is removed
        // and its late signals are ignored.
        const uint id = reply.value();
        if (const auto old = m_idByIdentifier.constFind(shown.identifier); old != m_idByIdentifier.constEnd() && *old != id)
            m_shown.remove(*old);
        m_idByIdentifier.insert(shown.identifier, id);
        m_shown.insert(id, shown);
        emit posted(shown.identifier, id);
        pump();
    });
}

void DesktopNotifications::onActionInvoked(uint id, const QString &actionKey)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd())
        return; // another program's notification
    // A copy, so the strings passed to the signals survive changes to m_shown by a receiver.
    const Shown shown = *it;
    if (shown.textReply && !shown.inlineReply && actionKey == shown.textReply->key) {
        emit replyRequested(shown.identifier, actionKey);
        return;
    }
    if (shown.textReply && shown.inlineReply && actionKey == str(kInlineReplyAction))
        return; // the text follows in NotificationReplied
    emit actionInvoked(shown.identifier, actionKey);
}

void DesktopNotifications::onNotificationReplied(uint id, const QString &text)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd() || !it->textReply)
        return;
    // Reports the caller's own key, not "inline-reply", so both kinds of reply look alike to
    // receivers.
    emit replied(it->identifier, it->textReply->key, text);
}

void DesktopNotifications::onNotificationClosed(uint id, uint)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd())
        return;
    // Copied first, since erasing invalidates the iterator.
    const QString identifier = it->identifier;
    m_shown.erase(it);
    if (m_idByIdentifier.value(identifier) == id)
        m_idByIdentifier.remove(identifier);
    emit closed(identifier);
}

} // namespace Platform
