#pragma once

// How the C library's allocator keeps memory for this program.

namespace Lumera {

// Called once at the start of main(), before any thread runs: the threads
// share two heaps (arenas) instead of one each. Does nothing outside glibc.
void tuneMalloc();

} // namespace Lumera
