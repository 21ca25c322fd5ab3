/*
 * Fills a region record from its file. ReadRegionFileData moves the region from requested to
 * loaded and reads the section table, then ground, objects and obstacles through ReadSection,
 * logging refusals and problems. Ground records are decoded, tagged as the region's own and
 * stable-sorted. That order lets ShareNeighbourGround merge overhanging copies from adjacent
 * regions in one pass and InsertGroundRecord place single records by binary search. Allocation
 * uses nothrow new, so running out of memory leaves a section empty instead of throwing. The host
 * is told about the region separately, in AttachRegionToHost.
 */
#include "place/RegionReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>

#include "lumiva/basrel/DebugLog.h"
#include "place/ByteCursor.h"
#include "place/DataFile.h"
#include "place/GroundPicture.h"
#include "place/GroundTileWalker.h"
#include "place/RegionGroundBound.h"
#include "place/RegionObjectBound.h"
#include "place/RegionSections.h"
#include "place/RegionSource.h"
#include "place/ScenePlaceHost.h"
#include "place/SceneRegion.h"

namespace {

void ZeroGrids(KSceneRegion& region) {
    std::memset(region.workingGrid, 0, sizeof region.workingGrid);
    std::memset(region.pristineGrid, 0, sizeof region.pristineGrid);
    // Clearing the flag makes AttachRegionToHost skip a region whose grid did not come from its
    // file.
    region.gridFromFile = false;
}

void DropGround(KSceneRegion& region) {
    // Counts go to zero along with the arrays, so a count never describes a released array.
    region.groundTileCount = 0;
    region.groundRecordCount = 0;
    region.groundTileBytes = 0;
    region.groundTiles.reset();
    region.groundRecords.reset();
}

void DropObjects(KSceneRegion& region) {
    region.FreeTreePoints();
    region.objects.reset();
    region.lights.reset();
    region.objectHeader = {};
}

template <class T>
std::unique_ptr<T[]> NewArray(uint64_t count) {
    // A count of zero still allocates one element, so a null result always means allocation
    // failed. The trailing () zero-initializes the elements.
    return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(count ? count : 1)]());
}

// Flat records keep a picture cache in their end-point words.
void ResetFlatRecord(KRegionObjectRecord& record) {
    record.endX = 0;
    record.endY = -1;
    if (record.frameInterval != 0) record.frameInterval = 1;
    record.fade = 0;
}

// What the bounds made a read refuse, for its log lines.
struct KRegionRefusals {
    KGroundRefusals ground;
    uint32_t objects = 0;
};

void ReadSection(KSceneRegion& region, KDataFile& file, const KRegionSectionTable& table, int section,
                 const char** problem, KRegionRefusals* refused = nullptr) {
    const uint32_t length = table.length[section];
    // An empty section changes nothing here; for obstacles ReadRegionFileData zeroes the grids
    // itself.
    if (length == 0) return;
    if (!SeekTo(file, table.start[section])) {
        NoteProblem(problem, "cannot reach a section");
        // When the seek fails, only the obstacle grids are reset. The ground and object readers
        // are not called, so those sections keep whatever the record already held.
        if (section == kObstacleSection) ReadRegionObstacles(region, nullptr, 0);
        return;
    }
    // Ground and objects each report into their own refusal slot; obstacles take none.
    if (section == kGroundSection)
        ReadRegionGround(region, file, length, problem, refused ? &refused->ground : nullptr);
    if (section == kObjectSection)
        ReadRegionObjects(region, file, length, problem, refused ? &refused->objects : nullptr);
    if (section == kObstacleSection) ReadRegionObstacles(region, &file, length, problem);
}

