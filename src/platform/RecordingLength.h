#pragma once

// A recording's length, read without a player: first from its header, a
// few bytes of its start fetched by a look handed in from above (MP3, WAV:
// RecordingHeader), so no engine is started for it; for what its header
// does not tell, a short-lived engine opens the recording paused, without
// sound or picture, and goes down (on a worker thread) as soon as it knows
// the length, or after a bound. At most two engines read at a time; the
// others wait their turn, and an address read once is known from then on.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace Platform {

// What a look at some of a recording's bytes brought.
struct RecordingBytes {
    enum class Outcome {
        bytes,   // `bytes` from where they were asked (fewer at its end)
        refused, // the server answered with an error: the recording is not there
        failed,  // no answer to read (a transfer fault, a refused address)
    };
    Outcome outcome = Outcome::failed;
    QByteArray bytes;
    qint64 total = -1; // the whole recording's size, -1 when the answer told none
};
// A look under way; destroying it cancels it, and it answers no more.
class RecordingPeek {
public:
    virtual ~RecordingPeek() = default;
};

class RecordingLength : public QObject {
    Q_OBJECT
public:
    // Asks for the length of `url` (http, https or a local file). Deleting
    // the object takes the ask back: a reading nobody waits for any more
    // stops.
    explicit RecordingLength(const QUrl &url, QObject *parent = nullptr);
    ~RecordingLength() override;

    const QUrl &url() const { return m_url; }
    // The length in ms; 0 while unknown (or when it cannot be read).
    qint64 length() const { return m_length; }
    // Whether the reading is over (the length known or not).
    bool done() const { return m_done; }
    // The reading ended with the engine failing to open the recording (it
    // is not there, or not a recording).
    bool unreadable() const { return m_unreadable; }

    // Engines reading now (at most two), and asks waiting for one.
    static int reading();
    static int waiting();
    // How long one reading may take before it gives up (ms; tests make it shorter).
    static void setReadLimit(int ms);
    // Engines the readings started in this process.
    static int enginesStarted();
    // Who fetches `bytes` bytes of an http(s) recording from `from` on (set
    // from above, once, before the first reading); the answer may come at
    // once or later. Without one, every length is read by an engine.
    using Peeker = std::function<std::unique_ptr<RecordingPeek>(const QUrl &url, qint64 from, qint64 bytes,
                                                                std::function<void(RecordingBytes)> done)>;
    static void setPeeker(Peeker peeker);

signals:
    // The reading is over: the length (0 when it could not be read).
    void finished(qint64 length);

private:
    friend class LengthReaders;
    void tell(qint64 length, bool unreadable);

    QUrl m_url;
    qint64 m_length = 0;
    bool m_done = false;
    bool m_unreadable = false;
};

} // namespace Platform
