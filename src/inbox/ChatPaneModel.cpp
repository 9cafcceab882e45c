#include "inbox/ChatPaneModel.h"

#include "api/Inbox.h"
#include "api/WriteCheck.h"
#include "base/Clock.h"
#include "base/Launch.h"
#include "inbox/InboxLogic.h"
#include "shell/Session.h"

namespace Inbox {

using Models::ThreadMessage;

namespace {
QCoro::Task<void> ignoreFailure(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}
} // namespace

ChatPaneModel::ChatPaneModel(Session &session, Models::AdminChatThread thread, QString token,
                             std::unique_ptr<VoiceBackend> voice, QObject *parent)
    : QObject(parent),
      m_session(session),
      m_thread(std::move(thread)),
      m_token(std::move(token)),
      m_recorder(std::move(voice))
{
    // The next poll is counted from the end of the previous one, so loads never pile up on a slow server.
    m_poll.setInterval(kPollMs);
    m_poll.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, [this] { Lumera::launch(poll(), "polling a dialog"); });
    connect(&m_recorder, &VoiceRecorder::startFailed, this,
            [this](const QString &message) { setSendError(message); });
}

ChatPaneModel::~ChatPaneModel() = default;

void ChatPaneModel::start()
{
    if (m_started)
        return;
    m_started = true;
    Lumera::launch(firstLoad(), "opening a dialog");
    m_poll.start();
    connect(&m_session, &Session::inboxTickChanged, this,
            [this] { Lumera::launch(reloadQuietly(), "reloading a dialog"); });
}

QCoro::Task<void> ChatPaneModel::firstLoad()
{
    QPointer<ChatPaneModel> self(this);
    const bool ok = co_await load(true);
    if (!self)
        co_return;
    // Read once the first load has ended, whether it succeeded or not.
    m_session.markThreadRead(m_thread.id);
    emit firstLoadEnded(ok);
}

QCoro::Task<void> ChatPaneModel::poll()
{
    QPointer<ChatPaneModel> self(this);
    ++m_pollsRunning;
    co_await load(false);
    if (!self)
        co_return;
    --m_pollsRunning;
    m_poll.start();
}

QCoro::Task<void> ChatPaneModel::reloadQuietly()
{
    co_await load(false);
}

QCoro::Task<bool> ChatPaneModel::load(bool showSpinner)
{
    QPointer<ChatPaneModel> self(this);
    const quint64 seq = ++m_loadSeq;
    if (showSpinner) {
        setLoading(true);
        setError(std::nullopt);
    }
    try {
        QList<ThreadMessage> list = co_await Api::messages(m_thread.id, m_token);
        if (!self)
            co_return false;
        setError(std::nullopt);
        // Replies confirmed before this load started are in the server's list now.
        bool localChanged = false;
        for (auto it = m_confirmedAt.begin(); it != m_confirmedAt.end();) {
            if (it.value() < seq) {
                const QString id = it.key();
                m_local.removeIf([&](const ThreadMessage &m) { return m.id == id; });
                it = m_confirmedAt.erase(it);
                localChanged = true;
            } else {
                ++it;
            }
        }
        QStringList print = fingerprint(list);
        const bool serverChanged = print != m_serverPrint;
        if (serverChanged) {
            m_server = std::move(list);
            m_serverPrint = std::move(print);
        }
        if (serverChanged || localChanged)
            rebuild();
        if (showSpinner)
            setLoading(false);
        co_return true;
    } catch (const std::exception &failure) {
        if (!self)
            co_return false;
        if (!showSpinner && !m_shown.isEmpty())
            co_return false; // a failed silent reload over a shown list leaves it
        setError(Lumera::describe(failure));
        if (showSpinner)
            setLoading(false);
        co_return false;
    }
}

void ChatPaneModel::rebuild()
{
    const qsizetype before = m_shown.size();
    m_shown = m_server + m_local;
    emit messagesChanged(before != m_shown.size());
}

