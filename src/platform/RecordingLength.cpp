#include "platform/RecordingLength.h"

#include "platform/MediaEngine.h"
#include "platform/MediaPlayer.h"
#include "platform/MpvLibrary.h"
#include "platform/RecordingHeader.h"

#include "base/MallocTuning.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace Platform {

namespace {
constexpr int kAtOnce = 2;
// After the stream opened without telling a length, how long it may still take to.
constexpr int kAfterOpenMs = 1000;
// Addresses whose length is kept.
constexpr int kKept = 2000;
std::atomic<int> g_readLimit{15000};

// Readings running or waiting (set on the GUI thread): the heaps are trimmed
// once the last of a run of them went, not after each.
std::atomic<int> g_busy{0};
int g_enginesStarted = 0;
RecordingLength::Peeker &peeker()
{
    static RecordingLength::Peeker p;
    return p;
}


enum : uint64_t { kDuration = 1 };

// One engine reading one recording. Lives until it has been torn down on a
// worker; what it posts reaches the readers only while `target` is set.
struct Engine {
    const Mpv::Functions *mpv = nullptr;
    mpv_handle *handle = nullptr;
    std::mutex lock;
    QObject *target = nullptr;
    bool posted = false;
    // An https recording's relay (its transfers tunnelled, none in plain
    // http); last, so it goes first.
    std::unique_ptr<MediaRelay> relay;
};

// Reads what `engine` reported, if it is still reading (GUI thread).
void drainPosted(Engine *engine);

void onWakeup(void *data)
{
    auto *engine = static_cast<Engine *>(data);
    std::lock_guard guard(engine->lock);
    if (!engine->target || engine->posted)
        return;
    engine->posted = true;
    // The engine may be gone by the time this runs: only its address is compared.
    QMetaObject::invokeMethod(engine->target, [engine] { drainPosted(engine); }, Qt::QueuedConnection);
}

// Tears `engine` down on a worker of its own; once the last one went, the
// heaps give the pages it freed back.
void tearDown(std::shared_ptr<Engine> engine)
{
    {
        std::lock_guard guard(engine->lock);
        engine->target = nullptr;
    }
    MediaEngine::tearDownOnWorker(
        [engine = std::move(engine)] {
            engine->mpv->setWakeupCallback(engine->handle, nullptr, nullptr);
            engine->mpv->terminateDestroy(engine->handle);
            engine->handle = nullptr;
            if (engine->relay)
                engine->relay->stop();
        },
        [] { return g_busy == 0; });
}

qint64 toMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return qint64(std::min(seconds, 1e9) * 1000.0 + 0.5);
}

QString keyOf(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}
} // namespace

// The readings of the process (GUI thread only).
class LengthReaders : public QObject {
public:
    static LengthReaders &instance()
    {
        static auto *readers = new LengthReaders; // lives as long as the process: its engines may outlive any owner
        return *readers;
    }

    void ask(RecordingLength *asker)
    {
        const QString key = keyOf(asker->url());
        if (const auto known = m_known.constFind(key); known != m_known.cend()) {
            QMetaObject::invokeMethod(
                asker, [asker, length = *known] { asker->tell(length, false); }, Qt::QueuedConnection);
            return;
        }
        QList<RecordingLength *> &askers = m_askers[key];
        askers << asker;
        if (askers.size() == 1)
            readHeader(key);
    }

    void forget(RecordingLength *asker)
    {
        const QString key = keyOf(asker->url());
        const auto found = m_askers.find(key);
        if (found == m_askers.end())
            return;
        found->removeAll(asker);
        if (!found->isEmpty())
            return;
        m_askers.erase(found);
        m_queue.removeAll(key);
        m_peeks.remove(key); // its look is cancelled
        g_busy = int(m_reads.size() + m_queue.size());
        // A reading nobody waits for stops.
        for (const auto &read : m_reads)
            if (read->key == key) {
                finish(read.get(), 0, false, false);
                break;
            }
    }

    int reading() const { return int(m_reads.size()); }
    int waiting() const { return int(m_queue.size()); }

    // What `engine` reported, while it still reads.
    void drain(Engine *engine);

private:
    // A look at a recording's header under way.
    struct Peek {
        std::unique_ptr<RecordingPeek> look;
        quint64 serial = 0;
        QByteArray head;
        qint64 total = -1;
        qint64 laterAt = -1; // where the second read begins (-1: the head is read)
    };

    void readHeader(const QString &key)
    {
        const QUrl url(key, QUrl::StrictMode);
        const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
        if (url.isLocalFile()) {
            QFile file(url.toLocalFile());
            if (file.open(QIODevice::ReadOnly)) {
                const qint64 total = file.size();
                const QByteArray head = file.read(RecordingHeader::kHeadBytes);
                RecordingHeader::Reading r = RecordingHeader::lengthOf(head, total);
                if (r.kind == RecordingHeader::Reading::Kind::more && file.seek(r.from))
                    r = RecordingHeader::lengthOf(head, total, file.read(r.bytes), r.from);
                if (r.kind == RecordingHeader::Reading::Kind::length) {
                    told(key, r.ms);
                    return;
                }
            }
        } else if (web && peeker()) {
            auto peek = std::make_shared<Peek>();
            m_peeks.insert(key, peek);
            lookAt(key, peek, 0, RecordingHeader::kHeadBytes);
            return;
        }
        toEngine(key);
    }

