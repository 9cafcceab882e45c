/*
 * Runs a task that has no awaiter inside a wrapper coroutine, which ends any exception in a log
 * line naming only `what`.
 */
#include "shell/Launch.h"

#include <QtGlobal>
#include <exception>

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
    guarded(std::move(task), what); // runs on; its frame ends with it
}
