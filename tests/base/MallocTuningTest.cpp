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

TEST(MallocTuning, ThreadsAllocatingAtOnceShareTwoArenas)
{
    Lumera::tuneMalloc();
    const int before = arenaCount();
    constexpr int kThreads = 6;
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
    EXPECT_LE(during, std::max(before, 2)) << before << " before";
}
#endif
