#pragma once

// Background work that never takes a core from the GUI thread when it starts.
//
// The workers that map answers, prepare lists and free them run on their own
// pool, as batch threads (Linux `SCHED_BATCH`): each gets its full share of
// the processor, but waking one never preempts the thread that woke it. A
// woken worker of the ordinary kind is placed on its waker's core and runs
// there first: the GUI thread, having handed over a list of 100,000 dialogs,
// stood runnable behind its own worker for milliseconds, and found the
// worker holding the locks it wanted next (the pool's, the allocator's).
//
// The project's own work never runs on Qt's global pool: Qt's raster engine
// splits every larger fill, gradient or antialiased shape it paints across
// that pool's threads and waits for them, so a paint behind cache reads or a
// font scan there waited for their turn (at a start on a busy machine, for
// milliseconds a frame).
//
// Lists the GUI thread lets go are freed on that pool once the GUI thread has
// nothing left to do (its event loop is about to wait): freeing a long list
// takes the heap's locks and gives pages back to the kernel, and doing that
// while the GUI thread paints made it wait on both.

#include <QtConcurrent/QtConcurrentRun>
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

namespace Lumera {

// The pool of the background workers (made on first use; its threads stay).
QThreadPool *workerPool();

// Makes the calling thread a batch thread (once per thread); nothing outside Linux.
void markBackgroundThread();

// Runs `work` on the worker pool; its result (or exception) in the future.
template<typename F>
auto runInBackground(F work)
{
    return QtConcurrent::run(workerPool(), [work = std::move(work)]() mutable {
        markBackgroundThread();
        return work();
    });
}

// Frees what `held` holds on a background worker once the calling (GUI)
// thread's event loop is about to wait, or 100 ms after the first one
// waiting was handed over when the loop has not waited by then; at once on a
// worker when called off the GUI thread, or when no event loop runs.
void releaseWhenIdle(std::shared_ptr<void> held);

// Lists handed to releaseWhenIdle() and not freed yet (for tests and benchmarks).
int releasesWaiting();

} // namespace Lumera
