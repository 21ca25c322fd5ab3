// The peer process's heap settings: a renderer that frees its frame's
// memory at the frame's end must find it again at the next frame's start
// without faulting it in.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/PageFaults.h"
#include "bench/SteadyHeap.h"

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define STEADY_HEAP_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define STEADY_HEAP_SANITIZED 1
#endif

// A frame's memory: `blocks` blocks of `size` bytes, written through and
// freed at the frame's end.
struct FrameShape {
    const char* name;
    size_t blocks, size;
};

void DrawFrame(const FrameShape& shape) {
    std::vector<void*> held(shape.blocks);
    for (void*& block : held) {
        block = std::malloc(shape.size);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, shape.size);
    }
    for (void* block : held) std::free(block);
}

double FaultsARepeat(const FrameShape& shape, int frames) {
    const int64_t before = ProcessPageFaults();
    for (int f = 0; f < frames; ++f) DrawFrame(shape);
    return double(ProcessPageFaults() - before) / frames;
}

TEST(PageFaultsTest, CountsEveryFreshPageTouched) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE)), pages = 64;
    void* memory = mmap(nullptr, page * pages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    const int64_t before = ProcessPageFaults();
    for (size_t p = 0; p < pages; ++p) static_cast<volatile char*>(memory)[p * page] = 1;
    EXPECT_GE(ProcessPageFaults() - before, int64_t(pages));
    munmap(memory, page * pages);
}

// Many small blocks leave a large free top, which glibc trims by default;
// one large block is mmapped and unmapped by default. Each frame after the
// first must stay within the peer rows' bound.
TEST(SteadyHeapTest, FramesAfterTheFirstReuseTheirMemory) {
#ifdef STEADY_HEAP_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocators take no glibc thresholds";
#endif
    ASSERT_TRUE(KeepHeapBetweenFrames());
    const FrameShape shapes[] = {
        {"many 64 KiB blocks", 128, 64 << 10},
        {"one 4 MiB block", 1, 4 << 20},
        {"one 24 MiB block", 1, 24 << 20},
    };
    for (const FrameShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        DrawFrame(shape);
        EXPECT_LE(FaultsARepeat(shape, 8), kMostFaultsAFrame);
    }
}

}  // namespace
