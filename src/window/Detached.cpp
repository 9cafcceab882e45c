#include "window/Detached.h"

#include "base/Error.h"

#include <QDebug>
#include <exception>

namespace Window {

namespace {
QCoro::Task<void> guarded(QCoro::Task<void> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[window]" << what << "failed:" << Lumera::describe(e);
    } catch (...) {
        qWarning().noquote() << "[window]" << what << "failed";
    }
}
} // namespace

void runDetached(QCoro::Task<void> task, const char *what)
{
    // The returned task is dropped on purpose: QCoro lets a detached
    // coroutine run to its end and frees it there.
    [[maybe_unused]] auto detached = guarded(std::move(task), what);
}

} // namespace Window
