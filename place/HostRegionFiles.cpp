#include "place/HostRegionFiles.h"

#include <algorithm>

KMemFile* KHostRegionFiles::Open(int32_t rx, int32_t ry) {
    std::unique_ptr<KMemFile> file(OpenRegionData(rx, ry));
    KMemFile* opened = file.get();
    const std::thread::id caller = std::this_thread::get_id();
    {
        std::lock_guard lock(m_mutex);
        auto held = std::find_if(m_files.begin(), m_files.end(), [&](const auto& f) { return f.first == caller; });
        if (held != m_files.end())
            std::swap(held->second, file);
        else if (opened)
            m_files.emplace_back(caller, std::move(file));
    }
    // The replaced file (if any) gives its pack reference back here,
    // outside the list's lock.
    return opened;
}

void KHostRegionFiles::DropAll() {
    std::vector<std::pair<std::thread::id, std::unique_ptr<KMemFile>>> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_files);
    }
}

size_t KHostRegionFiles::HeldCount() {
    std::lock_guard lock(m_mutex);
    return size_t(std::count_if(m_files.begin(), m_files.end(), [](const auto& f) { return f.second != nullptr; }));
}
