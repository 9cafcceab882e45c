#pragma once

// Mapping of an answer's bytes on a worker thread: the GUI thread only waits
// (without blocking) and gets the records back in their implicitly shared
// containers, so nothing is copied on the way. A failure of the mapping is
// rethrown in the awaiting coroutine, as if it had run there.

#include "api/Api.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>

namespace Api {

template<typename R>
QCoro::Task<R> mapOffThread(R (*map)(const QByteArray &), QByteArray body)
{
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr failure;
    };
    QFuture<Outcome> future = QtConcurrent::run([map, bytes = std::move(body)] {
        Outcome outcome;
        try {
            outcome.value.emplace(map(bytes));
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await future;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}

} // namespace Api
