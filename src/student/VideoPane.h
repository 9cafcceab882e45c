#pragma once

// The lesson video: the picture, and under it a control bar with play and
// pause, a seek slider, the time and a mute button. It shows the player it
// is given and keeps no state of its own beyond the dragging of the slider.

#include <QMediaPlayer>
#include <QWidget>

class QAudioOutput;
class QLabel;
class QSlider;
class QToolButton;
class QVideoWidget;

namespace Student {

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
    QVideoWidget *m_video = nullptr;
    QToolButton *m_play;
    QSlider *m_seek;
    QLabel *m_time;
    QToolButton *m_mute;
    qint64 m_chosen = 0;
    qint64 m_resumeAt = -1;     // set while a reload is on its way to that position
    bool m_resumeSeeked = false; // the reload has asked to move there and it has not taken yet
    qint64 m_resumeTarget = 0;
    bool m_reloading = false;    // the source set again has begun to load
};

} // namespace Student