void ChatPaneModel::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    emit loadingChanged();
}

void ChatPaneModel::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void ChatPaneModel::setSendError(std::optional<QString> error)
{
    if (m_sendError == error)
        return;
    m_sendError = std::move(error);
    emit sendErrorChanged();
}

void ChatPaneModel::setDraft(const QString &draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

bool ChatPaneModel::canAnswer() const
{
    return Inbox::canAnswer(m_thread.channel);
}

void ChatPaneModel::setStatus(const QString &localId, ThreadMessage::Status status)
{
    for (ThreadMessage &m : m_local) {
        if (m.id == localId) {
            m.status = status;
            rebuild();
            return;
        }
    }
}

void ChatPaneModel::send()
{
    const QString text = replyText(m_draft);
    if (text.isEmpty() || !canAnswer())
        return;
    // The draft empties before anything is awaited, so a second Return or
    // click in the same moment finds nothing to send.
    const ThreadMessage optimistic = optimisticMessage(text, Lumera::now());
    m_local.append(optimistic);
    rebuild();
    setDraft(QString());
    setSendError(std::nullopt);
    Lumera::launch(reply(optimistic.id, text), "sending a reply");
}

void ChatPaneModel::retry(const QString &messageId)
{
    // Copied first: the id may be a reference into the shown list, which the
    // status change below rebuilds.
    const QString id = messageId;
    for (const ThreadMessage &m : std::as_const(m_local)) {
        if (m.id == id && m.status == ThreadMessage::Status::unconfirmed) {
            // Not sent again while the server may have it: ask it now.
            Api::recheckWrites();
            return;
        }
        if (m.id == id && m.status == ThreadMessage::Status::failed) {
            const QString text = m.text;
            setStatus(id, ThreadMessage::Status::sending);
            setSendError(std::nullopt);
            Lumera::launch(reply(id, text), "sending a reply again");
            return;
        }
    }
}

QCoro::Task<void> ChatPaneModel::reply(QString localId, QString text)
{
    QPointer<ChatPaneModel> self(this);
    // Started, then awaited (see Api::confirmWrite).
    auto sending = sendChecked(Api::reply(m_thread.id, text, m_token), text, false, localId);
    const Api::WriteResult result = co_await std::move(sending);
    if (!self)
        co_return;
    if (!result.sent) {
        // The failed bubble keeps the text (with a retry) until it is sent.
        setStatus(localId, ThreadMessage::Status::failed);
        setSendError(result.error);
        co_return;
    }
    if (result.foundByCheck) {
        // The check's load has just shown the server's copy.
        setSendError(std::nullopt);
        m_local.removeIf([&](const ThreadMessage &m) { return m.id == localId; });
        rebuild();
        co_return;
    }
    m_confirmedAt.insert(localId, m_loadSeq);
    setStatus(localId, ThreadMessage::Status::sent);
    co_await load(false);
}

QCoro::Task<Api::WriteResult> ChatPaneModel::sendChecked(QCoro::Task<void> write, QString text, bool withFile,
                                                         QString localId)
{
    QPointer<ChatPaneModel> self(this);
    // The dialog's messages shown now, and those of this session's earlier
    // sends (the ledger of Api::WriteCopy), are never this write's copy.
    const Api::WriteCopy copy((withFile ? QStringLiteral("dialog-file:") : QStringLiteral("dialog:")) + m_thread.id,
                              text, serverIds());
    const QDateTime startedAt = Lumera::now();
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, std::move(write), copy,
        [self, copy, text, withFile, startedAt] { return findOutbound(self, copy, text, withFile, startedAt); },
        [self, localId] {
            if (!self)
                return;
            self->setSendError(Api::kUnconfirmedText);
            if (!localId.isEmpty())
                self->setStatus(localId, ThreadMessage::Status::unconfirmed);
        });
    const Api::WriteResult result = co_await std::move(confirming);
    co_return result;
}

