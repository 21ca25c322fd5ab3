// What drawing the 3D peer's frame on 2, 4 and 8 raster threads costs in
// processor time against drawing it on one, measured so that both sides see
// the same machine. Blocks of frames on each count alternate, so a change in
// the machine's speed during the run falls on all of them. A frame on
// several threads runs on several processors; on a shared virtual machine
// some may be slower than others (other guests' load), so the one-thread
// blocks are drawn on each processor in turn and the one-thread figure is
// their mean. Each processor's own one-thread figure is printed too.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "Peer3DScene.h"
#include "ThreadCostBlocks.h"

namespace {

constexpr int kCounts[] = {2, 4, 8};
constexpr int kMostThreads = kCounts[std::size(kCounts) - 1];
constexpr int kRounds = 3;  // blocks on each processor

using namespace peer3d;

bool RunOn(int cpu) {
    const cpu_set_t one = SetOf({cpu});
    return sched_setaffinity(0, sizeof one, &one) == 0;
}

void BM_Peer3DThreadCost(benchmark::State& state) {
    peer3d::OurSide ours(peer3d::TheScene());
    cpu_set_t allowed;
    std::vector<int> processors;
    const std::string wrong = StartThreadCost(ours, kMostThreads, 2, allowed, processors);
    if (!wrong.empty()) return state.SkipWithError(wrong.c_str());

    SideTimes many[std::size(kCounts)], one;
    std::vector<SideTimes> oneOn(processors.size());
    long frames = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round)
            for (size_t p = 0; p < processors.size(); ++p) {
                for (size_t c = 0; c < std::size(kCounts); ++c) {
                    SetOurThreads(kCounts[c]);
                    many[c] += Block(ours);
                }
                SetOurThreads(1);
                if (!RunOn(processors[p])) {
                    sched_setaffinity(0, sizeof allowed, &allowed);
                    lumiva::d3d9::SetRasterThreadCount(0);
                    return state.SkipWithError("could not move to a processor");
                }
                const SideTimes block = Block(ours);
                sched_setaffinity(0, sizeof allowed, &allowed);
                one += block;
                oneOn[p] += block;
                frames += kFramesPerBlock;
            }
    }
    lumiva::d3d9::SetRasterThreadCount(0);
    const double n = double(frames);
    state.counters["threads_1_cpu_ms"] = one.cpuMs / n;
    for (size_t c = 0; c < std::size(kCounts); ++c) {
        const std::string count = std::to_string(kCounts[c]);
        state.counters["threads_" + count + "_cpu_ms"] = many[c].cpuMs / n;
        state.counters["threads_" + count + "_ms"] = many[c].wallMs / n;
        state.counters["cpu_ratio_" + count] = many[c].cpuMs / one.cpuMs;
        state.counters["ratio_" + count] = many[c].wallMs / one.wallMs;
    }
    std::string byProcessor;
    for (size_t p = 0; p < processors.size(); ++p) {
        char figure[48];
        std::snprintf(figure, sizeof figure, "%s%d: %.2f", p ? ", " : "", processors[p],
                      oneOn[p].cpuMs / double(kFramesPerBlock * kRounds * state.iterations()));
        byProcessor += figure;
    }
    std::fprintf(stderr, "Peer3DThreadCost: one-thread frame's processor time (ms) by processor: %s\n",
                 byProcessor.c_str());
    state.SetLabel("ours 2, 4 and 8 raster threads / 1, alternated in blocks of " + std::to_string(kFramesPerBlock) +
                   " frames; the 1-thread blocks on each of " + std::to_string(processors.size()) +
                   " processors in turn");
}

}  // namespace

BENCHMARK(BM_Peer3DThreadCost)->Iterations(1)->Unit(benchmark::kMillisecond);
