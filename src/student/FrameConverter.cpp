/*
 * Turns video frames into 32-bit RGB images on a worker thread and passes each one to the owner's
 * thread. A frame enters a one-place mailbox through submit; the worker takes it, maps its planes,
 * scales them with libswscale into a pooled buffer and queues deliver, which emits the image.
 * Formats without a layout here go through Qt's own read-back instead. One mutex guards the
 * mailbox, and a generation number, raised by reset, tells frames from before the reset from later
 * ones. The worker, the sink connections and the converter share ownership of the mailbox, and
 * images share ownership of the buffer pool, so either can outlast its maker.
 */
#include "student/FrameConverter.h"

#include <QMutex>
#include <QThread>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QWaitCondition>

#include <atomic>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace Student {

namespace {

struct Layout {
    // AV_PIX_FMT_NONE is the answer for an unlisted format and sends convert down the toImage
    // path.
    AVPixelFormat format = AV_PIX_FMT_NONE;
    bool swapChroma = false; // the V plane before the U plane
    // Decides whether a colour matrix and range are handed to libswscale; the grey and RGB layouts
    // leave it false.
    bool yuv = false;
};

// How a frame's planes lie, in libswscale's words. The 32-bit RGB names of
// both count bytes in memory order.
Layout layoutOf(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
        return {AV_PIX_FMT_ARGB};
    case QVideoFrameFormat::Format_XRGB8888:
        return {AV_PIX_FMT_0RGB};
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
        return {AV_PIX_FMT_BGRA};
    case QVideoFrameFormat::Format_BGRX8888:
        return {AV_PIX_FMT_BGR0};
    case QVideoFrameFormat::Format_ABGR8888:
        return {AV_PIX_FMT_ABGR};
    case QVideoFrameFormat::Format_XBGR8888:
        return {AV_PIX_FMT_0BGR};
    case QVideoFrameFormat::Format_RGBA8888:
        return {AV_PIX_FMT_RGBA};
    case QVideoFrameFormat::Format_RGBX8888:
        return {AV_PIX_FMT_RGB0};
    case QVideoFrameFormat::Format_YUV420P:
        return {AV_PIX_FMT_YUV420P, false, true};
    case QVideoFrameFormat::Format_YV12:
        return {AV_PIX_FMT_YUV420P, true, true};
    case QVideoFrameFormat::Format_YUV422P:
        return {AV_PIX_FMT_YUV422P, false, true};
    case QVideoFrameFormat::Format_UYVY:
        return {AV_PIX_FMT_UYVY422, false, true};
    case QVideoFrameFormat::Format_YUYV:
        return {AV_PIX_FMT_YUYV422, false, true};
    case QVideoFrameFormat::Format_NV12:
        return {AV_PIX_FMT_NV12, false, true};
    case QVideoFrameFormat::Format_NV21:
        return {AV_PIX_FMT_NV21, false, true};
    case QVideoFrameFormat::Format_P010:
        return {AV_PIX_FMT_P010, false, true};
    case QVideoFrameFormat::Format_P016:
        return {AV_PIX_FMT_P016, false, true};
    case QVideoFrameFormat::Format_YUV420P10:
        return {AV_PIX_FMT_YUV420P10, false, true};
    case QVideoFrameFormat::Format_Y8:
        return {AV_PIX_FMT_GRAY8};
    case QVideoFrameFormat::Format_Y16:
        return {AV_PIX_FMT_GRAY16};
    default:
        return {};
    }
}

// True only for straight alpha. Premultiplied formats have their own test below because the image
// must be labelled differently, and formats with a padding byte count as opaque.
bool hasAlpha(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_ABGR8888:
    case QVideoFrameFormat::Format_RGBA8888:
        return true;
    default:
        return false;
    }
}

bool hasPremultipliedAlpha(QVideoFrameFormat::PixelFormat format)
{
    return format == QVideoFrameFormat::Format_ARGB8888_Premultiplied
           || format == QVideoFrameFormat::Format_BGRA8888_Premultiplied;
}

