// A peer row's one iteration: the two sides' blocks (FrameBlocks.h), then
// the row's counters, or the row fails with why its figures are not each
// side's steady state.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "FrameBlocks.h"

// Our raster threads go back to the default afterwards.
inline void TimeSides(benchmark::State& state, const std::string& title, const DrawFrames& ours,
                      const std::string& peer, const DrawFrames& theirs) {
    BlockClock clock;
    std::string wrong;
    for (auto _ : state) wrong = TimeBlocks(clock, title, ours, peer, theirs);
    lumiva::d3d9::SetRasterThreadCount(0);
    if (!wrong.empty()) return state.SkipWithError(wrong.c_str());
    for (const auto& [name, value] : clock.Counters(peer)) state.counters[name] = value;
}
