#pragma once

// One player of a recording or a video, on libmpv: it reads http and https
// itself (certificates verified), buffers, decodes and plays the sound. Each
// load gets an engine of its own (MediaEngine); the one before goes down on a
// worker thread, so neither a load nor a teardown ever waits on a transfer,
// and nothing the old engine still reports reaches the player.
//
// States: loading until the stream opened, then playing, paused or buffering
// (paused for its cache, resuming where it was), ended at the end (the last
// frame kept: a seek shows the frame sought), failed with a Russian reason,
// at any time. A player fails only for its own stream: its own engine's
// events (the end of its file with an error, an end short of its length, no
// data within stallLimit()), never for a line of FFmpeg's log, which goes to
// one engine of the process whichever stream it is about; a fault the
// engine recovered from (a transfer cut once and fetched again) is none.
// What a failure was about is told by a look at the stream from above
// (setLooker): small, bounded in bytes and time, and cancelled with the load.
// An https address is looked at before its engine asks anything (loading
// meanwhile): one whose redirects leave https fails with the look's words;
// a part of an https stream that a redirect sends on to plain http is never
// asked for there (the engine's relay refuses it) and fails the stream.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Platform {

namespace MediaEngine {
struct Instance;
}
struct MediaQuestion;
struct MediaAnswer;
class MediaLook;

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    enum class Kind { video, audio };
    enum class State { idle, loading, playing, paused, buffering, ended, failed };
    // What a failure was about; the text says it in Russian.
    enum class Fault { none, tls, http, closed, timeout, format, other };

    explicit MediaPlayer(Kind kind, QObject *parent = nullptr);
    ~MediaPlayer() override;

    Kind kind() const { return m_kind; }
    // Opens `url` (http, https or a local file) on a new engine; it plays as
    // soon as it can, unless paused first. `from` (ms) starts it there.
    void load(const QUrl &url, qint64 from = 0);
    // Loads the same address again (after a failure), from `from`.
    void reload(qint64 from = 0);
    // Lets go of the stream: idle, its engine going down off this thread.
    void unload();

    void play();
    void pause();
    // Plays from `position` (ms); at the end it shows the frame there.
    void seek(qint64 position);
    // 0..1 as the user sees it; the engine's own scale is cubic.
    void setVolume(double volume);
    double volume() const { return m_volume; }
    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }

    const QUrl &source() const { return m_source; }
    State state() const { return m_state; }
    // The user's own pause (also while buffering or at the end).
    bool pausedByUser() const { return m_pause; }
    bool isPlaying() const { return m_state == State::playing || m_state == State::buffering; }
    // Whether the stream opened (it had something to play).
    bool loaded() const { return m_loaded; }
    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    Fault fault() const { return m_fault; }
    const QString &failureText() const { return m_failure; }

    // Video: the size the frames are drawn at (device pixels); the frames
    // come at the video's shape fitted into it.
    void setFrameSize(QSize size);
    // The video's own shape (display size), empty until known.
    QSize videoSize() const { return m_videoSize; }
    // The newest frame rendered (null before the first).
    QImage frame() const { return m_frame; }
    // Frames rendered since the load.
    quint64 framesRendered() const { return m_frames; }

    // How long a playing stream may wait for its data before it fails
    // (60 s; tests make it shorter); a load waits at most 20 s of it.
    static int stallLimit();
    static void setStallLimit(int ms);
    // A certificate authority trusted beside the system's (tests trust their own).
    static void setCaFile(const QString &path);
    static QString caFile();
    // Engines still going down (a length reader's too); waits at most `ms` for them (at exit).
    static int pendingTeardowns();
    static bool waitForTeardowns(int ms);
    // Whether any player was made in this process (libmpv mapped).
    static bool engineLoaded();

    // Who looks at a stream that stopped short, to tell why (set from above
    // the platform layer, once, before the first player). Without one a
    // failure is told in the engine's own terms.
    using Looker = std::function<std::unique_ptr<MediaLook>(const MediaQuestion &, std::function<void(MediaAnswer)>)>;
    static void setLooker(Looker looker);
    // What a load may read in its looks, in all (bytes).
    static constexpr qint64 kLookBudget = 1 << 20;

signals:
    void stateChanged(Platform::MediaPlayer::State state);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
    void mutedChanged(bool muted);
    void videoSizeChanged(QSize size);
    // A new frame() is there.
    void frameReady();
    // The stream failed (state() is failed, failureText() says why).
    void failed(const QString &text);
    // A seek was asked for and has been done (the frame there shown).
    void seekDone();

