// Recordings' lengths read from their headers: real files made here by the
// encoders the demo school uses (MP3, WAV, M4A; WAV files written by hand too), served with
// and without byte ranges; each length is the one an engine opened on the
// same file tells, and none of them starts an engine. A header that does not
// add up falls back to an engine or shows no length, never more.
#include "Await.h"
#include "GstPipeline.h"
#include "StubServer.h"

#include "platform/MediaPlayer.h"
#include "platform/RecordingHeader.h"
#include "platform/RecordingLength.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace TestSupport;
using Platform::MediaPlayer;
using Platform::RecordingLength;
namespace Header = Platform::RecordingHeader;

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A PCM WAV file; `told` the data size its header claims (-1: the real one),
// with a LIST chunk of `listBytes` before the data.
QByteArray wavFile(int rate, int channels, int bits, int samples, qint64 told = -1, int listBytes = 0)
{
    const QByteArray data(qsizetype(samples) * channels * bits / 8, '\x10');
    QByteArray fmt = le16(1) + le16(quint16(channels)) + le32(quint32(rate))
                     + le32(quint32(rate * channels * bits / 8)) + le16(quint16(channels * bits / 8)) + le16(quint16(bits));
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(quint32(fmt.size())) + fmt;
    if (listBytes > 0) // an odd chunk is padded to an even size
        body += "LIST" + le32(quint32(listBytes)) + QByteArray(listBytes + (listBytes & 1), 'x');
    body += "data" + le32(quint32(told < 0 ? data.size() : told)) + data;
    return "RIFF" + le32(quint32(body.size())) + body;
}

