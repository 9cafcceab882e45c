#include "base/MallocTuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Lumera {

namespace {
[[maybe_unused]] constexpr int kKeptTop = 64 * 1024 * 1024;
[[maybe_unused]] bool g_tuned = false;
[[maybe_unused]] int g_givingBack = 0; // live HeapTopGivenBack objects (GUI thread only)
}

void tuneMalloc()
{
#if defined(__GLIBC__)
    // Measured with bench/memory.sh: every worker thread took an arena of
    // its own, which kept the records it mapped and its freed space apart
    // (about 7 MB more at the peak). Two arenas cost no speed on the big
    // loads.
    // The GUI thread does wait on the shared arena's lock while workers map a
    // big answer (a live event at 10,000 dialogs: about 12 waits, a few ms of
    // its busy time); an arena per thread saves that but costs 12-23 MB more
    // at five times the data, so the cap stays.
    mallopt(M_ARENA_MAX, 2);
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
    g_tuned = true;
#endif
}

HeapTopGivenBack::HeapTopGivenBack()
{
#if defined(__GLIBC__)
    if (g_givingBack++ == 0 && g_tuned)
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

HeapTopGivenBack::~HeapTopGivenBack()
{
#if defined(__GLIBC__)
    if (--g_givingBack == 0 && g_tuned)
        mallopt(M_TRIM_THRESHOLD, kKeptTop);
#endif
}

} // namespace Lumera
