#pragma once

// Video frames turned into RGB images on a thread of their own. The decoder
// hands its frames over on whatever thread it runs; converting them where
// they are painted would cost the GUI thread most of a frame's time (Qt's own
// conversion goes through the GPU path, on a software renderer where there
// is no GPU). Here libswscale does it, straight into the size drawn.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QVideoFrame>

#include <memory>

class QThread;
class QVideoSink;

namespace Student {

// `frame` as an RGB image of `size` (the frame stretched to it; keep the
// shape by asking for a fitted size). An empty `size` keeps the frame's own.
// A frame the CPU cannot read, or one in a layout with no converter, is read
// back once through Qt and then scaled. Null when the frame has no picture.
// Any thread; not reentrant (one converter per thread).
class FrameScaler {
public:
    FrameScaler();
    ~FrameScaler();
    FrameScaler(const FrameScaler &) = delete;
    FrameScaler &operator=(const FrameScaler &) = delete;

    QImage convert(const QVideoFrame &frame, QSize size);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

// The newest frame of a sink converted on a worker thread, the image handed
// back on the thread the converter lives on (the GUI thread). One frame waits
// at most: a newer one replaces it, so a busy machine skips frames and never
// queues them; and no frame is converted while the last image is still on
// its way, untaken.
class FrameConverter : public QObject {
    Q_OBJECT
public:
    explicit FrameConverter(QObject *parent = nullptr);
    // Stops the worker and waits for it; a frame still arriving is dropped.
    ~FrameConverter() override;

    // Converts every frame `sink` shows, taken on the thread that shows it.
    void follow(QVideoSink *sink);
    // Any thread: `frame` is the newest to convert.
    void submit(const QVideoFrame &frame);
    // Converts `frame` (the one shown) once more, at the box's size now,
    // unless a newer frame already waits.
    void convertAgain(const QVideoFrame &frame);
    // Any thread: the images fit into `box` (device pixels), the frame's
    // shape kept; empty: the frame's own size.
    void setBox(QSize box);
    QSize box() const;
    // The size of the image `frame` is converted to in `box`.
    static QSize imageSize(const QVideoFrame &frame, QSize box);
    // No image of a frame submitted before this reaches `converted`.
    void reset();

signals:
    // The image of `frame`, at the box's size when it was converted.
    void converted(const QVideoFrame &frame, const QImage &image);

private:
    struct Shared;
    void deliver();

    std::shared_ptr<Shared> m_shared;
    QThread *m_worker;
};

} // namespace Student
