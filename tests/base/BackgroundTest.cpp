// Background work: what the GUI thread lets go is freed on a background
// worker, never on the GUI thread; once the event loop waits, and also when
// a loop that never waits keeps the GUI thread busy. The workers are batch
// threads.
#include "base/Background.h"

#include "Await.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#if defined(Q_OS_LINUX)
#include <sched.h>
#endif

namespace {

// Notes the thread it is destroyed on.
struct Held {
    explicit Held(std::shared_ptr<std::atomic<QThread *>> at) : freedOn(std::move(at)) {}
    Held(const Held &) = delete;
    ~Held() { freedOn->store(QThread::currentThread()); }
    std::shared_ptr<std::atomic<QThread *>> freedOn;
};

std::shared_ptr<std::atomic<QThread *>> handOver()
{
    auto freedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
    Lumera::releaseWhenIdle(std::make_shared<Held>(freedOn));
    return freedOn;
}

} // namespace

TEST(BackgroundTest, WhatTheGuiThreadLetsGoIsFreedOnAWorkerOnceItsLoopWaits)
{
    const auto freedOn = handOver();
    EXPECT_EQ(freedOn->load(), nullptr); // not while the GUI thread is busy
    EXPECT_EQ(Lumera::releasesWaiting(), 1);
    // The loop waits (for a timer) and the worker frees it meanwhile.
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (freedOn->load())
            loop.quit();
    });
    tick.start(5);
    QTimer::singleShot(TestSupport::deadlineMs(), &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_NE(freedOn->load(), nullptr);
    EXPECT_NE(freedOn->load(), QCoreApplication::instance()->thread());
    Lumera::workerPool()->waitForDone();
    EXPECT_EQ(Lumera::releasesWaiting(), 0);
}

TEST(BackgroundTest, ALoopThatNeverWaitsStillHasItFreed)
{
    const auto freedOn = handOver();
    // Events handled without ever waiting for one: the loop never blocks.
    QElapsedTimer clock;
    clock.start();
    while (!freedOn->load() && clock.elapsed() < TestSupport::deadlineMs())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(freedOn->load(), nullptr);
    EXPECT_NE(freedOn->load(), QCoreApplication::instance()->thread());
}

TEST(BackgroundTest, WorkRunsOnBatchThreads)
{
    const int policy = Lumera::runInBackground([] {
#if defined(Q_OS_LINUX)
        return sched_getscheduler(0);
#else
        return 0;
#endif
    }).result();
#if defined(Q_OS_LINUX)
    EXPECT_EQ(policy, SCHED_BATCH);
#else
    EXPECT_EQ(policy, 0);
#endif
}
