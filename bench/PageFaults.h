// Page faults over a side's frames. A renderer in its steady state draws
// frame after frame in memory it already holds; one whose allocator hands
// memory back to the system between frames faults it in again every frame
// (hundreds to thousands of faults, a fifth of its time in the kernel), and
// its figures are not what a long-running program of it would see.
#pragma once

#include <sys/resource.h>

#include <cstdint>

// The most page faults a side's counted frames may take on average, a
// frame, and still be its steady state. Steady sides measure 0 to a few
// (a stack page, a grown buffer); a heap handed back and faulted in again
// measures hundreds or more at 800 x 600.
constexpr double kMostFaultsAFrame = 16;

// Minor and major page faults of every thread of the calling process so far.
inline int64_t ProcessPageFaults() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return int64_t(usage.ru_minflt) + int64_t(usage.ru_majflt);
}
