// Reading region files: the section table, the three sections, the host
// calls, and what damaged files leave behind.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "RegionFixture.h"
#include "place/GroundPicture.h"
#include "place/GroundTileWalker.h"
#include "place/ObjectPaint.h"
#include "place/RegionReader.h"
#include "place/ScenePlaceHost.h"

namespace place_test {
namespace {

using ReaderTest = RegionTest;

// Builds object fields whose end point lies 10 right of and 20 below the start, with a frame
// interval of 250 and a fade of 0x80FF. Later checks can then tell the values the reader keeps
// from the ones it resets.
RegionObjectFields Object(const std::string& name, int32_t x, int32_t y) {
    RegionObjectFields o;
    o.name = name;
    o.x = x, o.y = y;
    o.endX = x + 10, o.endY = y + 20;
    o.frameInterval = 250;
    o.fade = 0x80FF;
    return o;
}

// One tile with an 8-character name and one ground record. The tile then takes 8 + 8 = 16 bytes in
// the region's tile buffer, which is what groundTileBytes reports.
GroundSectionFields OneTileOneRecord() {
    GroundSectionFields g;
    g.tiles.push_back({1, 2, 3, "tile.spr", std::nullopt});
    g.records.push_back({5150, 10300, "rec.jpg", 64, 32, 1, 0, 2, -3});
    return g;
}

// A file with all three sections, read back field by field. The origin is the region's indices
// scaled by 512 across and 1024 down, so (10, 11) gives (5120, 11264).
TEST_F(ReaderTest, ReadsEverySectionOfAWholeFile) {
    RegionFileFields f;
    f.cells = GeneratedGrid(10, 11);
    f.ground = OneTileOneRecord();
    ObjectSectionFields objects;
    objects.objects = {Object("a.spr", 5130, 11270), Object("b.spr", 5140, 11280)};
    objects.points = 2;
    objects.lights = {{1, 2, 3, 0xFF102030, 40, 80, 99}};
    f.objects = objects;
    WriteRegion(10, 11, f);

    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 11));
    EXPECT_EQ(region.state, kRegionLoaded);
    EXPECT_EQ(region.originX, 5120);
    EXPECT_EQ(region.originY, 11264);
    EXPECT_EQ(region.workingGrid[37], GeneratedCell(10, 11, 1, 5));
    // Straight after a read, the working grid is a byte-for-byte copy of the pristine one.
    EXPECT_EQ(std::memcmp(region.workingGrid, region.pristineGrid, sizeof region.pristineGrid), 0);
    EXPECT_TRUE(region.gridFromFile);

    EXPECT_EQ(region.groundTileCount, 1u);
    EXPECT_EQ(region.groundTileBytes, 16u);
    ASSERT_EQ(region.groundRecordCount, 1u);
    const KRegionGroundRecord& g = region.groundRecords[0];
    EXPECT_EQ(g.x, 5150);
    EXPECT_EQ(g.y, 10300);
    EXPECT_STREQ(g.name, "rec.jpg");
    EXPECT_EQ(g.width, 64);
    EXPECT_EQ(g.height, 32);
    EXPECT_EQ(g.frame, 1);
    EXPECT_EQ(g.kind, kOwnGroundRecord);  // written as 0
    EXPECT_EQ(g.layer, 2);
    EXPECT_EQ(g.order, -3);

    ASSERT_EQ(region.objectHeader.count, 2u);
    EXPECT_EQ(region.objectHeader.points, 2);
    EXPECT_STREQ(region.objects[1].name, "b.spr");
    // 11280 plus the helper's end offset of 20.
    EXPECT_EQ(region.objects[1].endY, 11300);
    EXPECT_EQ(region.objects[0].frameInterval, 250);  // not flat: kept
    ASSERT_EQ(region.objectHeader.lightCount, 1);
    EXPECT_EQ(region.lights[0].colour, 0xFF102030u);
    EXPECT_EQ(region.lights[0].radius2, 80);
    EXPECT_EQ(region.lights[0].reserved, 99);
    // A sound file writes nothing to the scene log.
    EXPECT_TRUE(SceneLog().empty());
}

