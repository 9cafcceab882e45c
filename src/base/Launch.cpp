#include "base/Launch.h"

#include "base/Error.h"

#include <QtGlobal>

namespace Lumera {

namespace {
QCoro::Task<void> guarded(QCoro::Task<void> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &) {
        logFailure(what);
    } catch (...) {
        logFailure(what);
    }
}
} // namespace

void logFailure(const char *what)
{
    qWarning("[task] %s failed", what);
}

QString failureText(const std::exception &failure)
{
    if (const auto *error = dynamic_cast<const Lumera::Error *>(&failure))
        return error->description();
    return QString::fromUtf8(failure.what());
}

void launch(QCoro::Task<void> task, const char *what)
{
    // The returned task is dropped on purpose: QCoro lets a detached coroutine
    // run to its end and frees it there.
    [[maybe_unused]] auto detached = guarded(std::move(task), what);
}

namespace detail {
template QCoro::Task<void> deliver<void>(QPointer<QObject>, QCoro::Task<void>, std::function<void()>,
                                         std::function<void(QString)>, const char *);
} // namespace detail

} // namespace Lumera
