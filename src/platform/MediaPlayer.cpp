#include "platform/MediaPlayer.h"

#include "platform/MpvLibrary.h"
#include "platform/RecordingLength.h"

#include "api/Api.h"
#include "api/MediaFetch.h"
#include "base/Error.h"
#include "base/Launch.h"
#include "base/MallocTuning.h"

#include <QDebug>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>

#include <functional>

#include <array>
#include <atomic>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace Platform {

namespace {
std::atomic<int> g_stallLimit{60000};
std::mutex g_settingsLock;
QByteArray g_caFile;

// Engines going down, for the wait at exit.
std::mutex g_teardownLock;
std::condition_variable g_teardownDone;
int g_teardowns = 0;

// The property ids the engine reports changes under.
namespace Prop {
enum : uint64_t {
    timePos = 1,
    duration,
    pause,
    pausedForCache,
    eofReached,
    seeking,
    dwidth,
    dheight,
    mute,
    fileFormat,
    cacheTime,
};
}

// The engine's own cache, per player: enough for a minute of a lesson's video.
constexpr const char *kVideoCache = "48MiB";
constexpr const char *kAudioCache = "8MiB";
// How long a stream may take to open before the program looks at why.
constexpr int kOpenLimitMs = 20000;
// An end this far before the stream's length is a cut, not its end.
constexpr qint64 kShortEndMs = 1500;

QString timeoutText()
{
    return QStringLiteral("Видео не отвечает. Попробуйте ещё раз.");
}

QSize fitted(QSize shape, QSize box)
{
    if (box.width() < 2 || box.height() < 2)
        box = QSize(64, 36); // not on screen: frames are still taken, at a trifling size
    if (shape.isEmpty())
        return box;
    QSize size = shape.scaled(box, Qt::KeepAspectRatio);
    return size.expandedTo(QSize(2, 2));
}
} // namespace

namespace MediaEngine {

// One engine: libmpv's handle, and for a video its render worker. It lives
// until it has been torn down on a worker, past the player that made it;
// what it posts to the GUI thread goes to `target` only while it is set.
struct Instance {
    const Mpv::Functions *mpv = nullptr;
    mpv_handle *handle = nullptr;
    bool video = false;

    std::mutex lock;
    MediaPlayer *target = nullptr; // cleared (under lock) before the engine goes
    bool wakePosted = false;
    // The render worker's side.
    std::thread worker;
    std::condition_variable wake;
    bool quit = false;
    bool renderWanted = false;
    bool resized = false;
    QSize box;
    QSize shape;
    QImage pending;
    bool framePosted = false;
    QByteArray url;
    QByteArray start;

    static void onWakeup(void *data)
    {
        auto *self = static_cast<Instance *>(data);
        std::lock_guard guard(self->lock);
        if (!self->target || self->wakePosted)
            return;
        self->wakePosted = true;
        MediaPlayer *target = self->target;
        QMetaObject::invokeMethod(target, [target, self] { target->drain(self); }, Qt::QueuedConnection);
    }

    static void onRenderUpdate(void *data)
    {
        auto *self = static_cast<Instance *>(data);
        {
            std::lock_guard guard(self->lock);
            self->renderWanted = true;
        }
        self->wake.notify_one();
    }

    void issueLoad()
    {
        const char *args[] = {"loadfile", url.constData(), "replace", start.constData(), nullptr};
        mpv->commandAsync(handle, 0, args);
    }

