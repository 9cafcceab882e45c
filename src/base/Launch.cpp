#include "base/Launch.h"

#include <QtGlobal>
#include <exception>

namespace Lumera {

namespace {
QCoro::Task<void> guarded(QCoro::Task<void> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &) {
        qWarning("[task] %s failed", what);
    } catch (...) {
        qWarning("[task] %s failed", what);
    }
}
} // namespace

void launch(QCoro::Task<void> task, const char *what)
{
    // The returned task is dropped on purpose: QCoro lets a detached coroutine
    // run to its end and frees it there.
    [[maybe_unused]] auto detached = guarded(std::move(task), what);
}

} // namespace Lumera
