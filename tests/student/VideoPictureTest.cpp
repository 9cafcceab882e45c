// The lesson's picture converts each frame off the GUI thread, at the size it
// is drawn: frames in the decoders' usual layouts, made in memory with a
// known pattern, come back as images of the drawn size with the pattern's
// colours; a picture blanked or destroyed while a frame is being converted
// never shows that frame and never touches what is gone.
#include "Await.h"
#include "student/FrameConverter.h"
#include "student/VideoPane.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QImage>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

using namespace Student;
using TestSupport::spinUntil;

namespace {

// Four quadrants: red, green / blue, white.
QColor patternAt(int x, int y, QSize size)
{
    const bool right = x >= size.width() / 2;
    const bool bottom = y >= size.height() / 2;
    if (!bottom)
        return right ? QColor(0, 255, 0) : QColor(255, 0, 0);
    return right ? QColor(255, 255, 255) : QColor(0, 0, 255);
}

// BT.709: luma and the two colour differences, each in 0..1 (-0.5..0.5).
struct Ypbpr {
    double y, pb, pr;
};

Ypbpr ypbprOf(const QColor &c)
{
    const double y = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    return {y, (c.blueF() - y) / 1.8556, (c.redF() - y) / 1.5748};
}

// Video range at `bits` per sample: luma 16..235 and colour 16..240, scaled up.
int videoLuma(double y, int bits)
{
    return int(std::lround((16 + 219 * y) * (1 << (bits - 8))));
}
int videoChroma(double c, int bits)
{
    return int(std::lround((128 + 224 * c) * (1 << (bits - 8))));
}

bool isGrey(QVideoFrameFormat::PixelFormat format)
{
    return format == QVideoFrameFormat::Format_Y8 || format == QVideoFrameFormat::Format_Y16;
}

// What the pattern's colour shows as in a frame of `format`: a grey frame
// holds the luma alone, at the full range of its samples.
QColor shownAs(const QColor &colour, QVideoFrameFormat::PixelFormat format)
{
    if (!isGrey(format))
        return colour;
    const int grey = int(std::lround(255 * ypbprOf(colour).y));
    return QColor(grey, grey, grey);
}

// A frame of `size` in `format`, the pattern drawn into it.
QVideoFrame patternFrame(QVideoFrameFormat::PixelFormat pixelFormat, QSize size)
{
    QVideoFrameFormat format(size, pixelFormat);
    format.setColorSpace(QVideoFrameFormat::ColorSpace_BT709);
    format.setColorRange(QVideoFrameFormat::ColorRange_Video);
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const int w = size.width();
    const int h = size.height();
    const auto row = [&frame](int plane, int y) { return frame.bits(plane) + qsizetype(y) * frame.bytesPerLine(plane); };
    const auto row16 = [&row](int plane, int y) { return reinterpret_cast<quint16 *>(row(plane, y)); };
    // The colour of a block of pixels sampled at its top left.
    const auto at = [size](int x, int y) { return ypbprOf(patternAt(x, y, size)); };
    switch (pixelFormat) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_YUV422P: {
        const int uPlane = pixelFormat == QVideoFrameFormat::Format_YV12 ? 2 : 1;
        const int vPlane = 3 - uPlane;
        const int down = pixelFormat == QVideoFrameFormat::Format_YUV422P ? 1 : 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                row(0, y)[x] = uchar(videoLuma(at(x, y).y, 8));
        for (int y = 0; y < h / down; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const Ypbpr c = at(2 * x, down * y);
                row(uPlane, y)[x] = uchar(videoChroma(c.pb, 8));
                row(vPlane, y)[x] = uchar(videoChroma(c.pr, 8));
            }
        break;
    }
    case QVideoFrameFormat::Format_YUV420P10:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                row16(0, y)[x] = quint16(videoLuma(at(x, y).y, 10));
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const Ypbpr c = at(2 * x, 2 * y);
                row16(1, y)[x] = quint16(videoChroma(c.pb, 10));
                row16(2, y)[x] = quint16(videoChroma(c.pr, 10));
            }
        break;
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: {
        const int u = pixelFormat == QVideoFrameFormat::Format_NV12 ? 0 : 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                row(0, y)[x] = uchar(videoLuma(at(x, y).y, 8));
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const Ypbpr c = at(2 * x, 2 * y);
                row(1, y)[2 * x + u] = uchar(videoChroma(c.pb, 8));
                row(1, y)[2 * x + 1 - u] = uchar(videoChroma(c.pr, 8));
            }
        break;
    }
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016: {
        // P010 keeps its 10 bits at the top of each 16-bit sample.
        const int bits = pixelFormat == QVideoFrameFormat::Format_P010 ? 10 : 16;
        const int shift = 16 - bits;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                row16(0, y)[x] = quint16(videoLuma(at(x, y).y, bits) << shift);
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const Ypbpr c = at(2 * x, 2 * y);
                row16(1, y)[2 * x] = quint16(videoChroma(c.pb, bits) << shift);
                row16(1, y)[2 * x + 1] = quint16(videoChroma(c.pr, bits) << shift);
            }
        break;
    }
    case QVideoFrameFormat::Format_UYVY:
    case QVideoFrameFormat::Format_YUYV: {
        // Two pixels in four bytes: U Y0 V Y1, or Y0 U Y1 V.
        const bool uyvy = pixelFormat == QVideoFrameFormat::Format_UYVY;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 2; ++x) {
                uchar *p = row(0, y) + 4 * x;
                const Ypbpr c = at(2 * x, y);
                const uchar y0 = uchar(videoLuma(c.y, 8));
                const uchar y1 = uchar(videoLuma(at(2 * x + 1, y).y, 8));
                const uchar cb = uchar(videoChroma(c.pb, 8));
                const uchar cr = uchar(videoChroma(c.pr, 8));
                if (uyvy) {
                    p[0] = cb, p[1] = y0, p[2] = cr, p[3] = y1;
                } else {
                    p[0] = y0, p[1] = cb, p[2] = y1, p[3] = cr;
                }
            }
        break;
    }
    case QVideoFrameFormat::Format_Y8:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                row(0, y)[x] = uchar(std::lround(255 * at(x, y).y));
        break;
    case QVideoFrameFormat::Format_Y16:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                row16(0, y)[x] = quint16(std::lround(65535 * at(x, y).y));
        break;
    case QVideoFrameFormat::Format_BGRA8888:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QColor c = patternAt(x, y, size);
                uchar *p = row(0, y) + 4 * x;
                p[0] = uchar(c.blue());
                p[1] = uchar(c.green());
                p[2] = uchar(c.red());
                p[3] = 255;
            }
        break;
    default:
        frame.unmap();
        return {};
    }
    frame.unmap();
    return frame;
}

