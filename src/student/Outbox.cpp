#include "student/Outbox.h"

#include "api/Api.h"
#include "base/Clock.h"
#include "base/Launch.h"
#include "base/PercentEncoding.h"
#include "shell/Session.h"
#include "student/ChatModels.h"
#include "student/CommentThread.h"

#include <QSettings>
#include <QUuid>

#include <algorithm>

namespace Student {

namespace {

// Marks a chat or lesson busy for one send; the mark goes when the send ends
// however it ends (also when the outbox is gone by then), unless it went
// before (the send showed in a list) or a later send holds it.
class BusyMark {
public:
    BusyMark(Outbox *outbox, QHash<QString, QString> &busy, QString key, QString id, bool chat)
        : m_outbox(outbox), m_busy(&busy), m_key(std::move(key)), m_id(std::move(id)), m_chat(chat)
    {
        m_busy->insert(m_key, m_id);
        notify();
    }
    BusyMark(const BusyMark &) = delete;
    BusyMark &operator=(const BusyMark &) = delete;
    ~BusyMark()
    {
        if (!m_outbox || m_busy->value(m_key) != m_id)
            return;
        m_busy->remove(m_key);
        notify();
    }

private:
    void notify()
    {
        if (m_chat)
            emit m_outbox->chatChanged(m_key);
        else
            emit m_outbox->lessonChanged(m_key);
    }
    QPointer<Outbox> m_outbox;
    QHash<QString, QString> *m_busy;
    QString m_key;
    QString m_id;
    bool m_chat;
};

// Her messages in `list` that may be a send's copy: the same text, no older
// than the send.
QList<QString> messageCopies(const QList<Api::ClientMessage> &list, const QString &userId, const QString &text,
                             const QDateTime &startedAt)
{
    QList<QString> copies;
    for (const Api::ClientMessage &m : list)
        if (isOwnMessage(m, userId) && Api::matchesRecentText(text, startedAt, m.content, m.createdAt))
            copies.append(m.id);
    return copies;
}

// A comment has no id until the service answers: it may be the new one when
// it carries the same text under the same parent and is no older than the
// send; oldest first.
QList<QString> commentCopies(const QList<Api::LessonComment> &list, const QString &text,
                             const std::optional<QString> &parentId, const QDateTime &startedAt, bool newestFirst)
{
    QList<QString> copies;
    for (const Api::LessonComment &c : list)
        if (c.parentId == parentId && Api::matchesRecentText(text, startedAt, c.body, c.createdAt))
            copies.append(c.id);
    if (newestFirst)
        std::reverse(copies.begin(), copies.end());
    return copies;
}

bool commentsNewestFirst()
{
    return QSettings().value(QStringLiteral("lessonCommentsNewestFirst"), false).toBool();
}

void keepReturned(QHash<QString, Outbox::Returned> &returned, const QString &key, Outbox::Returned item)
{
    // Nothing of hers is dropped: an earlier text not yet taken stays ahead.
    auto it = returned.find(key);
    if (it != returned.end() && !it->text.isEmpty())
        item.text = it->text + QLatin1Char('\n') + item.text;
    returned.insert(key, std::move(item));
}

} // namespace

Outbox::Outbox(QObject *parent) : QObject(parent), m_checks(new QObject(this)) {}

Outbox::Outbox(Session &session, QString account)
    : QObject(&session), m_session(&session), m_account(std::move(account)), m_checks(new QObject(this))
{
    setObjectName(QStringLiteral("studentOutbox"));
    m_authorName = session.userName();
    connect(&session, &Session::userNameChanged, this, [this] {
        if (m_signedIn)
            m_authorName = m_session->userName();
    });
    // Sign-in sets the token, the role and the user id one after another.
    connect(&session, &Session::tokenChanged, this, &Outbox::followSession);
    connect(&session, &Session::roleChanged, this, &Outbox::followSession);
    connect(&session, &Session::userIdChanged, this, &Outbox::followSession);
}

Outbox::~Outbox() = default;

Outbox *Outbox::of(Session &session)
{
    if (!session.isSignedIn() || session.isStaff())
        return nullptr;
    const QString account = session.cacheOwner();
    if (account.isEmpty())
        return nullptr;
    for (Outbox *outbox : session.findChildren<Outbox *>(QStringLiteral("studentOutbox"), Qt::FindDirectChildrenOnly))
        if (outbox->m_account == account)
            return outbox;
    return new Outbox(session, account);
}

void Outbox::followSession()
{
    if (!m_session)
        return;
    const bool ours = m_session->isSignedIn() && !m_session->isStaff() && m_session->cacheOwner() == m_account;
    if (ours == m_signedIn)
        return;
    m_signedIn = ours;
    if (!ours) {
        stopChecks();
        return;
    }
    // Signed in again: each send left unknown is checked with the new sign-in.
    m_authorName = m_session->userName();
    const QString token = m_session->token().value_or(QString());
    QStringList messages, comments;
    for (PendingMessage &p : m_messages)
        if (std::exchange(p.waiting, false))
            messages << p.message.id;
    for (PendingComment &p : m_comments)
        if (std::exchange(p.waiting, false))
            comments << p.comment.id;
    for (const QString &id : std::as_const(messages))
        Lumera::launch(recheckMessage(id, token), "student chat message check");
    for (const QString &id : std::as_const(comments))
        Lumera::launch(recheckComment(id, token), "student lesson comment check");
}

void Outbox::stopChecks()
{
    // The checks under way end at their next turn, their outcome still
    // unknown (those waiting to be tried again are woken for it); no read
    // goes out with a sign-in that has gone.
    delete m_checks;
    m_checks = new QObject(this);
    Api::recheckWrites();
}

bool Outbox::waitsForSignIn() const
{
    return m_session && !m_signedIn;
}

void Outbox::keepUnsentMessage(const QString &chatId, const QString &text)
{
    if (waitsForSignIn() && !text.trimmed().isEmpty())
        keepReturned(m_returnedMessages, chatId, {text, std::nullopt, QString(), false});
}

void Outbox::keepUnsentComment(const QString &lessonId, const QString &text, const std::optional<QString> &parentId)
{
    if (waitsForSignIn() && !text.trimmed().isEmpty())
        keepReturned(m_returnedComments, lessonId, {text, parentId, QString(), false});
}

Outbox::PendingMessage *Outbox::pendingMessage(const QString &id)
{
    for (PendingMessage &p : m_messages)
        if (p.message.id == id)
            return &p;
    return nullptr;
}

Outbox::PendingComment *Outbox::pendingComment(const QString &id)
{
    for (PendingComment &p : m_comments)
        if (p.comment.id == id)
            return &p;
    return nullptr;
}

std::function<void()> Outbox::markingUnconfirmed(const QString &id, bool chat, const QString &key)
{
    return [self = QPointer<Outbox>(this), id, chat, key] {
        if (self)
            self->markUnconfirmed(id, chat, key);
    };
}

std::function<QCoro::Task<bool>()> Outbox::messageCheck(const PendingMessage &p, const QString &token)
{
    return [self = QPointer<Outbox>(this), chatId = p.chatId, token, userId = p.message.senderId.value_or(QString()),
            text = p.message.content, copy = p.copy, startedAt = p.message.createdAt, id = p.message.id] {
        return findMessage(self, chatId, token, userId, text, copy, startedAt, id);
    };
}

std::function<QCoro::Task<bool>()> Outbox::commentCheck(const PendingComment &p, const QString &token)
{
    return [self = QPointer<Outbox>(this), lessonId = p.lessonId, threadId = p.threadId, token,
            text = p.comment.body, parentId = p.comment.parentId, copy = p.copy, startedAt = p.comment.createdAt,
            id = p.comment.id] {
        return findComment(self, lessonId, threadId, token, text, parentId, copy, startedAt, id);
    };
}

QString Outbox::authorName() const
{
    return m_authorName.trimmed().isEmpty() ? QStringLiteral("Вы") : m_authorName;
}

QList<Api::ClientMessage> Outbox::pendingMessages(const QString &chatId) const
{
    QList<Api::ClientMessage> out;
    for (const PendingMessage &p : m_messages)
        if (p.chatId == chatId)
            out.append(p.message);
    return out;
}

std::optional<QString> Outbox::latestPendingChat() const
{
    if (m_messages.isEmpty())
        return std::nullopt;
    return m_messages.last().chatId;
}

void Outbox::rememberChats(const QList<Api::ClientChat> &chats)
{
    m_knownChats.clear();
    for (const Api::ClientChat &chat : chats)
        m_knownChats.insert(chat.id, chat);
}

std::optional<Api::ClientChat> Outbox::knownChat(const QString &chatId) const
{
    const auto it = m_knownChats.constFind(chatId);
    if (it == m_knownChats.cend())
        return std::nullopt;
    return *it;
}

void Outbox::freeBusy(QHash<QString, QString> &busy, const QString &key, const QString &id)
{
    if (busy.value(key) == id)
        busy.remove(key);
}

void Outbox::messagesListed(const QString &chatId, const QList<Api::ClientMessage> &messages)
{
    QStringList listed;
    for (const PendingMessage &p : std::as_const(m_messages))
        if (p.chatId == chatId
            && p.copy.listedIn(messageCopies(messages, p.message.senderId.value_or(QString()), p.message.content,
                                             p.message.createdAt)))
            listed << p.message.id;
    if (listed.isEmpty())
        return;
    for (const QString &id : std::as_const(listed)) {
        dropMessage(id);
        freeBusy(m_busyChats, chatId, id);
    }
    emit chatChanged(chatId);
}

QString Outbox::answeredName(const QString &commentId) const
{
    for (const PendingComment &p : m_comments)
        if (p.comment.id == commentId)
            return p.answers;
    return QString();
}

void Outbox::commentsListed(const QString &lessonId, const QList<Api::LessonComment> &comments)
{
    const bool newestFirst = commentsNewestFirst();
    QStringList listed;
    for (const PendingComment &p : std::as_const(m_comments))
        if (p.lessonId == lessonId
            && p.copy.listedIn(commentCopies(comments, p.comment.body, p.comment.parentId, p.comment.createdAt,
                                             newestFirst)))
            listed << p.comment.id;
    if (listed.isEmpty())
        return;
    for (const QString &id : std::as_const(listed)) {
        dropComment(id);
        freeBusy(m_busyLessons, lessonId, id);
    }
    emit commentListed(lessonId);
    emit lessonChanged(lessonId);
}

bool Outbox::checkingChat(const QString &chatId) const
{
    for (const PendingMessage &p : m_messages)
        if (p.chatId == chatId && m_unconfirmed.contains(p.message.id))
            return true;
    return false;
}

std::optional<Outbox::Returned> Outbox::takeReturnedMessage(const QString &chatId)
{
    auto it = m_returnedMessages.find(chatId);
    if (it == m_returnedMessages.end())
        return std::nullopt;
    Returned out = *it;
    m_returnedMessages.erase(it);
    return out;
}

QList<Api::LessonComment> Outbox::pendingComments(const QString &lessonId) const
{
    QList<Api::LessonComment> out;
    for (const PendingComment &p : m_comments)
        if (p.lessonId == lessonId && m_unconfirmed.contains(p.comment.id))
            out.append(p.comment);
    return out;
}

bool Outbox::checkingLesson(const QString &lessonId) const
{
    return !pendingComments(lessonId).isEmpty();
}

std::optional<Outbox::Returned> Outbox::takeReturnedComment(const QString &lessonId)
{
    auto it = m_returnedComments.find(lessonId);
    if (it == m_returnedComments.end())
        return std::nullopt;
    Returned out = *it;
    m_returnedComments.erase(it);
    return out;
}

void Outbox::markUnconfirmed(const QString &id, bool chat, const QString &key)
{
    m_unconfirmed.insert(id);
    if (chat)
        emit chatChanged(key);
    else
        emit lessonChanged(key);
}

void Outbox::dropMessage(const QString &id)
{
    m_unconfirmed.remove(id);
    m_messages.removeIf([&](const PendingMessage &p) { return p.message.id == id; });
}

void Outbox::dropComment(const QString &id)
{
    m_unconfirmed.remove(id);
    m_comments.removeIf([&](const PendingComment &p) { return p.comment.id == id; });
}

QCoro::Task<Api::WriteResult> Outbox::sendMessage(QString chatId, QString text, QString token, QString userId,
                                                  QSet<QString> known)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return Api::WriteResult{};
    if (m_busyChats.contains(chatId)) {
        // Nothing is sent while the last message is on its way; when its
        // outcome is unknown, its check runs again now instead.
        Api::recheckWrites();
        co_return Api::WriteResult{};
    }
    QPointer<Outbox> self(this);
    const Api::ClientMessage pending = optimisticMessage(trimmed, userId);
    // The messages shown before, and those of this session's earlier sends,
    // are never this one's copy.
    const Api::WriteCopy copy(QStringLiteral("student-chat:") + chatId, trimmed, known);
    m_messages.append({chatId, pending, copy, {}, false});
    auto check = messageCheck(m_messages.last(), token);
    BusyMark busy(this, m_busyChats, chatId, pending.id, true);
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(m_checks, Api::sendClientMessage(chatId, trimmed, token), copy,
                                        std::move(check), markingUnconfirmed(pending.id, true, chatId));
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self || !settleMessage(pending.id, result))
        co_return result;
    if (result.sent && !result.foundByCheck) {
        // Sent: the chat is read again, also when a list read before the
        // answer showed her copy (the school may have written since). The
        // bubble stays until the reload shows the service's own copy; a
        // copy listed already stays shown when the reload fails.
        auto messages = co_await Api::clientMessagesChecked(chatId, token);
        if (!self)
            co_return result;
        dropMessage(pending.id);
        if (messages && !messages->isEmpty())
            emit messagesFetched(chatId, *messages);
        else if (!result.listed)
            emit messageDelivered(chatId, pending);
    }
    dropMessage(pending.id);
    emit chatChanged(chatId);
    co_return result;
}

