#include "api/WriteCheck.h"

#include "api/Cancel.h"
#include "base/Error.h"

#include <QNetworkReply>
#include <QPointer>
#include <algorithm>
#include <atomic>

namespace Api {

namespace {
std::atomic<int> g_timeoutCap{0};
constexpr qint64 kClockSlackSecs = 300;
} // namespace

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
    if (!alive)
        co_return result;
    bool found = false;
    result.checked = true;
    try {
        found = co_await verify();
    } catch (const std::exception &) {
        found = false;
    }
    if (found) {
        result.sent = true;
        result.foundByCheck = true;
        result.error.clear();
    }
    co_return result;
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
