// The voice recorder's states over a fake audio source (no microphone is
// needed), and the Qt Multimedia recorder where the machine has one.
#include "Await.h"
#include "inbox/VoiceRecorder.h"

#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>
#include <gtest/gtest.h>

using namespace TestSupport;
using Inbox::VoiceBackend;
using Inbox::VoiceRecorder;

namespace {

// Writes `bytes` when the recording ends, then reports like a real recorder:
// asynchronously, a moment after the stop was asked.
class FakeSource : public VoiceBackend {
public:
    // When false, begin() refuses before it creates a file, so the recorder has to cope with a
    // source that leaves nothing on disk.
    bool canStart = true;
    QByteArray bytes = "fake-aac-bytes";
    // The bytes are still written when this is set and only the signal carries the failure, so a
    // test can tell a reported error from an empty file.
    bool failOnEnd = false;
    int begins = 0;

    bool begin(const QString &path) override
    {
        ++begins;
        m_path = path;
        if (!canStart)
            return false;
        QFile f(path);
        f.open(QIODevice::WriteOnly); // created empty while recording
        return true;
    }
    void end() override
    {
        // The timer is bound to this object: if the source is destroyed within the 30 ms, the
        // callback never runs, so nothing is written and finished is not emitted.
        QTimer::singleShot(30, this, [this] {
            QFile f(m_path);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(bytes);
            emit finished(!failOnEnd);
        });
    }
    QString writtenPath() const override { return m_path; }
    QString m_path;
};

struct Rig {
    // The recorder owns the source and this raw pointer only lets a test steer it. It must stay
    // declared before the recorder, whose initializer wraps it in the unique_ptr.
    FakeSource *source = new FakeSource;
    VoiceRecorder recorder{std::unique_ptr<VoiceBackend>(source)};
};

} // namespace

TEST(VoiceRecorderTest, StartStopGivesTheFinishedFileOnce)
{
    Rig rig;
    EXPECT_FALSE(await(rig.recorder.stop()).value->has_value()) << "a new recorder has nothing";
    rig.recorder.start();
    ASSERT_TRUE(rig.recorder.isRecording());
    EXPECT_EQ(rig.recorder.elapsedText(), "0:00");
    const QString path = *rig.recorder.filePath();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("voice-"));
    EXPECT_TRUE(path.endsWith(".m4a"));

    // The result can only come after the source has reported 30 ms later, so the file already
    // holds its 14 bytes when its size is compared below.
    const auto out = await(rig.recorder.stop());
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE(out.value->has_value());
    EXPECT_EQ(**out.value, path);
    EXPECT_FALSE(rig.recorder.isRecording());
    EXPECT_EQ(QFileInfo(path).size(), rig.source->bytes.size());
    EXPECT_FALSE(await(rig.recorder.stop()).value->has_value()) << "a second stop sends nothing";
    EXPECT_TRUE(QFileInfo::exists(path)) << "a stopped recording stays";

    // The recorder leaves a stopped file to its caller, so the first one is removed by hand at the
    // end, while cancel() disposes of this second one.
    rig.recorder.start();
    EXPECT_NE(*rig.recorder.filePath(), path) << "each recording gets its own file";
    rig.recorder.cancel();
    QFile::remove(path);
}

TEST(VoiceRecorderTest, AStopWhoseRecorderGoesAwayEndsToo)
{
    auto *source = new FakeSource;
    auto recorder = std::make_unique<VoiceRecorder>(std::unique_ptr<VoiceBackend>(source));
    recorder->start();
    ASSERT_TRUE(recorder->isRecording());
    const QString path = *recorder->filePath();
    // The stop is left pending on purpose. The zero timer destroys the recorder as soon as events
    // run, well before the source's 30 ms are over, and the wait must then end with an empty
    // result instead of hanging.
    auto stopping = recorder->stop();
    // The chat closes while the recording is stopping, before the source reports.
    QTimer::singleShot(0, [&recorder] { recorder.reset(); });
    const auto out = await(std::move(stopping));
    EXPECT_TRUE(out.finished) << "the wait ended with its recorder";
    EXPECT_FALSE(out.timedOut);
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(out.value->has_value());
    QFile::remove(path);
}

TEST(VoiceRecorderTest, EmptyOrFailedRecordingIsNotHandedOut)
{
    Rig rig;
    // Here the source reports success but the file has zero length, so the success flag alone is
    // not enough for a file to be handed out.
    rig.source->bytes.clear(); // the microphone gave nothing
    rig.recorder.start();
    EXPECT_FALSE(await(rig.recorder.stop()).value->has_value());

    rig.source->bytes = "data";
    // The opposite case: four bytes are on disk, but the source reports failure, so a file with
    // content is not enough either.
    rig.source->failOnEnd = true; // the recorder reported an error
    rig.recorder.start();
    EXPECT_FALSE(await(rig.recorder.stop()).value->has_value());
}

TEST(VoiceRecorderTest, CannotStartIsReported)
{
    Rig rig;
    rig.source->canStart = false;
    QString message;
    // Connected before start() because the refusal is reported during that call; the message is
    // checked below without running the event loop in between.
    QObject::connect(&rig.recorder, &VoiceRecorder::startFailed, [&](const QString &m) { message = m; });
    rig.recorder.start();
    EXPECT_FALSE(rig.recorder.isRecording());
    EXPECT_FALSE(rig.recorder.filePath());
    EXPECT_FALSE(message.isEmpty());
}

TEST(VoiceRecorderTest, CancelDeletesAndTicksCountHalfSeconds)
{
    Rig rig;
    rig.recorder.start();
    const QString path = *rig.recorder.filePath();
    // This waits in real time. At 1.5 seconds the text must read 0:01, so whole seconds are cut
    // off, not rounded up to 0:02.
    ASSERT_TRUE(spinUntil([&] { return rig.recorder.elapsed() >= 1.5; }));
    EXPECT_EQ(rig.recorder.elapsedText(), "0:01");
    rig.recorder.cancel();
    EXPECT_FALSE(rig.recorder.isRecording());
    EXPECT_FALSE(rig.recorder.filePath());
    // The deletion is polled for, so the file need not be gone yet when cancel() returns.
    ASSERT_TRUE(spinUntil([&] { return !QFileInfo::exists(path); })) << "the recording is deleted";
    EXPECT_GE(rig.recorder.elapsed(), 1.5) << "elapsed keeps its value until the next start";
}

TEST(VoiceRecorderTest, MultimediaRecorderWithoutMicrophoneReports)
{
    if (!QMediaDevices::defaultAudioInput().isNull())
        GTEST_SKIP() << "this machine has a microphone; the no-microphone path is not reachable here";
    // Without a backend argument the recorder uses the real one, which must report the missing
    // microphone during start() and still let a later stop() end with nothing.
    VoiceRecorder recorder; // Qt Multimedia
    bool reported = false;
    QObject::connect(&recorder, &VoiceRecorder::startFailed, [&] { reported = true; });
    recorder.start();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(reported);
    EXPECT_FALSE(await(recorder.stop()).value->has_value());
}
