// A map whose regions hold tens of thousands of ground tiles and unsorted
// ground records, loaded by the real loader thread: the first frames and
// every ground rebuild cost about what they cost on a full good map,
// counted in ground tiles (kept, drawn) and ground records (read, merged,
// drawn) touched, and the wait for the first regions ends because they
// arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "LoaderFixture.h"
#include "lumiva/basrel/DebugLog.h"
#include "place/RegionGroundBound.h"

namespace place_test {
namespace {

constexpr uint32_t kCrowdedCentre = 60000;                    // the centre region's tiles and records
constexpr uint32_t kCrowdedAround = 3 * kMaxRegionGroundRecords;  // its eight neighbours' records
constexpr uint32_t kCrowdedTilesAround = 3 * kMaxRegionGroundTiles;

// 5 x 5 regions 11..15, every region as full as a good region may be; the
// generator's records fall out of key order and every fifth reaches into a
// neighbour.
GeneratedMapFields FullMap(const char* folder) {
    GeneratedMapFields map;
    map.folder = folder;
    map.left = map.top = 11;
    map.width = map.height = 5;
    map.tiles = int(kMaxRegionGroundTiles);
    map.groundRecords = int(kMaxRegionGroundRecords);
    map.objects = 6;
    map.lights = 1;
    return map;
}

class DamagedGroundThreadTest : public LoaderTest {
protected:
    void TearDown() override {
        probe.Remove();
        LoaderTest::TearDown();
    }

    // The 3 x 3 regions around (13, 13) rewritten with more tiles and
    // records than a region keeps: the first ones are those of the full
    // map's regions.
    void CrowdCentre(const GeneratedMapFields& map) {
        for (int32_t ry = 12; ry <= 14; ++ry)
            for (int32_t rx = 12; rx <= 14; ++rx) {
                GeneratedMapFields crowded = map;
                const bool centre = rx == 13 && ry == 13;
                crowded.tiles = int(centre ? kCrowdedCentre : kCrowdedTilesAround);
                crowded.groundRecords = int(centre ? kCrowdedCentre : kCrowdedAround);
                ASSERT_TRUE(::WriteDataFile(m_root, RegionFilePath(map.folder, rx, ry),
                                          GenerateRegionFile(crowded, rx, ry)));
            }
    }

    struct Work {
        uint64_t firstFrames;  // records: the far jump's reads, merges and first ground pictures
        uint64_t rebuild;      // records: one InvalidateGround and the paint after it
        uint64_t firstFrameTiles;
        uint64_t rebuildTiles;
    };

    Work JumpAndPaint() {
        Work work{};
        basrel::StartDebugLogCapture();
        const uint64_t start = Place().GroundRecordWork(), startTiles = Place().GroundTileWork();
        Place().SetFocus(X(13), Y(13), 0);
        EXPECT_TRUE(Place().WaitingForRegions());
        Place().UpdateFrame();  // waits until the 5 x 5 block is in
        EXPECT_FALSE(Place().WaitingForRegions());
        probe.Drain(Place());
        Place().UpdateFrame();
        Place().Paint();
        work.firstFrames = Place().GroundRecordWork() - start;
        work.firstFrameTiles = Place().GroundTileWork() - startTiles;
        const uint64_t painted = Place().GroundRecordWork(), paintedTiles = Place().GroundTileWork();
        Place().InvalidateGround();
        Place().Paint();
        work.rebuild = Place().GroundRecordWork() - painted;
        work.rebuildTiles = Place().GroundTileWork() - paintedTiles;
        const std::vector<std::string> log = basrel::TakeCapturedLog();
        basrel::StopDebugLogCapture();
        const auto timedOut = [](const std::string& line) { return line.find("did not arrive") != std::string::npos; };
        EXPECT_EQ(std::count_if(log.begin(), log.end(), timedOut), 0);
        for (int i = 0; i < 9; ++i) {
            const KSceneRegion* region = Place().Window().slots[i].load();
            EXPECT_NE(region, nullptr) << i;
            if (region) {
                EXPECT_LE(region->groundRecordCount, kMaxRegionGroundHeld);
                EXPECT_LE(region->groundTileCount, kMaxRegionGroundTiles);
            }
        }
        return work;
    }
};

TEST_F(DamagedGroundThreadTest, CrowdedUnsortedRegionsCostWhatAFullGoodMapCosts) {
    const GeneratedMapFields good = FullMap("\\Maps\\full");
    ASSERT_TRUE(LoadGenerated(good));
    const Work full = JumpAndPaint();
    ASSERT_GT(full.firstFrames, 25ull * kMaxRegionGroundRecords);
    ASSERT_GE(full.rebuild, 9ull * kMaxRegionGroundRecords);
    ASSERT_GE(full.firstFrameTiles, 34ull * kMaxRegionGroundTiles);  // 25 or more kept, 9 drawn
    ASSERT_EQ(full.rebuildTiles, 9ull * kMaxRegionGroundTiles);
    Place().UnloadMap();

    const GeneratedMapFields damaged = FullMap("\\Maps\\crowded");
    ASSERT_TRUE(WriteGeneratedMap(m_root, damaged));
    CrowdCentre(damaged);
    ASSERT_TRUE(LoadGenerated(damaged, false));
    const Work crowded = JumpAndPaint();
    // The crowded regions keep what the full ones hold, so within a quarter.
    EXPECT_LE(crowded.firstFrames, full.firstFrames + full.firstFrames / 4);
    EXPECT_LE(crowded.rebuild, full.rebuild + full.rebuild / 4);
    EXPECT_LE(crowded.firstFrameTiles, full.firstFrameTiles + full.firstFrameTiles / 4);
    EXPECT_LE(crowded.rebuildTiles, full.rebuildTiles + full.rebuildTiles / 4);
}

// The refusals are told once for each crowded file and kind, by its name.
TEST_F(DamagedGroundThreadTest, EachCrowdedFileIsLoggedOnce) {
    const GeneratedMapFields damaged = FullMap("\\Maps\\crowded");
    ASSERT_TRUE(WriteGeneratedMap(m_root, damaged));
    CrowdCentre(damaged);
    ASSERT_TRUE(LoadGenerated(damaged, false));
    basrel::StartDebugLogCapture();
    Place().SetFocus(X(13), Y(13), 0);
    Place().UpdateFrame();
    probe.Drain(Place());
    const std::vector<std::string> log = basrel::TakeCapturedLog();
    basrel::StopDebugLogCapture();
    for (const auto& [what, kept] : {std::pair{"ground tiles", kMaxRegionGroundTiles},
                                     std::pair{"ground records", kMaxRegionGroundRecords}}) {
        SCOPED_TRACE(what);
        std::vector<std::string> refusals;
        for (const std::string& line : log)
            if (line.find(std::string(what) + ":") != std::string::npos) refusals.push_back(line);
        ASSERT_EQ(refusals.size(), 9u);
        const std::string centre = "[Scene]Region file \\Maps\\crowded\\v_013\\013_Region_C.dat holds 60000 " +
                                   std::string(what) + ": " + std::to_string(kept) + " kept, " +
                                   std::to_string(kCrowdedCentre - kept) + " refused";
        EXPECT_EQ(std::count(refusals.begin(), refusals.end(), centre), 1);
    }
}

}  // namespace
}  // namespace place_test
