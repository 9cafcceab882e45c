#include "inbox/Outbox.h"

#include "api/Inbox.h"
#include "base/Clock.h"
#include "base/Launch.h"
#include "inbox/InboxLogic.h"
#include "shell/Session.h"

#include <memory>

namespace Inbox {

using Models::ThreadMessage;

// Counts an upload of a dialog for as long as it runs, however it ends (also
// when the outbox is gone or the account signed out by then).
struct Outbox::Guard {
    Guard(Outbox *outbox, QString threadId, bool voice)
        : outbox(outbox), generation(outbox->m_generation), threadId(std::move(threadId)), voice(voice)
    {
        ++outbox->m_uploads[this->threadId];
        if (voice)
            outbox->m_voice.insert(this->threadId);
        emit outbox->uploadsChanged(this->threadId);
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
    ~Guard()
    {
        if (!outbox || outbox->m_generation != generation)
            return;
        auto it = outbox->m_uploads.find(threadId);
        if (it != outbox->m_uploads.end() && --*it <= 0)
            outbox->m_uploads.erase(it);
        if (voice)
            outbox->m_voice.remove(threadId);
        emit outbox->uploadsChanged(threadId);
    }
    QPointer<Outbox> outbox;
    quint64 generation;
    QString threadId;
    bool voice;
};

Outbox::Outbox(Session &session, QObject *parent)
    : QObject(parent), m_session(session), m_account(session.account()), m_scope(new QObject(this))
{
    // Sign-out changes the account: what it had on its way goes.
    connect(&m_session, &Session::tokenChanged, this, [this] {
        if (m_session.account() != m_account)
            dropAll();
    });
}

Outbox::~Outbox() = default;

void Outbox::dropAll()
{
    m_account = m_session.account();
    ++m_generation;
    // The checks still running for the account gone end here.
    delete m_scope;
    m_scope = new QObject(this);
    QSet<QString> touched;
    for (const Reply &r : std::as_const(m_replies))
        touched.insert(r.threadId);
    for (auto it = m_uploads.cbegin(); it != m_uploads.cend(); ++it)
        touched.insert(it.key());
    for (auto it = m_checking.cbegin(); it != m_checking.cend(); ++it)
        touched.insert(it.key());
    m_replies.clear();
    m_uploads.clear();
    m_voice.clear();
    m_checking.clear();
    m_returned.clear();
    for (const QString &threadId : std::as_const(touched)) {
        emit repliesChanged(threadId);
        emit uploadsChanged(threadId);
    }
}

QList<ThreadMessage> Outbox::replies(const QString &threadId) const
{
    QList<ThreadMessage> out;
    for (const Reply &r : m_replies)
        if (r.threadId == threadId)
            out.append(r.message);
    return out;
}

std::optional<Outbox::Returned> Outbox::takeReturned(const QString &threadId)
{
    auto it = m_returned.find(threadId);
    if (it == m_returned.end())
        return std::nullopt;
    Returned out = *it;
    m_returned.erase(it);
    return out;
}

void Outbox::keepReturned(const QString &threadId, Returned item)
{
    // Nothing typed is dropped: a caption not yet taken stays ahead.
    auto it = m_returned.find(threadId);
    if (it != m_returned.end() && !it->text.isEmpty())
        item.text = item.text.isEmpty() ? it->text : it->text + QLatin1Char('\n') + item.text;
    m_returned.insert(threadId, std::move(item));
    emit returned(threadId);
}

bool Outbox::listed(const QString &threadId, quint64 seq, const QList<ThreadMessage> &messages)
{
    const qsizetype gone = m_replies.removeIf([&](const Reply &r) {
        if (r.threadId != threadId || r.message.status == ThreadMessage::Status::failed)
            return false;
        if (r.message.status == ThreadMessage::Status::sent && r.answeredAt < seq)
            return true;
        // On its way or just sent: the reply and its copy in the list are one.
        return r.copy.listedIn(copiesIn(messages, r.message.text, false, r.startedAt));
    });
    if (gone > 0)
        emit repliesChanged(threadId);
    return gone > 0;
}

Outbox::Reply *Outbox::findReply(const QString &threadId, const QString &replyId)
{
    for (Reply &r : m_replies)
        if (r.threadId == threadId && r.message.id == replyId)
            return &r;
    return nullptr;
}

void Outbox::setStatus(const QString &threadId, const QString &replyId, ThreadMessage::Status status)
{
    if (Reply *r = findReply(threadId, replyId)) {
        r->message.status = status;
        if (status == ThreadMessage::Status::sent)
            r->answeredAt = m_loadSeq;
        emit repliesChanged(threadId);
    }
}

void Outbox::dropReply(const QString &threadId, const QString &replyId)
{
    if (m_replies.removeIf([&](const Reply &r) { return r.threadId == threadId && r.message.id == replyId; }) > 0)
        emit repliesChanged(threadId);
}

void Outbox::reply(const QString &threadId, const QString &text, const QString &token, const QSet<QString> &known)
{
    if (text.isEmpty())
        return;
    const ThreadMessage optimistic = optimisticMessage(text, Lumera::now());
    m_replies.append({threadId, optimistic, 0, {}, {}});
    emit repliesChanged(threadId);
    Lumera::launch(runReply(threadId, optimistic.id, text, token, known), "sending a reply");
}

void Outbox::retry(const QString &threadId, const QString &replyId, const QString &token, const QSet<QString> &known)
{
    const Reply *r = findReply(threadId, replyId);
    if (!r)
        return;
    if (r->message.status == ThreadMessage::Status::unconfirmed) {
        // Not sent again while the server may have it: ask it now.
        Api::recheckWrites();
        return;
    }
    if (r->message.status != ThreadMessage::Status::failed)
        return;
    const QString text = r->message.text;
    setStatus(threadId, replyId, ThreadMessage::Status::sending);
    Lumera::launch(runReply(threadId, replyId, text, token, known), "sending a reply again");
}

QCoro::Task<void> Outbox::runReply(QString threadId, QString replyId, QString text, QString token, QSet<QString> known)
{
    QPointer<Outbox> self(this);
    const quint64 generation = m_generation;
    const Api::WriteCopy copy = copyOf(threadId, text, false, std::move(known));
    const QDateTime startedAt = Lumera::now();
    if (Reply *r = findReply(threadId, replyId)) {
        r->copy = copy;
        r->startedAt = startedAt;
    }
    // Started, then awaited (see Api::confirmWrite).
    auto sending = sendChecked(Api::reply(threadId, text, token), threadId, token, text, false, replyId, copy, startedAt);
    const Api::WriteResult result = co_await std::move(sending);
    if (!self || self->m_generation != generation)
        co_return;
    if (result.unknown) {
        // Neither sent nor lost (its check was refused): the bubble keeps its
        // text and its marker, and nothing offers to send it again while the
        // service may have it; the pane says what to look at.
        setStatus(threadId, replyId, ThreadMessage::Status::unconfirmed);
        keepReturned(threadId, {QString(), result.error});
        co_return;
    }
    if (!result.sent) {
        // The failed bubble keeps the text (with a retry) until it is sent.
        setStatus(threadId, replyId, ThreadMessage::Status::failed);
        keepReturned(threadId, {QString(), result.error});
        co_return;
    }
    if (result.listed) {
        // A list has shown the server's copy already (the check's, or one
        // read meanwhile): the bubble went with it.
        dropReply(threadId, replyId);
        if (result.checked)
            emit found(threadId);
        // The check's own read was the reload.
        if (result.foundByCheck)
            co_return;
    } else {
        setStatus(threadId, replyId, ThreadMessage::Status::sent);
    }
    // A list read before the answer came may miss what the dialog got since.
    auto reading = refetch(threadId, token);
    co_await std::move(reading);
}

QCoro::Task<Api::WriteResult> Outbox::upload(QString threadId, QString path, QString caption, QString token,
                                             QSet<QString> known, bool voice)
{
    QPointer<Outbox> self(this);
    const quint64 generation = m_generation;
    Guard running(this, threadId, voice);
    // Started, then awaited (see Api::confirmWrite).
    auto sending = sendChecked(Api::uploadMedia(threadId, path, caption, token), threadId, token, caption, true,
                               QString(), copyOf(threadId, caption, true, std::move(known)), Lumera::now());
    const Api::WriteResult result = co_await std::move(sending);
    if (!self || self->m_generation != generation)
        co_return result;
    if (!result.sent) {
        keepReturned(threadId, {caption, result.error});
        co_return result;
    }
    if (result.foundByCheck) {
        emit found(threadId);
        co_return result;
    }
    auto reading = refetch(threadId, token);
    co_await std::move(reading);
    co_return result;
}

Api::WriteCopy Outbox::copyOf(const QString &threadId, const QString &text, bool withFile, QSet<QString> known)
{
    // The dialog's messages shown before, and those of this session's earlier
    // sends (the ledger of Api::WriteCopy), are never this write's copy.
    return Api::WriteCopy((withFile ? QStringLiteral("dialog-file:") : QStringLiteral("dialog:")) + threadId, text,
                          std::move(known));
}

QList<QString> Outbox::copiesIn(const QList<ThreadMessage> &list, const QString &text, bool withFile,
                                const QDateTime &startedAt)
{
    QList<QString> copies;
    for (const ThreadMessage &m : list)
        if (m.isOutbound() && (!withFile || !m.attachments.isEmpty())
            && Api::matchesRecentText(text, startedAt, m.text, m.createdAt))
            copies.append(m.id);
    return copies;
}

QCoro::Task<Api::WriteResult> Outbox::sendChecked(QCoro::Task<void> write, QString threadId, QString token,
                                                  QString text, bool withFile, QString replyId, Api::WriteCopy copy,
                                                  QDateTime startedAt)
{
    QPointer<Outbox> self(this);
    const quint64 generation = m_generation;
    auto checked = std::make_shared<bool>(false);
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        m_scope, std::move(write), copy,
        [self, generation, threadId, token, copy, text, withFile, startedAt, replyId] {
            return findOutbound(self, generation, threadId, token, copy, text, withFile, startedAt, replyId);
        },
        [self, generation, threadId, replyId, checked] {
            if (!self || self->m_generation != generation)
                return;
            *checked = true;
            ++self->m_checking[threadId];
            if (!replyId.isEmpty())
                self->setStatus(threadId, replyId, ThreadMessage::Status::unconfirmed);
            emit self->checkingStarted(threadId);
        });
    const Api::WriteResult result = co_await std::move(confirming);
    if (self && self->m_generation == generation && *checked) {
        auto it = self->m_checking.find(threadId);
        if (it != self->m_checking.end() && --*it <= 0)
            self->m_checking.erase(it);
    }
    co_return result;
}

QCoro::Task<bool> Outbox::findOutbound(QPointer<Outbox> self, quint64 generation, QString threadId, QString token,
                                       Api::WriteCopy copy, QString text, bool withFile, QDateTime startedAt,
                                       QString replyId)
{
    if (!self || self->m_generation != generation)
        co_return false;
    const quint64 seq = self->beginLoad();
    std::optional<QList<ThreadMessage>> list;
    try {
        auto reading = Api::messages(threadId, token);
        list = co_await std::move(reading);
    } catch (const std::exception &) {
    }
    if (!self || self->m_generation != generation)
        co_return false;
    if (!list)
        Api::checkUnanswered();
    // This write's copy is one that no other write owns.
    const QList<QString> copies = copiesIn(*list, text, withFile, startedAt);
    bool found = false;
    std::exception_ptr unsettled;
    try {
        found = copy.find(copies);
    } catch (...) {
        unsettled = std::current_exception();
    }
    // Found, the server's copy takes the bubble's place; the list as read now
    // is shown either way.
    const bool dropped =
        found && !replyId.isEmpty()
        && self->m_replies.removeIf([&](const Reply &r) { return r.threadId == threadId && r.message.id == replyId; })
               > 0;
    self->publish(threadId, seq, *list, dropped);
    if (unsettled)
        std::rethrow_exception(unsettled);
    co_return found;
}

QCoro::Task<void> Outbox::refetch(QString threadId, QString token)
{
    // Sent: the dialog is read again, and the reply's bubble gives way to the
    // server's copy. A failed read leaves it as sent until the pane's next load.
    QPointer<Outbox> self(this);
    const quint64 generation = m_generation;
    const quint64 seq = beginLoad();
    try {
        auto reading = Api::messages(threadId, token);
        const QList<ThreadMessage> list = co_await std::move(reading);
        if (self && self->m_generation == generation)
            self->publish(threadId, seq, list, false);
    } catch (const std::exception &) {
    }
}

void Outbox::publish(const QString &threadId, quint64 seq, const QList<ThreadMessage> &messages, bool repliesTouched)
{
    emit messagesFetched(threadId, seq, messages);
    // A pane showing the dialog has let the listed replies go already;
    // without one they go here.
    if (!listed(threadId, seq, messages) && repliesTouched)
        emit repliesChanged(threadId);
}

} // namespace Inbox
