// What the module has said, in its log, it refuses: data files it cannot
// load, and handles it will not draw. A file that fails is usually asked
// for again every frame (a texture put on a stage, an animation played
// again), and a host that keeps a dead handle draws it every frame: its
// lines are written once, and what is kept for that is bounded, so a data
// folder full of damaged files or a host full of dead handles cannot make
// the record grow without end.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_set>

template <class Key>
class KRefusedRecord {
public:
    // Keys kept; a new key past these is counted, not kept.
    static constexpr size_t kMaxNames = 512;

    enum class Seen { kFirstTime, kBefore, kFirstPastBound, kPastBound };
    Seen Note(const Key& key) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_keys.count(key)) return Seen::kBefore;
        if (m_keys.size() < kMaxNames) {
            m_keys.insert(key);
            return Seen::kFirstTime;
        }
        return ++m_unnamed == 1 ? Seen::kFirstPastBound : Seen::kPastBound;
    }
    // The key no longer stands for what was refused (a handle destroyed,
    // whose address a new object may take).
    void Forget(const Key& key) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_keys.erase(key);
    }
    size_t NamedCount() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_keys.size();
    }
    // Refusals of keys past the bound, every time they are refused.
    size_t UnnamedCount() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_unnamed;
    }
    // Forgets every key and gives their storage back: a module unloaded
    // after this leaves nothing behind.
    void Clear() {
        std::lock_guard<std::mutex> guard(m_lock);
        std::unordered_set<Key>().swap(m_keys);
        m_unnamed = 0;
    }

private:
    mutable std::mutex m_lock;
    std::unordered_set<Key> m_keys;
    size_t m_unnamed = 0;
};

// Data files by name.
using KDamagedFileNames = KRefusedRecord<std::string>;

// A creation that failed for want of memory says nothing of the file it
// was made from: such a failure is not named.
inline bool IsMemoryShortage(HRESULT result) { return result == E_OUTOFMEMORY || result == D3DERR_OUTOFVIDEOMEMORY; }

// Writes "<area><name> refused: <why>" the first time a name fails;
// past the record's bound, one line says that further files go unnamed.
void LogDamagedFileOnce(KDamagedFileNames& record, const char* area, const char* name, const char* why);

// Keeps back the log lines one file's reading causes (the readers' own
// among them) until the reading's outcome is known, so that a damaged file
// asked for again and again leaves them once, with its "refused" line.
// Lines of a reading that is not refused are written when it ends.
class KHeldFileLines {
public:
    KHeldFileLines();
    ~KHeldFileLines();
    KHeldFileLines(const KHeldFileLines&) = delete;
    KHeldFileLines& operator=(const KHeldFileLines&) = delete;

    // The reading refused `name`: the held lines and LogDamagedFileOnce's
    // line are written the first time the name is refused, and dropped
    // after (past the record's bound too).
    void Refused(KDamagedFileNames& record, const char* area, const char* name, const char* why);
    // The reading kept what it could of `name` and its own lines say what
    // it left out: they are written the first time the name is noted.
    void PartlyRead(KDamagedFileNames& record, const char* name);

private:
    bool m_ended = false;
};

// Handles the host keeps drawing after they stopped being drawable (a
// model or a static mesh kept past its shell's Release, a pointer the
// module never made): each is named once, module-wide. An object of a
// handle kind forgets its address when made and when destroyed, so an
// address a new object takes is named again.
KRefusedRecord<const void*>& RefusedHandles();
// True the first time `handle` is refused, when its line is to be written.
// Past the record's bound it is false, and the first such refusal writes
// one line saying further handles go unnamed.
bool FirstRefusalOf(const void* handle);
