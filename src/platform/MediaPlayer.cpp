#include "platform/MediaPlayer.h"

#include "platform/MediaEngine.h"
#include "platform/MpvLibrary.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace Platform {

namespace {
std::atomic<int> g_stallLimit{60000};
MediaPlayer::Looker &looker()
{
    static MediaPlayer::Looker l;
    return l;
}

// How long a stream may take to open before the program looks at why.
constexpr int kOpenLimitMs = 20000;
// How long a look may take, in all.
constexpr int kLookMs = 10000;
// An end this far before the stream's length is a cut, not its end.
constexpr qint64 kShortEndMs = 1500;
// How long a playing stream's position may stand still before it counts as waiting.
constexpr int kFrozenMs = 3000;
// How far a video may play (its sound) without a single picture.
constexpr qint64 kNoPictureMs = 1500;
// How near its length a stream stands when the engine stopped at its end.
constexpr qint64 kAtEndMs = 250;
// A step of the engine's position at least this long (and ten frames) is a
// stretch of the stream it played over, not its frames coming one by one.
constexpr qint64 kHoleMs = 900;

QString timeoutText()
{
    return QStringLiteral("Видео не отвечает. Попробуйте ещё раз.");
}
} // namespace

using MediaEngine::Instance;

MediaPlayer::MediaPlayer(Kind kind, QObject *parent) : QObject(parent), m_kind(kind)
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        // A stream that never opened is looked at: a part that does not
        // answer, or that fails, tells why; one that has not opened though
        // its server answers is a stream that does not come.
        if (m_state == State::loading)
            ask(Moment::open, false, false);
        else
            fail(Fault::timeout, timeoutText());
    });
    // A playing stream whose picture stands still waits for its data, even
    // where the engine does not say so (its demuxer stuck in a transfer the
    // engine reconnects over and over).
    m_progress.setSingleShot(true);
    connect(&m_progress, &QTimer::timeout, this, [this] {
        if (m_state == State::playing && !m_frozen) {
            m_frozen = true;
            settle();
        }
    });
    m_lookTimer.setSingleShot(true);
    connect(&m_lookTimer, &QTimer::timeout, this, [this] {
        if (m_state == State::buffering)
            ask(Moment::stall, false);
    });
}

MediaPlayer::~MediaPlayer()
{
    m_look.reset();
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
    MediaEngine::setCaFile(path);
}

QString MediaPlayer::caFile()
{
    return MediaEngine::caFile();
}

int MediaPlayer::pendingTeardowns()
{
    return MediaEngine::pendingTeardowns();
}

bool MediaPlayer::waitForTeardowns(int ms)
{
    return MediaEngine::waitForTeardowns(ms);
}

bool MediaPlayer::engineLoaded()
{
    return Mpv::mapped();
}

void MediaPlayer::setLooker(Looker l)
{
    looker() = std::move(l);
}

void MediaPlayer::retire()
{
    m_watchdog.stop();
    if (std::shared_ptr<Instance> engine = std::exchange(m_engine, nullptr))
        MediaEngine::tearDown(std::move(engine));
}

void MediaPlayer::unload()
{
    m_look.reset(); // its transfers end with the stream
    m_lookTimer.stop();
    retire();
    ++m_generation;
    m_explaining = false;
    m_vetting = false;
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
    m_look.reset();
    m_lookTimer.stop();
    retire();
    ++m_generation;
    m_explaining = false;
    m_vetting = false;
    m_source = url;
    m_loaded = false;
    m_eof = false;
    m_cachePaused = false;
    m_frozen = false;
    m_reached = -1;
    m_engineAt = -1;
    m_fps = 0;
    m_hole.reset();
    m_videoTrack = false;
    m_endHeld = false;
    m_seeking = false;
    m_seekAsked = false;
    m_hls = false;
    m_checked = false;
    m_fileSize = -1;
    m_cacheEnd = 0;
    m_budget = kLookBudget;
    m_lookDelay = 2000;
    m_fault = Fault::none;
    m_failure.clear();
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
    m_startFrom = from;
    if (url.scheme() == QLatin1String("https")) {
        // FFmpeg follows a redirect from https to plain http (its tcp is
        // allowed, for tls): the engine asks nothing before the look has
        // followed the address's own redirects and found them on https (a
        // playlist's read, a file's status and first byte). Parts the
        // engine reaches later are looked at from their playlist.
        m_vetting = true;
        settle();
        ask(Moment::start, false);
        return;
    }
    begin();
}

