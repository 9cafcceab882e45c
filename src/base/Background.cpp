#include "base/Background.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sched.h>
#endif

namespace Lumera {

namespace {

QBasicMutex poolMutex;
QPointer<QThreadPool> pool;

// The lists waiting for the GUI thread's next wait (GUI thread only).
std::vector<std::shared_ptr<void>> waitingHeld;
QPointer<QAbstractEventDispatcher> armedOn; // the dispatcher whose next wait frees them
QMetaObject::Connection idleConnection;
// A loop that never waits (one spun by hand, or one kept busy) frees them
// this long after the first was handed over.
constexpr int kLatestMs = 100;
std::atomic<int> waitingCount{0};

void startRelease(std::vector<std::shared_ptr<void>> held)
{
    const int count = int(held.size());
    workerPool()->start([held = std::move(held), count]() mutable {
        markBackgroundThread();
        held.clear();
        waitingCount.fetch_sub(count);
    });
}

void flushWaiting()
{
    QObject::disconnect(idleConnection);
    armedOn = nullptr;
    if (!waitingHeld.empty())
        startRelease(std::exchange(waitingHeld, {}));
}

} // namespace

QThreadPool *workerPool()
{
    QMutexLocker lock(&poolMutex);
    if (!pool) {
        // Owned by the application, whose end waits for the pool's jobs;
        // without one the pool lives as long as the program.
        auto *made = new QThreadPool(QCoreApplication::instance());
        made->setObjectName(QStringLiteral("background workers"));
        // The threads are kept: a thread made anew starts as an ordinary one.
        made->setExpiryTimeout(-1);
        pool = made;
    }
    return pool;
}

void markBackgroundThread()
{
#if defined(Q_OS_LINUX)
    thread_local bool marked = false;
    if (marked)
        return;
    marked = true;
    sched_param param{};
    param.sched_priority = 0;
    sched_setscheduler(0, SCHED_BATCH, &param); // a refusal leaves the thread as it was
#endif
}

void releaseWhenIdle(std::shared_ptr<void> held)
{
    if (!held)
        return;
    waitingCount.fetch_add(1);
    QCoreApplication *app = QCoreApplication::instance();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!app || !dispatcher || QThread::currentThread() != app->thread()) {
        std::vector<std::shared_ptr<void>> one;
        one.push_back(std::move(held));
        startRelease(std::move(one));
        return;
    }
    waitingHeld.push_back(std::move(held));
    if (armedOn == dispatcher)
        return;
    armedOn = dispatcher;
    idleConnection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, &flushWaiting,
                                      Qt::SingleShotConnection);
    QTimer::singleShot(kLatestMs, dispatcher, [dispatcher] {
        if (armedOn == dispatcher)
            flushWaiting();
    });
}

int releasesWaiting()
{
    return waitingCount.load();
}

} // namespace Lumera
