#include "base/MallocTuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Lumera {

void tuneMalloc()
{
#if defined(__GLIBC__)
    // Measured with bench/memory.sh: two arenas hold what the workers map
    // about as tightly as one, without making them wait on the main thread;
    // a fixed threshold keeps glibc from raising it after big answers are
    // freed (which would keep later big blocks in the heap).
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace Lumera
