#pragma once

// How the C library's allocator keeps memory for this program.

namespace Lumera {

// Called once at the start of main(), before any thread runs: the threads
// share two heaps (arenas) instead of one each, big blocks are mapped apart
// from the heaps, and a heap's free top is kept for the next load. Does
// nothing outside glibc.
void tuneMalloc();

// While one lives, a heap gives its free top back once it passes 128 KiB
// instead of keeping it. For a window that plays one video after another:
// each video's media pipeline is built and torn down in the heaps, and with
// the top kept the resident size rose with every video although the memory
// in use stayed the same. Does nothing outside glibc or before tuneMalloc().
class HeapTopGivenBack {
public:
    HeapTopGivenBack();
    ~HeapTopGivenBack();
    HeapTopGivenBack(const HeapTopGivenBack &) = delete;
    HeapTopGivenBack &operator=(const HeapTopGivenBack &) = delete;
};

} // namespace Lumera