QSet<QString> ChatPaneModel::serverIds() const
{
    QSet<QString> ids;
    for (const ThreadMessage &m : m_server)
        ids.insert(m.id);
    return ids;
}

QCoro::Task<bool> ChatPaneModel::findOutbound(QPointer<ChatPaneModel> self, Api::WriteCopy copy, QString text,
                                              bool withFile, QDateTime startedAt)
{
    if (!self)
        co_return false;
    const bool loaded = co_await self->load(false);
    if (!self)
        co_return false;
    if (!loaded)
        Api::checkUnanswered();
    // The school's messages with the same text (a file's caption), no older
    // than the send; this write's is one that no other write owns.
    QList<QString> copies;
    for (const ThreadMessage &m : std::as_const(self->m_server))
        if (m.isOutbound() && (!withFile || !m.attachments.isEmpty())
            && Api::matchesRecentText(text, startedAt, m.text, m.createdAt))
            copies.append(m.id);
    co_return copy.find(copies);
}

void ChatPaneModel::beginUpload()
{
    if (m_uploads++ == 0)
        emit sendingChanged();
}

void ChatPaneModel::endUpload()
{
    if (m_uploads > 0 && --m_uploads == 0)
        emit sendingChanged();
}

void ChatPaneModel::sendFile(const QString &path)
{
    if (!canAnswer() || path.isEmpty())
        return;
    setSendError(std::nullopt);
    beginUpload();
    Lumera::launch(upload(path, captionText(m_draft), true), "uploading a file");
}

bool ChatPaneModel::sendDropped(const QString &path)
{
    if (!canAnswer() || path.isEmpty())
        return false;
    setSendError(std::nullopt);
    beginUpload();
    Lumera::launch(upload(path, QString(), false), "uploading a dropped file");
    return true;
}

QCoro::Task<void> ChatPaneModel::upload(QString path, QString caption, bool clearsDraft)
{
    QPointer<ChatPaneModel> self(this);
    const QString draftAtStart = m_draft;
    // Started, then awaited (see Api::confirmWrite).
    auto sending = sendChecked(Api::uploadMedia(m_thread.id, path, caption, m_token), caption, true, QString());
    const Api::WriteResult result = co_await std::move(sending);
    if (!self)
        co_return;
    if (!result.sent) {
        setSendError(result.error);
        endUpload();
        co_return;
    }
    if (result.foundByCheck)
        setSendError(std::nullopt);
    // Only what was sent as the caption is cleared, not text typed meanwhile.
    if (clearsDraft && m_draft == draftAtStart)
        setDraft(QString());
    if (!result.foundByCheck)
        co_await load(false);
    if (!self)
        co_return;
    endUpload();
}

void ChatPaneModel::sendVoice()
{
    if (!canAnswer())
        return;
    // Taken before anything is awaited: a second press (the button, Return)
    // finds the action busy and sends nothing.
    auto ticket = m_voiceSending.begin();
    if (!ticket) {
        Api::recheckWrites(); // the earlier one may be waiting for its check
        return;
    }
    Lumera::launch(voice(std::move(ticket)), "sending a voice message");
}

QCoro::Task<void> ChatPaneModel::voice(Lumera::BusyAction::Ticket ticket)
{
    QPointer<ChatPaneModel> self(this);
    const std::optional<QString> file = co_await m_recorder.stop();
    if (!self)
        co_return;
    if (!file) {
        setSendError(QStringLiteral("Запись не получилась — голосовое не отправлено"));
        co_return;
    }
    setSendError(std::nullopt);
    beginUpload();
    // The ticket is held until the upload and its check end, so a second
    // press while an unanswered upload is being checked sends nothing.
    auto uploading = upload(*file, QString(), false);
    co_await std::move(uploading);
    ticket.release();
}

void ChatPaneModel::markUnread()
{
    Lumera::launch(ignoreFailure(Api::markUnread(m_thread.id, m_token)), "marking a dialog unread");
}

} // namespace Inbox
