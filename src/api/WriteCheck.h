#pragma once

// A write whose answer never came. When the request went out and the
// connection then timed out, closed or cut the answer short, the service may
// well have stored the write: its outcome is unknown, not failed. Such a write
// is checked by reloading what it changes; it counts as sent when the new item
// is there, and only when it is not does the user get the failure (and a
// resend). A check that cannot reach the server proves nothing: the outcome
// stays unknown and the check is tried again, a few seconds later at first,
// then every 30 s, until the server answers it.
//
//     auto confirming = Api::confirmWrite(
//         this, Api::sendThing(...),
//         [self = QPointer(this), text] { return checkThing(self, text); },
//         [self = QPointer(this)] { if (self) self->setChecking(); });
//     const Api::WriteResult result = co_await std::move(confirming);
//
// The call is started into a variable and then awaited: written inside the
// co_await expression, its lambda temporaries corrupted the heap with g++ 12.
// The caller keeps its busy ticket across the whole call, so a second press
// while the outcome is being checked sends nothing; it calls recheckWrites(),
// so the check runs again at once instead of sending.

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>

namespace Api {

// Shown while a write whose answer never came is being checked.
inline const QString kUnconfirmedText = QStringLiteral("Не удалось подтвердить отправку — проверяем…");

// The failure leaves the outcome of a write unknown: a time-out, or the
// connection closed or cut short after the request was sent. A refused
// connection, an unknown host, an error status or a cancel are plain failures.
bool outcomeUnknown(const std::exception &failure);

struct WriteResult {
    bool sent = false;            // the service has the write: it answered, or the check found it
    bool checked = false;         // the outcome was unknown and the check ran (it reloaded)
    bool foundByCheck = false;    // sent, known only from the check after an unknown outcome
    QString error;                // not sent: the write's own failure text
};

// Awaits `write`. A failure with an unknown outcome calls `checking` (the UI
// says kUnconfirmedText), then awaits `verify`, which reloads what the write
// changes and tells whether the write is there. Found counts as sent; not
// found gives the write's own failure. A `verify` that could not get the
// server's answer throws (see checkUnanswered()): the outcome is still
// unknown and `verify` runs again after a wait (recheckDelayMs), or at once
// on recheckWrites(). Once `context` is gone nothing is called any more and
// the result is the failure.
QCoro::Task<WriteResult> confirmWrite(QObject *context, QCoro::Task<void> write,
                                      std::function<QCoro::Task<bool>()> verify,
                                      std::function<void()> checking = {});

// Thrown by a write's check when the reload it needs did not get the
// server's answer.
[[noreturn]] void checkUnanswered();

// Wakes every check waiting to be tried again (the user pressed the write
// again while its outcome is unknown).
void recheckWrites();

// The wait before the check's try number `attempt` (1, 2, ...) after the
// previous try could not reach the server: 2, 4, 8, 16 s, then 30 s.
int recheckDelayMs(int attempt);

// A text written just now by this user, as a reloaded list shows it: the same
// text (white space at both ends aside) and a time no earlier than a little
// before the write started (server and local clocks differ).
bool matchesRecentText(const QString &written, const QDateTime &startedAt, const QString &candidate,
                       const QDateTime &candidateAt);

// Tests only: every request's idle time-out and every wait before a check
// is tried again are at most `ms` (0: no cap).
void setTimeoutCapForTests(int ms);
// The idle time-out a request asking for `ms` gets.
int effectiveTimeout(int ms);

} // namespace Api
