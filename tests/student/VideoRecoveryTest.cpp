// A lesson video whose stream failed to load decides nothing about the next
// one: after a playlist that failed (cut in its transfer, refused with a 500,
// garbled), the next lessons' HLS and MP4 videos still play, "Повторить"
// loads the stream again, and the error box says what failed. The lessons are scripted on the stub; their
// streams come from the demo school.
#include "Await.h"
#include "DemoProcess.h"
#include "StubServer.h"

#include "api/MediaFetch.h"
#include "student/LessonPlayerView.h"
#include "platform/MediaPlayer.h"
#include "student/VideoPane.h"
#include "ui/Spinner.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace TestSupport;
using namespace Student;

namespace {

class VideoRecovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demo.start()) << demo.log().toStdString();
        hls = demo.baseUrl() + QStringLiteral("/media/hls/asset-pregnancy-1/master.m3u8");
        mp4 = demo.baseUrl() + QStringLiteral("/media/mp4/asset-pregnancy-1.mp4");
        // The demo makes its media on the first request: have it ready.
        const auto warm = await(Api::fetchMedia(QUrl(mp4), std::nullopt, 1 << 26));
        ASSERT_TRUE(warm.ok()) << warm.errorText.toStdString();
        stub.makeCurrent();
        stub.fallback([](const Httpd::Request &) { return StubReply::json(R"({"message":"нет"})", 404); });
    }
    // A lesson whose video's address is `stream`.
    Models::ClientLesson lesson(const QString &id, const QString &stream)
    {
        const QByteArray path = "/api/lessons/" + id.toUtf8();
        stub.on("GET", path,
                StubReply::json(R"({"title":")" + id.toUtf8()
                                + R"(","content":{"blocks":[{"type":"video","data":{"assetId":"a1"}},)"
                                  R"({"type":"text","data":{"text":"Текст урока"}}]}})"));
        stub.on("GET", path + "/video/access",
                StubReply::json(R"({"manifestUrl":")" + stream.toUtf8() + R"(","expiresIn":3600})"));
        stub.on("POST", "/api/lesson-progress/" + id.toUtf8() + "/complete", StubReply::json(R"({"ok":true})"));
        return Models::ClientLesson{id, id, true, 1};
    }
    QString stubStream(const QByteArray &path) const { return stub.baseUrl() + QString::fromLatin1(path); }

    // The lesson's screen, shown in the window's one player and picture.
    std::unique_ptr<LessonPlayerView> open(const Models::ClientLesson &l)
    {
        auto view = std::make_unique<LessonPlayerView>(l, QStringLiteral("tok"), QStringLiteral("u1"), nullptr,
                                                       nullptr, &pictures);
        view->resize(900, 700);
        view->show();
        return view;
    }
    static bool plays(LessonPlayerView &view)
    {
        Platform::MediaPlayer *media = view.model()->player();
        return view.model()->video() == LessonPlayerModel::Video::ready && media
               && media->state() == Platform::MediaPlayer::State::playing && media->position() > 300
               && view.videoPane()->picture() && view.videoPane()->picture()->hasFrame()
               && view.videoPane()->showsPlaying();
    }
    static bool failed(LessonPlayerView &view)
    {
        return view.model()->video() == LessonPlayerModel::Video::failed;
    }

    DemoProcess demo;
    StubServer stub;
    QString hls;
    QString mp4;
    QWidget window;
    PictureLender pictures{&window};
};

// The three ways a playlist's load fails, as the stub answers them.
StubReply cutPlaylist()
{
    StubReply r;
    r.raw = QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl\r\nContent-Length: 400\r\n"
                       "Connection: close\r\n\r\n#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-STREAM-INF:BANDWI");
    return r;
}

// A transfer cut at the connection's close is told as either.
QStringList cutTexts()
{
    return {QStringLiteral("Сервер закрыл соединение"), QStringLiteral("Ответ сервера получен не полностью")};
}

StubReply refusedPlaylist()
{
    StubReply r;
    r.status = 500;
    r.body = "Internal Server Error";
    r.contentType = "text/plain";
    return r;
}

// It arrives whole, and is no playlist.
StubReply garbledPlaylist()
{
    StubReply r;
    r.body = QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:\x01\x02\xff\xfe") + QByteArray(300, '\x07');
    r.contentType = "application/vnd.apple.mpegurl";
    return r;
}

} // namespace

