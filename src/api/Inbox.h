#pragma once

// The staff inbox: dialogs of every channel, their messages, text and file
// replies, read state, hiding and unhiding.

#include "api/Api.h"
#include "records/ChatThread.h"
#include "records/JsonStream.h"
#include "records/ThreadMessage.h"

#include <memory>
#include <utility>

namespace Records {
class RecordPool;
}

namespace Api {

// GET /api/admin/inbox (up to 10000 dialogs), newest first; hidden dialogs
// only when showHidden is set. With a pool, the dialogs share the texts it holds.
QCoro::Task<QList<Models::AdminChatThread>> inbox(QString token, bool showHidden,
                                                  std::shared_ptr<Records::RecordPool> pool = {});
// GET /api/admin/inbox/<id>/messages (up to 200), in the server's order.
QCoro::Task<QList<Models::ThreadMessage>> messages(QString threadId, QString token);
// POST a text reply. Fails with a fixed text for 403, 409, 429 and 501, else
// the server's message, else "Не отправилось (N).".
QCoro::Task<void> reply(QString threadId, QString text, QString token);
// POST the local file as multipart form data (the file streamed from disk),
// with a caption part when caption is not empty. A file that cannot be opened
// fails with its error before anything is sent.
QCoro::Task<void> uploadMedia(QString threadId, QString filePath, QString caption, QString token);
QCoro::Task<void> markRead(QString threadId, QString token);
QCoro::Task<void> markUnread(QString threadId, QString token);
// Only "ext:" dialogs can be hidden; any other fails with "Этот диалог нельзя
// скрыть" without a request.
QCoro::Task<void> hideThread(QString threadId, QString token);
// Unhiding any other dialog does nothing.
QCoro::Task<void> unhideThread(QString threadId, QString token);

// "ext:<channel>:<contact>" as (channel token, contact id); "wa" and "tg"
// become "whatsapp" and "telegram". Absent for any other id.
std::optional<std::pair<QString, QString>> parseThread(const QString &threadId);
// The MIME type of a file extension (any letter case).
QString mimeType(const QString &extension);

// The mapping of the answers, usable on answer bytes without the network.
namespace Inbox {
// Threads sorted newest first (stable).
QList<Models::AdminChatThread> threads(const QByteArray &body);
// The same, their texts shared through `pool`, and a dialog whose text is
// unchanged since the pool's last list taken from that list.
// The bytes are taken over: given up by the caller, the part read is let go
// while the rest is read.
QList<Models::AdminChatThread> threads(QByteArray body, Records::RecordPool &pool);
// One thread of the answer, read in place; a thread that arrives on its own as
// an object is read through its compact text, by the same mapping.
std::optional<Models::AdminChatThread> thread(Json::Value item);
std::optional<Models::AdminChatThread> thread(const QJsonObject &item);
QList<Models::ThreadMessage> messages(const QByteArray &body);
std::optional<Models::ThreadMessage> message(const QJsonObject &item);
std::optional<Models::ThreadAttachment> attachment(const QJsonObject &item);

// A file name made safe for a quoted multipart header parameter: UTF-8 with
// '"', '\\', line breaks and other control characters percent-encoded.
QByteArray quotedFileName(const QString &name);
} // namespace Inbox

} // namespace Api
