// The memory files the place hands out through IScenePlace::OpenRegionData.
// The host's headers declare KMemFile without its class, so the host can
// neither delete one nor give it back; each held file also keeps the map's
// region pack alive. The place therefore owns them: one file for each
// calling thread, replaced by that thread's next call and dropped with the
// map (UnloadMap, Release). Repeated calls hold one file a thread, and the
// pack goes when the map does.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "place/RegionPack.h"

class KHostRegionFiles {
public:
    // The loaded pack's file for the region, or null; valid until the
    // calling thread's next Open or the next DropAll.
    KMemFile* Open(int32_t rx, int32_t ry);
    void DropAll();
    size_t HeldCount();

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::thread::id, std::unique_ptr<KMemFile>>> m_files;  // guarded by m_mutex
};
