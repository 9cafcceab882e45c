#include "platform/MediaEngine.h"

#include "base/MallocTuning.h"

#include <QDebug>
#include <QMetaObject>

#include <array>
#include <atomic>
#include <clocale>
#include <cstring>

namespace Platform::MediaEngine {

namespace {
std::mutex g_settingsLock;
QByteArray g_caFile;

// Engines going down, for the wait at exit.
std::mutex g_teardownLock;
std::condition_variable g_teardownDone;
int g_teardowns = 0;
int g_givingBack = 0;

// The engine's own cache, per player: enough for a minute of a lesson's video.
constexpr const char *kVideoCache = "48MiB";
constexpr const char *kAudioCache = "8MiB";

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

void setCaFile(const QString &path)
{
    std::lock_guard guard(g_settingsLock);
    g_caFile = path.toLocal8Bit();
}

QString caFile()
{
    std::lock_guard guard(g_settingsLock);
    return QString::fromLocal8Bit(g_caFile);
}

QByteArray protocolWhitelist(const QUrl &url)
{
    // No local file, no other protocol of FFmpeg's (concat, subfile, lavfi
    // and the rest); "crypto" is HLS's AES wrapper around the transfer, "data"
    // an inline key or segment.
    return url.scheme() == QLatin1String("https") ? QByteArrayLiteral("https,tls,httpproxy,tcp,crypto,data")
                                                  : QByteArrayLiteral("http,https,tls,tcp,crypto,data");
}

QByteArray setSafety(const Mpv::Functions *mpv, mpv_handle *handle, const QUrl &url, std::function<void()> refused,
                     std::unique_ptr<MediaRelay> *relay, const char *who)
{
    const auto set = [&](const char *name, const QByteArray &value) {
        if (mpv->setOptionString(handle, name, value.constData()) < 0)
            qWarning() << who << "option refused:" << name;
    };
    // Nothing of the user's mpv set-up, no scripts, no outside downloader.
    set("config", "no");
    set("terminal", "no");
    set("load-scripts", "no");
    set("ytdl", "no");
    set("input-default-bindings", "no");
    set("osc", "no");
    // Certificates checked on every transfer (the options reach each
    // segment), and no playlist entry that could open anything else.
    set("tls-verify", "yes");
    if (const QString ca = caFile(); !ca.isEmpty())
        set("tls-ca-file", ca.toLocal8Bit());
    set("load-unsafe-playlists", "no");
    set("demuxer-lavf-propagate-opts", "yes");
    // The protocol list does not reach a redirect's target: FFmpeg's http
    // follows one to plain http over the tcp that tls runs on too. With a
    // proxy set, its tls goes through a CONNECT tunnel ("httpproxy") and a
    // plain request is one the relay refuses. The option wins over the
    // user's http_proxy environment for every transfer of the engine.
    relay->reset();
    if (url.scheme() == QLatin1String("https")) {
        *relay = MediaRelay::start(std::move(refused));
        if (!*relay) {
            qWarning() << who << "the stream's relay could not be started";
            return {};
        }
        if (mpv->setOptionString(handle, "http-proxy", (*relay)->proxyUrl().constData()) < 0) {
            qWarning() << who << "option refused: http-proxy";
            relay->reset();
            return {};
        }
    }
    const QByteArray whitelist = "protocol_whitelist=[" + protocolWhitelist(url) + "]";
    set("stream-lavf-o", whitelist);
    return whitelist;
}

void Instance::onWakeup(void *data)
{
    auto *self = static_cast<Instance *>(data);
    std::lock_guard guard(self->lock);
    if (!self->target || self->wakePosted)
        return;
    self->wakePosted = true;
    QMetaObject::invokeMethod(self->target, [self, run = self->onEvents] { run(self); }, Qt::QueuedConnection);
}

void Instance::refusedPlain()
{
    std::lock_guard guard(lock);
    if (!target || refusalPosted || !onRefused)
        return;
    refusalPosted = true;
    QMetaObject::invokeMethod(target, [self = this, run = onRefused] { run(self); }, Qt::QueuedConnection);
}

void Instance::onRenderUpdate(void *data)
{
    auto *self = static_cast<Instance *>(data);
    {
        std::lock_guard guard(self->lock);
        self->renderWanted = true;
    }
    self->wake.notify_one();
}

void Instance::issueLoad()
{
    const char *args[] = {"loadfile", url.constData(), "replace", start.constData(), nullptr};
    mpv->commandAsync(handle, 0, args);
}

void Instance::reshape(QSize newBox, QSize newShape)
{
    {
        std::lock_guard guard(lock);
        box = newBox;
        shape = newShape;
        resized = true;
        renderWanted = true;
    }
    wake.notify_one();
}

QImage Instance::takeFrame()
{
    std::lock_guard guard(lock);
    framePosted = false;
    return std::exchange(pending, QImage());
}

// The render worker: the only thread that calls the render API.
void Instance::renderLoop()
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
            QImage &frame = into ? *into : fresh;
            int extent[2] = {size.width(), size.height()};
            size_t stride = size_t(frame.bytesPerLine());
            mpv_render_param render[] = {{MPV_RENDER_PARAM_SW_SIZE, extent},
                                         {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("bgr0")},
                                         {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                         {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                                         {MPV_RENDER_PARAM_INVALID, nullptr}};
            const bool drawn = mpv->renderRender(context, render) >= 0;
            haveFrame = haveFrame || drawn;
            held.lock();
            if (drawn) {
                pending = frame;
                if (target && !framePosted) {
                    framePosted = true;
                    QMetaObject::invokeMethod(target, [self = this, run = onFrame] { run(self); },
                                              Qt::QueuedConnection);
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

std::shared_ptr<Instance> create(const Settings &settings, QObject *target, std::function<void(Instance *)> onEvents,
                                 std::function<void(Instance *)> onFrame, std::function<void(Instance *)> onRefused,
                                 QString *failure)
{
    const QString cannotStart = QStringLiteral("Не удалось запустить воспроизведение");
    const Mpv::Functions *mpv = Mpv::functions();
    if (!mpv) {
        *failure = cannotStart;
        return nullptr;
    }
    // libmpv refuses to start under a numeric locale other than C (the
    // program reads its numbers in the C locale throughout).
    if (const char *numeric = std::setlocale(LC_NUMERIC, nullptr); !numeric || std::strcmp(numeric, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
    mpv_handle *handle = mpv->create();
    if (!handle) {
        *failure = cannotStart;
        return nullptr;
    }
    auto engine = std::make_shared<Instance>();
    engine->mpv = mpv;
    engine->handle = handle;
    engine->video = settings.video;
    const auto set = [&](const char *name, const QByteArray &value) {
        if (mpv->setOptionString(handle, name, value.constData()) < 0)
            qWarning() << "[media] option refused:" << name;
    };
    // Safety set here, not left to the defaults (the player also has an
    // https address's own redirects looked at before its engine asks anything).
    engine->onRefused = std::move(onRefused);
    const QByteArray whitelist = setSafety(mpv, handle, settings.url, [raw = engine.get()] { raw->refusedPlain(); },
                                           &engine->relay, "[media]");
    if (whitelist.isEmpty()) {
        mpv->terminateDestroy(handle);
        engine->handle = nullptr;
        *failure = cannotStart;
        return nullptr;
    }
    set("input-vo-keyboard", "no");
    // The engine stays after the end (the last frame kept) and after a failure.
    set("idle", "yes");
    set("keep-open", "yes");
    // Longer than a stall may last before the player gives up on it: a
    // transfer that times out earlier would skip ahead.
    set("network-timeout", QByteArray::number(std::max(1, settings.stallLimitMs / 1000) + 30));
    // The transfers the demuxer opens itself (an HLS stream's segments):
    // one cut short of its length or refused is asked for again (the rest
    // by a range request), so the stream stalls there instead of skipping
    // the part (FFmpeg's HLS demuxer passes over a segment it could not
    // read). A playlist that never settles is reloaded a few times only.
    set("demuxer-lavf-o", whitelist
                              + ",reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,"
                                "reconnect_on_http_error=[4xx,5xx],max_reload=8,m3u8_hold_counters=8");
    set("cache", "yes");
    set("demuxer-max-bytes", settings.video ? kVideoCache : kAudioCache);
    set("demuxer-max-back-bytes", settings.video ? "16MiB" : "4MiB");
    // The desktop's sound servers, then ALSA; never SDL's output, whose
    // global state several players at once tear (a crash on a machine with
    // neither server), and no sound at all rather than a failure.
    set("ao", "pipewire,pulse,alsa");
    set("audio-fallback-to-null", "yes");
    set("audio-client-name", "lumera");
    set("hwdec", "no");
    set("sub-auto", "no");
    set("audio-file-auto", "no");
    if (settings.video) {
        set("vo", "libmpv");
    } else {
        set("vid", "no");
        set("vo", "null");
        set("audio-display", "no");
    }
    set("pause", settings.pause ? "yes" : "no");
    set("mute", settings.muted ? "yes" : "no");
    set("volume", QByteArray::number(std::clamp(settings.volume, 0.0, 1.0) * 100.0, 'f', 1));
    if (mpv->initialize(handle) < 0) {
        mpv->terminateDestroy(handle);
        *failure = cannotStart;
        return nullptr;
    }
    // No log messages are asked for: FFmpeg's go to the first engine of the
    // process, whichever player's stream they are about.
    mpv->observeProperty(handle, Prop::timePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv->observeProperty(handle, Prop::duration, "duration", MPV_FORMAT_DOUBLE);
    mpv->observeProperty(handle, Prop::pause, "pause", MPV_FORMAT_FLAG);
    mpv->observeProperty(handle, Prop::pausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv->observeProperty(handle, Prop::eofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv->observeProperty(handle, Prop::seeking, "seeking", MPV_FORMAT_FLAG);
    mpv->observeProperty(handle, Prop::mute, "mute", MPV_FORMAT_FLAG);
    mpv->observeProperty(handle, Prop::fileFormat, "file-format", MPV_FORMAT_STRING);
    mpv->observeProperty(handle, Prop::cacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv->observeProperty(handle, Prop::fileSize, "file-size", MPV_FORMAT_INT64);
    if (settings.video) {
        mpv->observeProperty(handle, Prop::dwidth, "dwidth", MPV_FORMAT_INT64);
        mpv->observeProperty(handle, Prop::dheight, "dheight", MPV_FORMAT_INT64);
        mpv->observeProperty(handle, Prop::fps, "container-fps", MPV_FORMAT_DOUBLE);
        mpv->observeProperty(handle, Prop::videoTrack, "track-list", MPV_FORMAT_NODE);
    }
    const QUrl &url = settings.url;
    engine->url = url.isLocalFile() ? url.toLocalFile().toLocal8Bit() : url.toEncoded();
    engine->start = "start=" + QByteArray::number(double(std::max<qint64>(0, settings.from)) / 1000.0, 'f', 3);
    engine->box = settings.box;
    engine->shape = settings.shape;
    engine->target = target;
    engine->onEvents = std::move(onEvents);
    engine->onFrame = std::move(onFrame);
    mpv->setWakeupCallback(handle, &Instance::onWakeup, engine.get());
    if (settings.video)
        engine->worker = std::thread([raw = engine.get()] { raw->renderLoop(); });
    else
        engine->issueLoad();
    return engine;
}

void tearDownOnWorker(std::function<void()> destroy, std::function<bool()> mayTrim)
{
    {
        std::lock_guard guard(g_teardownLock);
        ++g_teardowns;
    }
    std::thread([destroy = std::move(destroy), mayTrim = std::move(mayTrim)] {
        destroy();
        bool last = false;
        {
            std::lock_guard guard(g_teardownLock);
            last = --g_teardowns == 0 && (!mayTrim || mayTrim());
            if (last)
                ++g_givingBack; // the wait at exit waits for it too
        }
        if (last) {
            // The heaps keep what an engine freed unless told to give it
            // back; with no engine left, nor do the engine's libraries.
            Lumera::giveBackFreedMemory();
            Mpv::releaseLibraryPages();
            std::lock_guard guard(g_teardownLock);
            --g_givingBack;
        }
        g_teardownDone.notify_all();
    }).detach();
}

// The stream stopped, the render worker joined and its context freed, the
// callback cleared, then the core destroyed.
void tearDown(std::shared_ptr<Instance> engine)
{
    {
        std::lock_guard guard(engine->lock);
        engine->target = nullptr;
    }
    tearDownOnWorker([engine = std::move(engine)] {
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
        // Every transfer of the engine has ended: its tunnels go too.
        if (engine->relay)
            engine->relay->stop();
    });
}

int pendingTeardowns()
{
    std::lock_guard guard(g_teardownLock);
    return g_teardowns + g_givingBack;
}

bool waitForTeardowns(int ms)
{
    std::unique_lock held(g_teardownLock);
    return g_teardownDone.wait_for(held, std::chrono::milliseconds(ms), [] { return g_teardowns == 0 && g_givingBack == 0; });
}

} // namespace Platform::MediaEngine