QVideoFrame solidFrame(QSize size, const QColor &colour)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < size.height(); ++y) {
        uchar *p = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); ++x, p += 4) {
            p[0] = uchar(colour.blue());
            p[1] = uchar(colour.green());
            p[2] = uchar(colour.red());
            p[3] = 255;
        }
    }
    frame.unmap();
    return frame;
}

// Where each quadrant's colour is read in an image of `size`: its centre.
struct Probe {
    const char *name;
    double fx, fy;
    QColor colour;
};
const Probe kProbes[] = {{"red", 0.25, 0.25, QColor(255, 0, 0)},
                         {"green", 0.75, 0.25, QColor(0, 255, 0)},
                         {"blue", 0.25, 0.75, QColor(0, 0, 255)},
                         {"white", 0.75, 0.75, QColor(255, 255, 255)}};

::testing::AssertionResult showsPattern(const QImage &image, QPoint origin, QSize size,
                                       QVideoFrameFormat::PixelFormat format = QVideoFrameFormat::Format_BGRA8888)
{
    for (const Probe &probe : kProbes) {
        const QPoint at = origin + QPoint(int(size.width() * probe.fx), int(size.height() * probe.fy));
        const QColor seen = image.pixelColor(at);
        const QColor wanted = shownAs(probe.colour, format);
        const int off = std::max({std::abs(seen.red() - wanted.red()), std::abs(seen.green() - wanted.green()),
                                  std::abs(seen.blue() - wanted.blue())});
        if (off > 12)
            return ::testing::AssertionFailure() << probe.name << " shows as " << seen.name().toStdString() << " at "
                                                 << at.x() << "," << at.y();
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Each layout, at two sizes of the widget: the image is the picture's drawn
// size, the quadrants keep their colours, and the widget draws it. The
// picture is given the frame before it ever paints: the image comes without
// a paint asking for it.
TEST(VideoPicture, ConvertsEachLayoutAtTheDrawnSize)
{
    const struct {
        const char *name;
        QVideoFrameFormat::PixelFormat format;
    } layouts[] = {{"YUV420P", QVideoFrameFormat::Format_YUV420P},
                   {"NV12", QVideoFrameFormat::Format_NV12},
                   {"NV21", QVideoFrameFormat::Format_NV21},
                   {"YV12", QVideoFrameFormat::Format_YV12},
                   {"UYVY", QVideoFrameFormat::Format_UYVY},
                   {"YUYV", QVideoFrameFormat::Format_YUYV},
                   {"P010", QVideoFrameFormat::Format_P010},
                   {"P016", QVideoFrameFormat::Format_P016},
                   {"Y8", QVideoFrameFormat::Format_Y8},
                   {"Y16", QVideoFrameFormat::Format_Y16},
                   {"BGRA8888", QVideoFrameFormat::Format_BGRA8888}};
    const QSize widgetSizes[] = {QSize(240, 180), QSize(700, 300)};
    for (const auto &layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QVideoFrame frame = patternFrame(layout.format, QSize(640, 360));
        ASSERT_TRUE(frame.isValid());
        VideoPicture picture;
        int shown = 0;
        QObject::connect(&picture, &VideoPicture::frameShown, &picture, [&shown] { ++shown; });
        for (const QSize widgetSize : widgetSizes) {
            SCOPED_TRACE(widgetSize.width());
            picture.resize(widgetSize);
            picture.show();
            const int before = shown;
            picture.present(frame);
            ASSERT_TRUE(spinUntil([&] { return shown > before; }));
            EXPECT_EQ(picture.frame(), frame);
            const QRect drawn = picture.pictureRect();
            const QImage image = picture.image();
            EXPECT_EQ(image.size(), drawn.size() * picture.devicePixelRatio()) << "converted at the size drawn";
            EXPECT_TRUE(showsPattern(image, QPoint(0, 0), image.size(), layout.format));
            const QImage grabbed = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(showsPattern(grabbed, drawn.topLeft(), drawn.size(), layout.format)) << "the widget draws it";
        }
    }
}

// Blanked while a large frame may still be converting: that frame never
// shows, the next one does.
TEST(VideoPicture, AFrameBeingConvertedNeverShowsAfterClear)
{
    VideoPicture picture;
    picture.resize(1920, 1080);
    picture.show();
    QVideoFrame last;
    QList<QVideoFrame> seen;
    QObject::connect(&picture, &VideoPicture::frameShown, &picture, [&] { seen << picture.frame(); });
    const QVideoFrame big = solidFrame(QSize(3840, 2160), Qt::red);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        picture.present(big);
        picture.clear();
        EXPECT_FALSE(picture.frame().isValid());
        const QVideoFrame next = solidFrame(QSize(64, 36), Qt::blue);
        picture.present(next);
        ASSERT_TRUE(spinUntil([&] { return !seen.isEmpty() && seen.last() == next; }));
        for (const QVideoFrame &frame : std::as_const(seen))
            EXPECT_NE(frame, big) << "a frame given before the picture was blanked showed";
        seen.clear();
        picture.clear();
    }
}

// A paused video keeps its one frame: made larger, the picture converts that
// frame again for its new size (not the small image drawn scaled up), and
// made smaller again, once more.
TEST(VideoPicture, APausedFrameIsConvertedAgainForANewSize)
{
    const QVideoFrame frame = patternFrame(QVideoFrameFormat::Format_NV12, QSize(1280, 720));
    ASSERT_TRUE(frame.isValid());
    VideoPicture picture;
    int shown = 0;
    QObject::connect(&picture, &VideoPicture::frameShown, &picture, [&shown] { ++shown; });
    picture.resize(320, 180);
    picture.show();
    picture.present(frame);
    ASSERT_TRUE(spinUntil([&] { return shown > 0; }));
    for (const QSize size : {QSize(1200, 675), QSize(480, 270)}) {
        SCOPED_TRACE(size.width());
        const int before = shown;
        picture.resize(size);
        ASSERT_TRUE(spinUntil([&] { return shown > before; })) << "the frame was not converted again";
        EXPECT_EQ(picture.frame(), frame);
        const QRect drawn = picture.pictureRect();
        EXPECT_EQ(drawn.size(), size);
        EXPECT_EQ(picture.image().size(), drawn.size() * picture.devicePixelRatio());
        EXPECT_TRUE(showsPattern(picture.grab().toImage().convertToFormat(QImage::Format_RGB32), drawn.topLeft(),
                                 drawn.size()));
    }
}

// Qt 6.4 lays the frames it makes in memory in these layouts out too short
// (4:2:2 chroma rows a quarter of the width, 10-bit rows at a byte a
// sample); a decoder's frames carry their real strides. A frame whose planes
// cannot hold its rows is refused, nothing read past them.
TEST(VideoPicture, AFrameWhosePlanesCannotHoldItsRowsIsRefused)
{
    for (const auto format : {QVideoFrameFormat::Format_YUV422P, QVideoFrameFormat::Format_YUV420P10}) {
        SCOPED_TRACE(int(format));
        QVideoFrame frame(QVideoFrameFormat(QSize(640, 360), format));
        ASSERT_TRUE(frame.map(QVideoFrame::ReadOnly));
        const int rowBytes = format == QVideoFrameFormat::Format_YUV422P ? 320 : 1280;
        const int plane = format == QVideoFrameFormat::Format_YUV422P ? 1 : 0;
        const bool short_ = frame.bytesPerLine(plane) < rowBytes;
        frame.unmap();
        if (!short_)
            GTEST_SKIP() << "this Qt lays the frame out in full";
        FrameScaler scaler;
        EXPECT_TRUE(scaler.convert(frame, QSize(320, 180)).isNull());
    }
}

namespace {
// The threads of this process that convert frames, by id.
QSet<QString> converterThreads()
{
    QSet<QString> found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "video frames")
            found.insert(task);
    }
    return found;
}
} // namespace

