// The map writers' layouts, byte by byte against their tables, and the
// settings texts read back through the host library.
#include <gtest/gtest.h>

#include <filesystem>

#include "ByteFields.h"
#include "KIniFile.h"
#include "KTabFile.h"
#include "DataRoot.h"
#include "MapGenerator.h"
#include "MapWriter.h"
#include "support/ScratchFolder.h"

namespace {

using tools_test::U16At;
using tools_test::U32At;

TEST(MapWriter, RegionTableCountsOffsetsFromItsEnd) {
    RegionFileLayout layout;
    // Four sections: 3 bytes, none, 2 bytes with an offset of 77 to write, and 1 byte with a size
    // of 9 to write.
    layout.sections = {{{1, 2, 3}, std::nullopt, std::nullopt},
                       {{}, std::nullopt, std::nullopt},
                       {{4, 5}, 77u, std::nullopt},
                       {{6}, std::nullopt, 9u}};
    // The count field is written exactly as given, 40, though only four entries follow.
    layout.sectionCount = 40;
    const std::vector<uint8_t> b = WriteRegionFile(layout);
    // A 4-byte count, four 8-byte (offset, size) entries and the 6 data bytes.
    ASSERT_EQ(b.size(), 4u + 32 + 6);
    EXPECT_EQ(U32At(b, 0), 40u);
    EXPECT_EQ(U32At(b, 4), 0u);
    EXPECT_EQ(U32At(b, 8), 3u);
    EXPECT_EQ(U32At(b, 12), 3u);
    EXPECT_EQ(U32At(b, 16), 0u);
    // 77 replaces only the written offset; the next section's offset is still the real running
    // total 3 + 0 + 2 = 5.
    EXPECT_EQ(U32At(b, 20), 77u);
    EXPECT_EQ(U32At(b, 24), 2u);
    EXPECT_EQ(U32At(b, 28), 5u);
    // The written size is 9, though one byte is stored.
    EXPECT_EQ(U32At(b, 32), 9u);
    // Data begins at byte 36, where offset 0 points, so the last section's byte is at 36 + 5 = 41.
    EXPECT_EQ(b[36], 1);
    EXPECT_EQ(b[41], 6);
}

TEST(MapWriter, GroundSectionHeadTilesAndRecords) {
    GroundSectionFields g;
    g.tiles = {{3, 4, 5, "ab", std::nullopt}, {6, 7, 8, "c", 300}};
    g.records = {{-5, 70000, "name", 64, 32, 2, 9, 1, -2}};
    g.gap = {0xEE};
    const std::vector<uint8_t> b = WriteGroundSection(g);
    ASSERT_EQ(b.size(), 12u + 10 + 9 + 1 + 146);
    EXPECT_EQ(U32At(b, 0), 2u);
    EXPECT_EQ(U32At(b, 4), 1u);
    // Records begin at byte 32: a 12-byte head, tiles of 10 and 9 bytes and the one gap byte.
    EXPECT_EQ(U32At(b, 8), 32u);
    EXPECT_EQ(U16At(b, 12), 3);
    EXPECT_EQ(U16At(b, 16), 5);
    EXPECT_EQ(U16At(b, 18), 2);
    EXPECT_EQ(b[20], 'a');
    // In the second tile the given 300 fills the field that holds 2, the name's length, in the
    // first tile; its 1-byte name still follows.
    EXPECT_EQ(U16At(b, 22 + 6), 300);
    EXPECT_EQ(b[31], 0xEE);
    // The record's first two fields are signed and 32-bit, and its name starts at 40, padded with
    // zeros.
    EXPECT_EQ(int32_t(U32At(b, 32)), -5);
    EXPECT_EQ(U32At(b, 36), 70000u);
    EXPECT_EQ(b[40], 'n');
    EXPECT_EQ(b[44], 0);
    // The name field spans 128 bytes, from 40 up to 32 + 136, and the fields after it end the
    // 146-byte record.
    EXPECT_EQ(U16At(b, 32 + 136), 64);
    EXPECT_EQ(U16At(b, 32 + 138), 32);
    EXPECT_EQ(U16At(b, 32 + 140), 2);
    EXPECT_EQ(b[32 + 142], 9);
    EXPECT_EQ(b[32 + 143], 1);
    EXPECT_EQ(int16_t(U16At(b, 32 + 144)), -2);
}

TEST(MapWriter, ObjectSectionHeadRecordsAndLights) {
    ObjectSectionFields o;
    o.objects.resize(2);
    o.objects[1].name = "second";
    o.lights = {{1, 2, 3, 0xFF00FF00, 10, -20, 7}};
    o.lines = 1, o.segments = 2, o.points = 3, o.flats = 4, o.unused = 5;
    o.count = 9;
    const std::vector<uint8_t> b = WriteObjectSection(o);
    // A 16-byte head, 228 bytes per object and 28 per light.
    ASSERT_EQ(b.size(), 16u + 2 * 228 + 28);
    // The count is written as given, 9, not the number of objects.
    EXPECT_EQ(U32At(b, 0), 9u);
    // The five counts are 16-bit, at 4 to 12, with the light count after them at 14.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(U16At(b, 4 + 2 * i), i + 1);
    EXPECT_EQ(U16At(b, 14), 1);
    // The second object's name lies 56 bytes into its record.
    EXPECT_EQ(b[16 + 228 + 56], 's');
    // Lights follow every object record; the colour is at +12 and the last two fields at +20 and
    // +24.
    const size_t light = 16 + 2 * 228;
    EXPECT_EQ(U32At(b, light + 12), 0xFF00FF00u);
    EXPECT_EQ(int32_t(U32At(b, light + 20)), -20);
    EXPECT_EQ(U32At(b, light + 24), 7u);
}

TEST(MapWriter, RegionFileFromRecordsPutsSectionsZeroFourAndFive) {
    const std::vector<uint8_t> b = BuildRegionFile({GeneratedGrid(10, 20), GroundSectionFields{}, std::nullopt});
    // Six sections make a 52-byte table, 4 + 6 x 8, before the data.
    EXPECT_EQ(U32At(b, 0), 6u);
    EXPECT_EQ(U32At(b, 4), 0u);
    // Section 0 is 2048 bytes; the empty ground section is 12 bytes at offset 2048; no objects
    // leaves section 5 empty.
    EXPECT_EQ(U32At(b, 8), 2048u);
    EXPECT_EQ(U32At(b, 4 + 8 * 4), 2048u);
    EXPECT_EQ(U32At(b, 8 + 8 * 4), 12u);
    EXPECT_EQ(U32At(b, 8 + 8 * 5), 0u);
    // Cell entries are 4 bytes from the start of the data; the cell at (1, 1) is entry 33.
    EXPECT_EQ(U32At(b, 52 + 4 * 33), GeneratedCell(10, 20, 1, 1));
    // Above its low byte, the cell value holds 20 << 12 | 10.
    EXPECT_EQ(GeneratedCell(10, 20, 1, 1) >> 8, 20u << 12 | 10u);
}

// Light colours step by 0x102030 a light and wrap at 32 bits: past 2,032
// lights the step no longer fits a signed product.
TEST(MapGenerator, LightColoursWrapForThousandsOfLights) {
    GeneratedMapFields map;
    // With nothing else generated, section 5 holds only lights.
    map.tiles = map.groundRecords = map.objects = 0;
    map.lights = 2100;
    const std::vector<uint8_t> b = GenerateRegionFile(map, 10, 10);
    // Section 5's offset from the table, plus the 52-byte table, locates it.
    const size_t section = 52 + U32At(b, 4 + 8 * 5);
    ASSERT_EQ(U16At(b, section + 14), 2100);
    // 2032 x 0x102030 = 2,147,450,112 still fits below 2^31; 2033 x 0x102030 = 2,148,506,928 does
    // not; 2099 is the last light.
    for (uint32_t i : {1u, 2032u, 2033u, 2099u}) {
        SCOPED_TRACE(i);
        // Unsigned arithmetic wraps the product modulo 2^32 before the alpha byte is set.
        EXPECT_EQ(U32At(b, section + 16 + 28 * i + 12), 0xFF000000u | (i * 0x102030u));
    }
}

TEST(MapWriter, PackSizesGoColumnByColumn) {
    // Columns 10 to 11 and rows 20 to 21 make four cells; one cell has only a given size of 99 and
    // no data.
    RegionPackFields p{10, 11, 20, 21, {}, {}};
    p.blobs[{11, 20}] = {7, 7};
    p.blobs[{10, 21}] = {5};
    p.sizes[{11, 21}] = 99;
    const std::vector<uint8_t> b = WriteRegionPack(p);
    // An 8-byte head of bounds, four 4-byte sizes and 3 data bytes.
    ASSERT_EQ(b.size(), 8u + 16 + 3);
    EXPECT_EQ(U16At(b, 0), 10);
    EXPECT_EQ(U16At(b, 2), 11);
    EXPECT_EQ(U16At(b, 4), 20);
    EXPECT_EQ(U16At(b, 6), 21);
    // Each entry is the cell's blob size, a cell without data has 0, and the given 99 is written
    // with nothing behind it.
    EXPECT_EQ(U32At(b, 8), 0u);    // (10, 20)
    EXPECT_EQ(U32At(b, 12), 1u);   // (10, 21)
    EXPECT_EQ(U32At(b, 16), 2u);   // (11, 20)
    EXPECT_EQ(U32At(b, 20), 99u);  // (11, 21)
    // Data follows the same order, so column 10's byte comes before column 11's two.
    EXPECT_EQ(b[24], 5);
    EXPECT_EQ(b[25], 7);
}

// Each test gets its own scratch folder as the data root, so relative paths load from it.
class MapWriterFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = MakeScratchFolder("mapwriter");
        ASSERT_FALSE(m_root.empty());
        g_SetRootPath(m_root.c_str());
    }
    void TearDown() override {
        // The root is reset before the folder goes, and the error_code overload keeps a failed
        // delete from throwing.
        basrel::ResetDataRoot();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::string m_root;
};

