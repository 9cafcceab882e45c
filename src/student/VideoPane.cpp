#include "student/VideoPane.h"

#include "student/StudentLogic.h"
#include "ui/IconRegistry.h"
#include "ui/Spinner.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QStyleOptionSlider>
#include <QStyle>
#include <QVBoxLayout>

namespace Student {

namespace {
// How long a recording's pane keeps its engine while paused (ms).
int g_pausedHold = 30000;
} // namespace

namespace {
// The seek bar: a thin rounded track, the part played filled, a round knob.
// A click on the track moves the knob there (and keeps it for a drag), as a
// seek bar should; a plain slider only steps a page towards the click. It
// paints itself: the platform's style keeps pixmaps of each slider's look in
// a cache, a new set for every slider made.
class SeekSlider : public QSlider {
public:
    SeekSlider(bool onDarkBar, QWidget *parent) : QSlider(Qt::Horizontal, parent), m_onDarkBar(onDarkBar) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && maximum() > minimum()) {
            QStyleOptionSlider option;
            initStyleOption(&option);
            const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
            if (!handle.contains(event->position().toPoint())) {
                const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
                const int span = std::max(1, groove.width() - handle.width());
                const int x = qRound(event->position().x()) - groove.x() - handle.width() / 2;
                const int value = QStyle::sliderValueFromPosition(minimum(), maximum(), std::clamp(x, 0, span), span,
                                                                  option.upsideDown);
                setSliderPosition(value);
                emit sliderMoved(value);
            }
        }
        QSlider::mousePressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const QColor accent = m_onDarkBar ? QColor(Qt::white) : Ui::Theme::brand();
        const QColor track = m_onDarkBar ? QColor(255, 255, 255, 77) : Ui::Theme::tertiaryFill();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        constexpr qreal kTrack = 4;
        const QRectF line(groove.left(), groove.center().y() + 0.5 - kTrack / 2, groove.width(), kTrack);
        p.setBrush(track);
        p.drawRoundedRect(line, kTrack / 2, kTrack / 2);
        const qreal knobX = handle.center().x() + 0.5;
        if (maximum() > minimum() && knobX > line.left()) {
            p.setBrush(accent);
            p.drawRoundedRect(QRectF(line.left(), line.top(), knobX - line.left(), kTrack), kTrack / 2, kTrack / 2);
        }
        const qreal knob = isSliderDown() ? 14 : 12;
        QRectF disc(0, 0, knob, knob);
        disc.moveCenter(QPointF(knobX, line.center().y()));
        p.setBrush(isEnabled() ? accent : track);
        p.drawEllipse(disc);
        Ui::paintFocusRing(p, this, QRectF(rect()), 4);
    }

private:
    bool m_onDarkBar;
};
} // namespace