// A read needs the requested state that SetRegionIndices sets and a non-empty folder. A refused
// read leaves the state as it was, and a loaded region is not read again.
TEST_F(ReaderTest, OnlyARequestedRegionWithAFolderIsRead) {
    WriteRegion(10, 10, RegionFileFields{FilledGrid(5), std::nullopt, std::nullopt});
    KSceneRegion region;
    region.rx = region.ry = 10;
    EXPECT_FALSE(ReadRegionFile(region, kMapFolder));  // state 0
    EXPECT_EQ(region.state, 0u);
    region.SetRegionIndices(10, 10);
    EXPECT_FALSE(ReadRegionFile(region, ""));
    EXPECT_FALSE(ReadRegionFile(region, nullptr));
    // Neither the empty nor the null folder moved the region out of the requested state.
    EXPECT_EQ(region.state, kRegionRequested);
    EXPECT_TRUE(ReadRegionFile(region, kMapFolder));
    EXPECT_FALSE(ReadRegionFile(region, kMapFolder));  // loaded now
    EXPECT_EQ(region.workingGrid[0], 5u);
}

// Entries past the sixth are neither used nor checked, yet offsets still
// count from the end of the whole table: 4 + 9 x 8 = 76.
TEST_F(ReaderTest, NineSectionsUseSixEntriesAndCountOffsetsFromByte76) {
    RegionFileLayout layout;
    layout.sections.resize(9);
    layout.sections[0].bytes = WriteObstacleSection(FilledGrid(0x1234));
    layout.sections[4].bytes = WriteGroundSection(OneTileOneRecord());
    // Entries 6 to 8 carry an offset and length that no check would pass, so reading them would
    // fail.
    for (int i = 6; i < 9; ++i) layout.sections[i] = {{}, 0xFFFFFFF0u, 0xFFFFFFF0u};
    const std::vector<uint8_t> bytes = WriteRegionFile(layout);
    // Sections 1 to 3 and 5 are empty, so the file is the 76-byte table, the 2048-byte grid and
    // the ground section, back to back.
    ASSERT_EQ(bytes.size(), 76u + 2048 + layout.sections[4].bytes.size());
    WriteRegion(12, 13, bytes);

    KSceneRegion region;
    ASSERT_TRUE(Read(region, 12, 13));
    // Cell 511 is the last of the 512 four-byte cells, so the whole grid was read from offset 76.
    EXPECT_EQ(region.workingGrid[511], 0x1234u);
    EXPECT_EQ(region.groundRecordCount, 1u);
    EXPECT_TRUE(SceneLog().empty());
}

// Each case holds an obstacle-section length, the id the recording host returns for the region's
// key, whether the grid should be read, and the host calls expected, in order.
struct GridCase {
    uint32_t length;
    int32_t hostId;
    bool read;
    std::vector<std::string> calls;
};

