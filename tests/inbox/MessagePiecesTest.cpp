// Message pieces: links found in a message's text (and nothing else taken as
// markup), the voice row's player states.
#include "Await.h"
#include "DemoProcess.h"
#include "api/MediaFetch.h"
#include "inbox/AudioBubble.h"
#include "inbox/AudioPlayer.h"
#include "inbox/MessageText.h"
#include "StubServer.h"
#include "ui/Buttons.h"

#include <QDir>
#include <QFile>
#include "platform/MediaPlayer.h"
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Inbox;

// The expected list holds the links in the order detectLinks returns them, so a missed, extra or
// reordered link fails the case. An empty list means that nothing in the text may become a link.
TEST(MessageTextTest, LinksAreFoundAndTheRestStaysPlain)
{
    const struct {
        const char *text;
        QStringList links;
    } cases[] = {
        {"Запись тут: https://lumera.example/rec?id=5, смотрите!", {"https://lumera.example/rec?id=5"}},
        {"www.lumera.example/курс.", {"http://www.lumera.example/%D0%BA%D1%83%D1%80%D1%81"}},
        {"Пишите на help@lumera.example", {"mailto:help@lumera.example"}},
        {"(см. https://a.example/x)", {"https://a.example/x"}},
        {"javascript:alert(1) и file:///etc/passwd", {}},
        {"без ссылок", {}},
    };
    for (const auto &c : cases) {
        QStringList found;
        // FullyEncoded is needed for the comparison: the default form would give the Cyrillic path
        // back as readable letters, not as the %D0... bytes the case lists.
        for (const DetectedLink &l : detectLinks(QString::fromUtf8(c.text)))
            found << l.url.toString(QUrl::FullyEncoded);
        EXPECT_EQ(found, c.links) << c.text;
    }
    // Server text is never markup: tags and entities show as typed.
    const QString html = linkedHtml(QStringLiteral("<b>жирный</b> &amp; https://a.example/?q=<x>"), Qt::white);
    // The & of a typed &amp; is escaped once more, giving &amp;amp;, so rich text shows the five
    // characters that were typed. Escaping only the angle brackets would turn them into a single
    // &.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;жирный&lt;/b&gt; &amp;amp;")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    // One anchor for the one https address: the tag and the entity in the text add none, and the
    // <x> in the query does not split the link in two.
    EXPECT_EQ(html.count(QStringLiteral("<a ")), 1);

    MessageText inbound(QStringLiteral("https://a.example"), false, false);
    EXPECT_EQ(MessageText::linkColor(false), QColor::fromRgbF(0, 0.5333333333333333f, 0.8f));
    EXPECT_EQ(MessageText::linkColor(true), QColor(Qt::white));
    MessageText placeholder(QStringLiteral("(без текста)"), true, true);
    EXPECT_TRUE(placeholder.font().italic());
    EXPECT_FALSE(inbound.font().italic());
}

// The checks follow each toggle with no event loop run in between, so they cover the state that
// toggle sets at once, not sound that really plays.
TEST(AudioPlayerTest, PlayPauseResumeAndAddresses)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/v.wav");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is 4 + 40 = 44 bytes, the RIFF tag and zeros, with no sound in it. That is enough
    // here because nothing waits for playback to move.
    f.write(QByteArray("RIFF") + QByteArray(40, '\0'));
    f.close();

    AudioPlayer player;
    player.toggle(QStringLiteral("not a url %%"));
    EXPECT_FALSE(player.isPlaying()) << "an address that does not parse plays nothing";
    // The player object is made on the first toggle with a usable address, so player() is null
    // until then and callers must not use it earlier.
    EXPECT_FALSE(player.player());

    const QString url = QUrl::fromLocalFile(path).toString();
    player.toggle(url);
    EXPECT_TRUE(player.isPlaying());
    Platform::MediaPlayer *first = player.player();
    player.toggle(QStringLiteral("https://other.example/a.wav")); // a toggle while playing pauses
    EXPECT_FALSE(player.isPlaying());
    // The other address given to a pausing toggle is not taken over. The paused player stays with
    // its own address, which is why the next toggle with url resumes it.
    EXPECT_EQ(player.player(), first);
    player.toggle(url); // resumes the same player
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.player(), first);
    // Pause first: while playing, a toggle with another address would only pause, and the switch
    // to a new player below would not happen.
    player.toggle(url);
    player.toggle(QStringLiteral("https://other.example/a.wav")); // another address: a new player
    EXPECT_NE(player.player(), first);
    EXPECT_EQ(player.currentUrl(), QStringLiteral("https://other.example/a.wav"));
}