    void lookAt(const QString &key, const std::shared_ptr<Peek> &peek, qint64 from, qint64 bytes)
    {
        const quint64 serial = ++m_serial;
        peek->serial = serial;
        peek->laterAt = peek->head.isNull() ? -1 : from;
        // Told on a later turn of the loop, also when the look answers at once.
        peek->look = peeker()(QUrl(key, QUrl::StrictMode), from, bytes, [this, key, serial](RecordingBytes got) {
            QMetaObject::invokeMethod(
                this, [this, key, serial, got = std::move(got)] { looked(key, serial, got); }, Qt::QueuedConnection);
        });
    }

    void looked(const QString &key, quint64 serial, const RecordingBytes &got)
    {
        const std::shared_ptr<Peek> peek = m_peeks.value(key);
        if (!peek || peek->serial != serial)
            return; // taken back, or another look's
        using Kind = RecordingHeader::Reading::Kind;
        switch (got.outcome) {
        case RecordingBytes::Outcome::refused:
            m_peeks.remove(key);
            tellAll(key, 0, true);
            return;
        case RecordingBytes::Outcome::failed:
            m_peeks.remove(key);
            toEngine(key);
            return;
        case RecordingBytes::Outcome::bytes: break;
        }
        RecordingHeader::Reading r;
        if (peek->laterAt < 0) {
            peek->head = got.bytes;
            peek->total = got.total;
            r = RecordingHeader::lengthOf(peek->head, peek->total);
        } else {
            r = RecordingHeader::lengthOf(peek->head, peek->total, got.bytes, peek->laterAt);
        }
        if (r.kind == Kind::more && peek->laterAt < 0) {
            lookAt(key, peek, r.from, r.bytes);
            return;
        }
        m_peeks.remove(key);
        if (r.kind == Kind::length)
            told(key, r.ms);
        else
            toEngine(key);
    }

    // The header told the length.
    void told(const QString &key, qint64 length)
    {
        remember(key, length);
        // Told later: the asker may still be being made.
        QMetaObject::invokeMethod(this, [this, key, length] { tellAll(key, length, false); }, Qt::QueuedConnection);
    }

    void remember(const QString &key, qint64 length)
    {
        if (length <= 0)
            return;
        if (m_known.size() >= kKept)
            m_known.clear();
        m_known.insert(key, length);
    }

    void toEngine(const QString &key)
    {
        if (!m_askers.contains(key))
            return;
        m_queue << key;
        pump();
    }

    struct Read {
        QString key;
        std::shared_ptr<Engine> engine;
        QTimer bound;
        bool opened = false;
    };

    void pump()
    {
        while (int(m_reads.size()) < kAtOnce && !m_queue.isEmpty()) {
            const QString key = m_queue.takeFirst();
            if (!start(key)) // told later: the asker may still be being made
                QMetaObject::invokeMethod(this, [this, key] { tellAll(key, 0, false); }, Qt::QueuedConnection);
        }
        g_busy = int(m_reads.size() + m_queue.size());
    }

    bool start(const QString &key)
    {
        const QUrl url(key, QUrl::StrictMode);
        const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
        if (!web && !url.isLocalFile())
            return false;
        const Mpv::Functions *mpv = Mpv::functions();
        if (!mpv)
            return false;
        if (const char *numeric = std::setlocale(LC_NUMERIC, nullptr); !numeric || std::strcmp(numeric, "C") != 0)
            std::setlocale(LC_NUMERIC, "C");
        mpv_handle *handle = mpv->create();
        if (!handle)
            return false;
        const auto set = [&](const char *name, const QByteArray &value) {
            if (mpv->setOptionString(handle, name, value.constData()) < 0)
                qWarning() << "[media] length reader: option refused:" << name;
        };
        // The players' own safety: an https recording's transfers go through
        // a relay of its own, so one that a redirect sends on to plain http
        // is never asked for there.
        std::unique_ptr<MediaRelay> relay;
        const QByteArray whitelist = MediaEngine::setSafety(mpv, handle, url, {}, &relay, "[media] length reader:");
        if (whitelist.isEmpty()) {
            mpv->terminateDestroy(handle);
            return false;
        }
        set("network-timeout", QByteArray::number(std::max(1, g_readLimit / 1000)));
        set("demuxer-lavf-o", whitelist);
        // Opened paused, nothing decoded for the screen or the speakers, and
        // no more read than opening it takes.
        set("idle", "yes");
        set("pause", "yes");
        set("vid", "no");
        set("sid", "no");
        set("vo", "null");
        set("ao", "null");
        set("audio-display", "no");
        set("cache", "no");
        set("demuxer-max-bytes", "1MiB");
        set("demuxer-max-back-bytes", "0");
        set("hwdec", "no");
        set("sub-auto", "no");
        set("audio-file-auto", "no");
        ++g_enginesStarted;
        if (mpv->initialize(handle) < 0) {
            mpv->terminateDestroy(handle);
            return false;
        }
        mpv->observeProperty(handle, kDuration, "duration", MPV_FORMAT_DOUBLE);
        auto read = std::make_unique<Read>();
        read->key = key;
        read->engine = std::make_shared<Engine>();
        read->engine->mpv = mpv;
        read->engine->handle = handle;
        read->engine->relay = std::move(relay);
        read->engine->target = this;
        Read *raw = read.get();
        read->bound.setSingleShot(true);
        connect(&read->bound, &QTimer::timeout, this, [this, raw] { finish(raw, 0, true, false); });
        read->bound.start(g_readLimit.load());
        m_reads.push_back(std::move(read));
        mpv->setWakeupCallback(handle, &onWakeup, raw->engine.get());
        const QByteArray target = url.isLocalFile() ? url.toLocalFile().toLocal8Bit() : url.toEncoded();
        const char *args[] = {"loadfile", target.constData(), nullptr};
        mpv->commandAsync(handle, 0, args);
        return true;
    }