TEST_F(ReaderTest, ObstacleGridNeedsAWholeSectionBeforeTheHostHears) {
    // The key packs ry into the high 16 bits and rx into the low ones, matching RegionHostKey(10,
    // 11) near the end of the file.
    const uint32_t key = 11u << 16 | 10u;
    const std::string find = "FindRegionId 0 " + std::to_string(key);
    // 2047 bytes is one short of the 512-cell grid, so nothing is read and the host is never
    // asked. A longer section is accepted. An id of -1 from FindRegionId stops the attach.
    const GridCase cases[] = {
        {2047, 7, false, {}},
        {2048, 7, true, {find, "AttachRegion 0 7"}},
        {2048, -1, true, {find}},
        {4096, 9, true, {find, "AttachRegion 0 9"}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint32_t> cells = FilledGrid(0x21);
        // Writes enough cells to back the claimed length: 2047 rounds up to 512 cells, and 4096
        // gives 1024.
        cells.resize((c.length + 3) / 4, 0x21);
        RegionFileLayout layout;
        layout.sections.resize(1);
        layout.sections[0].bytes = WriteObstacleSection(cells);
        layout.sections[0].length = c.length;
        WriteRegion(10, 11, WriteRegionFile(layout));
        RecordingHost host;
        host.ids[key] = c.hostId;
        SetScenePlaceHost(&host);

        KSceneRegion region;
        ASSERT_TRUE(Read(region, 10, 11));
        EXPECT_EQ(region.workingGrid[100], c.read ? 0x21u : 0u);
        EXPECT_EQ(region.pristineGrid[100], c.read ? 0x21u : 0u);
        EXPECT_EQ(host.calls, c.calls);
        // A region is attached only in the cases that expect an AttachRegion call.
        const std::vector<KSceneRegion*> attached =
            c.calls.size() == 2 ? std::vector{&region} : std::vector<KSceneRegion*>{};
        EXPECT_EQ(host.attached, attached);
        // Clears the host so that the next case, and later tests, start without one.
        SetScenePlaceHost(nullptr);
    }
}

// ReadRegionFileData fills the scratch region without calling the host. The host hears of the
// region only when AttachRegionToHost runs on the record that took the data.
TEST_F(ReaderTest, HostCallWaitsForTheStepAfterTheRead) {
    WriteRegion(10, 11, RegionFileFields{FilledGrid(3), std::nullopt, std::nullopt});
    RecordingHost host;
    host.ids[11u << 16 | 10u] = 4;
    SetScenePlaceHost(&host);
    KSceneRegion scratch, pooled;
    Request(scratch, 10, 11);
    ASSERT_TRUE(ReadRegionFileData(scratch, kMapFolder));
    EXPECT_TRUE(host.calls.empty());
    // The loader keeps the read for its pool record and tells the host then.
    pooled.SetRegionIndices(10, 11);
    pooled.TakeReadData(scratch);
    pooled.state = kRegionLoaded;
    AttachRegionToHost(pooled, 10, 11);
    EXPECT_EQ(host.attached, std::vector<KSceneRegion*>{&pooled});
    EXPECT_EQ(pooled.workingGrid[7], 3u);
    // TakeReadData moved the grid away, so the scratch record no longer marks its grid as read
    // from the file.
    EXPECT_FALSE(scratch.gridFromFile);
    AttachRegionToHost(scratch, 10, 11);  // no grid of its own any more
    // The second attach made no call, so only the pooled record is attached.
    EXPECT_EQ(host.attached.size(), 1u);
}

// A missing host does not stop the grid from being read.
TEST_F(ReaderTest, WithoutAHostTheGridIsStillRead) {
    WriteRegion(10, 11, RegionFileFields{FilledGrid(3), std::nullopt, std::nullopt});
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 11));
    EXPECT_EQ(region.workingGrid[7], 3u);
}

// 16 + 2 x 228 + 28 = 500 bytes hold two objects and a light.
TEST_F(ReaderTest, ObjectSectionMustHoldItsRecordsAndLights) {
    // One byte short of the records and light, the section is rejected whole: no objects, no
    // lights, both pointers null, and one log line.
    for (uint32_t length : {499u, 500u}) {
        SCOPED_TRACE(length);
        ObjectSectionFields objects;
        objects.objects = {Object("a", 1, 2), Object("b", 3, 4)};
        // One default light adds the 28 bytes counted in the sum above.
        objects.lights = {{}};
        objects.points = 2;
        RegionFileLayout layout;
        layout.sections.resize(6);
        layout.sections[5].bytes = WriteObjectSection(objects);
        // Confirms the writer's size matches the sum before the claimed length is cut.
        ASSERT_EQ(layout.sections[5].bytes.size(), 500u);
        layout.sections[5].length = length;
        WriteRegion(10, 10, WriteRegionFile(layout));
        KSceneRegion region;
        ASSERT_TRUE(Read(region, 10, 10));
        const bool fits = length == 500;
        EXPECT_EQ(region.objectHeader.count, fits ? 2u : 0u);
        EXPECT_EQ(region.objectHeader.lightCount, fits ? 1 : 0);
        EXPECT_EQ(region.objects != nullptr, fits);
        EXPECT_EQ(region.lights != nullptr, fits);
        EXPECT_EQ(SceneLog().size(), fits ? 0u : 1u);
    }
}

