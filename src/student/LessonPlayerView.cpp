#include "student/LessonPlayerView.h"

#include "student/AssignmentsSection.h"
#include "student/BlockViews.h"
#include "student/CommentsSection.h"
#include "student/PendingLayout.h"
#include "student/VideoPane.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"
#include "ui/Looks.h"
#include "ui/StyledLooks.h"

#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Student {

namespace {
constexpr int kColumnMaxWidth = 760;
}

LessonPlayerView::LessonPlayerView(const Models::ClientLesson &lesson, const QString &token, const QString &userId,
                                   Outbox *outbox, QWidget *parent, PictureLender *pictures)
    : GradientPage(parent), m_model(new LessonPlayerModel(lesson, token, userId, outbox, this))
{
    auto *scroll = Ui::pageScrollArea(this);

    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto *pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(24, 24, 24, 24);
    auto *column = new QWidget(page);
    column->setMaximumWidth(kColumnMaxWidth);
    pageRow->addWidget(column, 1);
    pageRow->addStretch(0);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(18);
    scroll->setWidget(page);

    m_header = plainLabel(lesson.title, Ui::Theme::systemFont(24, QFont::Bold), Ui::Theme::primaryText(), column);
    m_header->setWordWrap(true);
    col->addWidget(m_header);

    m_spinner = new Ui::Spinner(24, column);
    m_spinner->setRunning(true);
    m_spinnerBox = new QWidget(column);
    auto *spinnerLayout = new QHBoxLayout(m_spinnerBox);
    spinnerLayout->setContentsMargins(40, 40, 40, 40);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    col->addWidget(m_spinnerBox);

    m_body = new QWidget(column);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(18);
    col->addWidget(m_body);
    col->addStretch(1);

    // The video area: the player, or the error box, or (while the video is
    // being decided) nothing, in one place as high as the player.
    m_videoArea = new QWidget(m_body);
    m_videoLayout = new QStackedLayout(m_videoArea);
    m_videoLayout->setContentsMargins(0, 0, 0, 0);
    m_videoWait = new QWidget(m_videoArea);
    // From the first moment of the load the place says it is loading.
    auto *waitLayout = new QVBoxLayout(m_videoWait);
    waitLayout->setContentsMargins(40, 40, 40, 40);
    m_videoSpinner = new Ui::Spinner(32, m_videoWait);
    waitLayout->addWidget(m_videoSpinner, 0, Qt::AlignCenter);
    m_videoLayout->addWidget(m_videoWait);
    auto *videoLayout = m_videoLayout;
    // The player at its own height at the top of the place (which an error
    // box taller than the player, on a narrow page, makes higher).
    m_paneHolder = new QWidget(m_videoArea);
    auto *holder = new QVBoxLayout(m_paneHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    m_videoPane = new VideoPane(m_model->player(), true, m_paneHolder, pictures);
    m_videoPane->setMaximumPictureHeight(380);
    holder->addWidget(m_videoPane);
    holder->addStretch(1);
    videoLayout->addWidget(m_paneHolder);
    m_errorBox = new RoundedBox(12, Ui::Theme::withAlpha(Ui::Theme::quaternaryText(), 0.3), QColor(), m_videoArea);
    auto *err = new QVBoxLayout(m_errorBox);
    err->setContentsMargins(30, 30, 30, 30);
    err->setSpacing(8);
    err->addStretch(1);
    err->addWidget(new SymbolLabel(QStringLiteral("video.slash"), 28, Ui::Theme::secondaryText(), m_errorBox), 0,
                   Qt::AlignHCenter);
    QLabel *failed = plainLabel(QStringLiteral("Видео не загрузилось"),
                                Ui::Theme::font(Ui::TextStyle::callout, QFont::Medium), Ui::Theme::primaryText(),
                                m_errorBox);
    err->addWidget(failed, 0, Qt::AlignHCenter);
    m_errorText = plainLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText(), m_errorBox);
    m_errorText->setAlignment(Qt::AlignHCenter);
    m_errorText->setWordWrap(true);
    err->addWidget(m_errorText);
    m_retry = new QPushButton(QStringLiteral("Повторить"), m_errorBox);
    Ui::setButtonRole(m_retry, Ui::ButtonRole::bordered);
    err->addWidget(m_retry, 0, Qt::AlignHCenter);
    err->addStretch(1);
    videoLayout->addWidget(m_errorBox);
    body->addWidget(m_videoArea);

    m_blocksHost = new QWidget(m_body);
    m_blocksLayout = new QVBoxLayout(m_blocksHost);
    m_blocksLayout->setContentsMargins(0, 0, 0, 0);
    m_blocksLayout->setSpacing(18);
    body->addWidget(m_blocksHost);

    m_emptyNote = plainLabel(QStringLiteral("В этом уроке пока нет контента."), Ui::Theme::font(Ui::TextStyle::body),
                             Ui::Theme::secondaryText(), m_body);
    m_emptyNote->setContentsMargins(0, 20, 0, 20);
    body->addWidget(m_emptyNote);

    m_extras = new QVBoxLayout;
    m_extras->setSpacing(18);
    body->addLayout(m_extras);
    m_assignments = new AssignmentsSection(m_model->lesson().id, m_model->token(), m_body);
    m_extras->addWidget(m_assignments);
    m_comments = new CommentsSection(m_model, m_body);
    body->addWidget(m_comments);

    connect(m_retry, &QPushButton::clicked, this, [this] {
        // The button goes with the error box: a focus left on it would move
        // to the next field down the page, and the page would scroll there.
        if (m_retry->hasFocus()) {
            m_retry->clearFocus();
            m_focusToVideo = true;
        }
        m_model->retryVideo();
    });
    connect(m_model, &LessonPlayerModel::contentChanged, this, &LessonPlayerView::renderContent);
    connect(m_model, &LessonPlayerModel::videoChanged, this, &LessonPlayerView::renderVideo);
    // The comment thread and the homework block render first (connected
    // before); the page is then laid out before it paints.
    connect(m_model, &LessonPlayerModel::commentsChanged, this, &LessonPlayerView::layOut);
    connect(m_assignments, &AssignmentsSection::loadedChanged, this, &LessonPlayerView::layOut);
    connect(m_videoPane, &VideoPane::pictureShapeChanged, this, &LessonPlayerView::layOut);
    renderContent();
    renderVideo();
}