TEST_F(MapWriterFiles, SettingsReadBackThroughTheIniReader) {
    // An entry's name, when given, is written under key "<n>_name" in the same section; entries
    // without one get no such key.
    ASSERT_TRUE(WriteDataText(m_root, kMapListPath,
                              WriteMapList({{"List", 3, "east\\town", std::string("Town")},
                                            {"MissionMapList", 7, "cave", std::nullopt},
                                            {"List", 4, "west", std::nullopt}})));
    KIniFile list;
    ASSERT_TRUE(list.Load(kMapListPath));
    char value[64];
    EXPECT_TRUE(list.GetString("List", "3", "", value, sizeof value));
    EXPECT_STREQ(value, "east\\town");
    EXPECT_TRUE(list.GetString("List", "3_name", "", value, sizeof value));
    EXPECT_STREQ(value, "Town");
    EXPECT_TRUE(list.GetString("List", "4", "", value, sizeof value));
    EXPECT_FALSE(list.GetString("MissionMapList", "7_name", "", value, sizeof value));

    WorSettings wor;
    wor.isInDoor = 1, wor.perspective = 0, wor.rect = {{10, 20, 30, 40}}, wor.mapLTRegionIndex = {{10, 20}};
    // A light's four numbers read back as a RECT, so the last, 3, lands in bottom.
    wor.lights = {{"SceneLight", {255, 1, 2, 3}}};
    ASSERT_TRUE(WriteDataText(m_root, "\\Maps\\a.wor", WriteWorSettings(wor)));
    KIniFile settings;
    ASSERT_TRUE(settings.Load("\\Maps\\a.wor"));
    RECT rect{};
    EXPECT_TRUE(settings.GetRect("MAIN", "rect", &rect));
    EXPECT_EQ(rect.right, 30);
    int a = 0, b = 0;
    EXPECT_TRUE(settings.GetInteger2("MAIN", "MapLTRegionIndex", &a, &b));
    EXPECT_EQ(b, 20);
    EXPECT_TRUE(settings.GetRect("LIGHT", "SceneLight", &rect));
    EXPECT_EQ(rect.bottom, 3);
    int value2 = -1;
    // IsLight is never written, so the lookup reports it missing.
    EXPECT_FALSE(settings.GetInteger("MAIN", "IsLight", 5, &value2));
}