// Four records, with points 2 and flats 2. Record 2 is read as a flat and loses its written
// values, while records 0 and 1 keep theirs.
TEST_F(ReaderTest, FlatRecordsGetTheirPictureCacheReset) {
    ObjectSectionFields objects;
    for (int i = 0; i < 4; ++i) objects.objects.push_back(Object("o" + std::to_string(i), i, i));
    objects.objects[3].frameInterval = 0;
    objects.points = 2;
    objects.flats = 2;
    WriteRegion(10, 10, RegionFileFields{std::nullopt, std::nullopt, objects});
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 10));
    ASSERT_EQ(region.objectHeader.count, 4u);
    // Two here, from four records of which two are flats.
    EXPECT_EQ(region.TreePointCount(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(region.objects[i].endX, i + 10);
        EXPECT_EQ(region.objects[i].frameInterval, 250);
        EXPECT_EQ(region.objects[i].fade, 0x80FF);
    }
    const KRegionObjectRecord& flat = region.objects[2];
    // The flat's end point becomes (0, -1), its interval 1 and its fade 0, whatever the file held.
    EXPECT_EQ(flat.endX, 0);
    EXPECT_EQ(flat.endY, -1);
    EXPECT_EQ(flat.frameInterval, 1);
    EXPECT_EQ(flat.fade, 0);
    // The last record was written with a zero interval and reads back zero.
    EXPECT_EQ(region.objects[3].frameInterval, 0);
}

// A 128-character name comes back as 127 characters, for object and ground records alike, so each
// name ends inside its field.
TEST_F(ReaderTest, NamesEndWithinTheirFields) {
    ObjectSectionFields objects;
    objects.objects = {Object(std::string(128, 'o'), 0, 0)};
    objects.points = 1;
    GroundSectionFields ground;
    ground.records.push_back({0, 0, std::string(128, 'g'), 1, 1, 0, 0, 0, 0});
    WriteRegion(10, 10, RegionFileFields{std::nullopt, ground, objects});
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 10));
    EXPECT_EQ(std::string(region.objects[0].name), std::string(127, 'o'));
    EXPECT_EQ(std::string(region.groundRecords[0].name), std::string(127, 'g'));
}

// The tiles kept are those the bytes hold, whatever the count claims, with
// nothing between them; the records are read exactly: B x 146 bytes from
// the record offset, whatever else the section holds after them.
TEST_F(ReaderTest, GroundKeepsTheTilesItsBytesHoldAndExactlyItsRecords) {
    GroundSectionFields ground = OneTileOneRecord();
    ground.tiles.push_back({4, 5, 6, "second.spr", std::nullopt});
    ground.tileCount = 7;  // more than the bytes hold: the walk ends early
    // Two filler bytes after the tiles, which the kept tile bytes must not include.
    ground.gap = {0xEE, 0xEE};
    std::vector<uint8_t> section = WriteGroundSection(ground);
    section.insert(section.end(), 146, 0x55);  // a record the count does not include
    RegionFileLayout layout;
    layout.sections.resize(5);
    layout.sections[4].bytes = section;
    WriteRegion(10, 10, WriteRegionFile(layout));
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 10));
    EXPECT_EQ(region.groundTileCount, 2u);
    // 16 bytes for the first tile and 8 + 10 for the second; the 0xEE filler bytes are left out.
    ASSERT_EQ(region.groundTileBytes, 16u + 18u);
    // The second tile's name starts after its 8-byte head, at byte 16 + 8.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&region.groundTiles[16 + 8]), 10), "second.spr");
    // The extra 146-byte record after the counted one is neither read nor logged.
    EXPECT_EQ(region.groundRecordCount, 1u);
    EXPECT_TRUE(SceneLog().empty());
}

// A kept tile keeps every stored byte of its name, zeros too, so the tile
// after it is read whole.
TEST_F(ReaderTest, AKeptTileNameKeepsItsZeros) {
    GroundSectionFields ground;
    ground.tiles = {{1, 2, 3, std::string("a\0b", 3), std::nullopt}, {4, 5, 6, "next.spr", std::nullopt}};
    WriteRegion(10, 10, RegionFileFields{std::nullopt, ground, std::nullopt});
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 10));
    ASSERT_EQ(region.groundTileCount, 2u);
    // Each tile is an 8-byte head plus its stored name bytes: 8 + 3 for "a\0b" and 8 + 8 for
    // "next.spr".
    EXPECT_EQ(region.groundTileBytes, 8u + 3u + 8u + 8u);
    KGroundTileWalker walker(region);
    KGroundTile tile;
    ASSERT_TRUE(walker.Next(tile));
    // The walker returns the name's stored length, so the zero inside the name survives.
    EXPECT_EQ(std::string(tile.name, tile.nameLength), std::string("a\0b", 3));
    ASSERT_TRUE(walker.Next(tile));
    EXPECT_STREQ(tile.name, "next.spr");
    EXPECT_EQ(tile.cellX, 4);
    EXPECT_EQ(tile.frame, 6);
}

