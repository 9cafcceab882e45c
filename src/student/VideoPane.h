#pragma once

// The lesson video: the picture, and under it a control bar with play and
// pause, a seek slider, the time and a mute button. It shows the player it
// is given and keeps no state of its own beyond the dragging of the slider.

#include "platform/MediaPlayer.h"

#include <QPointer>
#include <QImage>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace Ui {
class Spinner;
}

namespace Student {

// The picture: the frames of the player it follows, painted by the widget
// itself (no window of its own, so a page that scrolls it stays one plain
// widget tree), the whole frame fitted into the widget and letterboxed in
// black. It is as tall as its shape (16:9 until the video tells its own) at
// the width it is given, up to a most height. The player renders its frames
// at the size drawn on a worker thread; the GUI thread only draws the newest
// image. While the stream waits for its data a spinner turns over it.
class VideoPicture : public QWidget {
    Q_OBJECT
public:
    explicit VideoPicture(QWidget *parent = nullptr);

    // Shows the frames of `player` (none: blank).
    void follow(Platform::MediaPlayer *player);
    Platform::MediaPlayer *player() const { return m_player; }
    // Whether a frame shows now.
    bool hasFrame() const { return !m_image.isNull(); }
    // The image drawn now (in device pixels): the newest frame.
    QImage image() const { return m_image; }
    // Frames shown since the picture was last cleared.
    quint64 framesShown() const { return m_shown; }
    // Blank, in the usual shape, holding no frame.
    void clear();
    // Where the frame shows, its shape kept, centred in the widget.
    QRect pictureRect() const;
    // The size the frames are asked for: the widget in device pixels.
    QSize frameBox() const;
    // The spinner shown while the stream waits for its data.
    bool showsBuffering() const;

    // False when the shape is the one it had (or empty).
    bool setShape(QSize shape);
    void setMaximumShapeHeight(int height);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The video's shape changed: the widget wants another height.
    void shapeChanged();
    // A new frame came: it shows at the next paint.
    void frameShown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void takeFrame();
    void tellBox();
    void renderWaiting();

    QPointer<Platform::MediaPlayer> m_player;
    QImage m_image;
    quint64 m_shown = 0;
    QSize m_shape{16, 9};
    int m_maxHeight = QWIDGETSIZE_MAX;
    Ui::Spinner *m_spinner;
};

class VideoPane;

// The one picture of a window, lent to the video pane on screen: a window
// that opens one lesson after another makes one picture and lends it to
// each lesson in turn. Between lessons it keeps the picture hidden and blank.
class PictureLender : public QWidget {
    Q_OBJECT
public:
    explicit PictureLender(QWidget *parent);
    VideoPicture *picture() const { return m_picture; }
    // The pane showing the picture now, if any.
    VideoPane *borrower() const { return m_borrower; }

private:
    friend class VideoPane;
    // Gives the picture, blank, to `pane`; a pane that had it loses it.
    VideoPicture *lend(VideoPane *pane);
    void takeBack(VideoPane *pane);

    VideoPicture *m_picture;
    QPointer<VideoPane> m_borrower;
};

class VideoPane : public QWidget {
    Q_OBJECT
public:
    // With a picture: the picture borrowed from `pictures` when given, else
    // one of the pane's own.
    VideoPane(Platform::MediaPlayer *player, bool withPicture, QWidget *parent = nullptr,
              PictureLender *pictures = nullptr);
    ~VideoPane() override;
    // Gives a borrowed picture back (the player no longer draws into it).
    void releasePicture();

    Platform::MediaPlayer *player() const { return m_player; }
    // The picture (none for audio, or once a borrowed one went to another pane).
    VideoPicture *picture() const { return m_video; }
    QPushButton *playButton() const { return m_play; }
    QPushButton *muteButton() const { return m_mute; }
    QSlider *seekSlider() const { return m_seek; }
    QString timeText() const;
    // What the play button shows: ⏸ while the player plays (or waits for its
    // data to play on), ▶ otherwise (also after a failure or at the end).
    bool showsPlaying() const;
    // With a picture: the most the pane (picture and controls) may be high.
    // Narrower than that allows, it keeps the picture's shape.
    void setMaximumPictureHeight(int height);

    // The recording's length as learnt elsewhere, shown while the player
    // itself tells none.
    void setKnownLength(qint64 length);

    // A recording's pane: its player holds no engine until she presses ▶,
    // which opens `source` from the place chosen on the track (a seek before
    // that only moves the place); at the end the engine goes, and ▶ plays
    // the recording again from its start. Paused for pausedHold, the engine
    // goes too, and ▶ opens it again where she paused.
    void openOnPlay(const QUrl &source);
    // 30 s; tests make it shorter.
    static void setPausedHold(int ms);

    // Where playback goes on from: the last place chosen on the track, or reached.
    qint64 chosenPosition() const { return m_chosen; }

signals:
    // The picture took the video's own shape (its height changed).
    void pictureShapeChanged();

private:
    bool failed() const;
    // A recording's pane whose player holds no engine now.
    bool opensOnPlay() const;
    void seekTo(qint64 position);
    void togglePlay();
    void toggleMute();
    void renderState();
    void renderPosition();

    QPointer<Platform::MediaPlayer> m_player;
    VideoPicture *m_video = nullptr;
    QPointer<PictureLender> m_lender;
    bool m_withPicture;
    QPushButton *m_play;
    QSlider *m_seek;
    QLabel *m_time;
    QPushButton *m_mute;
    QString m_playSymbol;
    QString m_muteSymbol;
    QWidget *m_bar = nullptr;
    qint64 m_chosen = 0;
    qint64 m_knownLength = 0;
    QUrl m_source;      // opened on ▶ (a recording's pane)
    QTimer *m_letGo = nullptr;
    bool m_atEnd = false; // the recording was played to its end and let go
};

} // namespace Student
