// lumiva-soak-extreme: the scene place over an extreme map on the software
// device.
//
//   lumiva-soak-extreme [--cycles N] [-v]
//
// The map's regions hold twice the ground tiles and records a region keeps,
// and four of them tens of thousands, the records written out of key order,
// with thousands of objects: the files that once stalled the loader thread
// under the table lock, the host's thread in its wait for the first
// regions, and its frames composing every tile of a crowded ground. Each cycle
// makes a shell, loads the map, walks the focus with near steps and far
// jumps, draws frames, invalidates the ground, unloads the map and gives
// everything back.
//
// Each frame: the wait for the first regions ends because they came (the
// manual clock stands still inside the wait, so a stalled loader hangs the
// soak rather than passing it), no region holds more than a region keeps,
// the active regions' ground records are in drawing order, and the ground
// work of the frame (records read, merged and drawn; tiles kept and drawn)
// stays within what the bounds allow, whatever the files hold. After every cycle the module's
// counts equal those after the first and nothing of the device is left.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "MapGenerator.h"
#include "MapWriter.h"
#include "d3d9/Control.h"
#include "lumiva/IKDrawShell.h"
#include "lumiva/IScenePlace.h"
#include "place/RegionGroundBound.h"
#include "place/RegionObjectBound.h"
#include "place/ScenePlace.h"
#include "shell/ModuleCounts.h"
#include "shell/ModuleExports.h"
#include "soak/SoakSupport.h"
#include "win32/Control.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 800, kHeight = 600;
constexpr uint64_t kFrameMs = 16;
constexpr int kFramesPerStop = 3;
constexpr int kMapId = 41;
constexpr int32_t kLeft = 10, kTop = 10, kSide = 6;  // regions 10..15 both ways
constexpr int kCrowdedGround = 60000;  // tiles and records each
constexpr int kCrowdedObjects = 6000;
constexpr int32_t kCrowded[][2] = {{11, 11}, {14, 11}, {11, 14}, {14, 14}};
// A completion reads one region and merges both ways with at most eight
// neighbours (each merge reads the neighbour and writes both arrays); a
// frame may see all 49 of the window complete and build nine pictures.
constexpr uint64_t kCompletionWork = kMaxRegionGroundRecords + 16 * 3 * uint64_t(kMaxRegionGroundHeld);
constexpr uint64_t kFrameWorkLimit = 49 * kCompletionWork + 9 * uint64_t(kMaxRegionGroundHeld);
// Tiles are kept by the read and drawn, never shared.
constexpr uint64_t kFrameTileLimit = (49 + 9) * uint64_t(kMaxRegionGroundTiles);

struct Options {
    int cycles = 10;
    bool verbose = false;
};

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cycles" && i + 1 < argc) {
            const long value = std::strtol(argv[++i], nullptr, 10);
            if (value < 1 || value > 1000000) return false;
            options->cycles = int(value);
        } else if (arg == "-v") {
            options->verbose = true;
        } else {
            std::fprintf(stderr, "usage: lumiva-soak-extreme [--cycles N] [-v]\n");
            return false;
        }
    }
    return true;
}

GeneratedMapFields ExtremeMap() {
    GeneratedMapFields map;
    map.folder = "\\Maps\\extreme";
    map.left = kLeft, map.top = kTop, map.width = map.height = kSide;
    map.tiles = int(2 * kMaxRegionGroundTiles);
    map.groundRecords = int(kMaxRegionGroundHeld);
    map.objects = 300;
    map.lights = 4;
    map.mapId = kMapId;
    return map;
}

bool WriteExtremeMap(const fs::path& root) {
    std::error_code error;
    fs::remove_all(root, error);
    fs::create_directories(root, error);
    const GeneratedMapFields map = ExtremeMap();
    if (!WriteGeneratedMap(root.string(), map)) return false;
    for (const auto& [rx, ry] : kCrowded) {
        GeneratedMapFields crowded = map;
        crowded.tiles = kCrowdedGround;
        crowded.groundRecords = kCrowdedGround;
        crowded.objects = kCrowdedObjects;
        if (!WriteDataFile(root.string(), RegionFilePath(map.folder, rx, ry), GenerateRegionFile(crowded, rx, ry)))
            return false;
    }
    return WriteDataText(root.string(), "\\config.ini", "[Client]\nShowDebugInfo=0\n");
}

