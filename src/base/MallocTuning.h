#pragma once

// How the C library's allocator keeps memory for this program.

namespace Lumera {

// Called once at the start of main(), before any thread runs: the threads
// share four heaps (arenas) instead of one each, big blocks are mapped apart
// from the heaps, and a heap's free top is kept for the next load. Does
// nothing outside glibc.
void tuneMalloc();

// Gives the pages of the heaps' free space back to the system (the kept top
// included). Walks every heap under its lock: call it off the GUI thread,
// after a large owner of memory went (a media engine). Does nothing outside
// glibc.
void giveBackFreedMemory();

} // namespace Lumera
