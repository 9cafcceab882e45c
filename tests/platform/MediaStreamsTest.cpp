// The http source the program streams media through: libcurl's, for every
// request of a player (an HLS playlist and its segments, an MP4 and the range
// request of a seek in it), with a failed transfer reported as the player's
// error. The media are the demo school's lesson video, served again by the
// scripted stub, which records each request as it came.
#include "Await.h"
#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "StubServer.h"

#include "platform/MediaStreams.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QVideoSink>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Each test plays media from a local stub through a real QMediaPlayer and judges the transfer by
// the player's state and by the requests the stub recorded. SetUp starts the demo, copies its
// playlists, segments and MP4 into the stub under /v/, and agents() later lists what was asked for
// and by which client. The choice of source is made once for the suite, before a test creates its
// player.
class MediaStreams : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The program's own choice, as main() makes it at start.
        Platform::preferCurlForMediaStreams();
    }

    void SetUp() override
    {
        // A fatal assertion only returns from the helper it fails in; the wrapper makes SetUp stop
        // as well.
        ASSERT_NO_FATAL_FAILURE(startDemo(demo));
        const QString base = demo.baseUrl() + QStringLiteral("/media/");
        for (const char *name : {"master.m3u8", "index.m3u8"})
            ASSERT_NO_FATAL_FAILURE(serve(QByteArray("/v/") + name, fetch(base + "hls/asset-pregnancy-1/" + name),
                                          "application/vnd.apple.mpegurl"));
        const QByteArray playlist = fetch(base + "hls/asset-pregnancy-1/index.m3u8");
        // MultilineOption lets ^ and $ match at each line, so a playlist line such as seg00001.ts
        // is captured whole. Being a bare name, it resolves against /v/index.m3u8 to
        // /v/seg00001.ts, the path registered below.
        static const QRegularExpression segment(QStringLiteral("^seg\\d+\\.ts$"), QRegularExpression::MultilineOption);
        for (auto it = segment.globalMatch(QString::fromLatin1(playlist)); it.hasNext();) {
            const QString name = it.next().captured();
            ASSERT_NO_FATAL_FAILURE(serve("/v/" + name.toLatin1(), fetch(base + "hls/asset-pregnancy-1/" + name),
                                          "video/mp2t"));
        }
        mp4 = fetch(base + "mp4/asset-pregnancy-1.mp4");
        // fetch() goes on after an error, so this check is what stops a test that would otherwise
        // play a missing or cut file.
        ASSERT_GT(mp4.size(), 100000);
        stub.on("GET", "/v/lesson.mp4", [this](const Httpd::Request &req) { return byteRange(req, mp4); });
    }

    QByteArray fetch(const QString &url)
    {
        QNetworkReply *reply = net.get(QNetworkRequest(QUrl(url)));
        spinUntil([&] { return reply->isFinished(); });
        // Not an ASSERT, which cannot be used in a function that returns a value; callers must
        // check the body themselves.
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << url.toStdString();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

    void serve(const QByteArray &path, const QByteArray &body, const QByteArray &type)
    {
        ASSERT_FALSE(body.isEmpty()) << path.toStdString();
        StubReply reply;
        reply.body = body;
        reply.contentType = type;
        stub.on("GET", path, reply);
    }

    // "bytes=a-" and "bytes=a-b" as the demo school answers them.
    static StubReply byteRange(const Httpd::Request &req, const QByteArray &body)
    {
        StubReply reply;
        reply.contentType = "video/mp4";
        reply.headers = {{"Accept-Ranges", "bytes"}};
        static const QRegularExpression form(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
        const QRegularExpressionMatch m = form.match(QString::fromLatin1(req.header("range")));
        // Any other form, such as "bytes=-500" or a list of ranges, gets the whole body, as does a
        // request with no range.
        if (!m.hasMatch()) {
            reply.body = body;
            return reply;
        }
        const qint64 first = m.captured(1).toLongLong();
        // Both ends are inclusive, and the last is held to the body's final byte. For 1000 bytes,
        // "bytes=200-" and "bytes=200-5000" both give 200 to 999: 800 bytes, told as "bytes
        // 200-999/1000".
        const qint64 last = m.captured(2).isEmpty() ? body.size() - 1 : std::min<qint64>(m.captured(2).toLongLong(), body.size() - 1);
        reply.status = 206;
        reply.body = body.mid(first, last - first + 1);
        reply.headers.append({"Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                                                   + QByteArray::number(body.size())});
        return reply;
    }

    // A player as the lesson's: sound and a video sink attached before the source.
    struct Player {
        QMediaPlayer media;
        QAudioOutput audio;
        QVideoSink sink;
        Player()
        {
            media.setAudioOutput(&audio);
            media.setVideoSink(&sink);
        }
        // Members are destroyed in reverse order, the sink and audio output before the player, so
        // playback is ended and the source dropped while both still exist.
        ~Player()
        {
            media.stop();
            media.setSource(QUrl());
        }
        // Part of each playback wait, so that a failure ends it at once instead of using up the
        // time limit.
        bool failed() const
        {
            return media.error() != QMediaPlayer::NoError || media.mediaStatus() == QMediaPlayer::InvalidMedia;
        }
    };

    QStringList agents() const
    {
        QStringList seen;
        for (const Httpd::Request &r : stub.requests())
            seen << QString::fromLatin1(r.path + " " + r.header("user-agent"));
        return seen;
    }

    DemoProcess demo;
    StubServer stub;
    QNetworkAccessManager net;
    QByteArray mp4;
};

} // namespace

TEST_F(MediaStreams, HttpAndHttpsAddressesGoToLibcurlsSource)
{
    // Asking again after the suite's setup must give the same answer.
    EXPECT_EQ(Platform::preferCurlForMediaStreams().toStdString(), "curlhttpsrc");
    EXPECT_EQ(Platform::mediaSourceFor(QStringLiteral("https")).toStdString(), "curlhttpsrc");
    EXPECT_EQ(Platform::mediaSourceFor(QStringLiteral("http")).toStdString(), "curlhttpsrc");
}

TEST_F(MediaStreams, AnHlsLessonFetchesItsPlaylistsAndSegmentsThroughLibcurl)
{
    Player p;
    p.media.setSource(QUrl(stub.baseUrl() + QStringLiteral("/v/master.m3u8")));
    p.media.play();
    // The wait ends on success or failure alike; the next assertion tells which.
    ASSERT_TRUE(spinUntil([&] { return p.media.position() > 1500 || p.failed(); }));
    ASSERT_FALSE(p.failed()) << p.media.errorString().toStdString();
    EXPECT_TRUE(p.media.hasVideo());
    EXPECT_GE(stub.count("GET", "/v/index.m3u8"), 1);
    EXPECT_GE(stub.count("GET", "/v/seg00001.ts"), 1);
    // SetUp fetched from the demo and not from the stub, so its own requests are not in this list.
    for (const QString &request : agents())
        EXPECT_TRUE(request.contains(QLatin1String("GStreamer curlhttpsrc"))) << request.toStdString();
}

TEST_F(MediaStreams, AnMp4LessonSeeksWithARangeRequestThroughLibcurl)
{
    Player p;
    p.media.setSource(QUrl(stub.baseUrl() + QStringLiteral("/v/lesson.mp4")));
    p.media.play();
    ASSERT_TRUE(spinUntil([&] { return p.media.position() > 300 || p.failed(); }));
    ASSERT_FALSE(p.failed()) << p.media.errorString().toStdString();
    ASSERT_TRUE(p.media.isSeekable());
    // Forgets the requests made while opening, so that they cannot pass for the seek's. It has to
    // come before setPosition, or the seek's own request could be lost.
    stub.clear();
    p.media.setPosition(3000);
    // The seek asks for the file from a byte past its start, and plays on from there.
    ASSERT_TRUE(spinUntil([&] {
        // "bytes=0-" is a read from the start and does not count; "bytes=48213-" would.
        for (const Httpd::Request &r : stub.requests())
            if (r.header("range").startsWith("bytes=") && !r.header("range").startsWith("bytes=0-"))
                return true;
        return p.failed();
    }));
    ASSERT_FALSE(p.failed()) << p.media.errorString().toStdString();
    // Past the 3000 ms asked for, so the jump alone is not enough: playback has to move on from
    // there.
    ASSERT_TRUE(spinUntil([&] { return p.media.position() > 3100 || p.failed(); }));
    EXPECT_FALSE(p.failed()) << p.media.errorString().toStdString();
    for (const QString &request : agents())
        EXPECT_TRUE(request.contains(QLatin1String("GStreamer curlhttpsrc"))) << request.toStdString();
}

TEST_F(MediaStreams, AFailedTransferIsThePlayersError)
{
    quint16 closedPort = 0;
    {
        // Listening with no port given takes a free one. The probe closes at the end of this
        // block, leaving a port number where connections are refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    StubReply gone;
    gone.hangUp = true;
    stub.on("GET", "/f/404.m3u8", StubReply::json("{}", 404));
    stub.on("GET", "/f/500.m3u8", StubReply::json("{}", 500));
    stub.on("GET", "/f/500.mp4", StubReply::json("{}", 500));
    stub.on("GET", "/f/gone.m3u8", gone);
    const struct {
        const char *name;
        QString url;
    } cases[] = {
        {"404 on the playlist", stub.baseUrl() + QStringLiteral("/f/404.m3u8")},
        {"500 on the playlist", stub.baseUrl() + QStringLiteral("/f/500.m3u8")},
        {"500 on an MP4", stub.baseUrl() + QStringLiteral("/f/500.mp4")},
        {"the connection closed without an answer", stub.baseUrl() + QStringLiteral("/f/gone.m3u8")},
        {"the connection refused", QStringLiteral("http://127.0.0.1:%1/v/master.m3u8").arg(closedPort)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new player for each case, so one case's error cannot carry over to the next.
        Player p;
        p.media.setSource(QUrl(c.url));
        p.media.play();
        // Progress also ends the wait, so media that wrongly plays is reported quickly by the
        // checks below.
        EXPECT_TRUE(spinUntil([&] { return p.failed() || p.media.position() > 0; }));
        // Stricter than failed(), which InvalidMedia alone would satisfy: the error itself must be
        // set.
        EXPECT_NE(p.media.error(), QMediaPlayer::NoError);
        EXPECT_EQ(p.media.position(), 0);
    }
}
