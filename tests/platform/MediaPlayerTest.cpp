// The media player on libmpv, against real streams: the demo school's HLS,
// MP4 and MP3, over plain http and through the real nginx with TLS, and the
// same bytes served by the test's own stub where a transfer must stall, be
// cut or never answer.
#include "Await.h"
#include "DemoProcess.h"
#include "StubServer.h"
#include "WebServer.h"
#include "GstPipeline.h"

#include "api/MediaFetch.h"
#include "platform/MediaPlayer.h"
#include "platform/MediaRelay.h"

#include <QBuffer>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTimer>
#include <QPointer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;
using Platform::MediaPlayer;
using Platform::MediaRelay;
using State = MediaPlayer::State;

namespace {

WebServer::Site site(const QString &name, const QString &upstream)
{
    WebServer::Site s;
    s.name = name;
    s.upstream = upstream;
    return s;
}

QByteArray fetched(const QString &url)
{
    const auto got = await(Api::fetchMedia(QUrl(url), std::nullopt, 1 << 26));
    EXPECT_TRUE(got.ok()) << url.toStdString() << ": " << got.errorText.toStdString();
    return got.ok() ? *got.value : QByteArray();
}

StubReply bytes(const QByteArray &body, const QByteArray &type)
{
    StubReply r;
    r.body = body;
    r.contentType = type;
    return r;
}

bool settled(const MediaPlayer &p)
{
    return p.state() != State::loading && p.state() != State::idle;
}

class MediaPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        demo = new DemoProcess;
        ASSERT_TRUE(demo->start()) << demo->log().toStdString();
        const QString base = demo->baseUrl();
        mp4 = new QByteArray(fetched(base + QStringLiteral("/media/mp4/asset-pregnancy-1.mp4")));
        mp3 = new QByteArray(fetched(base + QStringLiteral("/uploads/audio/lesson-intro.mp3")));
        const QByteArray variant = fetched(base + QStringLiteral("/media/hls/asset-pregnancy-1/index.m3u8"));
        playlist = new QByteArray(variant);
        segments = new QList<QByteArray>;
        for (const QByteArray &line : variant.split('\n'))
            if (line.endsWith(".ts"))
                segments->append(fetched(base + QStringLiteral("/media/hls/asset-pregnancy-1/")
                                         + QString::fromLatin1(line)));
        web = new WebServer;
        ASSERT_TRUE(web->start({site(QStringLiteral("demo"), base)})) << web->reason().toStdString();
        web->trust();
    }
    static void TearDownTestSuite()
    {
        delete web;
        delete demo;
        delete mp4;
        delete mp3;
        delete playlist;
        delete segments;
    }
    void SetUp() override
    {
        ASSERT_FALSE(segments->isEmpty());
        stub.fallback([](const Httpd::Request &) { return StubReply::json(R"({"message":"нет"})", 404); });
        MediaPlayer::setStallLimit(60000);
    }
    void TearDown() override { MediaPlayer::setStallLimit(60000); }

    // The demo's stream on the stub, its segments under /hls/: what each
    // answers can be changed per test.
    void serveHls()
    {
        stub.on("GET", "/hls/index.m3u8", bytes(*playlist, "application/vnd.apple.mpegurl"));
        for (int i = 0; i < segments->size(); ++i)
            stub.on("GET", segmentPath(i), bytes(segments->at(i), "video/mp2t"));
    }
    static QByteArray segmentPath(int i) { return "/hls/seg" + QByteArray::number(i).rightJustified(5, '0') + ".ts"; }
    QUrl stubUrl(const QByteArray &path) const { return QUrl(stub.baseUrl() + QString::fromLatin1(path)); }
    static QString hls(const QString &base) { return base + QStringLiteral("/media/hls/asset-pregnancy-1/master.m3u8"); }
    static QString mp4At(const QString &base) { return base + QStringLiteral("/media/mp4/asset-pregnancy-1.mp4"); }

    // The demo's playlist with `entry` in place of its second segment, after
    // the line `before` when one is given.
    static QByteArray withSecond(const QByteArray &entry, const QByteArray &before)
    {
        QByteArray list;
        for (const QByteArray &line : playlist->split('\n')) {
            if (line == "seg00001.ts") {
                if (!before.isEmpty())
                    list += before + "\n";
                list += entry + "\n";
            } else {
                list += line + "\n";
            }
        }
        return list;
    }

    // Plays `url` from its start to its end.
    static void playsToTheEnd(const QUrl &url)
    {
        MediaPlayer p(MediaPlayer::Kind::video);
        p.setFrameSize(QSize(320, 180));
        p.load(url);
        ASSERT_TRUE(spinUntil([&] { return p.state() == State::ended || p.state() == State::failed; }));
        EXPECT_EQ(p.state(), State::ended) << p.failureText().toStdString();
        EXPECT_GT(p.duration(), 3000);
        EXPECT_EQ(p.position(), std::max(p.position(), p.duration()));
        EXPECT_GT(p.framesRendered(), 20u) << "its frames were rendered";
        EXPECT_EQ(p.frame().size(), QSize(320, 180)) << "at the size drawn, in the video's shape";
    }

    StubServer stub;
    static DemoProcess *demo;
    static WebServer *web;
    static QByteArray *mp4;
    static QByteArray *mp3;
    static QByteArray *playlist;
    static QList<QByteArray> *segments;
};

DemoProcess *MediaPlayerTest::demo = nullptr;
WebServer *MediaPlayerTest::web = nullptr;
QByteArray *MediaPlayerTest::mp4 = nullptr;
QByteArray *MediaPlayerTest::mp3 = nullptr;
QByteArray *MediaPlayerTest::playlist = nullptr;
QList<QByteArray> *MediaPlayerTest::segments = nullptr;

} // namespace

TEST_F(MediaPlayerTest, HlsAndMp4PlayToTheirEndOverHttpAndHttps)
{
    const QString http = demo->baseUrl();
    const QString https = web->url(QStringLiteral("demo"));
    for (const QString &url : {hls(http), mp4At(http), hls(https), mp4At(https)}) {
        SCOPED_TRACE(url.toStdString());
        const int tunnels = MediaRelay::tunnelsOpened();
        playsToTheEnd(QUrl(url));
        if (url.startsWith(QLatin1String("https:")))
            EXPECT_GT(MediaRelay::tunnelsOpened(), tunnels) << "through the engine's relay";
        else
            EXPECT_EQ(MediaRelay::tunnelsOpened(), tunnels) << "no relay for plain http";
    }
}

// The MP4 comes slowly (a slow network): a seek far ahead of what came asks
// for the part sought with a range request, through nginx over https, and
// shows the frame there.
TEST_F(MediaPlayerTest, AnMp4SeeksByARangeRequestOverHttps)
{
    const QByteArray file = *mp4;
    QList<qint64> starts;
    stub.onRaw("GET", "/seek.mp4", [&](const Httpd::Request &req, Httpd::Responder *r) {
        static const QRegularExpression range(QStringLiteral(R"(^bytes=(\d+)-)"));
        const QRegularExpressionMatch m = range.match(QString::fromLatin1(req.header("range")));
        const qint64 start = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        starts << start;
        r->writeRaw("HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
                    "Content-Range: bytes "
                    + QByteArray::number(start) + "-" + QByteArray::number(file.size() - 1) + "/"
                    + QByteArray::number(file.size()) + "\r\nContent-Length: " + QByteArray::number(file.size() - start)
                    + "\r\nConnection: close\r\n\r\n");
        // 16 KB every 100 ms.
        auto *feed = new QTimer(r);
        auto at = std::make_shared<qint64>(start);
        QObject::connect(feed, &QTimer::timeout, r, [r, file, at, feed] {
            if (!r->isOpen() || *at >= file.size()) {
                feed->stop();
                if (r->isOpen())
                    r->sendRaw({});
                return;
            }
            r->writeRaw(file.mid(*at, 16 * 1024));
            *at += 16 * 1024;
        });
        feed->start(100);
    });
    WebServer front;
    ASSERT_TRUE(front.start({site(QStringLiteral("stub"), stub.baseUrl())})) << front.reason().toStdString();
    front.trust();
    MediaPlayer p(MediaPlayer::Kind::video);
    p.setFrameSize(QSize(320, 180));
    p.pause();
    p.load(QUrl(front.url(QStringLiteral("stub")) + QStringLiteral("/seek.mp4")));
    ASSERT_TRUE(spinUntil([&] { return settled(p) && (p.state() == State::failed || p.framesRendered() > 0); }));
    ASSERT_EQ(p.state(), State::paused) << p.failureText().toStdString();
    bool sought = false;
    QObject::connect(&p, &MediaPlayer::seekDone, [&] { sought = true; });
    p.seek(3700);
    ASSERT_TRUE(spinUntil([&] { return sought || p.state() == State::failed; }));
    EXPECT_EQ(p.state(), State::paused);
    EXPECT_GE(p.position(), 3600);
    EXPECT_LE(p.position(), 3800);
    ASSERT_GE(starts.size(), 2);
    EXPECT_GT(starts.last(), file.size() / 2) << "the part sought was asked for by its range";
    p.play();
    ASSERT_TRUE(spinUntil([&] { return p.state() == State::ended || p.state() == State::failed; }));
    EXPECT_EQ(p.state(), State::ended);
}