// One file and what its read should leave: whether the grid survives, and how many ground records,
// object records and lights remain.
struct DamageCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool grid;           // section 0 survives
    uint32_t ground;     // ground records
    uint32_t objects;    // object records
    uint16_t lights;
};

// Builds a six-entry table with the grid, ground and object sections in entries 0, 4 and 5;
// entries 1 to 3 stay empty.
std::vector<uint8_t> WithSections(std::vector<uint8_t> obstacles, std::vector<uint8_t> ground,
                                  std::vector<uint8_t> objects) {
    RegionFileLayout layout;
    layout.sections.resize(6);
    layout.sections[0].bytes = std::move(obstacles);
    layout.sections[4].bytes = std::move(ground);
    layout.sections[5].bytes = std::move(objects);
    return WriteRegionFile(layout);
}

// Each case damages one part of an otherwise sound file. Damage inside the ground section costs
// only the ground records. A bad object head or record count costs both objects and lights. Bad
// group counts cost the objects but keep the lights.
std::vector<DamageCase> DamageCases() {
    const std::vector<uint8_t> grid = WriteObstacleSection(FilledGrid(9));
    GroundSectionFields ground = OneTileOneRecord();
    ObjectSectionFields objects;
    objects.objects = {Object("a", 0, 0), Object("b", 0, 0), Object("c", 0, 0)};
    objects.lights = {{}, {}};
    objects.points = 1, objects.segments = 1, objects.flats = 1;
    const std::vector<uint8_t> goodObjects = WriteObjectSection(objects);
    const std::vector<uint8_t> goodGround = WriteGroundSection(ground);
    auto withGround = [&](const GroundSectionFields& g) {
        return WithSections(grid, WriteGroundSection(g), goodObjects);
    };
    auto withObjects = [&](const ObjectSectionFields& o) {
        return WithSections(grid, goodGround, WriteObjectSection(o));
    };

    std::vector<DamageCase> cases;
    // The sound file: the grid, 1 ground record, 3 objects and 2 lights.
    cases.push_back({"sound", WithSections(grid, goodGround, goodObjects), true, 1, 3, 2});
    // Files too short to hold a table leave nothing read.
    cases.push_back({"empty file", {}, false, 0, 0, 0});
    cases.push_back({"three bytes", {6, 0, 0}, false, 0, 0, 0});
    std::vector<uint8_t> hugeTable = WithSections(grid, goodGround, goodObjects);
    // Turns the table's four-byte head into a count far larger than the file can hold.
    hugeTable[0] = 0xFF, hugeTable[1] = 0xFF, hugeTable[2] = 0xFF, hugeTable[3] = 0x1F;
    cases.push_back({"table past the end", hugeTable, false, 0, 0, 0});
    std::vector<uint8_t> cutTable = WithSections(grid, goodGround, goodObjects);
    // 20 bytes hold the 4-byte head and only two of the six 8-byte entries.
    cutTable.resize(20);
    cases.push_back({"cut table", cutTable, false, 0, 0, 0});

    RegionFileLayout far;
    far.sections.resize(6);
    far.sections[0].bytes = grid;
    far.sections[4] = {goodGround, 0xFFFFFF00u, std::nullopt};  // base + offset wraps in 32 bits
    // A length of 0xFFFFFFFF cannot fit in the file; the grid in entry 0 still survives.
    far.sections[5] = {goodObjects, std::nullopt, 0xFFFFFFFFu};
    cases.push_back({"sections past the end", WriteRegionFile(far), true, 0, 0, 0});

    GroundSectionFields low = ground;
    // An offset of 11 points inside the ground section's own head.
    low.recordOffset = 11;
    cases.push_back({"ground offset below its head", withGround(low), true, 0, 3, 2});
    GroundSectionFields beyond = ground;
    beyond.recordOffset = 100000;
    cases.push_back({"ground offset past the section", withGround(beyond), true, 0, 3, 2});
    GroundSectionFields many = ground;
    many.recordCount = 0x0FFFFFFF;  // x 146 wraps in 32 bits
    cases.push_back({"ground records past the section", withGround(many), true, 0, 3, 2});
    // Five bytes are too few for the ground section's head.
    cases.push_back({"ground head cut", WithSections(grid, {1, 0, 0, 0, 1}, goodObjects), true, 0, 3, 2});

    ObjectSectionFields wrapping = objects;
    wrapping.count = 0x011F'0000;  // x 228 wraps in 32 bits
    cases.push_back({"objects past the section", withObjects(wrapping), true, 1, 0, 0});
    ObjectSectionFields flatMore = objects;
    flatMore.flats = 4;
    // With more flats than records, the objects are dropped, yet both lights are kept.
    cases.push_back({"more flats than records", withObjects(flatMore), true, 1, 0, 2});
    ObjectSectionFields groupsMore = objects;
    groupsMore.lines = 1;  // 1 + 1 + 1 > 3 - 1
    cases.push_back({"groups past the records", withObjects(groupsMore), true, 1, 0, 2});
    // Three bytes cannot hold the 16-byte object head, so neither objects nor lights are read.
    cases.push_back({"object head cut", WithSections(grid, goodGround, {2, 0, 0}), true, 1, 0, 0});
    return cases;
}

