// Lesson media: a short real video (HLS with H.264 + AAC in MPEG-TS segments,
// and the same as a progressive MP4), the lessons' gallery pictures and their
// audio recordings (MP3). The media are encoded once, on first request, with
// GStreamer into a private folder; pictures are drawn on the fly.

#include "Routes.h"
#include "SampleLearning.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

#include <gst/gst.h>

namespace Demo {

namespace {

const QList<Httpd::Header> kCached{{"Cache-Control", "public, max-age=3600"}};

// Runs a gst-launch style pipeline to its end; false on an error or after a minute.
bool runPipeline(const QString &description)
{
    // gst_parse_launch() can return a pipeline and still set an error, so both are tested and each
    // is released on its own.
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline || error) {
        qWarning("demo media: %s", error ? error->message : "no pipeline");
        if (error)
            g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Blocks the calling thread. EOS reaches the bus only after every sink has seen it, so the
    // output files are written by then; a null message means the 60 seconds ran out.
    GstMessage *msg = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                 GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
        GError *err = nullptr;
        gst_message_parse_error(msg, &err, nullptr);
        qWarning("demo media: %s", err ? err->message : "error");
        if (err)
            g_error_free(err);
    }
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    // An element must be back in the NULL state before its last reference goes; this also stops
    // the streaming threads and closes the files.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

// The folder with "hls/index.m3u8", "hls/seg*.ts", "lesson.mp4" and "lesson.mp3".
class LessonMedia {
public:
    // The one object lives until the process exits, and its QTemporaryDir then deletes the folder
    // with the encoded files.
    static LessonMedia &instance()
    {
        static LessonMedia media;
        return media;
    }

    // Encodes on first use; empty when the encoders are missing.
    QString folder()
    {
        // Held during the whole encoding, so requests that arrive meanwhile wait for the first
        // one's result instead of encoding again.
        QMutexLocker lock(&m_mutex);
        if (!m_tried) {
            // Set whatever encode() returns: a failed attempt is not repeated, and later calls get
            // an empty string until the process restarts.
            m_tried = true;
            m_ok = encode();
        }
        return m_ok ? m_dir.path() : QString();
    }

private:
    bool encode()
    {
        if (!m_dir.isValid())
            return false;
        // Has to come before the first gst_parse_launch(); calling it again is harmless.
        gst_init(nullptr, nullptr);
        const QString dir = m_dir.path();
        // The file sinks do not create missing directories.
        QDir().mkpath(dir + QStringLiteral("/hls"));
        // Four seconds of colour bars with a moving ball and a tone.
        const QString video = QStringLiteral(
            "videotestsrc num-buffers=100 pattern=smpte ! video/x-raw,width=640,height=360,framerate=25/1 "
            "! videoconvert ! openh264enc gop-size=25 bitrate=600000 ! h264parse");
        // 172 buffers of 1024 samples, the element's default, are 176128 samples, or 3.99 seconds
        // at 44100 Hz, which matches the 100 frames at 25 per second. No encoder is included
        // because the pipelines below add AAC or MP3.
        const QString audio = QStringLiteral(
            "audiotestsrc num-buffers=172 freq=440 volume=0.2 ! audio/x-raw,rate=44100,channels=2 ! audioconvert");
        // A key frame every 25 frames lets the sink cut segments of about one second. The two zero
        // limits keep every segment on disk and in the playlist. arg() fills only the lowest
        // marker, %1, at both places, so %05d is left for the sink to number the segments.
        const bool hls = runPipeline(
            QStringLiteral("hlssink2 name=s target-duration=1 max-files=0 playlist-length=0 "
                           "location=%1/hls/seg%05d.ts playlist-location=%1/hls/index.m3u8 ")
                .arg(dir)
            + video + QStringLiteral(" ! s.video ") + audio + QStringLiteral(" ! voaacenc ! aacparse ! s.audio"));
        // faststart puts the index at the front of the file, so a player can start before it has
        // the end.
        const bool mp4 = runPipeline(QStringLiteral("mp4mux name=m faststart=true ! filesink location=%1/lesson.mp4 ")
                                         .arg(dir)
                                     + video + QStringLiteral(" ! m. ") + audio
                                     + QStringLiteral(" ! voaacenc ! aacparse ! m."));
        const bool mp3 = runPipeline(audio + QStringLiteral(" ! lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink location=%1/lesson.mp3").arg(dir));
        // Without the end mark a player takes the playlist for a live stream and keeps reloading
        // it. The file is closed after reading because an open QFile cannot be opened again for
        // appending.
        if (hls) {
            QFile playlist(dir + QStringLiteral("/hls/index.m3u8"));
            if (playlist.open(QIODevice::ReadOnly)) {
                QByteArray text = playlist.readAll();
                playlist.close();
                if (!text.contains("#EXT-X-ENDLIST") && playlist.open(QIODevice::Append))
                    playlist.write("#EXT-X-ENDLIST\n");
            }
        }
        // All or nothing: if only the MP3 fails, the video handlers answer 503 too.
        return hls && mp4 && mp3;
    }

