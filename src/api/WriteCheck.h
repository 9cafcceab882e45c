#pragma once

// A write whose answer never came. When the request went out and the
// connection then timed out, closed or cut the answer short, the service may
// well have stored the write: its outcome is unknown, not failed. Such a write
// is checked by reloading what it changes; it counts as sent when the new item
// is there, and only when it is not does the user get the failure (and a
// resend). A check that cannot reach the server proves nothing: the outcome
// stays unknown and the check is tried again, a few seconds later at first,
// then every 30 s, until the server answers it; a check the service refuses
// with a 401 ends there, its outcome still unknown.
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
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace Api {

// Shown while a write whose answer never came is being checked.
inline const QString kUnconfirmedText = QStringLiteral("Не удалось подтвердить отправку — проверяем…");

// Shown when a write's check ended because the service turned the sign-in
// away (401): nothing can be read back until the user signs in again. It
// holds "401" as every text of a refused sign-in does.
inline const QString kSignedOutCheckText = QStringLiteral(
    "Неизвестно, сохранилось ли: сервер не принял вход (401), и проверить не удалось. "
    "Выйдите и войдите снова, затем посмотрите, есть ли это изменение там, где оно должно появиться, "
    "прежде чем повторять.");

// A write refused for its size (413): by a web server's body limit in front
// of the service (these words), or by the service in its own words.
inline const QString kTooLargeText = QStringLiteral("Сообщение или файл слишком велики для сервера");
bool tooLarge(const std::exception &failure);

// The failure leaves the outcome of a write unknown: a time-out, the
// connection closed or cut short after the request was sent, a status of
// success whose body cannot be read, or a gateway's status (502, 503, 504,
// 520-524) in place of the service's answer. A refused connection, an unknown
// host, the service's own error status or a cancel are plain failures.
bool outcomeUnknown(const std::exception &failure);

struct WriteEntry;

// The copy a write adds to a list on the service (a message, a comment, a
// note, a task, a payment, a report). Texts repeat: the same words may be
// written twice in a row, and the first copy may show up late. So a write
// whose answer never came is found only by a copy that was not there before
// it was sent: not one the list showed then, not one another write of this
// session was confirmed or found by, and not one that a write still under
// way (sent earlier, or sent since) may turn out to own.
//
//     Api::WriteCopy copy(QStringLiteral("dialog:") + id, text, idsShownNow);
//     auto confirming = Api::confirmWrite(this, send(...), copy,
//                                         [copy, ...] { return check(copy, ...); }, ...);
//
// and the check reloads the list and asks `copy.find(idsOfTheMatchingCopies)`.
class WriteCopy {
public:
    WriteCopy() = default; // nothing to look for
    // `list` names the list on the service, `text` what the write puts there
    // (the key it is matched by); `known`: the ids of the matching copies the
    // list held, as far as this client knew, before the write was sent.
    WriteCopy(const QString &list, const QString &text, QSet<QString> known);
    // A list whose copies have no lasting ids: `known` is how many matching
    // copies it held before the write was sent; find() then gets a count.
    static WriteCopy counted(const QString &list, const QString &text, int known);

    bool isNull() const { return !m_entry; }
    // `copies`: the ids of the matching copies the reloaded list holds,
    // oldest first as far as the list tells. True when one of them is this
    // write's: it is then taken, and no other write is found by it. Throws
    // (as checkUnanswered()) while a write still under way may own the only
    // new copy: the check is tried again once that write is settled.
    bool find(const QList<QString> &copies) const;
    bool find(int count) const; // the counted form

    // A list of the service read while the write is under way, being checked
    // or answered: `copies` as for find(). True when one of them is this
    // write's own copy by the same rule (a copy that a write still under way
    // may own is nobody's yet). The write and that copy are then one: the
    // write counts as stored whatever its answer later says (a failure or no
    // answer included), and a check of it ends at once, found.
    bool listedIn(const QList<QString> &copies) const;
    // listedIn() found its copy.
    bool listed() const;
    // The id of the copy this write was found or listed by (empty until then).
    QString foundCopy() const;

private:
    friend class WriteCopyUse;
    std::shared_ptr<WriteEntry> m_entry;
};

struct WriteResult {
    bool sent = false;            // the service has the write: it answered, or the check found it
    bool checked = false;         // the outcome was unknown and the check ran (it reloaded)
    bool foundByCheck = false;    // sent, known only from the check after an unknown outcome
    bool listed = false;          // sent, and a list read before the answer (or the check's) showed its copy
    QString error;                // not sent: the write's own failure text
    bool unknown = false;         // not known to be sent, nor known not to be: the outcome was unknown and
                                  // nothing could check it (no `verify`, its context went first, or the
                                  // check was refused: `signedOut`)
    bool signedOut = false;       // the service turned the sign-in away (401): the write's own answer (not
                                  // sent, `error` its words) or the check's read (`unknown`, `error` is
                                  // kSignedOutCheckText)
    bool tooLarge = false;        // not sent: refused for its size (413), `error` says so
    QString writeFailure;         // the write's own failure, also where `error` says more (a check refused)

    // The text a screen shows for a write that did not go through, where it
    // puts `prefix` ("Не удалось отправить …: ") in front of a failure: an
    // unknown outcome is no failure and carries only its own words.
    QString failureText(const QString &prefix) const { return unknown ? error : prefix + error; }
};

// Awaits `write`. A failure with an unknown outcome calls `checking` (the UI
// says kUnconfirmedText), then awaits `verify`, which reloads what the write
// changes and tells whether the write is there. Found counts as sent; not
// found gives the write's own failure. Without a `verify` (the service offers
// no way to read the write back) an unknown outcome stays unknown: the result
// says so, and the caller tells the user what may have happened. A `verify` that could not get the
// server's answer throws (see checkUnanswered()): the outcome is still
// unknown and `verify` runs again after a wait (recheckDelayMs), or at once
// on recheckWrites(). A try during which the service turned a token away
// (a 401) ends the check: the outcome stays unknown (`signedOut`). Once
// `context` is gone nothing is called any more and the result is the failure.
QCoro::Task<WriteResult> confirmWrite(QObject *context, QCoro::Task<void> write,
                                      std::function<QCoro::Task<bool>()> verify,
                                      std::function<void()> checking = {});
// The same for a write that adds `copy`: while the write is under way and
// after it is settled, the copy's list knows of it (see WriteCopy).
QCoro::Task<WriteResult> confirmWrite(QObject *context, QCoro::Task<void> write, WriteCopy copy,
                                      std::function<QCoro::Task<bool>()> verify,
                                      std::function<void()> checking = {});
// Checks again a write of `copy` whose outcome was left unknown (its check
// was refused with a 401, or its context went), e.g. once the same account
// has signed in again: as confirmWrite() from its check on, `error` being
// the write's own failure for when the check finds it not stored.
QCoro::Task<WriteResult> recheckWrite(QObject *context, WriteCopy copy, QString error,
                                      std::function<QCoro::Task<bool>()> verify,
                                      std::function<void()> checking = {});

// Thrown by a write's check when the reload it needs did not get the
// server's answer.
[[noreturn]] void checkUnanswered();

// Forgets the writes of this session that WriteCopy keeps (at sign-out;
// between tests). Writes under way stay.
void forgetWrites();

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
// The time a reloaded list gives an item (invalid: none) is no earlier than a
// little before a write started at `startedAt`: it may be that write's.
bool madeSince(const QDateTime &startedAt, const QDateTime &madeAt);

// Tests only: every request's idle time-out and every wait before a check
// is tried again are at most `ms` (0: no cap).
void setTimeoutCapForTests(int ms);
// Tests only: a check that could not reach the server is tried again only
// on recheckWrites(), never after a wait.
void holdRechecksForTests(bool hold);
// The idle time-out a request asking for `ms` gets.
int effectiveTimeout(int ms);

} // namespace Api
