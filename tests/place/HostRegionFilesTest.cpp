// The memory files IScenePlace::OpenRegionData hands the host. The host's
// headers give it no way to delete one, so the place keeps them: one a
// calling thread, replaced by that thread's next call, gone with the map,
// which lets the map's region pack go.
#include <gtest/gtest.h>

#include <cstdint>

#include "LoaderFixture.h"
#include "place/RegionPack.h"

namespace place_test::host_region_files_test {
namespace {

class HostRegionFilesTest : public LoaderTest {
protected:
    static GeneratedMapFields PackedMap() {
        GeneratedMapFields map;
        map.folder = "\\Maps\\packedfiles";
        map.tiles = 4, map.groundRecords = 2, map.objects = 6, map.lights = 1;
        map.pack = true;
        return map;
    }
    void SetUp() override {
        LoaderTest::SetUp();
        // Only the host opens files here: the loader reads nothing.
        HoldRegionLoader(true);
        ASSERT_TRUE(LoadGenerated(PackedMap()));
        ASSERT_EQ(LoadedRegionPackReferences(), 1);
    }
};

// The section count opens every generated region file.
uint32_t FirstWord(KMemFile& file) {
    uint8_t bytes[4] = {};
    EXPECT_EQ(file.Seek(0, 0), 0u);
    EXPECT_EQ(file.Read(bytes, 4), 4u);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

TEST_F(HostRegionFilesTest, RepeatedOpensHoldOneFileAndOnePackReference) {
    KMemFile* file = nullptr;
    for (int i = 0; i < 20000; ++i) {
        file = Place().OpenRegionData(10 + i % 3, 10 + i / 3 % 3);
        ASSERT_NE(file, nullptr) << i;
    }
    EXPECT_EQ(LoadedRegionPackReferences(), 2);
    EXPECT_EQ(Place().HeldRegionFiles(), 1u);
    // The last one stays whole until the next call.
    EXPECT_EQ(file->Size(), GenerateRegionFile(PackedMap(), 11, 12).size());
    EXPECT_EQ(FirstWord(*file), 6u);
    // A region outside the pack gives null and lets the held file go.
    EXPECT_EQ(Place().OpenRegionData(20, 20), nullptr);
    EXPECT_EQ(LoadedRegionPackReferences(), 1);
    EXPECT_EQ(Place().HeldRegionFiles(), 0u);
}

TEST_F(HostRegionFilesTest, ThePackGoesWithTheMapAndWithRelease) {
    ASSERT_NE(Place().OpenRegionData(10, 10), nullptr);
    ASSERT_EQ(LiveRegionPacks(), 1);
    Place().UnloadMap();
    EXPECT_EQ(Place().HeldRegionFiles(), 0u);
    EXPECT_EQ(LiveRegionPacks(), 0);
    // Without a map there is nothing to open.
    EXPECT_EQ(Place().OpenRegionData(10, 10), nullptr);

    ASSERT_TRUE(LoadGenerated(PackedMap(), false));
    ASSERT_NE(Place().OpenRegionData(11, 11), nullptr);
    Place().Release();
    EXPECT_EQ(Place().HeldRegionFiles(), 0u);
    EXPECT_EQ(LiveRegionPacks(), 0);
}

}  // namespace
}  // namespace place_test::host_region_files_test
