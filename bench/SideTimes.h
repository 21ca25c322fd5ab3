// Wall and processor time of the two sides of a peer benchmark, which
// draws the same frame with our device and with a peer's renderer in turn
// (FrameBlocks.h). No thread of one side is counted in the other's
// processor time: ours is the calling thread while it draws our frame plus
// every raster worker; the peer's is what the peer's own threads used.
// Each frame also counts the page faults of the process that drew it.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "PageFaults.h"

#include "d3d9/Control.h"
#include "d3d9/raster/primitive/RasterWorkers.h"

struct SideTimes {
    double wallMs = 0, cpuMs = 0;
    int64_t faults = 0;  // page faults of the drawing process over the frame
    SideTimes& operator+=(const SideTimes& other) {
        wallMs += other.wallMs;
        cpuMs += other.cpuMs;
        faults += other.faults;
        return *this;
    }
};

inline double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

inline double RasterWorkersCpuMs() { return double(raster::WorkersCpuTime().nanoseconds) * 1e-6; }

inline double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A peer that draws on the calling thread alone (SDL2's and Irrlicht's
// software renderers start no thread of their own). The faults are the
// whole process's, counted outside the timed span.
template <class Draw>
SideTimes OnCallingThread(Draw&& draw) {
    const int64_t faults = ProcessPageFaults();
    const double wall = WallMs(), cpu = ThreadCpuMs();
    draw();
    SideTimes out{WallMs() - wall, ThreadCpuMs() - cpu};
    out.faults = ProcessPageFaults() - faults;
    return out;
}

// Sets our raster threads and checks the device took the count; after a
// frame, CheckOurWorkers checks the pool runs that many (the caller and
// threads - 1 workers). Both return an empty string or what is wrong.
inline std::string SetOurThreads(int threads) {
    lumiva::d3d9::SetRasterThreadCount(threads);
    const int now = lumiva::d3d9::RasterThreadCount();
    return now == threads ? std::string()
                          : "asked for " + std::to_string(threads) + " raster threads, got " + std::to_string(now);
}

inline std::string CheckOurWorkers(int threads) {
    const int workers = raster::WorkersCpuTime().workers;
    if (threads <= 1 || workers == threads - 1) return {};
    return std::to_string(threads) + " raster threads ran with " + std::to_string(workers) + " workers";
}
