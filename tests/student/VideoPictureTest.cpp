// The lesson's picture shows its player's frames, rendered off the GUI thread
// at the size they are drawn: the demo's colour bars, from a real file, come
// as images of the drawn size and are drawn by the widget; a paused frame is
// rendered again for a new size; a picture blanked shows nothing of the
// stream before; a picture or player destroyed while frames are rendered
// never touches what is gone.
#include "Await.h"
#include "DemoProcess.h"
#include "StubServer.h"
#include "api/MediaFetch.h"
#include "platform/MediaPlayer.h"
#include "student/VideoPane.h"

#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace Student;
using namespace TestSupport;
using Platform::MediaPlayer;

namespace {

// The demo's video (colour bars) as a file of the test's own.
class VideoPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DemoProcess demo;
        ASSERT_TRUE(demo.start()) << demo.log().toStdString();
        const auto got = await(Api::fetchMedia(QUrl(demo.baseUrl() + QStringLiteral("/media/mp4/asset-pregnancy-1.mp4")),
                                               std::nullopt, 1 << 26));
        ASSERT_TRUE(got.ok()) << got.errorText.toStdString();
        dir = new QTemporaryDir;
        QFile file(dir->filePath(QStringLiteral("lesson.mp4")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*got.value);
        bytes = new QByteArray(*got.value);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        delete bytes;
    }
    static QUrl video() { return QUrl::fromLocalFile(dir->filePath(QStringLiteral("lesson.mp4"))); }
    static QTemporaryDir *dir;
    static QByteArray *bytes;
};
QTemporaryDir *VideoPictureTest::dir = nullptr;
QByteArray *VideoPictureTest::bytes = nullptr;

// Strongly coloured pixels (the bars) in `area` of `image`.
int colouredIn(const QImage &image, const QRect &area)
{
    int found = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 3)
        for (int x = inside.left(); x <= inside.right(); x += 3) {
            const QColor c = image.pixelColor(x, y);
            found += c.hsvSaturationF() > 0.5 && c.valueF() > 0.3 ? 1 : 0;
        }
    return found;
}

} // namespace

// At two sizes of the widget: the image is the picture's drawn size, in the
// video's shape, shows the bars, and the widget draws it; paused, a new size
// gets the same frame rendered again at that size.
TEST_F(VideoPictureTest, RendersTheFrameAtTheDrawnSize)
{
    MediaPlayer player(MediaPlayer::Kind::video);
    VideoPicture picture;
    picture.resize(240, 180);
    picture.show();
    picture.follow(&player);
    player.pause();
    player.load(video());
    ASSERT_TRUE(spinUntil([&] { return player.state() == MediaPlayer::State::failed || picture.hasFrame(); }));
    ASSERT_EQ(player.state(), MediaPlayer::State::paused) << player.failureText().toStdString();
    for (const QSize size : {QSize(240, 180), QSize(700, 300), QSize(320, 180)}) {
        SCOPED_TRACE(size.width());
        picture.resize(size);
        const QSize drawn = picture.pictureRect().size() * picture.devicePixelRatio();
        ASSERT_TRUE(spinUntil([&] { return picture.image().size() == drawn; })) << "rendered again, paused";
        EXPECT_EQ(picture.pictureRect().size(), QSize(16, 9).scaled(size, Qt::KeepAspectRatio));
        EXPECT_GT(colouredIn(picture.image(), picture.image().rect()), 10) << "the bars show";
        const QImage grabbed = picture.grab().toImage();
        EXPECT_GT(colouredIn(grabbed, picture.pictureRect()), 10) << "the widget draws it";
        EXPECT_EQ(grabbed.pixelColor(0, 0), picture.pictureRect().left() > 0 ? QColor(Qt::black) : grabbed.pixelColor(0, 0));
    }
    EXPECT_EQ(player.state(), MediaPlayer::State::paused);
}

