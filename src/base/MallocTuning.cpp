#include "base/MallocTuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Lumera {

void tuneMalloc()
{
#if defined(__GLIBC__)
    // Measured with bench/memory.sh: every worker thread took an arena of
    // its own, which kept the records it mapped and its freed space apart
    // (about 7 MB more at the peak). Two arenas cost no speed on the big
    // loads. A fixed mmap threshold saved a little more memory but made the
    // inbox's live events three times slower (the heap's top was given back
    // and taken again), so glibc keeps its own.
    // The GUI thread does wait on the shared arena's lock while workers map a
    // big answer (a live event at 10,000 dialogs: about 12 waits, a few ms of
    // its busy time); an arena per thread saves that but costs 12-23 MB more
    // at five times the data, so the cap stays.
    mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace Lumera
