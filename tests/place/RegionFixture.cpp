/*
 * A recording host and a region test fixture. RecordingHost logs each callback as a string naming
 * its arguments, answers FindRegionId from its ids map and keeps the regions it was given.
 * RegionTest resets global state, points the data root at a fresh scratch folder and starts
 * capturing the debug log. Tests then write region files under that root, read them into a
 * KSceneRegion and check the "[Scene]" log lines. TearDown undoes SetUp in reverse order and
 * deletes the folder.
 */
#include "RegionFixture.h"

#include <cstring>
#include <filesystem>

#include "support/ScratchFolder.h"
#include "basrel/BasrelReset.h"
#include "lumiva/basrel/DataRoot.h"
#include "lumiva/basrel/DebugLog.h"
#include "place/PakPreload.h"
#include "place/RegionPack.h"
#include "place/RegionReader.h"
#include "place/ScenePlaceHost.h"
#include "win32/Control.h"

namespace place_test {

// A key missing from ids gets -1.
int32_t RecordingHost::FindRegionId(int32_t zero, uint32_t key) {
    calls.push_back("FindRegionId " + std::to_string(zero) + " " + std::to_string(key));
    const auto it = ids.find(key);
    return it == ids.end() ? -1 : it->second;
}

// The region pointer is kept as given, so a test can compare it with the region it passed in.
void RecordingHost::AttachRegion(int32_t zero, int32_t id, KSceneRegion* region) {
    calls.push_back("AttachRegion " + std::to_string(zero) + " " + std::to_string(id));
    attached.push_back(region);
}

void RecordingHost::DetachRegion(int32_t zero, int32_t id) {
    calls.push_back("DetachRegion " + std::to_string(zero) + " " + std::to_string(id));
}

// The resets come before the scratch folder and root path are set, so no pak, pack, host or log
// state carries over from an earlier test. If the folder cannot be made, the ASSERT ends SetUp
// before the root path is set.
void RegionTest::SetUp() {
    BasrelResetForTests();
    lumiva::win32::ResetForTests();
    ResetRegionPackForTests();
    ResetPakPreloadForTests();
    SetScenePlaceHost(nullptr);
    m_root = MakeScratchFolder("regions");
    ASSERT_FALSE(m_root.empty());
    g_SetRootPath(m_root.c_str());
    basrel::StartDebugLogCapture();
}

// The error_code overload of remove_all keeps a folder that cannot be deleted from throwing out of
// TearDown.
void RegionTest::TearDown() {
    SetScenePlaceHost(nullptr);
    ResetPakPreloadForTests();
    ResetRegionPackForTests();
    lumiva::win32::ResetForTests();
    BasrelResetForTests();
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

// An ASSERT failure here returns only from this helper, so the test that called it goes on.
void RegionTest::WriteFile(const std::string& modulePath, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteDataFile(m_root, modulePath, bytes));
}

void RegionTest::WriteRegion(int rx, int ry, const std::vector<uint8_t>& bytes) {
    WriteFile(RegionFilePath(kMapFolder, rx, ry), bytes);
}

// Both grids are filled with 0xAB first, so a test can tell cells the reader wrote from cells it
// left alone.
void RegionTest::Request(KSceneRegion& region, int rx, int ry) {
    std::memset(region.workingGrid, 0xAB, sizeof region.workingGrid);
    std::memset(region.pristineGrid, 0xAB, sizeof region.pristineGrid);
    region.SetRegionIndices(rx, ry);
}

bool RegionTest::Read(KSceneRegion& region, int rx, int ry, const char* folder) {
    Request(region, rx, ry);
    return ReadRegionFile(region, folder);
}

// Each call takes the captured lines, so the next call sees only lines logged after it; rfind at
// position 0 keeps lines that start with "[Scene]".
std::vector<std::string> RegionTest::SceneLog() {
    std::vector<std::string> lines;
    for (std::string& line : basrel::TakeCapturedLog())
        if (line.rfind("[Scene]", 0) == 0) lines.push_back(std::move(line));
    return lines;
}

// One value in every one of the kObstacleCells cells, used as a region's obstacle grid.
std::vector<uint32_t> FilledGrid(uint32_t value) { return std::vector<uint32_t>(kObstacleCells, value); }

}  // namespace place_test
