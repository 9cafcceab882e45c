#pragma once

// Where the service client reports that the service turned a token away.

#include <QObject>
#include <QString>
#include <atomic>

namespace Api {

// Every answer with status 401 to a call that carried a token is reported
// here once, from the event loop (never from inside the call that got it).
class TokenRejections : public QObject {
    Q_OBJECT
public:
    static TokenRejections &instance();
    // Counts the rejection at once and queues rejected(token). Called on any
    // thread that sends.
    void report(const QString &token);
    // How many rejections were reported so far: one that changed while a call
    // ran tells that the service turned a token away meanwhile.
    quint64 reported() const { return m_reported.load(); }

Q_SIGNALS:
    void rejected(const QString &token);

private:
    TokenRejections() = default;
    std::atomic<quint64> m_reported{0};
};

} // namespace Api
