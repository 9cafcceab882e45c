#pragma once

// Runs a QCoro task to completion inside a test: the event loop spins until
// the task ends or a watchdog fires. A thrown exception is caught into the
// result (QCoro::waitFor would hang instead of rethrowing).

#include "base/Error.h"

#include <QCoroTask>
#include <QtGlobal>
#include <algorithm>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <exception>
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

template<typename T>
Outcome<T> await(QCoro::Task<T> task, int timeoutMs = 15000)
{
    timeoutMs *= timeScale();
    auto out = std::make_shared<Outcome<T>>();
    auto runner = detail::capture<T>(std::move(task), out);
    QElapsedTimer clock;
    clock.start();
    while (!out->finished && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (!out->finished)
        out->timedOut = true;
    Outcome<T> copy = *out;
    return copy;
}

// Spins the event loop until `done()` holds or the time runs out.
template<typename Pred>
bool spinUntil(Pred done, int timeoutMs = 5000)
{
    timeoutMs *= timeScale();
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

} // namespace TestSupport
