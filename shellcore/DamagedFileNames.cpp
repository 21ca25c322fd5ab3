#include "shellcore/DamagedFileNames.h"

#include "lumiva/basrel/DebugLog.h"

KDamagedFileNames::Seen KDamagedFileNames::Note(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_names.count(name)) return Seen::kBefore;
    if (m_names.size() < kMaxNames) {
        m_names.insert(name);
        return Seen::kFirstTime;
    }
    return ++m_unnamed == 1 ? Seen::kFirstPastBound : Seen::kPastBound;
}

size_t KDamagedFileNames::NamedCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_names.size();
}

size_t KDamagedFileNames::UnnamedCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unnamed;
}

// The storage goes too: a module unloaded after this leaves nothing behind.
void KDamagedFileNames::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::unordered_set<std::string>().swap(m_names);
    m_unnamed = 0;
}

void LogDamagedFileOnce(KDamagedFileNames& record, const char* area, const char* name, const char* why) {
    switch (record.Note(name ? name : "")) {
        case KDamagedFileNames::Seen::kFirstTime:
            g_DebugLog("%s%s refused: %s", area, name ? name : "", why);
            break;
        case KDamagedFileNames::Seen::kFirstPastBound:
            g_DebugLog("%s%zu files named as not loading; further ones are not named", area,
                       KDamagedFileNames::kMaxNames);
            break;
        case KDamagedFileNames::Seen::kBefore:
        case KDamagedFileNames::Seen::kPastBound: break;
    }
}
