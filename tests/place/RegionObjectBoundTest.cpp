// The bound on the object records one region keeps: which records of each
// group stay when a region holds more, and the one log line of a region
// that refused some.
#include <gtest/gtest.h>

#include <string>

#include "RegionFixture.h"
#include "place/RegionObjectBound.h"
#include "place/RegionReader.h"

namespace place_test::region_object_bound_test {
namespace {

using RegionObjectBoundTest = RegionTest;

// count is the sum of the four groups plus extra, and extra stands for records that belong to no
// group. For example, Header(2, 2, 2, 2, 3) has a count of 11.
KRegionObjectHeader Header(uint16_t points, uint16_t segments, uint16_t lines, uint16_t flats, uint32_t extra = 0) {
    KRegionObjectHeader h{};
    h.points = points, h.segments = segments, h.lines = lines, h.flats = flats;
    h.count = uint32_t(points) + segments + lines + flats + extra;
    return h;
}

// KeepRegionObjects fills the bound with groups in file order: points, then segments, lines and
// flats. For example, Header(4, 5, 3, 2) with a bound of 6 keeps all 4 points and 2 of the 5
// segments, and drops every line and flat.
TEST_F(RegionObjectBoundTest, GroupsAreCutInFileOrder) {
    struct Case {
        const char* what;
        KRegionObjectHeader header;
        uint32_t bound;
        uint32_t points, segments, lines, flats;
        bool cut;
    };
    // In the last case the count is 8 and the bound is 7. All four groups stay whole, so the one
    // record that goes is an ungrouped one.
    const Case cases[] = {
        {"all fit, ungrouped records too", Header(2, 2, 2, 2, 3), 11, 2, 2, 2, 2, false},
        {"the flats go first", Header(2, 2, 2, 2), 7, 2, 2, 2, 1, true},
        {"cut inside the segments", Header(4, 5, 3, 2), 6, 4, 2, 0, 0, true},
        {"points alone past the bound", Header(9, 1, 1, 1), 4, 4, 0, 0, 0, true},
        {"ungrouped records go before any group", Header(1, 1, 1, 1, 4), 7, 1, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KKeptObjects kept = KeepRegionObjects(c.header, c.bound);
        EXPECT_EQ(kept.points, c.points);
        EXPECT_EQ(kept.segments, c.segments);
        EXPECT_EQ(kept.lines, c.lines);
        EXPECT_EQ(kept.flats, c.flats);
        EXPECT_EQ(kept.cut, c.cut);
        // Whatever the case, the groups kept never add up to more than the bound.
        EXPECT_LE(kept.Total(), c.bound);
    }
}

// x wraps within 512 of 5120 and y within 1024 of 10240, so each record falls inside region (10,
// 10). endX is 8 past x on the same row.
RegionObjectFields Named(const std::string& name, int32_t i) {
    RegionObjectFields o;
    o.name = name;
    o.x = 5120 + i % 512, o.y = 10240 + i % 1024;
    o.endX = o.x + 8, o.endY = o.y;
    return o;
}

// Points, segments, lines and flats named by group and index.
ObjectSectionFields Groups(int points, int segments, int lines, int flats) {
    ObjectSectionFields o;
    // Records are laid out group after group in file order, so record i of group "s" sits right
    // after the last point. Each record's name is its group prefix and its index within that
    // group.
    const std::pair<const char*, int> groups[] = {{"p", points}, {"s", segments}, {"l", lines}, {"f", flats}};
    for (const auto& [prefix, n] : groups)
        for (int i = 0; i < n; ++i) o.objects.push_back(Named(prefix + std::to_string(i), int32_t(o.objects.size())));
    // The header counts come from the arguments and are not counted from the records, so a test
    // can write counts that do not match.
    o.points = uint16_t(points), o.segments = uint16_t(segments), o.lines = uint16_t(lines), o.flats = uint16_t(flats);
    return o;
}

// 4000 + 100 + 50 + 20 = 4170 records against a bound of 4096. All 4000 points stay, 96 segments
// fill the rest, and the 74 refused are 4 segments, 50 lines and 20 flats.
TEST_F(RegionObjectBoundTest, AReadRegionKeepsTheBoundAndSaysSoOnce) {
    WriteRegion(10, 10, RegionFileFields{std::nullopt, std::nullopt, Groups(4000, 100, 50, 20)});
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 10));
    const KRegionObjectHeader& h = region.objectHeader;
    ASSERT_EQ(h.count, kMaxRegionObjects);
    EXPECT_EQ(h.points, 4000);
    EXPECT_EQ(h.segments, 96);
    EXPECT_EQ(h.lines, 0);
    EXPECT_EQ(h.flats, 0);
    // Index 3999 is the last point and 4000 is the first segment, so the kept records stay back to
    // back in file order.
    EXPECT_STREQ(region.objects[3999].name, "p3999");
    EXPECT_STREQ(region.objects[4000].name, "s0");
    EXPECT_STREQ(region.objects[kMaxRegionObjects - 1].name, "s95");
    // With only points and segments kept, every kept record counts as a tree point.
    EXPECT_EQ(region.TreePointCount(), kMaxRegionObjects);
    const std::vector<std::string> log = SceneLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "[Scene]Region 10,10 holds 4170 objects: 4096 kept, 74 refused");
}

