// Frame-time statistics and the debug lines drawn while debug output is on.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "lumiva/basrel/KStringMap.h"
#include "lumiva/basrel/KTimer.h"
#include "shellcore/ClientSettings.h"
#include "shellcore/D3DDevice.h"
#include "shell/FrameState.h"
#include "shell/KDrawShell.h"

namespace {

// At most 100 intervals are kept, so the frame rate is an average over the last 100 frames.
constexpr size_t kFrameTimesKept = 100;
constexpr int kTextureMemoryText = 32;
constexpr uint64_t kMemoryQueryIntervalMs = 1000;
constexpr int kDebugX = 650;
constexpr int kFpsY = 120;
constexpr int kMemoryY = 140;

// The timers are function-local optionals: empty until first use, and emptied again by
// ResetDebugTimersForTests.
std::optional<KTimer>& FrameTimer() {
    static std::optional<KTimer> timer;
    return timer;
}

std::optional<KTimer>& MemoryTimer() {
    static std::optional<KTimer> timer;
    return timer;
}

uint32_t g_UsedTextureKb = 0;

// Returns the first nonzero id in table order, or -1 if there is none; g_DebugFontId then stays -1
// and the next call searches again.
int FirstFontId(const KDrawShell& shell) {
    for (int i = 0; i < KFontTable::kEntries; ++i)
        if (shell.fonts.Entry(i).id != 0) return shell.fonts.Entry(i).id;
    return -1;
}

// The first debug frame only starts the timer: there is no interval yet.
void RecordInterval(KDrawShell& shell) {
    if (!FrameTimer()) return;
    FrameTimer()->Stop();
    shell.lastFrameInterval = FrameTimer()->GetInterval();
    shell.frameTimes.push_back(shell.lastFrameInterval);
    // Keeps a sliding window: once the 101st interval arrives, the oldest is dropped.
    if (shell.frameTimes.size() > kFrameTimesKept) shell.frameTimes.pop_front();
    // The sum is rebuilt from the window every frame. Intervals are in thousandths of a second, as
    // the 1000 factor implies: 100 intervals summing 2000 give 100 * 1000 / 2000 = 50 FPS.
    uint32_t sum = 0;
    for (uint32_t interval : shell.frameTimes) sum += interval;
    shell.frameTimeSum = sum;
    // A sum of 0 (a frame inside one clock tick) has no rate.
    if (!shell.frameTimes.empty() && sum > 0)
        g_Fps = static_cast<float>(static_cast<double>(shell.frameTimes.size()) * 1000.0 / sum);
}

void RefreshUsedTextureMemory(KDrawShell& shell) {
    if (!MemoryTimer()) MemoryTimer().emplace();
    // Queries only when more than 1000 ms have passed since the timer last started, and restarts
    // it, so the device is asked at most about once a second.
    if (MemoryTimer()->GetElapse() <= kMemoryQueryIntervalMs) return;
    MemoryTimer()->Start();
    // Used memory is the device's recorded available memory minus what is available now, shifted
    // into KB; a 50 MiB difference gives 51200.
    g_UsedTextureKb = (g_D3DDevice.availableTextureMem - shell.GetAvailableTextureMem()) >> 10;
}

}  // namespace

void ResetDebugTimersForTests() {
    FrameTimer().reset();
    MemoryTimer().reset();
    g_UsedTextureKb = 0;
}

// Copies literal characters, turns %% into %, and for up to two %d, %i or %u conversions (flags
// and up to three width digits) prints megabytes, then thousandths. Any other or third conversion
// is copied as text, and a null format gives an empty string. "Tex %d.%03d MB" with 51 and 200
// gives "Tex 51.200 MB".
std::string FormatTextureMemoryLine(const char* format, int megabytes, int thousandths) {
    std::string out;
    if (!format) return out;
    const int values[2] = {megabytes, thousandths};
    int used = 0;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        const char* spec = p + 1;
        while (*spec && std::strchr("-+ #0", *spec)) ++spec;
        int digits = 0;
        while (std::isdigit(static_cast<unsigned char>(*spec)) && digits < 3) ++spec, ++digits;
        if ((*spec == 'd' || *spec == 'i' || *spec == 'u') && used < 2) {
            const std::string conversion(p, spec - p);
            char piece[64];
            // The conversion letter is always replaced by d, so %u and %i print as signed int.
            std::snprintf(piece, sizeof piece, (conversion + "d").c_str(), values[used++]);
            out += piece;
            p = spec + 1;
            continue;
        }
        out += *p++;
    }
    return out;
}

void UpdateFrameStatistics(KDrawShell& shell) {
    // With debug info off, nothing runs, not even the frame timer.
    if (!g_ShowDebugInfo) return;
    if (g_DebugFontId == -1) g_DebugFontId = FirstFontId(shell);
    RecordInterval(shell);
    char fps[64];
    std::snprintf(fps, sizeof fps, "FPS: %5.2f", static_cast<double>(g_Fps));
    DrawDebugLine(shell, fps, kDebugX, kFpsY);
    RefreshUsedTextureMemory(shell);
    // Split into whole thousands and remainder: 51200 KB shows as 51 and 200.
    const int used = static_cast<int>(g_UsedTextureKb);
    DrawDebugLine(shell, FormatTextureMemoryLine(g_cStringMap.GetString(kTextureMemoryText), used / 1000, used % 1000),
                  kDebugX, kMemoryY);
    // Started last, so the next call's interval covers everything from here to its RecordInterval,
    // the frame between the two calls.
    if (!FrameTimer()) FrameTimer().emplace();
    FrameTimer()->Start();
}