    QMutex m_mutex;
    QTemporaryDir m_dir;
    bool m_tried = false;
    bool m_ok = false;
};

// The first and last byte of "bytes=a-b", "bytes=a-" or "bytes=-n" within `size`
// bytes; nullopt for a range past the end. Anything else (several ranges, another
// unit, a malformed value) is ignored and the whole file goes out, as RFC 9110 allows.
struct ByteRange { qint64 first = 0; qint64 last = 0; bool whole = true; };
// With a size of 1000, "bytes=0-499" gives 0 to 499, "bytes=990-2000" is cut to 990 to 999,
// "bytes=-200" gives 800 to 999, and "bytes=1000-" gives nullopt.
std::optional<ByteRange> byteRange(const QByteArray &header, qint64 size)
{
    static const QRegularExpression form(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(header.trimmed()));
    // At most 15 digits are accepted, so toLongLong() cannot overflow below. For an empty body
    // this returns last = -1, which does no harm because sendMedia() reads no bounds when whole is
    // set.
    if (header.isEmpty() || !m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty())
        || m.captured(1).size() > 15 || m.captured(2).size() > 15)
        return ByteRange{0, size - 1, true};
    if (m.captured(1).isEmpty()) { // the last n bytes
        const qint64 n = m.captured(2).toLongLong();
        if (n <= 0 || size == 0)
            return std::nullopt;
        // A suffix longer than the body starts at 0: "bytes=-500" of 100 bytes gives 0 to 99,
        // still as a partial answer.
        return ByteRange{std::max<qint64>(0, size - n), size - 1, false};
    }
    const qint64 first = m.captured(1).toLongLong();
    qint64 last = m.captured(2).isEmpty() ? size - 1 : m.captured(2).toLongLong();
    // Also catches every start in an empty body. Past this test first is at most size - 1, so
    // cutting last below keeps first <= last < size.
    if (first >= size || last < first)
        return std::nullopt;
    last = std::min(last, size - 1);
    return ByteRange{first, last, false};
}

// Reads the whole file into memory and leaves the range to sendMedia(). It opens whatever path it
// is given, so callers must pass only fixed names or names they have checked.
void sendFile(Call &c, const QString &path, const QByteArray &type)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return c.error(404, QStringLiteral("Файл не найден"));
    sendMedia(c, f.readAll(), type, kCached);
}

bool knownAsset(Call &c, const QString &asset)
{
    for (const Lesson &l : c.school.learning().lessons)
        if (l.assetId == asset)
            return true;
    return false;
}

// The asset id only decides between 404 and an answer; every known asset gets the same video. It
// is tested before folder(), so an unknown id does not start the encoding.
void hlsFile(Call &c)
{
    const QString asset = c.params.value(0);
    const QString name = c.params.value(1);
    if (!knownAsset(c, asset))
        return c.error(404, QStringLiteral("Видео не найдено"));
    const QString folder = LessonMedia::instance().folder();
    if (folder.isEmpty())
        return c.error(503, QStringLiteral("Видео не готово"));
    // Built here rather than read from disk. It offers a single variant, and the relative
    // "index.m3u8" resolves to the same asset's path, which brings the player back to this
    // handler.
    if (name == QLatin1String("master.m3u8"))
        return c.resp->send(200,
                            "#EXTM3U\n#EXT-X-VERSION:3\n"
                            "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360,CODECS=\"avc1.42c01e,mp4a.40.2\"\n"
                            "index.m3u8\n",
                            kCached, "application/vnd.apple.mpegurl");
    if (name == QLatin1String("index.m3u8"))
        return sendFile(c, folder + QStringLiteral("/hls/index.m3u8"), "application/vnd.apple.mpegurl");
    // Matches the names made from seg%05d.ts, such as seg00003.ts. No path separator can match, so
    // the name joined to the folder stays inside hls.
    static const QRegularExpression segment(QStringLiteral("^seg\\d{5}\\.ts$"));
    if (segment.match(name).hasMatch())
        return sendFile(c, folder + QStringLiteral("/hls/") + name, "video/mp2t");
    c.error(404, QStringLiteral("Файл не найден"));
}

