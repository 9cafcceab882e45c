#include "api/WriteCheck.h"

#include "api/Api.h"
#include "api/Cancel.h"
#include "api/TokenRejections.h"
#include "base/Error.h"
#include "base/SignalWait.h"

#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <optional>

namespace Api {

namespace {
std::atomic<int> g_timeoutCap{0};
std::atomic<bool> g_rechecksHeld{false};
constexpr qint64 kClockSlackSecs = 300;

// Emits when the user asks for a write whose outcome is unknown again.
class Rechecks final : public QObject {
    Q_OBJECT
public:
    static Rechecks &instance()
    {
        static Rechecks *rechecks = new Rechecks();
        return *rechecks;
    }
signals:
    void now();
};

class CheckUnanswered final : public Lumera::Error {
public:
    CheckUnanswered() : Lumera::Error(QStringLiteral("Сервер не ответил на проверку")) {}
};

QCoro::Task<void> waitBeforeRecheck(int attempt)
{
    const std::chrono::milliseconds wait = g_rechecksHeld.load() ? std::chrono::hours(24)
                                                                 : std::chrono::milliseconds(recheckDelayMs(attempt));
    co_await Lumera::nextSignal(&Rechecks::instance(), &Rechecks::now, wait);
}

// The writes of this session that add copies, per list and text, in the
// order they were sent: those under way, those being checked, and the last
// ones that were stored (with the copy each was found or confirmed by, once
// known). Lost writes leave.
struct Ledger {
    QHash<QString, QList<std::shared_ptr<WriteEntry>>> lists;
    quint64 sent = 0;
};

Ledger &ledger()
{
    static Ledger *l = new Ledger();
    return *l;
}

// Stored writes kept per list and text: enough for any run of writes whose
// copies a reload can still show.
constexpr qsizetype kKeptStored = 64;

QString countedId(int n)
{
    return QLatin1Char('#') + QString::number(n);
}
} // namespace

struct WriteEntry {
    enum class State { unsent, sending, checking, stored };
    QString key;
    QSet<QString> known;
    State state = State::unsent;
    quint64 sent = 0;
    QString copy;        // the copy it was confirmed or found by, once known
    bool listed = false; // a list showed that copy before the write was settled
};

namespace {
enum class Claim { mine, nobodys, undecided };

// Which of `copies` (ids of the copies with the write's text in a list just
// read) is `self`'s own: one that was not there before it was sent, that no
// other write of this session owns, and that no write still under way may
// turn out to own. Undecided while such a write may own the only new copy.
Claim claim(WriteEntry &self, const QList<QString> &copies)
{
    QList<QString> pool;
    for (const QString &id : copies)
        if (!pool.contains(id))
            pool.append(id);
    const QList<std::shared_ptr<WriteEntry>> others = ledger().lists.value(self.key);
    using State = WriteEntry::State;
    for (const auto &other : others)
        if (other.get() != &self && !other->copy.isEmpty() && (other->state == State::stored || other->listed))
            pool.removeOne(other->copy);
    // A write already one with its copy stays so.
    if (!self.copy.isEmpty() && (self.listed || self.state == State::stored))
        return pool.contains(self.copy) ? Claim::mine : Claim::nobodys;
    // Another write's copy: one it did not know of, rather one this write
    // knew of too (then this write's chances stay whole).
    const auto takeFor = [&](const WriteEntry &other) -> std::optional<QString> {
        std::optional<QString> anyNew;
        for (const QString &id : std::as_const(pool)) {
            if (other.known.contains(id))
                continue;
            if (self.known.contains(id))
                return id;
            if (!anyNew)
                anyNew = id;
        }
        return anyNew;
    };
    // Stored writes whose copy is not known yet take theirs first ...
    for (const auto &other : others) {
        if (other.get() == &self || other->state != State::stored || !other->copy.isEmpty())
            continue;
        if (const auto id = takeFor(*other)) {
            other->copy = *id;
            pool.removeOne(*id);
        }
    }
    // ... then writes still under way may own one; of two checks the one
    // sent first goes first.
    bool mayBeAnothers = false;
    for (const auto &other : others) {
        if (other.get() == &self || other->listed)
            continue;
        const bool unsettled = other->state == State::sending
            || (other->state == State::checking && (self.state == State::unsent || other->sent < self.sent));
        if (!unsettled)
            continue;
        if (const auto id = takeFor(*other)) {
            pool.removeOne(*id);
            mayBeAnothers = mayBeAnothers || !self.known.contains(*id);
        }
    }
    for (const QString &id : std::as_const(pool)) {
        if (!self.known.contains(id)) {
            self.copy = id;
            return Claim::mine;
        }
    }
    return mayBeAnothers ? Claim::undecided : Claim::nobodys;
}
} // namespace

WriteCopy::WriteCopy(const QString &list, const QString &text, QSet<QString> known)
    : m_entry(std::make_shared<WriteEntry>())
{
    m_entry->key = list + QLatin1Char('\n') + text.trimmed();
    m_entry->known = std::move(known);
}

WriteCopy WriteCopy::counted(const QString &list, const QString &text, int known)
{
    QSet<QString> ids;
    for (int n = 1; n <= known; ++n)
        ids.insert(countedId(n));
    return WriteCopy(list, text, std::move(ids));
}

bool WriteCopy::find(int count) const
{
    QList<QString> ids;
    for (int n = 1; n <= count; ++n)
        ids.append(countedId(n));
    return find(ids);
}

bool WriteCopy::find(const QList<QString> &copies) const
{
    if (!m_entry)
        return !copies.isEmpty();
    switch (claim(*m_entry, copies)) {
    case Claim::mine:
        return true;
    case Claim::nobodys:
        return false;
    case Claim::undecided:
        break;
    }
    checkUnanswered(); // asked again once that write is settled
}

bool WriteCopy::listedIn(const QList<QString> &copies) const
{
    if (!m_entry || m_entry->state == WriteEntry::State::unsent)
        return false; // a write not under way (lost, or not sent yet) owns nothing
    WriteEntry &self = *m_entry;
    if (claim(self, copies) != Claim::mine)
        return false;
    if (self.state != WriteEntry::State::stored && !self.listed) {
        self.listed = true;
        // A check waiting to be tried again ends now (later, not from inside
        // the list's arrival).
        if (self.state == WriteEntry::State::checking)
            QMetaObject::invokeMethod(&Rechecks::instance(), &recheckWrites, Qt::QueuedConnection);
    }
    return true;
}

bool WriteCopy::listed() const
{
    return m_entry && m_entry->listed;
}

QString WriteCopy::foundCopy() const
{
    return m_entry ? m_entry->copy : QString();
}

// A write's place in the ledger for as long as confirmWrite() runs: it is
// under way, then checked, then stored or gone.
class WriteCopyUse {
public:
    explicit WriteCopyUse(const WriteCopy &copy)
        : m_entry(copy.m_entry)
    {
        if (!m_entry)
            return;
        auto &list = ledger().lists[m_entry->key];
        list.removeAll(m_entry);
        qsizetype stored = 0;
        for (const auto &e : std::as_const(list))
            stored += e->state == WriteEntry::State::stored ? 1 : 0;
        for (qsizetype i = 0; i < list.size() && stored > kKeptStored;) {
            if (list.at(i)->state == WriteEntry::State::stored) {
                list.removeAt(i);
                --stored;
            } else {
                ++i;
            }
        }
        m_entry->state = WriteEntry::State::sending;
        m_entry->sent = ++ledger().sent;
        m_entry->copy.clear();
        m_entry->listed = false;
        list.append(m_entry);
    }
    ~WriteCopyUse()
    {
        if (m_entry && m_entry->state != WriteEntry::State::stored)
            settle(false);
    }
    WriteCopyUse(const WriteCopyUse &) = delete;
    WriteCopyUse &operator=(const WriteCopyUse &) = delete;

