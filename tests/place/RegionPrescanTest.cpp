// The pak preload queue without its thread, and the pre-scan that fills it
// from a map's regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RegionFixture.h"
#include "place/PakPreload.h"
#include "place/RegionPack.h"
#include "place/RegionPrescan.h"

namespace place_test {
namespace {

using PreloadQueueTest = RegionTest;
using PrescanTest = RegionTest;

// Duplicate names are dropped, while empty and null names are never queued. Case matters, so
// "A.SPR" is a new name.
TEST_F(PreloadQueueTest, ANameWaitsOnceAndEmptyNamesNever) {
    QueuePakPreload("a.spr");
    QueuePakPreload("b.spr");
    QueuePakPreload("a.spr");
    QueuePakPreload("");
    QueuePakPreload(nullptr);
    QueuePakPreload("A.SPR");  // names are kept as given
    EXPECT_EQ(QueuedPakPreloads(), (std::vector<std::string>{"a.spr", "b.spr", "A.SPR"}));
    ClearPakPreloadQueue();
    EXPECT_TRUE(QueuedPakPreloads().empty());
    ClearPakPreloadQueue();  // empty: nothing to do, nothing to wait for
    QueuePakPreload("a.spr");  // forgotten by the clear
    EXPECT_EQ(QueuedPakPreloads(), std::vector<std::string>{"a.spr"});
}

// The guard set holds 20480 names; past that every name still goes into
// the queue, and a refused guard entry is freed (ASan sees a leak if not).
TEST_F(PreloadQueueTest, AFullGuardSetStillQueues) {
    // 20600 is 120 past the 20480 the guard set holds.
    constexpr int kNames = 20600;
    for (int i = 0; i < kNames; ++i) QueuePakPreload(("n" + std::to_string(i)).c_str());
    EXPECT_EQ(QueuedPakPreloads().size(), size_t(kNames));
    // n5 was among the first names and is still in the guard set, so it is not queued again.
    QueuePakPreload("n5");  // still guarded
    EXPECT_EQ(QueuedPakPreloads().size(), size_t(kNames));
    ClearPakPreloadQueue();
    // After a clear the queue holds only this one name.
    QueuePakPreload("n20599");
    EXPECT_EQ(QueuedPakPreloads().size(), 1u);
}

GroundSectionFields Ground(const std::vector<std::string>& tiles, const std::vector<std::string>& records) {
    GroundSectionFields g;
    for (const std::string& t : tiles) g.tiles.push_back({0, 0, 0, t, std::nullopt});
    for (const std::string& r : records) g.records.push_back({0, 0, r, 1, 1, 0, 0, 0, 0});
    return g;
}

// Every object is counted as a point, so the object section's header matches its records.
ObjectSectionFields Objects(const std::vector<std::string>& names) {
    ObjectSectionFields o;
    for (const std::string& n : names) {
        o.objects.emplace_back();
        o.objects.back().name = n;
    }
    o.points = uint16_t(names.size());
    return o;
}

// A void helper, so a failed ASSERT returns only from here and the test goes on.
void WriteWor(RegionTest& test, const std::array<int, 4>& rect) {
    WorSettings settings;
    settings.rect = rect;
    ASSERT_TRUE(WriteDataText(test.Root(), std::string(kMapFolder) + ".wor", WriteWorSettings(settings)));
}

// The rect runs over x 10..11 and y 20..21, and rows are scanned in order. (10, 20) gives t1, t2,
// g1 and o1, and its second t1 is dropped as a duplicate. (11, 20) gives o2. In (10, 21) the empty
// tile name and the repeated g1 are skipped, and the missing (11, 21) adds nothing.
TEST_F(PrescanTest, QueuesRowByRowTilesRecordsThenObjects) {
    WriteWor(*this, {10, 20, 11, 21});
    WriteRegion(10, 20, RegionFileFields{FilledGrid(1), Ground({"t1", "t2"}, {"g1"}), Objects({"o1", "t1"})});
    WriteRegion(11, 20, RegionFileFields{std::nullopt, std::nullopt, Objects({"o2"})});
    WriteRegion(10, 21, RegionFileFields{std::nullopt, Ground({"", "t3"}, {"g1", "g2"}), std::nullopt});
    // (11, 21) has no file.
    PrescanRegions(kMapFolder);
    EXPECT_EQ(QueuedPakPreloads(), (std::vector<std::string>{"t1", "t2", "g1", "o1", "o2", "t3", "g2"}));
}

// The pack holds only (10, 10), so that region's loose file is ignored and (11, 10) is still read
// loose.
TEST_F(PrescanTest, ThePackIsReadBeforeTheLooseFiles) {
    WriteWor(*this, {10, 10, 11, 10});
    WriteRegion(10, 10, RegionFileFields{std::nullopt, Ground({"loose10"}, {}), std::nullopt});
    WriteRegion(11, 10, RegionFileFields{std::nullopt, Ground({"loose11"}, {}), std::nullopt});
    RegionPackFields pack{10, 10, 10, 10, {}, {}};
    pack.blobs[{10, 10}] = BuildRegionFile({std::nullopt, Ground({"packed10"}, {}), std::nullopt});
    WriteFile(RegionPackPath(kMapFolder), WriteRegionPack(pack));
    InstallRegionPack(LoadRegionPack(RegionPackPath(kMapFolder).c_str()));
    PrescanRegions(kMapFolder);
    EXPECT_EQ(QueuedPakPreloads(), (std::vector<std::string>{"packed10", "loose11"}));
}

TEST_F(PrescanTest, RectanglesThatScanNothing) {
    WriteRegion(10, 10, RegionFileFields{std::nullopt, Ground({"t"}, {}), std::nullopt});
    const std::array<int, 4> nothing[] = {{11, 10, 10, 10}, {10, 11, 10, 10}, {INT32_MAX, 10, INT32_MIN, 10}};
    for (const auto& rect : nothing) {
        WriteWor(*this, rect);
        PrescanRegions(kMapFolder);
    }
    EXPECT_TRUE(QueuedPakPreloads().empty());
    EXPECT_TRUE(SceneLog().empty());
    // An empty folder, a null one, a map with no settings and settings with no rect all queue
    // nothing.
    PrescanRegions("");
    PrescanRegions(nullptr);
    PrescanRegions("\\Maps\\absent");  // no settings
    ASSERT_TRUE(WriteDataText(Root(), std::string(kMapFolder) + ".wor", "[MAIN]\nIsInDoor=1\n"));
    PrescanRegions(kMapFolder);  // no rect
    EXPECT_TRUE(QueuedPakPreloads().empty());
}

// 65 columns by 64 rows goes over the cap, and so do the full int32 range and 256 by 256. Each is
// skipped with one log line of its own.
TEST_F(PrescanTest, AnAreaOverTheCapIsSkippedWithALogLine) {
    WriteRegion(10, 10, RegionFileFields{std::nullopt, Ground({"t"}, {}), std::nullopt});
    WriteWor(*this, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    PrescanRegions(kMapFolder);
    WriteWor(*this, {10, 10, 10 + 64, 10 + 63});  // one column too many
    PrescanRegions(kMapFolder);
    // The map that held LoadMap for 23 s: each region was opened.
    WriteWor(*this, {10, 10, 10 + 255, 10 + 255});
    PrescanRegions(kMapFolder);
    EXPECT_TRUE(QueuedPakPreloads().empty());
    EXPECT_EQ(SceneLog().size(), 3u);
    // 64 by 64 is within the cap, so the one region is read and nothing is logged.
    WriteWor(*this, {10, 10, 10 + 63, 10 + 63});
    PrescanRegions(kMapFolder);
    EXPECT_EQ(QueuedPakPreloads(), std::vector<std::string>{"t"});
    EXPECT_TRUE(SceneLog().empty());
}

// A damaged section only loses its own names. (10, 10) claims 9 ground records but holds 1, so
// only its objects are queued. (11, 10) claims 3 flats over 2 objects, so only its ground tile is
// queued. The unreadable (12, 10) queues nothing.
TEST_F(PrescanTest, DamagedSectionsQueueNothingOfTheirOwn) {
    WriteWor(*this, {10, 10, 12, 10});
    GroundSectionFields badGround = Ground({"tile"}, {"record"});
    badGround.recordCount = 9;
    ObjectSectionFields badObjects = Objects({"a", "b"});
    badObjects.flats = 3;
    WriteRegion(10, 10, RegionFileFields{std::nullopt, badGround, Objects({"kept"})});
    WriteRegion(11, 10, RegionFileFields{std::nullopt, Ground({"kept too"}, {}), badObjects});
    WriteRegion(12, 10, std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 1, 2});
    PrescanRegions(kMapFolder);
    EXPECT_EQ(QueuedPakPreloads(), (std::vector<std::string>{"kept", "kept too"}));
}

// A 2 by 2 generated map. Each region's own name is queued ahead of its other names, so the first
// region's name comes first, and a name shared by regions is still queued once.
TEST_F(PrescanTest, AGeneratedMapQueuesEachNameOnce) {
    GeneratedMapFields map;
    map.folder = kMapFolder;
    map.width = 2, map.height = 2;
    ASSERT_TRUE(WriteGeneratedMap(Root(), map));
    PrescanRegions(kMapFolder);
    const std::vector<std::string> queued = QueuedPakPreloads();
    // 25 tile names, 12 ground, 40 object, and each region's own name.
    EXPECT_EQ(queued.size(), 25u + 12 + 40 + 4);
    EXPECT_EQ(queued.front(), GeneratedRegionName(map, 10, 10));
    EXPECT_EQ(std::count(queued.begin(), queued.end(), GeneratedRegionName(map, 11, 11)), 1);
}

}  // namespace
}  // namespace place_test