void mp4File(Call &c)
{
    QString asset = c.params.value(0);
    // The ending is tested first so that chopped(4) removes exactly ".mp4": "a1.mp4" is looked up
    // as "a1".
    if (!asset.endsWith(QLatin1String(".mp4")) || !knownAsset(c, asset.chopped(4)))
        return c.error(404, QStringLiteral("Видео не найдено"));
    const QString folder = LessonMedia::instance().folder();
    if (folder.isEmpty())
        return c.error(503, QStringLiteral("Видео не готово"));
    sendFile(c, folder + QStringLiteral("/lesson.mp4"), "video/mp4");
}

void audioFile(Call &c)
{
    // Only the ending is tested; every name with it gets the same recording.
    if (!c.params.value(0).endsWith(QLatin1String(".mp3")))
        return c.error(404, QStringLiteral("Файл не найден"));
    const QString folder = LessonMedia::instance().folder();
    if (folder.isEmpty())
        return c.error(503, QStringLiteral("Аудио не готово"));
    sendFile(c, folder + QStringLiteral("/lesson.mp3"), "audio/mpeg");
}

// A soft picture with the lesson's name on it.
void lessonPicture(Call &c)
{
    const QString name = c.params.value(0);
    if (!name.endsWith(QLatin1String(".jpg")))
        return c.error(404, QStringLiteral("Файл не найден"));
    // The name is used only to pick the hue, so a lesson keeps its colour from request to request.
    // Hues must stay within 0 to 359, hence the second modulo below: 350 + 40 becomes 30.
    const uint hue = qHash(name) % 360;
    QImage image(640, 420, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 640, 420);
    g.setColorAt(0, QColor::fromHsv(int(hue), 70, 245));
    g.setColorAt(1, QColor::fromHsv(int((hue + 40) % 360), 110, 200));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(470, 150), 110, 110);
    p.drawEllipse(QPointF(180, 300), 70, 70);
    // Painting has to be finished before the image is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    c.resp->send(200, bytes, kCached, "image/jpeg");
}

} // namespace

// Answers 200 with the whole body, 206 with the requested part or 416 with no body. Accept-Ranges
// goes out in each case, which tells players that they can seek.
void sendMedia(Call &c, const QByteArray &body, const QByteArray &type, const QList<Httpd::Header> &headers)
{
    QList<Httpd::Header> head = headers;
    head.append(Httpd::Header("Accept-Ranges", "bytes"));
    const qint64 size = body.size();
    const std::optional<ByteRange> range = byteRange(c.req.header("range"), size);
    if (!range) {
        // The form with an asterisk tells the client the real length, so it can ask again within
        // it.
        head.append(Httpd::Header("Content-Range", "bytes */" + QByteArray::number(size)));
        return c.resp->send(416, QByteArray(), head, type);
    }
    if (range->whole)
        return c.resp->send(200, body, head, type);
    head.append(Httpd::Header("Content-Range", "bytes " + QByteArray::number(range->first) + '-'
                                                   + QByteArray::number(range->last) + '/' + QByteArray::number(size)));
    // last is inclusive, hence the + 1: 0 to 499 is 500 bytes.
    c.resp->send(206, body.mid(range->first, range->last - range->first + 1), head, type);
}

void addLessonMediaRoutes(Router &router)
{
    // The handlers read the placeholders by position: asset is parameter 0 and file is parameter
    // 1.
    router.open("GET", QStringLiteral("/media/hls/:asset/:file"), hlsFile);
    router.open("GET", QStringLiteral("/media/mp4/:file"), mp4File);
    router.open("GET", QStringLiteral("/uploads/audio/:file"), audioFile);
    router.open("GET", QStringLiteral("/uploads/lessons/:file"), lessonPicture);
}

} // namespace Demo
