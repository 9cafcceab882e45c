#pragma once

// The state of one open dialog: its messages (the server's list plus the
// replies typed here that the server has not confirmed yet), the first load
// with spinner, the 8-second poll and the live reload, and the composer's
// sending: text replies, picked and dropped files, voice messages.

#include "api/WriteCheck.h"
#include "base/BusyAction.h"
#include "inbox/VoiceRecorder.h"
#include "records/ChatThread.h"
#include "records/ThreadMessage.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

class Session;

namespace Inbox {

class ChatPaneModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 8000;

    ChatPaneModel(Session &session, Models::AdminChatThread thread, QString token,
                  std::unique_ptr<VoiceBackend> voice = nullptr, QObject *parent = nullptr);
    ~ChatPaneModel() override;

    // The first load (with spinner; the dialog is marked read once it
    // succeeded), then the poll and the reload on every live event.
    void start();
    void setPollIntervalMs(int ms) { m_poll.setInterval(ms); } // tests
    // A poll's load runs (tests); the next waits the interval after it ends.
    int pollsRunning() const { return m_pollsRunning; }

    const Models::AdminChatThread &thread() const { return m_thread; }
    // The server's list, then this pane's unconfirmed replies (sending, failed).
    const QList<Models::ThreadMessage> &messages() const { return m_shown; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const QString &draft() const { return m_draft; }
    void setDraft(const QString &draft);
    // An upload (picked file, dropped file, voice message) runs.
    bool sending() const { return m_uploads > 0; }
    int uploadsInFlight() const { return m_uploads; }
    const std::optional<QString> &sendError() const { return m_sendError; }
    bool canAnswer() const;
    VoiceRecorder &recorder() { return m_recorder; }

    // Loads the messages; a silent load changes the list only when it
    // differs. True when the load succeeded.
    QCoro::Task<bool> load(bool showSpinner);

    // Sends the trimmed draft as a text reply; a blank draft does nothing.
    void send();
    // Sends a failed reply again.
    void retry(const QString &messageId);
    // Uploads a picked file with the draft (spaces and tabs trimmed) as caption.
    void sendFile(const QString &path);
    // Uploads a dropped file without caption (refused for channels not answered here).
    bool sendDropped(const QString &path);
    // Stops the recording and uploads it; once per recording.
    void sendVoice();
    void markUnread();

signals:
    void messagesChanged(bool countChanged);
    void loadingChanged();
    void errorChanged();
    void draftChanged();
    void sendingChanged();
    void sendErrorChanged();
    void firstLoadEnded(bool ok);

private:
    QCoro::Task<void> firstLoad();
    QCoro::Task<void> reloadQuietly();
    QCoro::Task<void> poll();
    QCoro::Task<void> reply(QString localId, QString text);
    QCoro::Task<void> upload(QString path, QString caption, bool clearsDraft);
    QCoro::Task<void> voice(Lumera::BusyAction::Ticket ticket);
    // Awaits a reply or upload; when its answer never came, says so, reloads
    // the dialog and looks for the school's new message there.
    // `localId`: the reply's bubble, shown as unconfirmed while it is checked.
    QCoro::Task<Api::WriteResult> sendChecked(QCoro::Task<void> write, QString text, bool withFile, QString localId);
    QSet<QString> serverIds() const;
    // After a reply or upload whose answer never came: reloads the dialog
    // and tells whether the school's new message is in it.
    static QCoro::Task<bool> findOutbound(QPointer<ChatPaneModel> self, Api::WriteCopy copy, QString text,
                                          bool withFile, QDateTime startedAt);
    void setLoading(bool on);
    void setError(std::optional<QString> error);
    void setSendError(std::optional<QString> error);
    void setStatus(const QString &localId, Models::ThreadMessage::Status status);
    void rebuild();
    void beginUpload();
    void endUpload();

    Session &m_session;
    Models::AdminChatThread m_thread;
    QString m_token;
    VoiceRecorder m_recorder;
    QList<Models::ThreadMessage> m_server;
    QStringList m_serverPrint;
    QList<Models::ThreadMessage> m_local; // replies typed here, not yet in the server's list
    QList<Models::ThreadMessage> m_shown;
    QHash<QString, quint64> m_confirmedAt; // local reply id -> last load started before its success
    quint64 m_loadSeq = 0;
    bool m_loading = true;
    std::optional<QString> m_error;
    QString m_draft;
    int m_uploads = 0;
    Lumera::BusyAction m_voiceSending; // one voice message at a time
    std::optional<QString> m_sendError;
    QTimer m_poll;
    int m_pollsRunning = 0;
    bool m_started = false;
};

} // namespace Inbox
