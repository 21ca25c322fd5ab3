// Bound-effect ini files: a set read from one and written back to it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "effects/KBindEffectSet.h"
#include "lumiva/basrel/DataRoot.h"
#include "lumiva/basrel/DebugLog.h"
#include "lumiva/basrel/KIniFile.h"
#include "shellcore/DamagedFileNames.h"

namespace {

// Section holding TotalEffectNum and UseBladeLight. kAbsent is the default ReadKey gets for a
// missing key, so a missing Name skips its section; a Name written as that same text is skipped
// too.
constexpr const char* kTotal = "Total";
constexpr const char* kAbsent = "NO";
// Values are read whole up to this length, so that AddEffect refuses an
// overlong name instead of meeting one cut short.
constexpr size_t kValueSize = 1024;

// One buffer per key of an EffectN section: six buffers of kValueSize bytes each, about 6 KB on
// the stack for each pass of the load loop.
struct EffectSection {
    char path[kValueSize];
    char name[kValueSize];
    char socket[kValueSize];
    char mode[kValueSize];
    char scale[kValueSize];
    char angle[kValueSize];
};

void ReadKey(const KIniFile& ini, const char* section, const char* key, char* value) {
    ini.GetString(section, key, kAbsent, value, int(kValueSize));
}

// Only bind modes 3 and 4 make the load read NextSocketName and call SetNextSocket.
bool IsBetweenSockets(int mode) { return mode == 3 || mode == 4; }

// A null value is written as an empty string, so the key is kept rather than removed. The result
// is true when the Win32 call reports success.
bool WriteKey(const std::string& file, const char* section, const char* key, const char* value) {
    return WritePrivateProfileStringA(section, key, value ? value : "", file.c_str()) != 0;
}

// The bound-effect files named as refused.
KDamagedFileNames& RefusedBindEffectFiles() {
    // Function-local static, made on first use and shared by every LoadBindEffects call.
    static KDamagedFileNames names;
    return names;
}

}  // namespace

// The path is kept in iniPath before anything is read, so SaveBindEffects writes back to it even
// after a failed load. Returns 0 for a null path, an unreadable file or an out-of-range total, and
// 1 otherwise, even when entries were skipped.
int KBindEffectSet::LoadBindEffects(const char* path) {
    if (!path) return 0;
    std::snprintf(iniPath, sizeof iniPath, "%s", path);
    KIniFile ini;
    int total = -1;
    {
        // Each model made with the file loads it again: a damaged one is
        // named once, with the settings reader's lines.
        KHeldFileLines lines;
        if (!ini.Load(path)) {
            // A missing file fails quietly; only a file that exists but will not parse is
            // reported.
            if (g_FileExists(path))
                lines.Refused(RefusedBindEffectFiles(), "[BindEffect]", path, "not a settings file the reader takes");
            return 0;
        }
        ini.GetInteger(kTotal, "TotalEffectNum", -1, &total);
        ini.GetInteger(kTotal, "UseBladeLight", 0, &useBladeLight);
        // Zero is accepted and loads nothing. A missing TotalEffectNum keeps -1 and is refused.
        if (total < 0 || total > kMaxBindEffects) {
            lines.Refused(RefusedBindEffectFiles(), "[BindEffect]", path,
                          ("TotalEffectNum " + std::to_string(total)).c_str());
            return 0;
        }
    }
    // Sections are numbered from 1: a total of 3 reads Effect1 to Effect3.
    for (int i = 1; i <= total; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "Effect%d", i);
        EffectSection keys;
        ReadKey(ini, section, "Name", keys.name);
        if (std::strcmp(keys.name, kAbsent) == 0) continue;
        ReadKey(ini, section, "Path", keys.path);
        ReadKey(ini, section, "SocketName", keys.socket);
        ReadKey(ini, section, "BindMode", keys.mode);
        ReadKey(ini, section, "Scale", keys.scale);
        ReadKey(ini, section, "Angle", keys.angle);
        // Path and Name are joined with no separator: Path "a/" and Name "b" give "a/b".
        const std::string file = std::string(keys.path) + keys.name;
        // atoi and atof give 0 for a missing key (the text NO) or for any non-numeric value.
        const int mode = std::atoi(keys.mode);
        if (FAILED(AddEffect(file.c_str(), keys.socket, mode, float(std::atof(keys.scale)),
                             float(std::atof(keys.angle))))) {
            g_DebugLog("[BindEffect]%s: %s skipped (socket name or path too long)", path, section);
            continue;
        }
        if (!IsBetweenSockets(mode)) continue;
        char next[kValueSize];
        ReadKey(ini, section, "NextSocketName", next);
        SetNextSocket(keys.socket, next, mode);
    }
    return 1;
}

int KBindEffectSet::SaveBindEffects() {
    // There is nothing to save without a path from LoadBindEffects, or with a negative count.
    if (effectCount < 0 || !iniPath[0]) return 0;
    std::string file;
    if (!basrel::ResolveForWriting(iniPath, file)) {
        g_DebugLog("[BindEffect]%s cannot be written", iniPath);
        return 0;
    }
    // The old file is deleted first so that sections past the new count do not survive. With no
    // effects the file stays deleted and the save succeeds.
    DeleteFileA(file.c_str());
    if (effectCount == 0) return 1;
    char text[64];
    std::snprintf(text, sizeof text, "%d", effectCount);
    bool written = WriteKey(file, kTotal, "TotalEffectNum", text);
    for (size_t i = 0; i < effects.size(); ++i) {
        const KBindEffect& effect = *effects[i];
        char section[32];
        std::snprintf(section, sizeof section, "Effect%zu", i + 1);
        // The write comes before && so every key is still attempted after a failure; written ends
        // false if any one write failed.
        written = WriteKey(file, section, "Path", effect.GetFolder()) && written;
        written = WriteKey(file, section, "Name", effect.GetName()) && written;
        written = WriteKey(file, section, "SocketName", effect.GetSocketName()) && written;
        std::snprintf(text, sizeof text, "%d", effect.GetBindMode());
        written = WriteKey(file, section, "BindMode", text) && written;
        // Scale keeps two decimals (1.234 saves as 1.23); Angle keeps six.
        std::snprintf(text, sizeof text, "%.2f", double(effect.GetScale()));
        written = WriteKey(file, section, "Scale", text) && written;
        std::snprintf(text, sizeof text, "%f", double(effect.GetAngle()));
        written = WriteKey(file, section, "Angle", text) && written;
        if (effect.GetNextSocketName())
            written = WriteKey(file, section, "NextSocketName", effect.GetNextSocketName()) && written;
    }
    return written ? 1 : 0;
}