bool Outbox::settleMessage(const QString &id, const Api::WriteResult &result)
{
    if (result.sent)
        return true; // (a check that found it has dropped its bubble already)
    PendingMessage *p = pendingMessage(id);
    if (!p)
        return false;
    const QString chatId = p->chatId;
    if (result.unknown) {
        // Neither sent nor lost: it stays, marked, with its text, until a
        // check with a sign-in of this account settles it (the check ended
        // on a refused sign-in, or stopped at a sign-out).
        p->failure = result.writeFailure;
        p->waiting = true;
        m_unconfirmed.insert(id);
        emit chatChanged(chatId);
        return false;
    }
    const QString text = p->message.content;
    dropMessage(id);
    keepReturned(m_returnedMessages, chatId, {text, std::nullopt, result.error, result.tooLarge});
    emit messageReturned(chatId);
    emit chatChanged(chatId);
    return false;
}

QCoro::Task<void> Outbox::recheckMessage(QString id, QString token)
{
    QPointer<Outbox> self(this);
    const PendingMessage *p = pendingMessage(id);
    if (!p)
        co_return;
    const QString chatId = p->chatId;
    // Started, then awaited (see Api::confirmWrite).
    auto checking = Api::recheckWrite(m_checks, p->copy, p->failure, messageCheck(*p, token),
                                      markingUnconfirmed(id, true, chatId));
    BusyMark busy(this, m_busyChats, chatId, id, true);
    const Api::WriteResult result = co_await std::move(checking);
    if (!self || !settleMessage(id, result))
        co_return;
    // Found: the check has just shown the chat as read.
    dropMessage(id);
    emit chatChanged(chatId);
}

