// The bound on the ground records one region keeps, their order once read,
// and the one-pass merge of a neighbour's records: what a region file with
// tens of thousands of unsorted records may cost the loader and the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "RegionFixture.h"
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
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0], "[Scene]Region file \\Maps\\test\\v_010\\010_Region_C.dat holds " +
                                  std::to_string(c.records) + " ground records: " + std::to_string(c.kept) +
                                  " kept, " + std::to_string(c.records - c.kept) + " refused");
        }
    }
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

TEST_F(RegionGroundBoundTest, ThePrescanLoadsOnlyThePicturesOfKeptRecords) {
    WriteRegion(10, 10, CrowdedGround(kMaxRegionGroundRecords + 40));
    WorSettings settings;
    settings.rect = {10, 10, 10, 10};
    const std::string wor = WriteWorSettings(settings);
    WriteFile(std::string(kMapFolder) + ".wor", std::vector<uint8_t>(wor.begin(), wor.end()));
    PrescanRegions(kMapFolder);
    const std::vector<std::string> queued = QueuedPakPreloads();
    EXPECT_EQ(queued.size(), kMaxRegionGroundRecords);
    EXPECT_EQ(queued.back(), "g" + std::to_string(kMaxRegionGroundRecords - 1));
}

}  // namespace
}  // namespace place_test::region_ground_bound_test
