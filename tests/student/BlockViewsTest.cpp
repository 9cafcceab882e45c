// Lesson content blocks: the gallery built as it comes into view (with
// "data:" pictures), lesson text lists, and the audio block against the demo
// school's recording; the video pane's seek bar.
#include "Await.h"
#include "DemoProcess.h"
#include "StubServer.h"
#include "api/Auth.h"
#include "api/LessonContent.h"
#include "api/MediaFetch.h"
#include "student/BlockViews.h"
#include "student/HomeworkLogic.h"
#include "student/RemotePicture.h"
#include "student/VideoPane.h"
#include "student/WrappedText.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include "platform/MediaPlayer.h"
#include "platform/RecordingLength.h"
#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace TestSupport;
using namespace Student;
using State = Platform::MediaPlayer::State;
using State = Platform::MediaPlayer::State;

namespace {

// Encodes a small one-colour picture in memory, so the gallery tests need no picture file. One
// test serves these bytes over HTTP, the other puts them into a "data:" address as base64.
QByteArray jpeg()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    // The buffer writes straight into the array it points to, so the array has to be declared
    // first and outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

TEST(StudentGallery, FortyPicturesLoadOnlyAsTheirCellsComeIntoView)
{
    StubServer stub;
    stub.makeCurrent();
    StubReply picture;
    picture.body = jpeg();
    picture.contentType = "image/jpeg";
    QStringList images;
    // One path for each picture lets the number of requests stand for the number of different
    // cells that loaded.
    for (int i = 0; i < 40; ++i) {
        const QByteArray path = "/uploads/lessons/p" + QByteArray::number(i) + ".jpg";
        stub.on("GET", path, picture);
        images << stub.baseUrl() + QString::fromLatin1(path);
    }
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    // The scroll area takes ownership in setWidget, so the gallery is made with new and not
    // deleted here.
    auto *gallery = new GalleryView(images);
    scroll.setWidget(gallery);
    scroll.resize(780, 400); // four columns, about three rows in view
    scroll.show();
    // The count above zero is needed: with no cell built and no request sent, 0 >= 0 would end the
    // wait at once.
    ASSERT_TRUE(spinUntil([&] { return gallery->builtCount() > 0 && stub.requests().size() >= gallery->builtCount(); }));
    // Going idle gives surplus cells the time to appear, so the upper bound below is checked
    // against a settled count.
    waitUntilIdle();
    const int built = gallery->builtCount();
    // Four columns by about three rows is 12 cells; 16 leaves room for one more row that is partly
    // in view.
    EXPECT_LE(built, 16);
    EXPECT_EQ(stub.requests().size(), built) << "only the cells in view load";
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(gallery->cell(i), nullptr) << i;
    // Cell 39 stands in the tenth row (39 / 4 = 9, counted from zero), well below the view. An
    // unbuilt cell reads as null, while cells 0 to 7, the first two rows, must exist.
    EXPECT_EQ(gallery->cell(39), nullptr);
    ASSERT_TRUE(spinUntil([&] { return gallery->cell(0)->hasPicture(); }));

    // The bar jumps to the bottom in one step. A gradual scroll would carry the middle rows
    // through the view and build them too, which would break the check for fewer than 40 below.
    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    ASSERT_TRUE(spinUntil([&] { return gallery->cell(39) != nullptr; }));
    waitUntilIdle();
    EXPECT_LT(gallery->builtCount(), 40) << "the middle rows were never in view";
    // Equality after the jump also shows that the cells built at the top were not requested a
    // second time.
    EXPECT_EQ(stub.requests().size(), gallery->builtCount());
    EXPECT_TRUE(spinUntil([&] { return gallery->cell(39)->hasPicture(); }));
}

TEST(StudentGallery, DataPicturesAreShown)
{
    // No server is started in this test: the picture has to come out of the address itself. The
    // second address names a PNG, but its payload is no image.
    const QString data = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg().toBase64());
    GalleryView gallery({data, QStringLiteral("data:image/png;base64,broken!")});
    gallery.resize(400, 140);
    gallery.show();
    ASSERT_TRUE(spinUntil([&] { return gallery.builtCount() == 2; }));
    EXPECT_TRUE(spinUntil([&] { return gallery.cell(0)->hasPicture(); }));
    // A missing picture is also what an untried cell shows, so the negative check has to wait
    // until loading has settled.
    waitUntilIdle();
    EXPECT_FALSE(gallery.cell(1)->hasPicture()) << "a broken one keeps its placeholder";
}

