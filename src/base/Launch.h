#pragma once

// Starts a task that nobody awaits. A failure that escapes it is logged by its
// kind only (never its text, which may carry request details); without this a
// dropped task would lose its exception silently.

#include <QCoroTask>

namespace Lumera {

void launch(QCoro::Task<void> task, const char *what);

} // namespace Lumera
