// The bounds on the ground tiles and records one region keeps, the records'
// order once read, and the one-pass merge of a neighbour's records: what a
// region file with tens of thousands of tiles or unsorted records may cost
// the loader and the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "RegionFixture.h"
#include "place/GroundTileWalker.h"
#include "place/PakPreload.h"
#include "place/RegionGroundBound.h"
#include "place/RegionPrescan.h"
#include "place/RegionReader.h"

namespace place_test::region_ground_bound_test {
namespace {

using RegionGroundBoundTest = RegionTest;

// Region (10, 10) covers x 5120..5631 and y 10240..11263.
constexpr int32_t kX0 = 5120, kY0 = 10240;

// Record i of a crowded file: keys that fall out of order and repeat, names
// that say where in the file the record stood.
GroundRecordFields Crowded(uint32_t i) {
    GroundRecordFields r;
    r.x = kX0 + int32_t(i % 400);
    r.y = kY0 + int32_t((i * 7919) % 900);
    r.width = 32, r.height = 16;
    r.name = "g" + std::to_string(i);
    r.layer = uint8_t(2 - i % 3);
    r.order = int16_t(i % 5 == 0 ? 3 : -int16_t(i % 4));
    r.kind = 4;
    return r;
}

RegionFileFields CrowdedGround(uint32_t records) {
    GroundSectionFields ground;
    for (uint32_t i = 0; i < records; ++i) ground.records.push_back(Crowded(i));
    return RegionFileFields{std::nullopt, ground, std::nullopt};
}

// Tile i of a crowded section: its name says where in the file it stood.
GroundTileFields CrowdedTile(uint32_t i) {
    return {uint16_t(i % 16), uint16_t(i / 16 % 16), uint16_t(i % 3), "t" + std::to_string(i), std::nullopt};
}

std::vector<GroundTileFields> CrowdedTiles(uint32_t tiles) {
    std::vector<GroundTileFields> all;
    for (uint32_t i = 0; i < tiles; ++i) all.push_back(CrowdedTile(i));
    return all;
}

std::string RefusalLine(uint32_t held, uint32_t kept, const char* what) {
    return "[Scene]Region file \\Maps\\test\\v_010\\010_Region_C.dat holds " + std::to_string(held) + " " + what +
           ": " + std::to_string(kept) + " kept, " + std::to_string(held - kept) + " refused";
}

std::tuple<int, int, int32_t, int> Key(const KRegionGroundRecord& r) {
    const int32_t y = r.y;
    const int16_t order = r.order;
    return {r.layer, order, y, r.kind};
}

uint32_t FileIndex(const KRegionGroundRecord& r) { return uint32_t(std::stoul(r.name + 1)); }

// Sorted by key, and records of an equal key in the order they came in.
void ExpectSortedStably(const KSceneRegion& region) {
    for (uint32_t i = 1; i < region.groundRecordCount; ++i) {
        const KRegionGroundRecord &a = region.groundRecords[i - 1], &b = region.groundRecords[i];
        ASSERT_LE(Key(a), Key(b)) << i;
        if (Key(a) == Key(b)) {
            ASSERT_LT(FileIndex(a), FileIndex(b)) << i;
        }
    }
}

TEST_F(RegionGroundBoundTest, ARegionKeepsTheFirstRecordsUpToTheBoundAndSaysSoOnce) {
    struct Case {
        uint32_t records;
        uint32_t kept;
    };
    const Case cases[] = {
        {12, 12},
        {kMaxRegionGroundRecords, kMaxRegionGroundRecords},
        {kMaxRegionGroundRecords + 1, kMaxRegionGroundRecords},
        {60000, kMaxRegionGroundRecords},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        WriteRegion(10, 10, CrowdedGround(c.records));
        KSceneRegion region;
        ASSERT_TRUE(Read(region, 10, 10));
        ASSERT_EQ(region.groundRecordCount, c.kept);
        uint32_t last = 0;
        for (uint32_t i = 0; i < region.groundRecordCount; ++i)
            last = std::max(last, FileIndex(region.groundRecords[i]));
        EXPECT_EQ(last, c.kept - 1);  // the first ones of the file
        ExpectSortedStably(region);
        const std::vector<std::string> log = SceneLog();
        if (c.kept == c.records) {
            EXPECT_TRUE(log.empty());
        } else {
            EXPECT_EQ(log, std::vector<std::string>{RefusalLine(c.records, c.kept, "ground records")});
        }
    }
}

// The tiles a region keeps are the first ones the walk yields, stored back
// to back: a skipped name, a count past the bytes or a name running past
// them neither takes a place nor counts as refused.
TEST_F(RegionGroundBoundTest, ARegionKeepsTheFirstTilesUpToTheBoundAndSaysSoOnce) {
    const std::string overlong(200, 'x');
    std::vector<GroundTileFields> skipping;
    for (uint32_t i = 0; i < kMaxRegionGroundTiles + 30; ++i) {
        if (i % 10 == 0) skipping.push_back({1, 1, 1, overlong, std::nullopt});
        skipping.push_back(CrowdedTile(i));
    }
    std::vector<GroundTileFields> runPast = CrowdedTiles(kMaxRegionGroundTiles + 10);
    runPast[3].nameLength = 60000;
    struct Case {
        const char* what;
        std::vector<GroundTileFields> tiles;
        std::optional<uint32_t> count;
        uint32_t found;  // tiles the walk of the file yields
        uint32_t kept;
    };
    const Case cases[] = {
        {"a few", CrowdedTiles(12), std::nullopt, 12, 12},
        {"at the bound", CrowdedTiles(kMaxRegionGroundTiles), std::nullopt, kMaxRegionGroundTiles,
         kMaxRegionGroundTiles},
        {"one past", CrowdedTiles(kMaxRegionGroundTiles + 1), std::nullopt, kMaxRegionGroundTiles + 1,
         kMaxRegionGroundTiles},
        {"sixty thousand", CrowdedTiles(60000), std::nullopt, 60000, kMaxRegionGroundTiles},
        {"overlong names between", skipping, std::nullopt, kMaxRegionGroundTiles + 30, kMaxRegionGroundTiles},
        {"a count past the bytes", CrowdedTiles(5), 4000000000u, 5, 5},
        {"a count short of the bytes", CrowdedTiles(kMaxRegionGroundTiles + 9), 7, 7, 7},
        {"a name past the bytes", runPast, std::nullopt, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroundSectionFields ground;
        ground.tiles = c.tiles;
        ground.tileCount = c.count;
        ground.gap = {0xEE, 0xEE, 0xEE};
        WriteRegion(10, 10, RegionFileFields{std::nullopt, ground, std::nullopt});
        KSceneRegion region;
        ASSERT_TRUE(Read(region, 10, 10));
        ASSERT_EQ(region.groundTileCount, c.kept);
        uint32_t walked = 0;
        size_t bytes = 0;
        KGroundTileWalker walker(region);
        for (KGroundTile tile; walker.Next(tile); ++walked) {
            const GroundTileFields expected = CrowdedTile(walked);
            ASSERT_EQ(tile.name, expected.name);
            ASSERT_EQ(tile.cellX, expected.cellX);
            ASSERT_EQ(tile.cellY, expected.cellY);
            ASSERT_EQ(tile.frame, expected.frame);
            bytes += kGroundTileHeadBytes + expected.name.size();
        }
        EXPECT_EQ(walked, c.kept);
        EXPECT_EQ(region.groundTileBytes, bytes);  // nothing skipped, nothing between
        const std::vector<std::string> log = SceneLog();
        if (c.kept == c.found) {
            EXPECT_TRUE(log.empty());
        } else {
            EXPECT_EQ(log, std::vector<std::string>{RefusalLine(c.found, c.kept, "ground tiles")});
        }
    }
}

// A file past both bounds says so for each, tiles first, and keeps both.
TEST_F(RegionGroundBoundTest, TilesAndRecordsAreBoundedApart) {
    RegionFileFields fields = CrowdedGround(kMaxRegionGroundRecords + 5);
    fields.ground->tiles = CrowdedTiles(kMaxRegionGroundTiles + 7);
    WriteRegion(10, 10, fields);
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 10));
    EXPECT_EQ(region.groundTileCount, kMaxRegionGroundTiles);
    EXPECT_EQ(region.groundRecordCount, kMaxRegionGroundRecords);
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{
                              RefusalLine(kMaxRegionGroundTiles + 7, kMaxRegionGroundTiles, "ground tiles"),
                              RefusalLine(kMaxRegionGroundRecords + 5, kMaxRegionGroundRecords, "ground records"),
                          }));
}

