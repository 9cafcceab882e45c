#include "student/VideoPane.h"

#include "student/StudentLogic.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace Student {

namespace {
// A click on the track moves the handle there (and keeps it for a drag), as a
// seek bar should; a plain slider only steps a page towards the click.
class SeekSlider : public QSlider {
public:
    using QSlider::QSlider;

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
};
} // namespace

VideoPane::VideoPane(QMediaPlayer *player, QAudioOutput *audio, bool withPicture, QWidget *parent)
    : QWidget(parent), m_player(player), m_audio(audio)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    if (withPicture) {
        m_video = new QVideoWidget(this);
        m_video->setAspectRatioMode(Qt::KeepAspectRatio);
        QPalette pal = m_video->palette();
        pal.setColor(QPalette::Window, Qt::black);
        m_video->setPalette(pal);
        m_video->setAutoFillBackground(true);
        root->addWidget(m_video, 1);
        m_player->setVideoOutput(m_video);
    }
    if (m_audio)
        m_player->setAudioOutput(m_audio);

    auto *bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    QPalette barPal = bar->palette();
    barPal.setColor(QPalette::Window, withPicture ? QColor(20, 20, 24) : Ui::Theme::quaternaryFill());
    bar->setPalette(barPal);
    auto *controls = new QHBoxLayout(bar);
    controls->setContentsMargins(10, 6, 10, 6);
    controls->setSpacing(8);
    m_play = new QToolButton(bar);
    m_play->setAutoRaise(true);
    m_play->setAccessibleName(QStringLiteral("Воспроизвести"));
    controls->addWidget(m_play);
    m_seek = new SeekSlider(Qt::Horizontal, bar);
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
    m_mute = new QToolButton(bar);
    m_mute->setAutoRaise(true);
    m_mute->setAccessibleName(QStringLiteral("Без звука"));
    m_mute->setEnabled(m_audio != nullptr);
    controls->addWidget(m_mute);
    if (withPicture) {
        // Under the pointer the buttons light up a little on the dark bar,
        // never to a white panel that would swallow their white icons.
        for (QToolButton *button : {m_play, m_mute}) {
            QPalette pal = button->palette();
            pal.setColor(QPalette::Button, QColor(58, 58, 66));
            pal.setColor(QPalette::Light, QColor(72, 72, 80));
            pal.setColor(QPalette::Midlight, QColor(64, 64, 72));
            button->setPalette(pal);
        }
    }
    root->addWidget(bar);

    connect(m_play, &QToolButton::clicked, this, &VideoPane::togglePlay);
    connect(m_mute, &QToolButton::clicked, this, &VideoPane::toggleMute);
    connect(m_seek, &QSlider::sliderMoved, m_player, [this](int value) { m_player->setPosition(value); });
    connect(m_seek, &QSlider::sliderReleased, m_player, [this] { m_player->setPosition(m_seek->value()); });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &VideoPane::renderState);
    connect(m_player, &QMediaPlayer::positionChanged, this, &VideoPane::renderPosition);
    connect(m_player, &QMediaPlayer::durationChanged, this, &VideoPane::renderPosition);
    if (m_audio)
        connect(m_audio, &QAudioOutput::mutedChanged, this, &VideoPane::renderState);
    renderState();
    renderPosition();
}

QString VideoPane::timeText() const
{
    return m_time->text();
}

void VideoPane::togglePlay()
{
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        m_player->play();
}

void VideoPane::toggleMute()
{
    if (m_audio)
        m_audio->setMuted(!m_audio->isMuted());
}

void VideoPane::renderState()
{
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    m_play->setIcon(Ui::Icons::icon(playing ? QStringLiteral("pause.circle.fill") : QStringLiteral("play.circle.fill"),
                                    m_video ? QColor(Qt::white) : Ui::Theme::brand(), 22));
    m_play->setIconSize(QSize(22, 22));
    m_play->setAccessibleName(playing ? QStringLiteral("Пауза") : QStringLiteral("Воспроизвести"));
    const bool muted = m_audio && m_audio->isMuted();
    m_mute->setIcon(style()->standardIcon(muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
    m_mute->setAccessibleName(muted ? QStringLiteral("Включить звук") : QStringLiteral("Без звука"));
}

void VideoPane::renderPosition()
{
    const qint64 duration = std::max<qint64>(0, m_player->duration());
    const qint64 position = std::clamp<qint64>(m_player->position(), 0, std::max<qint64>(duration, m_player->position()));
    if (!m_seek->isSliderDown()) {
        m_seek->setRange(0, int(std::min<qint64>(duration, INT_MAX)));
        m_seek->setValue(int(std::min<qint64>(position, INT_MAX)));
    }
    m_time->setText(playerTime(position) + QStringLiteral(" / ") + playerTime(duration));
}

} // namespace Student
