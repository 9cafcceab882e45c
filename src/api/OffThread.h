#pragma once

// Mapping of an answer's bytes on a worker thread: the GUI thread only waits
// (without blocking) and gets the records back in their implicitly shared
// containers, so nothing is copied on the way. A failure of the mapping is
// rethrown in the awaiting coroutine, as if it had run there.

#include "api/Api.h"
#include "base/Background.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QCoroTask>
#include <exception>
#include <optional>

namespace Api {

namespace detail {

template<typename R>
struct Outcome {
    std::optional<R> value;
    std::exception_ptr failure;
};

// Starts `map` on a background worker (Lumera::runInBackground); what it
// returns or throws is kept for the waiter.
template<typename R, typename F>
QFuture<Outcome<R>> startMapping(F map)
{
    return Lumera::runInBackground([map = std::move(map)]() mutable {
        Outcome<R> outcome;
        try {
            outcome.value.emplace(map());
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
}

template<typename R>
QCoro::Task<R> awaitMapping(QFuture<Outcome<R>> future)
{
    Outcome<R> outcome = co_await future;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}

} // namespace detail

template<typename R>
QCoro::Task<R> mapOffThread(R (*map)(const QByteArray &), QByteArray body)
{
    return detail::awaitMapping(detail::startMapping<R>([map, bytes = std::move(body)] { return map(bytes); }));
}

// The same with one more argument for the mapping, carried to the worker.
template<typename R, typename Extra>
QCoro::Task<R> mapOffThread(R (*map)(const QByteArray &, const Extra &), QByteArray body, Extra extra)
{
    return detail::awaitMapping(detail::startMapping<R>(
        [map, bytes = std::move(body), extra = std::move(extra)] { return map(bytes, extra); }));
}

// The same for a mapping that takes the bytes over: holding them alone, it
// may let the part it has read go while it reads on.
template<typename R, typename Extra>
QCoro::Task<R> mapOffThread(R (*map)(QByteArray, const Extra &), QByteArray body, Extra extra)
{
    return detail::awaitMapping(detail::startMapping<R>(
        [map, bytes = std::move(body), extra = std::move(extra)]() mutable { return map(std::move(bytes), extra); }));
}

} // namespace Api