QCoro::Task<bool> Outbox::findMessage(QPointer<Outbox> self, QString chatId, QString token, QString userId,
                                      QString text, Api::WriteCopy copy, QDateTime startedAt, QString pendingId)
{
    if (!self)
        co_return false;
    auto messages = co_await Api::clientMessagesChecked(chatId, token);
    if (!self)
        co_return false;
    if (!messages)
        Api::checkUnanswered();
    // Hers, and no other message's copy.
    const bool found = copy.find(messageCopies(*messages, userId, text, startedAt));
    // The chat as read now is shown either way; found, the service's copy
    // takes the bubble's place.
    if (found)
        self->dropMessage(pendingId);
    emit self->messagesFetched(chatId, *messages);
    co_return found;
}

QCoro::Task<Api::WriteResult> Outbox::sendComment(QString lessonId, QString threadId, QString text,
                                                  std::optional<QString> parentId, QString answers, QString token,
                                                  QSet<QString> known)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || threadId.isEmpty())
        co_return Api::WriteResult{};
    if (m_busyLessons.contains(lessonId)) {
        Api::recheckWrites(); // a press while the last one is unknown checks it now
        co_return Api::WriteResult{};
    }
    QPointer<Outbox> self(this);
    Api::LessonComment pending;
    pending.id = QStringLiteral("temp-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    pending.parentId = parentId;
    pending.authorName = authorName();
    pending.body = trimmed;
    pending.createdAt = Lumera::now();
    // The comments shown before, and those of this session's earlier sends,
    // are never this one's copy.
    const Api::WriteCopy copy(QStringLiteral("thread:") + threadId + QLatin1Char('/') + parentId.value_or(QString()),
                              trimmed, known);
    m_comments.append({lessonId, threadId, pending, copy, answers, {}, false});
    auto check = commentCheck(m_comments.last(), token);
    BusyMark busy(this, m_busyLessons, lessonId, pending.id, false);
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        m_checks,
        Api::postJSON(QStringLiteral("/api/threads/") + Lumera::encodePathSegment(threadId) + QStringLiteral("/comments"),
                      commentBody(trimmed, parentId), token),
        copy, std::move(check), markingUnconfirmed(pending.id, false, lessonId));
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self || !settleComment(pending.id, result))
        co_return result;
    if (!result.foundByCheck) {
        // Read with the order as it is now, also when a thread read before
        // the answer showed her comment (others may have written since).
        auto comments = co_await Api::threadCommentsChecked(threadId, token, commentsNewestFirst());
        if (!self)
            co_return result;
        // A failed fetch keeps the thread shown: it is not an empty thread.
        if (comments)
            emit commentsFetched(lessonId, *comments);
    }
    emit lessonChanged(lessonId);
    co_return result;
}

