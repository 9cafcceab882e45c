#pragma once

// The state of one open dialog: its messages (the server's list plus the
// replies typed in it that the server has not listed yet), the first load
// with spinner, the 8-second poll and the live reload, and the composer's
// sending: text replies, picked and dropped files, voice messages. The sends
// themselves belong to the inbox's Outbox, so they outlive the pane: a pane
// opened again shows the dialog's replies still on their way, being checked
// or failed, and its uploads under way, and gets back what was not stored.

#include "base/BusyAction.h"
#include "inbox/VoiceRecorder.h"
#include "records/ChatThread.h"
#include "records/ThreadMessage.h"

#include <QCoroTask>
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

class Outbox;

class ChatPaneModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 8000;

    // Without an outbox the pane keeps one of its own (its sends then end
    // with it).
    ChatPaneModel(Session &session, Models::AdminChatThread thread, QString token,
                  std::unique_ptr<VoiceBackend> voice = nullptr, Outbox *outbox = nullptr, QObject *parent = nullptr);
    ~ChatPaneModel() override;

    // The first load (with spinner; the dialog is marked read once it
    // succeeded), then the poll and the reload on every live event.
    void start();
    void setPollIntervalMs(int ms) { m_poll.setInterval(ms); } // tests
    // A poll's load runs (tests); the next waits the interval after it ends.
    int pollsRunning() const { return m_pollsRunning; }

    const Models::AdminChatThread &thread() const { return m_thread; }
    // The server's list, then the dialog's replies not listed yet (sending,
    // sent, being checked, failed).
    const QList<Models::ThreadMessage> &messages() const { return m_shown; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const QString &draft() const { return m_draft; }
    void setDraft(const QString &draft);
    // An upload of the dialog (picked file, dropped file, voice message) runs.
    bool sending() const { return uploadsInFlight() > 0; }
    int uploadsInFlight() const;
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
    // Whether the pane is on screen: a send not stored gives its text back
    // to a pane shown (at once, or when it is shown), never to one that went.
    void setShown(bool shown);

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
    QCoro::Task<void> upload(QString path, QString caption, bool clearsDraft, bool voice);
    QCoro::Task<void> voice(Lumera::BusyAction::Ticket ticket);
    // A list read for this dialog (by this pane, or by the outbox after a
    // send) by the load numbered `seq`.
    void applyLoaded(QList<Models::ThreadMessage> list, quint64 seq);
    QSet<QString> serverIds() const;
    void setLoading(bool on);
    void setError(std::optional<QString> error);
    void setSendError(std::optional<QString> error);
    void takeReturned();
    void rebuild();
    void onUploads();

    Session &m_session;
    Models::AdminChatThread m_thread;
    QString m_token;
    QPointer<Outbox> m_outbox;
    VoiceRecorder m_recorder;
    QList<Models::ThreadMessage> m_server;
    QStringList m_serverPrint;
    QList<Models::ThreadMessage> m_shown;
    bool m_applying = false; // the pane applies a list: one rebuild at its end
    bool m_loading = true;
    std::optional<QString> m_error;
    QString m_draft;
    bool m_wasSending = false;
    Lumera::BusyAction m_voiceSending; // one voice message at a time
    std::optional<QString> m_sendError;
    QTimer m_poll;
    int m_pollsRunning = 0;
    bool m_started = false;
    bool m_onScreen = true;
};

} // namespace Inbox
