// The allocator settings the app starts with: few arenas for many threads.
#include "base/MallocTuning.h"

#include <cstdlib>
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>

#include <QRegularExpression>
#include <barrier>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// AddressSanitizer brings its own allocator in place of glibc's: mallopt()
// then tunes nothing and mallinfo2()/malloc_info() describe no heap of ours,
// so these checks of glibc's settings mean nothing in that build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kGlibcAllocator = false;
#else
constexpr bool kGlibcAllocator = true;
#endif
#else
constexpr bool kGlibcAllocator = true;
#endif

#define SKIP_WITHOUT_GLIBC_ALLOCATOR()                                                                                 \
    if (!kGlibcAllocator)                                                                                              \
    GTEST_SKIP() << "built with AddressSanitizer: its allocator replaces glibc's, whose settings are checked here"

// The arenas malloc_info() reports.
int arenaCount()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    const QString xml = QString::fromUtf8(text, qsizetype(size));
    std::free(text);
    return int(xml.count(QRegularExpression(QStringLiteral("<heap nr="))));
}

} // namespace

TEST(MallocTuning, ThreadsAllocatingAtOnceShareFourArenas)
{
    SKIP_WITHOUT_GLIBC_ALLOCATOR();
    Lumera::tuneMalloc();
    const int before = arenaCount();
    constexpr int kThreads = 8;
    std::barrier allocated(kThreads + 1);
    std::barrier done(kThreads + 1);
    // Called through these the compiler keeps every call.
    void *(*volatile allocate)(size_t) = std::malloc;
    void (*volatile release)(void *) = std::free;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            void *block = allocate(4096);
            allocated.arrive_and_wait();
            done.arrive_and_wait();
            release(block);
        });
    }
    allocated.arrive_and_wait();
    const int during = arenaCount();
    done.arrive_and_wait();
    for (std::thread &t : threads)
        t.join();
    EXPECT_LE(during, std::max(before, 4)) << before << " before";
    EXPECT_GE(during, std::min(kThreads + 1, 4)) << "more than one shared heap";
}

TEST(MallocTuning, BigBlocksStayOutOfTheHeapAndItsTopIsKept)
{
    SKIP_WITHOUT_GLIBC_ALLOCATOR();
    Lumera::tuneMalloc();
    void *(*volatile allocate)(size_t) = std::malloc;
    void (*volatile release)(void *) = std::free;

    // Left alone, glibc raises its mmap threshold to the size of a mapped
    // block once one is freed, and the next blocks of that size come from
    // the heap. Here every big block is mapped, however many went before.
    for (const size_t kib : {4096, 1024, 300, 2048}) {
        const size_t mappedBefore = mallinfo2().hblks;
        void *block = allocate(kib * 1024);
        EXPECT_EQ(mallinfo2().hblks, mappedBefore + 1) << kib << " KiB";
        release(block);
        EXPECT_EQ(mallinfo2().hblks, mappedBefore) << kib << " KiB given back";
    }
    const size_t mappedBefore = mallinfo2().hblks;
    void *small = allocate(200 * 1024);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore) << "a 200 KiB block comes from the heap";
    release(small);

    // 16 MB of smaller blocks freed at the heap's top stay with the heap.
    std::vector<void *> blocks;
    for (int i = 0; i < 256; ++i)
        blocks.push_back(allocate(64 * 1024));
    const size_t heapFull = mallinfo2().arena;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        release(*it);
    EXPECT_GE(mallinfo2().arena, heapFull) << "the heap was trimmed";
}
#endif