LessonPlayerView::~LessonPlayerView()
{
    // While the player is still there to let go of it.
    m_videoPane->releasePicture();
}

bool LessonPlayerView::showsSpinner() const
{
    return !m_spinnerBox->isHidden() && m_spinner->isRunning();
}

bool LessonPlayerView::showsVideoSpinner() const
{
    return m_videoArea->isVisible() && m_videoLayout->currentWidget() == m_videoWait && m_videoSpinner->isRunning();
}

QString LessonPlayerView::errorText() const
{
    return m_errorText->text();
}

void LessonPlayerView::showEvent(QShowEvent *event)
{
    GradientPage::showEvent(event);
    if (!event->spontaneous())
        m_model->start();
}

void LessonPlayerView::hideEvent(QHideEvent *event)
{
    GradientPage::hideEvent(event);
    if (!event->spontaneous())
        m_model->stop();
}

void LessonPlayerView::renderContent()
{
    m_header->setText(m_model->headerTitle());
    const bool loading = m_model->loading();
    m_spinnerBox->setVisible(loading);
    m_spinner->setRunning(loading);
    m_body->setVisible(!loading);
    if (loading) {
        layOut();
        return;
    }
    for (QWidget *view : std::as_const(m_blockViews)) {
        m_blocksLayout->removeWidget(view);
        view->hide();
        view->deleteLater();
    }
    m_blockViews.clear();
    for (const Api::LessonBlock &block : m_model->blocks())
        if (QWidget *view = blockView(block, m_blocksHost)) {
            m_blocksLayout->addWidget(view);
            m_blockViews.append(view);
        }
    m_blocksHost->setVisible(!m_blockViews.isEmpty());
    renderVideo();
}

void LessonPlayerView::renderVideo()
{
    using Video = LessonPlayerModel::Video;
    const Video state = m_model->video();
    m_videoLayout->setCurrentWidget(state == Video::ready    ? m_paneHolder
                                    : state == Video::failed ? m_errorBox
                                                             : m_videoWait);
    m_videoSpinner->setRunning(state != Video::ready && state != Video::failed);
    if (state == Video::ready && std::exchange(m_focusToVideo, false))
        m_videoPane->playButton()->setFocus(Qt::OtherFocusReason);
    else if (state == Video::failed && std::exchange(m_focusToVideo, false))
        m_retry->setFocus(Qt::OtherFocusReason);
    m_errorText->setText(m_model->videoError());
    m_videoArea->setVisible(m_model->keepsVideoPlace());
    m_emptyNote->setVisible(m_model->showsEmptyNote());
    layOut();
}

void LessonPlayerView::layOut()
{
    // A page on screen paints each of its states laid out: two control bars,
    // a comment box twice or a text cut through never show while the parts
    // that came or went wait for their places.
    layOutPending(this);
}

} // namespace Student
