#pragma once

// Starts a task that nobody awaits. A failure that escapes it is logged by
// its kind only (never its text, which may carry request details).

#include <QCoroTask>

void launch(QCoro::Task<void> task, const char *what);
