/*
 * Tells when the app has settled by polling the receives under way, the running replies and the
 * active threads of two pools. waitUntilIdle() turns the event loop until all of these stay clear
 * for three passes in a row, or prints where it hung once the shared deadline has passed.
 * setClock() drains one of those pools before it swaps the clock.
 */
#include "Await.h"

#include "api/Api.h"
#include "base/Background.h"
#include "base/Clock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

namespace TestSupport {

bool requestsInFlight()
{
    if (Api::receivesUnderWay() > 0)
        return true;
    for (const QNetworkReply *reply : Api::network().findChildren<QNetworkReply *>()) {
        if (!reply->isRunning())
            continue;
        if (reply->request().rawHeader("Accept") == "text/event-stream")
            continue;
        return true;
    }
    return false;
}

void waitUntilIdle(std::source_location where)
{
    const int limit = deadlineMs();
    QElapsedTimer clock;
    clock.start();
    // Quiet over a few passes in a row: an answer handled in one pass may
    // start the next request or worker only in the pass after.
    int quietPasses = 0;
    while (quietPasses < 3) {
        if (clock.elapsed() >= limit) {
            // A hang is printed, not thrown: the caller carries on as after a normal return.
            detail::reportHang(where, limit, "the requests and workers under way to end");
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const bool quiet = !requestsInFlight() && QThreadPool::globalInstance()->activeThreadCount() == 0
                           && Lumera::workerPool()->activeThreadCount() == 0;
        if (quiet) {
            ++quietPasses;
        } else {
            // One busy pass starts the count again: quiet, quiet, busy, quiet leaves 1.
            quietPasses = 0;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
    }
}

void setClock(std::function<QDateTime()> clock)
{
    Lumera::workerPool()->waitForDone();
    Lumera::setClock(std::move(clock));
}

} // namespace TestSupport