void MediaPlayer::begin()
{
    m_vetting = false;
    MediaEngine::Settings settings;
    settings.video = m_kind == Kind::video;
    settings.url = m_source;
    settings.from = m_startFrom;
    settings.pause = m_pause;
    settings.muted = m_muted;
    settings.volume = m_volume;
    settings.box = m_frameSize;
    settings.shape = m_videoSize;
    settings.stallLimitMs = g_stallLimit;
    QString failure;
    m_engine = MediaEngine::create(
        settings, this, [this](Instance *from) { drain(from); }, [this](Instance *from) { takeFrame(from); },
        [this](Instance *from) { refused(from); }, &failure);
    if (!m_engine) {
        fail(Fault::other, failure);
        return;
    }
    settle();
    // A playlist's entries are looked at beside the engine's own start: one
    // it may not open, or a playlist that names itself (which the engine
    // would ask for without end), fails the stream before it goes far.
    if (playlistAddress() && !m_checked)
        ask(Moment::loaded, false);
}

bool MediaPlayer::playlistAddress() const
{
    const bool web = m_source.scheme() == QLatin1String("http") || m_source.scheme() == QLatin1String("https");
    return web && m_source.path().endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

void MediaPlayer::play()
{
    if (!m_engine && m_vetting)
        m_pause = false; // it starts playing once it may start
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
    m_frozen = false;
    int yes = 1;
    m_engine->mpv->setPropertyAsync(m_engine->handle, 0, "pause", MPV_FORMAT_FLAG, &yes);
    settle();
}

void MediaPlayer::seek(qint64 position)
{
    if (!m_engine && m_vetting) {
        m_startFrom = std::max<qint64>(0, position); // it starts there
        setPosition(m_startFrom);
        return;
    }
    if (!m_engine || m_state == State::failed)
        return;
    position = std::max<qint64>(0, position);
    const QByteArray at = QByteArray::number(double(position) / 1000.0, 'f', 3);
    const char *args[] = {"seek", at.constData(), "absolute", nullptr};
    m_engine->mpv->commandAsync(m_engine->handle, 0, args);
    m_seekAsked = true;
    m_reached = -1;
    m_engineAt = -1;
    m_hole.reset();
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
    if (m_engine && m_engine->video)
        m_engine->reshape(size, m_videoSize);
}

void MediaPlayer::takeFrame(Instance *from)
{
    if (!m_engine || m_engine.get() != from)
        return;
    m_frame = from->takeFrame();
    if (m_frame.isNull())
        return;
    ++m_frames;
    emit frameReady();
}

void MediaPlayer::refused(Instance *from)
{
    if (!m_engine || m_engine.get() != from || m_state == State::failed)
        return;
    // A transfer of the https stream went on in plain http (a redirect): it
    // was never sent, and the stream fails as for an address it may not open.
    fail(Fault::other, (m_kind == Kind::video ? QStringLiteral("Видео недоступно") : QStringLiteral("Запись недоступна"))
                           + QStringLiteral(": сервер указал недопустимый адрес"));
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
    m_drained = false;
    while (m_engine && m_engine.get() == from) {
        mpv_event *event = from->mpv->waitEvent(from->handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(event);
    }
    m_drained = true;
    // An end held until the engine told all it had: its picture's size comes
    // in the same batch as the end of a stream of one frame.
    if (m_engine.get() == from && std::exchange(m_endHeld, false))
        endReached();
}

namespace {
using namespace MediaEngine;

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
};

// Whether a track list names a video track that is not a recording's cover.
bool hasPictures(const mpv_node &list)
{
    if (list.format != MPV_FORMAT_NODE_ARRAY || !list.u.list)
        return false;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node &track = list.u.list->values[i];
        if (track.format != MPV_FORMAT_NODE_MAP || !track.u.list)
            continue;
        bool video = false;
        bool cover = false;
        for (int k = 0; k < track.u.list->num; ++k) {
            const char *key = track.u.list->keys ? track.u.list->keys[k] : nullptr;
            const mpv_node &value = track.u.list->values[k];
            if (key && std::strcmp(key, "type") == 0 && value.format == MPV_FORMAT_STRING)
                video = value.u.string && std::strcmp(value.u.string, "video") == 0;
            else if (key && std::strcmp(key, "albumart") == 0 && value.format == MPV_FORMAT_FLAG)
                cover = value.u.flag != 0;
        }
        if (video && !cover)
            return true;
    }
    return false;
}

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
            else if (p->format == MPV_FORMAT_NODE)
                out.flag = hasPictures(*static_cast<const mpv_node *>(p->data));
        }
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(e->data);
        out.endReason = end->reason;
        out.endError = end->error;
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
    case MPV_EVENT_FILE_LOADED:
        m_loaded = true;
        settle();
        // An HLS stream's entries are looked at once it opened: one the
        // engine may not open is a failure, never a part skipped.
        if (m_hls && !m_checked)
            ask(Moment::loaded, false);
        return;
    case MPV_EVENT_PLAYBACK_RESTART:
        // Playback goes on (after the start or a seek) from where it is now.
        if (std::exchange(m_seekAsked, false))
            emit seekDone();
        return;
    case MPV_EVENT_END_FILE:
        if (e.endReason == MPV_END_FILE_REASON_ERROR)
            ask(m_loaded ? Moment::end : Moment::open,
                e.endError == MPV_ERROR_UNKNOWN_FORMAT || e.endError == MPV_ERROR_NOTHING_TO_PLAY || pictureless());
        else if (e.endReason == MPV_END_FILE_REASON_EOF && !m_loaded)
            ask(Moment::open, true);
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
            if (e.known && !m_seekAsked && m_state == State::playing && toMs(e.number) > kNoPictureMs
                && pictureless()) {
                // Its sound plays on, its pictures never come.
                fail(Fault::format, QStringLiteral("Формат видео не поддерживается"));
                return;
            }
            if (e.known && !m_seekAsked) {
                const qint64 at = toMs(e.number);
                const qint64 before = std::exchange(m_engineAt, at);
                if (before >= 0 && at > before)
                    jumped(before, at);
            }
            // Only a position past the furthest reached is progress: an
            // engine that gets the same part again and again plays its
            // last moments over.
            if (e.known && !m_seekAsked && toMs(e.number) > m_reached) {
                m_reached = toMs(e.number);
                if (m_state == State::playing)
                    m_progress.start(kFrozenMs);
                if (m_frozen) {
                    m_frozen = false;
                    settle();
                }
            }
            return;
        case Prop::duration: setDuration(e.known ? toMs(e.number) : 0); return;
        case Prop::pause:
            if (e.known) {
                // Unasked, the engine pauses at the end only (it keeps the
                // stream open), and says so even where it tells no end: a
                // clip whose pictures never decoded ends shorter than the
                // sound's wait for them.
                const bool atItsEnd = e.flag && !m_pause && m_duration > 0 && m_position + kAtEndMs >= m_duration;
                m_pause = e.flag;
                if (atItsEnd) {
                    endReached();
                    if (m_state == State::failed)
                        return;
                }
            }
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
            if (m_hls && m_loaded && !m_checked)
                ask(Moment::loaded, false);
            return;
        case Prop::fileSize:
            m_fileSize = e.known ? e.integer : -1;
            return;
        case Prop::videoTrack:
            // Once there, it counts: the engine lets go of a track whose
            // decoder would not open, and plays the sound alone.
            m_videoTrack = m_videoTrack || (e.known && e.flag);
            return;
        case Prop::fps:
            m_fps = e.known && std::isfinite(e.number) && e.number > 0 ? e.number : 0;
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
            if (m_engine && !size.isEmpty())
                m_engine->reshape(m_frameSize, size);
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
        ask(Moment::end, false);
        return;
    }
    // The engine may tell its picture's size, or its track list, in the same
    // batch as the end of a short stream (after it, when the machine is
    // busy): a video that showed no picture yet ends once the batch is read.
    if (m_kind == Kind::video && m_frames == 0 && m_videoSize.isEmpty() && !m_drained) {
        m_endHeld = true;
        return;
    }
    // Read to its end, and its video never gave a picture: the pictures
    // came whole and cannot be decoded (too large, or not what they say).
    if (pictureless()) {
        fail(Fault::format, QStringLiteral("Формат видео не поддерживается"));
        return;
    }
    m_eof = true;
    if (m_duration > 0)
        setPosition(std::max(m_position, m_duration));
    settle();
}

