// Players read https media through the program's loopback relay: nginx over
// TLS in front of the demo school's lesson media, with the test's own
// authority trusted by the program (the machine's trust store untouched).
// An HLS lesson plays to its end, an MP4 seeks with a range request, a
// failed transfer is the player's error, a playlist's addresses are the
// relay's, and the relay serves nothing it did not make.
#include "Await.h"
#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "WebServer.h"

#include "platform/MediaRelay.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QVideoSink>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

class MediaRelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startDemo(demo));
        WebServer::Site site;
        site.name = QStringLiteral("tls");
        site.upstream = demo.baseUrl();
        // A playlist that names its segments by absolute and root-relative addresses.
        site.locations = QStringLiteral(
            "location = /abs/index.m3u8 { default_type application/vnd.apple.mpegurl; return 200 "
            "'#EXTM3U\\n#EXT-X-TARGETDURATION:1\\n#EXT-X-KEY:METHOD=NONE,URI=\"/keys/k1\"\\n#EXTINF:1,\\n"
            "https://127.0.0.1:$server_port/media/hls/asset-pregnancy-1/seg00000.ts\\n#EXTINF:1,\\n/media/x.ts\\n"
            "#EXTINF:1,\\nhttp://example.invalid/plain.ts\\n#EXT-X-ENDLIST\\n'; }\n");
        WebServer::Site refused;
        refused.name = QStringLiteral("self");
        refused.upstream = demo.baseUrl();
        refused.certificate = WebServer::Certificate::selfSigned;
        ASSERT_TRUE(web.start({site, refused})) << web.reason().toStdString();
        web.trust();
    }

    QUrl media(const QString &path, const QString &site = QStringLiteral("tls")) const
    {
        return QUrl(web.url(site) + path);
    }

    QByteArray fetch(const QUrl &url, int *status = nullptr)
    {
        QNetworkReply *reply = net.get(QNetworkRequest(url));
        spinUntil([&] { return reply->isFinished(); });
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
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
        ~Player()
        {
            media.stop();
            media.setSource(QUrl());
        }
        bool failed() const
        {
            return media.error() != QMediaPlayer::NoError || media.mediaStatus() == QMediaPlayer::InvalidMedia;
        }
    };

    DemoProcess demo;
    WebServer web;
    QNetworkAccessManager net;
};

TEST_F(MediaRelay, AnHttpsLessonPlaysToItsEndThroughTheRelay)
{
    const QUrl lesson = media(QStringLiteral("/media/hls/asset-pregnancy-1/master.m3u8"));
    const QUrl given = Platform::playableUrl(lesson);
    EXPECT_EQ(given.scheme().toStdString(), "http");
    EXPECT_EQ(given.host().toStdString(), "127.0.0.1");
    EXPECT_EQ(Platform::relayedUrl(given), lesson);
    // Any other address is the player's own.
    const QUrl plain(demo.baseUrl() + QStringLiteral("/media/mp4/asset-pregnancy-1.mp4"));
    EXPECT_EQ(Platform::playableUrl(plain), plain);

    Player player;
    player.media.setSource(given);
    player.media.play();
    ASSERT_TRUE(spinUntil([&] { return player.media.mediaStatus() == QMediaPlayer::EndOfMedia || player.failed(); }))
        << "status " << int(player.media.mediaStatus());
    EXPECT_FALSE(player.failed()) << player.media.errorString().toStdString();
    EXPECT_GT(web.logged(QStringLiteral("/media/hls/asset-pregnancy-1/seg0")), 0) << web.accessLog().toStdString();
}

TEST_F(MediaRelay, AnMp4SeeksWithARangeRequestThroughTheRelay)
{
    Player player;
    player.media.setSource(Platform::playableUrl(media(QStringLiteral("/media/mp4/asset-pregnancy-1.mp4"))));
    player.media.play();
    ASSERT_TRUE(spinUntil([&] { return player.media.position() > 0 || player.failed(); }));
    ASSERT_FALSE(player.failed()) << player.media.errorString().toStdString();
    player.media.setPosition(player.media.duration() * 3 / 4);
    ASSERT_TRUE(spinUntil([&] { return web.logged(QStringLiteral("\" 206 ")) > 0 || player.failed(); }))
        << web.accessLog().toStdString();
    EXPECT_FALSE(player.failed()) << player.media.errorString().toStdString();
}

