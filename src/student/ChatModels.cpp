#include "student/ChatModels.h"

#include "api/WriteCheck.h"
#include "base/Clock.h"
#include "base/Launch.h"
#include "shell/Session.h"

#include <QPointer>
#include <QSet>
#include <QUuid>

namespace Student {

bool isOwnMessage(const Api::ClientMessage &message, const QString &userId)
{
    return message.senderId && *message.senderId == userId;
}

Api::ClientMessage optimisticMessage(const QString &text, const QString &userId)
{
    Api::ClientMessage m;
    m.id = QStringLiteral("temp-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m.senderId = userId;
    m.content = text;
    m.createdAt = Lumera::now();
    m.isSystem = false;
    return m;
}

ChatListModel::ChatListModel(Session &session, QObject *parent) : QObject(parent), m_session(session) {}

void ChatListModel::select(const QString &chatId)
{
    if (m_selected == chatId)
        return;
    m_selected = chatId;
    emit selectionChanged();
}

void ChatListModel::load()
{
    Lumera::launch(run(++m_generation), "student chats");
}

QCoro::Task<void> ChatListModel::run(quint64 generation)
{
    QPointer<ChatListModel> self(this);
    m_loading = true;
    emit changed();
    auto chats = co_await Api::clientChatsChecked(m_session.token().value_or(QString()));
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    // A failed load keeps what was shown and says so; it is not an empty list.
    m_failed = !chats.has_value();
    if (chats)
        m_chats = std::move(*chats);
    emit changed();
    if (!m_selected && !m_chats.isEmpty())
        select(m_chats.first().id);
}

ChatPaneModel::ChatPaneModel(QString chatId, QString token, QString userId, QObject *parent)
    : QObject(parent), m_chatId(std::move(chatId)), m_token(std::move(token)), m_userId(std::move(userId))
{
    connect(&m_sending, &Lumera::BusyAction::busyChanged, this, &ChatPaneModel::sendingChanged);
}

void ChatPaneModel::load()
{
    Lumera::launch(run(), "student chat messages");
}

QCoro::Task<void> ChatPaneModel::run()
{
    QPointer<ChatPaneModel> self(this);
    m_loading = true;
    emit messagesChanged();
    auto messages = co_await Api::clientMessagesChecked(m_chatId, m_token);
    if (!self)
        co_return;
    // A failed read keeps what was shown and says so; it is no empty chat.
    m_failed = !messages;
    if (messages)
        m_messages = std::move(*messages);
    m_loading = false;
    emit messagesChanged();
}

QCoro::Task<bool> ChatPaneModel::send(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    auto ticket = m_sending.begin();
    if (!ticket) {
        // Nothing is sent while the last message's outcome is unknown: its
        // check runs again now instead.
        Api::recheckWrites();
        co_return false;
    }
    QPointer<ChatPaneModel> self(this);
    QSet<QString> known;
    for (const Api::ClientMessage &m : m_messages)
        known.insert(m.id);
    const Api::ClientMessage pending = optimisticMessage(trimmed, m_userId);
    m_messages.append(pending);
    setNote(std::nullopt);
    emit messagesChanged();
    // The messages shown now, and those of this session's earlier sends, are
    // never this one's copy.
    const Api::WriteCopy copy(QStringLiteral("student-chat:") + m_chatId, trimmed, known);
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, Api::sendClientMessage(m_chatId, trimmed, m_token), copy,
        [self, copy, trimmed, startedAt = pending.createdAt] { return findMessage(self, copy, trimmed, startedAt); },
        [self, id = pending.id] {
            if (!self)
                return;
            self->m_unconfirmedId = id;
            self->setNote(Api::kUnconfirmedText);
            emit self->messagesChanged();
        });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return result.sent;
    m_unconfirmedId.clear();
    setNote(std::nullopt);
    if (!result.sent) {
        m_messages.removeIf([&](const Api::ClientMessage &m) { return m.id == pending.id; });
        emit messagesChanged();
        co_return false;
    }
    if (result.foundByCheck)
        co_return true; // the check has just shown the chat with it
    auto messages = co_await Api::clientMessagesChecked(m_chatId, m_token);
    if (!self)
        co_return true;
    // A failed read keeps the shown messages: the chat is not empty.
    if (messages && !messages->isEmpty()) {
        m_messages = std::move(*messages);
        emit messagesChanged();
    }
    co_return true;
}

QCoro::Task<bool> ChatPaneModel::findMessage(QPointer<ChatPaneModel> self, Api::WriteCopy copy, QString text,
                                             QDateTime startedAt)
{
    if (!self)
        co_return false;
    auto messages = co_await Api::clientMessagesChecked(self->m_chatId, self->m_token);
    if (!self)
        co_return false;
    if (!messages)
        Api::checkUnanswered();
    // Hers, with the same text, no older than the send, and no other
    // message's copy.
    QList<QString> copies;
    for (const Api::ClientMessage &m : *messages)
        if (isOwnMessage(m, self->m_userId) && Api::matchesRecentText(text, startedAt, m.content, m.createdAt))
            copies.append(m.id);
    const bool found = copy.find(copies);
    if (found) {
        self->m_messages = std::move(*messages);
        emit self->messagesChanged();
    }
    co_return found;
}

void ChatPaneModel::setNote(std::optional<QString> note)
{
    if (m_note == note)
        return;
    m_note = std::move(note);
    emit noteChanged();
}

} // namespace Student
