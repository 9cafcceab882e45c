#include "base/MallocTuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Lumera {

namespace {
[[maybe_unused]] constexpr int kKeptTop = 64 * 1024 * 1024;
}

void tuneMalloc()
{
#if defined(__GLIBC__)
    // Measured with bench/memory.sh: every worker thread took an arena of
    // its own, which kept the records it mapped and its freed space apart
    // (about 7 MB more at the peak; 12-23 MB at five times the data).
    // With two arenas the GUI thread and the font list shared theirs with the
    // six workers reading the disk caches at a start: the workers waited on
    // the arena locks 1,000-1,300 times, the font list took 27-36 ms instead
    // of 10 and the first paint from the caches came 23-27 ms after a bare
    // window's. Four arenas halve the waits and bring that to 8-18 ms (and a
    // live event's GUI time down a little) for about 1 MB more at the peak.
    // Measured again taking turns (five rounds each, the same build): at
    // five times the data the peak's median is 97.5 MB with four arenas,
    // 93.8 MB with three and 93.0 MB with two (4-4.5 MB more for four), and
    // the cold first paint's median gap over its floor 17.5 ms with four,
    // 23 ms with three and 28 ms with two: only four keep it within 20 ms.
    mallopt(M_ARENA_MAX, 4);
    // Blocks of 256 KiB and more (answer bytes, long lists, images) are
    // mapped on their own and given back when freed. With glibc's sliding
    // threshold the first such free raised it to 32 MB, after which these
    // blocks were carved from the heap and left it full of holes: about 6 MB
    // more at the peak at five times the data. The price is paid at start-up,
    // where each big block is faulted in afresh: the first paint from caches
    // at five times the data takes about a tenth longer.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Fixing the mmap threshold also fixes the trim threshold at 128 KiB:
    // the heap's top would be given back after every big free and faulted
    // in again on the next load (a live inbox event took three times as
    // long). The top is kept instead.
    mallopt(M_TRIM_THRESHOLD, kKeptTop);
#endif
}

void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Lumera