// Gives each audio test a running demo school, one audio block of a real lesson and that block's
// recording as bytes. The steps depend on each other: the server must run before the login, the
// login's token opens the lesson, and the lesson yields the address to fetch. A fatal failure in
// the setup keeps the test body from running. Every test gets a fresh fixture object, so a test
// may change the block without touching the others.
class StudentAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demo.start()) << demo.log().toStdString();
        demo.makeCurrent();
        const auto login = await(Api::login(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student")));
        ASSERT_TRUE(login.ok()) << login.errorText.toStdString();
        const auto lesson = await(Api::lessonDetail(QStringLiteral("l-pregnancy-3"), login.value->token));
        ASSERT_TRUE(lesson.ok()) << lesson.errorText.toStdString();
        // The loop does not stop at a match, so the last audio block of the lesson is the one
        // kept. With none, the block stays as constructed and the address check below ends the
        // setup.
        for (const Api::LessonBlock &b : lesson.value->blocks)
            if (b.type == QLatin1String("audio"))
                block = b;
        ASSERT_TRUE(block.url.has_value());
        // The recording is made on first request: have it ready, so the player's source loads at once.
        const auto warm = await(Api::fetchMedia(QUrl(*block.url), std::nullopt, 1 << 24));
        ASSERT_TRUE(warm.ok()) << warm.errorText.toStdString();
        // Kept so that tests with their own stub server can send real audio, endlessly or cut
        // short, in place of made-up bytes.
        recording = *warm.value;
    }
    DemoProcess demo;
    Api::LessonBlock block;
    QByteArray recording;
};

// Whether a player reached its end since it was watched (the end is brief:
// the block lets the engine go right after).
struct EndWatch {
    // The connection captures this object's address, so the flag is updated in the very object
    // that was constructed; a copy would stay as it was. Connect before pressing play, or a short
    // recording's end could be missed.
    explicit EndWatch(Platform::MediaPlayer *player)
    {
        QObject::connect(player, &Platform::MediaPlayer::stateChanged, player, [this](State state) {
            // Once true, the flag stays true through later states, so a polling wait sees the end
            // even if the player has already moved on to idle.
            ended = ended || state == State::ended;
        });
    }
    bool ended = false;
};

// Whether a block shows its recording's length (its reading is over).
bool lengthRead(const AudioBlockView &view)
{
    // Done is not the same as known: the reading also counts as over when it yields no length,
    // which the endless stream test relies on.
    return view.length()->done();
}

// Linux keeps one directory per thread under this path, so counting directories counts the threads
// of the process. The filter drops "." and "..", which would add two. Where the path does not
// exist the result is 0.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Takes one player through play, pause, seek and end in that order; each phase starts from the
// state the one before left behind.
TEST_F(StudentAudio, TheLessonRecordingPlaysPausesAndSeeksByAClick)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *view = qobject_cast<AudioBlockView *>(blockView(block, &page));
    ASSERT_NE(view, nullptr);
    column->addWidget(view);
    page.resize(600, 120);
    page.show();
    EXPECT_EQ(view->nameText(), QStringLiteral("Расслабление перед сном.mp3"));
    Platform::MediaPlayer *player = view->player();
    EndWatch watch(player);
    ASSERT_TRUE(spinUntil([&] { return lengthRead(*view); }));

    QTest::mouseClick(view->pane()->playButton(), Qt::LeftButton);
    // A moving position and a known duration together show that sound is really running. The
    // failure text is printed only if the wait runs out.
    ASSERT_TRUE(spinUntil([&] { return player->position() > 300 && player->duration() > 0; }))
        << player->failureText().toStdString();
    EXPECT_GT(player->duration(), 1000);
    EXPECT_NE(view->pane()->timeText(), QStringLiteral("0:00 / 0:00"));
    EXPECT_FALSE(view->showsError());
    const QDir dir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
    // Creates the screenshot directory itself, because saving a picture does not create missing
    // folders.
    dir.mkpath(QStringLiteral("."));
    EXPECT_TRUE(page.grab().save(dir.filePath(QStringLiteral("student-audio-block.png"))));

    // A short recording may already be over here. Then the click would start it again instead of
    // pausing it, so it is made only while playing.
    if (player->isPlaying()) {
        QTest::mouseClick(view->pane()->playButton(), Qt::LeftButton);
        EXPECT_TRUE(spinUntil([&] { return player->state() == State::paused; }));
    }
    // The text reads "position / length", and section 1 is the right-hand part: "0:01 / 0:05"
    // gives "0:05". It is kept to compare with both sides at the end.
    const QString lengthWhilePlaying = view->pane()->timeText().section(QStringLiteral(" / "), 1);

    // A click on the track, three quarters along, moves there.
    QSlider *seek = view->pane()->seekSlider();
    // With an empty range every click would land on 0, and the seek below would prove nothing.
    ASSERT_GT(seek->maximum(), 0);
    // The click goes to 3/4 of the width while the checks ask only for more than half, so the
    // slider's handle and the precision of the seek may shift the result without failing the test.
    QTest::mouseClick(seek, Qt::LeftButton, {}, QPoint(seek->width() * 3 / 4, seek->height() / 2));
    EXPECT_TRUE(spinUntil([&] { return player->position() > player->duration() / 2; }))
        << player->position() << " of " << player->duration();
    EXPECT_GT(seek->value(), seek->maximum() / 2);

    // Played to its end, it reads the length it read while playing, on both
    // sides, and its engine goes.
    QTest::mouseClick(view->pane()->playButton(), Qt::LeftButton);
    // Both parts are needed: the flag tells that the end was reached, and idle tells that the
    // engine was let go afterwards. Idle alone also describes a player that has not started.
    ASSERT_TRUE(spinUntil([&] { return watch.ended && player->state() == State::idle; }));
    EXPECT_EQ(view->pane()->timeText(), lengthWhilePlaying + QStringLiteral(" / ") + lengthWhilePlaying);
    EXPECT_FALSE(view->pane()->showsPlaying());
    EXPECT_EQ(view->pane()->playButton()->accessibleName(), QStringLiteral("Воспроизвести"));
}