// One line for each kind of record the bounds cut, naming the file.
void LogRefusals(const KSceneRegion& region, const KRegionSource& source, const KRegionRefusals& refused) {
    const char* packed = source.Packed() ? " (packed)" : "";
    // Totals are rebuilt as kept plus refused: 1000 kept and 176 refused logs 1176 tiles.
    if (refused.ground.tiles)
        g_DebugLog("[Scene]Region file %s%s holds %u ground tiles: %u kept, %u refused", source.Path(), packed,
                   region.groundTileCount + refused.ground.tiles, region.groundTileCount, refused.ground.tiles);
    if (refused.ground.records)
        g_DebugLog("[Scene]Region file %s%s holds %u ground records: %u kept, %u refused", source.Path(), packed,
                   region.groundRecordCount + refused.ground.records, region.groundRecordCount,
                   refused.ground.records);
    if (refused.objects)
        g_DebugLog("[Scene]Region %d,%d holds %u objects: %u kept, %u refused", region.rx, region.ry,
                   region.objectHeader.count + refused.objects, region.objectHeader.count, refused.objects);
}

void StoreU16(uint8_t* to, uint16_t value) {
    // Low byte first: 0x1234 is stored as 0x34, 0x12.
    to[0] = uint8_t(value);
    to[1] = uint8_t(value >> 8);
}

// A tile as the file stores it: the head, then its name's bytes.
uint8_t* StoreGroundTile(const KGroundTile& tile, uint8_t* to) {
    StoreU16(to, tile.cellX);
    StoreU16(to + 2, tile.cellY);
    StoreU16(to + 4, tile.frame);
    StoreU16(to + 6, tile.nameLength);
    std::memcpy(to + kGroundTileHeadBytes, tile.name, tile.nameLength);
    return to + kGroundTileHeadBytes + tile.nameLength;
}

// The first kMaxRegionGroundTiles tiles the walk yields, stored back to
// back: what painting walks holds no skipped tile and no bytes between
// tiles, so the region's tile bytes are bounded as its count is. The rest
// are counted into `refused`. False when memory runs out.
bool KeepGroundTiles(KSceneRegion& region, const KGroundSectionView& view, uint32_t* refused) {
    uint32_t found = 0;
    uint64_t keptBytes = 0;
    KGroundTile tile;
    KGroundTileWalker walk(view.tiles, view.tileBytes, view.tileCount);
    // The first walk only counts and sizes. Found keeps counting past the cap, so the refused
    // number is exact, while keptBytes covers only the first kMaxRegionGroundTiles tiles.
    for (; walk.Next(tile); ++found)
        if (found < kMaxRegionGroundTiles) keptBytes += kGroundTileHeadBytes + tile.nameLength;
    const uint32_t kept = std::min(found, kMaxRegionGroundTiles);
    if (kept < found && refused) *refused = found - kept;
    // With no tiles kept the region keeps the empty tile state DropGround left, and this still
    // counts as success.
    if (kept == 0) return true;
    auto tiles = NewArray<uint8_t>(keptBytes);
    if (!tiles) return false;
    // A second walk over the same bytes yields the same tiles in the same order, so the copies
    // fill exactly keptBytes.
    KGroundTileWalker again(view.tiles, view.tileBytes, view.tileCount);
    uint8_t* to = tiles.get();
    for (uint32_t i = 0; i < kept && again.Next(tile); ++i) to = StoreGroundTile(tile, to);
    region.groundTiles = std::move(tiles);
    region.groundTileBytes = uint32_t(keptBytes);
    region.groundTileCount = kept;
    return true;
}

// By value: the records are packed, so their fields may be misaligned.
std::tuple<uint8_t, int16_t, int32_t, uint8_t> GroundKey(const KRegionGroundRecord& r) {
    // The fields are copied into locals so no reference to a packed member is formed. Tuples
    // compare layer first, then order, then y, then kind.
    const uint8_t layer = r.layer, kind = r.kind;
    const int16_t order = r.order;
    const int32_t y = r.y;
    return {layer, order, y, kind};
}

bool GroundKeyLess(const KRegionGroundRecord& a, const KRegionGroundRecord& b) { return GroundKey(a) < GroundKey(b); }

// Stable: records of equal key keep the order they came in, as inserting
// them one at a time after their equals would leave them.
void SortGroundRecords(KRegionGroundRecord* records, uint32_t count) {
    std::stable_sort(records, records + count, GroundKeyLess);
}

