// The lesson's picture converts each frame off the GUI thread, at the size it
// is drawn: frames in the decoders' usual layouts, made in memory with a
// known pattern, come back as images of the drawn size with the pattern's
// colours; a picture blanked or destroyed while a frame is being converted
// never shows that frame and never touches what is gone.
#include "Await.h"
#include "student/VideoPane.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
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

struct Yuv {
    uchar y, u, v;
};

// BT.709, video range.
Yuv yuvOf(const QColor &c)
{
    const double y = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    const double pb = (c.blueF() - y) / 1.8556;
    const double pr = (c.redF() - y) / 1.5748;
    return {uchar(std::lround(16 + 219 * y)), uchar(std::lround(128 + 224 * pb)), uchar(std::lround(128 + 224 * pr))};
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
    switch (pixelFormat) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12: {
        const int uPlane = pixelFormat == QVideoFrameFormat::Format_YUV420P ? 1 : 2;
        const int vPlane = 3 - uPlane;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                row(0, y)[x] = yuvOf(patternAt(x, y, size)).y;
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const Yuv c = yuvOf(patternAt(2 * x, 2 * y, size));
                row(uPlane, y)[x] = c.u;
                row(vPlane, y)[x] = c.v;
            }
        break;
    }
    case QVideoFrameFormat::Format_NV12:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                row(0, y)[x] = yuvOf(patternAt(x, y, size)).y;
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const Yuv c = yuvOf(patternAt(2 * x, 2 * y, size));
                row(1, y)[2 * x] = c.u;
                row(1, y)[2 * x + 1] = c.v;
            }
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

::testing::AssertionResult showsPattern(const QImage &image, QPoint origin, QSize size)
{
    for (const Probe &probe : kProbes) {
        const QPoint at = origin + QPoint(int(size.width() * probe.fx), int(size.height() * probe.fy));
        const QColor seen = image.pixelColor(at);
        const int off = std::max({std::abs(seen.red() - probe.colour.red()), std::abs(seen.green() - probe.colour.green()),
                                  std::abs(seen.blue() - probe.colour.blue())});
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
                   {"YV12", QVideoFrameFormat::Format_YV12},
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
            EXPECT_TRUE(showsPattern(image, QPoint(0, 0), image.size()));
            const QImage grabbed = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(showsPattern(grabbed, drawn.topLeft(), drawn.size())) << "the widget draws it";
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

// Frames keep coming on another thread, as the decoder hands them to the
// sink, while pictures are made and destroyed with a conversion under way.
TEST(VideoPicture, DestroyedWhileConvertingIsSafe)
{
    const QVideoFrame big = solidFrame(QSize(3840, 2160), Qt::green);
    const QVideoFrame other = solidFrame(QSize(3840, 2160), Qt::yellow);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        auto *picture = new VideoPicture;
        picture->resize(1280, 720);
        picture->show();
        int shown = 0;
        QObject::connect(picture, &VideoPicture::frameShown, picture, [&shown] { ++shown; });
        QVideoSink *sink = picture->videoSink();
        std::atomic<bool> stop{false};
        std::thread decoder([&] {
            // A sink tells only a frame other than the one it holds.
            for (int i = 0; !stop.load(); ++i)
                sink->setVideoFrame(i % 2 ? other : big);
        });
        const bool came = spinUntil([&] { return shown >= 2; });
        stop = true;
        decoder.join();
        ASSERT_TRUE(came);
        picture->present(big); // under way as the picture goes
        QPointer<VideoPicture> gone = picture;
        delete picture;
        EXPECT_TRUE(gone.isNull());
        // Whatever the worker posted before it stopped reaches nobody.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