bool MediaPlayer::pictureless() const
{
    return m_kind == Kind::video && m_videoTrack && m_videoSize.isEmpty() && m_frames == 0;
}

void MediaPlayer::jumped(qint64 from, qint64 to)
{
    // Frames come a frame's length apart, the sound's position moves on
    // smoothly: a step of many frames at once, while it plays, is a part the
    // engine passed over (one it could not open is skipped without a word).
    // Only then is the stream looked at, about that stretch alone; a healthy
    // stream never pays for it.
    const qint64 frames = m_kind == Kind::video && m_fps > 0 ? qint64(10000.0 / m_fps) : 0;
    if (to - from < std::max(kHoleMs, frames) || m_state != State::playing)
        return;
    m_hole = {from, to};
    if (!m_look)
        ask(Moment::hole, false);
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
    m_look.reset();
    m_lookTimer.stop();
    m_explaining = false;
    m_vetting = false;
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
    else if (m_explaining || m_vetting)
        state = State::loading;
    else if (!m_engine)
        state = State::idle;
    else if (!m_loaded)
        state = State::loading;
    else if (m_eof)
        state = State::ended;
    else if (m_pause)
        state = State::paused;
    else if (m_cachePaused || m_frozen)
        state = State::buffering;
    else
        state = State::playing;
    const bool changed = state != m_state;
    m_state = state;
    armWatchdog();
    if (changed && state == State::buffering) {
        m_lookDelay = 2000;
        ask(Moment::stall, false);
    }
    if (changed && state != State::buffering)
        m_lookTimer.stop();
    if (state != State::playing)
        m_progress.stop();
    else if (changed)
        m_progress.start(kFrozenMs);
    if (changed)
        emit stateChanged(state);
}