TEST_F(VideoRecovery, AfterAFailedLoadTheNextLessonsPlay)
{
    // A failed transfer says what failed; a playlist that came whole and is
    // none is a stream that cannot be played.
    const struct {
        const char *how;
        StubReply reply;
        QStringList texts;
    } failures[] = {{"cut", cutPlaylist(), cutTexts()},
                    {"500", refusedPlaylist(), {QStringLiteral("Файл недоступен (500)")}},
                    {"garbled", garbledPlaylist(), {LessonPlayerModel::unsupportedText()}}};
    const Models::ClientLesson hlsLesson = lesson(QStringLiteral("l-hls"), hls);
    const Models::ClientLesson mp4Lesson = lesson(QStringLiteral("l-mp4"), mp4);
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.how);
        const QByteArray path = "/media/" + QByteArray(failure.how) + "/master.m3u8";
        stub.on("GET", path, failure.reply);
        {
            auto view = open(lesson(QStringLiteral("l-") + QLatin1String(failure.how), stubStream(path)));
            ASSERT_TRUE(spinUntil([&] { return failed(*view) || plays(*view); }));
            EXPECT_TRUE(failed(*view));
            EXPECT_GE(stub.count("GET", path), 1) << "the stream was asked for";
            EXPECT_TRUE(failure.texts.contains(view->errorText())) << view->errorText().toStdString();
        }
        for (const Models::ClientLesson &next : {hlsLesson, mp4Lesson}) {
            SCOPED_TRACE(next.id.toStdString());
            auto view = open(next);
            ASSERT_TRUE(spinUntil([&] { return failed(*view) || plays(*view); }));
            EXPECT_TRUE(plays(*view)) << view->errorText().toStdString();
        }
    }
}

// "Повторить" on a lesson whose playlist was cut loads it again: once the
// service answers it whole, the video plays.
TEST_F(VideoRecovery, RetryLoadsTheStreamAgain)
{
    auto whole = std::make_shared<bool>(false);
    const QString variant = demo.baseUrl() + QStringLiteral("/media/hls/asset-pregnancy-1/index.m3u8");
    stub.on("GET", "/media/flaky/master.m3u8", [whole, variant](const Httpd::Request &) {
        if (!*whole)
            return cutPlaylist();
        StubReply r;
        r.body = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\n"
                 + variant.toUtf8() + "\n";
        r.contentType = "application/vnd.apple.mpegurl";
        return r;
    });
    // A lesson failed before, on the same player.
    stub.on("GET", "/media/500/master.m3u8", refusedPlaylist());
    {
        auto before = open(lesson(QStringLiteral("l-500"), stubStream("/media/500/master.m3u8")));
        ASSERT_TRUE(spinUntil([&] { return failed(*before) || plays(*before); }));
        ASSERT_TRUE(failed(*before));
    }
    auto view = open(lesson(QStringLiteral("l-flaky"), stubStream("/media/flaky/master.m3u8")));
    ASSERT_TRUE(spinUntil([&] { return failed(*view) || plays(*view); }));
    ASSERT_TRUE(failed(*view));
    EXPECT_TRUE(cutTexts().contains(view->errorText())) << view->errorText().toStdString();
    for (const bool served : {false, true}) {
        SCOPED_TRACE(served ? "served whole" : "cut again");
        *whole = served;
        const int asked = stub.count("GET", "/media/flaky/master.m3u8");
        QTest::mouseClick(view->retryButton(), Qt::LeftButton);
        EXPECT_NE(view->model()->video(), LessonPlayerModel::Video::failed) << "the box goes at once";
        ASSERT_TRUE(spinUntil([&] { return failed(*view) || plays(*view); }));
        EXPECT_GT(stub.count("GET", "/media/flaky/master.m3u8"), asked) << "the stream was asked for again";
        EXPECT_EQ(plays(*view), served) << view->errorText().toStdString();
    }
}

namespace {
// Where `w` shows in `view` once the layouts waiting to run have run.
QPoint placeIn(QWidget *w, QWidget *view)
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return w->mapTo(view, QPoint(0, 0));
}
} // namespace