// A recording reads its length before it is first played (nothing plays to
// learn it), and plays from its beginning when she presses ▶.
TEST_F(StudentAudio, TheRecordingsLengthShowsBeforeItPlays)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *view = qobject_cast<AudioBlockView *>(blockView(block, &page));
    ASSERT_NE(view, nullptr);
    column->addWidget(view);
    page.resize(600, 120);
    page.show();
    Platform::MediaPlayer *player = view->player();
    // Latched by the connection below, so even a brief spell of playing while the length is read
    // would be noticed after the wait.
    bool played = false;
    QObject::connect(player, &Platform::MediaPlayer::stateChanged, view,
                     [&](State state) { played = played || state == State::playing; });
    const QString blank = QStringLiteral("0:00 / 0:00");
    ASSERT_TRUE(spinUntil([&] { return view->pane()->timeText() != blank; })) << "the length shows before it plays";
    const QString before = view->pane()->timeText();
    // Fits a recording shorter than ten seconds: "0:00 / 0:05" passes, while "0:00 / 0:00" and
    // "0:00 / 0:12" do not.
    EXPECT_TRUE(before.startsWith(QStringLiteral("0:00 / 0:0")) && before != blank) << before.toStdString();
    EXPECT_FALSE(played) << "the block's player played to learn it";
    EXPECT_FALSE(view->pane()->showsPlaying());
    EXPECT_EQ(view->pane()->playButton()->accessibleName(), QStringLiteral("Воспроизвести"));

    EXPECT_EQ(player->state(), State::idle) << "no engine until she presses ▶";
    EXPECT_EQ(Platform::RecordingLength::reading(), 0);

    // Connected before the click, so the first entry is the first position playback reports. A
    // start anywhere but near the beginning would show there, even if later positions look normal.
    QList<qint64> reached;
    QObject::connect(player, &Platform::MediaPlayer::positionChanged, view, [&](qint64 p) { reached << p; });
    EndWatch watch(player);
    QTest::mouseClick(view->pane()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return watch.ended; }));
    // Guards the call to first() below, which needs a list with at least one entry.
    ASSERT_FALSE(reached.isEmpty());
    EXPECT_LT(reached.first(), 500) << "played from its beginning";
    // Only the right-hand sides are compared, since the left one has moved from 0:00 to the end by
    // now.
    EXPECT_EQ(view->pane()->timeText().section(QStringLiteral(" / "), 1), before.section(QStringLiteral(" / "), 1))
        << "the length read before it played is its length";
}

// Blocks deleted in every moment of their recording (opening, open and
// paused, playing): each player's engine goes down off the GUI thread, and
// every one of them is gone in the end.
TEST_F(StudentAudio, BlocksDeletedAtAnyMomentLetTheirPlayersGoDown)
{
    // Each entry is polled until it returns true, and the page is deleted in exactly that state.
    // The first returns true at once, so its block goes while its length may still be being read.
    const std::function<bool(AudioBlockView &)> moments[] = {
        [](AudioBlockView &) { return true; },
        [](AudioBlockView &v) { return lengthRead(v); },
        [](AudioBlockView &v) {
            // Click and check happen in the same call, so the page can be deleted while the player
            // is still loading. A poll that does not find it loading clicks again on the next
            // round.
            QTest::mouseClick(v.pane()->playButton(), Qt::LeftButton);
            return v.player()->state() == State::loading;
        },
        [](AudioBlockView &v) {
            // This condition is polled many times, and a second click would pause the playback.
            // The guard therefore lets a click through only when the length is read and the player
            // is idle.
            if (lengthRead(v) && !v.pane()->showsPlaying() && v.player()->state() == State::idle)
                QTest::mouseClick(v.pane()->playButton(), Qt::LeftButton);
            return v.player()->position() > 200;
        },
    };
    // Three rounds of four moments make twelve blocks. Nothing waits between them, so one block
    // may still be going down while the next one opens.
    for (int round = 0; round < 3; ++round)
        for (const auto &moment : moments) {
            auto page = std::make_unique<QWidget>();
            auto *view = qobject_cast<AudioBlockView *>(blockView(block, page.get()));
            ASSERT_NE(view, nullptr);
            page->show();
            ASSERT_TRUE(spinUntil([&] { return moment(*view); }));
            // Deletes the view and its player along with the page that is their parent; the view
            // pointer must not be used after this.
            page.reset();
        }
    // One wait after all the deletions, so it has to cover whatever teardowns are still running
    // from every round.
    EXPECT_TRUE(Platform::MediaPlayer::waitForTeardowns(deadlineMs()));
}

