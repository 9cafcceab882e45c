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
QCoro::Task<void> deliverVoid(QPointer<QObject> context, QCoro::Task<void> task, std::function<void()> done,
                              std::function<void(QString)> failed, const char *what)
{
    try {
        co_await std::move(task);
        if (context && done)
            done();
    } catch (const std::exception &e) {
        logFailure(what);
        if (context && failed)
            failed(failureText(e));
    } catch (...) {
        logFailure(what);
    }
}
} // namespace detail

} // namespace Lumera
