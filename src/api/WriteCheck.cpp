#include "api/WriteCheck.h"

#include "api/Cancel.h"
#include "base/Error.h"
#include "base/SignalWait.h"

#include <QNetworkReply>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <optional>

namespace Api {

namespace {
std::atomic<int> g_timeoutCap{0};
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
    co_await Lumera::nextSignal(&Rechecks::instance(), &Rechecks::now,
                                std::chrono::milliseconds(recheckDelayMs(attempt)));
}
} // namespace

void checkUnanswered()
{
    throw CheckUnanswered();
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

bool outcomeUnknown(const std::exception &failure)
{
    const auto *transport = dynamic_cast<const Lumera::TransportError *>(&failure);
    if (!transport || transport->canceled())
        return false;
    switch (transport->code()) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case Lumera::TransportError::kIncompleteAnswer:
        return true;
    default:
        return false;
    }
}

QCoro::Task<WriteResult> confirmWrite(QObject *context, QCoro::Task<void> write,
                                      std::function<QCoro::Task<bool>()> verify, std::function<void()> checking)
{
    QPointer<QObject> alive(context);
    WriteResult result;
    bool unknown = false;
    try {
        co_await std::move(write);
        result.sent = true;
        co_return result;
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &e) {
        result.error = Lumera::describe(e);
        unknown = outcomeUnknown(e);
    }
    if (!unknown || !alive || !verify)
        co_return result;
    if (checking)
        checking();
    result.checked = true;
    for (int attempt = 1;; ++attempt) {
        if (!alive)
            co_return result;
        std::optional<bool> found;
        try {
            auto checkingNow = verify();
            found = co_await std::move(checkingNow);
        } catch (const Cancelled &) {
            throw;
        } catch (const std::exception &) {
            // No answer from the server: the outcome is still unknown.
        }
        if (found) {
            if (*found) {
                result.sent = true;
                result.foundByCheck = true;
                result.error.clear();
            }
            co_return result;
        }
        auto waiting = waitBeforeRecheck(attempt);
        co_await std::move(waiting);
    }
}

bool matchesRecentText(const QString &written, const QDateTime &startedAt, const QString &candidate,
                       const QDateTime &candidateAt)
{
    if (candidate.trimmed() != written.trimmed())
        return false;
    if (!startedAt.isValid() || !candidateAt.isValid())
        return true;
    return candidateAt >= startedAt.addSecs(-kClockSlackSecs);
}

void setTimeoutCapForTests(int ms)
{
    g_timeoutCap.store(std::max(0, ms));
}

int effectiveTimeout(int ms)
{
    const int cap = g_timeoutCap.load();
    return cap > 0 && (ms <= 0 || ms > cap) ? cap : ms;
}

} // namespace Api

#include "WriteCheck.moc"
