#pragma once

// The lesson video: the picture, and under it a control bar with play and
// pause, a seek slider, the time and a mute button. It shows the player it
// is given and keeps no state of its own beyond the dragging of the slider.

#include "student/FrameConverter.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QImage>
#include <QVideoFrame>
#include <QWidget>

class QAudioOutput;
class QVideoSink;
class QLabel;
class QPushButton;
class QSlider;

namespace Student {

class SourceFault;

// The picture: the frames of its sink, painted by the widget itself (no
// window of its own, so a page that scrolls it stays one plain widget tree),
// the whole frame fitted into the widget and letterboxed in black. It is as
// tall as its shape (16:9 until a frame tells its own) at the width it is
// given, up to a most height. Frames are converted to images at the size
// drawn on a worker thread; the GUI thread only draws the newest image.
class VideoPicture : public QWidget {
    Q_OBJECT
public:
    explicit VideoPicture(QWidget *parent = nullptr);

    // What a player draws into.
    QVideoSink *videoSink() const { return m_sink; }
    // The frame shown now (invalid while blank): the one whose image came last.
    QVideoFrame frame() const { return m_frame; }
    // The image drawn now: frame() at the size it is drawn (in device pixels).
    QImage image() const { return m_image; }
    // Shows `frame` (takes its shape) once it is converted, with frameShown();
    // an invalid frame blanks the picture at once.
    void present(const QVideoFrame &frame);
    // Blank, in the usual shape, holding no frame; a frame still being
    // converted never shows.
    void clear();
    // Where the frame shows, its shape kept, centred in the widget.
    QRect pictureRect() const;

    // False when the shape is the one it had (or empty).
    bool setShape(QSize shape);
    void setMaximumShapeHeight(int height);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A frame of another shape came: the widget wants another height.
    void shapeChanged();
    // A new frame's image came: it shows at the next paint.
    void frameShown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showConverted(const QVideoFrame &frame, const QImage &image);
    void tellBox();

    QVideoSink *m_sink;
    FrameConverter m_converter;
    QVideoFrame m_frame;
    QImage m_image; // m_frame converted, at the size drawn when it was converted
    QSize m_shape{16, 9};
    int m_maxHeight = QWIDGETSIZE_MAX;
};

class VideoPane;

// The one picture of a window, lent to the video pane on screen: a window
// that opens one lesson after another makes one picture (and its sink) and
// lends it to each lesson in turn. Between lessons it keeps the picture
// hidden and blank.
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
    VideoPane(QMediaPlayer *player, QAudioOutput *audio, bool withPicture, QWidget *parent = nullptr,
              PictureLender *pictures = nullptr);
    ~VideoPane() override;
    // Gives a borrowed picture back (its player no longer draws into it).
    void releasePicture();
    // Lets go of the player (lent on to another lesson): the pane shows what
    // it showed last, its controls do nothing, and it never touches the
    // player again.
    void releasePlayer();

    QMediaPlayer *player() const { return m_player; }
    // The picture (none for audio, or once a borrowed one went to another pane).
    VideoPicture *picture() const { return m_video; }
    QPushButton *playButton() const { return m_play; }
    QPushButton *muteButton() const { return m_mute; }
    QSlider *seekSlider() const { return m_seek; }
    QString timeText() const;
    // What the play button shows: ⏸ while the player plays, ▶ otherwise
    // (also after a failure or at the end).
    bool showsPlaying() const;
    // With a picture: the most the pane (picture and controls) may be high.
    // Narrower than that allows, it keeps the picture's shape.
    void setMaximumPictureHeight(int height);

    // The recording's length as learnt elsewhere, shown while the player
    // itself tells none (it tells it only once it plays).
    void setKnownLength(qint64 length);

    // Where playback goes on from: the last place chosen on the track, or reached.
    qint64 chosenPosition() const { return m_chosen; }

signals:
    // The picture took the video's own shape (its height changed).
    void pictureShapeChanged();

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

    QPointer<QMediaPlayer> m_player;
    QPointer<QAudioOutput> m_audio;
    // What the player told of its current source (not of one before it).
    SourceFault *m_fault;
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
    qint64 m_resumeAt = -1;     // set while a reload is on its way to that position
    bool m_resumeSeeked = false; // the reload has asked to move there and it has not taken yet
    qint64 m_resumeTarget = 0;
    bool m_reloading = false;
    bool m_resumeRetried = false;    // the source set again has begun to load
};

} // namespace Student
