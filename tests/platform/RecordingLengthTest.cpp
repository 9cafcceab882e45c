// Recordings' lengths read without a player: the demo school's MP3 over
// plain http and through the real nginx with TLS, a recording that is not
// there, one that never ends, and many at once.
#include "Await.h"
#include "DemoProcess.h"
#include "StubServer.h"
#include "WebServer.h"

#include "api/MediaFetch.h"
#include "platform/MediaPlayer.h"
#include "platform/MediaRelay.h"
#include "platform/RecordingLength.h"
#include "shell/RecordingPeek.h"

#include <QDir>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace TestSupport;
using Platform::MediaPlayer;
using Platform::RecordingLength;

namespace {

class RecordingLengthTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        demo = new DemoProcess;
        ASSERT_TRUE(demo->start()) << demo->log().toStdString();
        // The recording is made on the first request.
        const auto warm = await(Api::fetchMedia(QUrl(recording(demo->baseUrl(), QStringLiteral("warm"))),
                                                std::nullopt, 1 << 24));
        ASSERT_TRUE(warm.ok()) << warm.errorText.toStdString();
        mp3 = new QByteArray(*warm.value);
        web = new WebServer;
        WebServer::Site site;
        site.name = QStringLiteral("demo");
        site.upstream = demo->baseUrl();
        ASSERT_TRUE(web->start({site})) << web->reason().toStdString();
        web->trust();
    }
    static void TearDownTestSuite()
    {
        delete web;
        delete demo;
        delete mp3;
    }
    void TearDown() override
    {
        RecordingLength::setReadLimit(15000);
        EXPECT_TRUE(MediaPlayer::waitForTeardowns(deadlineMs()));
    }

    static QString recording(const QString &base, const QString &name)
    {
        return base + QStringLiteral("/uploads/audio/") + name + QStringLiteral(".mp3");
    }

    static DemoProcess *demo;
    static WebServer *web;
    static QByteArray *mp3;
};

DemoProcess *RecordingLengthTest::demo = nullptr;
WebServer *RecordingLengthTest::web = nullptr;
QByteArray *RecordingLengthTest::mp3 = nullptr;

} // namespace

// The length read is the one a player opened on the recording tells, over
// http and over https (the certificate checked against the test's authority);
// an address read once is known at once from then on, with no engine.
TEST_F(RecordingLengthTest, ALengthIsReadAsAPlayerReadsItAndKeptPerAddress)
{
    for (const QString &base : {demo->baseUrl(), web->url(QStringLiteral("demo"))}) {
        SCOPED_TRACE(base.toStdString());
        const QUrl url(recording(base, QStringLiteral("kept")));
        RecordingLength length(url);
        ASSERT_TRUE(spinUntil([&] { return length.done(); }));
        EXPECT_FALSE(length.unreadable());
        EXPECT_GT(length.length(), 3000);

        MediaPlayer player(MediaPlayer::Kind::audio);
        player.pause();
        player.load(url);
        ASSERT_TRUE(spinUntil([&] { return player.duration() > 0 || player.state() == MediaPlayer::State::failed; }));
        EXPECT_EQ(length.length(), player.duration());
        player.unload();

        RecordingLength again(url);
        EXPECT_EQ(RecordingLength::reading(), 0) << "a known address needs no engine";
        ASSERT_TRUE(spinUntil([&] { return again.done(); }));
        EXPECT_EQ(again.length(), length.length());
    }
}

