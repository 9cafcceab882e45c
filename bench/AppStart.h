#pragma once

// What every benchmark and probe does first, as app/main.cpp does: the
// allocator set up, and the pieces of Qt's fills kept on the GUI thread.
// LUMERA_BENCH_POOL_FILLS=1 leaves those pieces on Qt's pool instead, to
// measure the two side by side in one build. Called before any thread starts.

#include "base/GuiThreadFills.h"
#include "base/MallocTuning.h"

#include <cstdlib>

namespace Bench {

inline void tuneAsTheApp()
{
    Lumera::tuneMalloc();
    const char *pool = std::getenv("LUMERA_BENCH_POOL_FILLS");
    Lumera::keepFillsOnGuiThread(!(pool && *pool && *pool != '0'));
}

} // namespace Bench