TEST_F(MapWriterFiles, PlayerActionListNamesItsTablesInColumnsThreeAndFive) {
    ASSERT_TRUE(WriteDataText(m_root, kPlayerActionListPath,
                              WritePlayerActionList({{"\\settings\\npcres\\a.txt", "\\settings\\npcres\\b.txt"}})));
    // Row 1 holds "x" and "run.ani"; row 2 has a single cell.
    ASSERT_TRUE(WriteDataText(m_root, "\\settings\\npcres\\a.txt", WriteTabText({{"x", "run.ani"}, {"walk.ANI"}})));
    KTabFile list;
    ASSERT_TRUE(list.Load(kPlayerActionListPath));
    EXPECT_EQ(list.GetHeight(), 2);
    char cell[64];
    // KTabFile counts rows and columns from 1: row 2 is the one list row under the header.
    list.GetString(2, 3, "", cell, sizeof cell);
    EXPECT_STREQ(cell, "\\settings\\npcres\\a.txt");
    list.GetString(2, 5, "", cell, sizeof cell);
    EXPECT_STREQ(cell, "\\settings\\npcres\\b.txt");
    KTabFile table;
    ASSERT_TRUE(table.Load("\\settings\\npcres\\a.txt"));
    table.GetString(1, 2, "", cell, sizeof cell);
    EXPECT_STREQ(cell, "run.ani");
}

TEST_F(MapWriterFiles, GeneratedMapWritesListSettingsRegionsAndPack) {
    GeneratedMapFields map;
    map.folder = "\\Maps\\gen";
    // A 2 x 1 map at (20, 30) covers columns 20 and 21; the check looks for column 21 under row
    // 30's folder.
    map.left = 20, map.top = 30, map.width = 2, map.height = 1;
    map.pack = true;
    ASSERT_TRUE(WriteGeneratedMap(m_root, map));
    EXPECT_TRUE(g_FileExists("\\Maps\\gen\\v_030\\021_Region_C.dat"));
    // The pack goes beside the map's folder, named after it.
    EXPECT_TRUE(g_FileExists("\\Maps\\gen_c.dat"));
    KIniFile list;
    ASSERT_TRUE(list.Load(kMapListPath));
    char value[64];
    list.GetString("List", "1", "", value, sizeof value);
    EXPECT_STREQ(value, "gen");
    KIniFile settings;
    ASSERT_TRUE(settings.Load("\\Maps\\gen.wor"));
    RECT rect{};
    ASSERT_TRUE(settings.GetRect("MAIN", "rect", &rect));
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.top, 30);
    // Right and bottom are the last region inclusive: 20 + 2 - 1 and 30 + 1 - 1.
    EXPECT_EQ(rect.right, 21);
    EXPECT_EQ(rect.bottom, 30);
}

}  // namespace