// Blanked, the picture holds no frame; following another player, it shows
// only that one's frames, never one of the stream before.
TEST_F(VideoPictureTest, ABlankedPictureShowsNothingOfTheStreamBefore)
{
    VideoPicture picture;
    picture.resize(320, 180);
    picture.show();
    auto first = std::make_unique<MediaPlayer>(MediaPlayer::Kind::video);
    picture.follow(first.get());
    first->load(video());
    ASSERT_TRUE(spinUntil([&] { return picture.framesShown() > 3 || first->state() == MediaPlayer::State::failed; }));
    picture.follow(nullptr);
    picture.clear();
    EXPECT_FALSE(picture.hasFrame());
    const quint64 before = first->framesRendered();
    ASSERT_TRUE(spinUntil([&] { return first->framesRendered() > before + 2 || first->state() != MediaPlayer::State::playing; }));
    EXPECT_FALSE(picture.hasFrame()) << "a frame of the player let go of showed";
    MediaPlayer second(MediaPlayer::Kind::video);
    picture.follow(&second);
    second.pause();
    second.load(video());
    ASSERT_TRUE(spinUntil([&] { return picture.hasFrame() || second.state() == MediaPlayer::State::failed; }));
    EXPECT_EQ(picture.image(), second.frame());
}

// Pictures and players destroyed while full-HD frames are being rendered, in
// either order: nothing is touched once gone, and every engine goes down.
TEST_F(VideoPictureTest, DestroyedWhileRenderingIsSafe)
{
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        auto player = std::make_unique<MediaPlayer>(MediaPlayer::Kind::video);
        auto picture = std::make_unique<VideoPicture>();
        picture->resize(1920, 1080);
        picture->show();
        picture->follow(player.get());
        player->load(video());
        ASSERT_TRUE(spinUntil([&] { return picture->framesShown() > 2 || player->state() == MediaPlayer::State::failed; }));
        if (round % 2) {
            picture.reset();
            player.reset();
        } else {
            player.reset();
            EXPECT_EQ(picture->player(), nullptr);
            picture.reset();
        }
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(MediaPlayer::waitForTeardowns(deadlineMs()));
}

// While the stream waits for its data (its transfer stalls halfway), a
// spinner turns over the picture; once the data comes it goes, and the
// video plays on to its end.
TEST_F(VideoPictureTest, ASpinnerTurnsWhileTheStreamWaitsForItsData)
{
    StubServer server;
    const QByteArray file = *bytes;
    QList<QPointer<Httpd::Responder>> held;
    server.onRaw("GET", "/lesson.mp4", [&held, file](const Httpd::Request &, Httpd::Responder *r) {
        r->writeRaw("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + QByteArray::number(file.size())
                    + "\r\nConnection: close\r\n\r\n" + file.left(file.size() * 3 / 5));
        held << r;
    });
    MediaPlayer player(MediaPlayer::Kind::video);
    VideoPicture picture;
    picture.resize(320, 180);
    picture.show();
    picture.follow(&player);
    player.load(QUrl(server.baseUrl() + QStringLiteral("/lesson.mp4")));
    ASSERT_TRUE(spinUntil([&] {
        return player.state() == MediaPlayer::State::buffering || player.state() == MediaPlayer::State::failed
               || player.state() == MediaPlayer::State::ended;
    }));
    ASSERT_EQ(player.state(), MediaPlayer::State::buffering) << player.failureText().toStdString();
    EXPECT_TRUE(picture.showsBuffering());
    EXPECT_TRUE(picture.hasFrame()) << "the frame it stopped at stays";
    for (const QPointer<Httpd::Responder> &r : std::as_const(held))
        if (r)
            r->sendRaw(file.mid(file.size() * 3 / 5));
    ASSERT_TRUE(spinUntil([&] { return player.state() != MediaPlayer::State::buffering; }));
    EXPECT_FALSE(picture.showsBuffering());
    ASSERT_TRUE(spinUntil([&] { return player.state() == MediaPlayer::State::ended || player.state() == MediaPlayer::State::failed; }));
    EXPECT_EQ(player.state(), MediaPlayer::State::ended);
}