TEST_F(StudentAudio, ARecordingThatCannotPlaySaysSo)
{
    // Only the address changes; the block keeps its audio type, so the same kind of view is built
    // for it.
    block.url = demo.baseUrl() + QStringLiteral("/uploads/nothing-here.mp3");
    QWidget page;
    auto *view = qobject_cast<AudioBlockView *>(blockView(block, &page));
    ASSERT_NE(view, nullptr);
    page.show();
    // It says so before it is played (its length could not be read), and after ▶.
    EXPECT_TRUE(spinUntil([&] { return view->showsError(); }));
    QTest::mouseClick(view->pane()->playButton(), Qt::LeftButton);
    // The error is already on show from the failed length reading, so waiting for it again would
    // prove nothing. The player's own state tells that the press really tried to load.
    EXPECT_TRUE(spinUntil([&] { return view->player()->state() == State::failed; }));
    EXPECT_TRUE(view->showsError());
    EXPECT_FALSE(view->pane()->showsPlaying());
}

// Thirty blocks on a page hold no engine while nothing plays: each shows its
// recording's length, read by an engine that went as soon as it knew it. An
// engine is made on ▶ and goes at the end; a seek on a block that does not
// play only moves its place, from where ▶ plays it.
TEST_F(StudentAudio, BlocksHoldAnEngineOnlyWhileTheyPlay)
{
    using Platform::MediaPlayer;
    // Both counts cover the whole process, including what earlier tests left, so they are taken
    // before the first view exists and only differences are checked.
    const int threadsBefore = threadCount();
    const int enginesBefore = Platform::RecordingLength::enginesStarted();
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    QList<AudioBlockView *> views;
    // The addresses run from rule-0 to rule-29, so each block has a recording of its own to read.
    for (int i = 0; i < 30; ++i) {
        auto *view = new AudioBlockView(QUrl(demo.baseUrl() + QStringLiteral("/uploads/audio/rule-%1.mp3").arg(i)),
                                        QStringLiteral("Запись %1.mp3").arg(i + 1), &page);
        column->addWidget(view);
        views << view;
    }
    page.resize(600, 2400);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return std::all_of(views.begin(), views.end(), [](auto *v) { return lengthRead(*v); }); }));
    for (AudioBlockView *v : std::as_const(views)) {
        EXPECT_EQ(v->player()->state(), State::idle);
        EXPECT_TRUE(v->pane()->timeText().startsWith(QStringLiteral("0:00 / 0:0"))
                    && v->pane()->timeText() != QStringLiteral("0:00 / 0:00"))
            << v->pane()->timeText().toStdString();
    }
    EXPECT_EQ(Platform::RecordingLength::reading(), 0);
    EXPECT_EQ(Platform::RecordingLength::enginesStarted(), enginesBefore) << "their headers told the lengths";
    // Engines go down off this thread, so the count below has to wait for them; otherwise threads
    // about to end would be included.
    ASSERT_TRUE(MediaPlayer::waitForTeardowns(deadlineMs()));
    // Twelve is slack for threads not tied to a block. If each of the thirty blocks kept even one
    // thread, the limit would be passed.
    EXPECT_LE(threadCount(), threadsBefore + 12) << "the engines that read the lengths left no thread";

    AudioBlockView *second = views.at(1);
    MediaPlayer *player = second->player();
    QSlider *seek = second->pane()->seekSlider();
    QTest::mouseClick(seek, Qt::LeftButton, {}, QPoint(seek->width() / 2, seek->height() / 2));
    // The place is read from the pane, which remembers it while the player is idle; playback is
    // measured against this value below.
    const qint64 chosen = second->pane()->chosenPosition();
    EXPECT_GT(chosen, 1000);
    EXPECT_EQ(player->state(), State::idle) << "a seek alone makes no engine";
    EXPECT_FALSE(second->pane()->timeText().startsWith(QStringLiteral("0:00 /"))) << "it shows the place chosen";

    QList<qint64> reached;
    QObject::connect(player, &MediaPlayer::positionChanged, second, [&](qint64 p) { reached << p; });
    EndWatch watch(player);
    QTest::mouseClick(second->pane()->playButton(), Qt::LeftButton);
    // The wait also ends on failure, so a broken player is reported by the next checks at once
    // instead of after the full deadline.
    ASSERT_TRUE(spinUntil([&] { return player->position() > chosen + 300 || player->state() == State::failed; }));
    EXPECT_TRUE(second->pane()->showsPlaying());
    // The 500 allows for a seek that lands a little early. With 2000 chosen, positions from 1500
    // up pass, and a start from zero fails.
    for (const qint64 p : std::as_const(reached))
        EXPECT_GE(p, chosen - 500) << "played from the place chosen";
    for (AudioBlockView *v : std::as_const(views)) {
        if (v != second) {
            EXPECT_EQ(v->player()->state(), State::idle);
        }
    }

    // At its end the engine goes; the end stays shown, and ▶ plays it from its start.
    ASSERT_TRUE(spinUntil([&] { return watch.ended && player->state() == State::idle; }));
    const QStringList sides = second->pane()->timeText().split(QStringLiteral(" / "));
    // Stops the test before the two sides are indexed if the text does not split into exactly two
    // parts.
    ASSERT_EQ(sides.size(), 2);
    EXPECT_EQ(sides[0], sides[1]);
    EXPECT_FALSE(second->pane()->showsPlaying());
    // Drops the positions of the first run; otherwise first() below would return one near the
    // place chosen earlier.
    reached.clear();
    QTest::mouseClick(second->pane()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return player->position() > 300 || player->state() == State::failed; }));
    ASSERT_FALSE(reached.isEmpty());
    EXPECT_LT(reached.first(), 500) << "from its start";

    // Paused a while, its engine goes; ▶ goes on from where she paused.
    VideoPane::setPausedHold(200);
    // The hold is set through the class and so outlives this test. The guard puts 30000 back even
    // when a failed assertion returns early, so later tests do not run with the short one.
    const auto restore = qScopeGuard([] { VideoPane::setPausedHold(30000); });
    // Playing past 1000 takes the clock beyond "0:00" and makes going on from the pause
    // distinguishable from starting over.
    ASSERT_TRUE(spinUntil([&] { return player->position() > 1000 || player->state() == State::failed; }));
    QTest::mouseClick(second->pane()->playButton(), Qt::LeftButton);
    // This one wait spans two steps: the click pauses the player, and when the shortened hold runs
    // out the engine goes and the state becomes idle.
    ASSERT_TRUE(spinUntil([&] { return player->state() == State::idle; }));
    // With the engine gone, the pane's place is what ▶ has to resume from.
    const qint64 paused = second->pane()->chosenPosition();
    EXPECT_GT(paused, 900);
    EXPECT_FALSE(second->pane()->showsPlaying());
    EXPECT_FALSE(second->pane()->timeText().startsWith(QStringLiteral("0:00 /"))) << "it shows where she paused";
    reached.clear();
    QTest::mouseClick(second->pane()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return player->position() > paused + 300 || player->state() == State::failed; }));
    for (const qint64 p : std::as_const(reached))
        EXPECT_GE(p, paused - 500) << "went on from where she paused";
    EXPECT_TRUE(second->pane()->showsPlaying());
}