// A seek after the end shows the frame sought (not a black picture), and ▶
// plays on from there.
TEST_F(MediaPlayerTest, ASeekAfterTheEndShowsTheFrameSought)
{
    MediaPlayer p(MediaPlayer::Kind::video);
    p.setFrameSize(QSize(320, 180));
    p.load(QUrl(mp4At(demo->baseUrl())));
    ASSERT_TRUE(spinUntil([&] { return p.state() == State::ended || p.state() == State::failed; }));
    ASSERT_EQ(p.state(), State::ended);
    const quint64 frames = p.framesRendered();
    bool sought = false;
    QObject::connect(&p, &MediaPlayer::seekDone, [&] { sought = true; });
    p.seek(1000);
    ASSERT_TRUE(spinUntil([&] { return sought && p.framesRendered() > frames; }));
    EXPECT_NE(p.state(), State::ended);
    const QImage shown = p.frame();
    EXPECT_NE(shown.pixel(shown.width() / 4, shown.height() / 4), qRgb(0, 0, 0)) << "the colour bars show";
    p.play();
    ASSERT_TRUE(spinUntil([&] { return p.state() == State::ended || p.state() == State::failed; }));
    EXPECT_EQ(p.state(), State::ended);
}

// A long lesson: a playlist of a thousand segments with signed addresses
// (over 280 KB), over https, opens, plays and seeks near its end.
TEST_F(MediaPlayerTest, AThousandSegmentPlaylistOverHttpsPlays)
{
    QByteArray big = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n";
    const QByteArray signature(220, 'a');
    const QString https = web->url(QStringLiteral("demo"));
    for (int i = 0; i < 1000; ++i) {
        const int s = i % int(segments->size());
        if (i > 0 && s == 0)
            big += "#EXT-X-DISCONTINUITY\n";
        big += "#EXTINF:1.000,\n" + https.toUtf8() + "/media/hls/asset-pregnancy-1/seg"
               + QByteArray::number(s).rightJustified(5, '0') + ".ts?sig=" + signature + QByteArray::number(i) + "\n";
    }
    big += "#EXT-X-ENDLIST\n";
    ASSERT_GT(big.size(), 280 * 1024);
    stub.on("GET", "/long/index.m3u8", bytes(big, "application/vnd.apple.mpegurl"));
    WebServer front;
    ASSERT_TRUE(front.start({site(QStringLiteral("stub"), stub.baseUrl())})) << front.reason().toStdString();
    front.trust();
    MediaPlayer p(MediaPlayer::Kind::video);
    p.setFrameSize(QSize(320, 180));
    p.load(QUrl(front.url(QStringLiteral("stub")) + QStringLiteral("/long/index.m3u8")));
    ASSERT_TRUE(spinUntil([&] { return p.state() == State::failed || (p.state() == State::playing && p.position() > 1500); }));
    ASSERT_EQ(p.state(), State::playing) << p.failureText().toStdString();
    EXPECT_GE(p.duration(), 990000);
    p.seek(p.duration() - 2000);
    ASSERT_TRUE(spinUntil([&] { return p.state() == State::ended || p.state() == State::failed; }));
    EXPECT_EQ(p.state(), State::ended) << p.failureText().toStdString();
}

// A stall of ten seconds in the middle, on the stub and through nginx over
// https: the player waits for its data (the buffering state), then goes on
// where it stalled, skipping nothing.
TEST_F(MediaPlayerTest, AStallMidPlayResumesWhereItStalled)
{
    WebServer front;
    ASSERT_TRUE(front.start({site(QStringLiteral("stub"), stub.baseUrl())})) << front.reason().toStdString();
    front.trust();
    for (const QString &base : {stub.baseUrl(), front.url(QStringLiteral("stub"))}) {
        SCOPED_TRACE(base.toStdString());
        serveHls();
        const int stalled = int(segments->size()) / 2;
        QList<QPointer<Httpd::Responder>> held;
        stub.onRaw("GET", segmentPath(stalled), [&](const Httpd::Request &, Httpd::Responder *r) { held << r; });
        MediaPlayer p(MediaPlayer::Kind::video);
        p.setFrameSize(QSize(320, 180));
        QList<qint64> reached;
        QObject::connect(&p, &MediaPlayer::positionChanged, [&](qint64 at) { reached << at; });
        p.load(QUrl(base + QStringLiteral("/hls/index.m3u8")));
        ASSERT_TRUE(spinUntil([&] { return p.state() == State::buffering || p.state() == State::failed || p.state() == State::ended; }));
        ASSERT_EQ(p.state(), State::buffering) << p.failureText().toStdString();
        const qint64 stalledAt = p.position();
        // Ten seconds of nothing (a wait for the stall's length, not a race:
        // the player must still be waiting when it ends).
        QElapsedTimer stall;
        stall.start();
        ASSERT_TRUE(spinUntil([&] { return stall.elapsed() >= 10000 || p.state() != State::buffering; }));
        EXPECT_EQ(p.state(), State::buffering) << "it still waits for its data";
        EXPECT_EQ(p.position(), stalledAt) << "and has not moved on";
        ASSERT_FALSE(held.isEmpty());
        for (const QPointer<Httpd::Responder> &r : std::as_const(held))
            if (r)
                r->send(200, segments->at(stalled), {{"Content-Type", "video/mp2t"}});
        stub.on("GET", segmentPath(stalled), bytes(segments->at(stalled), "video/mp2t"));
        ASSERT_TRUE(spinUntil([&] { return p.state() == State::ended || p.state() == State::failed; }));
        EXPECT_EQ(p.state(), State::ended) << p.failureText().toStdString();
        for (int i = 1; i < reached.size(); ++i)
            EXPECT_LE(reached[i] - reached[i - 1], 1000) << "jumped from " << reached[i - 1] << " to " << reached[i];
    }
}

namespace {
// What a playlist's load is answered with, and what the player says then.
struct LoadFailure {
    const char *how;
    std::function<void(StubServer &)> serve; // answers /bad/index.m3u8
    MediaPlayer::Fault fault;
    QString text;
};

StubReply cutReply(const QByteArray &type, const QByteArray &part, int promised)
{
    StubReply r;
    r.raw = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(promised)
            + "\r\nConnection: close\r\n\r\n" + part;
    return r;
}
} // namespace