    Read *readOf(Engine *engine) const
    {
        for (const auto &read : m_reads)
            if (read->engine.get() == engine)
                return read.get();
        return nullptr;
    }

    // The reading of `read` is over: its engine goes down, and the askers are
    // told (when `tell`) what it read.
    void finish(Read *read, qint64 length, bool tell, bool unreadable)
    {
        const auto at = std::find_if(m_reads.begin(), m_reads.end(), [read](const auto &r) { return r.get() == read; });
        if (at == m_reads.end())
            return;
        std::unique_ptr<Read> done = std::move(*at);
        m_reads.erase(at);
        done->bound.stop();
        g_busy = int(m_reads.size() + m_queue.size());
        tearDown(std::move(done->engine));
        if (tell) {
            remember(done->key, length);
            tellAll(done->key, length, unreadable);
        }
        pump();
    }

    void tellAll(const QString &key, qint64 length, bool unreadable)
    {
        const QList<RecordingLength *> askers = m_askers.take(key);
        for (RecordingLength *asker : askers)
            asker->tell(length, unreadable);
    }

    QHash<QString, qint64> m_known;
    QHash<QString, std::shared_ptr<Peek>> m_peeks;
    quint64 m_serial = 0;
    QHash<QString, QList<RecordingLength *>> m_askers;
    QStringList m_queue;
    std::vector<std::unique_ptr<Read>> m_reads;
};

void LengthReaders::drain(Engine *engine)
{
    Read *read = readOf(engine);
    if (!read)
        return;
    {
        std::lock_guard guard(engine->lock);
        engine->posted = false;
    }
    while ((read = readOf(engine))) {
        mpv_event *event = engine->mpv->waitEvent(engine->handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            return;
        switch (event->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto *p = static_cast<const mpv_event_property *>(event->data);
            if (event->reply_userdata == kDuration && p->format == MPV_FORMAT_DOUBLE && p->data)
                if (const qint64 length = toMs(*static_cast<const double *>(p->data)); length > 0)
                    finish(read, length, true, false);
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            // Open, and no length yet: a stream that tells none (it never ends).
            if (!read->opened) {
                read->opened = true;
                read->bound.start(std::min(kAfterOpenMs, g_readLimit.load()));
            }
            break;
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<const mpv_event_end_file *>(event->data);
            finish(read, 0, true, end->reason == MPV_END_FILE_REASON_ERROR);
            break;
        }
        default: break;
        }
    }
}

namespace {
void drainPosted(Engine *engine)
{
    LengthReaders::instance().drain(engine);
}
} // namespace

RecordingLength::RecordingLength(const QUrl &url, QObject *parent) : QObject(parent), m_url(url)
{
    LengthReaders::instance().ask(this);
}

RecordingLength::~RecordingLength()
{
    if (!m_done)
        LengthReaders::instance().forget(this);
}

void RecordingLength::tell(qint64 length, bool unreadable)
{
    if (m_done)
        return;
    m_done = true;
    m_length = length;
    m_unreadable = unreadable;
    emit finished(length);
}

int RecordingLength::reading()
{
    return LengthReaders::instance().reading();
}

int RecordingLength::waiting()
{
    return LengthReaders::instance().waiting();
}

int RecordingLength::enginesStarted()
{
    return g_enginesStarted;
}

void RecordingLength::setPeeker(Peeker p)
{
    peeker() = std::move(p);
}

void RecordingLength::setReadLimit(int ms)
{
    g_readLimit = std::max(1, ms);
}

} // namespace Platform