// A recording whose length is never learnt (a stream without a size that
// never ends): the block waits, with no engine; nothing plays until she
// presses ▶.
TEST_F(StudentAudio, ARecordingWithoutALengthWaitsUntilPlayed)
{
    StubServer media;
    const QByteArray bytes = recording;
    // The handler can run at any later request, so it takes its own copy of the bytes; the array
    // shares its data, which keeps that cheap.
    media.onRaw("GET", "/uploads/audio/endless.mp3", [bytes](const Httpd::Request &, Httpd::Responder *responder) {
        responder->beginStream(200, {}, "audio/mpeg");
        // The recording over and over, a piece at a time, faster than it plays.
        auto *feed = new QTimer(responder);
        // Shared so that the place in the recording lasts from one tick to the next. The timer is
        // a child of the responder and goes with it.
        auto at = std::make_shared<qsizetype>(0);
        QObject::connect(feed, &QTimer::timeout, responder, [responder, bytes, at] {
            // The timer may still tick after the listener has hung up; the check keeps it from
            // writing to a closed connection.
            if (!responder->isOpen())
                return;
            // Sends up to 8192 bytes per tick and then wraps around. A 20,000-byte recording goes
            // out from 0, 8192 and 16384, the last piece being only 3616 bytes long, and then from
            // 0 again.
            responder->writeChunk(bytes.mid(*at, 8192));
            *at = *at + 8192 < bytes.size() ? *at + 8192 : 0;
        });
        feed->start(100);
    });
    QWidget page;
    auto *view = new AudioBlockView(QUrl(media.baseUrl() + QStringLiteral("/uploads/audio/endless.mp3")),
                                    QStringLiteral("Запись.mp3"), &page);
    page.show();
    // The reading ends here without a length, and that counts neither as an error nor as a reason
    // to start the player, as the next checks show.
    ASSERT_TRUE(spinUntil([&] { return lengthRead(*view); }));
    EXPECT_EQ(view->player()->state(), State::idle);
    EXPECT_FALSE(view->showsError());
    EXPECT_FALSE(view->pane()->showsPlaying());
    QTest::mouseClick(view->pane()->playButton(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return view->player()->position() > 300; }));
    EXPECT_TRUE(view->pane()->showsPlaying());
}