// A voice message from the demo school plays to its end, then stops and lets
// its engine go; ▶ plays it again from its start.
TEST(AudioPlayerTest, AVoiceMessagePlaysToItsEndAndGoesBackToTheStart)
{
    using State = Platform::MediaPlayer::State;
    TestSupport::DemoProcess demo;
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    const QString url = demo.baseUrl() + QStringLiteral("/uploads/audio/voice-1.mp3");
    // Fetching the same address first separates the causes of a failure: if the server cannot
    // deliver the file, the test stops here with the fetch's own error text, before a player is
    // involved.
    const auto warm = TestSupport::await(Api::fetchMedia(QUrl(url), std::nullopt, 1 << 24));
    ASSERT_TRUE(warm.ok()) << warm.errorText.toStdString();
    AudioPlayer player;
    // Both rounds use one AudioPlayer and one address, so the second round starts from a player
    // that has already ended and released its engine.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        player.toggle(url);
        EXPECT_TRUE(player.isPlaying());
        // The connection is made after toggle, since there is no player to connect to before the
        // first one. The first value collected in a round tells where that round began.
        QList<qint64> reached;
        QObject::connect(player.player(), &Platform::MediaPlayer::positionChanged, &player,
                         [&](qint64 p) { reached << p; });
        // The wait also ends when playing stops. A playback failure then reaches the state check
        // below with its failure text, where a wait on the position alone would run to its
        // deadline.
        ASSERT_TRUE(TestSupport::spinUntil([&] { return player.player()->position() > 300 || !player.isPlaying(); }));
        EXPECT_EQ(player.player()->state(), State::playing) << player.player()->failureText().toStdString();
        // In round two a player that went on from the end would report a late position first. With
        // no report collected, value(0, 0) gives 0 and reads nothing out of range.
        EXPECT_LT(reached.value(0, 0), 500) << "from its start";
        // The end comes in two steps: isPlaying turns false, and the engine's state reaches idle
        // separately. Waiting for the first alone would not show that the engine was released.
        ASSERT_TRUE(TestSupport::spinUntil([&] { return !player.isPlaying(); }));
        ASSERT_TRUE(TestSupport::spinUntil([&] { return player.player()->state() == State::idle; }))
            << "its engine goes at the end";
        // The lambda holds a reference to this round's list, which dies with the round. Left
        // connected, the next round's reports would be written to a list that is gone.
        QObject::disconnect(player.player(), &Platform::MediaPlayer::positionChanged, &player, nullptr);
    }
}

// A voice message paused a while lets its engine go; ▶ goes on from where
// it paused.
TEST(AudioPlayerTest, APausedVoiceMessageLetsItsEngineGoAndResumesWhereItPaused)
{
    using State = Platform::MediaPlayer::State;
    TestSupport::DemoProcess demo;
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    const QString url = demo.baseUrl() + QStringLiteral("/uploads/audio/paused-1.mp3");
    const auto warm = TestSupport::await(Api::fetchMedia(QUrl(url), std::nullopt, 1 << 24));
    ASSERT_TRUE(warm.ok()) << warm.errorText.toStdString();
    // The hold is a static setting shared by every AudioPlayer in the process. The guard puts
    // 30000 back even when an ASSERT leaves the test early, so the short hold does not reach other
    // tests.
    AudioPlayer::setPausedHold(200);
    const auto restore = qScopeGuard([] { AudioPlayer::setPausedHold(30000); });
    AudioPlayer player;
    player.toggle(url);
    // Pausing only past 1000 keeps the two outcomes apart: a resume is accepted from 500 below the
    // pause point, so a restart near 0 cannot pass for one.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return player.player()->position() > 1000 || !player.isPlaying(); }));
    player.toggle(url);
    EXPECT_FALSE(player.isPlaying());
    const qint64 paused = player.player()->position();
    // Toggling before the engine is idle would only continue a live one. After this wait, the
    // resume has to start an engine again and bring it to the remembered position.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return player.player()->state() == State::idle; }));
    QList<qint64> reached;
    // Connected after the engine has gone, so the list holds what the resumed playback reports.
    // With a pause at 1040, a first report of 0 fails the loop below, while 540 or more passes.
    QObject::connect(player.player(), &Platform::MediaPlayer::positionChanged, &player, [&](qint64 p) { reached << p; });
    player.toggle(url);
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(TestSupport::spinUntil([&] { return player.player()->position() > paused + 300 || !player.isPlaying(); }));
    // Without a report the loop below would check nothing and the test would pass without proof.
    ASSERT_FALSE(reached.isEmpty());
    for (const qint64 p : std::as_const(reached))
        EXPECT_GE(p, paused - 500) << "went on from where it paused";
}

