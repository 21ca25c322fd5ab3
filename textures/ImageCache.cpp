/*
 * Keeps one table of loaded pictures sorted by file id, guarded by g_ImageCacheMutex, where
 * entries that share an id are told apart by case-insensitive name. Lookup finds an entry through
 * an index hint the caller keeps. On a miss it loads through LoadOnMiss, and on a type mismatch it
 * reloads through ReloadAsType; for sprites it then loads the asked frame outside the lock. Each
 * entry holds one reference on its picture, and DropPictureReference deletes a picture once its
 * count falls below one. Entries carry a last-use tick that the purge and trim passes compare with
 * GetTickCount, and they skip entries stamped kPinnedTick.
 */
#include "textures/ImageCache.h"

#include <strings.h>

#include "lumiva/basrel/FileNameId.h"
#include "shellcore/ComRelease.h"
#include "shellcore/ShellServices.h"
#include "textures/KJpgImage.h"
#include "textures/KSprImage.h"

// Guards m_entries and the counters around it; the finders take it themselves, so they are also
// called while it is already held.
KMutex g_ImageCacheMutex;
// Nulled by the constructor and released by ReleaseAll.
IDirect3DTexture9* g_SizeClassTextures[kSizeClassCount] = {};
// Set by the constructor and cleared by the destructor only while it still points at that cache;
// picture_services forwards purges through it.
KImageCache* g_pImageCache = nullptr;

// Gives up one reference and ignores null; the picture is closed and deleted only when the count
// left is below one, so a holder that took its own AddRef keeps it alive.
void DropPictureReference(KImageTexture* picture) {
    if (!picture || picture->DecRef() >= 1) return;
    picture->Close();
    delete picture;
}

