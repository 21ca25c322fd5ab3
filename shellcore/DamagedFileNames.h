// The names of data files the module has said, in its log, it cannot load.
// A file that fails is usually asked for again every frame (a texture put
// on a stage, an animation played again): its line is written once, and
// the names kept for that are bounded, so a data folder full of damaged
// files cannot make the record grow without end.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_set>

class KDamagedFileNames {
public:
    // Names kept; a new name past these is counted, not kept.
    static constexpr size_t kMaxNames = 512;

    enum class Seen { kFirstTime, kBefore, kFirstPastBound, kPastBound };
    Seen Note(const std::string& name);
    size_t NamedCount() const;
    // Failures of names past the bound, every time they fail.
    size_t UnnamedCount() const;
    // Forgets every name and gives their storage back.
    void Clear();

private:
    mutable std::mutex m_lock;
    std::unordered_set<std::string> m_names;
    size_t m_unnamed = 0;
};

// A creation that failed for want of memory says nothing of the file it
// was made from: such a failure is not named.
inline bool IsMemoryShortage(HRESULT result) { return result == E_OUTOFMEMORY || result == D3DERR_OUTOFVIDEOMEMORY; }

// Writes "<area><name> refused: <why>" the first time a name fails;
// past the record's bound, one line says that further files go unnamed.
void LogDamagedFileOnce(KDamagedFileNames& record, const char* area, const char* name, const char* why);
