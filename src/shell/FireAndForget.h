#pragma once

// Starts a task that nobody awaits. A failure is written to the log by its
// description; without this a dropped task would lose its exception silently.

#include <QCoroTask>

namespace Shell {

void fireAndForget(QCoro::Task<void> task, const char *what);

} // namespace Shell
