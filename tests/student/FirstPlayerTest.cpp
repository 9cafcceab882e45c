// The media framework starts with the first player, not with the program, and
// every kind of player the program makes starts it with libcurl's http source
// ranked first. Each case runs in a process of its own (the first player of a
// process decides), with no player made before it.
#include "inbox/AudioPlayer.h"
#include "platform/MediaStreams.h"
#include "student/BlockViews.h"
#include "student/LessonPlayerModel.h"
#include "student/PlayerLender.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct FirstPlayer {
    const char *name;
    std::function<void()> make;
};

void PrintTo(const FirstPlayer &c, std::ostream *os)
{
    *os << c.name;
}

class FirstPlayerOfAProcess : public ::testing::TestWithParam<FirstPlayer> {};

// In the child process: exits 0 when making the player ranked libcurl's
// source first, else prints what was picked and exits 1.
[[noreturn]] void makeAndReport(const std::function<void()> &make)
{
    const QString before = Platform::mediaSourceFor(QStringLiteral("https"));
    make();
    const QString after = Platform::mediaSourceFor(QStringLiteral("https"));
    const bool ok = before != QLatin1String("curlhttpsrc") && after == QLatin1String("curlhttpsrc");
    if (!ok)
        std::fprintf(stderr, "https went through %s before the player and %s after it\n", qPrintable(before),
                     qPrintable(after));
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

TEST_P(FirstPlayerOfAProcess, RanksLibcurlsSourceFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(makeAndReport(GetParam().make), ::testing::ExitedWithCode(0), "");
}

Models::ClientLesson aLesson()
{
    Models::ClientLesson lesson;
    lesson.id = QStringLiteral("lesson-1");
    lesson.title = QStringLiteral("Урок");
    return lesson;
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, FirstPlayerOfAProcess,
    ::testing::Values(
        FirstPlayer{"the student window's lent player", [] { new Student::PlayerLender(); }},
        FirstPlayer{"a lesson's own player",
                    [] { new Student::LessonPlayerModel(aLesson(), QStringLiteral("t"), QStringLiteral("u")); }},
        FirstPlayer{"a lesson's audio block",
                    [] { new Student::AudioBlockView(QUrl(QStringLiteral("https://127.0.0.1:9/a.mp3")), QStringLiteral("Запись")); }},
        FirstPlayer{"a voice message in a chat",
                    [] {
                        auto *dir = new QTemporaryDir();
                        const QString path = dir->filePath(QStringLiteral("voice.ogg"));
                        QFile file(path);
                        if (file.open(QIODevice::WriteOnly))
                            file.write("not a recording");
                        file.close();
                        auto *player = new Inbox::AudioPlayer();
                        player->toggle(QUrl::fromLocalFile(path).toString());
                    }}),
    [](const ::testing::TestParamInfo<FirstPlayer> &info) { return std::to_string(info.index); });

} // namespace
