// How many object records one region keeps. A frame paints the objects of
// nine regions and the merge sorts and joins them, so a region read with
// tens of thousands of records would make every frame's cost unbounded;
// the records past the bound are refused when the region is read.
#pragma once

#include <cstdint>

#include "place/RegionRecords.h"

// At most this many object records a region: about one record for every
// 128 square units of its 512 x 1024, far more than a drawn map places.
constexpr uint32_t kMaxRegionObjects = 4096;

// The records a region keeps of each group, taken in file order: points,
// segments, lines, then flat objects, each group cut where the bound is
// reached. Records in no group are kept only while nothing is cut.
struct KKeptObjects {
    uint32_t points = 0;
    uint32_t segments = 0;
    uint32_t lines = 0;
    uint32_t flats = 0;
    bool cut = false;  // the header's records do not all fit

    uint32_t Total() const { return points + segments + lines + flats; }
};

KKeptObjects KeepRegionObjects(const KRegionObjectHeader& header, uint32_t bound = kMaxRegionObjects);

// The record index in the file of kept record `i` (i < kept.Total()).
uint32_t KeptObjectSource(const KRegionObjectHeader& header, const KKeptObjects& kept, uint32_t i);
