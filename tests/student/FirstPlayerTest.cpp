// The media engine (libmpv and the FFmpeg it brings) is mapped into the
// process by the first player that loads something, not by the program's
// start nor by a screen that could play: every kind of player maps it on its
// first load. Each case runs in a process of its own, nothing played before.
#include "SilentWav.h"
#include "inbox/AudioPlayer.h"
#include "platform/MediaPlayer.h"
#include "student/BlockViews.h"
#include "student/LessonPlayerModel.h"
#include "platform/RecordingLength.h"
#include "student/VideoPane.h"

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct FirstPlayer {
    const char *name;
    std::function<void()> make; // makes the thing that could play
    std::function<void()> play; // has it load something
};

void PrintTo(const FirstPlayer &c, std::ostream *os)
{
    *os << c.name;
}

// Whether libmpv is among the process's mappings.
bool mpvMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libmpv.so");
}

class FirstPlayerOfAProcess : public ::testing::TestWithParam<FirstPlayer> {};

// In the child process: exits 0 when nothing of the engine was mapped until
// the first load, and it was then.
[[noreturn]] void makeAndReport(const FirstPlayer &c)
{
    const bool atStart = mpvMapped() || Platform::MediaPlayer::engineLoaded();
    c.make();
    const bool made = mpvMapped() || Platform::MediaPlayer::engineLoaded();
    c.play();
    const bool played = mpvMapped() && Platform::MediaPlayer::engineLoaded();
    const bool ok = !atStart && !made && played;
    if (!ok)
        std::fprintf(stderr, "mapped at the start %d, once made %d, once it loaded %d\n", atStart, made, played);
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

TEST_P(FirstPlayerOfAProcess, MapsTheEngineOnlyWithItsFirstLoad)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(makeAndReport(GetParam()), ::testing::ExitedWithCode(0), "");
}

Models::ClientLesson aLesson()
{
    Models::ClientLesson lesson;
    lesson.id = QStringLiteral("lesson-1");
    lesson.title = QStringLiteral("Урок");
    return lesson;
}

QString aRecording()
{
    auto *dir = new QTemporaryDir();
    const QString path = dir->filePath(QStringLiteral("voice.ogg"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("not a recording");
    file.close();
    return QUrl::fromLocalFile(path).toString();
}

// A second of silence in a PCM WAV file.
QUrl aWav()
{
    auto *dir = new QTemporaryDir();
    const QString path = dir->filePath(QStringLiteral("block.wav"));
    TestSupport::writeSilentWav(path);
    return QUrl::fromLocalFile(path);
}

Student::LessonPlayerModel *g_model = nullptr;
Student::AudioBlockView *g_block = nullptr;
Inbox::AudioPlayer *g_voice = nullptr;

INSTANTIATE_TEST_SUITE_P(
    EveryKind, FirstPlayerOfAProcess,
    ::testing::Values(
        FirstPlayer{"a lesson's video",
                    [] { g_model = new Student::LessonPlayerModel(aLesson(), QStringLiteral("t"), QStringLiteral("u")); },
                    [] { g_model->player()->load(QUrl::fromLocalFile(QStringLiteral("/nonexistent.mp4"))); }},
        // Its length shows before anything plays, read from the header alone.
        FirstPlayer{"a lesson's audio block",
                    [] {
                        g_block = new Student::AudioBlockView(aWav(), QStringLiteral("Запись"));
                        while (!g_block->length()->done())
                            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                    },
                    [] { g_block->pane()->playButton()->click(); }},
        FirstPlayer{"a voice message in a chat", [] { g_voice = new Inbox::AudioPlayer(); },
                    [] { g_voice->toggle(aRecording()); }}),
    [](const ::testing::TestParamInfo<FirstPlayer> &info) { return "Case" + std::to_string(info.index); });

} // namespace
