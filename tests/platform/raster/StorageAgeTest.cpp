// Frame storage goes back only after a long run of frames that each needed
// less than a quarter of it; any frame that needs more starts the run again.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "d3d9/raster/StorageAge.h"

namespace storage_age_test {
namespace {

using raster::StorageAge;
constexpr int kRun = StorageAge::kFramesBeforeShrinking;

struct AgeCase {
    const char* name;
    size_t capacity, slack;
    // Each frame's need, repeated in turn.
    std::vector<size_t> needs;
    int frames;
    // Frames (1-based) at whose end the storage goes back.
    std::vector<int> shrinks;
};

std::vector<int> Shrinks(const AgeCase& c) {
    StorageAge age;
    std::vector<int> out;
    for (int f = 1; f <= c.frames; ++f) {
        age.Needed(c.needs[size_t(f - 1) % c.needs.size()]);
        if (age.FrameEnded(c.capacity, c.slack)) out.push_back(f);
    }
    return out;
}

TEST(StorageAge, GoesBackOnlyAfterARunOfFramesNeedingUnderAQuarter) {
    const AgeCase cases[] = {
        {"every frame needs it all", 1000, 0, {1000}, 4 * kRun, {}},
        {"a quarter exactly is not under it", 1000, 0, {250}, 4 * kRun, {}},
        {"under a quarter, again and again", 1000, 0, {249}, 2 * kRun, {kRun, 2 * kRun}},
        {"nothing needed", 1000, 0, {0}, kRun, {kRun}},
        // One frame in kRun needs it all: the run never completes.
        {"a large frame now and then", 1000, 0, [] {
             std::vector<size_t> needs(size_t(kRun), 10);
             needs.back() = 1000;
             return needs;
         }(), 3 * kRun, {}},
        {"within the slack", 1000, 1000, {0}, 2 * kRun, {}},
        {"the slack is not counted as need", 1100, 100, {249}, kRun, {kRun}},
    };
    for (const AgeCase& c : cases) EXPECT_EQ(Shrinks(c), c.shrinks) << c.name;
}

TEST(StorageAge, AFrameCountsTheMostItNeededNotTheLast) {
    StorageAge age;
    for (int f = 1; f <= 2 * kRun; ++f) {
        age.Needed(900);  // a large draw early in the frame
        age.Needed(10);   // small ones after it
        EXPECT_FALSE(age.FrameEnded(1000, 0)) << "frame " << f;
    }
}

}  // namespace
}  // namespace storage_age_test
