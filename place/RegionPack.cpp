/*
 * Reads a whole region pack into memory and serves each region's bytes as a KMemFile. The file
 * holds four 16-bit bounds, then a 32-bit size for every region within the bounds, column by
 * column, then the blobs in that same order. Reference counts and the installed pack pointer
 * change only under RegionPackMutex. Every KMemFile holds its own reference, so replacing or
 * releasing the installed pack leaves open files readable until they are destroyed.
 */
#include "place/RegionPack.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "lumiva/basrel/DebugLog.h"
#include "lumiva/basrel/KMutex.h"
#include "lumiva/basrel/KPakFile.h"
#include "place/ByteCursor.h"
#include "place/RegionLoaderHooks.h"

namespace {

constexpr uint32_t kBoundsBytes = 8;

KRegionPack* g_loadedPack = nullptr;  // guarded by RegionPackMutex()
// Counts packs constructed and not yet destroyed, as reported by LiveRegionPacks.
std::atomic<int32_t> g_livePacks{0};

bool IndexInRange(uint16_t v) { return v >= KRegionPack::kLowestIndex && v <= KRegionPack::kHighestIndex; }

}  // namespace

// A function-local static, so the mutex is created on first use from any thread.
KMutex& RegionPackMutex() {
    static KMutex mutex;
    return mutex;
}

// --- KRegionPack ---

KRegionPack::KRegionPack() { ++g_livePacks; }
KRegionPack::~KRegionPack() { --g_livePacks; }

void KRegionPack::AddRef() {
    KAutoMutex lock(RegionPackMutex());
    ++m_refCount;
}

// The last reference deletes the pack, and with it the blobs it owns.
void KRegionPack::Release() {
    KAutoMutex lock(RegionPackMutex());
    if (--m_refCount == 0) delete this;
}

int32_t KRegionPack::RefCount() const {
    KAutoMutex lock(RegionPackMutex());
    return m_refCount;
}

bool KRegionPack::Contains(int32_t rx, int32_t ry) const {
    return rx >= m_xMin && rx <= m_xMax && ry >= m_yMin && ry <= m_yMax;
}

// Columns and rows count from the pack's lowest indices, so with x bounds 12..14, region 13 is
// column 1. A region inside the bounds whose size was zero gets a file of no bytes.
KMemFile* KRegionPack::OpenRegion(int32_t rx, int32_t ry) {
    if (!Contains(rx, ry)) return nullptr;
    const size_t column = size_t(rx - m_xMin), row = size_t(ry - m_yMin);
    return new KMemFile(this, m_blobColumns[column][row].get(), m_sizeColumns[column][row]);
}