// A file of the test server: with byte ranges as a media server answers
// them, or whole, as a server that knows none does.
void serve(StubServer &server, const QByteArray &path, const QByteArray &bytes, bool ranges)
{
    server.onRaw("GET", path, [bytes, ranges](const Httpd::Request &req, Httpd::Responder *resp) {
        const QByteArray range = req.header("range");
        qsizetype first = 0, last = bytes.size() - 1;
        bool ok = false;
        if (ranges && range.startsWith("bytes=") && range.contains('-')) {
            const QList<QByteArray> ends = range.mid(6).split('-');
            first = qsizetype(ends.value(0).toLongLong(&ok));
            if (ok && !ends.value(1).isEmpty())
                last = std::min(last, qsizetype(ends.value(1).toLongLong()));
        }
        if (!ok || !ranges) {
            resp->send(200, bytes, {}, "audio/mpeg");
            return;
        }
        if (first >= bytes.size()) {
            resp->send(416, QByteArray(), {Httpd::Header("Content-Range", "bytes */" + QByteArray::number(bytes.size()))},
                       "audio/mpeg");
            return;
        }
        resp->send(206, bytes.mid(first, last - first + 1),
                   {Httpd::Header("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                                                      + '/' + QByteArray::number(bytes.size()))},
                   "audio/mpeg");
    });
}

// The length an engine opened on `url` tells (as a player shows it).
qint64 engineLength(const QUrl &url)
{
    MediaPlayer player(MediaPlayer::Kind::audio);
    player.pause();
    player.load(url);
    // (Every file here either tells its length or fails.)
    spinUntil([&] { return player.duration() > 0 || player.state() == MediaPlayer::State::failed; });
    const qint64 length = player.duration();
    player.unload();
    return length;
}

struct Reading {
    qint64 length = 0;
    bool unreadable = false;
    int engines = 0; // engines the reading started
};

Reading readLength(const QUrl &url)
{
    const int before = RecordingLength::enginesStarted();
    RecordingLength length(url);
    spinUntil([&] { return length.done(); });
    return {length.length(), length.unreadable(), RecordingLength::enginesStarted() - before};
}

class RecordingHeaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gst_init(nullptr, nullptr);
        dir = new QTemporaryDir;
        const QByteArray tone = "audiotestsrc num-buffers=172 freq=440 volume=0.2 ! audio/x-raw,rate=44100,channels=2 ! audioconvert";
        const QByteArray at = dir->path().toLocal8Bit() + '/';
        const struct {
            const char *name;
            QByteArray pipeline;
        } made[] = {
            // As the demo school encodes its lessons' recordings.
            {"cbr128.mp3", tone + " ! lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink location=" + at + "cbr128.mp3"},
            {"id3.mp3", tone + " ! lamemp3enc target=bitrate bitrate=64 cbr=true ! id3v2mux ! filesink location=" + at + "id3.mp3"},
            {"info.mp3", tone + " ! lamemp3enc target=bitrate bitrate=128 cbr=true ! xingmux ! filesink location=" + at + "info.mp3"},
            {"xing.mp3", tone + " ! lamemp3enc target=quality quality=4 ! xingmux ! filesink location=" + at + "xing.mp3"},
            {"mono22.mp3", "audiotestsrc num-buffers=50 ! audio/x-raw,rate=22050,channels=1 ! audioconvert ! lamemp3enc "
                           "target=bitrate bitrate=32 cbr=true ! filesink location=" + at + "mono22.mp3"},
            {"encoded.wav", tone + " ! wavenc ! filesink location=" + at + "encoded.wav"},
            // M4A with its movie box before the media, and after them.
            {"front.m4a", tone + " ! voaacenc ! mp4mux faststart=true ! filesink location=" + at + "front.m4a"},
            {"tail.m4a", "audiotestsrc num-buffers=100 ! audio/x-raw,rate=48000,channels=1 ! audioconvert ! voaacenc "
                         "! mp4mux ! filesink location=" + at + "tail.m4a"},
        };
        for (const auto &m : made) {
            ASSERT_GE(runPipelineToEnd(m.pipeline, 60), 0) << m.name;
            QFile f(dir->path() + QLatin1Char('/') + QLatin1String(m.name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << m.name;
            files.push_back({m.name, f.readAll()});
        }
        files.push_back({"id3v1.mp3", files.at(0).second + "TAG" + QByteArray(125, ' ')});
        files.push_back({"hand.wav", wavFile(8000, 1, 16, 8000 * 3 + 123)});
        files.push_back({"list.wav", wavFile(48000, 2, 24, 48000 * 2, -1, 301)});
    }
    static void TearDownTestSuite()
    {
        delete dir;
        files.clear();
    }
    void TearDown() override { EXPECT_TRUE(MediaPlayer::waitForTeardowns(deadlineMs())); }

    static QTemporaryDir *dir;
    static std::vector<std::pair<QByteArray, QByteArray>> files;
};

QTemporaryDir *RecordingHeaderTest::dir = nullptr;
std::vector<std::pair<QByteArray, QByteArray>> RecordingHeaderTest::files;

} // namespace

// Each file's length, read from its header over a server with byte ranges
// and over one without, is the one an engine tells; reading it starts no
// engine, and with ranges no more than the header is fetched.
TEST_F(RecordingHeaderTest, LengthsFromHeadersAreTheEnginesAndStartNoEngine)
{
    for (const bool ranges : {true, false}) {
        StubServer server;
        for (const auto &[name, bytes] : files)
            serve(server, "/" + name, bytes, ranges);
        for (const auto &[name, bytes] : files) {
            SCOPED_TRACE(name.toStdString() + (ranges ? " with ranges" : " without ranges"));
            const QUrl url(server.baseUrl() + QLatin1Char('/') + QString::fromLatin1(name));
            const Reading read = readLength(url);
            // A movie box past the media is read by a range; without one, an engine reads it.
            EXPECT_EQ(read.engines, !ranges && name == "tail.m4a" ? 1 : 0) << "the header told it";
            EXPECT_FALSE(read.unreadable);
            const qint64 engine = engineLength(url);
            ASSERT_GT(engine, 0);
            EXPECT_NEAR(double(read.length), double(engine), 1.0);
        }
        EXPECT_TRUE(std::all_of(server.requests().begin(), server.requests().end(),
                                [](const Httpd::Request &r) { return !r.header("range").isEmpty(); }));
    }
    // Local files too, read in place.
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name.toStdString() + " local");
        const QString path = dir->filePath(QStringLiteral("local-") + QString::fromLatin1(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const Reading read = readLength(QUrl::fromLocalFile(path));
        EXPECT_EQ(read.engines, 0);
        EXPECT_NEAR(double(read.length), double(engineLength(QUrl::fromLocalFile(path))), 1.0);
    }
}

// A header that does not add up never reaches past what was read; what it
// cannot tell goes to an engine (whose length is then shown), what is not
// there shows no length, and a tag bigger than the first read is read past
// in a second, small one.
TEST_F(RecordingHeaderTest, BadOrCutHeadersFallBackOrShowNoLength)
{
    const QByteArray mp3 = files.at(0).second;
    const QByteArray id3 = QByteArray("ID3\x04\x00\x00", 6);
    const QByteArray id3Huge = id3 + QByteArray("\x7f\x7f\x7f\x7f", 4) + mp3; // a tag longer than the file
    const QByteArray id3Bad = id3 + QByteArray("\x80\x00\x00\x00", 4) + mp3;  // not synchsafe
    QByteArray xingNoFrames = files.at(2).second;
    const qsizetype xing = xingNoFrames.indexOf("Xing") >= 0 ? xingNoFrames.indexOf("Xing") : xingNoFrames.indexOf("Info");
    ASSERT_GT(xing, 0);
    xingNoFrames[xing + 7] = 0; // no frame count
    // A cover picture bigger than the first read, then the recording.
    const int art = int(Header::kHeadBytes) * 3;
    QByteArray bigTag = id3 + QByteArray(4, '\0') + QByteArray(art, '\0') + mp3;
    bigTag[6] = char((art >> 21) & 0x7f);
    bigTag[7] = char((art >> 14) & 0x7f);
    bigTag[8] = char((art >> 7) & 0x7f);
    bigTag[9] = char(art & 0x7f);
    // An M4A whose movie box says it is made of fragments (an "mvex" in place of its first track).
    const QByteArray front = files.at(6).second;
    ASSERT_EQ(front.mid(36, 4), "moov");
    QByteArray fragmented = front;
    const qsizetype trak = fragmented.indexOf("trak");
    ASSERT_GT(trak, 0);
    fragmented.replace(trak, 4, "mvex");
    const struct {
        const char *name;
        QByteArray bytes;
        bool engine; // an engine has to read it
    } cases[] = {
        {"huge-tag.mp3", id3Huge, true},
        {"bad-tag.mp3", id3Bad, true},
        {"no-frames.mp3", xingNoFrames, true},
        {"cut.mp3", mp3.left(9000), false},
        {"big-tag.mp3", bigTag, false},
        {"wav-data-past-end.wav", wavFile(8000, 1, 16, 8000, 1 << 30), true},
        {"wav-no-size.wav", wavFile(8000, 1, 16, 8000, 0), true},
        {"text.mp3", QByteArray(4000, 'a'), true},
        {"moov-past-end.m4a", front.left(32) + QByteArray("\x7f\xff\xff\xff" "moov", 8) + front.mid(40), true},
        {"fragmented.m4a", fragmented, true},
        {"cut.m4a", front.left(600), true},
    };
    StubServer server;
    for (const auto &c : cases)
        serve(server, QByteArray("/") + c.name, c.bytes, true);
    StubReply missing;
    missing.status = 404;
    missing.body = "not found";
    missing.contentType = "text/plain";
    server.on("GET", "/missing.mp3", missing);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url(server.baseUrl() + QLatin1Char('/') + QLatin1String(c.name));
        const Reading read = readLength(url);
        EXPECT_EQ(read.engines, c.engine ? 1 : 0);
        if (!c.engine) {
            EXPECT_LE(server.requestsTo(QByteArray("/") + c.name).size(), 2) << "a read or two of its header";
        }
        const qint64 engine = engineLength(url);
        if (engine > 0)
            EXPECT_NEAR(double(read.length), double(engine), 1.0);
        else
            EXPECT_EQ(read.length, 0);
    }
    {
        SCOPED_TRACE("missing");
        const Reading read = readLength(QUrl(server.baseUrl() + QStringLiteral("/missing.mp3")));
        EXPECT_EQ(read.engines, 0);
        EXPECT_TRUE(read.unreadable);
        EXPECT_EQ(read.length, 0);
    }
}