private:
    enum class Moment { start, open, loaded, stall, end, hole };
    // Starts the engine on m_source (from m_startFrom).
    void begin();
    // The address names an HLS playlist (.m3u8 over the web).
    bool playlistAddress() const;
    void drain(MediaEngine::Instance *from);
    void refused(MediaEngine::Instance *from);
    void takeFrame(MediaEngine::Instance *from);
    void handleEvent(void *event);
    void fail(Fault fault, const QString &text);
    // Asks the looker about the stream (one look at a time). At the open
    // and the end the engine goes and the player waits for the answer.
    // `ended`: the engine ended the stream (not the open limit).
    void ask(Moment moment, bool unreadable, bool ended = true);
    // A jump ahead from `from` to `to` (ms) the engine played over.
    void jumped(qint64 from, qint64 to);
    void answered(quint64 generation, const MediaAnswer &answer);
    void told(const MediaAnswer &answer);
    void lookLater();
    void settle();
    void endReached();
    // A video whose track never gave a picture (none decoded, no size).
    bool pictureless() const;
    void setPosition(qint64 position);
    void setDuration(qint64 duration);
    void armWatchdog();
    void retire();

    Kind m_kind;
    std::shared_ptr<MediaEngine::Instance> m_engine;
    QUrl m_source;
    State m_state = State::idle;
    Fault m_fault = Fault::none;
    QString m_failure;
    bool m_loaded = false;
    bool m_pause = false;
    bool m_cachePaused = false;
    bool m_frozen = false; // playing, its position standing still
    qint64 m_reached = -1; // the furthest position since the load or the seek
    qint64 m_engineAt = -1; // the engine's last position, since the load or the seek
    double m_fps = 0;       // the video's frame rate, as its container says
    bool m_videoTrack = false; // the stream has a video track (a cover picture aside)
    bool m_drained = true;  // the engine's events are all read
    bool m_endHeld = false; // an end waits for them
    // A jump ahead in the stream's own time that the engine played over (a
    // part it passed over), waiting for the look under way to end.
    std::optional<std::pair<qint64, qint64>> m_hole;
    QTimer m_progress;
    bool m_eof = false;
    bool m_seeking = false;
    bool m_seekAsked = false;
    double m_volume = 1.0;
    bool m_muted = false;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    QSize m_videoSize;
    QSize m_frameSize;
    QImage m_frame;
    quint64 m_frames = 0;
    quint64 m_generation = 0; // of the load, for an answer that comes late
    bool m_hls = false;       // the stream is an HLS playlist
    bool m_checked = false;   // its playlist's entries were looked at
    qint64 m_fileSize = -1;
    qint64 m_cacheEnd = 0;    // where the demuxer's data ends (ms)
    // The look under way, and the moment it is about.
    std::unique_ptr<MediaLook> m_look;
    Moment m_lookMoment = Moment::open;
    bool m_lookUnreadable = false;
    bool m_lookEnded = false;
    bool m_explaining = false; // the stream stopped; the player waits for the look
    bool m_vetting = false;    // an https address: the engine waits for the look at it
    qint64 m_startFrom = 0;    // where the engine starts (ms)
    qint64 m_budget = kLookBudget;
    int m_lookDelay = 2000; // before a stall is looked at again (ms)
    QTimer m_lookTimer;
    QTimer m_watchdog;
};

// A failure, in the words shown.
struct MediaFailure {
    MediaPlayer::Fault fault = MediaPlayer::Fault::none;
    QString text;
};

// What a player asks a look about.
struct MediaQuestion {
    enum class Moment {
        start,  // before the engine asks for a file: does its address answer,
                // its redirects staying where the player may go?
        open,   // the stream did not open (ended, or not within the open limit)
        loaded, // it opens (a playlist's address) or opened (an HLS stream):
                // are its playlist's entries all allowed, and does it not name itself?
        stall,  // it waits for its data
        end,    // its data ended short of its length
        hole,   // it played over a stretch of its time, from `at` to `to`:
                // is a part there refused, or failing?
    };
    QUrl url;
    Moment moment = Moment::open;
    bool video = true;
    bool unreadable = false; // the engine could not read what it got
    qint64 at = 0;           // where its data ends (ms); a hole's start
    qint64 to = 0;           // a hole's end (ms)
    qint64 duration = 0;     // ms, 0 unknown
    qint64 fileSize = -1;    // bytes, for a stream that is one file
    qint64 budget = 0;       // bytes the look may read
    int deadlineMs = 10000;  // for the whole look
};

struct MediaAnswer {
    MediaFailure failure;    // none: every part looked at answered
    bool timedOut = false;   // a part did not answer within the deadline
    qint64 bytesRead = 0;
};

// A look under way; destroying it cancels it, and it answers no more.
class MediaLook {
public:
    virtual ~MediaLook() = default;
};

} // namespace Platform
