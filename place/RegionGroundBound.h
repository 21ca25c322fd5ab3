// How many ground records one region keeps. Every record is drawn into the
// region's ground picture each time it is built (on activation, when a
// neighbour's records arrive, at every InvalidateGround), on the host's
// thread, so a region read with hundreds of thousands of records would make
// those frames unbounded; the records past the bound are refused when the
// region is read.
#pragma once

#include <cstdint>

// At most this many records a region reads from its file: two for every
// 32 x 32 cell of its 512 x 1024 units, far more than a drawn map places.
constexpr uint32_t kMaxRegionGroundRecords = 1024;
// At most this many a region holds with the copies its neighbours' records
// reaching over its edges add; copies past it are not taken.
constexpr uint32_t kMaxRegionGroundHeld = 2 * kMaxRegionGroundRecords;