    // The render worker: the only thread that calls the render API.
    void renderLoop()
    {
        mpv_render_param create[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context *context = nullptr;
        if (mpv->renderCreate(&context, handle, create) < 0)
            context = nullptr;
        if (context)
            mpv->renderSetUpdateCallback(context, &Instance::onRenderUpdate, this);
        {
            std::lock_guard guard(lock);
            if (quit) {
                if (context)
                    mpv->renderFree(context);
                return;
            }
        }
        // The stream opens once its frames have somewhere to go.
        issueLoad();
        std::array<QImage, 3> ring;
        bool haveFrame = false;
        std::unique_lock held(lock);
        for (;;) {
            wake.wait(held, [this] { return quit || renderWanted; });
            if (quit)
                break;
            renderWanted = false;
            const bool again = std::exchange(resized, false);
            const QSize size = fitted(shape, box);
            held.unlock();
            const uint64_t flags = context ? mpv->renderUpdate(context) : 0;
            if ((flags & MPV_RENDER_UPDATE_FRAME) || (again && haveFrame)) {
                // An image the GUI thread no longer holds, else a new one.
                QImage *into = nullptr;
                for (QImage &image : ring)
                    if (image.size() == size && image.isDetached()) {
                        into = &image;
                        break;
                    }
                if (!into) {
                    for (QImage &image : ring)
                        if (image.isNull() || image.isDetached()) {
                            into = &image;
                            break;
                        }
                }
                QImage fresh;
                if (!into || into->size() != size) {
                    fresh = QImage(size, QImage::Format_RGB32);
                    if (into)
                        *into = fresh;
                }
                QImage &target = into ? *into : fresh;
                int extent[2] = {size.width(), size.height()};
                size_t stride = size_t(target.bytesPerLine());
                mpv_render_param render[] = {{MPV_RENDER_PARAM_SW_SIZE, extent},
                                             {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("bgr0")},
                                             {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                             {MPV_RENDER_PARAM_SW_POINTER, target.bits()},
                                             {MPV_RENDER_PARAM_INVALID, nullptr}};
                const bool drawn = mpv->renderRender(context, render) >= 0;
                haveFrame = haveFrame || drawn;
                held.lock();
                if (drawn) {
                    pending = target;
                    if (this->target && !framePosted) {
                        framePosted = true;
                        MediaPlayer *player = this->target;
                        QMetaObject::invokeMethod(
                            player, [player, self = this] { player->takeFrame(self); }, Qt::QueuedConnection);
                    }
                }
                continue;
            }
            held.lock();
        }
        pending = QImage();
        held.unlock();
        if (context)
            mpv->renderFree(context); // before the core goes
    }
};

namespace {
// Tears `engine` down on a worker of its own: the stream stopped, the
// render worker joined and its context freed, the callback cleared, then
// the core destroyed. Nothing of it reaches its player any more.
void tearDown(std::shared_ptr<Instance> engine)
{
    {
        std::lock_guard guard(engine->lock);
        engine->target = nullptr;
    }
    {
        std::lock_guard guard(g_teardownLock);
        ++g_teardowns;
    }
    std::thread([engine = std::move(engine)] {
        const char *stop[] = {"stop", nullptr};
        engine->mpv->command(engine->handle, stop);
        {
            std::lock_guard guard(engine->lock);
            engine->quit = true;
        }
        engine->wake.notify_all();
        if (engine->worker.joinable())
            engine->worker.join();
        engine->mpv->setWakeupCallback(engine->handle, nullptr, nullptr);
        engine->mpv->terminateDestroy(engine->handle);
        engine->handle = nullptr;
        bool last = false;
        {
            std::lock_guard guard(g_teardownLock);
            last = --g_teardowns == 0;
        }
        // The heaps keep what an engine freed unless told to give it back.
        if (last)
            Lumera::giveBackFreedMemory();
        g_teardownDone.notify_all();
    }).detach();
}
} // namespace

} // namespace MediaEngine

using MediaEngine::Instance;

MediaPlayer::MediaPlayer(Kind kind, QObject *parent) : QObject(parent), m_kind(kind)
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        // A stream that never opened is asked for by the program's own
        // transfer: a server that answers it made the engine stall on what
        // it sent (a playlist it cannot follow), one that does not is silent.
        if (m_state == State::loading)
            explain(true);
        else
            fail(Fault::timeout, timeoutText());
    });
}

MediaPlayer::~MediaPlayer()
{
    retire();
}

int MediaPlayer::stallLimit()
{
    return g_stallLimit;
}

void MediaPlayer::setStallLimit(int ms)
{
    g_stallLimit = std::max(1, ms);
}

void MediaPlayer::setCaFile(const QString &path)
{
    std::lock_guard guard(g_settingsLock);
    g_caFile = path.toLocal8Bit();
}

QString MediaPlayer::caFile()
{
    std::lock_guard guard(g_settingsLock);
    return QString::fromLocal8Bit(g_caFile);
}

int MediaPlayer::pendingTeardowns()
{
    std::lock_guard guard(g_teardownLock);
    return g_teardowns + RecordingLength::pendingTeardowns();
}

bool MediaPlayer::waitForTeardowns(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock held(g_teardownLock);
    if (!g_teardownDone.wait_until(held, until, [] { return g_teardowns == 0; }))
        return false;
    held.unlock();
    // The engines that read recordings' lengths too.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return RecordingLength::waitForTeardowns(int(std::max<qint64>(0, left.count())));
}

bool MediaPlayer::engineLoaded()
{
    return Mpv::mapped();
}

void MediaPlayer::retire()
{
    m_watchdog.stop();
    if (std::shared_ptr<Instance> engine = std::exchange(m_engine, nullptr))
        MediaEngine::tearDown(std::move(engine));
}

void MediaPlayer::unload()
{
    retire();
    ++m_generation;
    m_explaining = false;
    m_source = QUrl();
    m_loaded = false;
    m_eof = false;
    m_fault = Fault::none;
    m_failure.clear();
    m_frame = QImage();
    settle();
}