// Ground records and tiles touched, as the place counts them.
struct GroundWork {
    uint64_t records = 0;
    uint64_t tiles = 0;

    void Raise(const GroundWork& other) {
        records = std::max(records, other.records);
        tiles = std::max(tiles, other.tiles);
    }
};

GroundWork PlaceGroundWork(const KScenePlace& place) { return {place.GroundRecordWork(), place.GroundTileWork()}; }

int32_t FocusX(int32_t rx) { return rx * 512 + 200; }
int32_t FocusY(int32_t ry) { return ry * 1024 + 300; }

std::tuple<int, int, int32_t, int> GroundKey(const KRegionGroundRecord& r) {
    const int32_t y = r.y;
    const int16_t order = r.order;
    return {r.layer, order, y, r.kind};
}

void CheckRegions(const KScenePlace& place, int cycle, int frame) {
    for (int i = 0; i < 49; ++i) {
        const KSceneRegion& region = *place.OrderedRegion(i);
        if (region.state != kRegionLoaded) continue;
        if (region.groundRecordCount > kMaxRegionGroundHeld || region.groundTileCount > kMaxRegionGroundTiles ||
            region.objectHeader.count > kMaxRegionObjects)
            soak::Fail("cycle %d frame %d: region %d,%d holds %u ground records, %u ground tiles and %u objects", cycle,
                       frame, region.rx, region.ry, region.groundRecordCount, region.groundTileCount,
                       region.objectHeader.count);
    }
    for (int slot = 0; slot < 9; ++slot) {
        const KSceneRegion* region = place.Window().slots[slot].load();
        for (uint32_t i = 1; region && i < region->groundRecordCount; ++i)
            if (GroundKey(region->groundRecords[i]) < GroundKey(region->groundRecords[i - 1])) {
                soak::Fail("cycle %d frame %d: region %d,%d's ground records out of order at %u", cycle, frame,
                           region->rx, region->ry, i);
                break;
            }
    }
}

class Cycle {
public:
    Cycle(int index, bool verbose) : m_index(index), m_verbose(verbose) {}

    bool Start(const fs::path& root) {
        soak::StartStandIns(root, kWidth, kHeight);
        m_shell = CreateLumivaShell4();
        if (!m_shell || !m_shell->Create(kWidth, kHeight, 0, 0, 0)) return false;
        m_place = static_cast<IScenePlace*>(CreateScenePlaceC());
        if (!m_place || !m_place->Init(nullptr)) return false;
        m_place->SetViewSize(kWidth, kHeight);
        return m_place->LoadMap(kMapId, 0, 0);
    }

    // Frames at each stop of a walk of near steps and far jumps.
    void Walk() {
        const int32_t stops[][2] = {{12, 12}, {13, 12}, {14, 13}, {14, 14}, {10, 10}, {11, 11}, {15, 10}, {12, 14}};
        int stopIndex = 0;
        for (const auto& [rx, ry] : stops) {
            m_place->SetFocus(FocusX(rx), FocusY(ry), 0);
            for (int k = 0; k < kFramesPerStop; ++k) Frame();
            if (++stopIndex % 3 == 0) {
                m_place->InvalidateGround();
                const GroundWork drawn = Frame();
                if (drawn.records == 0 || drawn.tiles == 0)
                    soak::Fail("cycle %d: the invalidated ground was not drawn again", m_index);
            }
        }
    }