namespace {

// Case-insensitive, so names differing only in letter case share one entry.
bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

// Between BeginFrameTick and EndFrameTick every stamp gets the frame's tick; outside that bracket
// it gets the current tick.
DWORD KImageCache::UseTick() const { return m_frameTickSet ? m_frameTick : GetTickCount(); }

// A pinned entry keeps kPinnedTick when it is hit, so lookups never unpin it and purges keep
// skipping it.
DWORD KImageCache::FreshTick(DWORD tick) const { return tick == kPinnedTick ? tick : UseTick(); }

void KImageCache::BeginFrameTick(DWORD now) {
    m_frameTick = now;
    m_frameTickSet = true;
}

void KImageCache::EndFrameTick() { m_frameTickSet = false; }

// Picks the budget from total physical memory in four tiers. Up to 134217728 bytes gives 31457280,
// up to 268435456 gives 52428800, and above 536870912 gives 125829120. A machine with 402653184
// bytes falls through to 83886080.
uint32_t KImageCache::BudgetForMachine() {
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    const uint64_t total = status.dwTotalPhys;
    if (total <= 134217728u) return 31457280u;
    if (total <= 268435456u) return 52428800u;
    if (total > 536870912u) return 125829120u;
    return 83886080u;
}

KImageCache::KImageCache(KShellServices* shell) : m_shell(shell) {
    stampTime = timeGetTime();
    memoryBudget = BudgetForMachine();
    for (IDirect3DTexture9*& texture : g_SizeClassTextures) texture = nullptr;
    // Registers this cache as the one picture_services purges.
    g_pImageCache = this;
}

KImageCache::~KImageCache() {
    ReleaseAll();
    if (g_pImageCache == this) g_pImageCache = nullptr;
}

// Maps power-of-two sides from 1 to 1024 to h*11+w of their base-2 logs, each from 0 to 10. For
// 256x64, w is 8 and h is 6, giving 74, and 1024x1024 gives 120. A side of 0, 100 or 2048 gives
// -1.
int KImageCache::GetSizeClass(int width, int height) {
    auto log2Of = [](int side) {
        // side & (side - 1) is nonzero exactly when side is not a power of two.
        if (side < 1 || side > 1024 || (side & (side - 1))) return -1;
        int log = 0;
        while ((1 << log) < side) ++log;
        return log;
    };
    const int w = log2Of(width), h = log2Of(height);
    return w < 0 || h < 0 ? -1 : h * 11 + w;
}

// Search order matters to callers that keep hints: the hinted entry is
// probed first, then eight entries towards the id, then halving.
int KImageCache::FindEntry(uint32_t fileId, int hint) {
    // Returns the index of the first entry with fileId, or -1 - p, where p is the slot that keeps
    // the table sorted. A miss is therefore always negative, and -1 minus the result recovers the
    // slot.
    KAutoMutex lock(g_ImageCacheMutex);
    const int n = static_cast<int>(m_entries.size());
    if (n < 1) return -1;
    // A hint out of range, including a negative miss code stored as a hint, starts the search from
    // the middle.
    const int start = hint >= 0 && hint < n ? hint : n / 2;
    const uint32_t startId = m_entries[start].fileId;
    if (startId == fileId) {
        // Several names may share the id: report the first of them.
        int first = start;
        while (first > 0 && m_entries[first - 1].fileId == fileId) --first;
        return first;
    }
    int lo, hi, probe;
    if (fileId < startId) {
        lo = 0;
        hi = start - 1;
        probe = start - 8;
    } else {
        lo = start + 1;
        hi = n - 1;
        probe = start + 8;
    }
    // A small range, or a step of eight that leaves the range, falls back to plain halving.
    if (hi - lo <= 8 || probe < lo || probe > hi) probe = (lo + hi) >> 1;
    while (lo < hi) {
        const uint32_t id = m_entries[probe].fileId;
        if (id == fileId) {
            while (probe > 0 && m_entries[probe - 1].fileId == fileId) --probe;
            return probe;
        }
        if (id > fileId)
            hi = probe - 1;
        else
            lo = probe + 1;
        probe = (lo + hi) >> 1;
    }
    // The range emptied, so the id is absent and lo is its slot.
    if (lo > hi) return -1 - lo;
    const uint32_t id = m_entries[lo].fileId;
    if (id == fileId) {
        while (lo > 0 && m_entries[lo - 1].fileId == fileId) --lo;
        return lo;
    }
    // With one candidate left, a larger id there means insert before it and a smaller one means
    // insert after it. With ids 10, 20, 30, searching 25 ends on 30 at lo 2 and returns -3 (slot
    // 2), while searching 35 returns -4 (slot 3).
    return id > fileId ? -1 - lo : -2 - lo;
}

int KImageCache::FindNamed(const char* name, uint32_t id, int hint) {
    KAutoMutex lock(g_ImageCacheMutex);
    return FindNamedLocked(name, id, hint);
}

// The hinted entry is checked by place and id first, so a hit costs one
// probe and one name compare; names sharing an id still tell entries apart.
int KImageCache::FindNamedLocked(const char* name, uint32_t id, int hint) {
    if (hint >= 0 && hint < static_cast<int>(m_entries.size()) && m_entries[hint].fileId == id &&
        SameName(m_entries[hint].name, name))
        return hint;
    // A negative miss code passes straight through to the caller.
    int index = FindEntry(id, hint);
    if (index < 0) return index;
    for (; index < static_cast<int>(m_entries.size()) && m_entries[index].fileId == id; ++index)
        if (SameName(m_entries[index].name, name)) return index;
    // No name in the run matched, so -1 - index places a new entry just after the run of entries
    // sharing that id.
    return -1 - index;
}

// Throttles only when the caller allows it, the shell reports throttling, and kFrameLoadLimit
// loads have already started since the frame began.
bool KImageCache::LoadsThrottled(BYTE noThrottle) const {
    return !noThrottle && m_shell && m_shell->IsImageLoadThrottled() && loadsSinceFrameBegin >= kFrameLoadLimit;
}

// Only the sprite and JPEG types make an object. Any other type, or a failed Open, returns null
// and leaves nothing allocated.
KImageTexture* KImageCache::LoadImageObject(const char* name, int type) {
    KImageTexture* picture = nullptr;
    if (type == kImageSprite)
        picture = new KSprImage();
    else if (type == kImageJpeg)
        picture = new KJpgImage();
    else
        return nullptr;
    if (picture->Open(name, type)) return picture;
    delete picture;
    return nullptr;
}

KImageTexture* KImageCache::LoadOnMiss(const char* name, uint32_t id, int16_t* indexHint, int type, BYTE noThrottle,
                                       BYTE pin, bool noPin) {
    // Calls from GetImageNoPin stop once loadsSinceFrameEnd reaches kFrameLoadLimit, on top of the
    // shell's throttle.
    if (noPin && loadsSinceFrameEnd >= kFrameLoadLimit) return nullptr;
    if (LoadsThrottled(noThrottle)) return nullptr;
    KImageTexture* picture = LoadImageObject(name, type);
    // The counters rise even when the load failed, so a failed load still uses up one of the
    // frame's loads.
    ++loadsSinceFrameEnd;
    ++loadsSinceFrameBegin;
    KAutoMutex lock(g_ImageCacheMutex);
    // The lock was free while loading: look again so the table stays sorted
    // and a name another thread added meanwhile keeps its one entry.
    int index = FindNamed(name, id, *indexHint);
    if (index >= 0) {
        DropPictureReference(picture);
        *indexHint = static_cast<int16_t>(index);
        KImageCacheEntry& entry = m_entries[index];
        // An entry another thread added wins and our load is dropped; if its type differs, the
        // result is null rather than a reload.
        if (entry.type != type) return nullptr;
        entry.tick = FreshTick(entry.tick);
        return entry.picture;
    }
    // Turns the miss code back into the sorted slot; for example, -3 becomes 2.
    index = -1 - index;
    // Only GetImage can pin; GetImageNoPin always stamps the current tick.
    const DWORD tick = pin && !noPin ? kPinnedTick : UseTick();
    // A failed load still inserts an entry holding a null picture. Later lookups of that name and
    // type hit it and return null without loading again.
    m_entries.insert(m_entries.begin() + index, KImageCacheEntry{tick, 1, id, type, picture, name});
    *indexHint = static_cast<int16_t>(index);
    return picture;
}

// Only entries loaded from a file can change type. The new picture replaces the old one in place,
// the old reference is dropped, and a pinned tick stays pinned.
KImageTexture* KImageCache::ReloadAsType(const char* name, uint32_t id, int index, int type, BYTE noThrottle) {
    KAutoMutex lock(g_ImageCacheMutex);
    if (!m_entries[index].fromFile || LoadsThrottled(noThrottle)) return nullptr;
    KImageTexture* picture = LoadImageObject(name, type);
    if (!picture) return nullptr;
    // Only loadsSinceFrameBegin counts here, not loadsSinceFrameEnd.
    ++loadsSinceFrameBegin;
    // The load may have purged the table; find the entry again.
    index = FindNamed(name, id, index);
    if (index < 0) {
        DropPictureReference(picture);
        return nullptr;
    }
    KImageCacheEntry& entry = m_entries[index];
    DropPictureReference(entry.picture);
    entry.picture = picture;
    entry.type = type;
    entry.tick = FreshTick(entry.tick);
    return picture;
}

// A zero *fileId is filled from the name and the hint is written back, so a caller that keeps both
// skips hashing and probing next time. Null pointers for either fall back to locals.
KImageTexture* KImageCache::Lookup(const char* name, DWORD* fileId, int16_t* indexHint, int frame, int type,
                                   int loadArg, BYTE createTiles, BYTE noThrottle, BYTE pin, bool noPin) {
    if (!name || !*name) return nullptr;
    DWORD localId = 0;
    int16_t localHint = -1;
    if (!fileId) fileId = &localId;
    if (!indexHint) indexHint = &localHint;
    if (*fileId == 0) *fileId = g_FileName2Id(name);
    const uint32_t id = *fileId;

    KImageTexture* picture = nullptr;
    int found;
    {
        KAutoMutex lock(g_ImageCacheMutex);
        found = FindNamedLocked(name, id, *indexHint);
        *indexHint = static_cast<int16_t>(found);
        if (found >= 0) {
            KImageCacheEntry& entry = m_entries[found];
            if (entry.type == type) {
                entry.tick = FreshTick(entry.tick);
                picture = entry.picture;
            } else {
                picture = ReloadAsType(name, id, found, type, noThrottle);
            }
        }
    }
    // The lock is released before LoadOnMiss, which relocks only after the file load.
    if (found < 0) picture = LoadOnMiss(name, id, indexHint, type, noThrottle, pin, noPin);
    if (!picture) return nullptr;
    // While BeginUsageCount's counting is on, each returned picture is marked so CountImageMemory
    // can total the used bytes.
    if (counting) picture->SetUsed(true);
    if (type != kImageSprite) return picture;

    // A frame already drawable needs no loading and so cannot purge.
    auto* sprite = static_cast<KSprImage*>(picture);
    if (sprite->FrameReady(frame, createTiles != 0)) return picture;
    // Tile creation may purge the cache; our own reference keeps the sprite
    // alive until we know whether the cache still holds it.
    picture->AddRef();
    const bool loaded = sprite->LoadFrame(name, frame, createTiles != 0, loadArg);
    // A count below one means the cache dropped its entry during LoadFrame and ours was the last
    // reference.
    if (picture->DecRef() < 1) {
        picture->Close();
        delete picture;
        return nullptr;
    }
    return loaded ? picture : nullptr;
}

// May pin a newly loaded entry when pin is set, and is bound only by the shell's throttle.
KImageTexture* KImageCache::GetImage(const char* name, DWORD* fileId, int16_t* indexHint, int frame, int type,
                                     int loadArg, BYTE createTiles, BYTE noThrottle, BYTE pin) {
    return Lookup(name, fileId, indexHint, frame, type, loadArg, createTiles, noThrottle, pin, false);
}

// Never pins, and also stops after kFrameLoadLimit loads since the frame ended.
KImageTexture* KImageCache::GetImageNoPin(const char* name, DWORD* fileId, int16_t* indexHint, int frame, int type,
                                          int loadArg, BYTE createTiles, BYTE noThrottle) {
    return Lookup(name, fileId, indexHint, frame, type, loadArg, createTiles, noThrottle, 0, true);
}

// Makes a blank JPEG-type or 32-bit picture under a name not yet cached and returns its file id.
// It returns 0 on bad input, a taken name or a failed create. The first check avoids making
// textures for a taken name, and the locked recheck catches a name added meanwhile.
DWORD KImageCache::CreateImage(const char* name, int width, int height, int type, BYTE withSystemCopy) {
    if (!name || !*name || (type != kImageJpeg && type != kImageBlank32)) return 0;
    const uint32_t id = g_FileName2Id(name);
    if (FindNamed(name, id, -1) >= 0) return 0;
    KJpgImage* picture = new KJpgImage();
    if (!picture->Create(name, width, height, type, withSystemCopy != 0)) {
        delete picture;
        return 0;
    }
    KAutoMutex lock(g_ImageCacheMutex);
    const int index = FindNamed(name, id, -1);
    if (index >= 0) {  // made meanwhile on another thread
        DropPictureReference(picture);
        return 0;
    }
    // Stamped with GetTickCount even inside a frame bracket.
    m_entries.insert(m_entries.begin() + (-1 - index), KImageCacheEntry{GetTickCount(), 0, id, type, picture, name});
    return id;
}

void KImageCache::EraseAt(size_t index) {
    KImageTexture* picture = m_entries[index].picture;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    // After the erase: closing a picture may come back into the cache.
    DropPictureReference(picture);
}

bool KImageCache::RemoveImage(const char* name) {
    if (!name || !*name) return false;
    KAutoMutex lock(g_ImageCacheMutex);
    // Looks the name up from hint 0.
    const int index = FindNamed(name, g_FileName2Id(name), 0);
    if (index < 0) return false;
    EraseAt(static_cast<size_t>(index));
    return true;
}

// Empties the table by swapping it out under the lock, so the pictures are released from a vector
// the cache no longer reaches.
void KImageCache::ReleaseAll() {
    {
        KAutoMutex lock(g_ImageCacheMutex);
        std::vector<KImageCacheEntry> entries;
        entries.swap(m_entries);
        for (KImageCacheEntry& entry : entries) DropPictureReference(entry.picture);
        stampTime = timeGetTime();
    }
    // The size-class textures are released after the lock is dropped.
    for (IDirect3DTexture9*& texture : g_SizeClassTextures) ReleaseAndNull(texture);
}

// Drops every entry loaded from a file, pinned ones included, and keeps the rest. i advances only
// past kept entries, because an erase shifts the next entry into i.
void KImageCache::PurgeAll() {
    KAutoMutex lock(g_ImageCacheMutex);
    for (size_t i = 0; i < m_entries.size();) {
        if (m_entries[i].fromFile)
            EraseAt(i);
        else
            ++i;
    }
}

// Erases at most kPurgeBatch unpinned file entries idle longer than the threshold, which rises to
// each erased entry's idle time. If the first entry erased was idle 9000 ms, a later one idle 7000
// ms is kept and one idle 12000 ms goes.
void KImageCache::PurgeIdle() {
    const DWORD now = GetTickCount();
    DWORD threshold = kPurgeIdleMs;
    KAutoMutex lock(g_ImageCacheMutex);
    int erased = 0;
    for (size_t i = 0; i < m_entries.size() && erased < kPurgeBatch;) {
        const KImageCacheEntry& entry = m_entries[i];
        // Unsigned subtraction keeps the idle time right across a tick wraparound.
        const DWORD idle = now - entry.tick;
        if (!entry.fromFile || entry.tick == kPinnedTick || idle <= threshold) {
            ++i;
            continue;
        }
        threshold = idle;
        EraseAt(i);
        ++erased;
    }
}

// Picks up to kPurgeBatch unpinned file entries idle at least kTrimIdleMs that were not marked
// used during the last count.
void KImageCache::TrimIdle() {
    const DWORD now = GetTickCount();
    KAutoMutex lock(g_ImageCacheMutex);
    int chosen = 0;
    for (size_t i = 0; i < m_entries.size() && chosen < kPurgeBatch;) {
        KImageCacheEntry& entry = m_entries[i];
        const bool idle = entry.fromFile && entry.tick != kPinnedTick && now - entry.tick >= kTrimIdleMs &&
                          !(entry.picture && entry.picture->IsUsed());
        if (!idle) {
            ++i;
            continue;
        }
        ++chosen;
        // A picture whose Trim returns true stays. One returning false, as KJpgImage::Trim always
        // does, is erased. Either way it counts toward the batch.
        if (entry.picture && entry.picture->Trim()) {
            ++i;
            continue;
        }
        EraseAt(i);
    }
}

// Runs the step on every picture under the lock and records available texture memory before and
// after. The first failure returns false with memoryAfter left unwritten.
bool KImageCache::StepDeviceObjects(bool (KImageTexture::*step)(), uint32_t* memoryBefore, uint32_t* memoryAfter) {
    IDirect3DDevice9* device = m_shell ? m_shell->GetDevice() : nullptr;
    *memoryBefore = device ? device->GetAvailableTextureMem() : 0;
    {
        KAutoMutex lock(g_ImageCacheMutex);
        for (KImageCacheEntry& entry : m_entries)
            if (entry.picture && !(entry.picture->*step)()) return false;
    }
    *memoryAfter = device ? device->GetAvailableTextureMem() : 0;
    return true;
}

bool KImageCache::InvalidateDeviceObjects() {
    // The readings land in invSub1 and invSub2, which DumpTextureList writes out.
    return StepDeviceObjects(&KImageTexture::InvalidateDeviceObjects, &invSub1, &invSub2);
}

bool KImageCache::RestoreDeviceObjects() {
    // The readings land in resSub1 and resSub2.
    return StepDeviceObjects(&KImageTexture::RestoreDeviceObjects, &resSub1, &resSub2);
}
