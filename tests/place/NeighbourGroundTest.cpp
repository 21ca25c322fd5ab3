// Ground records that reach over a region's edge are copied into the
// neighbour they reach, once per direction, in the order painting needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "place/GroundPicture.h"
#include "place/RegionGroundBound.h"
#include "place/RegionReader.h"
#include "place/SceneRegion.h"

namespace neighbour_ground_test {
namespace {

KRegionGroundRecord Record(const char* name, int32_t x, int32_t y, uint16_t width, uint16_t height,
                           uint8_t layer = 0, int16_t order = 0, uint8_t kind = kOwnGroundRecord) {
    KRegionGroundRecord r{};
    r.x = x, r.y = y, r.width = width, r.height = height;
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.layer = layer, r.order = order, r.kind = kind;
    return r;
}

void Place(KSceneRegion& region, int32_t rx, int32_t ry, const std::vector<KRegionGroundRecord>& records) {
    region.rx = rx, region.ry = ry;
    region.originX = RegionOriginX(rx), region.originY = RegionOriginY(ry);
    region.state = kRegionLoaded;
    region.groundRecordCount = uint32_t(records.size());
    region.groundRecords = std::make_unique<KRegionGroundRecord[]>(records.size() + 1);
    for (size_t i = 0; i < records.size(); ++i) region.groundRecords[i] = records[i];
}

std::vector<std::string> Names(const KSceneRegion& region) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < region.groundRecordCount; ++i)
        names.push_back(std::string(region.groundRecords[i].name) + "/" + std::to_string(region.groundRecords[i].kind));
    return names;
}

// Region (10, 10)'s origin.
constexpr int32_t kX0 = 5120, kY0 = 10240;

std::tuple<int, int, int32_t, int> Key(const KRegionGroundRecord& r) {
    const int32_t y = r.y;
    const int16_t order = r.order;
    return {r.layer, order, y, r.kind};
}

// Records of region (rx, 10), named from `first`
// on; those of region 11 stand 100 units to the left, so some reach back
// into region 10.
std::vector<KRegionGroundRecord> Records(uint32_t count, int32_t rx, uint32_t first = 0) {
    std::vector<KRegionGroundRecord> records;
    for (uint32_t i = first; i < first + count; ++i) {
        const std::string name = "g" + std::to_string(i);
        // Keys that fall out of order and repeat.
        records.push_back(Record(name.c_str(), kX0 + int32_t(i % 400) + (rx - 10) * 512 - (rx == 11 ? 100 : 0),
                                 kY0 + int32_t((i * 7919) % 900), 32, 16, uint8_t(2 - i % 3),
                                 int16_t(i % 5 == 0 ? 3 : -int16_t(i % 4))));
    }
    return records;
}

// Region (10, 10) covers x 5120..5631 and y 10240..11263. Edges touch
// without overlap; one unit over is enough.
TEST(NeighbourGroundTest, OnlyRecordsReachingOverTheEdgeAreShared) {
    struct Case {
        int32_t nx, ny;  // the neighbour
        KRegionGroundRecord record;
        bool shared;
    };
    const Case cases[] = {
        {9, 10, Record("left touch", 5056, 10300, 64, 10), false},
        {9, 10, Record("left over", 5056, 10300, 65, 10), true},
        {11, 10, Record("right touch", 5632, 10300, 64, 10), false},
        {11, 10, Record("right over", 5631, 10300, 64, 10), true},
        {10, 9, Record("top touch", 5200, 10200, 10, 20), false},  // covers 2 x height
        {10, 9, Record("top over", 5200, 10201, 10, 20), true},
        {10, 11, Record("bottom touch", 5200, 11264, 10, 20), false},
        {10, 11, Record("bottom over", 5200, 11263, 10, 20), true},
        {11, 11, Record("corner over", 5600, 11200, 64, 64), true},
        {11, 11, Record("wide", INT_MIN, INT_MIN, 65535, 65535), false},  // far away, no wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.name);
        KSceneRegion region, neighbour;
        Place(region, 10, 10, {});
        Place(neighbour, c.nx, c.ny, {c.record});
        ShareNeighbourGround(region, &neighbour);
        ASSERT_EQ(region.groundRecordCount, c.shared ? 1u : 0u);
        EXPECT_NE(region.neighbourBits, 0u);
        if (c.shared) {
            EXPECT_EQ(region.groundRecords[0].kind, (c.nx - 10) * 3 + (c.ny - 10) + 4);
            EXPECT_EQ(neighbour.groundRecords[0].kind, kOwnGroundRecord);
        }
    }
}

