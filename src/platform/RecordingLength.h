#pragma once

// A recording's length, read without a player: a short-lived engine opens
// the recording paused, without sound or picture, and goes down (on a worker
// thread) as soon as it knows the length, or after a bound. At most two read
// at a time; the others wait their turn, and an address read once is known
// from then on without an engine.

#include <QObject>
#include <QString>
#include <QUrl>

namespace Platform {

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
