#include "shell/FireAndForget.h"

#include "base/Error.h"

#include <QDebug>
#include <exception>

namespace Shell {

namespace {
QCoro::Task<void> guarded(QCoro::Task<void> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[shell]" << what << "failed:" << Lumera::describe(e);
    } catch (...) {
        qWarning().noquote() << "[shell]" << what << "failed";
    }
}
} // namespace

void fireAndForget(QCoro::Task<void> task, const char *what)
{
    // Dropped on purpose: a detached QCoro coroutine runs to its end and frees itself.
    [[maybe_unused]] auto detached = guarded(std::move(task), what);
}

} // namespace Shell
