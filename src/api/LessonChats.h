#pragma once

// The student's two conversations: the comment thread under a lesson and her
// chats with the school. The reading calls never throw: a failure gives an
// absent result or an empty list. Timestamps read without fractional seconds
// only; one that does not read takes the current time (Lumera::now()).

#include "api/Api.h"

#include <cstdint>

namespace Api {

// One comment or reply of a lesson's thread (flat; `parentId` links replies).
struct LessonComment {
    QString id;
    std::optional<QString> parentId;
    QString authorName;
    QString authorRole;          // may be empty
    QString body;                // may be empty
    QDateTime createdAt;
};

// One chat of the signed-in student with the school.
struct ClientChat {
    QString id;
    QString name;
    QString lastMessage;         // may be empty
    int64_t unread = 0;
};

// One message of a chat.
struct ClientMessage {
    QString id;
    std::optional<QString> senderId;
    QString content;             // may be empty
    QDateTime createdAt;
    bool isSystem = false;
};

// GET /api/lessons/<id>/thread (15 s): "id", else "threadId".
QCoro::Task<std::optional<QString>> lessonThreadId(QString lessonId, QString token);
// GET /api/threads/<id>/comments?limit=100&sort=newest|oldest (15 s), server order.
QCoro::Task<QList<LessonComment>> threadComments(QString threadId, QString token, bool newestFirst);
// GET /api/messages/chats (15 s), server order.
QCoro::Task<QList<ClientChat>> clientChats(QString token);
// GET /api/messages/chats/<id>/messages?limit=50 (15 s), server order.
QCoro::Task<QList<ClientMessage>> clientMessages(QString chatId, QString token);
// The comments and the messages for screens that must tell a failed load
// from an empty one: absent when the call failed (transport, a status
// outside 2xx or a body that is not JSON).
QCoro::Task<std::optional<QList<LessonComment>>> threadCommentsChecked(QString threadId, QString token,
                                                                      bool newestFirst);
// The chats for the screen that says why a load failed: a failure throws
// (transport, "Ошибка сервера (N)" for a status outside 2xx, an unreadable
// body), its description the screen's words.
QCoro::Task<QList<ClientChat>> clientChatsOrFailure(QString token);
QCoro::Task<std::optional<QList<ClientMessage>>> clientMessagesChecked(QString chatId, QString token);
// POST /api/messages/chats/<id>/messages with {"content": text}; throws as postJSON does.
QCoro::Task<void> sendClientMessage(QString chatId, QString text, QString token);

} // namespace Api