// The lesson's text shows as soon as its content came; the video comes a
// moment later. Its place is kept from the first: the player (or the error
// box) takes it, and the text below it does not move under the reader.
TEST_F(VideoRecovery, TheTextBelowTheVideoStaysWhereItIsWhenTheVideoComes)
{
    // The failing playlist is held until the text's first place is taken: a
    // cut answered at once can fail the video before the text is looked at.
    bool holding = true;
    QList<QPointer<Httpd::Responder>> held;
    const QByteArray cut = *cutPlaylist().raw;
    stub.onRaw("GET", "/media/cut/master.m3u8", [&](const Httpd::Request &, Httpd::Responder *r) {
        if (holding)
            held << r;
        else
            r->sendRaw(cut);
    });
    const struct {
        const char *how;
        QString stream;
        LessonPlayerModel::Video ends;
    } cases[] = {{"plays", hls, LessonPlayerModel::Video::ready},
                 {"fails", stubStream("/media/cut/master.m3u8"), LessonPlayerModel::Video::failed}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        holding = true;
        auto view = open(lesson(QStringLiteral("l-place-") + QLatin1String(c.how), c.stream));
        ASSERT_TRUE(spinUntil([&] { return !view->model()->loading() && !view->blockViews().isEmpty(); }));
        QWidget *text = view->blockViews().first();
        const QPoint first = placeIn(text, view.get());
        EXPECT_FALSE(view->videoPane()->isVisibleTo(view.get())) << "the area stays empty while the video is decided";
        EXPECT_FALSE(view->errorBox()->isVisibleTo(view.get()));
        QList<QPoint> seen;
        QObject::connect(view->model(), &LessonPlayerModel::videoChanged, view.get(),
                         [&] { seen << placeIn(text, view.get()); });
        holding = false;
        for (const QPointer<Httpd::Responder> &r : std::as_const(held))
            if (r)
                r->sendRaw(cut);
        held.clear();
        ASSERT_TRUE(spinUntil([&] { return view->model()->video() == c.ends && (c.ends != LessonPlayerModel::Video::ready || plays(*view)); }));
        seen << placeIn(text, view.get());
        for (const QPoint &at : std::as_const(seen))
            EXPECT_EQ(at, first) << "the text moved from " << first.y() << " to " << at.y();
        EXPECT_TRUE((c.ends == LessonPlayerModel::Video::ready ? view->videoPane() : view->errorBox())
                        ->isVisibleTo(view.get()));
    }
}

// While a video is on its way (its address asked for, its stream opening)
// its place shows a spinner from the first moment, not an empty box.
TEST_F(VideoRecovery, TheVideosPlaceShowsASpinnerFromTheFirstMomentOfItsLoad)
{
    QList<QPointer<Httpd::Responder>> held;
    stub.onRaw("GET", "/media/slow/master.m3u8", [&](const Httpd::Request &, Httpd::Responder *r) { held << r; });
    auto view = open(lesson(QStringLiteral("l-slow"), stubStream("/media/slow/master.m3u8")));
    const auto spinning = [&] {
        for (Ui::Spinner *s : view->findChildren<Ui::Spinner *>())
            if (s->isVisibleTo(view.get()) && s->isRunning())
                return true;
        return false;
    };
    QList<LessonPlayerModel::Video> without;
    QObject::connect(view->model(), &LessonPlayerModel::videoChanged, view.get(), [&] {
        if (view->model()->video() != LessonPlayerModel::Video::failed && !spinning())
            without << view->model()->video();
    });
    ASSERT_TRUE(spinUntil([&] { return !held.isEmpty(); })) << "the stream was asked for";
    EXPECT_TRUE(spinning());
    EXPECT_TRUE(without.isEmpty()) << "a moment of the load showed no spinner";
    for (const QPointer<Httpd::Responder> &r : std::as_const(held))
        if (r)
            r->closeWithoutAnswer();
}

// "Повторить" pressed on a page scrolled to its video: the page stays where
// it is (the focus the button had moves to nothing further down the page).
TEST_F(VideoRecovery, RetryLeavesThePageStill)
{
    stub.on("GET", "/media/500/master.m3u8", refusedPlaylist());
    auto view = open(lesson(QStringLiteral("l-still"), stubStream("/media/500/master.m3u8")));
    view->resize(700, 420);
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(spinUntil([&] { return failed(*view) || plays(*view); }));
    ASSERT_TRUE(failed(*view));
    auto *scroll = view->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    const QPoint box = placeIn(view->errorBox(), view.get());
    const int at = scroll->verticalScrollBar()->value();
    QList<int> seen;
    QObject::connect(view->model(), &LessonPlayerModel::videoChanged, view.get(), [&] {
        placeIn(view->errorBox(), view.get());
        seen << scroll->verticalScrollBar()->value();
    });
    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return failed(*view); }));
    placeIn(view->errorBox(), view.get());
    seen << scroll->verticalScrollBar()->value();
    for (const int value : std::as_const(seen))
        EXPECT_EQ(value, at) << "the page moved by " << value - at << " px";
    EXPECT_EQ(placeIn(view->errorBox(), view.get()), box);
}
