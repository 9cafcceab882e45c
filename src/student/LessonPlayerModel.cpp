#include "student/LessonPlayerModel.h"

#include "api/StudentLearning.h"
#include "base/Launch.h"
#include "base/PercentEncoding.h"
#include "base/SignalWait.h"
#include "platform/MediaPlayer.h"
#include "student/CommentThread.h"
#include "api/WriteCheck.h"
#include "base/Clock.h"
#include "student/Outbox.h"


#include <QPointer>
#include <algorithm>
#include <QSettings>
#include <chrono>

namespace Student {

LessonPlayerModel::LessonPlayerModel(Models::ClientLesson lesson, QString token, QString userId, Outbox *outbox,
                                     QObject *parent)
    : QObject(parent), m_lesson(std::move(lesson)), m_token(std::move(token)), m_userId(std::move(userId)),
      m_outbox(outbox ? outbox : new Outbox(this)),
      m_player(new Platform::MediaPlayer(Platform::MediaPlayer::Kind::video, this))
{
    // A stream that fails once it plays (a cut, a server gone) says so in
    // the video's place, as a load that failed does.
    connect(m_player, &Platform::MediaPlayer::failed, this, [this](const QString &text) {
        if (m_video == Video::ready)
            setVideo(Video::failed, text);
    });
    connect(m_outbox, &Outbox::lessonChanged, this, &LessonPlayerModel::outboxChanged);
    connect(m_outbox, &Outbox::commentsFetched, this,
            [this](const QString &lessonId, const QList<Api::LessonComment> &comments) {
                if (lessonId != m_lesson.id)
                    return;
                m_comments = comments;
                m_commentsFailed = false;
                showComments();
            });
    connect(m_outbox, &Outbox::commentListed, this, [this](const QString &lessonId) {
        if (lessonId == m_lesson.id)
            emit commentListed();
    });
    connect(m_outbox, &Outbox::commentReturned, this, [this](const QString &lessonId) {
        // Given back once the thread is there to place an answer under its comment.
        if (lessonId == m_lesson.id && m_threadId)
            emit commentReturned();
    });
    m_wasSending = sending();
    for (const Api::LessonComment &c : m_outbox->pendingComments(m_lesson.id)) {
        m_shownComments.append(c);
        m_pendingShown << c.id;
    }
    refreshSendNote();
}

bool LessonPlayerModel::sending() const
{
    return m_outbox && m_outbox->sendingComment(m_lesson.id);
}

bool LessonPlayerModel::isUnconfirmed(const QString &commentId) const
{
    return m_outbox && m_outbox->isUnconfirmed(commentId);
}

std::optional<QString> LessonPlayerModel::answeredName(const Api::LessonComment &comment) const
{
    if (std::optional<QString> name = parentAuthor(m_shownComments, comment.parentId))
        return name;
    if (!comment.parentId || !m_outbox)
        return std::nullopt;
    const QString known = m_outbox->answeredName(comment.id);
    return known.isEmpty() ? std::nullopt : std::optional<QString>(known);
}

std::optional<LessonPlayerModel::ReturnedComment> LessonPlayerModel::takeReturnedComment()
{
    if (!m_outbox)
        return std::nullopt;
    const std::optional<Outbox::Returned> returned = m_outbox->takeReturnedComment(m_lesson.id);
    if (!returned)
        return std::nullopt;
    m_failure = QStringLiteral("Не удалось отправить комментарий: ") + returned->error;
    refreshSendNote();
    return ReturnedComment{returned->text, returned->parentId};
}

void LessonPlayerModel::keepUnsent(std::optional<QString> text, std::optional<QString> parentId)
{
    m_unsentText = std::move(text);
    m_unsentParent = std::move(parentId);
}

void LessonPlayerModel::outboxChanged(const QString &lessonId)
{
    if (lessonId != m_lesson.id)
        return;
    // The thread is rebuilt only when her comments on their way changed.
    QStringList pending;
    for (const Api::LessonComment &c : m_outbox->pendingComments(m_lesson.id))
        pending << c.id;
    if (pending != m_pendingShown && !m_listing)
        showComments();
    refreshSendNote();
    const bool now = sending();
    if (now != m_wasSending) {
        m_wasSending = now;
        emit sendingChanged(now);
    }
}

void LessonPlayerModel::showComments()
{
    if (m_outbox && !m_listing) {
        // Shown once, below, not again on the outbox's word.
        m_listing = true;
        m_outbox->commentsListed(m_lesson.id, m_comments);
        m_listing = false;
    }
    m_shownComments = m_comments;
    m_pendingShown.clear();
    if (m_outbox)
        for (const Api::LessonComment &c : m_outbox->pendingComments(m_lesson.id)) {
            m_shownComments.append(c);
            m_pendingShown << c.id;
        }
    emit commentsChanged();
}

bool LessonPlayerModel::awaitsCheck() const
{
    return m_outbox && m_outbox->checkingLesson(m_lesson.id);
}

void LessonPlayerModel::refreshSendNote()
{
    if (m_outbox && m_outbox->checkingLesson(m_lesson.id))
        setSendNote(Api::kUnconfirmedText);
    else
        setSendNote(m_failure);
}

void LessonPlayerModel::setNewestFirst(bool newestFirst)
{
    QSettings().setValue(QStringLiteral("lessonCommentsNewestFirst"), newestFirst);
    emit commentsChanged();
}

QCoro::Task<bool> LessonPlayerModel::sendComment(QString text, std::optional<QString> parentId)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !m_threadId || !m_outbox)
        co_return false;
    if (sending()) {
        Api::recheckWrites(); // a press while the last one is unknown checks it now
        co_return false;
    }
    QPointer<LessonPlayerModel> self(this);
    m_failure.reset();
    refreshSendNote();
    QSet<QString> known;
    for (const Api::LessonComment &c : std::as_const(m_comments))
        known.insert(c.id);
    // Started, then awaited: the outbox owns the send, which goes on when
    // this screen is gone.
    auto sendingTask = m_outbox->sendComment(m_lesson.id, *m_threadId, trimmed, parentId,
                                             parentAuthor(m_shownComments, parentId).value_or(QString()), m_token,
                                             known);
    const Api::WriteResult result = co_await std::move(sendingTask);
    if (!self)
        co_return result.sent;
    if (!result.sent)
        m_failure = result.failureText(QStringLiteral("Не удалось отправить комментарий: "));
    refreshSendNote();
    co_return result.sent;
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
    self->showComments();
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
    // Going with a sign-out, her comment that did not go stays hers (the
    // outbox keeps it only then). The player's engine goes down off this
    // thread.
    if (m_unsentText && m_outbox)
        m_outbox->keepUnsentComment(m_lesson.id, *m_unsentText, m_unsentParent);
}

