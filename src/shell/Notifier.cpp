/*
 * Sends desktop notifications and routes the user's answers to handlers that other code installs.
 * What is posted is kept by identifier in m_delivered until the center reports it closed, because
 * the center's signals bring back only the identifier and a key. Clicks and typed replies, whether
 * from the notification itself or from a prompt, all end in didReceive, which picks the handler. A
 * handler that isn't set is skipped.
 */
#include "shell/Notifier.h"

#include <QGuiApplication>
#include <QPointer>
#include <QUuid>

namespace {
const QString kThreadId = QStringLiteral("threadId");
const QString kCommentId = QStringLiteral("commentId");

// Takes only a real string: a number 7 under the key counts as absent and is not turned into "7".
std::optional<QString> stringAt(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

// Used for the notification's own reply field and for the prompt, so both show the same words. Its
// key is the one didReceive compares with.
Platform::TextReplyAction replyAction()
{
    return {QString::fromLatin1(Notifier::kReplyAction), QStringLiteral("Ответить"), QStringLiteral("Отправить"),
            QStringLiteral("Ваш ответ ученице…")};
}
} // namespace

Notifier &Notifier::shared()
{
    // The center is made without a parent, so the constructor takes it over. The instance is not
    // deleted.
    static Notifier *instance = new Notifier(new Platform::DesktopNotifications());
    return *instance;
}

Notifier::Notifier(Platform::DesktopNotifications *center, QObject *parent) : QObject(parent), m_center(center)
{
    // A center that already has a parent stays with that owner.
    if (!m_center->parent())
        m_center->setParent(this);
    using DN = Platform::DesktopNotifications;
    connect(m_center, &DN::actionInvoked, this, &Notifier::onAction);
    connect(m_center, &DN::replyRequested, this, &Notifier::onReplyRequested);
    connect(m_center, &DN::replied, this, &Notifier::onReplied);
    // Once closed, an identifier is unknown, and later signals that name it do nothing.
    connect(m_center, &DN::closed, this, [this](const QString &identifier) { m_delivered.remove(identifier); });
}

void Notifier::requestPermission()
{
    shared().center().queryCapabilities();
}

// A fresh UUID keeps two notifications with equal text apart. The empty category means no reply
// field, and the empty map means a click opens no thread.
NotificationContent Notifier::plainContent(const QString &title, const QString &body)
{
    return {QUuid::createUuid().toString(QUuid::WithoutBraces), title, body, QString(), QVariantMap()};
}

// The identifier comes from the comment, so posting comment 17 again replaces the "comment-17"
// entry in m_delivered instead of adding a second.
NotificationContent Notifier::commentContent(const QString &title, const QString &body, const QString &threadId,
                                             const QString &commentId)
{
    return {QStringLiteral("comment-") + commentId, title, body, QString::fromLatin1(kCommentCategory),
            QVariantMap{{kThreadId, threadId}, {kCommentId, commentId}}};
}

void Notifier::notify(const QString &title, const QString &body)
{
    shared().post(plainContent(title, body));
}

void Notifier::notifyComment(const QString &title, const QString &body, const QString &threadId,
                             const QString &commentId)
{
    shared().post(commentContent(title, body, threadId, commentId));
}

void Notifier::post(const NotificationContent &content)
{
    Platform::DesktopNotification n;
    n.identifier = content.identifier;
    n.title = content.title;
    n.body = content.body;
    n.hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    n.hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(LUMERA_APP_ID));
    if (content.category == QLatin1String(kCommentCategory))
        n.textReply = replyAction();
    // Stored before posting, so that a signal raised during the post already finds its content.
    m_delivered.insert(content.identifier, content);
    m_center->post(std::move(n));
    // With the app in front, the foreground handler runs at once, without a click, but only while
    // the center is connected.
    if (m_center->connected() && QGuiApplication::applicationState() == Qt::ApplicationActive)
        willPresent(content);
}

void Notifier::willPresent(const NotificationContent &notification)
{
    if (foregroundHandler)
        foregroundHandler(notification);
}

void Notifier::didReceive(const NotificationContent &notification, const QString &actionIdentifier,
                          const std::optional<QString> &typedText)
{
    const QVariantMap &info = notification.userInfo;
    if (actionIdentifier == QLatin1String(kDefaultAction)) {
        if (foregroundHandler)
            foregroundHandler(notification);
        const QVariant data = info.value(QStringLiteral("data"));
        // A top-level text wins, even an empty one.
        std::optional<QString> threadId = stringAt(info, kThreadId);
        // The nested map is read only when the top level holds no string. With "" at the top and
        // "7" under "data", the id stays empty and no thread is opened.
        if (!threadId && data.typeId() == QMetaType::QVariantMap)
            threadId = stringAt(data.toMap(), kThreadId);
        if (threadId && !threadId->isEmpty() && openThreadHandler)
            openThreadHandler(*threadId);
        return;
    }
    if (actionIdentifier == QLatin1String(kReplyAction)) {
        const auto threadId = stringAt(info, kThreadId);
        const auto commentId = stringAt(info, kCommentId);
        // A reply needs the typed text and both ids; a plain notification carries neither id, so
        // it stops here.
        if (!typedText || !threadId || !commentId)
            return;
        const QString text = typedText->trimmed();
        if (!text.isEmpty() && commentReplyHandler)
            commentReplyHandler(*threadId, *commentId, text);
    }
}

void Notifier::onAction(const QString &identifier, const QString &actionKey)
{
    const auto it = m_delivered.constFind(identifier);
    if (it != m_delivered.constEnd())
        didReceive(*it, actionKey, std::nullopt);
}

void Notifier::onReplyRequested(const QString &identifier, const QString &replyKey)
{
    const auto it = m_delivered.constFind(identifier);
    if (it == m_delivered.constEnd() || !replyPrompt)
        return;
    // A copy, because the entry may be removed by a close while the prompt is still open. The
    // guarded pointer covers an answer that comes after this object is gone.
    const NotificationContent content = *it;
    const Platform::TextReplyAction action = replyAction();
    QPointer<Notifier> self(this);
    replyPrompt({action.title, action.submitTitle, action.placeholder, content},
                [self, content, replyKey](const QString &text) {
                    if (self)
                        self->didReceive(content, replyKey, text);
                });
}

// Here the text arrives with the signal, so it goes straight on without a prompt. The blank check
// and trimming are left to didReceive, as for prompted replies.
void Notifier::onReplied(const QString &identifier, const QString &replyKey, const QString &text)
{
    const auto it = m_delivered.constFind(identifier);
    if (it != m_delivered.constEnd())
        didReceive(*it, replyKey, text);
}
