// The lesson video's cost per frame at a real lesson's size: a 1280×720 H.264
// video at 30 frames a second (33 ms between frames), made once per run with
// GStreamer into a temporary folder.
//
//   DecodeFrame            the decoder's own time for one frame: the file
//                          demuxed and decoded to its raw frames as fast as it
//                          goes (decodebin picks the decoder the player uses)
//   CopiedFrameOffscreen/W one copied frame shown by the lesson's picture in a
//                          pane W wide, offscreen: handed over, converted on
//                          the picture's worker at the size drawn, and painted
//                          (a synchronous repaint); wall time. What a real
//                          window pays while a video plays is measured by
//                          bench_video_play.
//   ScaleFrame/W           of that, the worker's conversion alone
//   FrameToImage           Qt's own conversion of a frame, for comparison
//   DrawConverted/W/smooth drawing a full-size image scaled (smooth or not)
//
// Each frame shown is a fresh copy of a decoded frame, so nothing a frame
// kept from an earlier one is reused.
#include "GstPipeline.h"
#include "base/MallocTuning.h"
#include "student/FrameConverter.h"
#include "student/VideoPane.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMediaPlayer>
#include <QMutex>
#include <QThread>
#include <QPainter>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>
#include <benchmark/benchmark.h>
#include <cstring>
#include <gst/gst.h>

namespace {

constexpr int kFrames = 90;

// Three seconds of a moving picture, 1280×720 at 30 frames a second.
const QString &videoFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("lesson-720p.mp4"));
        const QByteArray pipeline =
            "videotestsrc num-buffers=" + QByteArray::number(kFrames)
            + " pattern=ball ! video/x-raw,width=1280,height=720,framerate=30/1 ! videoconvert "
              "! openh264enc gop-size=30 bitrate=3000000 ! h264parse ! mp4mux ! filesink location="
            + file.toUtf8();
        return runPipelineToEnd(pipeline, 120) > 0 ? file : QString();
    }();
    return path;
}

// A copy of `frame` with buffers of its own.
QVideoFrame deepCopy(const QVideoFrame &frame)
{
    QVideoFrame source = frame;
    QVideoFrame copy(frame.surfaceFormat());
    if (!source.map(QVideoFrame::ReadOnly) || !copy.map(QVideoFrame::WriteOnly))
        return {};
    for (int plane = 0; plane < source.planeCount(); ++plane)
        std::memcpy(copy.bits(plane), source.bits(plane), size_t(std::min(source.mappedBytes(plane), copy.mappedBytes(plane))));
    copy.unmap();
    source.unmap();
    return copy;
}

// Whether the sink's frames came on another thread than the GUI thread's.
bool g_framesOffGuiThread = false;

