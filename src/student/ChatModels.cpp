/*
 * Holds the state behind the student's chat list and one open chat. The list model loads in a
 * coroutine and lets only the newest run store its result. The pane model keeps the chat as last
 * read in m_loaded, and compose builds m_messages from it plus the outbox's pending messages. The
 * outbox does the sending and reports through signals that carry a chat id, so the handlers first
 * drop what belongs to other chats. Both run coroutines hold a QPointer to their model, which may
 * be gone when they resume.
 */
#include "student/ChatModels.h"

#include "api/WriteCheck.h"
#include "base/Clock.h"
#include "base/Launch.h"
#include "shell/Session.h"
#include "student/Outbox.h"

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

void ChatListModel::showBeforeLoad(const Api::ClientChat &chat)
{
    // Only an empty list is filled, so a loaded one is not cut down to this chat. A load that
    // succeeds replaces it; one that fails leaves it standing.
    if (!m_chats.isEmpty())
        return;
    m_chats = {chat};
    emit changed();
}

void ChatListModel::load()
{
    // Each load takes a new number, which makes any run still under way stale.
    Lumera::launch(run(++m_generation), "student chats");
}

QCoro::Task<void> ChatListModel::run(quint64 generation)
{
    QPointer<ChatListModel> self(this);
    m_loading = true;
    emit changed();
    std::optional<QList<Api::ClientChat>> chats;
    std::optional<QString> failure;
    try {
        auto loading = Api::clientChatsOrFailure(m_session.token().value_or(QString()));
        chats = co_await std::move(loading);
    } catch (const std::exception &e) {
        failure = Lumera::failureText(e);
    }
    // self is tested first, because m_generation lies inside the object. After two quick loads,
    // run 1 finds the number at 2 and leaves without touching m_loading, which still belongs to
    // run 2.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    // A failed load keeps what was shown and says why; it is not an empty list.
    m_failure = std::move(failure);
    if (chats)
        m_chats = std::move(*chats);
    emit changed();
    // Comes after changed(), so listeners have the new list before a selection from it. A choice
    // made earlier is kept.
    if (!m_selected && !m_chats.isEmpty())
        select(m_chats.first().id);
}

ChatPaneModel::ChatPaneModel(QString chatId, QString token, QString userId, Outbox *outbox, QObject *parent)
    : QObject(parent), m_chatId(std::move(chatId)), m_token(std::move(token)), m_userId(std::move(userId)),
      m_outbox(outbox ? outbox : new Outbox(this))
{
    connect(m_outbox, &Outbox::chatChanged, this, &ChatPaneModel::outboxChanged);
    connect(m_outbox, &Outbox::messagesFetched, this,
            [this](const QString &chatId, const QList<Api::ClientMessage> &messages) {
                if (chatId != m_chatId)
                    return;
                // Messages the outbox fetched count as a good read: they replace the list and
                // clear an earlier failure.
                m_loaded = messages;
                m_failed = false;
                compose();
            });
    connect(m_outbox, &Outbox::messageDelivered, this, [this](const QString &chatId, const Api::ClientMessage &message) {
        if (chatId != m_chatId)
            return;
        // Sent, and the chat could not be read again: it stays as sent.
        m_loaded.append(message);
        compose();
    });
    connect(m_outbox, &Outbox::messageReturned, this, [this](const QString &chatId) {
        if (chatId == m_chatId)
            emit textReturned();
    });
    // Sends begun before this pane existed show at once, ahead of load(). The present state is
    // noted here so that sendingChanged reports only real changes.
    m_wasSending = sending();
    for (const Api::ClientMessage &m : m_outbox->pendingMessages(m_chatId)) {
        m_messages.append(m);
        // The id is coded the same way in outboxChanged and compose; the comparison there works
        // only while all three agree.
        m_pendingShown << m.id + (m_outbox->isUnconfirmed(m.id) ? QStringLiteral("?") : QString());
    }
    if (m_outbox->checkingChat(m_chatId))
        m_note = Api::kUnconfirmedText;
}

bool ChatPaneModel::sending() const
{
    // m_outbox is a QPointer and turns null if the outbox goes first; nothing is then being sent.
    return m_outbox && m_outbox->sendingMessage(m_chatId);
}