// Bad input and refusing servers fail with a clear text, at once; the next
// HLS and MP4 streams (each on a player of its own) then play.
TEST_F(MediaPlayerTest, AFailedLoadSaysWhyAndTheNextStreamsPlay)
{
    const QString unsupported = QStringLiteral("Формат видео не поддерживается");
    QByteArray noise;
    for (int i = 0; i < 64 * 1024; ++i)
        noise += char((i * 7919 + 13) % 251);
    const LoadFailure failures[] = {
        {"500", [](StubServer &s) { StubReply r = bytes("Internal Server Error", "text/plain"); r.status = 500; s.on("GET", "/bad/index.m3u8", r); },
         MediaPlayer::Fault::http, QStringLiteral("Файл недоступен (500)")},
        {"404", [](StubServer &) {}, MediaPlayer::Fault::http, QStringLiteral("Файл недоступен (404)")},
        {"cut", [](StubServer &s) { s.on("GET", "/bad/index.m3u8", cutReply("application/vnd.apple.mpegurl", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-STREAM-INF:BANDWI", 400)); },
         MediaPlayer::Fault::closed, QStringLiteral("Сервер закрыл соединение")},
        {"garbled", [](StubServer &s) { s.on("GET", "/bad/index.m3u8", bytes(QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:\x01\x02\xff\xfe") + QByteArray(300, '\x07'), "application/vnd.apple.mpegurl")); },
         MediaPlayer::Fault::format, unsupported},
        {"random bytes", [noise](StubServer &s) { s.on("GET", "/bad/index.m3u8", bytes(noise, "video/mp4")); },
         MediaPlayer::Fault::format, unsupported},
        {"closed unanswered", [](StubServer &s) { StubReply r; r.hangUp = true; s.on("GET", "/bad/index.m3u8", r); },
         MediaPlayer::Fault::closed, QStringLiteral("Сервер закрыл соединение")},
    };
    for (const LoadFailure &f : failures) {
        SCOPED_TRACE(f.how);
        StubServer bad;
        bad.fallback([](const Httpd::Request &) { return StubReply::json(R"({"message":"нет"})", 404); });
        f.serve(bad);
        {
            MediaPlayer p(MediaPlayer::Kind::video);
            p.load(QUrl(bad.baseUrl() + QStringLiteral("/bad/index.m3u8")));
            ASSERT_TRUE(spinUntil([&] { return settled(p); }));
            EXPECT_EQ(p.state(), State::failed);
            EXPECT_EQ(p.fault(), f.fault);
            EXPECT_EQ(p.failureText(), f.text);
        }
        for (const QString &next : {hls(demo->baseUrl()), mp4At(demo->baseUrl())}) {
            MediaPlayer p(MediaPlayer::Kind::video);
            p.load(QUrl(next));
            ASSERT_TRUE(spinUntil([&] { return settled(p) && (p.state() != State::playing || p.position() > 300); }));
            EXPECT_EQ(p.state(), State::playing) << next.toStdString() << ": " << p.failureText().toStdString();
        }
    }
}

// A port nobody listens on.
TEST_F(MediaPlayerTest, ARefusedConnectionSaysSo)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    MediaPlayer p(MediaPlayer::Kind::video);
    p.load(QUrl(QStringLiteral("http://127.0.0.1:%1/a.m3u8").arg(port)));
    ASSERT_TRUE(spinUntil([&] { return settled(p); }));
    EXPECT_EQ(p.state(), State::failed);
    EXPECT_EQ(p.failureText(), QStringLiteral("Сервер недоступен: соединение отклонено"));
}

// After playback began: an MP4 whose transfer is cut (every time it is
// asked for again), and an HLS segment that never answers, fail the stream
// with their texts (it never stops in silence or skips the part); the next
// streams play at once beside the stuck one.
TEST_F(MediaPlayerTest, AStreamThatBreaksOncePlayingFailsWithItsText)
{
    MediaPlayer::setStallLimit(3000);
    const int broken = int(segments->size()) / 2;
    const QByteArray file = *mp4;
    const struct {
        const char *how;
        QByteArray path;
        QStringList texts;
    } cases[] = {{"mp4 cut", "/cut.mp4", {QStringLiteral("Сервер закрыл соединение"), QStringLiteral("Ответ сервера получен не полностью")}},
                 {"hls segment never answers", "/hls/index.m3u8", {QStringLiteral("Видео не отвечает. Попробуйте ещё раз.")}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        serveHls();
        QList<QPointer<Httpd::Responder>> held;
        stub.onRaw("GET", segmentPath(broken), [&held](const Httpd::Request &, Httpd::Responder *r) { held << r; });
        stub.onRaw("GET", "/cut.mp4", [file](const Httpd::Request &req, Httpd::Responder *r) {
            static const QRegularExpression range(QStringLiteral(R"(^bytes=(\d+)-)"));
            const QRegularExpressionMatch m = range.match(QString::fromLatin1(req.header("range")));
            const qint64 start = m.hasMatch() ? m.captured(1).toLongLong() : 0;
            // Half the file at most, then the connection closes.
            const qint64 upTo = std::max<qint64>(start, file.size() / 2);
            r->sendRaw("HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
                       "Content-Range: bytes " + QByteArray::number(start) + "-" + QByteArray::number(file.size() - 1)
                       + "/" + QByteArray::number(file.size()) + "\r\nContent-Length: "
                       + QByteArray::number(file.size() - start) + "\r\nConnection: close\r\n\r\n"
                       + file.mid(start, upTo - start));
        });
        auto p = std::make_unique<MediaPlayer>(MediaPlayer::Kind::video);
        bool played = false;
        QObject::connect(p.get(), &MediaPlayer::stateChanged, [&](State s) { played = played || s == State::playing; });
        p->load(stubUrl(c.path));
        ASSERT_TRUE(spinUntil([&] { return p->state() == State::failed || p->state() == State::ended; }));
        EXPECT_TRUE(played) << "it played before the break";
        EXPECT_EQ(p->state(), State::failed) << p->position() << " of " << p->duration();
        EXPECT_TRUE(c.texts.contains(p->failureText())) << p->failureText().toStdString();
        for (const QString &next : {hls(demo->baseUrl()), mp4At(demo->baseUrl())}) {
            MediaPlayer n(MediaPlayer::Kind::video);
            n.load(QUrl(next));
            ASSERT_TRUE(spinUntil([&] { return settled(n) && (n.state() != State::playing || n.position() > 300); }));
            EXPECT_EQ(n.state(), State::playing) << next.toStdString() << ": " << n.failureText().toStdString();
        }
        p.reset(); // goes down with its transfer still hanging
        for (const QPointer<Httpd::Responder> &r : std::as_const(held))
            if (r)
                r->closeWithoutAnswer();
    }
}

// After playback began, an HLS segment that breaks (its transfer cut short
// of its length every time, or refused with a status) fails the stream with
// its own words: the engine must neither skip the part nor stop in silence.
// The next HLS and MP4 streams then play at once.
TEST_F(MediaPlayerTest, AnHlsSegmentThatBreaksOncePlayingFailsWithItsWords)
{
    const int broken = int(segments->size()) / 2;
    const QByteArray segment = segments->at(broken);
    StubReply refused = bytes("Internal Server Error", "text/plain");
    refused.status = 500;
    const struct {
        const char *how;
        StubReply reply;
        QStringList texts;
    } cases[] = {{"cut", cutReply("video/mp2t", segment.left(segment.size() / 2), int(segment.size())),
                  {QStringLiteral("Сервер закрыл соединение"), QStringLiteral("Ответ сервера получен не полностью")}},
                 {"500", refused, {QStringLiteral("Файл недоступен (500)")}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        serveHls();
        stub.on("GET", segmentPath(broken), c.reply);
        MediaPlayer p(MediaPlayer::Kind::video);
        p.setFrameSize(QSize(160, 90));
        bool played = false;
        QList<qint64> reached;
        QObject::connect(&p, &MediaPlayer::stateChanged, [&](State s) { played = played || s == State::playing; });
        QObject::connect(&p, &MediaPlayer::positionChanged, [&](qint64 at) { reached << at; });
        p.load(stubUrl("/hls/index.m3u8"));
        ASSERT_TRUE(spinUntil([&] { return p.state() == State::failed || p.state() == State::ended; }));
        EXPECT_TRUE(played) << "it played before the break";
        EXPECT_EQ(p.state(), State::failed) << p.position() << " of " << p.duration();
        EXPECT_TRUE(c.texts.contains(p.failureText())) << p.failureText().toStdString();
        for (int i = 1; i < reached.size(); ++i)
            EXPECT_LE(reached[i] - reached[i - 1], 1000) << "jumped from " << reached[i - 1] << " to " << reached[i];
        for (const QString &next : {hls(demo->baseUrl()), mp4At(demo->baseUrl())}) {
            MediaPlayer n(MediaPlayer::Kind::video);
            n.load(QUrl(next));
            ASSERT_TRUE(spinUntil([&] { return settled(n) && (n.state() != State::playing || n.position() > 300); }));
            EXPECT_EQ(n.state(), State::playing) << next.toStdString() << ": " << n.failureText().toStdString();
        }
    }
}

// Certificates refused: the player never plays a stream it cannot trust,
// and says why in the program's own words.
TEST_F(MediaPlayerTest, TlsRefusalsSayWhy)
{
    const QString refused = QStringLiteral("Не удалось установить защищённое соединение");
    const struct {
        WebServer::Certificate certificate;
        const char *name;
        QString text;
    } cases[] = {{WebServer::Certificate::selfSigned, "self-signed", refused + QStringLiteral(": сертификат сервера не является доверенным")},
                 {WebServer::Certificate::expired, "expired", refused + QStringLiteral(": срок действия сертификата сервера истёк")},
                 {WebServer::Certificate::otherName, "another name", refused + QStringLiteral(": сертификат выдан для другого адреса")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WebServer refused;
        WebServer::Site bad = site(QStringLiteral("bad"), demo->baseUrl());
        bad.certificate = c.certificate;
        ASSERT_TRUE(refused.start({bad})) << refused.reason().toStdString();
        refused.trust();
        MediaPlayer p(MediaPlayer::Kind::video);
        p.load(QUrl(mp4At(refused.url(QStringLiteral("bad")))));
        ASSERT_TRUE(spinUntil([&] { return settled(p); }));
        EXPECT_EQ(p.state(), State::failed);
        EXPECT_EQ(p.fault(), MediaPlayer::Fault::tls);
        EXPECT_EQ(p.failureText(), c.text);
    }
}

// A recording: sound alone, its length told once it is open (before it plays).
TEST_F(MediaPlayerTest, ARecordingTellsItsLengthOpenedPausedAndPlaysToItsEnd)
{
    for (const QString &base : {demo->baseUrl(), web->url(QStringLiteral("demo"))}) {
        SCOPED_TRACE(base.toStdString());
        MediaPlayer p(MediaPlayer::Kind::audio);
        p.pause();
        p.load(QUrl(base + QStringLiteral("/uploads/audio/lesson-intro.mp3")));
        ASSERT_TRUE(spinUntil([&] { return settled(p) && (p.state() == State::failed || p.duration() > 0); }));
        EXPECT_EQ(p.state(), State::paused) << p.failureText().toStdString();
        EXPECT_GT(p.duration(), 3000);
        EXPECT_EQ(p.position(), 0);
        p.play();
        ASSERT_TRUE(spinUntil([&] { return p.state() == State::ended || p.state() == State::failed; }));
        EXPECT_EQ(p.state(), State::ended);
        EXPECT_EQ(p.framesRendered(), 0u);
    }
}

// Players torn down in every state leave nothing running: each engine goes
// down on a worker, and the wait at exit sees them all gone.
TEST_F(MediaPlayerTest, PlayersTornDownInEveryStateAllGoDown)
{
    serveHls();
    QList<QPointer<Httpd::Responder>> held;
    stub.onRaw("GET", segmentPath(int(segments->size()) / 2),
               [&](const Httpd::Request &, Httpd::Responder *r) { held << r; });
    const std::function<bool(MediaPlayer &)> moments[] = {
        [](MediaPlayer &) { return true; },                                    // at once
        [](MediaPlayer &p) { return p.state() == State::playing; },            // playing
        [](MediaPlayer &p) { return p.state() == State::buffering; },          // stuck on a segment
        [](MediaPlayer &p) { p.seek(1500); return true; },                     // mid-seek
        [](MediaPlayer &p) { return p.state() == State::ended || p.state() == State::failed; },
    };
    for (int round = 0; round < 3; ++round)
        for (size_t m = 0; m < std::size(moments); ++m) {
            SCOPED_TRACE(m);
            auto p = std::make_unique<MediaPlayer>(MediaPlayer::Kind::video);
            p->setFrameSize(QSize(160, 90));
            const bool stuck = m == 2;
            p->load(stuck ? stubUrl("/hls/index.m3u8") : (m % 2 ? QUrl(hls(demo->baseUrl())) : QUrl(mp4At(demo->baseUrl()))));
            if (m == 3) {
                ASSERT_TRUE(spinUntil([&] { return p->state() == State::playing; }));
            }
            ASSERT_TRUE(spinUntil([&] { return moments[m](*p); }));
            p.reset();
        }
    EXPECT_TRUE(MediaPlayer::waitForTeardowns(deadlineMs()));
    EXPECT_EQ(MediaPlayer::pendingTeardowns(), 0);
    for (const QPointer<Httpd::Responder> &r : std::as_const(held))
        if (r)
            r->closeWithoutAnswer();
}

namespace {
// A segment whose first transfer is cut at half its length; the engine's
// range request for the rest (and any later request) gets it whole.
void cutOnce(StubServer &stub, const QByteArray &path, const QByteArray &segment, std::shared_ptr<int> asked)
{
    stub.onRaw("GET", path, [segment, asked](const Httpd::Request &req, Httpd::Responder *r) {
        static const QRegularExpression range(QStringLiteral(R"(^bytes=(\d+)-)"));
        const QRegularExpressionMatch m = range.match(QString::fromLatin1(req.header("range")));
        const qint64 start = m.hasMatch() ? std::min<qint64>(m.captured(1).toLongLong(), segment.size()) : 0;
        if (++*asked == 1) {
            r->sendRaw("HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nAccept-Ranges: bytes\r\nContent-Length: "
                       + QByteArray::number(segment.size()) + "\r\nConnection: close\r\n\r\n"
                       + segment.left(segment.size() / 2));
            return;
        }
        r->sendRaw("HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp2t\r\nAccept-Ranges: bytes\r\n"
                   "Content-Range: bytes " + QByteArray::number(start) + "-" + QByteArray::number(segment.size() - 1)
                   + "/" + QByteArray::number(segment.size()) + "\r\nContent-Length: "
                   + QByteArray::number(segment.size() - start) + "\r\nConnection: close\r\n\r\n" + segment.mid(start));
    });
}
} // namespace

// Two players in one process, as a lesson page makes them: a recording
// opened paused first, then the video. What goes wrong with the video's
// segments (FFmpeg says so in the log of the process's first engine, the
// recording's) is the video's alone: a segment refused fails the video with
// its words, a segment cut once and fetched again fails nothing; the
// recording stays as it was, and plays.
TEST_F(MediaPlayerTest, OnePlayersFaultsNeverFailAnother)
{
    // The last segment is read ahead after the stream opened.
    const int broken = int(segments->size()) - 1;
    const struct {
        const char *how;
        bool refused;
    } cases[] = {{"segment 404", true}, {"segment cut once", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        serveHls();
        auto asked = std::make_shared<int>(0);
        if (c.refused)
            stub.on("GET", segmentPath(broken), StubReply::json(R"({"message":"нет"})", 404));
        else
            cutOnce(stub, segmentPath(broken), segments->at(broken), asked);
        MediaPlayer recording(MediaPlayer::Kind::audio);
        recording.pause();
        recording.load(QUrl(demo->baseUrl() + QStringLiteral("/uploads/audio/lesson-intro.mp3")));
        ASSERT_TRUE(spinUntil([&] { return settled(recording) && (recording.state() == State::failed || recording.duration() > 0); }));
        ASSERT_EQ(recording.state(), State::paused) << recording.failureText().toStdString();
        MediaPlayer video(MediaPlayer::Kind::video);
        video.setFrameSize(QSize(160, 90));
        video.load(stubUrl("/hls/index.m3u8"));
        ASSERT_TRUE(spinUntil([&] { return video.state() == State::failed || video.state() == State::ended; }));
        if (c.refused) {
            EXPECT_EQ(video.state(), State::failed);
            EXPECT_EQ(video.failureText(), QStringLiteral("Файл недоступен (404)"));
        } else {
            EXPECT_EQ(video.state(), State::ended) << video.failureText().toStdString();
            EXPECT_GE(*asked, 2) << "the engine asked for the rest";
        }
        EXPECT_EQ(recording.state(), State::paused) << recording.failureText().toStdString();
        EXPECT_EQ(recording.fault(), MediaPlayer::Fault::none);
        recording.play();
        ASSERT_TRUE(spinUntil([&] { return recording.state() != State::paused && recording.state() != State::loading; }));
        EXPECT_EQ(recording.state(), State::playing) << recording.failureText().toStdString();
    }
}

// A segment cut once during the read-ahead, which the engine's reconnect
// then fetches whole (a range request for the rest), is no failure: the
// video plays to its end, directly and behind nginx over TLS.
TEST_F(MediaPlayerTest, ASegmentCutOnceAndFetchedAgainFailsNothing)
{
    WebServer front;
    ASSERT_TRUE(front.start({site(QStringLiteral("stub"), stub.baseUrl())})) << front.reason().toStdString();
    front.trust();
    for (const bool behindNginx : {false, true}) {
        SCOPED_TRACE(behindNginx ? "behind nginx" : "direct");
        // Read ahead once the stream opened.
        for (int cut = int(segments->size()) - 2; cut < int(segments->size()); ++cut) {
            SCOPED_TRACE(cut);
            serveHls();
            auto asked = std::make_shared<int>(0);
            cutOnce(stub, segmentPath(cut), segments->at(cut), asked);
            MediaPlayer p(MediaPlayer::Kind::video);
            p.setFrameSize(QSize(160, 90));
            const QString base = behindNginx ? front.url(QStringLiteral("stub")) : stub.baseUrl();
            p.load(QUrl(base + QStringLiteral("/hls/index.m3u8")));
            ASSERT_TRUE(spinUntil([&] { return p.state() == State::failed || p.state() == State::ended; }));
            EXPECT_EQ(p.state(), State::ended) << p.failureText().toStdString();
            EXPECT_GE(*asked, 2);
        }
    }
}

// A stream that does not open says what is true: a second segment that
// never answers is a server that does not answer (the format is fine).
TEST_F(MediaPlayerTest, ASecondSegmentThatNeverAnswersIsAServerThatDoesNot)
{
    MediaPlayer::setStallLimit(5000);
    serveHls();
    QList<QPointer<Httpd::Responder>> held;
    stub.onRaw("GET", segmentPath(1), [&held](const Httpd::Request &, Httpd::Responder *r) { held << r; });
    {
        MediaPlayer p(MediaPlayer::Kind::video);
        p.setFrameSize(QSize(160, 90));
        p.load(stubUrl("/hls/index.m3u8"));
        ASSERT_TRUE(spinUntil([&] { return p.state() == State::failed || p.state() == State::ended; }));
        EXPECT_EQ(p.state(), State::failed);
        EXPECT_EQ(p.fault(), MediaPlayer::Fault::timeout);
        EXPECT_EQ(p.failureText(), QStringLiteral("Сервер не отвечает"));
    }
    for (const QPointer<Httpd::Responder> &r : std::as_const(held))
        if (r)
            r->closeWithoutAnswer();
}

// A playlist that names itself as its own variant: the engine's requests
// stay few, and the player says what happened.
TEST_F(MediaPlayerTest, APlaylistThatNamesItselfSaysSo)
{
    MediaPlayer::setStallLimit(5000);
    stub.on("GET", "/loop/index.m3u8",
            bytes("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=500000\nindex.m3u8\n", "application/vnd.apple.mpegurl"));
    MediaPlayer p(MediaPlayer::Kind::video);
    p.load(stubUrl("/loop/index.m3u8"));
    ASSERT_TRUE(spinUntil([&] { return settled(p); }));
    EXPECT_EQ(p.state(), State::failed);
    EXPECT_EQ(p.failureText(), QStringLiteral("Видео недоступно: список частей ссылается сам на себя"));
    EXPECT_LE(stub.count("GET", "/loop/index.m3u8"), 40);
}

// A server that sends a byte every second keeps no spinner up: the look at
// the stream has one deadline and fails it; a look under way ends with its
// player (its transfers are closed), never outliving the lesson.
TEST_F(MediaPlayerTest, ADrippingServerFailsByTheDeadlineAndItsLookEndsWithThePlayer)
{
    MediaPlayer::setStallLimit(4000);
    QList<QPointer<Httpd::Responder>> open;
    stub.onRaw("GET", "/drip/index.m3u8", [&open](const Httpd::Request &, Httpd::Responder *r) {
        open << r;
        r->writeRaw("HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl\r\nContent-Length: 100000\r\n\r\n#");
        auto *drip = new QTimer(r);
        QObject::connect(drip, &QTimer::timeout, r, [r] {
            if (r->isOpen())
                r->writeRaw("E");
        });
        drip->start(1000);
    });
    const auto stillOpen = [&open] {
        int n = 0;
        for (const QPointer<Httpd::Responder> &r : std::as_const(open))
            n += r && r->isOpen() ? 1 : 0;
        return n;
    };
    {
        MediaPlayer p(MediaPlayer::Kind::video);
        p.load(stubUrl("/drip/index.m3u8"));
        ASSERT_TRUE(spinUntil([&] { return settled(p); }));
        EXPECT_EQ(p.state(), State::failed);
        EXPECT_EQ(p.failureText(), QStringLiteral("Сервер не отвечает"));
    }
    ASSERT_TRUE(spinUntil([&] { return stillOpen() == 0; })) << "every transfer of the stream ended";
    // Dropped while it looks: its look's transfer ends with it.
    open.clear();
    auto p = std::make_unique<MediaPlayer>(MediaPlayer::Kind::video);
    p->load(stubUrl("/drip/index.m3u8"));
    ASSERT_TRUE(spinUntil([&] { return stub.count("GET", "/drip/index.m3u8") >= 4; })) << "the look asked too";
    EXPECT_EQ(p->state(), State::loading);
    p.reset();
    ASSERT_TRUE(spinUntil([&] { return stillOpen() == 0; }));
}

namespace {
// Whether a process holds `fifo` open for reading (a writer can then open it).
bool readerOpened(const QByteArray &fifo)
{
    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
} // namespace

namespace {
// A short Matroska video of JPEG pictures (MJPEG), made here: `frames`
// pictures of 64×36 a 25th of a second apart. With `declared` set, every
// picture and the track say that size instead (the pictures' own bytes are
// unchanged): a picture too large to decode.
class Ebml {
public:
    Ebml &element(quint32 id, const QByteArray &data)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            if ((id >> shift) != 0 || shift == 0)
                m_bytes += char((id >> shift) & 0xff);
        m_bytes += char(0x01); // an eight-byte size
        for (int shift = 48; shift >= 0; shift -= 8)
            m_bytes += char((quint64(data.size()) >> shift) & 0xff);
        m_bytes += data;
        return *this;
    }
    Ebml &number(quint32 id, quint64 value, int width = 8)
    {
        QByteArray data;
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            data += char((value >> shift) & 0xff);
        return element(id, data);
    }
    Ebml &text(quint32 id, const QByteArray &value) { return element(id, value); }
    Ebml &child(quint32 id, const Ebml &inner) { return element(id, inner.m_bytes); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray jpegPicture(int i, std::optional<QSize> declared)
{
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 7) % 360, 200, 220));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    if (declared) {
        // The frame header (SOF0): length, precision, then height and width.
        const qsizetype sof = jpeg.indexOf("\xff\xc0");
        if (sof >= 0 && sof + 9 <= jpeg.size()) {
            jpeg[sof + 5] = char(declared->height() >> 8);
            jpeg[sof + 6] = char(declared->height() & 0xff);
            jpeg[sof + 7] = char(declared->width() >> 8);
            jpeg[sof + 8] = char(declared->width() & 0xff);
        }
    }
    return jpeg;
}

QByteArray mjpegMatroska(int frames, std::optional<QSize> declared = std::nullopt, bool trackSays = true)
{
    const QSize size = trackSays ? declared.value_or(QSize(64, 36)) : QSize(64, 36);
    Ebml header;
    header.number(0x4286, 1, 1).number(0x42F7, 1, 1).number(0x42F2, 4, 1).number(0x42F3, 8, 1)
        .text(0x4282, "matroska").number(0x4287, 2, 1).number(0x4285, 2, 1);
    Ebml info;
    const double ms = frames * 40.0;
    quint64 bits = 0;
    std::memcpy(&bits, &ms, sizeof bits);
    info.number(0x2AD7B1, 1000000, 4).number(0x4489, bits, 8).text(0x4D80, "lumera-tests").text(0x5741, "lumera-tests");
    Ebml video;
    video.number(0xB0, quint64(size.width()), 2).number(0xBA, quint64(size.height()), 2);
    Ebml track;
    track.number(0xD7, 1, 1).number(0x73C5, 1, 1).number(0x83, 1, 1).text(0x86, "V_MJPEG").child(0xE0, video);
    Ebml entries;
    entries.child(0xAE, track);
    Ebml cluster;
    cluster.number(0xE7, 0, 2);
    for (int i = 0; i < frames; ++i) {
        QByteArray block;
        block += char(0x81); // track 1
        block += char(((i * 40) >> 8) & 0xff);
        block += char((i * 40) & 0xff);
        block += char(0x80); // a key frame
        block += jpegPicture(i, declared);
        cluster.element(0xA3, block);
    }
    Ebml segment;
    segment.child(0x1549A966, info).child(0x1654AE6B, entries).child(0x1F43B675, cluster);
    Ebml file;
    file.child(0x1A45DFA3, header).child(0x18538067, segment);
    return file.bytes();
}
// An H.264 sequence header (SPS, baseline) saying `mbs`×`mbs` macroblocks,
// cropped to nothing, with no display details; padded with zero bytes to the
// length of `nal` (it must fit). Null when `nal` is not such a header.
QByteArray hugeSequenceHeader(const QByteArray &nal, int mbs)
{
    QByteArray rbsp; // without the emulation bytes
    for (qsizetype i = 1; i < nal.size(); ++i) {
        if (i >= 3 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0)
            continue;
        rbsp += nal[i];
    }
    if (nal.isEmpty() || (nal[0] & 0x1f) != 7 || rbsp.size() < 4)
        return {};
    const int profile = uchar(rbsp[0]);
    if (profile != 66 && profile != 77 && profile != 88)
        return {};
    qsizetype bit = 24;
    const auto u = [&](int n) {
        quint32 v = 0;
        for (int k = 0; k < n; ++k, ++bit)
            v = (v << 1) | ((uchar(rbsp[bit / 8]) >> (7 - bit % 8)) & 1);
        return v;
    };
    const auto ue = [&] {
        int zeros = 0;
        while (bit < rbsp.size() * 8 && u(1) == 0)
            ++zeros;
        return (1u << zeros) - 1 + u(zeros);
    };
    QList<bool> out;
    const auto put = [&](quint32 v, int n) {
        for (int k = n - 1; k >= 0; --k)
            out << bool((v >> k) & 1);
    };
    const auto putUe = [&](quint32 v) {
        int n = 0;
        while ((v + 1) >> (n + 1))
            ++n;
        put(0, n);
        put(v + 1, n + 1);
    };
    putUe(ue()); // id
    putUe(ue()); // frame number bits
    const quint32 order = ue();
    putUe(order);
    if (order == 0) {
        putUe(ue());
    } else if (order == 1) {
        return {};
    }
    putUe(ue()); // reference frames
    put(u(1), 1);
    ue();
    ue();
    putUe(quint32(mbs - 1)); // width in macroblocks
    putUe(quint32(mbs - 1)); // height in map units
    const quint32 frameOnly = u(1);
    put(frameOnly, 1);
    if (!frameOnly)
        put(u(1), 1);
    put(u(1), 1); // direct 8x8
    put(0, 1);    // no cropping
    put(0, 1);    // no display details
    put(1, 1);    // the trailing bits
    while (out.size() % 8)
        out << false;
    QByteArray body = rbsp.left(3);
    for (qsizetype i = 0; i < out.size(); i += 8) {
        int byte = 0;
        for (int k = 0; k < 8; ++k)
            byte = (byte << 1) | int(out[i + k]);
        body += char(byte);
    }
    QByteArray header(1, nal[0]);
    int zeros = 0;
    for (const char c : std::as_const(body)) {
        if (zeros >= 2 && uchar(c) <= 3) {
            header += char(3);
            zeros = 0;
        }
        header += c;
        zeros = c == 0 ? zeros + 1 : 0;
    }
    if (header.size() > nal.size())
        return {};
    return header + QByteArray(nal.size() - header.size(), '\0');
}

// The sequence header of an H.264 stream in MPEG-TS: from its start code to the next.
QByteArray sequenceHeaderIn(const QByteArray &ts)
{
    const qsizetype at = ts.indexOf(QByteArray("\x00\x00\x01\x67", 4));
    if (at < 0)
        return {};
    const qsizetype end = ts.indexOf(QByteArray("\x00\x00\x01", 3), at + 3);
    QByteArray nal = ts.mid(at + 3, end < 0 ? -1 : end - at - 3);
    while (nal.endsWith('\0'))
        nal.chop(1); // the next start code's leading zero
    return nal;
}
} // namespace

// A hostile school server's playlists: no entry opens a local file or any
// protocol but the web's, and an entry the player may not open fails the
// stream with its words (never a part skipped in silence); an https address
// that redirects to plain http is refused, as browsers refuse mixed content.
TEST_F(MediaPlayerTest, HostilePlaylistsOpenNothingButTheWeb)
{
    MediaPlayer::setStallLimit(5000);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("secret.ts")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QString refused = QStringLiteral("Видео недоступно: сервер указал недопустимый адрес");
    const QByteArray stubBase = stub.baseUrl().toUtf8();
    const struct {
        const char *how;
        QByteArray entry;  // in place of the second segment
        QByteArray before; // a line before it
        QString text;
    } cases[] = {
        {"file segment", "file://" + fifo, {}, refused},
        // A path is the school server's own: asked for there.
        {"local path", fifo, {}, QStringLiteral("Файл недоступен (404)")},
        {"concat", "concat:" + stubBase + "/hls/seg00000.ts|file://" + fifo, {}, refused},
        {"subfile", "subfile,,start,0,end,100,,:" + fifo, {}, refused},
        {"lavfi", "lavfi:testsrc", {}, refused},
        {"edl", "edl://" + fifo, {}, refused},
        {"av", "av://lavfi:testsrc", {}, refused},
        {"file key", "seg00001.ts", "#EXT-X-KEY:METHOD=AES-128,URI=\"file://" + fifo + "\"", refused},
        {"key that does not open", "seg00001.ts", "#EXT-X-KEY:METHOD=AES-128,URI=\"/keys/none.key\"",
         QStringLiteral("Файл недоступен (404)")},
        // Refused where they lead, not by their own address: the engine
        // waits on the first, and passes over the second without a word.
        {"segment redirected to a file", "elsewhere.ts", {}, refused},
        {"segment redirected without end", "loop.ts", {}, refused},
    };
    StubReply toFile;
    toFile.status = 302;
    toFile.body = {};
    toFile.headers = {{"Location", "file://" + fifo}};
    StubReply toItself = toFile;
    toItself.headers = {{"Location", stubBase + "/hls/loop.ts"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        serveHls();
        stub.on("GET", "/hls/elsewhere.ts", toFile);
        stub.on("GET", "/hls/loop.ts", toItself);
        stub.on("GET", "/hls/hostile.m3u8", bytes(withSecond(c.entry, c.before), "application/vnd.apple.mpegurl"));
        MediaPlayer p(MediaPlayer::Kind::video);
        p.setFrameSize(QSize(160, 90));
        bool opened = false;
        p.load(stubUrl("/hls/hostile.m3u8"));
        ASSERT_TRUE(spinUntil([&] {
            opened = opened || readerOpened(fifo);
            return p.state() == State::failed || p.state() == State::ended;
        }));
        EXPECT_FALSE(opened) << "the local file was opened";
        EXPECT_EQ(p.state(), State::failed);
        EXPECT_EQ(p.failureText(), c.text);
    }
    // Sound alone passes over the part too: its own time jumps the same way.
    {
        serveHls();
        stub.on("GET", "/hls/loop.ts", toItself);
        stub.on("GET", "/hls/hostile.m3u8", bytes(withSecond("loop.ts", {}), "application/vnd.apple.mpegurl"));
        MediaPlayer sound(MediaPlayer::Kind::audio);
        sound.load(stubUrl("/hls/hostile.m3u8"));
        ASSERT_TRUE(spinUntil([&] { return sound.state() == State::failed || sound.state() == State::ended; }));
        EXPECT_EQ(sound.state(), State::failed);
        EXPECT_EQ(sound.failureText(), QStringLiteral("Запись недоступна: сервер указал недопустимый адрес"));
    }
    // https that goes on in plain http: the address, and a segment.
    WebServer front;
    ASSERT_TRUE(front.start({site(QStringLiteral("stub"), stub.baseUrl())})) << front.reason().toStdString();
    front.trust();
    serveHls();
    const QByteArray clear = "http://localhost:" + QByteArray::number(stub.port());
    StubReply away;
    away.status = 302;
    away.body = {};
    away.headers = {{"Location", clear + "/hls/index.m3u8"}};
    stub.on("GET", "/away/index.m3u8", away);
    MediaPlayer p(MediaPlayer::Kind::video);
    p.setFrameSize(QSize(160, 90));
    p.load(QUrl(front.url(QStringLiteral("stub")) + QStringLiteral("/away/index.m3u8")));
    ASSERT_TRUE(spinUntil([&] { return p.state() == State::failed || p.state() == State::ended; }));
    EXPECT_EQ(p.state(), State::failed);
    EXPECT_EQ(p.failureText(), QStringLiteral("Файл недоступен: недопустимая переадресация"));
    EXPECT_EQ(stub.count("GET", "/hls/index.m3u8"), 0) << "nothing was asked for in plain http";
}

// FFmpeg follows a redirect from https to plain http by itself: an https
// address is looked at before the engine asks anything, and one whose
// redirect leaves https fails with the look's words, nothing asked for in
// plain http. The look's answer is held back until the plain address was
// asked for (an engine started beside it) or for three seconds (the engine
// would have asked long since): the order can't be luck. A healthy https
// lesson pays one request of a byte for a file, and none for a playlist.
TEST_F(MediaPlayerTest, AnHttpsAddressRedirectedToPlainHttpAsksNothingThere)
{
    WebServer front;
    ASSERT_TRUE(front.start({site(QStringLiteral("stub"), stub.baseUrl())})) << front.reason().toStdString();
    front.trust();
    const QString https = front.url(QStringLiteral("stub"));
    const QByteArray clear = "http://localhost:" + QByteArray::number(stub.port());
    const auto engine = [](const Httpd::Request &req) { return req.header("user-agent").startsWith("libmpv"); };
    const auto byLook = [&](const QByteArray &path) {
        int n = 0;
        for (const Httpd::Request &req : stub.requestsTo(path))
            n += engine(req) ? 0 : 1;
        return n;
    };
    const struct {
        const char *how;
        QByteArray path;   // asked for over https
        QByteArray target; // where it redirects, in plain http
    } cases[] = {{"mp4", "/away/lesson.mp4", "/plain/lesson.mp4"}, {"m3u8", "/away/index.m3u8", "/hls/index.m3u8"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        stub.clear();
        serveHls();
        const QByteArray location = clear + c.target;
        const QByteArray target = c.target;
        QList<QPointer<Httpd::Responder>> held;
        const auto redirect = [location](Httpd::Responder *r) {
            if (r && !r->answered())
                r->send(302, {}, {{"Location", location}}, "text/plain");
        };
        stub.onRaw("GET", c.path, [&, redirect](const Httpd::Request &req, Httpd::Responder *r) {
            if (engine(req))
                return redirect(r);
            held << r;
            QTimer::singleShot(3000, r, [r, redirect] { redirect(r); });
        });
        // The look's answer goes as soon as the plain address was asked for.
        stub.on("GET", "/plain/lesson.mp4", [&](const Httpd::Request &) {
            for (const QPointer<Httpd::Responder> &r : std::as_const(held))
                redirect(r.data());
            return bytes(*mp4, "video/mp4");
        });
        if (target == "/hls/index.m3u8")
            stub.on("GET", "/hls/index.m3u8", [&](const Httpd::Request &) {
                for (const QPointer<Httpd::Responder> &r : std::as_const(held))
                    if (r && !r->answered())
                        redirect(r.data());
                return bytes(*playlist, "application/vnd.apple.mpegurl");
            });
        MediaPlayer p(MediaPlayer::Kind::video);
        p.setFrameSize(QSize(160, 90));
        p.load(QUrl(https + QString::fromLatin1(c.path)));
        EXPECT_EQ(p.state(), State::loading);
        ASSERT_TRUE(spinUntil([&] { return p.state() == State::failed || p.state() == State::ended; }));
        EXPECT_EQ(p.state(), State::failed);
        EXPECT_EQ(p.failureText(), QStringLiteral("Файл недоступен: недопустимая переадресация"));
        EXPECT_EQ(stub.count("GET", c.target), 0) << "nothing was asked for in plain http";
        EXPECT_EQ(stub.count("GET", c.path) - byLook(c.path), 0) << "the engine asked nothing";
    }
    // Healthy: they play to their end; the look read the file's first byte,
    // and the playlist once, as it always did.
    stub.clear();
    serveHls();
    stub.on("GET", "/ok/lesson.mp4", bytes(*mp4, "video/mp4"));
    playsToTheEnd(QUrl(https + QStringLiteral("/ok/lesson.mp4")));
    EXPECT_EQ(byLook("/ok/lesson.mp4"), 1);
    const QList<Httpd::Request> file = stub.requestsTo("/ok/lesson.mp4");
    ASSERT_FALSE(file.isEmpty());
    EXPECT_FALSE(engine(file.first())) << "the look asked first";
    EXPECT_EQ(file.first().header("range"), "bytes=0-0");
    playsToTheEnd(QUrl(https + QStringLiteral("/hls/index.m3u8")));
    EXPECT_EQ(byLook("/hls/index.m3u8"), 1);
    int segmentLooks = 0;
    for (int i = 0; i < segments->size(); ++i)
        segmentLooks += byLook(segmentPath(i));
    EXPECT_EQ(segmentLooks, 0);
    const QList<Httpd::Request> list = stub.requestsTo("/hls/index.m3u8");
    ASSERT_FALSE(list.isEmpty());
    EXPECT_FALSE(engine(list.first())) << "the look asked first";
}

// What an https stream reaches later is never asked for in plain http
// either: a segment, a key, a range request of a file that a redirect sends
// on to plain http. The engine's request goes nowhere, and the stream fails
// at once with the refused address's words.
TEST_F(MediaPlayerTest, AnHttpsStreamsPartsRedirectedToPlainHttpAreNeverAskedThere)
{
    WebServer front;
    ASSERT_TRUE(front.start({site(QStringLiteral("stub"), stub.baseUrl())})) << front.reason().toStdString();
    front.trust();
    const QString https = front.url(QStringLiteral("stub"));
    const QByteArray clear = "http://localhost:" + QByteArray::number(stub.port());
    const auto engine = [](const Httpd::Request &req) { return req.header("user-agent").startsWith("libmpv"); };
    const QByteArray file = *mp4;
    const struct {
        const char *how;
        MediaPlayer::Kind kind;
        QByteArray path;  // what is loaded over https
        QByteArray moved; // what redirects to plain http
        QByteArray plain; // where it redirects
        bool seek;        // a seek far ahead asks for it
    } cases[] = {
        {"segment", MediaPlayer::Kind::video, "/hls/seg.m3u8", "/hls/moved.ts", "/plain/seg00001.ts", false},
        {"segment, sound alone", MediaPlayer::Kind::audio, "/hls/seg.m3u8", "/hls/moved.ts", "/plain/seg00001.ts",
         false},
        {"key", MediaPlayer::Kind::video, "/hls/key.m3u8", "/hls/moved.key", "/plain/lesson.key", false},
        {"range request", MediaPlayer::Kind::video, "/slow/lesson.mp4", "", "/plain/lesson.mp4", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        stub.clear();
        serveHls();
        stub.on("GET", "/hls/seg.m3u8", bytes(withSecond("moved.ts", {}), "application/vnd.apple.mpegurl"));
        stub.on("GET", "/hls/key.m3u8",
                bytes(withSecond("seg00001.ts", "#EXT-X-KEY:METHOD=AES-128,URI=\"moved.key\""),
                      "application/vnd.apple.mpegurl"));
        StubReply away;
        away.status = 302;
        away.body = {};
        away.headers = {{"Location", clear + c.plain}};
        if (!c.moved.isEmpty())
            stub.on("GET", c.moved, away);
        stub.on("GET", "/plain/seg00001.ts", bytes(segments->at(1), "video/mp2t"));
        stub.on("GET", "/plain/lesson.key", bytes(QByteArray(16, 'k'), "application/octet-stream"));
        stub.on("GET", "/plain/lesson.mp4", bytes(file, "video/mp4"));
        // The file comes slowly to the engine; its range requests further on
        // are sent to plain http.
        stub.onRaw("GET", "/slow/lesson.mp4", [&](const Httpd::Request &req, Httpd::Responder *r) {
            static const QRegularExpression range(QStringLiteral(R"(^bytes=(\d+)-(\d*))"));
            const QRegularExpressionMatch m = range.match(QString::fromLatin1(req.header("range")));
            const qint64 start = m.hasMatch() ? m.captured(1).toLongLong() : 0;
            if (!engine(req)) {
                const qint64 last = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toLongLong()
                                                                              : file.size() - 1;
                r->send(206, file.mid(start, last - start + 1),
                        {{"Content-Range", "bytes " + QByteArray::number(start) + "-" + QByteArray::number(last)
                                               + "/" + QByteArray::number(file.size())}},
                        "video/mp4");
                return;
            }
            if (start > 0) {
                r->send(302, {}, {{"Location", clear + "/plain/lesson.mp4"}}, "text/plain");
                return;
            }
            r->writeRaw("HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
                        "Content-Range: bytes 0-"
                        + QByteArray::number(file.size() - 1) + "/" + QByteArray::number(file.size())
                        + "\r\nContent-Length: " + QByteArray::number(file.size()) + "\r\nConnection: close\r\n\r\n");
            auto *feed = new QTimer(r);
            auto at = std::make_shared<qint64>(0);
            QObject::connect(feed, &QTimer::timeout, r, [r, file, at, feed] {
                if (!r->isOpen() || *at >= file.size()) {
                    feed->stop();
                    return;
                }
                r->writeRaw(file.mid(*at, 16 * 1024));
                *at += 16 * 1024;
            });
            feed->start(100);
        });
        MediaPlayer p(c.kind);
        p.setFrameSize(QSize(160, 90));
        if (c.seek)
            p.pause();
        p.load(QUrl(https + QString::fromLatin1(c.path)));
        if (c.seek) {
            ASSERT_TRUE(spinUntil([&] { return settled(p) && (p.state() == State::failed || p.framesRendered() > 0); }));
            ASSERT_EQ(p.state(), State::paused) << p.failureText().toStdString();
            p.seek(3700);
        }
        ASSERT_TRUE(spinUntil([&] { return p.state() == State::failed || p.state() == State::ended; }));
        EXPECT_EQ(p.state(), State::failed);
        EXPECT_EQ(p.failureText(), c.kind == MediaPlayer::Kind::video
                                       ? QStringLiteral("Видео недоступно: сервер указал недопустимый адрес")
                                       : QStringLiteral("Запись недоступна: сервер указал недопустимый адрес"));
        EXPECT_EQ(stub.count("GET", c.plain), 0) << "nothing was asked for in plain http";
    }
}

// An https engine torn down while its relay carries a transfer, and while
// its relay's connect waits for a host that never answers: it goes down
// clean and at once (not after the connect's bound), its relay's threads
// joined and every connection closed.
TEST_F(MediaPlayerTest, AnHttpsEngineTornDownMidTunnelEndsClean)
{
    ASSERT_TRUE(MediaPlayer::waitForTeardowns(deadlineMs()));
    WebServer front;
    ASSERT_TRUE(front.start({site(QStringLiteral("stub"), stub.baseUrl())})) << front.reason().toStdString();
    front.trust();
    const QString https = front.url(QStringLiteral("stub"));
    // A host that never answers: a listener whose one queued place is taken.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length), 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    // Its middle part there: the stream opens, plays, then waits for it.
    const QByteArray middle = segmentPath(int(segments->size()) / 2).mid(5);
    const QByteArray nowhere = "https://127.0.0.1:" + QByteArray::number(ntohs(a.sin_port)) + "/" + middle;
    QByteArray list;
    for (const QByteArray &line : playlist->split('\n'))
        list += (line == middle ? nowhere : line) + "\n";
    ASSERT_TRUE(list.contains(nowhere));
    const QByteArray file = *mp4;
    for (const char *how : {"mid-transfer", "mid-connect"}) {
        SCOPED_TRACE(how);
        const bool transfer = std::strcmp(how, "mid-transfer") == 0;
        stub.clear();
        serveHls();
        stub.on("GET", "/hls/nowhere.m3u8", bytes(list, "application/vnd.apple.mpegurl"));
        QList<QPointer<Httpd::Responder>> held;
        stub.onRaw("GET", "/held.mp4", [&](const Httpd::Request &req, Httpd::Responder *r) {
            if (!req.header("user-agent").startsWith("libmpv")) {
                r->send(206, file.left(1), {{"Content-Range", "bytes 0-0/" + QByteArray::number(file.size())}},
                        "video/mp4");
                return;
            }
            // A part of the file, then nothing more.
            r->writeRaw("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: "
                        + QByteArray::number(file.size()) + "\r\n\r\n" + file.left(file.size() / 3));
            held << r;
        });
        auto p = std::make_unique<MediaPlayer>(MediaPlayer::Kind::video);
        p->setFrameSize(QSize(160, 90));
        p->load(QUrl(https + (transfer ? QStringLiteral("/held.mp4") : QStringLiteral("/hls/nowhere.m3u8"))));
        if (transfer) {
            ASSERT_TRUE(spinUntil([&] { return !held.isEmpty() || p->state() == State::failed; }));
        }
        ASSERT_TRUE(spinUntil([&] { return p->state() == State::buffering || p->state() == State::failed || p->state() == State::ended; }));
        ASSERT_EQ(p->state(), State::buffering) << p->failureText().toStdString();
        EXPECT_GT(MediaRelay::threadsRunning(), 1) << "its relay holds a connection";
        QElapsedTimer took;
        took.start();
        p.reset();
        ASSERT_TRUE(MediaPlayer::waitForTeardowns(deadlineMs()));
        EXPECT_LT(took.elapsed(), MediaRelay::kConnectMs) << "it did not wait for the connect's bound";
        EXPECT_EQ(MediaPlayer::pendingTeardowns(), 0);
        EXPECT_EQ(MediaRelay::threadsRunning(), 0);
        if (transfer) {
            EXPECT_TRUE(spinUntil([&] { return !held.first() || !held.first()->isOpen(); }))
                << "the transfer's connection closed";
        }
    }
    ::close(filler);
    ::close(listener);
}

// A player let go of while its https address is looked at (unloaded, loaded
// again, destroyed) ends the look's transfer, and its engine never asks.
TEST_F(MediaPlayerTest, APlayerLetGoOfWhileItsHttpsAddressIsLookedAtEndsClean)
{
    WebServer front;
    ASSERT_TRUE(front.start({site(QStringLiteral("stub"), stub.baseUrl())})) << front.reason().toStdString();
    front.trust();
    const QString https = front.url(QStringLiteral("stub"));
    QList<QPointer<Httpd::Responder>> held;
    stub.onRaw("GET", "/held.mp4", [&](const Httpd::Request &, Httpd::Responder *r) { held << r; });
    stub.on("GET", "/ok.mp4", bytes(*mp4, "video/mp4"));
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        stub.clear();
        held.clear();
        auto p = std::make_unique<MediaPlayer>(MediaPlayer::Kind::video);
        p->setFrameSize(QSize(160, 90));
        p->load(QUrl(https + QStringLiteral("/held.mp4")));
        ASSERT_TRUE(spinUntil([&] { return !held.isEmpty(); }));
        EXPECT_EQ(p->state(), State::loading);
        if (how == 0) {
            p->unload();
            EXPECT_EQ(p->state(), State::idle);
        } else if (how == 1) {
            p->load(QUrl(https + QStringLiteral("/ok.mp4")));
            ASSERT_TRUE(spinUntil([&] { return p->state() == State::playing || p->state() == State::failed; }));
            EXPECT_EQ(p->state(), State::playing) << p->failureText().toStdString();
        } else {
            p.reset();
        }
        // The look's transfer ended with the load.
        ASSERT_TRUE(spinUntil([&] { return !held.first() || !held.first()->isOpen(); }));
        EXPECT_EQ(stub.count("GET", "/held.mp4"), 1);
        EXPECT_FALSE(stub.requestsTo("/held.mp4").first().header("user-agent").startsWith("libmpv"))
            << "only the look asked";
        if (p && how == 0) {
            EXPECT_EQ(p->state(), State::idle);
        }
        p.reset();
    }
    EXPECT_TRUE(MediaPlayer::waitForTeardowns(deadlineMs()));
    EXPECT_EQ(MediaPlayer::pendingTeardowns(), 0);
}

// A part the engine passed over shows as a jump in the stream's own time; a
// healthy stream never pays a request for it, nor for a seek ahead, and a
// stream whose timestamps jump by themselves (a discontinuity) is looked at
// there only and plays to its end.
TEST_F(MediaPlayerTest, AJumpInTheStreamsTimeIsLookedAtAloneAndAHealthyStreamPlaysOn)
{
    const auto holeLooks = [this] {
        int n = 0;
        for (const Httpd::Request &r : stub.requests())
            n += r.header("range") == "bytes=0-0" ? 1 : 0;
        return n;
    };
    serveHls();
    {
        MediaPlayer p(MediaPlayer::Kind::video);
        p.setFrameSize(QSize(160, 90));
        p.load(stubUrl("/hls/index.m3u8"));
        ASSERT_TRUE(spinUntil([&] { return p.state() == State::failed || (p.state() == State::playing && p.position() > 300); }));
        p.seek(2500);
        ASSERT_TRUE(spinUntil([&] { return p.state() == State::ended || p.state() == State::failed; }));
        EXPECT_EQ(p.state(), State::ended) << p.failureText().toStdString();
        EXPECT_EQ(holeLooks(), 0) << "a healthy stream and a seek ahead cost no request";
    }
    // The first part, then the last: its own time jumps ahead by two seconds.
    QByteArray list;
    for (const QByteArray &line : playlist->split('\n')) {
        if (line == "seg00001.ts" || line == "seg00002.ts") {
            list.chop(list.size() - list.lastIndexOf("#EXTINF"));
            continue;
        }
        if (line == "seg00003.ts")
            list.insert(list.lastIndexOf("#EXTINF"), "#EXT-X-DISCONTINUITY\n");
        list += line + "\n";
    }
    ASSERT_TRUE(list.contains("#EXT-X-DISCONTINUITY\n#EXTINF")) << list.toStdString();
    stub.on("GET", "/hls/jump.m3u8", bytes(list, "application/vnd.apple.mpegurl"));
    MediaPlayer p(MediaPlayer::Kind::video);
    p.setFrameSize(QSize(160, 90));
    p.load(stubUrl("/hls/jump.m3u8"));
    ASSERT_TRUE(spinUntil([&] { return p.state() == State::ended || p.state() == State::failed; }));
    EXPECT_EQ(p.state(), State::ended) << p.failureText().toStdString();
    EXPECT_GE(holeLooks(), 1) << "the jump was looked at";
    EXPECT_LE(holeLooks(), 3) << "the parts around it alone";
}

// A picture too large to decode (16384×16384), in a lesson's file and in an
// HLS part, said by its track or by its pictures alone: the stream fails with
// the format's words, never ends in silence without a picture. The same
// stream at its true size plays to its end, also when it is slow to start (it
// loads meanwhile), and a recording without pictures is no failure.
TEST_F(MediaPlayerTest, APictureTooLargeToDecodeSaysTheFormatIsNotSupported)
{
    const QSize huge(16384, 16384);
    const QString unsupported = QStringLiteral("Формат видео не поддерживается");
    const QByteArray healthy = mjpegMatroska(50);
    const QByteArray hugeTrack = mjpegMatroska(50, huge);
    const QByteArray hugePictures = mjpegMatroska(50, huge, false);
    const QByteArray mkv = "video/x-matroska";
    // The demo's own stream and file, their sequence headers saying 16384×16384.
    const QByteArray header = sequenceHeaderIn(segments->first());
    const QByteArray huge264 = hugeSequenceHeader(header, 1024);
    ASSERT_FALSE(huge264.isEmpty()) << header.toHex().toStdString();
    const auto patched = [&](QByteArray media) {
        EXPECT_TRUE(media.contains(header));
        return media.replace(header, huge264);
    };
    serveHls();
    stub.on("GET", "/big/index.m3u8", bytes(*playlist, "application/vnd.apple.mpegurl"));
    for (int i = 0; i < segments->size(); ++i)
        stub.on("GET", "/big" + segmentPath(i).mid(4), bytes(patched(segments->at(i)), "video/mp2t"));
    stub.on("GET", "/big/lesson.mp4", bytes(patched(*mp4), "video/mp4"));
    // The same, its track saying so too (the sample entry's width and height).
    QByteArray hugeEntry = patched(*mp4);
    const qsizetype entry = hugeEntry.indexOf("avc1");
    ASSERT_GT(entry, 0);
    for (const qsizetype at : {entry + 28, entry + 30}) {
        hugeEntry[at] = char(0x40);
        hugeEntry[at + 1] = char(0x00);
    }
    stub.on("GET", "/big/entry.mp4", bytes(hugeEntry, "video/mp4"));
    // A clip shorter than the sound it may play before its pictures are missed.
    QTemporaryDir dir;
    const QByteArray clip = dir.filePath(QStringLiteral("clip.mp4")).toUtf8();
    ASSERT_GE(runPipelineToEnd("mp4mux name=m faststart=true ! filesink location=" + clip
                                   + " videotestsrc num-buffers=25 pattern=smpte ! video/x-raw,width=640,height=360,framerate=25/1"
                                     " ! videoconvert ! openh264enc gop-size=25 bitrate=600000 ! h264parse ! m."
                                     " audiotestsrc num-buffers=22 freq=440 volume=0.2 ! audio/x-raw,rate=44100,channels=2"
                                     " ! audioconvert ! voaacenc ! aacparse ! m.",
                               60),
              0);
    QFile clipFile(QString::fromUtf8(clip));
    ASSERT_TRUE(clipFile.open(QIODevice::ReadOnly));
    stub.on("GET", "/big/clip.mp4", bytes(patched(clipFile.readAll()), "video/mp4"));
    StubReply slow = bytes(healthy, mkv);
    slow.delayMs = 3000;
    stub.on("GET", "/big/track.mkv", bytes(hugeTrack, mkv));
    stub.on("GET", "/big/pictures.mkv", bytes(hugePictures, mkv));
    stub.on("GET", "/ok/lesson.mkv", bytes(healthy, mkv));
    stub.on("GET", "/ok/slow.mkv", slow);
    const struct {
        const char *how;
        QByteArray path;
        MediaPlayer::Kind kind;
        bool fails;
    } cases[] = {
        {"track too large", "/big/track.mkv", MediaPlayer::Kind::video, true},
        {"pictures too large", "/big/pictures.mkv", MediaPlayer::Kind::video, true},
        {"hls parts too large", "/big/index.m3u8", MediaPlayer::Kind::video, true},
        {"mp4 too large", "/big/lesson.mp4", MediaPlayer::Kind::video, true},
        {"mp4 track too large", "/big/entry.mp4", MediaPlayer::Kind::video, true},
        {"clip shorter than the sound's wait", "/big/clip.mp4", MediaPlayer::Kind::video, true},
        {"healthy", "/ok/lesson.mkv", MediaPlayer::Kind::video, false},
        {"healthy hls", "/hls/index.m3u8", MediaPlayer::Kind::video, false},
        {"slow to start", "/ok/slow.mkv", MediaPlayer::Kind::video, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        MediaPlayer p(c.kind);
        p.setFrameSize(QSize(160, 90));
        bool failedEarly = false;
        QElapsedTimer since;
        since.start();
        QObject::connect(&p, &MediaPlayer::failed, [&] { failedEarly = since.elapsed() < 2500; });
        p.load(stubUrl(c.path));
        ASSERT_TRUE(spinUntil([&] { return p.state() == State::failed || p.state() == State::ended; }));
        if (c.fails) {
            EXPECT_EQ(p.state(), State::failed);
            EXPECT_EQ(p.fault(), MediaPlayer::Fault::format);
            EXPECT_EQ(p.failureText(), unsupported);
        } else {
            EXPECT_EQ(p.state(), State::ended) << p.failureText().toStdString();
            EXPECT_GT(p.framesRendered(), 0u);
            EXPECT_FALSE(failedEarly);
        }
    }
    // Sound alone, in a recording's player and in a lesson's.
    for (const MediaPlayer::Kind kind : {MediaPlayer::Kind::audio, MediaPlayer::Kind::video}) {
        MediaPlayer p(kind);
        p.load(QUrl(demo->baseUrl() + QStringLiteral("/uploads/audio/lesson-intro.mp3")));
        ASSERT_TRUE(spinUntil([&] { return p.state() == State::failed || p.state() == State::ended; }));
        EXPECT_EQ(p.state(), State::ended) << p.failureText().toStdString();
    }
}
