#include "inbox/ChatPaneModel.h"

#include "api/Inbox.h"
#include "api/WriteCheck.h"
#include "base/Clock.h"
#include "base/Launch.h"
#include "inbox/InboxLogic.h"
#include "inbox/Outbox.h"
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
                             std::unique_ptr<VoiceBackend> voice, Outbox *outbox, QObject *parent)
    : QObject(parent),
      m_session(session),
      m_thread(std::move(thread)),
      m_token(std::move(token)),
      m_outbox(outbox ? outbox : new Outbox(session, this)),
      m_recorder(std::move(voice))
{
    // The next poll is counted from the end of the previous one, so loads never pile up on a slow server.
    m_poll.setInterval(kPollMs);
    m_poll.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, [this] { Lumera::launch(poll(), "polling a dialog"); });
    connect(&m_recorder, &VoiceRecorder::startFailed, this,
            [this](const QString &message) { setSendError(message); });

    const QString id = m_thread.id;
    connect(m_outbox, &Outbox::repliesChanged, this, [this, id](const QString &threadId) {
        if (threadId == id && !m_applying)
            rebuild();
    });
    connect(m_outbox, &Outbox::uploadsChanged, this, [this, id](const QString &threadId) {
        if (threadId == id)
            onUploads();
    });
    connect(m_outbox, &Outbox::checkingStarted, this, [this, id](const QString &threadId) {
        if (threadId == id)
            setSendError(Api::kUnconfirmedText);
    });
    connect(m_outbox, &Outbox::found, this, [this, id](const QString &threadId) {
        if (threadId == id)
            setSendError(m_outbox->checking(id) ? std::optional<QString>(Api::kUnconfirmedText) : std::nullopt);
    });
    connect(m_outbox, &Outbox::returned, this, [this, id](const QString &threadId) {
        if (threadId == id && m_onScreen)
            takeReturned();
    });
    connect(m_outbox, &Outbox::messagesFetched, this,
            [this, id](const QString &threadId, quint64 seq, const QList<ThreadMessage> &messages) {
                if (threadId == id)
                    applyLoaded(messages, seq);
            });

    // What the dialog has on its way shows as soon as the pane does.
    m_shown = m_outbox->replies(id);
    m_wasSending = sending();
    if (m_outbox->checking(id))
        m_sendError = Api::kUnconfirmedText;
    takeReturned();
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
    const quint64 seq = m_outbox ? m_outbox->beginLoad() : 0;
    if (showSpinner) {
        setLoading(true);
        setError(std::nullopt);
    }
    try {
        QList<ThreadMessage> list = co_await Api::messages(m_thread.id, m_token);
        if (!self)
            co_return false;
        applyLoaded(std::move(list), seq);
        if (showSpinner)
            setLoading(false);
        // The server answers again: a send of the dialog waiting to be
        // checked is checked now, so its bubble does not stay beside the
        // copy this list may already show.
        if (m_outbox && m_outbox->checking(m_thread.id))
            Api::recheckWrites();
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

void ChatPaneModel::applyLoaded(QList<ThreadMessage> list, quint64 seq)
{
    setError(std::nullopt);
    QStringList print = fingerprint(list);
    const bool serverChanged = print != m_serverPrint;
    if (serverChanged) {
        m_server = std::move(list);
        m_serverPrint = std::move(print);
    }
    // Replies answered before this load started, and those whose own copy
    // the list shows, are in the server's list now.
    m_applying = true;
    const bool repliesChanged = m_outbox && m_outbox->listed(m_thread.id, seq, m_server);
    m_applying = false;
    if (serverChanged || repliesChanged)
        rebuild();
}

void ChatPaneModel::rebuild()
{
    const qsizetype before = m_shown.size();
    m_shown = m_server;
    if (m_outbox)
        m_shown += m_outbox->replies(m_thread.id);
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

void ChatPaneModel::setShown(bool shown)
{
    m_onScreen = shown;
    if (shown)
        takeReturned();
}

void ChatPaneModel::takeReturned()
{
    if (!m_outbox)
        return;
    const std::optional<Outbox::Returned> back = m_outbox->takeReturned(m_thread.id);
    if (!back)
        return;
    setSendError(back->error);
    // A caption comes back into the draft, unless the draft still holds it
    // (the pane that sent it keeps its draft until the upload is stored).
    const QString caption = captionText(back->text);
    if (!caption.isEmpty() && !m_draft.contains(caption))
        setDraft(m_draft.trimmed().isEmpty() ? back->text : back->text + QLatin1Char('\n') + m_draft);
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

int ChatPaneModel::uploadsInFlight() const
{
    return m_outbox ? m_outbox->uploads(m_thread.id) : 0;
}

void ChatPaneModel::onUploads()
{
    const bool now = sending();
    if (now == m_wasSending)
        return;
    m_wasSending = now;
    emit sendingChanged();
}

QSet<QString> ChatPaneModel::serverIds() const
{
    QSet<QString> ids;
    for (const ThreadMessage &m : m_server)
        ids.insert(m.id);
    return ids;
}

void ChatPaneModel::send()
{
    const QString text = replyText(m_draft);
    if (text.isEmpty() || !canAnswer() || !m_outbox)
        return;
    // The draft empties before anything is awaited, so a second Return or
    // click in the same moment finds nothing to send.
    setDraft(QString());
    setSendError(std::nullopt);
    m_outbox->reply(m_thread.id, text, m_token, serverIds());
}

void ChatPaneModel::retry(const QString &messageId)
{
    if (!m_outbox)
        return;
    // Copied first: the id may be a reference into the shown list, which the
    // status change rebuilds.
    const QString id = messageId;
    for (const ThreadMessage &m : m_outbox->replies(m_thread.id)) {
        if (m.id == id && m.status == ThreadMessage::Status::failed) {
            setSendError(std::nullopt);
            break;
        }
    }
    m_outbox->retry(m_thread.id, id, m_token, serverIds());
}

void ChatPaneModel::sendFile(const QString &path)
{
    if (!canAnswer() || path.isEmpty() || !m_outbox)
        return;
    setSendError(std::nullopt);
    Lumera::launch(upload(path, captionText(m_draft), true, false), "uploading a file");
}

bool ChatPaneModel::sendDropped(const QString &path)
{
    if (!canAnswer() || path.isEmpty() || !m_outbox)
        return false;
    setSendError(std::nullopt);
    Lumera::launch(upload(path, QString(), false, false), "uploading a dropped file");
    return true;
}

QCoro::Task<void> ChatPaneModel::upload(QString path, QString caption, bool clearsDraft, bool voice)
{
    QPointer<ChatPaneModel> self(this);
    const QString draftAtStart = m_draft;
    // Started, then awaited: the outbox owns the upload, which goes on when
    // this pane is gone.
    auto sending = m_outbox->upload(m_thread.id, path, caption, m_token, serverIds(), voice);
    const Api::WriteResult result = co_await std::move(sending);
    if (!self)
        co_return;
    // Only what was sent as the caption is cleared, not text typed meanwhile.
    if (result.sent && clearsDraft && m_draft == draftAtStart)
        setDraft(QString());
}

void ChatPaneModel::sendVoice()
{
    if (!canAnswer() || !m_outbox)
        return;
    // Taken before anything is awaited: a second press (the button, Return)
    // finds the action busy and sends nothing; so does a press in a pane
    // opened again while the dialog's last voice message is on its way.
    auto ticket = m_voiceSending.begin();
    if (!ticket || m_outbox->sendingVoice(m_thread.id)) {
        Api::recheckWrites(); // the earlier one may be waiting for its check
        return;
    }
    Lumera::launch(voice(std::move(ticket)), "sending a voice message");
}

QCoro::Task<void> ChatPaneModel::voice(Lumera::BusyAction::Ticket ticket)
{
    QPointer<ChatPaneModel> self(this);
    const std::optional<QString> file = co_await m_recorder.stop();
    if (!self || !m_outbox)
        co_return;
    if (!file) {
        setSendError(QStringLiteral("Запись не получилась — голосовое не отправлено"));
        co_return;
    }
    setSendError(std::nullopt);
    // The ticket is held until the upload and its check end, so a second
    // press while an unanswered upload is being checked sends nothing.
    auto uploading = upload(*file, QString(), false, true);
    co_await std::move(uploading);
    ticket.release();
}

void ChatPaneModel::markUnread()
{
    Lumera::launch(ignoreFailure(Api::markUnread(m_thread.id, m_token)), "marking a dialog unread");
}

} // namespace Inbox