// The colour matrix a YUV frame was made with; an unnamed one by the usual
// guess (HD and above BT.709, smaller BT.601).
int colourMatrix(const QVideoFrameFormat &format)
{
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT601:
        return SWS_CS_ITU601;
    case QVideoFrameFormat::ColorSpace_BT709:
        return SWS_CS_ITU709;
    case QVideoFrameFormat::ColorSpace_BT2020:
        return SWS_CS_BT2020;
    default:
        // The boundary belongs to the smaller side: 576 rows give BT.601, 720 rows give BT.709.
        return format.frameHeight() > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// The images' pixels: a few buffers of the current size kept for reuse, so a
// frame does not map and fault in a fresh few megabytes. An image gives its
// buffer back when the last copy of it goes, on whatever thread.
struct BufferPool {
    // Guards both fields below, since take runs on the converting thread and give on whichever
    // thread drops the last copy of an image.
    QMutex mutex;
    std::vector<uchar *> spare;
    // The size every spare buffer has; a request for another size empties the list first.
    qsizetype bytes = 0;

    ~BufferPool()
    {
        for (uchar *buffer : spare)
            std::free(buffer);
    }
    uchar *take(qsizetype size)
    {
        {
            QMutexLocker lock(&mutex);
            if (size == bytes && !spare.empty()) {
                uchar *buffer = spare.back();
                spare.pop_back();
                return buffer;
            }
            // The picture size changed, so the spares no longer fit. Buffers still inside images
            // are not touched here; give frees them later because their size differs from the new
            // one.
            if (size != bytes) {
                for (uchar *buffer : spare)
                    std::free(buffer);
                spare.clear();
                bytes = size;
            }
        }
        // aligned_alloc wants a size that is a multiple of the alignment, which holds because
        // scale rounds its stride up to 64 bytes. It runs after the lock is released.
        return static_cast<uchar *>(std::aligned_alloc(64, size_t(size)));
    }
    void give(uchar *buffer, qsizetype size)
    {
        QMutexLocker lock(&mutex);
        // Keeps at most three spares of the current size; a fourth, or one from before a size
        // change, is freed.
        if (size == bytes && spare.size() < 3) {
            spare.push_back(buffer);
            return;
        }
        lock.unlock();
        std::free(buffer);
    }
};

// What an image needs to return its pixels. The shared pointer keeps the pool alive even when the
// scaler is destroyed before the image.
struct Lease {
    std::shared_ptr<BufferPool> pool;
    uchar *buffer;
    qsizetype bytes;
};

// The cleanup function QImage calls when the last copy goes. The buffer goes back before the lease
// is deleted, because the lease may hold the last reference to the pool, whose destructor then
// frees the spares.
void giveBack(void *info)
{
    auto *lease = static_cast<Lease *>(info);
    lease->pool->give(lease->buffer, lease->bytes);
    delete lease;
}

struct Planes {
    const uint8_t *data[4] = {};
    int lines[4] = {};
};

// The mapped planes of `frame` as `format` lays them out, each checked to
// hold its rows; false when one does not.
bool readPlanes(const QVideoFrame &frame, const Layout &layout, Planes &planes)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(layout.format);
    const int count = av_pix_fmt_count_planes(layout.format);
    if (!desc || count <= 0 || count > 4 || frame.planeCount() < count)
        return false;
    const int width = frame.width();
    const int height = frame.height();
    for (int plane = 0; plane < count; ++plane) {
        // With swapped chroma 3 - plane turns 1 into 2 and 2 into 1, so libswscale still receives
        // U before V; luma stays at 0.
        const int from = layout.swapChroma && (plane == 1 || plane == 2) ? 3 - plane : plane;
        // Negating around the shift rounds up, so an odd height keeps its last chroma row: 1081
        // rows with a shift of 1 give 541, where a plain shift gives 540.
        const int rows = plane == 1 || plane == 2 ? -((-height) >> desc->log2_chroma_h) : height;
        const int rowBytes = av_image_get_linesize(layout.format, width, plane);
        const int stride = frame.bytesPerLine(from);
        // The last row needs only its pixels, not a full stride: 540 rows of 1920 bytes at a
        // stride of 2048 need 2048 * 539 + 1920 = 1105792 bytes. The 64-bit product keeps large
        // frames from overflowing int.
        if (!frame.bits(from) || rowBytes <= 0 || stride < rowBytes
            || qint64(stride) * (rows - 1) + rowBytes > frame.mappedBytes(from))
            return false;
        planes.data[plane] = frame.bits(from);
        planes.lines[plane] = stride;
    }
    return true;
}

} // namespace