bool ChatPaneModel::isUnconfirmed(const QString &messageId) const
{
    return m_outbox && m_outbox->isUnconfirmed(messageId);
}

std::optional<QString> ChatPaneModel::takeReturnedText()
{
    // Shares the one take with takeReturned, so a caller of this method gives up the note that
    // goes with the text.
    const std::optional<Returned> returned = takeReturned();
    if (!returned)
        return std::nullopt;
    return returned->text;
}

std::optional<ChatPaneModel::Returned> ChatPaneModel::takeReturned()
{
    if (!m_outbox)
        return std::nullopt;
    const std::optional<Outbox::Returned> returned = m_outbox->takeReturnedMessage(m_chatId);
    if (!returned)
        return std::nullopt;
    // A send too large is refused however often it goes: that is said.
    return Returned{returned->text, returned->tooLarge ? returned->error : kNotSentText};
}

void ChatPaneModel::keepUnsent(const QString &text)
{
    if (m_outbox)
        m_outbox->keepUnsentMessage(m_chatId, text);
}

void ChatPaneModel::outboxChanged(const QString &chatId)
{
    if (chatId != m_chatId)
        return;
    setNote(m_outbox->checkingChat(m_chatId) ? std::optional<QString>(Api::kUnconfirmedText) : std::nullopt);
    // Rebuilt only when what is on its way changed (a mark, a bubble).
    QStringList pending;
    for (const Api::ClientMessage &m : m_outbox->pendingMessages(m_chatId))
        pending << m.id + (m_outbox->isUnconfirmed(m.id) ? QStringLiteral("?") : QString());
    // A message turning unconfirmed changes "temp-X" to "temp-X?" and so counts as a change.
    // m_listing stops a loop: compose calls messagesListed, and a chatChanged sent during that
    // call would start compose again.
    if (pending != m_pendingShown && !m_listing)
        compose();
    // Checked during a listing too, since compose does not announce a change in sending.
    const bool now = sending();
    if (now != m_wasSending) {
        m_wasSending = now;
        emit sendingChanged(now);
    }
}

void ChatPaneModel::compose()
{
    if (m_outbox && !m_listing) {
        // Her messages on their way that the chat as read lists are sent:
        // shown once, below, as the chat's own.
        m_listing = true;
        m_outbox->messagesListed(m_chatId, m_loaded);
        m_listing = false;
    }
    // Built only after messagesListed has returned; with pending messages read before it, one just
    // found in the chat would show twice.
    m_messages = m_loaded;
    m_pendingShown.clear();
    if (m_outbox)
        for (const Api::ClientMessage &m : m_outbox->pendingMessages(m_chatId)) {
            m_messages.append(m);
            m_pendingShown << m.id + (m_outbox->isUnconfirmed(m.id) ? QStringLiteral("?") : QString());
        }
    emit messagesChanged();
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
        m_loaded = std::move(*messages);
    // Cleared before compose, whose messagesChanged is the signal on which listeners read
    // loading().
    m_loading = false;
    compose();
}

QCoro::Task<bool> ChatPaneModel::send(QString text)
{
    if (text.trimmed().isEmpty() || !m_outbox)
        co_return false;
    if (sending()) {
        // Nothing is sent while the last message's outcome is unknown: its
        // check runs again now instead.
        Api::recheckWrites();
        co_return false;
    }
    QSet<QString> known;
    // Taken from m_loaded, not m_messages, so bubbles still on their way are not passed as known.
    for (const Api::ClientMessage &m : std::as_const(m_loaded))
        known.insert(m.id);
    // Started, then awaited: the outbox owns the send, which goes on when
    // this pane is gone.
    auto sendingTask = m_outbox->sendMessage(m_chatId, text, m_token, m_userId, known);
    const Api::WriteResult result = co_await std::move(sendingTask);
    // No member is used after the await, as the pane may be gone by now; code added here that
    // needs one must guard itself as run() does.
    co_return result.sent;
}

void ChatPaneModel::setNote(std::optional<QString> note)
{
    if (m_note == note)
        return;
    m_note = std::move(note);
    emit noteChanged();
}

} // namespace Student