// Every damaged file still ends in the loaded state, keeps what the case lists and writes exactly
// one log line naming its file; the sound file writes none.
TEST_F(ReaderTest, DamagedFilesLeaveWhatCanBeReadAndOneLogLine) {
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.what);
        WriteRegion(10, 10, c.bytes);
        KSceneRegion region;
        ASSERT_TRUE(Read(region, 10, 10));
        EXPECT_EQ(region.state, kRegionLoaded);
        EXPECT_EQ(region.workingGrid[3], c.grid ? 9u : 0u);
        EXPECT_EQ(region.pristineGrid[3], c.grid ? 9u : 0u);
        EXPECT_EQ(region.groundRecordCount, c.ground);
        EXPECT_EQ(region.objectHeader.count, c.objects);
        EXPECT_EQ(region.objects != nullptr, c.objects > 0);
        EXPECT_EQ(region.objectHeader.lightCount, c.lights);
        // In these cases the tree points number one fewer than the records kept, and none once the
        // objects are lost.
        EXPECT_EQ(region.TreePointCount(), c.objects ? c.objects - 1 : 0u);
        const std::vector<std::string> log = SceneLog();
        ASSERT_EQ(log.size(), std::string(c.what) == "sound" ? 0u : 1u);
        if (!log.empty()) {
            // Region (10, 10) maps to v_010\010_Region_C.dat, by the path format tested below.
            EXPECT_NE(log[0].find("v_010\\010_Region_C.dat"), std::string::npos) << log[0];
        }
    }
}

// With no file for the region, the read still succeeds: the region is loaded, both grids are zero,
// gridFromFile stays false and nothing is logged.
TEST_F(ReaderTest, AMissingFileGivesALoadedRegionWithZeroGrids) {
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 10));
    EXPECT_EQ(region.state, kRegionLoaded);
    for (int i = 0; i < kGridCells; ++i) {
        ASSERT_EQ(region.workingGrid[i], 0u);
        ASSERT_EQ(region.pristineGrid[i], 0u);
    }
    EXPECT_FALSE(region.gridFromFile);
    EXPECT_TRUE(SceneLog().empty());
}

TEST_F(ReaderTest, PathsCarryAtLeastThreeDigits) {
    char path[64];
    // The last index fills the v_ folder as it is, and the first is zero-padded to three digits in
    // the file name: 7 gives 007, while 1234 stays 1234.
    ASSERT_TRUE(FormatRegionPath(path, sizeof path, "\\Maps\\a", 7, 1234));
    EXPECT_STREQ(path, "\\Maps\\a\\v_1234\\007_Region_C.dat");
    // RegionFilePath builds the same string as FormatRegionPath.
    EXPECT_EQ(RegionFilePath("\\Maps\\a", 7, 1234), path);
    // The 31-character path plus its terminator does not fit in 20 bytes, so formatting fails.
    EXPECT_FALSE(FormatRegionPath(path, 20, "\\Maps\\a", 7, 1234));
}