void MediaPlayer::armWatchdog()
{
    // A load, or a stall while it should play, has stallLimit() to move on.
    // While the address is looked at before the engine starts, the look's
    // own deadline bounds the wait.
    const bool waiting = (m_state == State::loading && !m_explaining && !m_vetting) || m_state == State::buffering;
    if (!waiting) {
        m_watchdog.stop();
        return;
    }
    if (!m_watchdog.isActive())
        m_watchdog.start(m_state == State::loading ? std::min(g_stallLimit.load(), kOpenLimitMs) : g_stallLimit.load());
}

void MediaPlayer::ask(Moment moment, bool unreadable, bool ended)
{
    const bool web = m_source.scheme() == QLatin1String("http") || m_source.scheme() == QLatin1String("https");
    const bool final = moment == Moment::open || moment == Moment::end;
    if (m_state == State::failed || m_explaining)
        return;
    if (final) {
        // The stream stopped: nothing more is fetched for it meanwhile, and
        // it shows as loading until the look tells why.
        m_look.reset();
        m_lookTimer.stop();
        m_explaining = true;
        m_lookEnded = ended;
        retire();
        m_loaded = false;
        m_eof = false;
        settle();
    } else if (m_look || !web) {
        return; // one look at a time; a stall is looked at again after it
    }
    m_lookMoment = moment;
    m_lookUnreadable = unreadable;
    std::optional<std::pair<qint64, qint64>> hole;
    if (moment == Moment::hole)
        hole = std::exchange(m_hole, std::nullopt);
    // An https playlist's address is looked at by its playlist's read.
    if (moment == Moment::loaded || (moment == Moment::start && playlistAddress()))
        m_checked = true;
    Looker &l = looker();
    if (!web || !l || m_budget <= 0) {
        MediaAnswer none;
        answered(m_generation, none);
        return;
    }
    MediaQuestion q;
    q.url = m_source;
    q.moment = moment == Moment::open     ? MediaQuestion::Moment::open
               : moment == Moment::loaded ? MediaQuestion::Moment::loaded
               : moment == Moment::start  ? (playlistAddress() ? MediaQuestion::Moment::loaded
                                                               : MediaQuestion::Moment::start)
               : moment == Moment::stall  ? MediaQuestion::Moment::stall
               : moment == Moment::hole   ? MediaQuestion::Moment::hole
                                          : MediaQuestion::Moment::end;
    q.video = m_kind == Kind::video;
    q.unreadable = unreadable;
    // The demuxer stands where its cache ends, maybe well past the picture.
    q.at = std::max(m_position, m_cacheEnd);
    if (hole) {
        q.at = hole->first;
        q.to = hole->second;
    }
    q.duration = m_duration;
    q.fileSize = m_fileSize;
    q.budget = m_budget;
    q.deadlineMs = std::min(kLookMs, g_stallLimit.load());
    const quint64 generation = m_generation;
    QPointer<MediaPlayer> self(this);
    m_look = l(q, [self, generation](MediaAnswer answer) {
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, generation, answer] {
                if (self)
                    self->answered(generation, answer);
            }, Qt::QueuedConnection);
    });
}

