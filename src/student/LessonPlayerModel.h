#pragma once

// The state and load of one lesson screen: the content, then the video (its
// address, then whether it plays), then the comment thread, and last the
// completion report, which goes only after the content has loaded. The
// screen starts a run each time it appears and stops it when it goes; a
// stopped screen pauses its video and never starts playback again until it
// appears once more.

#include "api/LessonChats.h"
#include "api/LessonContent.h"
#include "api/WriteCheck.h"
#include "records/Student.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

namespace Platform {
class MediaPlayer;
}

namespace Student {

class Outbox;

class LessonPlayerModel : public QObject {
    Q_OBJECT
public:
    enum class Video { none, loading, ready, failed };

    // `outbox` keeps her comments beyond this screen (the student window's);
    // without one the model keeps its own, which goes with it. The video
    // plays in a player of the model's own, which goes with it.
    LessonPlayerModel(Models::ClientLesson lesson, QString token, QString userId, Outbox *outbox = nullptr,
                      QObject *parent = nullptr);
    ~LessonPlayerModel() override;

    const Models::ClientLesson &lesson() const { return m_lesson; }
    const QString &token() const { return m_token; }
    const QString &userId() const { return m_userId; }
    // The content answer's title, else the list's.
    QString headerTitle() const { return m_title.isEmpty() ? m_lesson.title : m_title; }
    const QList<Api::LessonBlock> &blocks() const { return m_blocks; }
    bool loading() const { return m_loading; }
    Video video() const { return m_video; }
    const QString &videoError() const { return m_videoError; }
    const QUrl &videoUrl() const { return m_videoUrl; }
    // No blocks, and no player or error box (yet): the note stays while the
    // video is being decided.
    bool showsEmptyNote() const
    {
        return m_blocks.isEmpty() && (m_video == Video::none || m_video == Video::loading);
    }
    // The video area holds the player or the error box; it stays empty while
    // the video is being decided.
    bool showsVideoArea() const { return m_video == Video::ready || m_video == Video::failed; }
    // The page keeps the video's place while the video is being decided (from
    // the content on, when it names a video), so the player or the error box
    // takes it without moving what is below.
    bool keepsVideoPlace() const;
    const std::optional<QString> &threadId() const { return m_threadId; }
    // The thread as last fetched, then her comments whose outcome is unknown.
    const QList<Api::LessonComment> &comments() const { return m_shownComments; }
    // Her comment whose send got no answer while the service is asked
    // whether it has it: shown with its marker, neither sent nor failed.
    bool isUnconfirmed(const QString &commentId) const;
    // The author of the comment that `comment` answers: from the thread, else
    // (her comment on its way, its parent not fetched) as known when sent.
    std::optional<QString> answeredName(const Api::LessonComment &comment) const;
    // A comment of this lesson that was not sent: its text and parent, once
    // (for the composer of the screen that shows the lesson).
    struct ReturnedComment {
        QString text;
        std::optional<QString> parentId;
    };
    std::optional<ReturnedComment> takeReturnedComment();
    // The composer holds a comment's text that did not go (`text`; none:
    // no more). Should the screen go with a sign-out meanwhile, the text
    // waits for her next sign-in (see Outbox).
    void keepUnsent(std::optional<QString> text, std::optional<QString> parentId);
    // The last fetch of the thread failed (the comments shown are from before it).
    bool commentsFailed() const { return m_commentsFailed; }
    // Fetches the thread again ("Повторить" after a failed fetch).
    void reloadComments();
    bool newestFirst() const;
    // Stores the order (shared by every lesson screen) and re-sorts at once.
    void setNewestFirst(bool newestFirst);
    bool sending() const;
    // A comment of hers here has an unknown outcome: it waits for its check.
    bool awaitsCheck() const;
    // What the composer says about the last send: checking an unanswered
    // send, or why it failed; absent after a send went through.
    const std::optional<QString> &sendNote() const { return m_sendNote; }
    bool isActive() const { return m_active; }

    // The player of the lesson video.
    Platform::MediaPlayer *player() const { return m_player; }

    void start();        // the screen appeared
    void stop();         // the screen went away: pause, drop the run
    void retryVideo();   // "Повторить"
    // Sends a comment (trimmed; "parentId" only when answering), then fetches
    // the thread again. False when nothing went: empty text, no thread, a send
    // already under way, or the service refused.
    QCoro::Task<bool> sendComment(QString text, std::optional<QString> parentId);

    static QString unsupportedText() { return QStringLiteral("Формат видео не поддерживается"); }

signals:
    void contentChanged();
    void videoChanged();
    void commentsChanged();
    void sendingChanged(bool sending);
    void sendNoteChanged();
    void completionSent(bool recorded);
    void runFinished();
    // takeReturnedComment() may have a comment (told once the thread is shown).
    void commentReturned();
    // Her comment on its way showed in the thread before its answer came: it
    // is sent, and its answer will change nothing.
    void commentListed();

private:
    QCoro::Task<void> load(quint64 run);
    QCoro::Task<void> loadVideo(quint64 videoRun);
    void clearVideo();
    void setSendNote(std::optional<QString> note);
    void refreshSendNote();
    // Shows the fetched thread with her unconfirmed comments after it (those
    // the thread lists now are hers no longer: they are sent).
    void showComments();
    void outboxChanged(const QString &lessonId);
    static QCoro::Task<void> fetchComments(QPointer<LessonPlayerModel> self, QString threadId);
    void setVideo(Video state, const QString &error = QString());

    Models::ClientLesson m_lesson;
    QString m_token;
    QString m_userId;
    QString m_title;
    QList<Api::LessonBlock> m_blocks;
    bool m_loading = true;
    Video m_video = Video::none;
    QString m_videoError;
    QUrl m_videoUrl;
    std::optional<QString> m_threadId;
    QList<Api::LessonComment> m_comments;
    QList<Api::LessonComment> m_shownComments;
    QStringList m_pendingShown;   // ids of her unconfirmed comments shown
    bool m_listing = false;       // the outbox is told of a thread just read
    QPointer<Outbox> m_outbox;
    std::optional<QString> m_unsentText;   // see keepUnsent()
    std::optional<QString> m_unsentParent;
    Platform::MediaPlayer *m_player;
    bool m_active = false;
    quint64 m_run = 0;
    quint64 m_videoRun = 0;
    bool m_videoStep = false; // the video is being looked up (no address yet)
    bool m_wasSending = false;
    std::optional<QString> m_sendNote;
    // Why her last send from this screen failed.
    std::optional<QString> m_failure;
    bool m_commentsFailed = false;
};

} // namespace Student
