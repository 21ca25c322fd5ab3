// Counts the heap blocks the process asks for, every thread's but those
// that chose to be ignored, while counting is on. The plain build puts its own malloc family in front of the
// C library's; under a sanitizer, whose allocator replaces the C library's,
// the sanitizer's allocation hook counts instead. Nothing here allocates
// while it counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace heap_counter {

// Blocks of this size or more are noted one by one.
constexpr size_t kLargeBlock = 64 * 1024;
// Large blocks noted at most; more are counted but not kept.
constexpr size_t kLargeNoted = 256;

struct Counts {
    uint64_t blocks = 0;
    uint64_t bytes = 0;
    uint64_t largeBlocks = 0;
    std::vector<size_t> largeSizes;  // the first kLargeNoted, in no set order
};

// Forgets what was counted and starts counting.
void Start();
// Stops counting and returns what it counted since Start.
Counts Stop();
// What the calling thread asks for is not counted from now on.
void IgnoreThisThread();

}  // namespace heap_counter
