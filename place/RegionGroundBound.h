// How many ground tiles and ground records one region keeps. Every tile and
// record is drawn into the region's ground picture each time it is built
// (on activation, when a neighbour's records arrive, at every
// InvalidateGround), on the host's thread under the table lock, so a region
// read with hundreds of thousands of them would make those frames
// unbounded; those past the bounds are refused when the region is read.
#pragma once

#include <cstdint>

// At most this many records a region reads from its file: two for every
// 32 x 32 cell of its 512 x 1024 units, far more than a drawn map places.
constexpr uint32_t kMaxRegionGroundRecords = 1024;
// At most this many a region holds with the copies its neighbours' records
// reaching over its edges add; copies past it are not taken.
constexpr uint32_t kMaxRegionGroundHeld = 2 * kMaxRegionGroundRecords;
// At most this many tiles a region keeps of its file. A tile stands on a
// 32-pixel place of the 512-pixel-square ground picture (y is halved, so a
// place is two of the region's 32 x 32 cells): 16 x 16 places, and four
// tiles stacked on every one is far more than a drawn map lays.
constexpr uint32_t kMaxRegionGroundTiles = 4 * 16 * 16;