bool LessonPlayerModel::keepsVideoPlace() const
{
    if (m_video != Video::none)
        return true;
    return m_videoStep && std::any_of(m_blocks.begin(), m_blocks.end(), [](const Api::LessonBlock &block) {
               return block.type == QLatin1String("video");
           });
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
    m_player->unload();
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
    // The video is looked up next: its place is kept from the first paint of the content on.
    m_videoStep = true;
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
        showComments();
        // A comment of hers that came back while no screen of this lesson was open.
        emit commentReturned();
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
    m_videoStep = true;
    clearVideo();

    std::optional<QUrl> url;
    try {
        url = co_await Api::lessonVideo(m_lesson.id, m_token);
    } catch (...) {
        url.reset();
    }
    if (!self || videoRun != m_videoRun)
        co_return;
    if (!url || !url->isValid()) {
        // No video after all: its place goes.
        m_videoStep = false;
        emit videoChanged();
        co_return;
    }
    m_videoStep = false;

    m_videoUrl = *url;
    setVideo(Video::loading);
    // It opens paused: it plays once it is known to be playable, and only
    // while the screen is there.
    m_player->pause();
    m_player->load(*url);
    while (m_player->state() == Platform::MediaPlayer::State::loading) {
        co_await Lumera::nextSignal(m_player, &Platform::MediaPlayer::stateChanged, std::chrono::milliseconds(250));
        if (!self || videoRun != m_videoRun)
            co_return;
    }
    if (m_player->state() != Platform::MediaPlayer::State::failed) {
        setVideo(Video::ready);
        // A screen that has gone away never starts playing.
        if (m_active)
            m_player->play();
        co_return;
    }
    setVideo(Video::failed, m_player->failureText());
}

} // namespace Student
