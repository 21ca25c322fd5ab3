// The raster workers' processor time, which benchmarks charge to our side
// of a comparison: every worker counts, and workers stopped when the
// thread count changes leave their time in the sum.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <cstdint>

#include "d3d9/raster/primitive/RasterWorkers.h"

namespace rastertest::worker_cpu_time_thread_test {
namespace {

using raster::RunBands;
using raster::SetRasterThreads;
using raster::WorkerCpuTime;
using raster::WorkersCpuTime;

struct ThreadsGuard {
    ~ThreadsGuard() { SetRasterThreads(0); }
};

int64_t ThisThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One band a thread: each band waits in its job until every thread holds
// one, so no thread can take two, then burns `burnNs` of its own processor
// time. Every worker therefore runs exactly one band.
void RunOneBandEach(int threads, int64_t burnNs) {
    SetRasterThreads(threads);
    std::atomic<int> arrived{0};
    RunBands(
        threads,
        [&](int) {
            arrived.fetch_add(1, std::memory_order_acq_rel);
            while (arrived.load(std::memory_order_acquire) < threads) {
            }
            const int64_t start = ThisThreadCpuNs();
            while (ThisThreadCpuNs() - start < burnNs) {
            }
        },
        threads);
}

constexpr int64_t kMs = 1000000;

TEST(WorkerCpuTimeThreadTest, CountsEveryWorkerAndKeepsTheTimeOfStoppedOnes) {
    ThreadsGuard guard;
    RunOneBandEach(3, 5 * kMs);
    const WorkerCpuTime three = WorkersCpuTime();
    EXPECT_EQ(three.workers, 2);
    EXPECT_GE(three.nanoseconds, 2 * 5 * kMs);  // both workers' bands, not the caller's

    // Two threads: the pool stops its two workers and starts one, which
    // burns less than they did.
    RunOneBandEach(2, 1 * kMs);
    const WorkerCpuTime two = WorkersCpuTime();
    EXPECT_EQ(two.workers, 1);
    EXPECT_GE(two.nanoseconds, three.nanoseconds + 1 * kMs);
}

}  // namespace
}  // namespace rastertest::worker_cpu_time_thread_test
