#pragma once

// How the C library's allocator keeps memory for this program.

namespace Lumera {

// Called once at the start of main(), before any thread runs: the heap
// grows in fewer per-thread arenas, big blocks are mapped on their own and
// given back when freed, and free space at the top of the heap goes back to
// the system sooner. Does nothing outside glibc.
void tuneMalloc();

} // namespace Lumera
