#pragma once

// The lesson video: the picture, and under it a control bar with play and
// pause, a seek slider, the time and a mute button. It shows the player it
// is given and keeps no state of its own beyond the dragging of the slider.

#include <QMediaPlayer>
#include <QVideoWidget>
#include <QWidget>

class QAudioOutput;
class QLabel;
class QSlider;
class QToolButton;

namespace Student {

// The picture: as tall as its shape (16:9 until the video tells its own) at
// the width it is given, up to a most height; beyond that it is letterboxed.
class PictureWidget : public QVideoWidget {
    Q_OBJECT
public:
    explicit PictureWidget(QWidget *parent = nullptr);
    void setShape(QSize shape);
    void setMaximumShapeHeight(int height);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize m_shape{16, 9};
    int m_maxHeight = QWIDGETSIZE_MAX;
};

class VideoPane : public QWidget {
    Q_OBJECT
public:
    // `audioHeight` > 0 makes an audio-only pane of that height (no picture).
    VideoPane(QMediaPlayer *player, QAudioOutput *audio, bool withPicture, QWidget *parent = nullptr);

    QMediaPlayer *player() const { return m_player; }
    QVideoWidget *videoWidget() const { return m_video; }
    QToolButton *playButton() const { return m_play; }
    QToolButton *muteButton() const { return m_mute; }
    QSlider *seekSlider() const { return m_seek; }
    QString timeText() const;
    // With a picture: the most the pane (picture and controls) may be high.
    // Narrower than that allows, it keeps the picture's shape.
    void setMaximumPictureHeight(int height);

    // Where playback goes on from: the last place chosen on the track, or reached.
    qint64 chosenPosition() const { return m_chosen; }

private:
    bool failed() const;
    void seekTo(qint64 position);
    void reload(qint64 from);
    void onStatus(QMediaPlayer::MediaStatus status);
    void onError(QMediaPlayer::Error error);
    void togglePlay();
    void toggleMute();
    void renderState();
    void renderPosition();

    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    PictureWidget *m_video = nullptr;
    QToolButton *m_play;
    QSlider *m_seek;
    QLabel *m_time;
    QToolButton *m_mute;
    QWidget *m_bar = nullptr;
    qint64 m_chosen = 0;
    qint64 m_resumeAt = -1;     // set while a reload is on its way to that position
    bool m_resumeSeeked = false; // the reload has asked to move there and it has not taken yet
    qint64 m_resumeTarget = 0;
    bool m_reloading = false;
    bool m_resumeRetried = false;    // the source set again has begun to load
};

} // namespace Student