bool Outbox::settleComment(const QString &id, const Api::WriteResult &result)
{
    if (result.sent) {
        dropComment(id);
        return true;
    }
    PendingComment *p = pendingComment(id);
    if (!p)
        return false;
    const QString lessonId = p->lessonId;
    if (result.unknown) {
        // As settleMessage(): it stays, marked, until a check settles it.
        p->failure = result.writeFailure;
        p->waiting = true;
        m_unconfirmed.insert(id);
        emit lessonChanged(lessonId);
        return false;
    }
    const QString text = p->comment.body;
    const std::optional<QString> parentId = p->comment.parentId;
    dropComment(id);
    keepReturned(m_returnedComments, lessonId, {text, parentId, result.error, result.tooLarge});
    emit commentReturned(lessonId);
    emit lessonChanged(lessonId);
    return false;
}

QCoro::Task<void> Outbox::recheckComment(QString id, QString token)
{
    QPointer<Outbox> self(this);
    const PendingComment *p = pendingComment(id);
    if (!p)
        co_return;
    const QString lessonId = p->lessonId;
    // Started, then awaited (see Api::confirmWrite).
    auto checking = Api::recheckWrite(m_checks, p->copy, p->failure, commentCheck(*p, token),
                                      markingUnconfirmed(id, false, lessonId));
    BusyMark busy(this, m_busyLessons, lessonId, id, false);
    const Api::WriteResult result = co_await std::move(checking);
    if (!self || !settleComment(id, result))
        co_return;
    emit lessonChanged(lessonId);
}

QCoro::Task<bool> Outbox::findComment(QPointer<Outbox> self, QString lessonId, QString threadId, QString token,
                                      QString text, std::optional<QString> parentId, Api::WriteCopy copy,
                                      QDateTime startedAt, QString pendingId)
{
    if (!self)
        co_return false;
    auto comments = co_await Api::threadCommentsChecked(threadId, token, commentsNewestFirst());
    if (!self)
        co_return false;
    if (!comments)
        Api::checkUnanswered();
    // The new one is not one shown before, and no other comment's copy.
    const bool found = copy.find(commentCopies(*comments, text, parentId, startedAt, commentsNewestFirst()));
    if (found)
        self->dropComment(pendingId);
    emit self->commentsFetched(lessonId, *comments);
    co_return found;
}

} // namespace Student