VideoPicture::VideoPicture(QWidget *parent) : QWidget(parent), m_spinner(new Ui::Spinner(32, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Every pixel is painted: the frame, and black around it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_spinner->setColor(QColor(255, 255, 255, 200));
    m_spinner->hide();
}

void VideoPicture::follow(Platform::MediaPlayer *player)
{
    if (m_player == player)
        return;
    if (m_player) {
        disconnect(m_player, nullptr, this, nullptr);
        m_player->setFrameSize(QSize());
    }
    m_player = player;
    if (player) {
        // The player renders on its own thread as fast as the video goes and
        // hands over the newest image; a busy GUI thread skips frames rather
        // than queueing them up.
        connect(player, &Platform::MediaPlayer::frameReady, this, &VideoPicture::takeFrame);
        connect(player, &Platform::MediaPlayer::videoSizeChanged, this, [this](QSize size) {
            if (setShape(size))
                update();
        });
        connect(player, &Platform::MediaPlayer::stateChanged, this, &VideoPicture::renderWaiting);
        player->setFrameSize(frameBox());
        if (!player->videoSize().isEmpty())
            setShape(player->videoSize());
        if (!player->frame().isNull())
            takeFrame();
    }
    renderWaiting();
}

void VideoPicture::takeFrame()
{
    if (!m_player)
        return;
    m_image = m_player->frame();
    if (m_image.isNull())
        return;
    ++m_shown;
    update(pictureRect());
    emit frameShown();
}

void VideoPicture::renderWaiting()
{
    // From the first moment of a load, and while the stream waits for its data.
    const bool waiting = m_player
                         && (m_player->state() == Platform::MediaPlayer::State::buffering
                             || m_player->state() == Platform::MediaPlayer::State::loading);
    m_spinner->setVisible(waiting);
    m_spinner->setRunning(waiting);
    if (waiting) {
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
        m_spinner->raise();
    }
}

bool VideoPicture::showsBuffering() const
{
    return !m_spinner->isHidden() && m_spinner->isRunning();
}

QSize VideoPicture::frameBox() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void VideoPicture::tellBox()
{
    // The frames come at the size the picture is drawn: the widget in device
    // pixels. The frame shown (a paused video's stays for good) is rendered
    // again for a new size, rather than drawn scaled from the old one.
    if (m_player)
        m_player->setFrameSize(frameBox());
}

void VideoPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    tellBox();
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void VideoPicture::clear()
{
    m_image = QImage();
    m_shown = 0;
    setShape(QSize(16, 9));
    update();
}

QRect VideoPicture::pictureRect() const
{
    const QSize fitted = m_shape.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

bool VideoPicture::setShape(QSize shape)
{
    if (shape == m_shape || shape.isEmpty())
        return false;
    m_shape = shape;
    updateGeometry();
    emit shapeChanged();
    return true;
}

void VideoPicture::setMaximumShapeHeight(int height)
{
    m_maxHeight = height;
    updateGeometry();
}

int VideoPicture::heightForWidth(int width) const
{
    return int(std::min<qint64>(m_maxHeight, qint64(width) * m_shape.height() / m_shape.width()));
}

QSize VideoPicture::sizeHint() const
{
    return {640, heightForWidth(640)};
}

QSize VideoPicture::minimumSizeHint() const
{
    return {0, 0};
}

void VideoPicture::paintEvent(QPaintEvent *event)
{
    tellBox(); // the screen (and its pixel ratio) may have changed
    QPainter p(this);
    const QRect target = pictureRect();
    // The bands beside or above the frame, and the whole while blank.
    const QRegion bands = QRegion(event->rect()) - (m_image.isNull() ? QRegion() : QRegion(target));
    for (const QRect &band : bands)
        p.fillRect(band, Qt::black);
    if (m_image.isNull() || !event->rect().intersects(target))
        return;
    // Rendered at the size drawn; scaled here only when the widget changed
    // size since (until the next frame comes at the new size).
    if (m_image.size() != (QSizeF(target.size()) * devicePixelRatioF()).toSize())
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
}

namespace {
constexpr int kControlIconSize = 22;

// The play and mute buttons: an icon alone, lit a little under the pointer.
// On the video's dark bar the light stays dark, so the white icons keep
// their contrast; on a recording's light bar it is the kit's quiet fill.
QPushButton *controlButton(bool onDarkBar, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIconSize(QSize(kControlIconSize, kControlIconSize));
    Ui::ButtonLook look;
    look.radius = 6;
    look.padding = {3, 3, 3, 3};
    look.hoverFill = onDarkBar ? QColor(58, 58, 66) : Ui::Theme::tertiaryFill();
    look.pressedFill = onDarkBar ? QColor(72, 72, 80) : Ui::Theme::secondaryFill();
    Ui::setButtonLook(button, look);
    return button;
}
} // namespace

PictureLender::PictureLender(QWidget *parent) : QWidget(parent), m_picture(new VideoPicture(this))
{
    hide();
    m_picture->hide();
}

VideoPicture *PictureLender::lend(VideoPane *pane)
{
    if (m_borrower && m_borrower != pane)
        m_borrower->releasePicture();
    m_borrower = pane;
    // Blank, in the usual shape, until the new video tells its own: the last
    // frame of the lesson before never shows in this one.
    m_picture->clear();
    return m_picture;
}

void PictureLender::takeBack(VideoPane *pane)
{
    if (m_borrower != pane)
        return;
    m_borrower = nullptr;
    m_picture->follow(nullptr);
    m_picture->hide();
    m_picture->setParent(this);
    // The last frame goes with the lesson: nothing of it stays held.
    m_picture->clear();
}

VideoPane::VideoPane(Platform::MediaPlayer *player, bool withPicture, QWidget *parent, PictureLender *pictures)
    : QWidget(parent), m_player(player), m_lender(withPicture ? pictures : nullptr), m_withPicture(withPicture)
{
    using Platform::MediaPlayer;
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    if (withPicture) {
        m_video = m_lender ? m_lender->lend(this) : new VideoPicture(this);
        root->addWidget(m_video, 1);
        m_video->show();
        m_video->follow(m_player);
        connect(m_video, &VideoPicture::shapeChanged, this, &VideoPane::pictureShapeChanged);
    }

    auto *bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    QPalette barPal = bar->palette();
    barPal.setColor(QPalette::Window, withPicture ? QColor(20, 20, 24) : Ui::Theme::quaternaryFill());
    bar->setPalette(barPal);
    auto *controls = new QHBoxLayout(bar);
    controls->setContentsMargins(10, 6, 10, 6);
    controls->setSpacing(8);
    m_play = controlButton(withPicture, bar);
    m_play->setAccessibleName(QStringLiteral("Воспроизвести"));
    controls->addWidget(m_play);
    m_seek = new SeekSlider(withPicture, bar);
    m_seek->setRange(0, 0);
    m_seek->setAccessibleName(QStringLiteral("Позиция"));
    controls->addWidget(m_seek, 1);
    m_time = new QLabel(bar);
    m_time->setTextFormat(Qt::PlainText);
    m_time->setFont(Ui::Theme::monospacedDigits(Ui::Theme::font(Ui::TextStyle::caption)));
    QPalette timePal = m_time->palette();
    timePal.setColor(QPalette::WindowText, withPicture ? QColor(Qt::white) : Ui::Theme::secondaryText());
    m_time->setPalette(timePal);
    controls->addWidget(m_time);
    m_mute = controlButton(withPicture, bar);
    m_mute->setAccessibleName(QStringLiteral("Без звука"));
    controls->addWidget(m_mute);
    root->addWidget(bar);
    m_bar = bar;

    connect(m_play, &QPushButton::clicked, this, &VideoPane::togglePlay);
    connect(m_mute, &QPushButton::clicked, this, &VideoPane::toggleMute);
    connect(m_seek, &QSlider::sliderMoved, this, &VideoPane::seekTo);
    connect(m_seek, &QSlider::sliderReleased, this, [this] { seekTo(m_seek->value()); });
    if (m_player) {
        connect(m_player, &MediaPlayer::stateChanged, this, &VideoPane::renderState);
        connect(m_player, &MediaPlayer::stateChanged, this, &VideoPane::renderPosition);
        connect(m_player, &MediaPlayer::positionChanged, this, [this](qint64 position) {
            if (m_player && m_player->isPlaying())
                m_chosen = position;
            renderPosition();
        });
        connect(m_player, &MediaPlayer::durationChanged, this, &VideoPane::renderPosition);
        connect(m_player, &MediaPlayer::mutedChanged, this, &VideoPane::renderState);
    }
    m_mute->setEnabled(m_player != nullptr);
    renderState();
    renderPosition();
}

VideoPane::~VideoPane()
{
    releasePicture();
}

void VideoPane::releasePicture()
{
    if (!m_lender || !m_video)
        return;
    disconnect(m_video, nullptr, this, nullptr);
    VideoPicture *picture = std::exchange(m_video, nullptr);
    layout()->removeWidget(picture);
    m_lender->takeBack(this);
}

void VideoPane::setMaximumPictureHeight(int height)
{
    if (m_video)
        m_video->setMaximumShapeHeight(std::max(0, height - m_bar->sizeHint().height()));
}

void VideoPane::openOnPlay(const QUrl &source)
{
    m_source = source;
    if (!m_player)
        return;
    using State = Platform::MediaPlayer::State;
    // Paused a while, the engine goes too; ▶ opens it again where she paused.
    m_letGo = new QTimer(this);
    m_letGo->setSingleShot(true);
    connect(m_letGo, &QTimer::timeout, this, [this] {
        if (m_player && m_player->state() == State::paused)
            m_player->unload();
    });
    connect(m_player, &Platform::MediaPlayer::stateChanged, this, [this](State state) {
        if (state == State::paused)
            m_letGo->start(g_pausedHold);
        else
            m_letGo->stop();
        if (state != State::ended)
            return;
        // Played to its end, the engine goes (once the end has been shown).
        QTimer::singleShot(0, this, [this] {
            if (!m_player || m_player->state() != State::ended)
                return;
            m_atEnd = true;
            m_player->unload();
        });
    });
}

void VideoPane::setPausedHold(int ms)
{
    g_pausedHold = std::max(0, ms);
}

bool VideoPane::opensOnPlay() const
{
    return !m_source.isEmpty() && m_player && m_player->state() == Platform::MediaPlayer::State::idle;
}

void VideoPane::setKnownLength(qint64 length)
{
    m_knownLength = std::max<qint64>(0, length);
    renderPosition();
}

QString VideoPane::timeText() const
{
    return m_time->text();
}

bool VideoPane::failed() const
{
    return m_player && m_player->state() == Platform::MediaPlayer::State::failed;
}

void VideoPane::seekTo(qint64 position)
{
    if (!m_player)
        return;
    m_chosen = position;
    m_atEnd = false;
    if (!failed() && !opensOnPlay())
        m_player->seek(position);
    renderPosition();
}

bool VideoPane::showsPlaying() const
{
    // A player that failed or reached the end plays nothing: its button offers ▶.
    return m_player && m_player->isPlaying();
}

void VideoPane::togglePlay()
{
    if (!m_player)
        return;
    if (opensOnPlay()) {
        if (std::exchange(m_atEnd, false))
            m_chosen = 0;
        m_player->load(m_source, m_chosen);
        m_player->play();
        return;
    }
    if (failed()) {
        // A stream that failed (a dropped connection, a server that refused)
        // is loaded afresh and goes on from where she was.
        m_player->reload(m_chosen);
        m_player->play();
        return;
    }
    if (showsPlaying())
        m_player->pause();
    else
        m_player->play();
}

void VideoPane::toggleMute()
{
    if (m_player)
        m_player->setMuted(!m_player->isMuted());
}

void VideoPane::renderState()
{
    const bool playing = showsPlaying();
    const bool muted = m_player && m_player->isMuted();
    const QString playSymbol = playing ? QStringLiteral("pause.circle.fill") : QStringLiteral("play.circle.fill");
    const QString muteSymbol = muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill");
    // An icon is made only when it changes: each new one is painted anew.
    if (std::exchange(m_playSymbol, playSymbol) != playSymbol)
        m_play->setIcon(Ui::Icons::icon(playSymbol, m_withPicture ? QColor(Qt::white) : Ui::Theme::brand(),
                                        kControlIconSize));
    m_play->setAccessibleName(playing ? QStringLiteral("Пауза") : QStringLiteral("Воспроизвести"));
    if (std::exchange(m_muteSymbol, muteSymbol) != muteSymbol)
        m_mute->setIcon(Ui::Icons::icon(muteSymbol, m_withPicture ? QColor(Qt::white) : Ui::Theme::secondaryText(),
                                        kControlIconSize));
    m_mute->setAccessibleName(muted ? QStringLiteral("Включить звук") : QStringLiteral("Без звука"));
}

void VideoPane::renderPosition()
{
    // A recording's length as the decoder first estimates it can fall short of
    // where it really ends: the longer of the two is its length, and at its end
    // both sides read it.
    if (!m_player)
        return;
    qint64 position = std::max<qint64>(0, m_player->position());
    const qint64 reported = m_player->duration() > 0 ? m_player->duration() : m_knownLength;
    // Without its engine, a recording stands where she put it, or at its end.
    if (opensOnPlay())
        position = m_atEnd ? std::max(position, reported) : m_chosen;
    const qint64 duration = std::max<qint64>(reported, position);
    const auto state = m_player->state();
    if (state == Platform::MediaPlayer::State::ended || (opensOnPlay() && m_atEnd))
        position = duration;
    else if (state == Platform::MediaPlayer::State::failed)
        position = std::min(m_chosen, duration > 0 ? duration : m_chosen);
    if (!m_seek->isSliderDown()) {
        m_seek->setRange(0, int(std::min<qint64>(duration, INT_MAX)));
        m_seek->setValue(int(std::min<qint64>(position, INT_MAX)));
    }
    m_time->setText(playerTime(position) + QStringLiteral(" / ") + playerTime(duration));
}

} // namespace Student