// Linux lists each thread of the process as a directory under /proc/self/task, so the number of
// entries is the number of threads. The filter keeps "." and ".." out of the count. Where that
// path does not exist the result is 0.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Twenty voice messages played to their end hold no engine: their threads
// are gone.
TEST(AudioPlayerTest, EndedVoiceMessagesHoldNoEngine)
{
    using State = Platform::MediaPlayer::State;
    TestSupport::DemoProcess demo;
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    // This fetch comes before the first count, so threads that fetching starts and keeps are
    // already in threadsBefore and are not blamed on the players.
    const auto warm = TestSupport::await(
        Api::fetchMedia(QUrl(demo.baseUrl() + QStringLiteral("/uploads/audio/warm.mp3")), std::nullopt, 1 << 24));
    ASSERT_TRUE(warm.ok()) << warm.errorText.toStdString();
    const int threadsBefore = threadCount();
    // The players stay alive in the vector until the test ends. Threads that go away before the
    // count are therefore released by the end of playback, not by a destructor.
    std::vector<std::unique_ptr<AudioPlayer>> players;
    for (int i = 0; i < 20; ++i) {
        players.push_back(std::make_unique<AudioPlayer>());
        players.back()->toggle(demo.baseUrl() + QStringLiteral("/uploads/audio/voice-%1.mp3").arg(i));
        EXPECT_TRUE(players.back()->isPlaying());
    }
    ASSERT_TRUE(TestSupport::spinUntil([&] {
        return std::none_of(players.begin(), players.end(), [](const auto &p) { return p->isPlaying(); });
    }));
    ASSERT_TRUE(TestSupport::spinUntil([&] {
        return std::all_of(players.begin(), players.end(),
                           [](const auto &p) { return p->player()->state() == State::idle; });
    }));
    // An idle state does not yet mean that the threads have ended, so the count is taken only
    // after the teardowns are done or the deadline fails the test.
    ASSERT_TRUE(Platform::MediaPlayer::waitForTeardowns(TestSupport::deadlineMs()));
    // The margin of 12 allows for other threads in the process and is still below 20: one thread
    // kept by each player would exceed it.
    EXPECT_LE(threadCount(), threadsBefore + 12);
}

TEST(AudioBubbleTest, WaveformBars)
{
    QList<int> heights;
    for (int i = 0; i < 18; ++i)
        heights << AudioBubble::barHeight(i);
    // The expected heights follow 4 + (7 * i mod 12): bar 2 is 4 + 14 mod 12 = 6 and bar 5 is 4 +
    // 35 mod 12 = 15. They stay within 4 to 15 and repeat from bar 12 on.
    EXPECT_EQ(heights, (QList<int>{4, 11, 6, 13, 8, 15, 10, 5, 12, 7, 14, 9, 4, 11, 6, 13, 8, 15}));
}

