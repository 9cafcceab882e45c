#pragma once

// The student's chat messages and lesson comments on their way. A send is
// owned here, not by the screen that started it: the student window keeps
// one outbox for as long as she is signed in, so a send whose answer never
// came goes on being checked after she has left the chat or closed the
// lesson, and the chat or thread shows it again, with its unconfirmed
// marker, whenever it is shown until the check resolves it. A send that
// turns out not stored gives its text back to the screen that shows its
// chat or lesson (at once, or the next time one is opened).
//
// The outbox of an account outlives her window: the session keeps it (see
// of()), so a sign-out, by her or by a refused sign-in, loses nothing of it.
// Its checks stop while she is signed out and a send of unknown outcome
// waits, with its marker; when the same account signs in again its check
// runs again with the new sign-in, and what came back not sent waits for its
// chat or lesson. Another account never sees it.
//
// One send at a time per chat and per lesson: a press while one is under
// way sends nothing (while its outcome is unknown, it runs the check now).

#include "api/LessonChats.h"
#include "api/WriteCheck.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class Session;

namespace Student {

class Outbox : public QObject {
    Q_OBJECT
public:
    // An outbox of its own, kept by `parent` alone (no sign-in to follow).
    explicit Outbox(QObject *parent = nullptr);
    ~Outbox() override;

    // The outbox of the account signed in on `session` (the service, the
    // school and her user id): made the first time, then kept by the session
    // for as long as it lives. Null while no student is signed in.
    static Outbox *of(Session &session);

    // The name her own comments carry while they wait ("Вы" when unknown).
    void setAuthorName(const QString &name) { m_authorName = name; }
    QString authorName() const;

    // A send that was not stored, until a screen of its chat or lesson takes
    // its text back.
    struct Returned {
        QString text;
        std::optional<QString> parentId;   // comments: the comment it answered
        QString error;                     // the send's own failure
        bool tooLarge = false;             // refused for its size (413)
    };

    // Her account is signed out (an outbox kept for it, see of()): a text
    // that came back unsent and still waits in a composer that goes now is
    // given to keepUnsent*(), and comes back to that composer after the same
    // account signs in again.
    bool waitsForSignIn() const;
    void keepUnsentMessage(const QString &chatId, const QString &text);
    void keepUnsentComment(const QString &lessonId, const QString &text, const std::optional<QString> &parentId);

    // --- chat messages (keyed by chat id)
    // Her messages of the chat still on their way, in the order sent.
    QList<Api::ClientMessage> pendingMessages(const QString &chatId) const;
    bool sendingMessage(const QString &chatId) const { return m_busyChats.contains(chatId); }
    // The chat of her latest message still on its way, if any.
    std::optional<QString> latestPendingChat() const;
    // The chats as last listed, so that a chat with a message on its way can
    // be named before the list loads again.
    void rememberChats(const QList<Api::ClientChat> &chats);
    std::optional<Api::ClientChat> knownChat(const QString &chatId) const;
    // The chat as just read: each message of hers on its way whose own copy
    // it shows is sent (whatever its answer later says) and leaves; the chat
    // is free for the next.
    void messagesListed(const QString &chatId, const QList<Api::ClientMessage> &messages);
    // A send of the chat has an unknown outcome and is being checked.
    bool checkingChat(const QString &chatId) const;
    std::optional<Returned> takeReturnedMessage(const QString &chatId);
    // Sends `text` (trimmed) to the chat; `known` are the ids shown before
    // the send (a copy among them never counts as this message). Sent counts
    // only when the service answered or the check found the message; a send
    // not sent waits in takeReturnedMessage().
    QCoro::Task<Api::WriteResult> sendMessage(QString chatId, QString text, QString token, QString userId,
                                              QSet<QString> known);

    // --- lesson comments (keyed by lesson id)
    // Her comments of the lesson whose outcome is unknown, as rows of the thread.
    QList<Api::LessonComment> pendingComments(const QString &lessonId) const;
    bool sendingComment(const QString &lessonId) const { return m_busyLessons.contains(lessonId); }
    bool checkingLesson(const QString &lessonId) const;
    std::optional<Returned> takeReturnedComment(const QString &lessonId);
    // `answers`: the author of the comment it answers, as shown when it was sent.
    QCoro::Task<Api::WriteResult> sendComment(QString lessonId, QString threadId, QString text,
                                              std::optional<QString> parentId, QString answers, QString token,
                                              QSet<QString> known);
    // The name a comment of hers on its way answers ("" when unknown).
    QString answeredName(const QString &commentId) const;
    // The thread as just read: as messagesListed(), for her comments.
    void commentsListed(const QString &lessonId, const QList<Api::LessonComment> &comments);