KRegionPack* LoadRegionPack(const char* path) {
    KPakFile file;
    if (!path || !file.Open(path)) return nullptr;
    const uint64_t fileSize = file.Size();

    uint8_t boundBytes[kBoundsBytes];
    if (file.Read(boundBytes, kBoundsBytes) != kBoundsBytes) {
        g_DebugLog("[Scene]Region pack %s: no bounds", path);
        return nullptr;
    }
    const uint16_t xMin = LoadU16(boundBytes), xMax = LoadU16(boundBytes + 2);
    const uint16_t yMin = LoadU16(boundBytes + 4), yMax = LoadU16(boundBytes + 6);
    if (!IndexInRange(xMin) || !IndexInRange(xMax) || !IndexInRange(yMin) || !IndexInRange(yMax) || xMin > xMax ||
        yMin > yMax) {
        g_DebugLog("[Scene]Region pack %s: bounds %u..%u, %u..%u outside 10..190", path, xMin, xMax, yMin, yMax);
        return nullptr;
    }
    const size_t width = size_t(xMax - xMin + 1), height = size_t(yMax - yMin + 1);
    // Four bytes per region: bounds 12..14 by 20..21 give 3 x 2 regions and a 24-byte table.
    const uint64_t tableBytes = uint64_t(width) * height * 4;
    if (kBoundsBytes + tableBytes > fileSize) {
        g_DebugLog("[Scene]Region pack %s: size table past the end", path);
        return nullptr;
    }
    std::vector<uint8_t> table(static_cast<size_t>(tableBytes));
    if (file.Read(table.data(), uint32_t(tableBytes)) != tableBytes) {
        g_DebugLog("[Scene]Region pack %s: short size table", path);
        return nullptr;
    }
    uint64_t blobBytes = 0;
    // Summed in 64 bits so that many large sizes cannot wrap. The subtraction below cannot
    // underflow, because the check above kept the table within the file.
    for (size_t i = 0; i < width * height; ++i) blobBytes += LoadU32(&table[i * 4]);
    if (blobBytes > fileSize - kBoundsBytes - tableBytes) {
        g_DebugLog("[Scene]Region pack %s: blobs of %llu bytes past the end", path, (unsigned long long)blobBytes);
        return nullptr;
    }

    KRegionPack* pack = new KRegionPack();
    pack->m_xMin = xMin, pack->m_xMax = xMax, pack->m_yMin = yMin, pack->m_yMax = yMax;
    pack->m_blobColumns.resize(width);
    pack->m_sizeColumns.resize(width);
    for (size_t x = 0; x < width; ++x) {
        pack->m_blobColumns[x].resize(height);
        pack->m_sizeColumns[x].assign(height, 0);
        for (size_t y = 0; y < height; ++y) {
            // Column-major, matching the order in which the blobs follow in the file.
            const uint32_t size = LoadU32(&table[(x * height + y) * 4]);
            if (size == 0) continue;
            uint8_t* blob = new (std::nothrow) uint8_t[size];
            if (!blob || file.Read(blob, size) != size) {
                delete[] blob;
                g_DebugLog("[Scene]Region pack %s: short blob", path);
                pack->Release();
                return nullptr;
            }
            pack->m_blobColumns[x][y].reset(blob);
            pack->m_sizeColumns[x][y] = size;
        }
    }
    return pack;
}

// --- KMemFile ---

KMemFile::KMemFile(KRegionPack* pack, const uint8_t* data, uint32_t size)
    : m_pack(pack), m_data(data), m_size(data ? size : 0) {
    if (m_pack) m_pack->AddRef();
}

KMemFile::~KMemFile() {
    KAutoMutex lock(RegionPackMutex());
    if (m_pack) m_pack->Release();
}

uint32_t KMemFile::Read(void* buffer, uint32_t length) {
    if (!buffer || length == 0) return 0;
    // Reads stop at the end: at position 90 of 100, a read of 30 copies 10 bytes, and a further
    // read copies 0.
    const uint32_t count = std::min(length, m_size - m_position);
    if (count) std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return count;
}

uint32_t KMemFile::Seek(int32_t offset, int origin) {
    int64_t base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = m_position; break;
    case 2: base = m_size; break;
    default: return m_position;
    }
    // Origins 0, 1 and 2 count from the start, the current position and the end, and the result is
    // clamped to 0..size. So offset -5 from the start gives 0.
    m_position = uint32_t(std::clamp<int64_t>(base + offset, 0, m_size));
    return m_position;
}

// --- The loaded pack ---

void InstallRegionPack(KRegionPack* pack) {
    KAutoMutex lock(RegionPackMutex());
    // The new pack's reference is taken over as it is, and the old pack's reference is released
    // under the same lock.
    KRegionPack* old = g_loadedPack;
    g_loadedPack = pack;
    if (old) old->Release();
}

void ReleaseRegionPack() { InstallRegionPack(nullptr); }

bool HasRegionPack() {
    KAutoMutex lock(RegionPackMutex());
    return g_loadedPack != nullptr;
}

// The returned file holds its own reference to the pack, so it stays readable after the pack is
// replaced; the caller owns the file.
KMemFile* OpenRegionData(int32_t rx, int32_t ry) {
    RunRegionLoaderHook(RegionLoaderStep::OpenPacked, rx, ry);
    KAutoMutex lock(RegionPackMutex());
    return g_loadedPack ? g_loadedPack->OpenRegion(rx, ry) : nullptr;
}

void ResetRegionPackForTests() { ReleaseRegionPack(); }

// Reports the installed pack's count, or 0 when no pack is installed.
int32_t LoadedRegionPackReferences() {
    KAutoMutex lock(RegionPackMutex());
    return g_loadedPack ? g_loadedPack->m_refCount : 0;
}

int32_t LiveRegionPacks() { return g_livePacks.load(); }
