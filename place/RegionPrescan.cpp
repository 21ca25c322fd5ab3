/*
 * Reads every region of a map's rectangle before the regions stream in and queues the picture
 * names it finds for pak preloading. PrescanRegions checks the rect from the map's settings and
 * caps its area. PrescanRegion opens one region from the pack or its loose file, reads its section
 * table, and scans the ground section, then the object section. The two name readers parse one
 * section from the file's current position, so ScanSection seeks before calling them. Problems are
 * passed as null, so nothing here logs a damaged file.
 */
#include "place/RegionPrescan.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "lumiva/basrel/DebugLog.h"
#include "lumiva/basrel/KIniFile.h"
#include "place/DataFile.h"
#include "place/GroundTileWalker.h"
#include "place/PakPreload.h"
#include "place/RegionGroundBound.h"
#include "place/RegionSource.h"
#include "place/RegionSections.h"

namespace {

constexpr size_t kPathSize = 260;

bool ScanSection(KDataFile& file, const KRegionSectionTable& table, int section,
                 bool (*readNames)(KDataFile&, uint32_t)) {
    // An empty section counts as scanned; a failed seek skips the reader and gives false, which
    // PrescanRegion ignores.
    if (table.length[section] == 0) return true;
    return SeekTo(file, table.start[section]) && readNames(file, table.length[section]);
}

void PrescanRegion(const char* folder, int32_t rx, int32_t ry) {
    KRegionSource source(folder, rx, ry);
    KDataFile* file = source.File();
    if (!file) return;
    KRegionSectionTable table;
    ReadRegionSectionTable(*file, table, nullptr);
    // Ground names are queued before object names, giving the file order the header describes.
    ScanSection(*file, table, kGroundSection, ReadRegionGroundNames);
    ScanSection(*file, table, kObjectSection, ReadRegionObjectNames);
}

}  // namespace

bool ReadRegionGroundNames(KDataFile& file, uint32_t length) {
    const std::unique_ptr<uint8_t[]> bytes = ReadSectionBytes(file, length, nullptr);
    KGroundSectionView view;
    if (!bytes || !ParseGroundSection(bytes.get(), length, view, nullptr)) return false;
    // Tiles and records the reader will refuse are never drawn: their
    // pictures are not loaded.
    KGroundTileWalker tiles(view.tiles, view.tileBytes, view.tileCount);
    KGroundTile tile;
    // The walk stops at kMaxRegionGroundTiles, the same cut KeepGroundTiles makes, so refused
    // tiles load no pictures.
    for (uint32_t i = 0; i < kMaxRegionGroundTiles && tiles.Next(tile); ++i) QueuePakPreload(tile.name);
    char name[128];
    const uint32_t kept = std::min(view.recordCount, kMaxRegionGroundRecords);
    for (uint32_t i = 0; i < kept; ++i)
        QueuePakPreload(GroundRecordName(view.records + size_t(i) * kGroundRecordBytes, name));
    return true;
}

bool ReadRegionObjectNames(KDataFile& file, uint32_t length) {
    const std::unique_ptr<uint8_t[]> bytes = ReadSectionBytes(file, length, nullptr);
    KObjectSectionView view;
    if (!bytes || !ParseObjectSection(bytes.get(), length, view, nullptr)) return false;
    char name[128];
    for (uint32_t i = 0; i < view.header.count; ++i)
        QueuePakPreload(ObjectRecordName(view.records + size_t(i) * kObjectRecordBytes, name));
    // Names of the objects the parse kept are already queued; false only reports that the parse
    // dropped some.
    return !view.objectsDropped;
}

void PrescanRegions(const char* folder) {
    if (!folder || !*folder) return;
    char path[kPathSize];
    const int written = std::snprintf(path, sizeof path, "%s.wor", folder);
    // A negative result, zero, or one at the buffer size means the path did not fit; for example a
    // 256-character folder plus ".wor" needs 260 characters and a terminator, so the scan is
    // skipped rather than opening a cut path.
    if (written <= 0 || size_t(written) >= sizeof path) return;
    KIniFile settings;
    RECT rect;
    if (!settings.Load(path) || !settings.GetRect("MAIN", "rect", &rect)) return;
    if (rect.left > rect.right || rect.top > rect.bottom) return;
    // The spans are computed in 64 bits because right - left + 1 can pass int32 for extreme rects;
    // left 10, right 12 gives 3 regions.
    const int64_t width = int64_t(rect.right) - rect.left + 1, height = int64_t(rect.bottom) - rect.top + 1;
    // Each side alone first: the product of two full int32 spans passes 64 bits.
    if (width > kPrescanRegionCap || height > kPrescanRegionCap || width * height > kPrescanRegionCap) {
        g_DebugLog("[Scene]Pre-scan of %s skipped: %lld x %lld regions, more than %lld", folder, (long long)width,
                   (long long)height, (long long)kPrescanRegionCap);
        return;
    }
    for (int64_t ry = rect.top; ry <= rect.bottom; ++ry)
        for (int64_t rx = rect.left; rx <= rect.right; ++rx) PrescanRegion(folder, int32_t(rx), int32_t(ry));
}
