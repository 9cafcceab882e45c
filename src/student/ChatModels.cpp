#include "student/ChatModels.h"

#include "base/Clock.h"
#include "base/Launch.h"
#include "shell/Session.h"

#include <QPointer>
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
    QList<Api::ClientChat> chats = co_await Api::clientChats(m_session.token().value_or(QString()));
    if (!self || generation != m_generation)
        co_return;
    m_chats = std::move(chats);
    m_loading = false;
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
    QList<Api::ClientMessage> messages = co_await Api::clientMessages(m_chatId, m_token);
    if (!self)
        co_return;
    m_messages = std::move(messages);
    m_loading = false;
    emit messagesChanged();
}

QCoro::Task<bool> ChatPaneModel::send(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    auto ticket = m_sending.begin();
    if (!ticket)
        co_return false;
    QPointer<ChatPaneModel> self(this);
    const Api::ClientMessage pending = optimisticMessage(trimmed, m_userId);
    m_messages.append(pending);
    emit messagesChanged();
    bool sent = true;
    try {
        co_await Api::sendClientMessage(m_chatId, trimmed, m_token);
    } catch (...) {
        sent = false;
    }
    if (!self)
        co_return sent;
    if (!sent) {
        m_messages.removeIf([&](const Api::ClientMessage &m) { return m.id == pending.id; });
        emit messagesChanged();
        co_return false;
    }
    QList<Api::ClientMessage> messages = co_await Api::clientMessages(m_chatId, m_token);
    if (!self)
        co_return true;
    // The reading call gives an empty list when it fails; a chat that has
    // just taken a message is never empty, so the shown messages stay.
    if (!messages.isEmpty()) {
        m_messages = std::move(messages);
        emit messagesChanged();
    }
    co_return true;
}

} // namespace Student
