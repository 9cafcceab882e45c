#pragma once

// The app's desktop notifications: posts them, and routes clicks and replies
// to three handler slots that the start-up task fills.

#include "platform/DesktopNotifications.h"

#include <QHash>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

// What a posted notification carried.
struct NotificationContent {
    QString identifier;
    QString title;
    QString body;
    QString category;     // "COMMENT_NEW" for a lesson comment, else empty
    QVariantMap userInfo; // "threadId" and "commentId" for a lesson comment
};

class Notifier : public QObject {
    Q_OBJECT
public:
    static constexpr auto kCommentCategory = "COMMENT_NEW";
    static constexpr auto kReplyAction = "COMMENT_REPLY_ACTION";
    // The action of a plain click.
    static constexpr auto kDefaultAction = Platform::DesktopNotifications::kDefaultAction;

    static Notifier &shared();
    explicit Notifier(Platform::DesktopNotifications *center, QObject *parent = nullptr);

    using CommentReplyHandler = std::function<void(const QString &threadId, const QString &commentId, const QString &text)>;
    using OpenThreadHandler = std::function<void(const QString &threadId)>;
    using ForegroundHandler = std::function<void(const NotificationContent &)>;
    static inline CommentReplyHandler commentReplyHandler;
    static inline OpenThreadHandler openThreadHandler;
    static inline ForegroundHandler foregroundHandler;

    // Where the server has no inline reply, the reply action asks the UI for
    // the text through this hook; `done` gets the typed text (not called on cancel).
    struct ReplyPrompt {
        QString title;        // "Ответить"
        QString submitTitle;  // "Отправить"
        QString placeholder;  // "Ваш ответ ученице…"
        NotificationContent notification;
    };
    using ReplyPromptHook = std::function<void(const ReplyPrompt &, std::function<void(const QString &)> done)>;
    static inline ReplyPromptHook replyPrompt;

    // Connects to the notification server and learns what it can do.
    static void requestPermission();
    static void notify(const QString &title, const QString &body);
    // Offers the inline reply; a second call for the same comment replaces the first.
    static void notifyComment(const QString &title, const QString &body, const QString &threadId,
                              const QString &commentId);

    // What notify() and notifyComment() post.
    static NotificationContent plainContent(const QString &title, const QString &body);
    static NotificationContent commentContent(const QString &title, const QString &body, const QString &threadId,
                                              const QString &commentId);

    // A notification about to show while the app is in front.
    void willPresent(const NotificationContent &notification);
    // A click (kDefaultAction), a reply (kReplyAction with the typed text) or anything else.
    void didReceive(const NotificationContent &notification, const QString &actionIdentifier,
                    const std::optional<QString> &typedText);

    void post(const NotificationContent &content);
    Platform::DesktopNotifications &center() { return *m_center; }

private:
    void onAction(const QString &identifier, const QString &actionKey);
    void onReplyRequested(const QString &identifier, const QString &replyKey);
    void onReplied(const QString &identifier, const QString &replyKey, const QString &text);

    Platform::DesktopNotifications *m_center;
    QHash<QString, NotificationContent> m_delivered; // by identifier
};