void MediaPlayer::reload(qint64 from)
{
    if (!m_source.isEmpty())
        load(m_source, from);
}

void MediaPlayer::load(const QUrl &url, qint64 from)
{
    retire();
    ++m_generation;
    m_explaining = false;
    m_source = url;
    m_loaded = false;
    m_eof = false;
    m_cachePaused = false;
    m_seeking = false;
    m_seekAsked = false;
    m_hls = false;
    m_probing = false;
    m_probeDelay = 2000;
    m_cacheEnd = 0;
    m_fault = Fault::none;
    m_failure.clear();
    m_log.clear();
    m_frame = QImage();
    m_frames = 0;
    const qint64 oldPosition = m_position;
    m_position = std::max<qint64>(0, from);
    if (oldPosition != m_position)
        emit positionChanged(m_position);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!web && !url.isLocalFile()) {
        fail(Fault::format, QStringLiteral("Формат видео не поддерживается"));
        return;
    }
    const Mpv::Functions *mpv = Mpv::functions();
    if (!mpv) {
        fail(Fault::other, QStringLiteral("Не удалось запустить воспроизведение"));
        return;
    }
    // libmpv refuses to start under a numeric locale other than C (the
    // program reads its numbers in the C locale throughout).
    if (const char *numeric = std::setlocale(LC_NUMERIC, nullptr); !numeric || std::strcmp(numeric, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
    mpv_handle *handle = mpv->create();
    if (!handle) {
        fail(Fault::other, QStringLiteral("Не удалось запустить воспроизведение"));
        return;
    }
    auto engine = std::make_shared<Instance>();
    engine->mpv = mpv;
    engine->handle = handle;
    engine->video = m_kind == Kind::video;
    const auto set = [&](const char *name, const QByteArray &value) {
        if (mpv->setOptionString(handle, name, value.constData()) < 0)
            qWarning() << "[media] option refused:" << name;
    };
    // Nothing of the user's mpv set-up, no scripts, no outside downloader.
    set("config", "no");
    set("terminal", "no");
    set("load-scripts", "no");
    set("ytdl", "no");
    set("input-default-bindings", "no");
    set("input-vo-keyboard", "no");
    set("osc", "no");
    // The engine stays after the end (the last frame kept) and after a failure.
    set("idle", "yes");
    set("keep-open", "yes");
    set("tls-verify", "yes");
    {
        std::lock_guard guard(g_settingsLock);
        if (!g_caFile.isEmpty())
            set("tls-ca-file", g_caFile);
    }
    // Longer than a stall may last before the player gives up on it: a
    // transfer that times out earlier would skip ahead.
    set("network-timeout", QByteArray::number(std::max(1, g_stallLimit / 1000) + 30));
    // The transfers the demuxer opens itself (an HLS stream's segments):
    // one cut short of its length or refused is asked for again, so the
    // stream stalls there instead of skipping the part (FFmpeg's HLS
    // demuxer passes over a segment it could not read). Whether the stall
    // is a broken segment the program finds out itself (probeSegments).
    set("demuxer-lavf-o", "reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,"
                          "reconnect_on_http_error=[4xx,5xx]");
    set("cache", "yes");
    set("demuxer-max-bytes", m_kind == Kind::video ? kVideoCache : kAudioCache);
    set("demuxer-max-back-bytes", m_kind == Kind::video ? "16MiB" : "4MiB");
    // The desktop's sound servers, then ALSA; never SDL's output, whose
    // global state several players at once tear (a crash on a machine with
    // neither server), and no sound at all rather than a failure.
    set("ao", "pipewire,pulse,alsa");
    set("audio-fallback-to-null", "yes");
    set("audio-client-name", "lumera");
    set("hwdec", "no");
    set("sub-auto", "no");
    set("audio-file-auto", "no");
    if (m_kind == Kind::video) {
        set("vo", "libmpv");
    } else {
        set("vid", "no");
        set("vo", "null");
        set("audio-display", "no");
    }
    set("pause", m_pause ? "yes" : "no");
    set("mute", m_muted ? "yes" : "no");
    set("volume", QByteArray::number(std::clamp(m_volume, 0.0, 1.0) * 100.0, 'f', 1));
    if (mpv->initialize(handle) < 0) {
        mpv->terminateDestroy(handle);
        fail(Fault::other, QStringLiteral("Не удалось запустить воспроизведение"));
        return;
    }
    mpv->requestLogMessages(handle, "warn");
    mpv->observeProperty(handle, Prop::timePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv->observeProperty(handle, Prop::duration, "duration", MPV_FORMAT_DOUBLE);
    mpv->observeProperty(handle, Prop::pause, "pause", MPV_FORMAT_FLAG);
    mpv->observeProperty(handle, Prop::pausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv->observeProperty(handle, Prop::eofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv->observeProperty(handle, Prop::seeking, "seeking", MPV_FORMAT_FLAG);
    mpv->observeProperty(handle, Prop::mute, "mute", MPV_FORMAT_FLAG);
    mpv->observeProperty(handle, Prop::fileFormat, "file-format", MPV_FORMAT_STRING);
    mpv->observeProperty(handle, Prop::cacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    if (m_kind == Kind::video) {
        mpv->observeProperty(handle, Prop::dwidth, "dwidth", MPV_FORMAT_INT64);
        mpv->observeProperty(handle, Prop::dheight, "dheight", MPV_FORMAT_INT64);
    }
    engine->url = url.isLocalFile() ? url.toLocalFile().toLocal8Bit() : url.toEncoded();
    engine->start = "start=" + QByteArray::number(double(std::max<qint64>(0, from)) / 1000.0, 'f', 3);
    engine->box = m_frameSize;
    engine->shape = m_videoSize;
    engine->target = this;
    m_engine = engine;
    mpv->setWakeupCallback(handle, &Instance::onWakeup, engine.get());
    if (m_kind == Kind::video)
        engine->worker = std::thread([raw = engine.get()] { raw->renderLoop(); });
    else
        engine->issueLoad();
    settle();
}

void MediaPlayer::play()
{
    if (!m_engine || m_state == State::failed)
        return;
    if (m_eof) {
        // At the end: from the start again.
        seek(0);
    }
    if (m_pause || m_eof) {
        m_pause = false;
        int no = 0;
        m_engine->mpv->setPropertyAsync(m_engine->handle, 0, "pause", MPV_FORMAT_FLAG, &no);
        settle();
    }
}

void MediaPlayer::pause()
{
    if (!m_engine) {
        m_pause = true;
        return;
    }
    if (m_pause)
        return;
    m_pause = true;
    int yes = 1;
    m_engine->mpv->setPropertyAsync(m_engine->handle, 0, "pause", MPV_FORMAT_FLAG, &yes);
    settle();
}

void MediaPlayer::seek(qint64 position)
{
    if (!m_engine || m_state == State::failed)
        return;
    position = std::max<qint64>(0, position);
    const QByteArray at = QByteArray::number(double(position) / 1000.0, 'f', 3);
    const char *args[] = {"seek", at.constData(), "absolute", nullptr};
    m_engine->mpv->commandAsync(m_engine->handle, 0, args);
    m_seekAsked = true;
    m_eof = false;
    setPosition(position);
    settle();
}

void MediaPlayer::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (!m_engine)
        return;
    // The engine's volume is already cubic: 50 sounds half as loud as 100.
    double value = m_volume * 100.0;
    m_engine->mpv->setPropertyAsync(m_engine->handle, 0, "volume", MPV_FORMAT_DOUBLE, &value);
}

void MediaPlayer::setMuted(bool muted)
{
    if (m_muted == muted)
        return;
    m_muted = muted;
    if (m_engine) {
        int flag = muted ? 1 : 0;
        m_engine->mpv->setPropertyAsync(m_engine->handle, 0, "mute", MPV_FORMAT_FLAG, &flag);
    }
    emit mutedChanged(muted);
}

void MediaPlayer::setFrameSize(QSize size)
{
    if (size == m_frameSize)
        return;
    m_frameSize = size;
    if (!m_engine || !m_engine->video)
        return;
    {
        std::lock_guard guard(m_engine->lock);
        m_engine->box = size;
        m_engine->resized = true;
        m_engine->renderWanted = true;
    }
    m_engine->wake.notify_one();
}

void MediaPlayer::takeFrame(Instance *from)
{
    if (!m_engine || m_engine.get() != from)
        return;
    {
        std::lock_guard guard(from->lock);
        m_frame = std::exchange(from->pending, QImage());
        from->framePosted = false;
    }
    if (m_frame.isNull())
        return;
    ++m_frames;
    emit frameReady();
}

void MediaPlayer::drain(Instance *from)
{
    if (!m_engine || m_engine.get() != from)
        return;
    {
        std::lock_guard guard(from->lock);
        from->wakePosted = false;
    }
    // Each event is handled whole before the next is read; a handler that
    // replaced or dropped the engine ends the reading.
    while (m_engine && m_engine.get() == from) {
        mpv_event *event = from->mpv->waitEvent(from->handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(event);
    }
}

namespace {
struct Event {
    mpv_event_id id = MPV_EVENT_NONE;
    uint64_t property = 0;
    bool known = false; // the property's value is there
    double number = 0;
    int64_t integer = 0;
    bool flag = false;
    int endReason = 0;
    int endError = 0;
    QString text;
    QByteArray level;
};

// Copies what is needed: the engine may go while the event is handled.
Event copied(const mpv_event *e)
{
    Event out;
    out.id = e->event_id;
    switch (e->event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *p = static_cast<const mpv_event_property *>(e->data);
        out.property = e->reply_userdata;
        out.known = p->format != MPV_FORMAT_NONE && p->data;
        if (out.known) {
            if (p->format == MPV_FORMAT_DOUBLE)
                out.number = *static_cast<const double *>(p->data);
            else if (p->format == MPV_FORMAT_FLAG)
                out.flag = *static_cast<const int *>(p->data) != 0;
            else if (p->format == MPV_FORMAT_INT64)
                out.integer = *static_cast<const int64_t *>(p->data);
            else if (p->format == MPV_FORMAT_STRING && *static_cast<char *const *>(p->data))
                out.text = QString::fromUtf8(*static_cast<char *const *>(p->data));
        }
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(e->data);
        out.endReason = end->reason;
        out.endError = end->error;
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *log = static_cast<const mpv_event_log_message *>(e->data);
        out.text = QString::fromUtf8(log->prefix) + QStringLiteral(": ") + QString::fromUtf8(log->text).trimmed();
        out.level = log->level;
        break;
    }
    default: break;
    }
    return out;
}

qint64 toMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return qint64(std::min(seconds, 1e9) * 1000.0 + 0.5);
}
} // namespace

void MediaPlayer::handleEvent(void *raw)
{
    const Event e = copied(static_cast<const mpv_event *>(raw));
    switch (e.id) {
    case MPV_EVENT_LOG_MESSAGE:
        if (m_log.size() >= 64)
            m_log.removeFirst();
        m_log << e.text;
        // A transfer that breaks once the stream plays fails it there and
        // then: the engine would otherwise stop in silence or skip the part.
        if (m_loaded && m_state != State::failed)
            if (std::optional<MediaFailure> broke = transferFault(e.text))
                fail(broke->fault, broke->text);
        return;
    case MPV_EVENT_FILE_LOADED:
        m_loaded = true;
        settle();
        return;
    case MPV_EVENT_PLAYBACK_RESTART:
        // Playback goes on (after the start or a seek) from where it is now.
        if (std::exchange(m_seekAsked, false))
            emit seekDone();
        return;
    case MPV_EVENT_END_FILE:
        if (e.endReason == MPV_END_FILE_REASON_ERROR)
            explain(e.endError == MPV_ERROR_UNKNOWN_FORMAT || e.endError == MPV_ERROR_NOTHING_TO_PLAY);
        else if (e.endReason == MPV_END_FILE_REASON_EOF && !m_loaded)
            explain(true);
        else if (e.endReason == MPV_END_FILE_REASON_EOF)
            endReached();
        return;
    case MPV_EVENT_PROPERTY_CHANGE:
        switch (e.property) {
        case Prop::timePos:
            // Where a seek asked for goes is shown from the ask on, not
            // where the stream still was.
            if (e.known && !m_seekAsked)
                setPosition(toMs(e.number));
            return;
        case Prop::duration: setDuration(e.known ? toMs(e.number) : 0); return;
        case Prop::pause:
            if (e.known)
                m_pause = e.flag;
            settle();
            return;
        case Prop::pausedForCache:
            m_cachePaused = e.known && e.flag;
            settle();
            return;
        case Prop::eofReached:
            if (e.known && e.flag)
                endReached();
            else if (m_eof) {
                m_eof = false;
                settle();
            }
            return;
        case Prop::seeking:
            m_seeking = e.known && e.flag;
            return;
        case Prop::cacheTime:
            m_cacheEnd = e.known ? toMs(e.number) : 0;
            return;
        case Prop::fileFormat:
            m_hls = e.known && e.text.split(QLatin1Char(',')).contains(QLatin1String("hls"));
            return;
        case Prop::mute:
            if (e.known && e.flag != m_muted) {
                m_muted = e.flag;
                emit mutedChanged(m_muted);
            }
            return;
        case Prop::dwidth:
        case Prop::dheight: {
            QSize size = m_videoSize;
            if (e.property == Prop::dwidth)
                size.setWidth(e.known ? int(std::clamp<int64_t>(e.integer, 0, 1 << 15)) : 0);
            else
                size.setHeight(e.known ? int(std::clamp<int64_t>(e.integer, 0, 1 << 15)) : 0);
            if (size == m_videoSize)
                return;
            m_videoSize = size;
            if (m_engine && !size.isEmpty()) {
                {
                    std::lock_guard guard(m_engine->lock);
                    m_engine->shape = size;
                    m_engine->resized = true;
                    m_engine->renderWanted = true;
                }
                m_engine->wake.notify_one();
            }
            if (!size.isEmpty())
                emit videoSizeChanged(size);
            return;
        }
        default: return;
        }
    default: return;
    }
}

void MediaPlayer::endReached()
{
    if (m_eof || m_state == State::failed || m_explaining)
        return;
    // A stream whose data stopped well before its length was cut: the
    // engine takes what it got for the whole.
    if (m_duration > 0 && m_position + kShortEndMs < m_duration) {
        explain(false);
        return;
    }
    m_eof = true;
    if (m_duration > 0)
        setPosition(std::max(m_position, m_duration));
    settle();
}

void MediaPlayer::setPosition(qint64 position)
{
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged(position);
}

void MediaPlayer::setDuration(qint64 duration)
{
    if (duration == m_duration)
        return;
    m_duration = duration;
    emit durationChanged(duration);
}

void MediaPlayer::fail(Fault fault, const QString &text)
{
    m_explaining = false;
    m_fault = fault;
    m_failure = text;
    // The engine goes at once: nothing more is fetched for a stream that failed.
    retire();
    settle();
    emit failed(text);
}

void MediaPlayer::settle()
{
    State state;
    if (m_fault != Fault::none)
        state = State::failed;
    else if (m_explaining)
        state = State::loading;
    else if (!m_engine)
        state = State::idle;
    else if (!m_loaded)
        state = State::loading;
    else if (m_eof)
        state = State::ended;
    else if (m_pause)
        state = State::paused;
    else if (m_cachePaused)
        state = State::buffering;
    else
        state = State::playing;
    const bool changed = state != m_state;
    m_state = state;
    armWatchdog();
    if (changed && state == State::buffering && m_hls)
        probeSegments();
    if (changed)
        emit stateChanged(state);
}

void MediaPlayer::armWatchdog()
{
    // A load, or a stall while it should play, has stallLimit() to move on.
    const bool waiting = (m_state == State::loading && !m_explaining) || m_state == State::buffering;
    if (!waiting) {
        m_watchdog.stop();
        return;
    }
    if (!m_watchdog.isActive())
        m_watchdog.start(m_state == State::loading ? std::min(g_stallLimit.load(), kOpenLimitMs) : g_stallLimit.load());
}

namespace {
// Whether the stream at `url` can be fetched: none when it can (what failed
// is then the stream itself), else what failed, in the program's words. A
// playlist is followed to its first entry (the variant, then its first
// segment), as the engine fetches them.
QCoro::Task<std::optional<QString>> transferFailure(QUrl url)
{
    constexpr qint64 kProbeBytes = 4 << 20;
    for (int hop = 0; hop < 3; ++hop) {
        QByteArray body;
        try {
            body = co_await Api::fetchMedia(url, std::nullopt, kProbeBytes);
        } catch (const Api::ApiError &e) {
            if (e.message() == Api::mediaTooLargeText())
                co_return std::nullopt; // it answered, with more than a playlist
            co_return e.message();
        } catch (const std::exception &e) {
            co_return Lumera::describe(e);
        }
        if (!body.startsWith("#EXTM3U"))
            co_return std::nullopt;
        std::optional<QUrl> next;
        for (const QByteArray &line : body.split('\n')) {
            const QByteArray entry = line.trimmed();
            if (!entry.isEmpty() && !entry.startsWith('#')) {
                const QUrl resolved = url.resolved(QUrl::fromEncoded(entry, QUrl::StrictMode));
                if (resolved.isValid() && (resolved.scheme() == QLatin1String("http")
                                           || resolved.scheme() == QLatin1String("https")))
                    next = resolved;
                break;
            }
        }
        if (!next)
            co_return std::nullopt;
        url = *next;
    }
    co_return std::nullopt;
}

QCoro::Task<void> explainLater(QPointer<MediaPlayer> player, quint64 generation, QUrl url, bool formatError,
                               std::function<void(MediaPlayer *, quint64, std::optional<QString>, bool)> done)
{
    std::optional<QString> failure;
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        auto probe = transferFailure(url);
        failure = co_await std::move(probe);
    }
    if (player)
        done(player.data(), generation, std::move(failure), formatError);
}
} // namespace

void MediaPlayer::explain(bool formatError)
{
    if (m_explaining)
        return;
    m_explaining = true;
    // Nothing more is fetched for it meanwhile; it shows as loading until told.
    retire();
    m_loaded = false;
    m_eof = false;
    settle();
    Lumera::launch(explainLater(QPointer<MediaPlayer>(this), m_generation, m_source, formatError,
                                [](MediaPlayer *p, quint64 g, std::optional<QString> t, bool f) {
                                    p->explained(g, std::move(t), f);
                                }),
                   "media failure");
}

void MediaPlayer::explained(quint64 generation, std::optional<QString> transfer, bool formatError)
{
    if (generation != m_generation || !m_explaining)
        return;
    m_explaining = false;
    if (transfer && !transfer->isEmpty()) {
        fail(faultOfTransferText(*transfer), *transfer);
        return;
    }
    const MediaFailure failure = describeMediaFailure(m_log, formatError, m_kind == Kind::video);
    fail(failure.fault, failure.text);
}

namespace {
// What failed of the segments of the HLS stream at `url` from the one at
// `at` ms on, fetched once by the program: none when they came whole or did
// not answer (a stall is left to the watchdog).
QCoro::Task<std::optional<QString>> segmentFailure(QUrl url, qint64 at)
{
    constexpr qint64 kPlaylistBytes = 4 << 20;
    constexpr qint64 kSegmentBytes = 64 << 20;
    const auto definite = [](const QString &text) -> std::optional<QString> {
        if (text == Api::mediaTooLargeText() || faultOfTransferText(text) == MediaPlayer::Fault::timeout)
            return std::nullopt;
        return text;
    };
    for (int hop = 0; hop < 2; ++hop) {
        QByteArray body;
        try {
            body = co_await Api::fetchMedia(url, std::nullopt, kPlaylistBytes);
        } catch (const Api::ApiError &e) {
            co_return definite(e.message());
        } catch (const std::exception &e) {
            co_return definite(Lumera::describe(e));
        }
        if (!body.startsWith("#EXTM3U"))
            co_return std::nullopt;
        const auto resolved = [&url](const QByteArray &entry) -> std::optional<QUrl> {
            const QUrl next = url.resolved(QUrl::fromEncoded(entry, QUrl::StrictMode));
            if (next.isValid() && (next.scheme() == QLatin1String("http") || next.scheme() == QLatin1String("https")))
                return next;
            return std::nullopt;
        };
        bool variants = false;
        double start = 0;
        double length = 0;
        QList<QUrl> around;
        for (const QByteArray &line : body.split('\n')) {
            const QByteArray entry = line.trimmed();
            if (entry.startsWith("#EXT-X-STREAM-INF"))
                variants = true;
            else if (entry.startsWith("#EXTINF:")) {
                const QByteArray value = entry.mid(8, entry.indexOf(',') < 0 ? -1 : entry.indexOf(',') - 8);
                bool ok = false;
                const double seconds = value.toDouble(&ok); // C locale
                length = ok && std::isfinite(seconds) && seconds > 0 ? seconds : 0;
            } else if (!entry.isEmpty() && !entry.startsWith('#')) {
                if (variants) {
                    // The first variant, as the engine plays it.
                    const std::optional<QUrl> next = resolved(entry);
                    if (!next)
                        co_return std::nullopt;
                    url = *next;
                    break;
                }
                const double end = start + length;
                if (end * 1000.0 > double(at) && around.size() < 16)
                    if (const std::optional<QUrl> segment = resolved(entry))
                        around << *segment;
                start = end;
                length = 0;
            }
        }
        if (variants)
            continue;
        // The demuxer reads a little ahead of the data it handed over (a
        // buffer of tens of KB): the segment it is stuck on is within the
        // first MiB from where its data ends.
        qint64 probed = 0;
        for (int i = 0; i < around.size() && (i < 2 || probed < (1 << 20)); ++i) {
            const QUrl &segment = around.at(i);
            try {
                probed += (co_await Api::fetchMedia(segment, std::nullopt, kSegmentBytes)).size();
            } catch (const Api::ApiError &e) {
                if (std::optional<QString> text = definite(e.message()))
                    co_return text;
            } catch (const std::exception &e) {
                if (std::optional<QString> text = definite(Lumera::describe(e)))
                    co_return text;
            }
        }
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<void> probeLater(QPointer<MediaPlayer> player, quint64 generation, QUrl url, qint64 at,
                             std::function<void(MediaPlayer *, quint64, std::optional<QString>)> done)
{
    auto probe = segmentFailure(url, at);
    std::optional<QString> failure = co_await std::move(probe);
    if (player)
        done(player.data(), generation, std::move(failure));
}
} // namespace

void MediaPlayer::probeSegments()
{
    if (m_probing || !(m_source.scheme() == QLatin1String("http") || m_source.scheme() == QLatin1String("https")))
        return;
    m_probing = true;
    // The demuxer stands where its cache ends, maybe well past the picture.
    Lumera::launch(probeLater(QPointer<MediaPlayer>(this), m_generation, m_source, std::max(m_position, m_cacheEnd),
                              [](MediaPlayer *p, quint64 g, std::optional<QString> t) { p->probed(g, std::move(t)); }),
                   "media segments");
}

void MediaPlayer::probed(quint64 generation, std::optional<QString> transfer)
{
    if (generation != m_generation)
        return;
    m_probing = false;
    if (m_state == State::failed || m_explaining || !m_engine)
        return;
    if (transfer && !transfer->isEmpty()) {
        fail(faultOfTransferText(*transfer), *transfer);
        return;
    }
    // Still stalled where the segments came whole: the engine may be waiting
    // out a retry of one that broke meanwhile; it is looked at again later.
    if (m_state == State::buffering)
        QTimer::singleShot(std::exchange(m_probeDelay, std::min(m_probeDelay * 2, 30000)), this, [this, generation] {
            if (generation == m_generation && m_state == State::buffering && m_hls)
                probeSegments();
        });
}

MediaPlayer::Fault faultOfTransferText(const QString &text)
{
    if (text.startsWith(QStringLiteral("Не удалось установить защищённое соединение")))
        return MediaPlayer::Fault::tls;
    if (text.startsWith(QStringLiteral("Файл недоступен")))
        return MediaPlayer::Fault::http;
    if (text.startsWith(QStringLiteral("Сервер не отвечает")))
        return MediaPlayer::Fault::timeout;
    if (text.startsWith(QStringLiteral("Сервер")) || text.startsWith(QStringLiteral("Ответ сервера")))
        return MediaPlayer::Fault::closed;
    return MediaPlayer::Fault::other;
}

MediaFailure describeMediaFailure(const QStringList &warnings, bool formatError, bool video)
{
    using Fault = MediaPlayer::Fault;
    const QString unsupported = video ? QStringLiteral("Формат видео не поддерживается")
                                      : QStringLiteral("Формат записи не поддерживается");
    static const QRegularExpression httpError(QStringLiteral(R"(HTTP error (\d{3}))"));
    const QString tls = QStringLiteral("Не удалось установить защищённое соединение");
    // The most telling warning wins: the transfer's own, before what the
    // demuxer made of it.
    for (const QString &line : warnings) {
        if (line.contains(QLatin1String("certificate"), Qt::CaseInsensitive)
            || line.contains(QLatin1String("TLS"), Qt::CaseSensitive)
            || line.contains(QLatin1String("handshake"), Qt::CaseInsensitive)) {
            if (line.contains(QLatin1String("does not match hostname")) || line.contains(QLatin1String("owner")))
                return {Fault::tls, tls + QStringLiteral(": сертификат выдан для другого адреса")};
            if (line.contains(QLatin1String("expired"), Qt::CaseInsensitive))
                return {Fault::tls, tls + QStringLiteral(": срок действия сертификата сервера истёк")};
            if (line.contains(QLatin1String("verif"), Qt::CaseInsensitive)
                || line.contains(QLatin1String("trust"), Qt::CaseInsensitive))
                return {Fault::tls, tls + QStringLiteral(": сертификат сервера не является доверенным")};
            return {Fault::tls, tls};
        }
    }
    for (const QString &line : warnings) {
        const QRegularExpressionMatch m = httpError.match(line);
        if (m.hasMatch())
            return {Fault::http, QStringLiteral("Файл недоступен (%1)").arg(m.captured(1))};
    }
    for (const QString &line : warnings) {
        if (line.contains(QLatin1String("Connection refused")))
            return {Fault::closed, QStringLiteral("Сервер недоступен: соединение отклонено")};
        if (line.contains(QLatin1String("ends prematurely")) || line.contains(QLatin1String("Connection reset"))
            || line.contains(QLatin1String("End of file")) || line.contains(QLatin1String("Broken pipe")))
            return {Fault::closed, QStringLiteral("Сервер закрыл соединение")};
        if (line.contains(QLatin1String("timed out"), Qt::CaseInsensitive))
            return {Fault::timeout, timeoutText()};
    }
    if (formatError)
        return {Fault::format, unsupported};
    for (const QString &line : warnings)
        if (line.contains(QLatin1String("Failed to recognize file format"))
            || line.contains(QLatin1String("Invalid data")))
            return {Fault::format, unsupported};
    return {Fault::other, video ? QStringLiteral("Видео недоступно") : QStringLiteral("Запись недоступна")};
}

std::optional<MediaFailure> transferFault(const QString &warning)
{
    using Fault = MediaPlayer::Fault;
    static const QRegularExpression httpError(QStringLiteral(R"(HTTP error (\d{3}))"));
    if (const QRegularExpressionMatch m = httpError.match(warning); m.hasMatch())
        return MediaFailure{Fault::http, QStringLiteral("Файл недоступен (%1)").arg(m.captured(1))};
    if (warning.contains(QLatin1String("ends prematurely")) || warning.contains(QLatin1String("Connection reset"))
        || warning.contains(QLatin1String("Failed to open segment"))
        || warning.contains(QLatin1String("Failed to reload playlist")))
        return MediaFailure{Fault::closed, QStringLiteral("Сервер закрыл соединение")};
    return std::nullopt;
}

} // namespace Platform