bool Overlaps(const KRegionGroundRecord& r, const KSceneRegion& region) {
    // The bottom edge lies twice the height below y. Every comparison is strict, so a record that
    // ends exactly at the region's left edge does not overlap. 64-bit sums keep x + width from
    // overflowing.
    const int64_t left = r.x, top = r.y, right = left + r.width, bottom = top + 2 * int64_t(r.height);
    return left < int64_t(region.originX) + kRegionWidth && right > region.originX &&
           top < int64_t(region.originY) + kRegionHeight && bottom > region.originY;
}

}  // namespace

bool ReadRegionFileData(KSceneRegion& region, const char* folder) {
    // Any state other than requested, or a missing folder, leaves the region untouched and gives
    // false, so a region is not read twice.
    if (region.state != kRegionRequested || !folder || !*folder) return false;
    region.state = kRegionLoading;
    region.originX = RegionOriginX(region.rx);
    region.originY = RegionOriginY(region.ry);
    // Cleared up front, so only a successful obstacle read can set it again.
    region.gridFromFile = false;

    KRegionSource source(folder, region.rx, region.ry);
    KDataFile* file = source.File();
    if (!file) {
        // With no file only the grids are reset.
        ZeroGrids(region);
    } else {
        const char* problem = nullptr;
        KRegionSectionTable table;
        ReadRegionSectionTable(*file, table, &problem);
        KRegionRefusals refused;
        ReadSection(region, *file, table, kGroundSection, &problem, &refused);
        ReadSection(region, *file, table, kObjectSection, &problem, &refused);
        // Refusals are logged after ground and objects, the only readers that count them.
        LogRefusals(region, source, refused);
        if (table.length[kObstacleSection])
            ReadSection(region, *file, table, kObstacleSection, &problem);
        else
            ZeroGrids(region);
        if (problem)
            g_DebugLog("[Scene]Region file %s%s: %s", source.Path(), source.Packed() ? " (packed)" : "", problem);
    }
    // The region ends loaded whatever was read, including after problems.
    region.state = kRegionLoaded;
    return true;
}

void AttachRegionToHost(KSceneRegion& region, int32_t rx, int32_t ry) {
    if (!region.gridFromFile) return;
    // SetHost waits while this call runs: the host it replaces stays alive.
    const KLoaderHostCall call;
    IScenePlaceHost* host = call.Host();
    if (!host) return;
    // -1 means the host has no id for the region; the record is then not attached.
    const int32_t id = host->FindRegionId(0, RegionHostKey(rx, ry));
    if (id != -1) host->AttachRegion(0, id, &region);
}

bool ReadRegionFile(KSceneRegion& region, const char* folder) {
    if (!ReadRegionFileData(region, folder)) return false;
    AttachRegionToHost(region, region.rx, region.ry);
    return true;
}

bool ReadRegionObstacles(KSceneRegion& region, KDataFile* file, uint32_t length, const char** problem) {
    uint8_t bytes[kObstacleSectionBytes];
    // A section shorter than the grid, or no file, zeroes both grids. A longer section reads only
    // the first kObstacleSectionBytes bytes.
    if (!file || length < kObstacleSectionBytes) {
        ZeroGrids(region);
        return false;
    }
    if (file->Read(bytes, kObstacleSectionBytes) != kObstacleSectionBytes) {
        NoteProblem(problem, "short obstacle grid");
        ZeroGrids(region);
        return false;
    }
    for (int i = 0; i < kGridCells; ++i) region.workingGrid[i] = LoadU32(bytes + 4 * i);
    // Right after a load the pristine grid equals the working grid.
    std::memcpy(region.pristineGrid, region.workingGrid, sizeof region.pristineGrid);
    region.gridFromFile = true;
    return true;
}