// 4090 points and 10 flats make 4100, so 4 flats go and 6 stay. Only the 4090 points count as tree
// points.
TEST_F(RegionObjectBoundTest, FlatsPastTheCutKeepTheirOwnRecords) {
    WriteRegion(10, 10, RegionFileFields{std::nullopt, std::nullopt, Groups(4090, 0, 0, 10)});
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 10));
    ASSERT_EQ(region.objectHeader.count, kMaxRegionObjects);
    EXPECT_EQ(region.objectHeader.flats, 6);
    EXPECT_EQ(region.TreePointCount(), 4090u);
    EXPECT_STREQ(region.objects[4090].name, "f0");
    EXPECT_STREQ(region.objects[kMaxRegionObjects - 1].name, "f5");
    // Flat records are reset as flats wherever they land.
    EXPECT_EQ(region.objects[4090].endY, -1);
    // A cut region logs exactly one line, whichever group was cut.
    EXPECT_EQ(SceneLog().size(), 1u);
}

// 4000 + 50 + 40 + 6 is exactly 4096, so nothing is refused and nothing is logged.
TEST_F(RegionObjectBoundTest, ARegionAtTheBoundKeepsEverything) {
    WriteRegion(10, 10, RegionFileFields{std::nullopt, std::nullopt, Groups(4000, 50, 40, 6)});
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 10));
    EXPECT_EQ(region.objectHeader.count, kMaxRegionObjects);
    EXPECT_EQ(region.objectHeader.flats, 6);
    EXPECT_STREQ(region.objects[kMaxRegionObjects - 1].name, "f5");
    EXPECT_TRUE(SceneLog().empty());
}

// A generated region of 30,000 objects: the extreme map that drew no frame.
TEST_F(RegionObjectBoundTest, AGeneratedCrowdedRegionIsBounded) {
    // Tiles, ground records and lights are turned off, so only the 30000 objects fill the region,
    // and the count and points checks show every kept record is a point.
    GeneratedMapFields map;
    map.folder = kMapFolder;
    map.objects = 30000;
    map.tiles = map.groundRecords = map.lights = 0;
    WriteRegion(10, 10, GenerateRegionFile(map, 10, 10));
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 10));
    EXPECT_EQ(region.objectHeader.count, kMaxRegionObjects);
    EXPECT_EQ(region.objectHeader.points, kMaxRegionObjects);
    EXPECT_EQ(SceneLog().size(), 1u);
}

}  // namespace
}  // namespace place_test::region_object_bound_test