TEST(NeighbourGroundTest, EachDirectionSharesOnceAndSetsItsBit) {
    KSceneRegion region, right, below;
    Place(region, 10, 10, {});
    Place(right, 11, 10, {Record("r", 5600, 10300, 64, 10)});
    Place(below, 10, 11, {Record("b", 5200, 11250, 10, 20)});
    ShareNeighbourGround(region, &right);
    ShareNeighbourGround(region, &right);
    ShareNeighbourGround(region, &below);
    EXPECT_EQ(Names(region), (std::vector<std::string>{"r/7", "b/5"}));
    EXPECT_EQ(region.neighbourBits, 1u << 7 | 1u << 5);
    // Both ways, as the loader calls it: the right neighbour gets nothing
    // back from a region without records of its own.
    ShareNeighbourGround(right, &region);
    EXPECT_EQ(right.groundRecordCount, 1u);
    EXPECT_EQ(right.neighbourBits, 1u << 1);
}

TEST(NeighbourGroundTest, CopiesAreNotPassedOnAndStrangersAreIgnored) {
    KSceneRegion region, neighbour, far;
    Place(region, 10, 10, {});
    Place(neighbour, 11, 10, {Record("copy", 5600, 10300, 64, 10, 0, 0, 3), Record("own", 5600, 10300, 64, 10)});
    Place(far, 12, 10, {Record("far", 5100, 10300, 1000, 10)});
    ShareNeighbourGround(region, &far);
    ShareNeighbourGround(region, nullptr);
    ShareNeighbourGround(region, &region);
    EXPECT_EQ(region.neighbourBits, 0u);
    ShareNeighbourGround(region, &neighbour);
    EXPECT_EQ(Names(region), std::vector<std::string>{"own/7"});

    KSceneRegion wrapped;  // 64-bit index distance: INT_MAX - INT_MIN is no neighbour
    Place(wrapped, INT_MIN, INT_MAX, {Record("w", 0, 0, 1, 1)});
    KSceneRegion edge;
    Place(edge, INT_MAX, INT_MIN, {});
    ShareNeighbourGround(edge, &wrapped);
    EXPECT_EQ(edge.neighbourBits, 0u);
}

TEST(NeighbourGroundTest, InsertedRecordsKeepTheOrderOfLayerOrderYAndKind) {
    KSceneRegion region, left;
    Place(region, 10, 10,
          {Record("a", 5200, 10300, 10, 10, 0, 1), Record("b", 5200, 10400, 10, 10, 0, 1),
           Record("c", 5200, 10300, 10, 10, 1, 0), Record("d", 5200, 10300, 10, 10, 1, 5)});
    Place(left, 9, 10,
          {Record("x", 5100, 10400, 64, 10, 0, 1),   // b's layer, order and y; kind 1 before 4
           Record("y", 5100, 10300, 64, 10, 1, 0),   // c's key but kind 1: before c
           Record("z", 5100, 10500, 64, 10, 2, -1),  // a new last layer
           Record("w", 5100, 10235, 64, 10, 0, 0)});  // order 0: first of all
    KPlaceGroundPicture picture;
    picture.inUse = picture.built = 1;
    region.groundPicture = &picture;
    ShareNeighbourGround(region, &left);
    EXPECT_EQ(Names(region), (std::vector<std::string>{"w/1", "a/4", "x/1", "b/4", "y/1", "c/4", "d/4", "z/1"}));
    EXPECT_EQ(picture.built, 0);
    EXPECT_EQ(picture.inUse, 1);
}

TEST(NeighbourGroundTest, EqualKeysGoAfterTheRecordsAlreadyThere) {
    KSceneRegion region;
    Place(region, 10, 10, {Record("first", 5200, 10300, 10, 10)});
    EXPECT_TRUE(InsertGroundRecord(region, Record("second", 5200, 10300, 10, 10)));
    EXPECT_TRUE(InsertGroundRecord(region, Record("third", 5300, 10300, 10, 10)));
    EXPECT_TRUE(InsertGroundRecord(region, Record("zero", 5300, 10300, 10, 10, 0, 0, 2)));
    EXPECT_EQ(Names(region), (std::vector<std::string>{"zero/2", "first/4", "second/4", "third/4"}));
}