bool ReadRegionGround(KSceneRegion& region, KDataFile& file, uint32_t length, const char** problem,
                      KGroundRefusals* refused) {
    // Ground is dropped first, so every early return leaves no ground rather than a mix of old and
    // new.
    DropGround(region);
    const std::unique_ptr<uint8_t[]> bytes = ReadSectionBytes(file, length, problem);
    KGroundSectionView view;
    if (!bytes || !ParseGroundSection(bytes.get(), length, view, problem)) return false;

    if (!KeepGroundTiles(region, view, refused ? &refused->tiles : nullptr)) {
        DropGround(region);
        return NoteProblem(problem, "no memory for ground"), false;
    }
    // Records are cut at kMaxRegionGroundRecords, the same bound the pre-scan uses for its
    // preload.
    const uint32_t kept = std::min(view.recordCount, kMaxRegionGroundRecords);
    if (kept < view.recordCount && refused) refused->records = view.recordCount - kept;
    if (kept > 0) {
        auto records = NewArray<KRegionGroundRecord>(kept);
        if (!records) {
            DropGround(region);
            return NoteProblem(problem, "no memory for ground"), false;
        }
        for (uint32_t i = 0; i < kept; ++i) {
            DecodeGroundRecord(view.records + size_t(i) * kGroundRecordBytes, records[i]);
            // The own kind separates file records from neighbour copies, whose kind is the
            // direction code ShareNeighbourGround writes.
            records[i].kind = kOwnGroundRecord;
        }
        // Sorted here, on the loader's own record with no lock held, so a
        // neighbour's records merge in under the table lock in one pass.
        SortGroundRecords(records.get(), kept);
        region.groundRecords = std::move(records);
        region.groundRecordCount = kept;
    }
    return true;
}

bool ReadRegionObjects(KSceneRegion& region, KDataFile& file, uint32_t length, const char** problem,
                       uint32_t* refused) {
    // Objects are dropped first for the same reason ground is.
    DropObjects(region);
    const std::unique_ptr<uint8_t[]> bytes = ReadSectionBytes(file, length, problem);
    KObjectSectionView view;
    if (!bytes || !ParseObjectSection(bytes.get(), length, view, problem)) return false;

    KRegionObjectHeader header = view.header;
    bool complete = !view.objectsDropped;
    const KKeptObjects kept = KeepRegionObjects(header);
    if (kept.cut) {
        // When the bound cuts, the refused count is the difference, and every per-kind count in
        // the header is replaced by the kept numbers.
        if (refused) *refused = header.count - kept.Total();
        header.count = kept.Total();
        header.points = uint16_t(kept.points), header.segments = uint16_t(kept.segments);
        header.lines = uint16_t(kept.lines), header.flats = uint16_t(kept.flats);
    }
    if (header.count > 0) {
        auto objects = NewArray<KRegionObjectRecord>(header.count);
        if (!objects) {
            NoteProblem(problem, "no memory for objects");
            header.count = 0;
            // On allocation failure every object count goes to zero, so the header never claims
            // absent records. Lights are still read.
            header.lines = header.segments = header.points = header.flats = 0;
            complete = false;
        } else {
            for (uint32_t i = 0; i < header.count; ++i) {
                // KeptObjectSource maps each kept index to its record in the file, using the
                // file's own header.
                const uint32_t source = KeptObjectSource(view.header, kept, i);
                DecodeObjectRecord(view.records + size_t(source) * kObjectRecordBytes, objects[i]);
            }
            // Flats are the last header.flats records: with a count of 10 and 3 flats, records 7,
            // 8 and 9 are reset.
            for (uint32_t i = header.count - header.flats; i < header.count; ++i) ResetFlatRecord(objects[i]);
            region.objects = std::move(objects);
        }
    }
    if (header.lightCount > 0) {
        auto lights = NewArray<KRegionLightRecord>(header.lightCount);
        if (!lights) {
            NoteProblem(problem, "no memory for lights");
            header.lightCount = 0;
            complete = false;
        } else {
            for (uint32_t i = 0; i < header.lightCount; ++i)
                DecodeLightRecord(view.lights + size_t(i) * kLightRecordBytes, lights[i]);
            region.lights = std::move(lights);
        }
    }
    // The header is stored last, so its counts match the arrays actually held.
    region.objectHeader = header;
    // False reports dropped records or failed allocation, but whatever was decoded stays in the
    // region.
    return complete;
}