TEST_F(MediaRelay, AFailedTransferIsThePlayersError)
{
    const struct {
        const char *name;
        QUrl url;
    } cases[] = {
        {"not found", media(QStringLiteral("/media/hls/asset-none/master.m3u8"))},
        {"an untrusted certificate", media(QStringLiteral("/media/hls/asset-pregnancy-1/master.m3u8"), QStringLiteral("self"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Player player;
        player.media.setSource(Platform::playableUrl(c.url));
        player.media.play();
        EXPECT_TRUE(spinUntil([&] { return player.failed(); })) << "status " << int(player.media.mediaStatus());
    }
}

TEST_F(MediaRelay, APlaylistsHttpsAddressesAreTheRelaysAndNothingElseIsServed)
{
    const QUrl list = Platform::playableUrl(media(QStringLiteral("/abs/index.m3u8")));
    int status = 0;
    const QByteArray body = fetch(list, &status);
    ASSERT_EQ(status, 200) << body.toStdString();
    const QString relay = QStringLiteral("http://127.0.0.1:%1/").arg(list.port());
    QStringList uris;
    for (const QByteArray &line : body.split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            uris << QString::fromUtf8(line);
    ASSERT_EQ(uris.size(), 3) << body.toStdString();
    EXPECT_TRUE(uris[0].startsWith(relay)) << uris[0].toStdString();
    EXPECT_EQ(Platform::relayedUrl(QUrl(uris[0])).path().toStdString(), "/media/hls/asset-pregnancy-1/seg00000.ts");
    EXPECT_EQ(Platform::relayedUrl(QUrl(uris[1])), media(QStringLiteral("/media/x.ts")));
    EXPECT_EQ(uris[2].toStdString(), "http://example.invalid/plain.ts"); // not https: the player's own
    EXPECT_TRUE(body.contains(("URI=\"" + relay).toUtf8())) << body.toStdString();
    // The segment named by its absolute address comes through.
    const QByteArray segment = fetch(QUrl(uris[0]), &status);
    EXPECT_EQ(status, 200);
    EXPECT_GT(segment.size(), 1000);

    // Addresses the relay did not make reach nothing.
    const int before = web.accessLog().count(QLatin1Char('\n'));
    for (const QString &path : {QStringLiteral("/"), QStringLiteral("/0000/127.0.0.1/%1/media/x.ts").arg(web.port(QStringLiteral("tls")))}) {
        fetch(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(list.port()).arg(path)), &status);
        EXPECT_EQ(status, 404) << path.toStdString();
    }
    EXPECT_EQ(web.accessLog().count(QLatin1Char('\n')), before);
}

// A player's source reads a lesson's segments one after another on one
// connection, as from a web server: the relay keeps it open between answers
// that have a length.
TEST_F(MediaRelay, AnswersWithALengthLeaveTheConnectionOpenForTheNext)
{
    const QUrl segment = Platform::playableUrl(media(QStringLiteral("/media/hls/asset-pregnancy-1/seg00000.ts")));
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(segment.port()));
    ASSERT_TRUE(socket.waitForConnected(deadlineMs()));
    const QByteArray request = "GET " + segment.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    QByteArray received;
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        socket.write(request);
        qsizetype headEnd = -1;
        qint64 length = -1;
        ASSERT_TRUE(spinUntil([&] {
            received += socket.readAll();
            headEnd = received.indexOf("\r\n\r\n");
            if (headEnd >= 0 && length < 0) {
                const qsizetype at = received.toLower().indexOf("content-length:");
                if (at >= 0 && at < headEnd)
                    length = received.mid(at + 15, received.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            }
            return length >= 0 && received.size() >= headEnd + 4 + length;
        })) << received.left(200).toStdString();
        EXPECT_TRUE(received.startsWith("HTTP/1.1 200")) << received.left(200).toStdString();
        EXPECT_FALSE(received.left(headEnd).toLower().contains("connection: close"));
        EXPECT_GT(length, 1000);
        received = received.mid(headEnd + 4 + length);
        EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
    }
}

} // namespace
