// What a frame shared between two raster threads costs in processor time
// on two processors that hand a cache line over fastest (they share a
// cache), against two that hand it over slowest (they do not). A frame's
// triangles are prepared by one thread and shaded by the other, and its
// rows go from thread to thread between frames: the difference is what
// those hand-overs cost between caches. The pairs are timed again before
// each round, since a virtual machine's processors may move between host
// cores; each pair's two-thread blocks are set against one-thread blocks on
// the same two processors.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdio>
#include <string>
#include <vector>

#include "HandOverTimes.h"
#include "Peer3DScene.h"
#include "ThreadCostBlocks.h"

namespace {

using namespace peer3d;

constexpr int kRounds = 4;
constexpr int kThreads = 2;

struct PairTimes {
    SideTimes two, one;  // one: a block on each of the pair's processors
    double handOverNs = 0;
};

bool DrawOnPair(OurSide& ours, const HandOver& pair, PairTimes& times) {
    SetOurThreads(kThreads);
    if (!MoveEveryThread(SetOf({pair.a, pair.b}))) return false;
    times.two += Block(ours);
    SetOurThreads(1);
    for (const int cpu : {pair.a, pair.b}) {
        if (!MoveEveryThread(SetOf({cpu}))) return false;
        times.one += Block(ours);
    }
    times.handOverNs += pair.ns;
    return true;
}

void Report(benchmark::State& state, const std::string& name, const PairTimes& t, double blocks) {
    state.counters[name + "_handover_ns"] = t.handOverNs / blocks;
    state.counters[name + "_cpu_ms"] = t.two.cpuMs / (blocks * kFramesPerBlock);
    state.counters[name + "_one_cpu_ms"] = t.one.cpuMs / (blocks * kThreads * kFramesPerBlock);
    state.counters[name + "_cpu_ratio"] = t.two.cpuMs * kThreads / t.one.cpuMs;
    state.counters[name + "_ratio"] = t.two.wallMs * kThreads / t.one.wallMs;
}

void BM_Peer3DHandOver(benchmark::State& state) {
    OurSide ours(TheScene());
    cpu_set_t allowed;
    std::vector<int> processors;
    const std::string wrong = StartThreadCost(ours, kThreads, 3, allowed, processors);
    if (!wrong.empty()) return state.SkipWithError(wrong.c_str());

    PairTimes nearest, farthest;
    std::string seen;
    bool moved = true;
    for (auto _ : state)
        for (int round = 0; round < kRounds && moved; ++round) {
            const std::vector<HandOver> pairs = HandOverTimes(processors);
            moved = !pairs.empty() && DrawOnPair(ours, pairs.front(), nearest) && DrawOnPair(ours, pairs.back(), farthest);
            if (round == 0) std::fprintf(stderr, "Peer3DHandOver: a cache line's hand-over, ns: %s\n", Described(pairs).c_str());
            if (moved)
                seen += (seen.empty() ? "" : "; ") + Described({pairs.front()}) + " / " + Described({pairs.back()});
        }
    MoveEveryThread(allowed);
    lumiva::d3d9::SetRasterThreadCount(0);
    if (!moved) return state.SkipWithError("could not move the threads");
    std::fprintf(stderr, "Peer3DHandOver: nearest / farthest pair of each round: %s\n", seen.c_str());
    const double blocks = double(kRounds) * double(state.iterations());
    Report(state, "near", nearest, blocks);
    Report(state, "far", farthest, blocks);
    state.SetLabel("ours 2 raster threads / 1 on the pair of processors that hands a cache line over fastest, and on "
                   "the slowest pair, timed again each round; blocks of " +
                   std::to_string(kFramesPerBlock) + " frames");
}

}  // namespace

BENCHMARK(BM_Peer3DHandOver)->Iterations(1)->Unit(benchmark::kMillisecond);