// A recording the media server refuses (gone, or busy): ▶ loads it again, and
// once that fails too the button offers ▶ again beside the failure line, not ⏸.
TEST(StudentAudioFailure, PlayAfterAFailedLoadEndsOnPlayAgain)
{
    const struct {
        int status;
        const char *body;
    } answers[] = {{404, "not found"}, {503, "busy"}};
    for (const auto &answer : answers) {
        SCOPED_TRACE(answer.status);
        StubServer media;
        StubReply refused;
        refused.status = answer.status;
        refused.body = answer.body;
        refused.contentType = "text/plain";
        // Registered before the view is made, because a block may ask for its recording before ▶
        // is pressed.
        media.on("GET", "/uploads/audio/lesson.mp3", refused);
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *view = new AudioBlockView(QUrl(media.baseUrl() + QStringLiteral("/uploads/audio/lesson.mp3")),
                                        QStringLiteral("Запись.mp3"), &page);
        column->addWidget(view);
        page.resize(600, 120);
        page.show();
        Platform::MediaPlayer *player = view->player();
        QPushButton *play = view->pane()->playButton();
        QSignalSpy failures(player, &Platform::MediaPlayer::failed);
        // The second press starts from a player that has already failed, which is a different path
        // from the first.
        for (int press = 1; press <= 2; ++press) {
            SCOPED_TRACE(press);
            // Counting from here tells a new failure from an old one: on the second press the
            // failure line is already showing, so that alone would end the wait too early.
            const qsizetype before = failures.size();
            QTest::mouseClick(play, Qt::LeftButton);
            ASSERT_TRUE(spinUntil([&] { return failures.size() > before && view->showsError(); }));
            waitUntilIdle();
            EXPECT_FALSE(view->pane()->showsPlaying());
            EXPECT_EQ(play->accessibleName(), QStringLiteral("Воспроизвести"));
        }
    }
}

// A recording whose transfer is cut halfway the first time it is asked for
// (from a media server that honours byte ranges and from one that does not):
// the block says it failed where the data ran out, and ▶ loads it again and
// plays it to its end, from the place she was where the server allows it.
TEST_F(StudentAudio, AfterACutTransferPlayPlaysAgain)
{
    for (const bool ranges : {false, true}) {
        SCOPED_TRACE(ranges ? "with ranges" : "without ranges");
        StubServer media;
        // Captured by reference, so all requests of one round share it. The first request takes
        // the cut, whether it comes from the length reading or from the player.
        bool cutNext = true;
        const QByteArray bytes = recording;
        media.onRaw("GET", "/uploads/audio/lesson.mp3", [&](const Httpd::Request &req, Httpd::Responder *r) {
            qint64 first = 0;
            // Only the start of the range is used: "bytes=5000-" gives 5000. A missing header, or
            // a range without a start, leaves 0 and gets the whole recording with status 200.
            const QByteArray range = req.header("range");
            if (ranges && range.startsWith("bytes="))
                first = range.mid(6).split('-').value(0).toLongLong();
            // For 20,000 bytes and a start of 5000 this announces "bytes 5000-19999/20000"; the
            // last offset is included, hence the size minus one.
            QByteArray head = first > 0 ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes "
                                              + QByteArray::number(first) + "-" + QByteArray::number(bytes.size() - 1)
                                              + "/" + QByteArray::number(bytes.size()) + "\r\n"
                                        : QByteArray("HTTP/1.1 200 OK\r\n");
            if (ranges)
                head += "Accept-Ranges: bytes\r\n";
            // The length promised is that of all the remaining bytes even when the body is cut, so
            // the listener can tell an early close from a proper end.
            head += "Content-Type: audio/mpeg\r\nContent-Length: " + QByteArray::number(bytes.size() - first)
                    + "\r\nConnection: close\r\n\r\n";
            // exchange returns the old value and leaves false behind, so just one request is cut.
            // With 20,000 bytes it stops at offset 10,000.
            const qint64 upTo = std::exchange(cutNext, false) ? bytes.size() / 2 : bytes.size();
            // A range that starts beyond the cut would give a negative length, which mid takes to
            // mean "up to the end"; the lower limit of 0 sends no body instead.
            r->sendRaw(head + bytes.mid(first, std::max<qint64>(0, upTo - first)));
        });
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *view = new AudioBlockView(QUrl(media.baseUrl() + QStringLiteral("/uploads/audio/lesson.mp3")),
                                        QStringLiteral("Запись.mp3"), &page);
        column->addWidget(view);
        page.resize(600, 120);
        page.show();
        Platform::MediaPlayer *player = view->player();
        EndWatch watch(player);
        ASSERT_TRUE(spinUntil([&] { return lengthRead(*view); }));
        QTest::mouseClick(view->pane()->playButton(), Qt::LeftButton);
        // Either outcome is accepted: if the length reading took the cut, the player's own request
        // is whole and it may play through without an error.
        ASSERT_TRUE(spinUntil([&] { return view->showsError() || watch.ended; })) << "position " << player->position();
        if (view->showsError()) {
            const qint64 chosen = view->pane()->chosenPosition();
            EXPECT_FALSE(view->pane()->showsPlaying());
            QList<qint64> reached;
            QObject::connect(player, &Platform::MediaPlayer::positionChanged, view, [&](qint64 p) { reached << p; });
            QTest::mouseClick(view->pane()->playButton(), Qt::LeftButton);
            ASSERT_TRUE(spinUntil([&] { return watch.ended || player->state() == State::failed; }));
            // Without ranges the server can only send from the beginning, so passing the early
            // positions again is allowed there.
            if (ranges) {
                // With 5000 chosen, a position between 800 and 4200 means it played its way up
                // from the start. Up to 800 is allowed for reports made before the seek takes
                // hold. At 1600 or less the forbidden span is empty.
                for (const qint64 p : std::as_const(reached))
                    EXPECT_FALSE(p > 800 && p < chosen - 800) << "played from the start, passing " << p;
            }
        }
        EXPECT_TRUE(watch.ended);
        ASSERT_TRUE(spinUntil([&] { return player->state() == State::idle; }));
        EXPECT_FALSE(view->showsError());
        const QString time = view->pane()->timeText();
        const QStringList sides = time.split(QStringLiteral(" / "));
        ASSERT_EQ(sides.size(), 2) << time.toStdString();
        EXPECT_EQ(sides[0], sides[1]) << "the end reads the full length on both sides: " << time.toStdString();
    }
}