void MediaPlayer::answered(quint64 generation, const MediaAnswer &answer)
{
    if (generation != m_generation)
        return;
    m_look.reset();
    m_budget -= answer.bytesRead;
    told(answer);
    // A hole met while another look was under way is looked at now.
    if (m_hole && !m_look && !m_explaining && m_state != State::failed)
        ask(Moment::hole, false);
}

void MediaPlayer::told(const MediaAnswer &answer)
{
    const bool video = m_kind == Kind::video;
    const MediaFailure &found = answer.failure;
    switch (m_lookMoment) {
    case Moment::start:
        // Its words, whatever stopped the look (a refused redirect, a
        // status, a server that does not answer by the deadline); the
        // engine starts only on an address found fine.
        if (!m_vetting)
            return;
        if (found.fault != Fault::none)
            fail(found.fault, found.text);
        else
            begin();
        return;
    case Moment::loaded:
        if (found.fault != Fault::none)
            fail(found.fault, found.text);
        else if (m_state == State::buffering)
            lookLater();
        return;
    case Moment::hole:
        // A part there that is refused or fails fails the stream; one that
        // answers was a jump in the stream's own time, and it plays on.
        if (found.fault != Fault::none && !answer.timedOut)
            fail(found.fault, found.text);
        return;
    case Moment::stall:
        // A part that fails (a status, a cut, a refusal) fails the stream at
        // once; one that is slow is left to the stall limit.
        if (found.fault != Fault::none && found.fault != Fault::timeout && !answer.timedOut)
            fail(found.fault, found.text);
        else if (m_state == State::buffering)
            lookLater();
        return;
    case Moment::open:
    case Moment::end:
        if (!m_explaining)
            return;
        m_explaining = false;
        if (found.fault != Fault::none)
            fail(found.fault, found.text);
        else if (answer.timedOut)
            fail(Fault::timeout, QStringLiteral("Сервер не отвечает"));
        else if (m_lookMoment == Moment::end && (m_lookUnreadable || pictureless()) && video)
            // Every part answers, and what the engine got it could not read
            // (a picture never came: the engine may tell its track after the
            // end, so it is asked again now).
            fail(Fault::format, QStringLiteral("Формат видео не поддерживается"));
        else if (m_lookMoment == Moment::end)
            // Every part answers, yet the data the engine got ended short.
            fail(Fault::closed, QStringLiteral("Сервер закрыл соединение"));
        else if (m_lookUnreadable)
            fail(Fault::format, video ? QStringLiteral("Формат видео не поддерживается")
                                      : QStringLiteral("Формат записи не поддерживается"));
        else if (!m_lookEnded)
            fail(Fault::timeout, timeoutText());
        else
            fail(Fault::other, video ? QStringLiteral("Видео недоступно") : QStringLiteral("Запись недоступна"));
        return;
    }
}

void MediaPlayer::lookLater()
{
    // Still stalled where the parts answer: the engine may be waiting out a
    // retry of one that broke meanwhile; it is looked at again later, while
    // the load's budget lasts.
    if (m_budget <= 0)
        return;
    m_lookTimer.start(std::exchange(m_lookDelay, std::min(m_lookDelay * 2, 30000)));
}

} // namespace Platform
