#pragma once

// Starts a task that nobody awaits. A failure is written to the log by its
// description (never a request's URL or token); without this a dropped task
// would lose its exception silently.

#include <QCoroTask>

namespace Window {

void runDetached(QCoro::Task<void> task, const char *what);

} // namespace Window