    void Finish(ModuleCounts* counts) {
        if (m_place) {
            m_place->UnloadMap();
            // Which ground pictures a frame met depends on how far the
            // loader had come: a host leaving a map lets them all go.
            if (m_shell) {
                m_shell->SetTextureRelease(-1);
                lumiva::win32::AdvanceClock(kFrameMs);
                m_shell->BeginFrame(0, 0xFF000000u, nullptr);
                m_shell->EndFrame();
            }
            if (counts) *counts = GatherModuleCounts();
            m_place->Release();
        }
        if (m_shell) m_shell->Release();
        m_shell = nullptr;
        m_place = nullptr;
        soak::ExpectNothingLeft("cycle", m_index);
        soak::ResetStandIns();
    }

    const GroundWork& MostWork() const { return m_mostWork; }

private:
    // The frame's ground work.
    GroundWork Frame() {
        KScenePlace& place = ScenePlace();
        lumiva::win32::AdvanceClock(kFrameMs);
        const GroundWork before = PlaceGroundWork(place);
        m_shell->BeginFrame(0, 0xFF000000u, nullptr);
        m_place->UpdateFrame();
        if (place.WaitingForRegions()) soak::Fail("cycle %d frame %d: still waiting for regions", m_index, m_frame);
        m_place->Paint();
        m_shell->EndFrame();
        const GroundWork after = PlaceGroundWork(place);
        const GroundWork work{after.records - before.records, after.tiles - before.tiles};
        if (work.records > kFrameWorkLimit)
            soak::Fail("cycle %d frame %d: %llu ground records touched, more than %llu", m_index, m_frame,
                       (unsigned long long)work.records, (unsigned long long)kFrameWorkLimit);
        if (work.tiles > kFrameTileLimit)
            soak::Fail("cycle %d frame %d: %llu ground tiles touched, more than %llu", m_index, m_frame,
                       (unsigned long long)work.tiles, (unsigned long long)kFrameTileLimit);
        m_mostWork.Raise(work);
        CheckRegions(place, m_index, m_frame);
        if (m_verbose)
            std::printf("  cycle %d frame %d: %llu ground records, %llu ground tiles\n", m_index, m_frame,
                        (unsigned long long)work.records, (unsigned long long)work.tiles);
        ++m_frame;
        return work;
    }

    int m_index;
    bool m_verbose;
    int m_frame = 0;
    GroundWork m_mostWork;
    IKDrawShell* m_shell = nullptr;
    IScenePlace* m_place = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    soak::SetProgramName("lumiva-soak-extreme");
    Options options;
    if (!ParseOptions(argc, argv, &options)) return 2;
    const char* base = std::getenv("LUMIVA_TEST_TMP");
    const fs::path root = fs::path(base ? base : fs::temp_directory_path().string()) / "lumiva-soak-extreme";
    if (!WriteExtremeMap(root)) {
        std::fprintf(stderr, "lumiva-soak-extreme: cannot write the map into %s\n", root.c_str());
        return 1;
    }
    ModuleCounts reference;
    GroundWork mostWork;
    for (int c = 0; c < options.cycles && soak::FailureCount() < 10; ++c) {
        Cycle cycle(c, options.verbose);
        if (!cycle.Start(root)) soak::Fail("cycle %d: the shell, the place or the map does not start", c);
        else cycle.Walk();
        ModuleCounts counts;
        cycle.Finish(&counts);
        if (c == 0) reference = counts;
        for (const std::string& difference : CountDifferences(reference, counts))
            soak::Fail("cycle %d: %s", c, difference.c_str());
        mostWork.Raise(cycle.MostWork());
    }
    std::error_code error;
    fs::remove_all(root, error);
    if (soak::FailureCount()) return 1;
    std::printf("lumiva-soak-extreme: %d cycles over regions of up to %d ground tiles and records; at most %llu "
                "records (bound %llu) and %llu tiles (bound %llu) touched in a frame\n",
                options.cycles, kCrowdedGround, (unsigned long long)mostWork.records,
                (unsigned long long)kFrameWorkLimit, (unsigned long long)mostWork.tiles,
                (unsigned long long)kFrameTileLimit);
    return 0;
}
