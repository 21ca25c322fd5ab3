// The memory files the place hands out through IScenePlace::OpenRegionData.
// The host's headers declare KMemFile without its class, so the host can
// neither delete one nor give it back; each held file also keeps the map's
// region pack alive. The place therefore owns them: one file for each
// calling thread, replaced by that thread's next call and dropped with the
// map (UnloadMap, Release). Repeated calls hold one file a thread, and the
// pack goes when the map does. The loader thread's file, opened from one
// of its callbacks, goes when its callbacks for a region return.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "place/RegionPack.h"

class KHostRegionFiles {
public:
    // The loaded pack's file for the region, or null; valid until the
    // calling thread's next Open or until its file is dropped.
    KMemFile* Open(int32_t rx, int32_t ry);
    // The calling thread's file.
    void DropOwn();
    // Every thread's file but the one of `keep` (0 keeps none): a thread
    // that may be reading its file right now keeps it.
    void DropAllBut(DWORD keep);
    size_t HeldCount();

private:
    using Held = std::vector<std::pair<DWORD, std::unique_ptr<KMemFile>>>;
    std::mutex m_mutex;
    Held m_files;  // guarded by m_mutex
};