// Frames keep coming on another thread, as the decoder hands them to the
// sink, while the picture is destroyed with a conversion under way: the
// picture's converting thread has stopped once it is gone, the frames that
// come after it reach its sink and nothing else, and nothing it posted
// reaches anybody.
TEST(VideoPicture, DestroyedWhileConvertingIsSafe)
{
    const QVideoFrame big = solidFrame(QSize(3840, 2160), Qt::green);
    const QVideoFrame other = solidFrame(QSize(3840, 2160), Qt::yellow);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const QSet<QString> threadsBefore = converterThreads();
        auto *picture = new VideoPicture;
        QSet<QString> itsThread; // named once it runs
        ASSERT_TRUE(spinUntil([&] { return !(itsThread = converterThreads() - threadsBefore).isEmpty(); }));
        ASSERT_EQ(itsThread.size(), 1);
        picture->resize(1280, 720);
        picture->show();
        int shown = 0;
        QObject::connect(picture, &VideoPicture::frameShown, picture, [&shown] { ++shown; });
        // The decoder's end of the sink outlives the picture here, as a
        // player's pipeline may still be handing a frame over.
        std::unique_ptr<QVideoSink> sink(picture->videoSink());
        sink->setParent(nullptr);
        std::atomic<int> handed{0};
        QObject::connect(sink.get(), &QVideoSink::videoFrameChanged, sink.get(), [&handed] { ++handed; },
                         Qt::DirectConnection);
        std::atomic<bool> stop{false};
        std::atomic<bool> gone{false};
        std::atomic<int> handedAfter{0};
        std::thread decoder([&] {
            // A sink tells only a frame other than the one it holds.
            for (int i = 0; !stop.load(); ++i) {
                sink->setVideoFrame(i % 2 ? other : big);
                if (gone.load())
                    ++handedAfter;
            }
        });
        ASSERT_TRUE(spinUntil([&] { return shown >= 2; }));
        picture->present(big); // under way as the picture goes
        delete picture;
        gone = true;
        // Its thread has ended (the system may take a moment to forget it).
        ASSERT_TRUE(spinUntil([&] { return !converterThreads().intersects(itsThread); }))
            << "the converting thread outlived its picture";
        const int shownAtDelete = shown;
        // The decoder goes on handing frames over after the picture went.
        ASSERT_TRUE(spinUntil([&] { return handedAfter.load() >= 20; }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        stop = true;
        decoder.join();
        EXPECT_EQ(shown, shownAtDelete) << "a frame showed after its picture went";
        EXPECT_FALSE(converterThreads().intersects(itsThread));
        EXPECT_GT(handed.load(), handedAfter.load());
    }
}
