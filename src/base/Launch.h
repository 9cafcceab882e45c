#pragma once

// Starts a task that nobody awaits. A failure that escapes it is logged by its
// kind only (never its text, which may carry request details); without this a
// dropped task would lose its exception silently.
//
// With a context object, the result goes to `done` only while the context
// lives: a late answer never reaches a destroyed widget or store. `failed`
// (optional) gets the failure's user-facing text, also only while the context
// lives.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>

namespace Lumera {

void launch(QCoro::Task<void> task, const char *what);

// The user-facing text of a failure (Lumera::Error's description, or the
// exception's own text).
QString failureText(const std::exception &failure);
void logFailure(const char *what);

namespace detail {
template<typename T>
struct Done {
    using type = std::function<void(T)>;
};
template<>
struct Done<void> {
    using type = std::function<void()>;
};

template<typename T>
QCoro::Task<void> deliver(QPointer<QObject> context, QCoro::Task<T> task, typename Done<T>::type done,
                          std::function<void(QString)> failed, const char *what)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (context && done)
                done();
        } else {
            T value = co_await std::move(task);
            if (context && done)
                done(std::move(value));
        }
    } catch (const std::exception &e) {
        logFailure(what);
        if (context && failed)
            failed(failureText(e));
    } catch (...) {
        logFailure(what);
    }
}

// Most launches deliver no value: that one is built once, in Launch.cpp.
extern template QCoro::Task<void> deliver<void>(QPointer<QObject>, QCoro::Task<void>, std::function<void()>,
                                                std::function<void(QString)>, const char *);
} // namespace detail

template<typename T>
void launch(QObject *context, QCoro::Task<T> task, std::function<void(T)> done, const char *what,
            std::function<void(QString)> failed = {})
{
    launch(detail::deliver<T>(QPointer<QObject>(context), std::move(task), std::move(done), std::move(failed), what),
           what);
}

inline void launch(QObject *context, QCoro::Task<void> task, std::function<void()> done, const char *what,
                   std::function<void(QString)> failed = {})
{
    launch(detail::deliver<void>(QPointer<QObject>(context), std::move(task), std::move(done), std::move(failed), what),
           what);
}

} // namespace Lumera
