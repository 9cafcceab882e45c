/*
 * Reads lesson comment threads and the student's chats over the service's API, and posts her chat
 * messages. The list readers, clientChatsOrFailure() aside, build a path and pass it to
 * readBody(), which turns a failure into an absent body, then hand what came to a helper that
 * fills the list. The Checked variants pass the absent result on, while the plain ones turn it
 * into an empty list. clientChatsOrFailure() goes round readBody() so that the exception reaches
 * its caller. Nothing is kept between calls.
 */
#include "api/LessonChats.h"

#include "base/Clock.h"
#include "api/ObjectAnswer.h"
#include "api/Readers.h"

namespace Api {

namespace {

constexpr int kReadTimeoutMs = 15000;

// An entry whose time is missing or unreadable is kept, not dropped, but it then looks as if it
// were written at the moment of reading, and the next read gives it a later time.
QDateTime plainTimeOrNow(const QJsonObject &o, const char *key)
{
    if (auto t = Read::text(o, key))
        if (auto d = parseISOPlain(*t))
            return *d;
    return Lumera::now();
}

// GET that never throws: the status is not tested; absent on a transport
// failure, an address that does not form or a body that is not JSON.
QCoro::Task<std::optional<QJsonValue>> readBody(QString path, QString token, bool statusChecked = false)
{
    try {
        Request r = request(path, token);
        r.timeoutMs = kReadTimeoutMs;
        const Response resp = co_await send(std::move(r));
        // Without statusChecked a JSON body sent with an error status is still parsed and
        // returned, so only callers that pass true can tell such an answer from real data.
        if (statusChecked && !isSuccess(resp.status))
            co_return std::nullopt;
        co_return parseBody(resp.body);
    } catch (...) {
        co_return std::nullopt;
    }
}

// One page of at most 100 is asked for and no further page follows, so newestFirst decides which
// end of a longer thread is requested, not just the order.
QString commentsPath(const QString &threadId, bool newestFirst)
{
    return withQuery(QStringLiteral("/api/threads/") + segment(threadId) + QStringLiteral("/comments"),
                     {{QStringLiteral("limit"), QStringLiteral("100")},
                      {QStringLiteral("sort"), newestFirst ? QStringLiteral("newest") : QStringLiteral("oldest")}});
}

QString messagesPath(const QString &chatId)
{
    return withQuery(QStringLiteral("/api/messages/chats/") + segment(chatId) + QStringLiteral("/messages"),
                     {{QStringLiteral("limit"), QStringLiteral("50")}});
}

QList<LessonComment> readComments(const QJsonValue &body)
{
    QList<LessonComment> out;
    for (const QJsonObject &o : Read::listOrItems(body)) {
        // An entry without an id is left out, as nothing could refer to it, so the list may be
        // shorter than the server's.
        const auto id = Read::text(o, "id");
        if (!id)
            continue;
        LessonComment c;
        c.id = *id;
        c.parentId = Read::text(o, "parentId");
        c.authorName = Read::text(o, "authorName").value_or(QStringLiteral("Пользователь"));
        c.authorRole = Read::textOr(o, "authorRole");
        // The text comes from "body", then from "text", and is empty when neither is there:
        // {"text": "Да"} gives "Да".
        c.body = Read::text(o, "body").value_or(Read::textOr(o, "text"));
        c.createdAt = plainTimeOrNow(o, "createdAt");
        out << c;
    }
    return out;
}

QList<ClientChat> readChats(const QJsonValue &body)
{
    QList<ClientChat> out;
    for (const QJsonObject &o : Read::listOrItems(body)) {
        const auto id = Read::text(o, "id");
        if (!id)
            continue;
        ClientChat c;
        c.id = *id;
        c.name = Read::text(o, "name").value_or(QStringLiteral("Диалог"));
        c.lastMessage = Read::textOr(Read::objectOrEmpty(o, "lastMessage"), "content");
        c.unread = Read::wholeNumber(o, "unreadCount").value_or(0);
        out << c;
    }
    return out;
}

QList<ClientMessage> readMessages(const QJsonValue &body)
{
    QList<ClientMessage> out;
    for (const QJsonObject &o : Read::listOrItems(body)) {
        const auto id = Read::text(o, "id");
        if (!id)
            continue;
        ClientMessage m;
        m.id = *id;
        m.senderId = Read::text(o, "senderId");
        m.content = Read::textOr(o, "content");
        m.createdAt = plainTimeOrNow(o, "createdAt");
        m.isSystem = Read::boolean(o, "isSystem");
        out << m;
    }
    return out;
}

} // namespace

QCoro::Task<std::optional<QString>> lessonThreadId(QString lessonId, QString token)
{
    try {
        Request r = request(QStringLiteral("/api/lessons/") + segment(lessonId) + QStringLiteral("/thread"), token);
        r.timeoutMs = kReadTimeoutMs;
        // No object, neither key present and a thrown error all end as the same absent result, so
        // a caller cannot take it as proof that the lesson has no thread.
        const std::optional<QJsonObject> o = co_await objectAnswer(std::move(r));
        if (!o)
            co_return std::nullopt;
        if (auto id = Read::text(*o, "id"))
            co_return id;
        co_return Read::text(*o, "threadId");
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<QList<LessonComment>> threadComments(QString threadId, QString token, bool newestFirst)
{
    const auto body = co_await readBody(commentsPath(threadId, newestFirst), token);
    co_return readComments(body.value_or(QJsonValue()));
}

QCoro::Task<std::optional<QList<LessonComment>>> threadCommentsChecked(QString threadId, QString token,
                                                                      bool newestFirst)
{
    const auto body = co_await readBody(commentsPath(threadId, newestFirst), token, true);
    if (!body)
        co_return std::nullopt;
    co_return readComments(*body);
}

QCoro::Task<QList<ClientChat>> clientChats(QString token)
{
    const auto body = co_await readBody(QStringLiteral("/api/messages/chats"), token);
    co_return readChats(body.value_or(QJsonValue()));
}

QCoro::Task<QList<ClientChat>> clientChatsOrFailure(QString token)
{
    Request r = request(QStringLiteral("/api/messages/chats"), token);
    r.timeoutMs = kReadTimeoutMs;
    const Response resp = co_await send(std::move(r));
    // The status is tested before the body is parsed: an HTML page sent with a 502 is then
    // reported by its status and not as unreadable JSON.
    ensureOK(resp);
    co_return readChats(parseBody(resp.body));
}

QCoro::Task<QList<ClientMessage>> clientMessages(QString chatId, QString token)
{
    const auto body = co_await readBody(messagesPath(chatId), token);
    co_return readMessages(body.value_or(QJsonValue()));
}

QCoro::Task<std::optional<QList<ClientMessage>>> clientMessagesChecked(QString chatId, QString token)
{
    const auto body = co_await readBody(messagesPath(chatId), token, true);
    if (!body)
        co_return std::nullopt;
    co_return readMessages(*body);
}

QCoro::Task<void> sendClientMessage(QString chatId, QString text, QString token)
{
    const QString path = QStringLiteral("/api/messages/chats/") + segment(chatId) + QStringLiteral("/messages");
    QJsonObject body;
    body.insert(QStringLiteral("content"), text);
    // The answer is not read, so the sent message with its server id reaches the caller only
    // through a later read of the chat. The text goes as given, with no trimming and no test for
    // empty.
    co_await postJSON(path, body, token);
}

} // namespace Api