TEST_F(RegionGroundBoundTest, ReadRecordsAreSortedWithEqualKeysInFileOrder) {
    GroundSectionFields ground;
    const std::tuple<const char*, uint8_t, int16_t, int32_t> records[] = {
        {"g0", 1, 0, kY0 + 10}, {"g1", 0, 5, kY0 + 10}, {"g2", 0, 5, kY0 + 10}, {"g3", 0, -2, kY0 + 900},
        {"g4", 1, 0, kY0 + 10}, {"g5", 0, 5, kY0 + 5},  {"g6", 0, 5, kY0 + 10},
    };
    for (const auto& [name, layer, order, y] : records) {
        GroundRecordFields r;
        r.name = name, r.layer = layer, r.order = order, r.x = kX0, r.y = y, r.width = r.height = 8;
        ground.records.push_back(r);
    }
    WriteRegion(10, 10, RegionFileFields{std::nullopt, ground, std::nullopt});
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 10));
    std::vector<std::string> names;
    for (uint32_t i = 0; i < region.groundRecordCount; ++i) names.push_back(region.groundRecords[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"g3", "g5", "g1", "g2", "g6", "g0", "g4"}));
}

TEST_F(RegionGroundBoundTest, ThePrescanLoadsOnlyThePicturesOfKeptTilesAndRecords) {
    RegionFileFields fields = CrowdedGround(kMaxRegionGroundRecords + 40);
    fields.ground->tiles = CrowdedTiles(kMaxRegionGroundTiles + 40);
    fields.ground->tiles.insert(fields.ground->tiles.begin(), {1, 1, 1, std::string(300, 'x'), std::nullopt});
    WriteRegion(10, 10, fields);
    WorSettings settings;
    settings.rect = {10, 10, 10, 10};
    const std::string wor = WriteWorSettings(settings);
    WriteFile(std::string(kMapFolder) + ".wor", std::vector<uint8_t>(wor.begin(), wor.end()));
    PrescanRegions(kMapFolder);
    const std::vector<std::string> queued = QueuedPakPreloads();
    ASSERT_EQ(queued.size(), kMaxRegionGroundTiles + kMaxRegionGroundRecords);
    EXPECT_EQ(queued[kMaxRegionGroundTiles - 1], "t" + std::to_string(kMaxRegionGroundTiles - 1));
    EXPECT_EQ(queued[kMaxRegionGroundTiles], "g0");
    EXPECT_EQ(queued.back(), "g" + std::to_string(kMaxRegionGroundRecords - 1));
}

}  // namespace
}  // namespace place_test::region_ground_bound_test