// FreeRegion does nothing while the region is loading. Once it is loaded, FreeRegion clears the
// ground and object data, releases the ground picture by clearing its flags and zeroes the
// neighbour bits. It keeps the state and both grids.
TEST_F(ReaderTest, FreeRegionDropsDataOnlyWhenLoadedAndKeepsTheGrids) {
    RegionFileFields f;
    f.cells = FilledGrid(2);
    f.ground = OneTileOneRecord();
    ObjectSectionFields objects;
    objects.objects = {Object("a", 0, 0)};
    objects.points = 1;
    objects.lights = {{}};
    f.objects = objects;
    WriteRegion(10, 10, f);
    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 10));
    KPlaceGroundPicture picture;
    // Gives the region a bound picture, neighbour bits and tree points, so that FreeRegion has
    // each of them to release.
    picture.inUse = picture.built = 1;
    region.groundPicture = &picture;
    region.neighbourBits = 0x10;
    region.treePoints = std::make_unique<KTreePoint[]>(1);

    region.state = kRegionLoading;
    region.FreeRegion();
    EXPECT_EQ(region.groundRecordCount, 1u);  // not while loading

    region.state = kRegionLoaded;
    region.FreeRegion();
    EXPECT_EQ(region.state, kRegionLoaded);
    EXPECT_EQ(region.neighbourBits, 0u);
    EXPECT_EQ(region.groundPicture, nullptr);
    EXPECT_EQ(picture.inUse, 0);
    EXPECT_EQ(picture.built, 0);
    EXPECT_EQ(region.groundTileCount + region.groundRecordCount, 0u);
    EXPECT_EQ(region.groundTiles, nullptr);
    EXPECT_EQ(region.objects, nullptr);
    EXPECT_EQ(region.treePoints, nullptr);
    EXPECT_EQ(region.lights, nullptr);
    EXPECT_EQ(region.objectHeader.count, 0u);
    EXPECT_EQ(region.objectHeader.lightCount, 0);
    EXPECT_EQ(region.workingGrid[0], 2u);

    // SetRegionIndices stores negative indices as given and puts the region back in the requested
    // state.
    region.SetRegionIndices(-3, 4);
    int32_t rx = 0, ry = 0;
    region.GetRegionIndices(&rx, &ry);
    EXPECT_EQ(rx, -3);
    EXPECT_EQ(ry, 4);
    EXPECT_EQ(region.state, kRegionRequested);
}

// Origins scale by 512 across and 1024 down. The Y product is taken in unsigned arithmetic, so
// INT_MAX wraps instead of overflowing. The host key keeps the low 16 bits of each index: (-1, -2)
// gives 0xFFFE in the high half and 0xFFFF in the low half.
TEST_F(ReaderTest, OriginsAndHostKeysWrapInsteadOfOverflowing) {
    EXPECT_EQ(RegionOriginX(-2), -1024);
    EXPECT_EQ(RegionOriginY(INT_MAX), int32_t(uint32_t(INT_MAX) * 1024u));
    EXPECT_EQ(RegionHostKey(10, 11), 11u << 16 | 10u);
    EXPECT_EQ(RegionHostKey(-1, -2), 0xFFFEFFFFu);
}

}  // namespace
}  // namespace place_test

namespace place_test {
namespace {

// Bytes 216-219 of an object record are not read: whatever a file holds
// there, a record without a fade is drawn. The record is written here byte
// by byte, as the map writers leave those bytes zero.
TEST_F(ReaderTest, TheUnreadBytesOfAnObjectRecordHideNothing) {
    // A 16-byte object head and one 228-byte record, built by hand so that bytes 216 to 219 can
    // hold any value.
    std::vector<uint8_t> section(16 + 228, 0);
    section[0] = 1;  // one record, a point object
    section[8] = 1;
    uint8_t* record = section.data() + 16;
    // The record's name starts at its byte 56.
    std::memcpy(record + 56, "p.spr", 5);
    for (int i = 0; i < 4; ++i) record[216 + i] = uint8_t(0x5A + i);  // any bytes, the old mark among them
    RegionFileLayout layout;
    layout.sections.resize(6);
    layout.sections[5].bytes = section;
    WriteRegion(10, 11, WriteRegionFile(layout));

    KSceneRegion region;
    ASSERT_TRUE(Read(region, 10, 11));
    ASSERT_EQ(region.objectHeader.count, 1u);
    // The fade, the faded-out test and the faded-out flag all come back unset, whatever those four
    // bytes held.
    EXPECT_EQ(region.objects[0].fade, 0);
    EXPECT_FALSE(RecordFadedOut(region.objects[0]));
    EXPECT_EQ(region.objects[0].fadedOut, 0);
}

}  // namespace
}  // namespace place_test