    void checking()
    {
        if (m_entry)
            m_entry->state = WriteEntry::State::checking;
    }
    void settle(bool stored)
    {
        if (!m_entry || m_entry->state == WriteEntry::State::stored || m_entry->state == WriteEntry::State::unsent)
            return;
        auto it = ledger().lists.find(m_entry->key);
        if (stored) {
            m_entry->state = WriteEntry::State::stored;
        } else {
            m_entry->state = WriteEntry::State::unsent;
            m_entry->copy.clear();
            m_entry->listed = false;
            if (it != ledger().lists.end())
                it->removeAll(m_entry);
        }
        if (it == ledger().lists.end())
            return;
        // A check that waits for this write to settle runs again now.
        const bool waiting = std::any_of(it->cbegin(), it->cend(), [](const auto &e) {
            return e->state == WriteEntry::State::checking;
        });
        if (it->isEmpty())
            ledger().lists.erase(it);
        if (waiting) // later, not from inside the write that settles
            QMetaObject::invokeMethod(&Rechecks::instance(), &recheckWrites, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<WriteEntry> m_entry;
};

void checkUnanswered()
{
    throw CheckUnanswered();
}

void forgetWrites()
{
    auto &lists = ledger().lists;
    for (auto it = lists.begin(); it != lists.end();) {
        it->removeIf([](const std::shared_ptr<WriteEntry> &e) { return e->state == WriteEntry::State::stored; });
        it = it->isEmpty() ? lists.erase(it) : std::next(it);
    }
}

void recheckWrites()
{
    emit Rechecks::instance().now();
}

int recheckDelayMs(int attempt)
{
    const int ms = attempt >= 5 ? 30000 : 1000 << std::clamp(attempt, 1, 4);
    const int cap = g_timeoutCap.load();
    return cap > 0 ? std::min(ms, cap) : ms;
}

bool tooLarge(const std::exception &failure)
{
    const auto *refused = dynamic_cast<const ApiError *>(&failure);
    return refused && refused->status() == 413;
}

bool outcomeUnknown(const std::exception &failure)
{
    // A write reads its answer only after a status of success: the service
    // has the write, and a body that cannot be read is that answer lost on
    // the way (one without a length ends at its connection's close, so a
    // close before its end leaves it empty or half there).
    if (dynamic_cast<const Lumera::JsonError *>(&failure))
        return true;
    const auto *transport = dynamic_cast<const Lumera::TransportError *>(&failure);
    if (!transport || transport->canceled())
        return false;
    switch (transport->code()) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case Lumera::TransportError::kIncompleteAnswer:
    case Lumera::TransportError::kGatewayFailure:
        return true;
    default:
        return false;
    }
}

QCoro::Task<WriteResult> confirmWrite(QObject *context, QCoro::Task<void> write,
                                      std::function<QCoro::Task<bool>()> verify, std::function<void()> checking)
{
    return confirmWrite(context, std::move(write), WriteCopy(), std::move(verify), std::move(checking));
}

namespace {

// A list read meanwhile showed the write's copy: the service has it,
// whatever its failure said.
void takeAsListed(WriteCopyUse &use, WriteResult &result)
{
    use.settle(true);
    result.sent = true;
    result.listed = true;
    result.error.clear();
}

// The check of a write whose outcome is unknown, until the service answers
// it, a try is refused with a 401, or `alive` goes.
QCoro::Task<void> checkUntilAnswered(QPointer<QObject> alive, WriteCopyUse *use, WriteCopy copy,
                                     std::function<QCoro::Task<bool>()> verify, std::function<void()> checking,
                                     WriteResult *result)
{
    use->checking();
    if (checking)
        checking();
    result->checked = true;
    for (int attempt = 1;; ++attempt) {
        if (!alive) {
            result->unknown = true;
            co_return;
        }
        if (copy.listed()) {
            takeAsListed(*use, *result);
            result->foundByCheck = true;
            co_return;
        }
        std::optional<bool> found;
        const quint64 rejectedBefore = TokenRejections::instance().reported();
        try {
            auto checkingNow = verify();
            found = co_await std::move(checkingNow);
        } catch (const Cancelled &) {
            throw;
        } catch (const std::exception &) {
            // No answer from the server: the outcome is still unknown.
        }
        if (found && *found) {
            use->settle(true);
            result->sent = true;
            result->foundByCheck = true;
            result->listed = true;
            result->error.clear();
            co_return;
        }
        // The service turned the sign-in away while the check read: no later
        // try can read anything, and a read refused so proves nothing.
        if (TokenRejections::instance().reported() != rejectedBefore) {
            result->unknown = true;
            result->signedOut = true;
            result->error = kSignedOutCheckText;
            co_return;
        }
        if (found)
            co_return;
        auto waiting = waitBeforeRecheck(attempt);
        co_await std::move(waiting);
    }
}

} // namespace

QCoro::Task<WriteResult> confirmWrite(QObject *context, QCoro::Task<void> write, WriteCopy copy,
                                      std::function<QCoro::Task<bool>()> verify, std::function<void()> checking)
{
    QPointer<QObject> alive(context);
    WriteCopyUse use(copy);
    WriteResult result;
    bool unknown = false;
    try {
        co_await std::move(write);
        use.settle(true);
        result.sent = true;
        result.listed = copy.listed();
        co_return result;
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &e) {
        result.error = Lumera::describe(e);
        result.writeFailure = result.error;
        result.signedOut = refusesSignIn(e);
        result.tooLarge = tooLarge(e);
        unknown = outcomeUnknown(e);
    }
    if (copy.listed()) {
        takeAsListed(use, result);
        co_return result;
    }
    if (!unknown)
        co_return result;
    if (!alive || !verify) {
        result.unknown = true;
        co_return result;
    }
    auto checkingTask = checkUntilAnswered(alive, &use, copy, std::move(verify), std::move(checking), &result);
    co_await std::move(checkingTask);
    co_return result;
}

QCoro::Task<WriteResult> recheckWrite(QObject *context, WriteCopy copy, QString error,
                                      std::function<QCoro::Task<bool>()> verify, std::function<void()> checking)
{
    QPointer<QObject> alive(context);
    WriteCopyUse use(copy);
    WriteResult result;
    result.error = std::move(error);
    result.writeFailure = result.error;
    if (!alive || !verify) {
        result.unknown = true;
        co_return result;
    }
    auto checkingTask = checkUntilAnswered(alive, &use, copy, std::move(verify), std::move(checking), &result);
    co_await std::move(checkingTask);
    co_return result;
}

bool matchesRecentText(const QString &written, const QDateTime &startedAt, const QString &candidate,
                       const QDateTime &candidateAt)
{
    return candidate.trimmed() == written.trimmed() && madeSince(startedAt, candidateAt);
}

bool madeSince(const QDateTime &startedAt, const QDateTime &madeAt)
{
    if (!startedAt.isValid() || !madeAt.isValid())
        return true;
    return madeAt >= startedAt.addSecs(-kClockSlackSecs);
}

void setTimeoutCapForTests(int ms)
{
    g_timeoutCap.store(std::max(0, ms));
}

void holdRechecksForTests(bool hold)
{
    g_rechecksHeld.store(hold);
}

int effectiveTimeout(int ms)
{
    const int cap = g_timeoutCap.load();
    return cap > 0 && (ms <= 0 || ms > cap) ? cap : ms;
}

} // namespace Api

#include "WriteCheck.moc"
