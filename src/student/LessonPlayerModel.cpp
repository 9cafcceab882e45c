#include "student/LessonPlayerModel.h"

#include "api/StudentLearning.h"
#include "base/Launch.h"
#include "base/PercentEncoding.h"
#include "base/SignalWait.h"
#include "student/CommentThread.h"
#include "api/WriteCheck.h"
#include "base/Clock.h"

#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QPointer>
#include <algorithm>
#include <QSettings>
#include <chrono>

namespace Student {

namespace {
// How long a stream may take to tell whether it plays.
constexpr qint64 kOpenTimeoutMs = 30000;

// Whether the player has decided: the stream opened with a track, or it failed.
bool decided(const QMediaPlayer &player)
{
    if (player.error() != QMediaPlayer::NoError)
        return true;
    switch (player.mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::InvalidMedia:
    case QMediaPlayer::EndOfMedia:
        return true;
    case QMediaPlayer::BufferedMedia:
        return player.hasVideo() || player.hasAudio();
    default:
        return false;
    }
}

bool playable(const QMediaPlayer &player)
{
    return player.error() == QMediaPlayer::NoError && player.mediaStatus() != QMediaPlayer::InvalidMedia
           && (player.hasVideo() || player.hasAudio());
}
} // namespace

LessonPlayerModel::LessonPlayerModel(Models::ClientLesson lesson, QString token, QString userId, QObject *parent)
    : QObject(parent), m_lesson(std::move(lesson)), m_token(std::move(token)), m_userId(std::move(userId)),
      m_player(new QMediaPlayer(this))
{
    connect(&m_sending, &Lumera::BusyAction::busyChanged, this, &LessonPlayerModel::sendingChanged);
}

void LessonPlayerModel::setNewestFirst(bool newestFirst)
{
    QSettings().setValue(QStringLiteral("lessonCommentsNewestFirst"), newestFirst);
    emit commentsChanged();
}

QCoro::Task<bool> LessonPlayerModel::sendComment(QString text, std::optional<QString> parentId)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !m_threadId)
        co_return false;
    auto ticket = m_sending.begin();
    if (!ticket) {
        Api::recheckWrites(); // a press while the last one is unknown checks it now
        co_return false;
    }
    QPointer<LessonPlayerModel> self(this);
    const QString threadId = *m_threadId;
    const QString token = m_token;
    setSendNote(std::nullopt);
    QSet<QString> known;
    for (const Api::LessonComment &c : m_comments)
        known.insert(c.id);
    // The comments shown now, and those of this session's earlier sends, are
    // never this one's copy.
    const Api::WriteCopy copy(QStringLiteral("thread:") + threadId + QLatin1Char('/') + parentId.value_or(QString()),
                              trimmed, known);
    const QDateTime startedAt = Lumera::now();
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this,
        Api::postJSON(QStringLiteral("/api/threads/") + Lumera::encodePathSegment(threadId) + QStringLiteral("/comments"),
                      commentBody(trimmed, parentId), token),
        copy,
        [self, copy, threadId, trimmed, parentId, startedAt] {
            return findComment(self, copy, threadId, trimmed, parentId, startedAt);
        },
        [self] {
            if (self)
                self->setSendNote(Api::kUnconfirmedText);
        });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return result.sent;
    if (!result.sent) {
        setSendNote(QStringLiteral("Не удалось отправить комментарий: ") + result.error);
        co_return false;
    }
    setSendNote(std::nullopt);
    if (result.foundByCheck)
        co_return true; // the check has just fetched the thread with it
    auto comments = co_await Api::threadCommentsChecked(threadId, token, newestFirst());
    if (!self)
        co_return true;
    // A failed fetch keeps the thread shown: it is not an empty thread.
    if (comments) {
        m_comments = std::move(*comments);
        m_commentsFailed = false;
        emit commentsChanged();
    }
    co_return true;
}

QCoro::Task<bool> LessonPlayerModel::findComment(QPointer<LessonPlayerModel> self, Api::WriteCopy copy,
                                                 QString threadId, QString text, std::optional<QString> parentId,
                                                 QDateTime startedAt)
{
    if (!self)
        co_return false;
    const QString token = self->m_token;
    const bool newestFirst = self->newestFirst();
    auto comments = co_await Api::threadCommentsChecked(threadId, token, newestFirst);
    if (!self)
        co_return false;
    if (!comments)
        Api::checkUnanswered();
    // A comment has no id until the service answers: the new one carries the
    // same text under the same parent, is no older than the send, and is no
    // other comment's copy.
    QList<QString> copies;
    for (const Api::LessonComment &c : *comments)
        if (c.parentId == parentId && Api::matchesRecentText(text, startedAt, c.body, c.createdAt))
            copies.append(c.id);
    if (newestFirst)
        std::reverse(copies.begin(), copies.end());
    self->m_comments = std::move(*comments);
    self->m_commentsFailed = false;
    emit self->commentsChanged();
    co_return copy.find(copies);
}

