#pragma once

// Runs a QCoro task to completion inside a test: the event loop spins until
// the task ends or a watchdog fires. A thrown exception is caught into the
// result (QCoro::waitFor would hang instead of rethrowing).

#include "base/Error.h"

#include <QCoroTask>
#include <QDateTime>
#include <QtGlobal>
#include <cstdio>
#include <source_location>
#include <algorithm>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace TestSupport {

// What a finished (or abandoned) task left behind, whatever its value type.
struct OutcomeBase {
    std::exception_ptr error;        // set on failure
    QString errorText;               // description of the failure
    bool finished = false;
    bool timedOut = false;

    bool ok() const { return finished && !error; }
    template<typename E>
    bool failedWith() const
    {
        if (!error)
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

template<typename T>
struct Outcome : OutcomeBase {
    std::optional<T> value;          // set on success
};

template<>
struct Outcome<void> : OutcomeBase {
};

namespace detail {
template<typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out->value = co_await std::move(task);
    } catch (const std::exception &e) {
        out->error = std::current_exception();
        out->errorText = Lumera::describe(e);
    } catch (...) {
        out->error = std::current_exception();
        out->errorText = QStringLiteral("unknown exception");
    }
    out->finished = true;
}
} // namespace detail

// How much longer the watchdogs wait: LUMERA_TEST_TIME_SCALE (a whole
// number, 1 when unset), for builds that run slower (the sanitizer build).
inline int timeScale()
{
    static const int scale = std::max(1, qEnvironmentVariableIntValue("LUMERA_TEST_TIME_SCALE"));
    return scale;
}

// The one deadline every wait of the suite shares. It only guards against a
// hang: a wait ends on the event it waits for, and on a machine three times
// oversubscribed that event still comes long before this. No wait takes a
// limit of its own.
inline constexpr int kDeadlineMs = 90000;

inline int deadlineMs()
{
    return kDeadlineMs * timeScale();
}

namespace detail {
inline void reportHang(const std::source_location &where, int waitedMs, const char *what)
{
    std::fprintf(stderr, "%s:%u: waited %d s for %s (%s); it never came\n", where.file_name(),
                 static_cast<unsigned>(where.line()), waitedMs / 1000, what, where.function_name());
    std::fflush(stderr);
}
} // namespace detail

template<typename T>
Outcome<T> await(QCoro::Task<T> task, std::source_location where = std::source_location::current())
{
    const int limit = deadlineMs();
    auto out = std::make_shared<Outcome<T>>();
    auto runner = detail::capture<T>(std::move(task), out);
    QElapsedTimer clock;
    clock.start();
    while (!out->finished && clock.elapsed() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (!out->finished) {
        out->timedOut = true;
        detail::reportHang(where, limit, "the awaited task to end");
    }
    Outcome<T> copy = *out;
    return copy;
}

// Spins the event loop until `done()` holds; false only when the shared
// deadline passed first, and then the place of the wait is printed.
template<typename Pred>
bool spinUntil(Pred done, std::source_location where = std::source_location::current())
{
    const int limit = deadlineMs();
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    if (done())
        return true;
    detail::reportHang(where, limit, "the condition of this wait");
    return false;
}

// True while a request of the app's network manager is on its way (an
// event stream, which never ends by itself, does not count).
bool requestsInFlight();

// Lets everything already set going run to its end: every request of the
// app's network manager answered and handled, the workers idle and the
// posted events delivered. For a check that something does NOT happen, and
// for "what was on its way has arrived". Timers not yet due are not waited
// for: work behind a timer is driven by the test's clock or waited for by
// its own event.
void waitUntilIdle(std::source_location where = std::source_location::current());

// Sets the program's clock (an empty one: the real time) once the background
// workers have ended what they were doing: a worker mapping an answer reads
// the clock too, so a fixture must not replace it, or go with what it reads,
// under a worker's feet.
void setClock(std::function<QDateTime()> clock);

} // namespace TestSupport