TEST(NeighbourGroundTest, NothingSharedLeavesThePictureBuilt) {
    KSceneRegion region, neighbour;
    Place(region, 10, 10, {});
    Place(neighbour, 11, 10, {Record("inside", 5700, 10300, 10, 10)});
    KPlaceGroundPicture picture;
    picture.built = 1;
    region.groundPicture = &picture;
    ShareNeighbourGround(region, &neighbour);
    EXPECT_EQ(picture.built, 1);
    EXPECT_EQ(region.groundRecordCount, 0u);
}

// The merge must leave the records exactly where inserting the copies one
// at a time after their equals would: the order a region's picture is
// drawn in. Many equal keys, unsorted neighbours, either side empty.
TEST(NeighbourGroundTest, MergingGivesTheOrderOfInsertingOneAtATime) {
    struct Case {
        uint32_t own, theirs;
    };
    for (const Case c : {Case{0, 300}, Case{300, 0}, Case{1, 1}, Case{257, 700}, Case{1024, 1024}}) {
        SCOPED_TRACE(std::to_string(c.own) + " own, " + std::to_string(c.theirs) + " theirs");
        std::vector<KRegionGroundRecord> own = Records(c.own, 10);
        std::stable_sort(own.begin(), own.end(), [](auto& a, auto& b) { return Key(a) < Key(b); });
        const std::vector<KRegionGroundRecord> theirs = Records(c.theirs, 11, 5000);
        KSceneRegion merged, inserted, right;
        Place(merged, 10, 10, own);
        Place(inserted, 10, 10, own);
        Place(right, 11, 10, theirs);
        ShareNeighbourGround(merged, &right);
        for (KRegionGroundRecord r : theirs) {
            const int32_t x = r.x;
            if (x >= kX0 + 512) continue;  // reaches no further than its own region
            r.kind = 7;
            ASSERT_TRUE(InsertGroundRecord(inserted, r));
        }
        EXPECT_EQ(Names(merged), Names(inserted));
    }
}

// A region holds at most kMaxRegionGroundHeld records with its neighbours'
// copies, and the work of a merge is linear in the records, not their
// square: today's neighbours of crowded regions stalled the table lock.
TEST(NeighbourGroundTest, CopiesStopAtTheHeldBoundAndTheWorkIsLinear) {
    KSceneRegion region, right, below;
    Place(region, 10, 10, Records(kMaxRegionGroundRecords, 10));
    std::vector<KRegionGroundRecord> reach = Records(kMaxRegionGroundRecords, 11, 7000);
    for (KRegionGroundRecord& r : reach) r.x = kX0 + 500;  // every one reaches region 10
    Place(right, 11, 10, reach);
    std::vector<KRegionGroundRecord> low = Records(8, 10, 9000);
    for (KRegionGroundRecord& r : low) r.y = kY0 + 1000;  // region (10, 11)'s, reaching up into region 10
    Place(below, 10, 11, low);

    const uint64_t work = ShareNeighbourGround(region, &right);
    ASSERT_EQ(region.groundRecordCount, kMaxRegionGroundHeld);
    EXPECT_LE(work, 4ull * kMaxRegionGroundHeld);

    // Filled to the bound by hand: nothing more is taken, the bit is set.
    std::vector<KRegionGroundRecord> full = Records(kMaxRegionGroundHeld, 10);
    Place(region, 10, 10, full);
    ShareNeighbourGround(region, &below);
    EXPECT_EQ(region.groundRecordCount, kMaxRegionGroundHeld);
    EXPECT_NE(region.neighbourBits & 1u << 5, 0u);
    EXPECT_FALSE(InsertGroundRecord(region, full[0]));
    EXPECT_EQ(region.groundRecordCount, kMaxRegionGroundHeld);

    // Near the bound: only the room left is taken.
    Place(region, 10, 10, Records(kMaxRegionGroundHeld - 3, 10));
    region.neighbourBits = 0;
    ShareNeighbourGround(region, &below);
    EXPECT_EQ(region.groundRecordCount, kMaxRegionGroundHeld);
}

}  // namespace
}  // namespace neighbour_ground_test
