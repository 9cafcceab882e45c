// What the media engine's libraries keep resident once no engine is left:
// the loader maps and touches some 170 libraries for the first engine, and
// those pages stay mapped for the process's life. The pages that are still
// exactly their files' bytes are let go of when the last engine went, and
// the next engine reads them back.
#include "Await.h"
#include "SilentWav.h"

#include "platform/MediaPlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace TestSupport;
using Platform::MediaPlayer;
using State = MediaPlayer::State;

namespace {

// KiB resident in the mappings of files whose path holds `part`.
qint64 residentOf(const QByteArray &part)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    qint64 kib = 0;
    bool counted = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields.at(0).contains('-') && !fields.at(0).endsWith(':'))
            counted = fields.size() >= 6 && fields.at(5).contains(part);
        else if (counted && fields.size() >= 2 && fields.at(0) == "Rss:")
            kib += fields.at(1).toLongLong();
    }
    return kib;
}

} // namespace

TEST(EnginePages, AreLetGoOfWhenTheLastEngineWentAndReadBackByTheNext)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("second.wav"));
    ASSERT_TRUE(writeSilentWav(path));
    const QUrl wav = QUrl::fromLocalFile(path);
    qint64 whileOpen = 0;
    for (int round = 0; round < 3; ++round) {
        {
            MediaPlayer first(MediaPlayer::Kind::audio);
            MediaPlayer second(MediaPlayer::Kind::audio);
            first.load(wav);
            first.play();
            ASSERT_TRUE(spinUntil([&] { return first.state() == State::ended || first.state() == State::failed; }));
            EXPECT_EQ(first.state(), State::ended) << first.failureText().toStdString();
            const qint64 held = residentOf("libmpv.so");
            EXPECT_GT(held, 1024) << "round " << round;
            if (round == 0)
                whileOpen = held;
            // While one engine is left, nothing of them goes.
            second.load(wav);
            ASSERT_TRUE(spinUntil([&] { return second.loaded() || second.state() == State::failed; }));
            first.unload();
            ASSERT_TRUE(spinUntil([] { return MediaPlayer::pendingTeardowns() == 0; }));
            EXPECT_GT(residentOf("libmpv.so"), held * 3 / 4) << "round " << round;
        }
        ASSERT_TRUE(MediaPlayer::waitForTeardowns(deadlineMs()));
        EXPECT_LT(residentOf("libmpv.so"), whileOpen / 4) << "round " << round;
    }
}
