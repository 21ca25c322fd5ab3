// A peer row's check of each side's page faults: a side whose counted
// frames fault more than the bound a frame fails the row, named.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bench/FrameBlocks.h"

namespace {

// A side whose every frame takes 1 ms and `faults(index)` page faults, the
// index counted from the start of each block it is asked for.
DrawFrames FaultingSide(int64_t (*faults)(int index)) {
    return [faults](int frames) {
        std::vector<SideTimes> out;
        for (int f = 0; f < frames; ++f) out.push_back(SideTimes{1, 1, faults(f)});
        return out;
    };
}

int64_t None(int) { return 0; }
int64_t AtTheBound(int) { return int64_t(kMostFaultsAFrame); }
int64_t Churning(int) { return 500; }
// Three quiet frames, then one that faults 80: a median of 0, 20 a frame.
int64_t EveryFourth(int index) { return (index - kWarmFrames) % 4 == 3 ? 80 : 0; }
// Only the warm frames of a block, which are not counted.
int64_t WhileWarming(int index) { return index < kWarmFrames ? 5000 : 0; }

TEST(FrameBlocksTest, RowFailsNamingEachSideThatFaultsPastTheBound) {
    static_assert(kFramesPerBlock % 4 == 0 && kAlternatedBlocks * kFramesPerBlock / 2 % 4 == 0);
    const struct {
        const char* name;
        int64_t (*ours)(int), (*peer)(int);
        std::vector<std::string> named;  // the sides the message names
    } cases[] = {
        {"both quiet", None, None, {}},
        {"both at the bound", AtTheBound, AtTheBound, {}},
        {"faults only while warming", WhileWarming, WhileWarming, {}},
        {"the peer churns", None, Churning, {"peer"}},
        {"ours churns", Churning, None, {"ours"}},
        {"both churn", Churning, Churning, {"ours", "peer"}},
        {"one frame in four faults", None, EveryFourth, {"peer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlockClock clock;
        clock.Run(FaultingSide(c.ours), FaultingSide(c.peer));
        const std::string wrong = clock.Check("peer");
        if (c.named.empty()) {
            EXPECT_EQ(wrong, "");
        }
        for (const std::string side : {"ours", "peer"}) {
            const bool named = std::find(c.named.begin(), c.named.end(), side) != c.named.end();
            EXPECT_EQ(wrong.find(side + " is not in its steady state") != std::string::npos, named) << side << ": " << wrong;
        }
    }
}

// The row's counters give each side's faults a counted frame: the mean,
// which a fault one frame in four does not hide as the median would, and
// without the warm frames.
TEST(FrameBlocksTest, CountersGiveEachSidesFaultsACountedFrame) {
    BlockClock clock;
    clock.Run(FaultingSide(WhileWarming), FaultingSide(EveryFourth));
    std::map<std::string, double> counters;
    for (const auto& [name, value] : clock.Counters("peer")) counters[name] = value;
    EXPECT_EQ(counters["ours_faults"], 0);
    EXPECT_EQ(counters["ours_alone_faults"], 0);
    EXPECT_EQ(counters["peer_faults"], 20);
    EXPECT_EQ(counters["peer_alone_faults"], 20);
}

// Without a peer, our side alone is still held to the bound.
TEST(FrameBlocksTest, OurSideAloneIsHeldToTheBound) {
    BlockClock clock;
    clock.Run(FaultingSide(Churning), DrawFrames());
    EXPECT_NE(clock.Check("peer").find("ours is not in its steady state"), std::string::npos);
}

}  // namespace
