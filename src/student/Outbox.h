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
#include <optional>

namespace Student {

class Outbox : public QObject {
    Q_OBJECT
public:
    explicit Outbox(QObject *parent = nullptr);
    ~Outbox() override;

    // The name her own comments carry while they wait ("Вы" when unknown).
    void setAuthorName(const QString &name) { m_authorName = name; }
    QString authorName() const;

    // A send that was not stored, until a screen of its chat or lesson takes
    // its text back.
    struct Returned {
        QString text;
        std::optional<QString> parentId;   // comments: the comment it answered
        QString error;                     // the send's own failure
    };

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
    };
    struct PendingComment {
        QString lessonId;
        Api::LessonComment comment;
        Api::WriteCopy copy;
        QString answers;
    };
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