// The reader alone, on bytes cut anywhere: a `more` asks only past what it
// has, a length is positive, and nothing reads past the bytes given (the
// sanitizer build watches).
TEST(RecordingHeader, CutAnywhereItReadsOnlyWhatItHas)
{
    const QByteArray wav = wavFile(8000, 1, 16, 8000);
    for (qsizetype n = 0; n <= 200; ++n) {
        const QByteArray cut = wav.left(n); // a copy of its own: a read past it is caught
        const Header::Reading r = Header::lengthOf(cut, wav.size());
        if (r.kind == Header::Reading::Kind::length) {
            EXPECT_EQ(r.ms, 1000) << n;
        }
    }
    const QByteArray tag = QByteArray("ID3\x03\x00\x00\x00\x00\x7f\x76", 10) + QByteArray(20000, '\0');
    const Header::Reading first = Header::lengthOf(tag.left(Header::kHeadBytes), -1);
    ASSERT_EQ(first.kind, Header::Reading::Kind::more);
    EXPECT_EQ(first.from, 10 + 0x3ff6);
    // What the second read brought is not a recording: an engine reads it.
    EXPECT_EQ(Header::lengthOf(tag.left(Header::kHeadBytes), -1, QByteArray(100, 'z'), first.from).kind,
              Header::Reading::Kind::engine);
}