    // A message or comment of hers whose outcome is unknown.
    bool isUnconfirmed(const QString &id) const { return !id.isEmpty() && m_unconfirmed.contains(id); }

signals:
    // What a chat or lesson shows of its sends changed (pending, busy, checking).
    void chatChanged(const QString &chatId);
    void lessonChanged(const QString &lessonId);
    // The chat or thread as read right after a send went through or was found.
    void messagesFetched(const QString &chatId, const QList<Api::ClientMessage> &messages);
    // Sent, but the chat could not be read again: the message as sent.
    void messageDelivered(const QString &chatId, const Api::ClientMessage &message);
    void commentsFetched(const QString &lessonId, const QList<Api::LessonComment> &comments);
    // Her comment on its way showed in a thread read before its answer came:
    // it is sent.
    void commentListed(const QString &lessonId);
    // A send came back not sent: see takeReturned*().
    void messageReturned(const QString &chatId);
    void commentReturned(const QString &lessonId);

private:
    struct PendingMessage {
        QString chatId;
        Api::ClientMessage message;
        Api::WriteCopy copy;
        QString failure; // the send's own failure, while its outcome is unknown
        bool waiting = false; // unknown, and no check runs (she is signed out)
    };
    struct PendingComment {
        QString lessonId;
        QString threadId;
        Api::LessonComment comment;
        Api::WriteCopy copy;
        QString answers;
        QString failure;
        bool waiting = false;
    };
    Outbox(Session &session, QString account);
    // Stops the checks while the account is not signed in, runs the waiting
    // ones again when it is.
    void followSession();
    void stopChecks();
    QCoro::Task<void> recheckMessage(QString id, QString token);
    QCoro::Task<void> recheckComment(QString id, QString token);
    std::function<QCoro::Task<bool>()> messageCheck(const PendingMessage &p, const QString &token);
    std::function<QCoro::Task<bool>()> commentCheck(const PendingComment &p, const QString &token);
    std::function<void()> markingUnconfirmed(const QString &id, bool chat, const QString &key);
    // After the send or its check: true when the send `id` is sent; else it
    // is gone as not sent (its text waits for its screen) or, its outcome
    // still unknown, waits marked for a check.
    bool settleMessage(const QString &id, const Api::WriteResult &result);
    bool settleComment(const QString &id, const Api::WriteResult &result);
    PendingMessage *pendingMessage(const QString &id);
    PendingComment *pendingComment(const QString &id);
    static QCoro::Task<bool> findMessage(QPointer<Outbox> self, QString chatId, QString token, QString userId,
                                         QString text, Api::WriteCopy copy, QDateTime startedAt, QString pendingId);
    static QCoro::Task<bool> findComment(QPointer<Outbox> self, QString lessonId, QString threadId, QString token,
                                         QString text, std::optional<QString> parentId, Api::WriteCopy copy,
                                         QDateTime startedAt, QString pendingId);
    void markUnconfirmed(const QString &id, bool chat, const QString &key);
    void dropMessage(const QString &id);
    void dropComment(const QString &id);
    // Leave the busy mark of `key`, when `id`'s send holds it.
    static void freeBusy(QHash<QString, QString> &busy, const QString &key, const QString &id);

    QPointer<Session> m_session;           // the account it follows (none: an outbox of its own)
    QString m_account;
    bool m_signedIn = true;                // its account is signed in: checks run
    QObject *m_checks;                     // the checks' context: goes when they stop
    QString m_authorName;
    QList<PendingMessage> m_messages;
    QList<PendingComment> m_comments;      // only while their outcome is unknown
    QSet<QString> m_unconfirmed;
    QHash<QString, QString> m_busyChats;   // chat -> the message whose send keeps it busy
    QHash<QString, QString> m_busyLessons; // lesson -> the comment whose send keeps it busy
    QHash<QString, Api::ClientChat> m_knownChats;
    QHash<QString, Returned> m_returnedMessages;
    QHash<QString, Returned> m_returnedComments;
};

} // namespace Student