uint64_t ShareNeighbourGround(KSceneRegion& region, const KSceneRegion* neighbour) {
    // A null neighbour or the region itself gives 0 and changes nothing.
    if (!neighbour || neighbour == &region) return 0;
    const int64_t dx = int64_t(neighbour->rx) - region.rx, dy = int64_t(neighbour->ry) - region.ry;
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1) return 0;
    // dx and dy each lie in -1..1, so the code lies in 0..8: dx 1, dy -1 gives 3 - 1 + 4 = 6.
    const int direction = int(dx * 3 + dy + 4);
    if (region.neighbourBits & (1u << direction)) return 0;
    region.neighbourBits |= 1u << direction;

    const uint32_t held = region.groundRecords ? region.groundRecordCount : 0;
    // Room is the space left under kMaxRegionGroundHeld, or 0 when the region is already at or
    // past it.
    const uint32_t room = held < kMaxRegionGroundHeld ? kMaxRegionGroundHeld - held : 0;
    const uint32_t scanned = neighbour->groundRecords ? neighbour->groundRecordCount : 0;
    uint32_t reaching = 0;
    // Counting stops once room is filled, so at most room copies are taken. Only the neighbour's
    // own records count, never copies it got from others.
    for (uint32_t i = 0; i < scanned && reaching < room; ++i) {
        const KRegionGroundRecord& r = neighbour->groundRecords[i];
        if (r.kind == kOwnGroundRecord && Overlaps(r, region)) ++reaching;
    }
    // Nothing overlaps: only the scan counts as work.
    if (reaching == 0) return scanned;
    auto copies = NewArray<KRegionGroundRecord>(reaching);
    auto merged = NewArray<KRegionGroundRecord>(uint64_t(held) + reaching);
    if (!copies || !merged) return scanned;
    // The same test in the same order picks the same first reaching records the count found.
    for (uint32_t i = 0, taken = 0; taken < reaching; ++i) {
        KRegionGroundRecord copy = neighbour->groundRecords[i];
        if (copy.kind != kOwnGroundRecord || !Overlaps(copy, region)) continue;
        copy.kind = uint8_t(direction);
        copies[taken++] = copy;
    }
    // The neighbour's records are sorted already unless a caller filled
    // them by hand; either way its copies end in key order. On equal keys
    // the region's records come first, as each copy would have gone after
    // its equals.
    SortGroundRecords(copies.get(), reaching);
    const KRegionGroundRecord* own = region.groundRecords.get();
    // std::merge takes from the first range on equal keys, which puts the region's records before
    // equal-key copies.
    std::merge(own, own + held, copies.get(), copies.get() + reaching, merged.get(), GroundKeyLess);
    region.groundRecords = std::move(merged);
    region.groundRecordCount = held + reaching;
    // The picture's built mark is cleared once its records change.
    if (region.groundPicture) region.groundPicture->built = 0;
    // The work is the scan, the copies, then the merge reading held plus reaching and writing as
    // many: scanned 50, reaching 3 and held 20 give 76.
    return uint64_t(scanned) + reaching + held + reaching;
}

bool InsertGroundRecord(KSceneRegion& region, const KRegionGroundRecord& record) {
    const uint32_t held = region.groundRecords ? region.groundRecordCount : 0;
    // The cap is checked before anything is allocated.
    if (held >= kMaxRegionGroundHeld) return false;
    auto grown = NewArray<KRegionGroundRecord>(uint64_t(held) + 1);
    if (!grown) return false;
    const KRegionGroundRecord* own = region.groundRecords.get();
    // upper_bound puts the record after all equal keys: inserting 2 into keys 1, 2, 2, 3 places it
    // at index 3.
    const KRegionGroundRecord* at = std::upper_bound(own, own + held, record, GroundKeyLess);
    std::copy(own, at, grown.get());
    grown[at - own] = record;
    std::copy(at, own + held, grown.get() + (at - own) + 1);
    region.groundRecords = std::move(grown);
    region.groundRecordCount = held + 1;
    return true;
}
