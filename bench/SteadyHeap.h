// A heap that stays the process's from frame to frame. glibc gives the free
// top of its heap back to the system once it passes a threshold (128 KiB
// until a large block has been freed) and serves large blocks with mmap,
// unmapped again on free; a renderer that frees a frame's memory at its end
// then faults it in again at the next frame's start. A long-running program
// reaches this only by the accident of its allocation history, so the
// process that holds the renderer asks for it outright.
#pragma once

#include <malloc.h>


// Blocks below this come from the heap, not from mmap; glibc's largest
// (half its largest per-thread heap on a 64-bit build).
constexpr int kHeapMmapThreshold = 32 << 20;
// Free memory at the heap's top kept rather than handed back.
constexpr int kHeapTrimThreshold = 1 << 30;

// Sets both thresholds (setting one turns off glibc's sliding of the
// other, so both are set). False when the allocator refused either.
inline bool KeepHeapBetweenFrames() {
    const bool mmap = mallopt(M_MMAP_THRESHOLD, kHeapMmapThreshold) == 1;
    const bool trim = mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold) == 1;
    return mmap && trim;
}