// The demo school's lesson media answer byte ranges as a media server does.
TEST_F(StudentAudio, TheDemoMediaAnswerByteRanges)
{
    // The fixture's login is local to its setup, so the token has to be obtained again.
    const auto login = await(Api::login(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student")));
    ASSERT_TRUE(login.ok());
    QString asset;
    // Goes through lessons 1 to 8 until one has a video with an asset id. A lesson that cannot be
    // read is passed over, and the check below fails if none has one.
    for (int n = 1; n <= 8 && asset.isEmpty(); ++n) {
        const auto lesson = await(Api::lessonDetail(QStringLiteral("l-pregnancy-%1").arg(n), login.value->token));
        if (lesson.ok())
            for (const Api::LessonBlock &b : lesson.value->blocks)
                if (b.type == QLatin1String("video") && b.assetId)
                    asset = *b.assetId;
    }
    ASSERT_FALSE(asset.isEmpty());
    QNetworkAccessManager net;
    struct Answer { int status; QByteArray body; QByteArray range; QByteArray accept; };
    // Makes a request look synchronous by running the event loop until the reply is finished.
    // Everything needed is copied into the answer before the reply is scheduled for deletion. An
    // empty range sends no header and asks for the whole file.
    const auto get = [&](const QUrl &url, const QByteArray &range) {
        QNetworkRequest request(url);
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        QNetworkReply *reply = net.get(request);
        spinUntil([&] { return reply->isFinished(); });
        Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                 reply->rawHeader("Content-Range"), reply->rawHeader("Accept-Ranges")};
        reply->deleteLater();
        return a;
    };
    for (const QUrl &url : {QUrl(*block.url), QUrl(demo.baseUrl() + QStringLiteral("/media/mp4/") + asset + ".mp4")}) {
        SCOPED_TRACE(url.path().toStdString());
        // Fetched first, since its size and bytes are what all the partial answers below are
        // measured against.
        const Answer whole = get(url, {});
        ASSERT_EQ(whole.status, 200);
        EXPECT_EQ(whole.accept, "bytes");
        const QByteArray size = QByteArray::number(whole.body.size());
        // Both ends of a byte range are included, so 100-199 is 100 bytes, matching mid(100, 100).
        const Answer part = get(url, "bytes=100-199");
        EXPECT_EQ(part.status, 206);
        EXPECT_EQ(part.range, "bytes 100-199/" + size);
        EXPECT_EQ(part.body, whole.body.mid(100, 100));
        // A range without a start counts from the end: the last ten bytes.
        const Answer tail = get(url, "bytes=-10");
        EXPECT_EQ(tail.status, 206);
        EXPECT_EQ(tail.body, whole.body.right(10));
        // A range without an end runs to the last byte. For 20,000 bytes it asks from 19995 and
        // gets five.
        const Answer rest = get(url, "bytes=" + QByteArray::number(whole.body.size() - 5) + "-");
        EXPECT_EQ(rest.body, whole.body.right(5));
        // The last valid offset is the size minus one, so a start equal to the size is the first
        // that cannot be met. The answer then carries "*" in place of a range, with the size still
        // given.
        const Answer past = get(url, "bytes=" + size + "-");
        EXPECT_EQ(past.status, 416);
        EXPECT_EQ(past.range, "bytes */" + size);
    }
}

TEST(StudentBlocks, ListItemsInLessonTextEndWithOneLineBreak)
{
    Api::LessonBlock block;
    block.type = QStringLiteral("text");
    block.text = Api::stripHTML(QStringLiteral("<p>Главное:</p><ul><li>белок</li><li>железо и фолаты</li></ul>"));
    QWidget parent;
    auto *text = qobject_cast<WrappedText *>(blockView(block, &parent));
    ASSERT_NE(text, nullptr);
    // A blank line separates the paragraph from the list, one break stands between the items, and
    // none follows the last.
    EXPECT_EQ(text->text(), QStringLiteral("Главное:\n\nбелок\nжелезо и фолаты"));
}

TEST(StudentHomeworkPhoto, ATransparentPngIsLaidOnWhite)
{
    QTemporaryDir dir;
    QImage image(40, 40, QImage::Format_ARGB32);
    // Transparent here is black with zero alpha, and JPEG stores no alpha. If the alpha were
    // simply dropped, the corners would come out black.
    image.fill(Qt::transparent);
    // Paints an opaque square over pixels 10 to 29 both ways, leaving a transparent border ten
    // pixels wide around it.
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            image.setPixel(x, y, qRgba(200, 0, 0, 255));
    const QString path = dir.filePath(QStringLiteral("прозрачный.png"));
    ASSERT_TRUE(image.save(path, "PNG"));
    const std::optional<QByteArray> jpeg = Homework::jpegOf(path);
    ASSERT_TRUE(jpeg.has_value());
    const QImage back = QImage::fromData(*jpeg, "JPEG");
    ASSERT_EQ(back.size(), QSize(40, 40));
    for (const QPoint corner : {QPoint(1, 1), QPoint(38, 1), QPoint(1, 38), QPoint(38, 38)}) {
        const QColor c = back.pixelColor(corner);
        // The smallest of the three channels is tested, so all of them must be near 255. The
        // margin down to 235 allows for JPEG's losses.
        EXPECT_GT(std::min({c.red(), c.green(), c.blue()}), 235) << corner.x() << "," << corner.y();
    }
    // The square has to keep its colour: red was 200 and green 0 before the lossy encoding, hence
    // the loose limits.
    const QColor middle = back.pixelColor(20, 20);
    EXPECT_GT(middle.red(), 170);
    EXPECT_LT(middle.green(), 40);
}

// A word wider than the column (a long link, a run of letters) wraps inside
// itself: the rest of its paragraph and the blocks after it stay in view, and
// the page never scrolls sideways, at the least width and a wide one.
TEST(StudentBlocks, ALongWordWrapsAndHidesNothingAfterIt)
{
    const QString link = QStringLiteral("https://example.org/") + QString(160, QLatin1Char('a'))
                         + QStringLiteral("/материалы");
    const QString word = QString(220, QChar(0x0436)); // "жжж…" with no break
    const QString paragraph = QStringLiteral("Ссылка на материалы: ") + link + QStringLiteral(" и ещё ") + word
                              + QStringLiteral(" — конец абзаца.\n• первый пункт\n• второй пункт");
    for (const int width : {480, 900}) {
        SCOPED_TRACE(width);
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(18);
        std::vector<QWidget *> blocks;
        // The second block stands below the long paragraph, so the checks also cover what comes
        // after the overlong words.
        for (const QString &text : {paragraph, QStringLiteral("Статья: ") + link}) {
            Api::LessonBlock block;
            block.type = QStringLiteral("text");
            block.text = text;
            blocks.push_back(blockView(block, page));
            column->addWidget(blocks.back());
        }
        // Takes up the spare height, so the text blocks are not stretched to fill the page.
        column->addStretch(1);
        scroll.setWidget(page);
        scroll.resize(width, 360);
        scroll.show();
        // Wrapping depends on the final width, so the geometry is measured only after the layout
        // has settled.
        waitUntilIdle();
        EXPECT_EQ(scroll.horizontalScrollBar()->maximum(), 0) << "the page scrolls sideways";
        for (QWidget *view : blocks) {
            auto *text = qobject_cast<WrappedText *>(view);
            ASSERT_NE(text, nullptr);
            // 24 is the column's right margin: on a page 480 wide, a block's right edge may reach
            // 456 at most.
            EXPECT_LE(text->geometry().right(), page->width() - 24);
            // The last character lies inside the block: nothing is cut off below or to the side.
            QTextCursor end(text->document());
            end.movePosition(QTextCursor::End);
            // The cursor's rectangle is in viewport coordinates, so it can be compared with the
            // viewport's own rectangle without mapping.
            const QRect last = text->cursorRect(end);
            EXPECT_TRUE(text->viewport()->rect().contains(last)) << last.x() << "," << last.y() << " in "
                                                                  << text->width() << "x" << text->height();
        }
        // Wrapping may change only the display: the text read back has to hold no added breaks and
        // no lost letters.
        EXPECT_EQ(qobject_cast<WrappedText *>(blocks[0])->text(), paragraph);
        if (width == 900) {
            const QDir dir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
            dir.mkpath(QStringLiteral("."));
            EXPECT_TRUE(scroll.grab().save(dir.filePath(QStringLiteral("student-lesson-long-word.png"))));
        }
    }
}

// A long file name ends in "…" on its one line, and "Скачать" stays in view.
TEST(StudentBlocks, ALongFileNameEndsInAnEllipsis)
{
    Api::LessonBlock block;
    block.type = QStringLiteral("file");
    block.fileName = QStringLiteral("Памятка по режиму сна малыша в первые месяцы жизни — полная версия с таблицами.pdf");
    block.url = QStringLiteral("https://example.org/a.pdf");
    FileCard card(block);
    // 360 is too narrow for this name and the button side by side, which forces the name to be
    // shortened.
    card.resize(360, card.sizeHint().height());
    card.show();
    waitUntilIdle();
    QLabel *name = nullptr;
    // The label is found by the full name kept in a property, because its visible text is
    // shortened and would not compare equal.
    for (QLabel *label : card.findChildren<QLabel *>())
        if (label->property("fullText").toString() == *block.fileName)
            name = label;
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    // The shortened text must also fit its label; an ellipsis alone would not show that, as the
    // end could still be clipped.
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
    // The card still reports the whole name, though the label shows only part of it.
    EXPECT_EQ(card.nameText(), *block.fileName);
    EXPECT_LE(card.downloadButton()->geometry().right(), card.width());
    EXPECT_FALSE(card.downloadButton()->geometry().intersects(name->geometry()));
}
