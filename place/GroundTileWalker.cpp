/*
 * Reads a region's packed tile records one at a time. Each Next checks the 8-byte head and then
 * the name against the bytes left from m_position, and counts down m_left.
 */
#include "place/GroundTileWalker.h"

#include <cstring>

#include "place/ByteCursor.h"
#include "place/SceneRegion.h"

KGroundTileWalker::KGroundTileWalker(const uint8_t* bytes, size_t size, uint32_t count)
    : m_bytes(bytes), m_size(bytes ? size : 0), m_left(count) {}

KGroundTileWalker::KGroundTileWalker(const KSceneRegion& region)
    : KGroundTileWalker(region.groundTiles.get(), region.groundTileBytes, region.groundTileCount) {}

bool KGroundTileWalker::Next(KGroundTile& tile) {
    while (m_left > 0) {
        if (m_size - m_position < kGroundTileHeadBytes) break;
        const uint8_t* head = m_bytes + m_position;
        const size_t nameLength = LoadU16(head + 6);
        if (m_size - m_position - kGroundTileHeadBytes < nameLength) break;
        m_position += kGroundTileHeadBytes + nameLength;
        --m_left;
        // An over-long name is consumed and counted but yields no tile.
        if (nameLength > kMaxNameLength) continue;
        tile.cellX = LoadU16(head);
        tile.cellY = LoadU16(head + 2);
        tile.frame = LoadU16(head + 4);
        tile.nameLength = uint16_t(nameLength);
        std::memcpy(tile.name, head + kGroundTileHeadBytes, nameLength);
        tile.name[nameLength] = 0;
        return true;
    }
    // Zeroing m_left makes every later call return false at once.
    m_left = 0;
    return false;
}
