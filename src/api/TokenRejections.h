#pragma once

// Where the service client reports that the service turned a token away.

#include <QObject>
#include <QString>

namespace Api {

// Every answer with status 401 to a call that carried a token is reported
// here once, from the event loop (never from inside the call that got it).
class TokenRejections : public QObject {
    Q_OBJECT
public:
    static TokenRejections &instance();
    // Queues rejected(token).
    void report(const QString &token);

Q_SIGNALS:
    void rejected(const QString &token);

private:
    TokenRejections() = default;
};

} // namespace Api
