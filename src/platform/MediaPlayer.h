#pragma once

// One player of a recording or a video, on libmpv: it reads http and https
// itself (certificates verified), buffers, decodes and plays the sound. Each
// load gets an engine of its own; the one before goes down on a worker
// thread, so neither a load nor a teardown ever waits on a transfer, and
// nothing the old engine still reports reaches the player.
//
// Its events come through a wakeup callback posted to the GUI thread, read
// there without waiting. A video player's frames are rendered by a worker
// thread at the size they are drawn (setFrameSize) and handed over as
// images; the GUI thread only draws the newest.
//
// States: loading until the stream opened, then playing, paused or buffering
// (paused for its cache, resuming where it was), ended at the end (the last
// frame kept: a seek shows the frame sought), failed with a Russian reason,
// at any time. A stall of a playing stream that lasts stallLimit() fails
// with "Видео не отвечает. Попробуйте ещё раз."; an HLS segment that breaks
// (cut, refused) is asked for again by the engine, never skipped, so it
// stalls: the program then fetches the segments where it stalled itself,
// and a failure of theirs is the reason shown at once. A stream that has not opened
// after 20 s (or that failed) is asked for by the program's own transfer,
// whose failure, in the program's words, is the reason shown.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace Platform {

namespace MediaEngine {
struct Instance;
}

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
    friend struct MediaEngine::Instance;
    void drain(MediaEngine::Instance *from);
    void takeFrame(MediaEngine::Instance *from);
    void handleEvent(void *event);
    void fail(Fault fault, const QString &text);
    // The engine failed the stream without saying why (it tells the cause
    // only in FFmpeg's log, which goes to one engine of the process): the
    // program's own transfer of the address tells it.
    void explain(bool formatError);
    void explained(quint64 generation, std::optional<QString> transfer, bool formatError);
    // An HLS stream stalled: the segments where it stands, fetched by the
    // program, tell whether one of them is broken (the engine only retries it).
    void probeSegments();
    void probed(quint64 generation, std::optional<QString> transfer);
    void settle();
    void endReached();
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
    QStringList m_log; // the engine's warnings since the load (never shown: they hold addresses)
    quint64 m_generation = 0; // of the load, for an explanation that comes late
    bool m_explaining = false;
    bool m_hls = false; // the stream is an HLS playlist
    bool m_probing = false;
    int m_probeDelay = 2000; // before the segments are looked at again (ms)
    qint64 m_cacheEnd = 0; // where the demuxer's data ends (ms)
    QTimer m_watchdog;
};

// What a failed stream's warnings tell, in the words shown (pure: tested alone).
struct MediaFailure {
    MediaPlayer::Fault fault = MediaPlayer::Fault::none;
    QString text;
};
// `formatError`: the engine said it knows no such format.
MediaFailure describeMediaFailure(const QStringList &warnings, bool formatError, bool video);
// A warning that says a transfer broke while it played (a cut, a segment refused).
std::optional<MediaFailure> transferFault(const QString &warning);
// The fault a transfer's failure text (the program's own words) names.
MediaPlayer::Fault faultOfTransferText(const QString &text);

} // namespace Platform
