#pragma once

// For measuring the allocator's settings side by side: after
// Lumera::tuneMalloc(), LUMERA_BENCH_MALLOC_ARENAS=N caps glibc at N arenas
// instead (0 leaves glibc's own cap: eight per core). Called before any
// thread starts; nothing outside glibc.

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Bench {

inline void overrideArenas()
{
#if defined(__GLIBC__)
    if (const char *arenas = std::getenv("LUMERA_BENCH_MALLOC_ARENAS"); arenas && *arenas) {
        // 0 is "not set" to glibc: its cap then follows the cores.
        mallopt(M_ARENA_MAX, std::atoi(arenas));
    }
#endif
}

} // namespace Bench