void LessonPlayerModel::reloadComments()
{
    if (m_threadId)
        Lumera::launch(fetchComments(QPointer<LessonPlayerModel>(this), *m_threadId), "student lesson comments");
}

QCoro::Task<void> LessonPlayerModel::fetchComments(QPointer<LessonPlayerModel> self, QString threadId)
{
    auto comments = co_await Api::threadCommentsChecked(threadId, self->m_token, self->newestFirst());
    if (!self)
        co_return;
    self->m_commentsFailed = !comments;
    if (comments)
        self->m_comments = std::move(*comments);
    emit self->commentsChanged();
}

void LessonPlayerModel::setSendNote(std::optional<QString> note)
{
    if (m_sendNote == note)
        return;
    m_sendNote = std::move(note);
    emit sendNoteChanged();
}

LessonPlayerModel::~LessonPlayerModel()
{
    m_player->stop();
}

bool LessonPlayerModel::newestFirst() const
{
    return QSettings().value(QStringLiteral("lessonCommentsNewestFirst"), false).toBool();
}

void LessonPlayerModel::start()
{
    m_active = true;
    const quint64 run = ++m_run;
    Lumera::launch(load(run), "student lesson");
}

void LessonPlayerModel::stop()
{
    m_active = false;
    ++m_run;
    m_player->pause();
}

void LessonPlayerModel::retryVideo()
{
    Lumera::launch(loadVideo(++m_videoRun), "student lesson video");
}

void LessonPlayerModel::setVideo(Video state, const QString &error)
{
    m_video = state;
    m_videoError = state == Video::failed ? error : QString();
    emit videoChanged();
}

void LessonPlayerModel::clearVideo()
{
    m_player->stop();
    m_player->setSource(QUrl());
    m_videoUrl = QUrl();
    setVideo(Video::none);
}

QCoro::Task<void> LessonPlayerModel::load(quint64 run)
{
    QPointer<LessonPlayerModel> self(this);
    m_loading = true;
    emit contentChanged();

    bool contentLoaded = false;
    try {
        Api::LessonDetail detail = co_await Api::lessonDetail(m_lesson.id, m_token);
        if (!self || run != m_run)
            co_return;
        m_title = detail.title;
        m_blocks = std::move(detail.blocks);
        contentLoaded = true;
    } catch (...) {
        if (!self || run != m_run)
            co_return;
    }
    m_loading = false;
    emit contentChanged();

    co_await loadVideo(++m_videoRun);
    if (!self || run != m_run)
        co_return;

    const std::optional<QString> threadId = co_await Api::lessonThreadId(m_lesson.id, m_token);
    if (!self || run != m_run)
        co_return;
    if (threadId) {
        m_threadId = threadId;
        emit commentsChanged();
        auto comments = co_await Api::threadCommentsChecked(*threadId, m_token, newestFirst());
        if (!self || run != m_run)
            co_return;
        // A failed fetch keeps what was shown and says so; it is no empty thread.
        m_commentsFailed = !comments;
        if (comments)
            m_comments = std::move(*comments);
        emit commentsChanged();
    }

    // A lesson counts as completed only once its content has been shown.
    if (contentLoaded) {
        const bool recorded = co_await Api::completeLesson(m_lesson.id, m_userId, m_token);
        if (!self)
            co_return;
        emit completionSent(recorded);
    }
    if (run == m_run)
        emit runFinished();
}

QCoro::Task<void> LessonPlayerModel::loadVideo(quint64 videoRun)
{
    QPointer<LessonPlayerModel> self(this);
    clearVideo();

    std::optional<QUrl> url;
    try {
        url = co_await Api::lessonVideo(m_lesson.id, m_token);
    } catch (...) {
        url.reset();
    }
    if (!self || videoRun != m_videoRun)
        co_return;
    if (!url || !url->isValid())
        co_return;

    m_videoUrl = *url;
    setVideo(Video::loading);
    m_player->setSource(*url);

    QElapsedTimer clock;
    clock.start();
    while (!decided(*m_player) && clock.elapsed() < kOpenTimeoutMs) {
        co_await Lumera::nextSignal(m_player, &QMediaPlayer::mediaStatusChanged, std::chrono::milliseconds(250));
        if (!self || videoRun != m_videoRun)
            co_return;
    }

    if (decided(*m_player) && playable(*m_player)) {
        setVideo(Video::ready);
        // A screen that has gone away never starts playing.
        if (m_active)
            m_player->play();
        co_return;
    }
    // The desktop's media framework reports a stream it cannot read (no
    // demuxer or decoder for it) as a format or resource error.
    const QMediaPlayer::Error error = m_player->error();
    QString text;
    if (!decided(*m_player))
        text = QStringLiteral("Видео не отвечает. Попробуйте ещё раз.");
    else if (error == QMediaPlayer::NoError || error == QMediaPlayer::FormatError
             || error == QMediaPlayer::ResourceError)
        text = unsupportedText();
    else
        text = m_player->errorString().isEmpty() ? QStringLiteral("Видео недоступно") : m_player->errorString();
    m_player->setSource(QUrl());
    setVideo(Video::failed, text);
}

} // namespace Student
