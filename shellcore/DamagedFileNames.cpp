/*
 * Writes the log lines for refused files and handles once, from the four outcomes
 * KRefusedRecord::Note reports. A first refusal gets its own line, the first refusal past the
 * bound gets one summary line, and all others get nothing. KHeldFileLines brackets one file's
 * reading: its constructor holds log lines, then the first of Refused or PartlyRead ends the hold,
 * writing the held lines only when the name is new. If neither is called, the destructor writes
 * them. RefusedHandles is a record that is never destroyed and feeds FirstRefusalOf.
 */
#include "shellcore/DamagedFileNames.h"

#include <new>

#include "lumiva/basrel/DebugLog.h"

namespace {

// kBefore and kPastBound write nothing; a null name prints as empty.
void LogNoted(KDamagedFileNames::Seen seen, const char* area, const char* name, const char* why) {
    switch (seen) {
        case KDamagedFileNames::Seen::kFirstTime: g_DebugLog("%s%s refused: %s", area, name ? name : "", why); break;
        case KDamagedFileNames::Seen::kFirstPastBound:
            g_DebugLog("%s%zu files named as not loading; further ones are not named", area,
                       KDamagedFileNames::kMaxNames);
            break;
        case KDamagedFileNames::Seen::kBefore:
        case KDamagedFileNames::Seen::kPastBound: break;
    }
}

}  // namespace

void LogDamagedFileOnce(KDamagedFileNames& record, const char* area, const char* name, const char* why) {
    // A null name is noted as the empty string, so every null name shares one entry.
    LogNoted(record.Note(name ? name : ""), area, name, why);
}

KHeldFileLines::KHeldFileLines() { basrel::HoldDebugLogLines(); }

KHeldFileLines::~KHeldFileLines() {
    // A reading that ended neither way writes its held lines.
    if (!m_ended) basrel::EndHeldDebugLogLines(true);
}

void KHeldFileLines::Refused(KDamagedFileNames& record, const char* area, const char* name, const char* why) {
    if (m_ended) return;
    // Noted before the hold ends, since the outcome decides whether the held lines are written or
    // dropped.
    const KDamagedFileNames::Seen seen = record.Note(name ? name : "");
    // Only the first of Refused or PartlyRead counts; later calls and the destructor do nothing.
    m_ended = true;
    basrel::EndHeldDebugLogLines(seen == KDamagedFileNames::Seen::kFirstTime);
    // Written after the released lines, so the refused line follows the reading's own.
    LogNoted(seen, area, name, why);
}

void KHeldFileLines::PartlyRead(KDamagedFileNames& record, const char* name) {
    if (m_ended) return;
    m_ended = true;
    // Unlike Refused, this adds no line of its own, and a repeated or past-bound name drops the
    // held lines.
    basrel::EndHeldDebugLogLines(record.Note(name ? name : "") == KDamagedFileNames::Seen::kFirstTime);
}

// Never destroyed: handles forget themselves from their destructors, which
// may run after any other static object's at exit. The module's teardown
// clears it, so nothing of it is left on the heap at unload.
KRefusedRecord<const void*>& RefusedHandles() {
    // Placement new into static storage registers no destructor, so the record outlives every
    // other static.
    alignas(KRefusedRecord<const void*>) static unsigned char storage[sizeof(KRefusedRecord<const void*>)];
    static auto* handles = new (storage) KRefusedRecord<const void*>;
    return *handles;
}

bool FirstRefusalOf(const void* handle) {
    switch (RefusedHandles().Note(handle)) {
        case KRefusedRecord<const void*>::Seen::kFirstTime: return true;
        case KRefusedRecord<const void*>::Seen::kFirstPastBound:
            g_DebugLog("[Scene]%zu refused handles named; further ones are not named",
                       KRefusedRecord<const void*>::kMaxNames);
            return false;
        case KRefusedRecord<const void*>::Seen::kBefore:
        case KRefusedRecord<const void*>::Seen::kPastBound: return false;
    }
    // Reached only for a value outside the four outcomes.
    return false;
}
