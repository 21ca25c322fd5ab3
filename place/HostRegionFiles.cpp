/*
 * Keeps at most one opened region file per calling thread, in a list keyed by thread id and
 * guarded by a mutex. Open replaces the caller's entry, DropOwn and DropAllBut remove entries, and
 * HeldCount counts the entries whose file is not null.
 */
#include "place/HostRegionFiles.h"

#include <algorithm>

KMemFile* KHostRegionFiles::Open(int32_t rx, int32_t ry) {
    std::unique_ptr<KMemFile> file(OpenRegionData(rx, ry));
    KMemFile* opened = file.get();
    const DWORD caller = GetCurrentThreadId();
    {
        std::lock_guard lock(m_mutex);
        auto held = std::find_if(m_files.begin(), m_files.end(), [&](const auto& f) { return f.first == caller; });
        // A thread that already has an entry swaps the new file in, even when it is null, which
        // leaves an entry that HeldCount does not count. A null open from a thread with no entry
        // adds nothing.
        if (held != m_files.end())
            std::swap(held->second, file);
        else if (opened)
            m_files.emplace_back(caller, std::move(file));
    }
    // The replaced file (if any) gives its pack reference back here,
    // outside the list's lock.
    return opened;
}

void KHostRegionFiles::DropOwn() {
    const DWORD caller = GetCurrentThreadId();
    // Declared before the lock guard, so the dropped file is destroyed after the mutex is
    // released.
    std::unique_ptr<KMemFile> dropped;
    std::lock_guard lock(m_mutex);
    auto held = std::find_if(m_files.begin(), m_files.end(), [&](const auto& f) { return f.first == caller; });
    if (held == m_files.end()) return;
    dropped = std::move(held->second);
    m_files.erase(held);
}

void KHostRegionFiles::DropAllBut(DWORD keep) {
    Held dropped;
    std::lock_guard lock(m_mutex);
    // The kept thread's entries move to the front. Everything after them goes into the holder
    // declared before the lock, so those files are freed once the mutex is released.
    auto kept = std::stable_partition(m_files.begin(), m_files.end(), [&](const auto& f) { return f.first == keep; });
    std::move(kept, m_files.end(), std::back_inserter(dropped));
    m_files.erase(kept, m_files.end());
}

size_t KHostRegionFiles::HeldCount() {
    std::lock_guard lock(m_mutex);
    return size_t(std::count_if(m_files.begin(), m_files.end(), [](const auto& f) { return f.second != nullptr; }));
}