// A recording that is not there is unreadable; one that
// never ends (a stream with no size) tells no length, and its reading stops
// once it is open.
TEST_F(RecordingLengthTest, WhatTellsNoLengthEndsTheReading)
{
    StubServer media;
    StubReply missing;
    missing.status = 404;
    missing.body = "not found";
    missing.contentType = "text/plain";
    media.on("GET", "/missing.mp3", missing);
    const QByteArray bytes = *mp3;
    media.onRaw("GET", "/endless.mp3", [bytes](const Httpd::Request &, Httpd::Responder *responder) {
        responder->beginStream(200, {}, "audio/mpeg");
        auto *feed = new QTimer(responder);
        auto at = std::make_shared<qsizetype>(0);
        QObject::connect(feed, &QTimer::timeout, responder, [responder, bytes, at] {
            if (!responder->isOpen())
                return;
            responder->writeChunk(bytes.mid(*at, 8192));
            *at = *at + 8192 < bytes.size() ? *at + 8192 : 0;
        });
        feed->start(50);
    });
    const struct {
        const char *path;
        bool unreadable;
    } cases[] = {{"/missing.mp3", true}, {"/endless.mp3", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        RecordingLength length(QUrl(media.baseUrl() + QString::fromLatin1(c.path)));
        ASSERT_TRUE(spinUntil([&] { return length.done(); }));
        // (The engine may guess the endless one's length from what it read first.)
        if (c.unreadable) {
            EXPECT_EQ(length.length(), 0);
        }
        EXPECT_EQ(length.unreadable(), c.unreadable);
        EXPECT_EQ(RecordingLength::reading(), 0);
    }
}

// An https recording that a redirect sends on to plain http is never asked
// for there, neither by the look at its header nor by the engine the
// reading falls back to: its length stays unknown. One that stays on https
// is read by its engine through the relay.
TEST_F(RecordingLengthTest, AnHttpsRecordingRedirectedToPlainHttpIsNeverAskedThere)
{
    StubServer media;
    WebServer front;
    WebServer::Site site;
    site.name = QStringLiteral("media");
    site.upstream = media.baseUrl();
    ASSERT_TRUE(front.start({site})) << front.reason().toStdString();
    front.trust();
    StubReply away;
    away.status = 302;
    away.body = {};
    away.headers = {{"Location", "http://localhost:" + QByteArray::number(media.port()) + "/plain.mp4"}};
    media.on("GET", "/away.mp4", away);
    media.on("GET", "/plain.mp4", [](const Httpd::Request &) {
        StubReply r;
        r.body = QByteArray(4096, '\0');
        r.contentType = "video/mp4";
        return r;
    });
    RecordingLength length(QUrl(front.url(QStringLiteral("media")) + QStringLiteral("/away.mp4")));
    ASSERT_TRUE(spinUntil([&] { return length.done(); }));
    EXPECT_EQ(length.length(), 0);
    EXPECT_GE(media.count("GET", "/away.mp4"), 1);
    EXPECT_EQ(media.count("GET", "/plain.mp4"), 0) << "nothing was asked for in plain http";

    // Its engine alone reads it.
    RecordingLength::setPeeker(nullptr);
    const auto restore = qScopeGuard([] { Shell::installRecordingPeek(); });
    const int tunnels = Platform::MediaRelay::tunnelsOpened();
    RecordingLength healthy(QUrl(web->url(QStringLiteral("demo")) + QStringLiteral("/media/mp4/asset-pregnancy-1.mp4")));
    ASSERT_TRUE(spinUntil([&] { return healthy.done(); }));
    EXPECT_GT(healthy.length(), 3000);
    EXPECT_GT(Platform::MediaRelay::tunnelsOpened(), tunnels);
}

// Thirty recordings asked for at once are read two at a time, every one of
// them told; asks taken back before their turn (or during it) read nothing
// more, and in the end no engine is left.
TEST_F(RecordingLengthTest, ManyAsksAreReadTwoAtATimeAndTakenBackAsksStop)
{
    // The engines' queue itself: no header is looked at.
    RecordingLength::setPeeker(nullptr);
    const auto restore = qScopeGuard([] { Shell::installRecordingPeek(); });
    std::vector<std::unique_ptr<RecordingLength>> asks;
    for (int i = 0; i < 30; ++i)
        asks.push_back(std::make_unique<RecordingLength>(QUrl(recording(demo->baseUrl(), QStringLiteral("many-%1").arg(i)))));
    // The last ten are taken back: two of them while the first are read.
    int most = 0;
    asks.at(29).reset();
    asks.at(28).reset();
    const auto allTold = [&] {
        most = std::max(most, RecordingLength::reading());
        for (int i = 0; i < 20; ++i)
            if (!asks.at(i)->done())
                return false;
        return true;
    };
    ASSERT_TRUE(spinUntil([&] {
        if (asks.at(20) && asks.at(15)->done())
            for (int i = 20; i < 28; ++i)
                asks.at(i).reset();
        return allTold();
    }));
    EXPECT_LE(most, 2);
    for (int i = 0; i < 20; ++i)
        EXPECT_GT(asks.at(i)->length(), 3000) << i;
    EXPECT_EQ(RecordingLength::reading(), 0);
    EXPECT_EQ(RecordingLength::waiting(), 0);
    EXPECT_TRUE(MediaPlayer::waitForTeardowns(deadlineMs()));
    EXPECT_EQ(MediaPlayer::pendingTeardowns(), 0);
}