// The scaler kept between frames together with the settings it was built for, so a steady stream
// sets it up once. Not locked, hence one FrameScaler per thread.
struct FrameScaler::Context {
    SwsContext *sws = nullptr;
    QSize from;
    QSize to;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    // -1 here and in fullRange means the source is not YUV and no colour details are set.
    int matrix = -1;
    int fullRange = -1;
    std::shared_ptr<BufferPool> pool = std::make_shared<BufferPool>();

    ~Context() { sws_freeContext(sws); }

    // The planes scaled into a new image of `size` (32-bit, in `out`'s layout).
    QImage scale(AVPixelFormat source, const Planes &planes, QSize sourceSize, QSize size, QImage::Format out,
                 int sourceMatrix, int sourceFullRange)
    {
        if (!sws || source != format || sourceSize != from || size != to || sourceMatrix != matrix
            || sourceFullRange != fullRange) {
            sws_freeContext(std::exchange(sws, nullptr));
            sws = sws_getContext(sourceSize.width(), sourceSize.height(), source, size.width(), size.height(),
                                 AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
            // The stored settings still describe the previous scaler, but the null pointer alone
            // makes the next call try again.
            if (!sws)
                return {};
            // The source gets its own matrix and range, while the RGB side is full range (the 1).
            // Brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed
            // point, leaves the picture unadjusted.
            if (sourceMatrix >= 0)
                sws_setColorspaceDetails(sws, sws_getCoefficients(sourceMatrix), sourceFullRange,
                                         sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
            format = source;
            from = sourceSize;
            to = size;
            matrix = sourceMatrix;
            fullRange = sourceFullRange;
        }
        // Four bytes a pixel, rounded up to a multiple of 64: a width of 100 takes 400 bytes and
        // gets a stride of 448.
        const qsizetype stride = (qsizetype(size.width()) * 4 + 63) & ~qsizetype(63);
        const qsizetype bytes = stride * size.height();
        uchar *buffer = pool->take(bytes);
        if (!buffer)
            return {};
        uint8_t *target[4] = {buffer, nullptr, nullptr, nullptr};
        const int targetLines[4] = {int(stride), 0, 0, 0};
        // No image owns the buffer yet, so a failed scale has to return it here.
        if (sws_scale(sws, planes.data, planes.lines, 0, sourceSize.height(), target, targetLines) <= 0) {
            pool->give(buffer, bytes);
            return {};
        }
        // From here the image owns the buffer, and giveBack releases both it and the lease. `out`
        // only labels the pixels: AV_PIX_FMT_RGB32 has the same native-endian layout as QImage's
        // 32-bit formats, and premultiplied colours stay premultiplied.
        return QImage(buffer, size.width(), size.height(), stride, out, giveBack, new Lease{pool, buffer, bytes});
    }
};

FrameScaler::FrameScaler() : m_context(std::make_unique<Context>()) {}

FrameScaler::~FrameScaler() = default;

QImage FrameScaler::convert(const QVideoFrame &source, QSize size)
{
    if (!source.isValid() || source.size().isEmpty())
        return {};
    if (size.isEmpty())
        size = source.size();
    const QVideoFrameFormat::PixelFormat pixelFormat = source.pixelFormat();
    const Layout layout = layoutOf(pixelFormat);
    const QImage::Format out = hasPremultipliedAlpha(pixelFormat) ? QImage::Format_ARGB32_Premultiplied
                               : hasAlpha(pixelFormat)             ? QImage::Format_ARGB32
                                                                   : QImage::Format_RGB32;
    // Mapping changes the frame object, so it is done on a copy, which shares the underlying
    // buffer with `source`.
    QVideoFrame frame = source;
    if (layout.format != AV_PIX_FMT_NONE && frame.map(QVideoFrame::ReadOnly)) {
        Planes planes;
        QImage image;
        if (readPlanes(frame, layout, planes)) {
            const QVideoFrameFormat format = frame.surfaceFormat();
            const int matrix = layout.yuv ? colourMatrix(format) : -1;
            const int fullRange = layout.yuv ? int(format.colorRange() == QVideoFrameFormat::ColorRange_Full) : -1;
            image = m_context->scale(layout.format, planes, frame.size(), size, out, matrix, fullRange);
        }
        // Only after scaling, as the plane pointers lead into the mapped memory. When the planes
        // did not pass their check, the null image is returned without trying the read-back below.
        frame.unmap();
        return image;
    }
    // A hardware surface, or a layout with no converter here: Qt reads it
    // back (once), and the copy is scaled like any other.
    QImage read = frame.toImage();
    if (read.isNull())
        return {};
    // These three share the memory layout passed to libswscale below as AV_PIX_FMT_RGB32; anything
    // else is converted to one of them first.
    if (read.format() != QImage::Format_RGB32 && read.format() != QImage::Format_ARGB32
        && read.format() != QImage::Format_ARGB32_Premultiplied)
        read = read.convertToFormat(read.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                           : QImage::Format_RGB32);
    if (read.size() == size)
        return read;
    Planes planes;
    // The planes borrow the pixels of `read`, which therefore has to live until scale returns.
    planes.data[0] = read.constBits();
    planes.lines[0] = int(read.bytesPerLine());
    return m_context->scale(AV_PIX_FMT_RGB32, planes, read.size(), size, read.format(), -1, -1);
}

// The mailbox between submitting threads, the worker and the owner. The mutex guards everything
// except `box`, which is atomic so that the size can be read and set without waiting.
struct FrameConverter::Shared {
    QMutex mutex;
    QWaitCondition wake;
    bool stop = false;
    // Raised by reset; a frame carries the number it was submitted under.
    quint64 generation = 0;
    bool pending = false; // a frame waits (an invalid one blanks the picture)
    QVideoFrame pendingFrame;
    quint64 pendingGeneration = 0;
    bool delivering = false; // an image is on its way to the owner's thread
    QVideoFrame readyFrame;
    QImage readyImage;
    quint64 readyGeneration = 0;
    // Width in the upper 32 bits and height in the lower, so one load never pairs a new width with
    // an old height.
    std::atomic<quint64> box{0};

    void submit(const QVideoFrame &frame, bool unlessWaiting = false)
    {
        // Declared outside the lock so that the replaced frame is released after the mutex is
        // free.
        QVideoFrame older;
        {
            QMutexLocker lock(&mutex);
            if (stop || (unlessWaiting && pending))
                return;
            older = std::exchange(pendingFrame, frame);
            pending = true;
            pendingGeneration = generation;
        }
        wake.wakeOne();
    }

    QSize boxSize() const
    {
        const quint64 packed = box.load(std::memory_order_relaxed);
        return QSize(int(packed >> 32), int(packed & 0xffffffffu));
    }
};

FrameConverter::FrameConverter(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    // The thread shares the mailbox but holds the converter as a plain pointer, which stays valid
    // because the destructor waits for the thread to end.
    m_worker = QThread::create([shared = m_shared, owner = this] {
        FrameScaler scaler;
        Shared &s = *shared;
        for (;;) {
            QVideoFrame frame;
            quint64 generation = 0;
            {
                QMutexLocker lock(&s.mutex);
                // An image not yet taken holds the worker back even when a frame waits; meanwhile
                // newer frames replace the waiting one. The loop also covers wakeups without a
                // cause.
                while (!s.stop && (s.delivering || !s.pending))
                    s.wake.wait(&s.mutex);
                if (s.stop)
                    return;
                frame = std::exchange(s.pendingFrame, QVideoFrame());
                s.pending = false;
                generation = s.pendingGeneration;
            }
            QImage image;
            // An invalid frame skips conversion and travels on with a null image, which is how the
            // picture gets blanked.
            if (frame.isValid()) {
                const QSize box = s.boxSize();
                image = scaler.convert(frame, FrameConverter::imageSize(frame, box));
                if (image.isNull())
                    continue; // nothing to show of it: the picture keeps what it shows
            }
            {
                QMutexLocker lock(&s.mutex);
                if (s.stop)
                    return;
                // A reset came during the conversion, so the image is dropped. The check shares
                // one lock with setting `delivering`, leaving no gap for a reset between them.
                if (generation != s.generation)
                    continue;
                s.readyFrame = frame;
                s.readyImage = image;
                s.readyGeneration = generation;
                s.delivering = true;
            }
            QMetaObject::invokeMethod(owner, &FrameConverter::deliver, Qt::QueuedConnection);
        }
    });
    m_worker->setObjectName(QStringLiteral("video frames"));
    m_worker->start();
}

// The order matters: set stop under the lock, wake the worker, wait for it, then delete the
// thread. A conversion under way is finished first and its image discarded. Frames that sinks
// submit later find stop set and return.
FrameConverter::~FrameConverter()
{
    QVideoFrame pending;
    QVideoFrame ready;
    QImage image;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->stop = true;
        pending = std::exchange(m_shared->pendingFrame, QVideoFrame());
        ready = std::exchange(m_shared->readyFrame, QVideoFrame());
        image = std::exchange(m_shared->readyImage, QImage());
    }
    m_shared->wake.wakeAll();
    m_worker->wait();
    delete m_worker;
}

// The connection belongs to the sink, not to the converter, and a second call adds a sink without
// dropping the first.
void FrameConverter::follow(QVideoSink *sink)
{
    // Taken where the sink shows it (the decoder's thread), so a busy GUI
    // thread never holds a frame up; the lambda keeps the mailbox alive for
    // a frame that comes while the converter goes.
    connect(
        sink, &QVideoSink::videoFrameChanged, sink,
        [shared = m_shared](const QVideoFrame &frame) { shared->submit(frame); }, Qt::DirectConnection);
}

void FrameConverter::submit(const QVideoFrame &frame)
{
    m_shared->submit(frame);
}

void FrameConverter::convertAgain(const QVideoFrame &frame)
{
    // An invalid frame is ignored here, since submitting it would blank the picture.
    if (frame.isValid())
        m_shared->submit(frame, true);
}

QSize FrameConverter::box() const
{
    return m_shared->boxSize();
}

QSize FrameConverter::imageSize(const QVideoFrame &frame, QSize box)
{
    // A 1920x1080 frame in an 800x800 box becomes 800x450. Smaller frames are enlarged to fit as
    // well.
    return box.isEmpty() ? frame.size() : frame.size().scaled(box, Qt::KeepAspectRatio);
}

void FrameConverter::setBox(QSize box)
{
    // Negative sides become 0, because a negative height widened to 64 bits would overwrite the
    // width half. Storing wakes nobody: the new box applies from the next conversion, and
    // convertAgain redoes the shown frame.
    const quint64 packed = (quint64(std::max(0, box.width())) << 32) | quint64(std::max(0, box.height()));
    m_shared->box.store(packed, std::memory_order_relaxed);
}

// Covers a frame at each stage: the waiting and the finished one are taken out here, and one being
// converted is caught by its outdated generation. The locals release them after the lock.
void FrameConverter::reset()
{
    QVideoFrame pending;
    QVideoFrame ready;
    QImage image;
    {
        QMutexLocker lock(&m_shared->mutex);
        ++m_shared->generation;
        pending = std::exchange(m_shared->pendingFrame, QVideoFrame());
        m_shared->pending = false;
        ready = std::exchange(m_shared->readyFrame, QVideoFrame());
        image = std::exchange(m_shared->readyImage, QImage());
        // Makes a deliver call already queued return empty-handed and lets the worker go on
        // without waiting for it.
        m_shared->delivering = false;
    }
    m_shared->wake.wakeOne();
}

// Runs on the converter's thread through the queued call. After a reset two calls can be queued at
// once; the first takes whatever image is ready and the second finds `delivering` false.
void FrameConverter::deliver()
{
    QVideoFrame frame;
    QImage image;
    bool current = false;
    {
        QMutexLocker lock(&m_shared->mutex);
        if (!m_shared->delivering)
            return; // taken back by a reset
        m_shared->delivering = false;
        frame = std::exchange(m_shared->readyFrame, QVideoFrame());
        image = std::exchange(m_shared->readyImage, QImage());
        current = m_shared->readyGeneration == m_shared->generation;
    }
    // The worker may start on the next frame while the slots below still run. The signal goes out
    // with the mutex free, so a slot can call submit or reset, which lock it again, without a
    // deadlock.
    m_shared->wake.wakeOne();
    if (current)
        emit converted(frame, image);
}

} // namespace Student