// ▶ on a voice message shows that it plays, or says why it cannot: on a
// machine without a sound device (no sound server, no ALSA device) it plays
// silently, ⏸ shown, and ends on ▶; one whose file the server refuses, or
// whose server is not there, says why under its waveform, with ▶ offered.
TEST(AudioBubbleTest, PlayShowsThatItPlaysOrSaysWhyItCannot)
{
    TestSupport::DemoProcess demo;
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    QTemporaryDir dir;
    const QString noDevices = dir.filePath(QStringLiteral("asound.conf"));
    QFile empty(noDevices);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // ALSA gets an empty configuration, and the two sound servers get socket paths in the
    // temporary directory where nothing listens. The demo server is already running, so the change
    // does not reach its environment.
    const QList<QPair<QByteArray, QByteArray>> soundless = {
        {"ALSA_CONFIG_PATH", noDevices.toLocal8Bit()},
        {"PULSE_SERVER", "unix:" + dir.filePath(QStringLiteral("no-pulse")).toLocal8Bit()},
        {"PIPEWIRE_REMOTE", dir.filePath(QStringLiteral("no-pipewire")).toLocal8Bit()},
    };
    // An unset variable is kept as nullopt, apart from one set to an empty value, because putting
    // it back means unsetting it.
    QList<QPair<QByteArray, std::optional<QByteArray>>> saved;
    for (const auto &[name, value] : soundless) {
        saved.append({name, qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData()))
                                                                        : std::nullopt});
        qputenv(name.constData(), value);
    }
    // The environment belongs to the whole process, so it is put back on every way out of the
    // test, a failed ASSERT included.
    const auto restore = qScopeGuard([&] {
        for (const auto &[name, value] : saved)
            value ? qputenv(name.constData(), *value) : qunsetenv(name.constData());
    });
    TestSupport::StubServer refusing;
    TestSupport::StubReply gone;
    gone.status = 404;
    gone.body = "not found";
    gone.contentType = "text/plain";
    refusing.on("GET", "/voice.wav", gone);
    // Listening briefly gets a free port from the system, and closing it leaves an address where
    // connections are refused. The port is read before close(), because a closed server reports 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString nobody = QStringLiteral("http://127.0.0.1:%1/voice.wav").arg(closed.serverPort());
    closed.close();

    const auto bubbleFor = [](const QString &url) {
        Models::ThreadAttachment att;
        att.type = QStringLiteral("voice");
        att.url = url;
        // Three seconds is what the status line shows as 0:03 once the message has ended.
        att.durationSec = 3;
        return std::make_unique<AudioBubble>(att, true);
    };
    {
        SCOPED_TRACE("no sound device");
        auto bubble = bubbleFor(demo.baseUrl() + QStringLiteral("/uploads/voice/soundless-v.wav"));
        bubble->show();
        bubble->button()->click();
        EXPECT_EQ(bubble->button()->symbol(), QStringLiteral("pause.circle.fill"));
        // Taken after the click, because the click is what creates the player.
        Platform::MediaPlayer *player = bubble->player().player();
        ASSERT_TRUE(TestSupport::spinUntil([&] { return player->position() > 300 || !bubble->player().isPlaying(); }));
        EXPECT_EQ(player->state(), Platform::MediaPlayer::State::playing) << player->failureText().toStdString();
        EXPECT_EQ(bubble->button()->symbol(), QStringLiteral("pause.circle.fill"));
        ASSERT_TRUE(TestSupport::spinUntil([&] { return !bubble->player().isPlaying(); }));
        EXPECT_EQ(bubble->button()->symbol(), QStringLiteral("play.circle.fill"));
        EXPECT_EQ(bubble->statusText(), QStringLiteral("0:03"));
    }
    const struct {
        QString url;
        QString text;
    } refused[] = {
        {refusing.baseUrl() + QStringLiteral("/voice.wav"), QStringLiteral("Файл недоступен (404)")},
        {nobody, QString()},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.url.toStdString());
        auto bubble = bubbleFor(c.url);
        bubble->show();
        // The second press shows that a failure leaves the button usable: it tries again and ends
        // in the same state with a reason still shown.
        for (int press = 1; press <= 2; ++press) {
            SCOPED_TRACE(press);
            bubble->button()->click();
            ASSERT_TRUE(TestSupport::spinUntil([&] { return !bubble->player().isPlaying(); }));
            EXPECT_EQ(bubble->button()->symbol(), QStringLiteral("play.circle.fill"));
            EXPECT_FALSE(bubble->player().failureText().isEmpty());
            EXPECT_EQ(bubble->statusText(), bubble->player().failureText());
            if (!c.text.isEmpty()) {
                EXPECT_EQ(bubble->statusText(), c.text);
            }
        }
    }
}
