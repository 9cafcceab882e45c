#pragma once

// The replies, files and voice messages of the inbox's dialogs on their way.
// A send is owned here, not by the chat pane that started it: the inbox keeps
// one outbox for as long as the user is signed in, so a send goes on when
// another dialog is opened, and its dialog shows it again whenever it is
// opened: a reply still sending or sent and not yet listed, a reply whose
// answer never came with its unconfirmed marker until the check resolves it,
// a reply not stored as a failed bubble that can be sent again, an upload
// under way as the composer's upload line. An upload not stored gives back
// its caption and failure to the dialog's pane (at once, or the next time one
// is opened). Sign-out drops all of it: the next account sees none of it.

#include "api/WriteCheck.h"
#include "records/ThreadMessage.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

class Session;

namespace Inbox {

class Outbox : public QObject {
    Q_OBJECT
public:
    explicit Outbox(Session &session, QObject *parent = nullptr);
    ~Outbox() override;

    // A send that was not stored, until a pane of its dialog takes it: the
    // failure, and the caption of an upload (a reply keeps its text on its
    // failed bubble).
    struct Returned {
        QString text;
        QString error;
    };

    // The dialog's replies typed here and not yet in its list: sending, sent
    // (until a load started after it was answered), being checked, failed;
    // in the order sent.
    QList<Models::ThreadMessage> replies(const QString &threadId) const;
    // Uploads (files, voice messages) of the dialog under way.
    int uploads(const QString &threadId) const { return m_uploads.value(threadId); }
    bool sendingVoice(const QString &threadId) const { return m_voice.contains(threadId); }
    // A send of the dialog has an unknown outcome and is being checked.
    bool checking(const QString &threadId) const { return m_checking.value(threadId) > 0; }
    std::optional<Returned> takeReturned(const QString &threadId);

    // A load of a dialog's list starts: its number.
    quint64 beginLoad() { return ++m_loadSeq; }
    // The load numbered `seq` listed the dialog as `messages`: the replies
    // answered before it started are in the list now, and so is each reply
    // on its way whose own copy it shows (sent then, whatever its answer
    // later says): they leave. True when any left.
    bool listed(const QString &threadId, quint64 seq, const QList<Models::ThreadMessage> &messages);

    // Sends a text reply (already trimmed); `known`: the ids the dialog's
    // list showed before (never this reply's copy).
    void reply(const QString &threadId, const QString &text, const QString &token, const QSet<QString> &known);
    // Sends a failed reply again; while its outcome is unknown, runs its
    // check now instead and sends nothing.
    void retry(const QString &threadId, const QString &replyId, const QString &token, const QSet<QString> &known);
    // Uploads a file (a voice message when `voice`) with its caption. Sent
    // counts only when the service answered or the check found it; a failure
    // waits in takeReturned().
    QCoro::Task<Api::WriteResult> upload(QString threadId, QString path, QString caption, QString token,
                                         QSet<QString> known, bool voice);

signals:
    void repliesChanged(const QString &threadId);
    void uploadsChanged(const QString &threadId);
    // A send of the dialog got no answer and is being checked.
    void checkingStarted(const QString &threadId);
    // A send of the dialog whose outcome was unknown turned out stored.
    void found(const QString &threadId);
    // A send of the dialog came back not sent: see takeReturned().
    void returned(const QString &threadId);
    // The dialog's list as read after a send (the load numbered `seq`).
    void messagesFetched(const QString &threadId, quint64 seq, const QList<Models::ThreadMessage> &messages);

private:
    struct Reply {
        QString threadId;
        Models::ThreadMessage message;
        quint64 answeredAt = 0; // the last load started before the service answered it
        Api::WriteCopy copy;    // the copy its latest send adds
        QDateTime startedAt;    // when that send started
    };
    struct Guard;
    QCoro::Task<void> runReply(QString threadId, QString replyId, QString text, QString token, QSet<QString> known);
    static Api::WriteCopy copyOf(const QString &threadId, const QString &text, bool withFile, QSet<QString> known);
    // The ids of the school's messages in `list` that may be a send's copy:
    // the same text (a file's caption, with a file), no older than the send.
    static QList<QString> copiesIn(const QList<Models::ThreadMessage> &list, const QString &text, bool withFile,
                                   const QDateTime &startedAt);
    QCoro::Task<Api::WriteResult> sendChecked(QCoro::Task<void> write, QString threadId, QString token, QString text,
                                              bool withFile, QString replyId, Api::WriteCopy copy,
                                              QDateTime startedAt);
    static QCoro::Task<bool> findOutbound(QPointer<Outbox> self, quint64 generation, QString threadId, QString token,
                                          Api::WriteCopy copy, QString text, bool withFile, QDateTime startedAt,
                                          QString replyId);
    QCoro::Task<void> refetch(QString threadId, QString token);
    void publish(const QString &threadId, quint64 seq, const QList<Models::ThreadMessage> &messages, bool repliesTouched);
    Reply *findReply(const QString &threadId, const QString &replyId);
    void setStatus(const QString &threadId, const QString &replyId, Models::ThreadMessage::Status status);
    void dropReply(const QString &threadId, const QString &replyId);
    void keepReturned(const QString &threadId, Returned item);
    void dropAll();

    Session &m_session;
    quint64 m_account = 0;
    quint64 m_generation = 0;   // changes at sign-out: a send of the account gone publishes nothing
    QObject *m_scope = nullptr; // the checks of this account's sends end with it
    quint64 m_loadSeq = 0;
    QList<Reply> m_replies;
    QHash<QString, int> m_uploads;
    QSet<QString> m_voice;
    QHash<QString, int> m_checking;
    QHash<QString, Returned> m_returned;
};

} // namespace Inbox