// Frames of the video as the player hands them to a sink (copied).
const QList<QVideoFrame> &decodedFrames()
{
    static const QList<QVideoFrame> frames = [] {
        QList<QVideoFrame> out;
        if (videoFile().isEmpty())
            return out;
        QMediaPlayer player;
        QVideoSink sink;
        player.setVideoOutput(&sink);
        QMutex mutex;
        QObject::connect(
            &sink, &QVideoSink::videoFrameChanged, &sink,
            [&](const QVideoFrame &f) {
                QMutexLocker lock(&mutex);
                if (QThread::currentThread() != qApp->thread())
                    g_framesOffGuiThread = true;
                if (f.isValid() && out.size() < 8)
                    out << deepCopy(f);
            },
            Qt::DirectConnection);
        player.setSource(QUrl::fromLocalFile(videoFile()));
        player.play();
        QElapsedTimer t;
        t.start();
        const auto enough = [&] {
            QMutexLocker lock(&mutex);
            return out.size() >= 8;
        };
        while (!enough() && player.error() == QMediaPlayer::NoError && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        player.stop();
        QMutexLocker lock(&mutex);
        return out;
    }();
    return frames;
}

bool haveFrames(benchmark::State &state)
{
    if (decodedFrames().isEmpty()) {
        state.SkipWithError("no decoded frames (encoder or decoder missing)");
        return false;
    }
    return true;
}

void BM_DecodeFrame(benchmark::State &state)
{
    if (videoFile().isEmpty()) {
        state.SkipWithError("the video could not be made");
        return;
    }
    const QByteArray pipeline = "filesrc location=" + videoFile().toUtf8() + " ! decodebin ! fakesink sync=false";
    for (auto _ : state) {
        const double seconds = runPipelineToEnd(pipeline, 120);
        if (seconds < 0) {
            state.SkipWithError("decoding failed");
            return;
        }
        state.SetIterationTime(seconds / kFrames);
    }
    state.counters["frame_budget_ms"] = 1000.0 / 30;
}
BENCHMARK(BM_DecodeFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CopiedFrameOffscreen(benchmark::State &state)
{
    if (!haveFrames(state))
        return;
    const QList<QVideoFrame> &frames = decodedFrames();
    QMediaPlayer player;
    Student::VideoPane pane(&player, nullptr, true);
    pane.setMaximumPictureHeight(380);
    pane.resize(int(state.range(0)), 380);
    pane.show();
    Student::VideoPicture *picture = pane.picture();
    int shown = 0;
    QObject::connect(picture, &Student::VideoPicture::frameShown, picture, [&shown] { ++shown; });
    const auto showFrame = [&](const QVideoFrame &frame) {
        const int before = shown;
        picture->present(frame);
        while (shown == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        picture->repaint(picture->pictureRect());
    };
    showFrame(frames.first());
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QVideoFrame frame = deepCopy(frames.at(i++ % frames.size()));
        state.ResumeTiming();
        showFrame(frame);
    }
    state.counters["picture_w"] = picture->pictureRect().width();
    state.counters["picture_h"] = picture->pictureRect().height();
    state.SetLabel(QVideoFrameFormat::pixelFormatToString(frames.first().pixelFormat()).toStdString()
                   + (g_framesOffGuiThread ? ", frames come on the decoder's thread" : ", frames come on the GUI thread"));
}
BENCHMARK(BM_CopiedFrameOffscreen)->Arg(400)->Arg(760)->Unit(benchmark::kMillisecond);

void BM_ScaleFrame(benchmark::State &state)
{
    if (!haveFrames(state))
        return;
    const QList<QVideoFrame> &frames = decodedFrames();
    const QSize size = frames.first().size().scaled(QSize(int(state.range(0)), 10000), Qt::KeepAspectRatio);
    Student::FrameScaler scaler;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QVideoFrame frame = deepCopy(frames.at(i++ % frames.size()));
        state.ResumeTiming();
        benchmark::DoNotOptimize(scaler.convert(frame, size));
    }
    state.SetLabel(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
}
BENCHMARK(BM_ScaleFrame)->Arg(760)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond);

void BM_FrameToImage(benchmark::State &state)
{
    if (!haveFrames(state))
        return;
    const QList<QVideoFrame> &frames = decodedFrames();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QVideoFrame frame = deepCopy(frames.at(i++ % frames.size()));
        state.ResumeTiming();
        benchmark::DoNotOptimize(frame.toImage());
    }
}
BENCHMARK(BM_FrameToImage)->Unit(benchmark::kMillisecond);

void BM_DrawConverted(benchmark::State &state)
{
    if (!haveFrames(state))
        return;
    const QImage image = decodedFrames().first().toImage();
    const QSize target = image.size().scaled(QSize(int(state.range(0)), 336), Qt::KeepAspectRatio);
    QImage canvas(target, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform, state.range(1) != 0);
        p.drawImage(canvas.rect(), image);
    }
    state.SetLabel(state.range(1) ? "smooth" : "nearest");
}
BENCHMARK(BM_DrawConverted)->Args({760, 1})->Args({760, 0})->Args({400, 1})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    Lumera::tuneMalloc(); // the allocator as the app sets it up
    qputenv("QT_QPA_PLATFORM", "offscreen");
    gst_init(&argc, &argv);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
