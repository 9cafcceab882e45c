// Waiting in a coroutine for a signal with a time limit: an emission that is
// still queued when the wait has ended never resumes the coroutine again,
// whether the coroutine has moved on to another wait or has finished.
#include "base/SignalWait.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

class Emitter : public QObject {
    Q_OBJECT
signals:
    void changed(int value);
};

void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Counts its wake-ups; `waits` waits one after another.
QCoro::Task<void> waitTimes(Emitter *emitter, int waits, std::chrono::milliseconds timeout, std::shared_ptr<int> woken)
{
    for (int i = 0; i < waits; ++i) {
        co_await Lumera::nextSignal(emitter, &Emitter::changed, timeout);
        ++*woken;
    }
}

} // namespace

TEST(SignalWait, AnEmissionWakesTheWaitOnce)
{
    Emitter emitter;
    auto woken = std::make_shared<int>(0);
    QCoro::Task<void> task = waitTimes(&emitter, 2, 10s, woken);
    // Two emissions before the loop runs: each wait takes one.
    emit emitter.changed(1);
    emit emitter.changed(2);
    drainEvents();
    EXPECT_EQ(*woken, 1) << "the second emission came before the second wait began";
    emit emitter.changed(3);
    drainEvents();
    EXPECT_EQ(*woken, 2);
    EXPECT_TRUE(task.isReady());
}

TEST(SignalWait, EmissionsQueuedAfterTheCoroutineEndedAreDropped)
{
    for (int round = 0; round < 50; ++round) {
        Emitter emitter;
        auto woken = std::make_shared<int>(0);
        {
            QCoro::Task<void> task = waitTimes(&emitter, 1, 10s, woken);
            emit emitter.changed(1);
            emit emitter.changed(2);
            emit emitter.changed(3);
            // The first queued call ends the coroutine and frees its frame;
            // the others must find nothing to resume.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            ASSERT_TRUE(task.isReady());
        }
        drainEvents();
        EXPECT_EQ(*woken, 1);
    }
}

TEST(SignalWait, TheTimeEndsTheWaitAndALateEmissionIsDropped)
{
    Emitter emitter;
    auto woken = std::make_shared<int>(0);
    QCoro::Task<void> task = waitTimes(&emitter, 1, 0ms, woken);
    drainEvents();
    ASSERT_EQ(*woken, 1);
    ASSERT_TRUE(task.isReady());
    emit emitter.changed(1);
    drainEvents();
    EXPECT_EQ(*woken, 1);
}

TEST(SignalWait, TheSenderGoingEndsTheWait)
{
    auto emitter = std::make_unique<Emitter>();
    auto woken = std::make_shared<int>(0);
    QCoro::Task<void> task = waitTimes(emitter.get(), 1, 10s, woken);
    emitter.reset();
    drainEvents();
    EXPECT_EQ(*woken, 1);
    EXPECT_TRUE(task.isReady());
}

#include "SignalWaitTest.moc"
