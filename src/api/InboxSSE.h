#pragma once

// The inbox's live event stream: one long-lived server-sent-events request
// that says "something changed" so the owner reloads. Reconnects 3 seconds
// after every end or failure until stopped. Every failure is silent.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class QNetworkReply;

namespace Inbox {

// Splits a byte stream into lines ending at LF, CR or CR LF, also when the
// CR and the LF arrive in different chunks. A line longer than the cap is
// refused: feed() then returns false and the splitter must be reset.
class LineSplitter {
public:
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;

    explicit LineSplitter(qsizetype maxLineBytes = kMaxLineBytes) : m_max(maxLineBytes) {}

    template<typename F>
    bool feed(const QByteArray &chunk, F &&onLine)
    {
        const char *p = chunk.constData();
        const char *const end = p + chunk.size();
        while (p < end) {
            if (m_afterCR) {
                m_afterCR = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            const char *stop = p;
            while (stop < end && *stop != '\n' && *stop != '\r')
                ++stop;
            if (m_line.size() + (stop - p) > m_max) {
                m_overflow = true;
                m_line.clear();
                return false;
            }
            m_line.append(p, stop - p);
            if (stop == end)
                break;
            m_afterCR = (*stop == '\r');
            p = stop + 1;
            const QByteArray line = m_line;
            m_line.clear();
            onLine(line);
        }
        return true;
    }
    // The text after the last line end, handed out when the stream ends.
    template<typename F>
    void finish(F &&onLine)
    {
        if (!m_line.isEmpty() && !m_overflow) {
            const QByteArray line = m_line;
            m_line.clear();
            onLine(line);
        }
        m_afterCR = false;
    }
    void reset()
    {
        m_line.clear();
        m_afterCR = false;
        m_overflow = false;
    }
    bool overflowed() const { return m_overflow; }

private:
    QByteArray m_line;
    qsizetype m_max;
    bool m_afterCR = false;
    bool m_overflow = false;
};

struct SseEvent {
    std::optional<QString> threadId;
    std::optional<QString> reason;
};

// Reads one line of the stream: an accepted event, or nothing for anything else.
std::optional<SseEvent> parseEventLine(const QByteArray &line);

class InboxSSE : public QObject {
    Q_OBJECT
public:
    using EventHandler = std::function<void(std::optional<QString> threadId, std::optional<QString> reason)>;
    using StatusHandler = std::function<void(bool connected)>;

    static constexpr int kRetryDelayMs = 3000;
    static constexpr int kIdleTimeoutMs = 3600 * 1000;
    // An error answer's body is left unread: this much is buffered, and it
    // must end within the grace period.
    static constexpr qint64 kErrorBodyBytes = 64 * 1024;
    static constexpr int kErrorBodyGraceMs = 5000;

    explicit InboxSSE(QObject *parent = nullptr);
    ~InboxSSE() override;

    // Replaces any running stream with a new one for this token.
    void start(const QString &token, EventHandler onEvent, StatusHandler onStatus);
    // Ends the stream; reports a last onStatus(false) when a connection was open.
    void stop();
    bool running() const { return m_running; }

    void setRetryDelayMs(int ms) { m_retryDelayMs = ms; } // tests

private:
    void connectOnce();
    void attemptEnded();
    void dropReply();
    void onMetaData();
    void onReadyRead();
    void onFinished();

    bool m_running = false;
    bool m_connected = false;
    quint64 m_generation = 0;
    QString m_token;
    EventHandler m_onEvent;
    StatusHandler m_onStatus;
    QPointer<QNetworkReply> m_reply;
    QTimer m_retry;
    LineSplitter m_lines;
    int m_retryDelayMs = kRetryDelayMs;
};

} // namespace Inbox
