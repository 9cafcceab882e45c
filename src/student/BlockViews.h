#pragma once

// The views of a lesson's content blocks: a paragraph, a rule, a gallery of
// pictures, an audio player and a file card with "Скачать". Each is built
// from its block alone.

#include "api/LessonContent.h"
#include "student/StudentWidgets.h"

#include <QPointer>
#include <QUrl>

namespace Platform {
class MediaPlayer;
class RecordingLength;
}
class QPushButton;
class QTimer;

namespace Student {

// The view of one block, or nullptr when the block shows nothing (an unknown
// type, "video", an empty text, an audio block without a usable address, a
// gallery without pictures).
QWidget *blockView(const Api::LessonBlock &block, QWidget *parent);

class VideoPane;

// An audio block: the recording's name, then play and pause, the seek bar
// with its progress and the time; a line under it when it cannot be played.
// Its player holds an engine only from a press of ▶ to the end; the length
// shows before it plays, read without it. It plays sound alone.
class AudioBlockView : public QWidget {
    Q_OBJECT
public:
    AudioBlockView(const QUrl &url, const QString &name, QWidget *parent = nullptr);
    ~AudioBlockView() override;
    Platform::MediaPlayer *player() const { return m_player; }
    VideoPane *pane() const { return m_pane; }
    Platform::RecordingLength *length() const { return m_length; }
    QString nameText() const;
    bool showsError() const;

private:
    QLabel *m_name;
    Platform::MediaPlayer *m_player;
    VideoPane *m_pane;
    QLabel *m_error;
    Platform::RecordingLength *m_length;
};

// A file or pdf block: its icon, its name and "Скачать", which hands an
// http(s) address (or a server path on the service) to the desktop.
class FileCard : public RoundedBox {
    Q_OBJECT
public:
    FileCard(const Api::LessonBlock &block, QWidget *parent = nullptr);
    QPushButton *downloadButton() const { return m_download; }
    // Under the name: the desktop did not open the file's address.
    QLabel *failureNote() const { return m_failure; }
    QString nameText() const;
    QString symbol() const { return m_symbol; }
    // What "Скачать" opens; absent when it does nothing.
    const std::optional<QUrl> &target() const { return m_target; }

private:
    QString m_symbol;
    std::optional<QUrl> m_target;
    QLabel *m_name;
    QLabel *m_failure;
    QPushButton *m_download;
};

class RemotePicture;

// Pictures in as many columns as fit at 180 points or more, 140 points high.
// A cell (and its picture's load) is made only once it comes into view; until
// then the grid paints its placeholder.
class GalleryView : public QWidget {
    Q_OBJECT
public:
    GalleryView(const QStringList &images, QWidget *parent = nullptr);
    int cellCount() const { return int(m_images.size()); }
    // The cells made so far (tests).
    int builtCount() const;
    RemotePicture *cell(int index) const { return m_cells.value(index); }
    int columnsFor(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect cellRect(int index) const;
    void buildIn(const QRect &area);
    void place();
    QStringList m_images;
    QList<RemotePicture *> m_cells; // null until the cell comes into view
    QRect m_pending;                // the area seen but not yet built
};

} // namespace Student
