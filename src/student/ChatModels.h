#pragma once

// The student's chats with the school: the list (loaded each time the screen
// shows) and one chat's messages with the send. A message shows at once as
// her own and is replaced by the service's list after the send; a send that
// fails takes its bubble back, keeps the text for the composer and says so.

#include "api/LessonChats.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>

class Session;

namespace Student {

// Her own only when the sender is given and equals her user id exactly.
bool isOwnMessage(const Api::ClientMessage &message, const QString &userId);
// The bubble shown while a message is on its way: id "temp-<UUID>".
Api::ClientMessage optimisticMessage(const QString &text, const QString &userId);
inline const QString kNotSentText = QStringLiteral("Сообщение не отправлено. Текст остался в поле — попробуйте ещё раз.");

class ChatListModel : public QObject {
    Q_OBJECT
public:
    explicit ChatListModel(Session &session, QObject *parent = nullptr);
    const QList<Api::ClientChat> &chats() const { return m_chats; }
    const std::optional<QString> &selected() const { return m_selected; }
    void select(const QString &chatId);
    bool loading() const { return m_loading; }
    // The last load failed (the chats shown, if any, are from before it).
    bool failed() const { return m_failure.has_value(); }
    // Why it failed, in the failure's own words.
    const std::optional<QString> &failure() const { return m_failure; }
    void load();
    // Shows `chat` while the first load runs (a chat known from before).
    void showBeforeLoad(const Api::ClientChat &chat);

signals:
    void changed();
    void selectionChanged();

private:
    QCoro::Task<void> run(quint64 generation);
    Session &m_session;
    QList<Api::ClientChat> m_chats;
    std::optional<QString> m_selected;
    bool m_loading = true;
    std::optional<QString> m_failure;
    quint64 m_generation = 0;
};

class Outbox;

class ChatPaneModel : public QObject {
    Q_OBJECT
public:
    // `outbox` keeps her sends beyond this model (the student window's);
    // without one the model keeps its own, which goes with it.
    ChatPaneModel(QString chatId, QString token, QString userId, Outbox *outbox = nullptr, QObject *parent = nullptr);
    const QString &chatId() const { return m_chatId; }
    const QString &userId() const { return m_userId; }
    // The chat as read, then her messages still on their way.
    const QList<Api::ClientMessage> &messages() const { return m_messages; }
    // The chat as read from the service.
    const QList<Api::ClientMessage> &loadedMessages() const { return m_loaded; }
    bool loading() const { return m_loading; }
    bool sending() const;
    // The last read of the messages failed (those shown are from before it).
    bool failed() const { return m_failed; }
    // Set while a send whose answer never came is being checked.
    const std::optional<QString> &note() const { return m_note; }
    // Her message whose send got no answer while the service is asked
    // whether it has it: neither sent nor failed yet.
    bool isUnconfirmed(const QString &messageId) const;
    // A message of this chat that was not sent: its text, once (for the
    // composer of the pane that shows the chat).
    std::optional<QString> takeReturnedText();
    // The same with what the pane says of it: kNotSentText, or why the
    // service refused it where that is its size.
    struct Returned {
        QString text;
        QString note;
    };
    std::optional<Returned> takeReturned();
    // The pane goes with a sign-out while its composer holds `text`, a send's
    // text that came back: it waits for her next sign-in (see Outbox).
    void keepUnsent(const QString &text);

    void load();
    // False when nothing went (empty text, a send under way) or the service
    // refused; then the optimistic bubble is gone again.
    QCoro::Task<bool> send(QString text);

signals:
    void messagesChanged();
    void sendingChanged(bool sending);
    void noteChanged();
    // takeReturnedText() has a text.
    void textReturned();

private:
    QCoro::Task<void> run();
    void setNote(std::optional<QString> note);
    void compose();
    void outboxChanged(const QString &chatId);

    QString m_chatId;
    QString m_token;
    QString m_userId;
    QPointer<Outbox> m_outbox;
    QList<Api::ClientMessage> m_loaded;
    QList<Api::ClientMessage> m_messages;
    QStringList m_pendingShown;   // ids of the bubbles on their way shown, "?" marking the unconfirmed
    bool m_listing = false;       // the outbox is told of the chat as read
    bool m_loading = true;
    bool m_wasSending = false;
    std::optional<QString> m_note;
    bool m_failed = false;
};

} // namespace Student
