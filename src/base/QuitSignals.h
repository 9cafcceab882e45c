#pragma once

// A desktop log-out, `kill` and Ctrl+C end the application the normal way:
// SIGTERM, SIGINT and SIGHUP ask the event loop to quit, so that everything a
// window close flushes (the deferred cache writes) is flushed. A second
// signal of the same kind, while that quit is under way, ends the process at
// once as it would have without this.

namespace Lumera {

// Call once, after the application object exists.
void quitOnTerminationSignals();

} // namespace Lumera
