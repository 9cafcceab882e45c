// The media player on libmpv, against real streams: the demo school's HLS,
// MP4 and MP3, over plain http and through the real nginx with TLS, and the
// same bytes served by the test's own stub where a transfer must stall, be
// cut or never answer.
#include "Await.h"
#include "DemoProcess.h"
#include "StubServer.h"
#include "WebServer.h"

#include "api/MediaFetch.h"
#include "platform/MediaPlayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTimer>
#include <QPointer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;
using Platform::MediaPlayer;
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
        playsToTheEnd(QUrl(url));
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

// A stall of ten seconds in the middle: the player waits for its data (the
// buffering state), then goes on where it stalled, skipping nothing.
TEST_F(MediaPlayerTest, AStallMidPlayResumesWhereItStalled)
{
    serveHls();
    const int stalled = int(segments->size()) / 2;
    QList<QPointer<Httpd::Responder>> held;
    stub.onRaw("GET", segmentPath(stalled), [&](const Httpd::Request &, Httpd::Responder *r) { held << r; });
    MediaPlayer p(MediaPlayer::Kind::video);
    p.setFrameSize(QSize(320, 180));
    QList<qint64> reached;
    QObject::connect(&p, &MediaPlayer::positionChanged, [&](qint64 at) { reached << at; });
    p.load(stubUrl("/hls/index.m3u8"));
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
    const auto withSecond = [this](const QByteArray &entry, const QByteArray &before) {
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
