/*
 * Defines the frame-wide globals that FramePresent and FrameStatistics read, and the debug-text
 * path. Each debug line goes first to an optional test sink, then to the shell's OutputText with
 * the chosen debug font. UnbindTexture clears one texture from whichever of the first eight
 * sampler stages hold it. ResetFrameStateForTests puts every global, the sink and the debug timers
 * back to their starting values.
 */
#include "shell/FrameState.h"

#include "shellcore/D3DDevice.h"
#include "shell/KDrawShell.h"

float g_FreeCameraPoint[3] = {};
// -1 means no font has been chosen; UpdateFrameStatistics then stores here the first font in the
// table with a nonzero id.
int g_DebugFontId = -1;
float g_Fps = 0.0f;
uint8_t g_PresentBandsOn = 0;
int32_t g_PresentBandsRect[4] = {};
int g_PictureGroupCount = 0;
HWND g_PresentWindow = nullptr;

namespace {

// Held as a function-local static, so it exists from the first call on; DrawDebugLine skips it
// while it is empty.
KDebugTextSink& DebugTextSink() {
    static KDebugTextSink sink;
    return sink;
}

}  // namespace

void SetDebugTextSinkForTests(KDebugTextSink sink) { DebugTextSink() = std::move(sink); }

void DrawDebugLine(KDrawShell& shell, const std::string& text, int x, int y) {
    if (DebugTextSink()) DebugTextSink()(g_DebugFontId, text, x, y);
    shell.OutputText(g_DebugFontId, text.c_str(), static_cast<int>(text.size()), x, y, 0xFFFFFFFF, 800, -32767, 0);
}

void UnbindTexture(IDirect3DBaseTexture9* texture) {
    IDirect3DDevice9* device = g_D3DDevice.device;
    // With no device or a null texture, the call does nothing.
    if (!device || !texture) return;
    constexpr DWORD kStages = 8;
    for (DWORD stage = 0; stage < kStages; ++stage) {
        IDirect3DBaseTexture9* bound = nullptr;
        // GetTexture adds a reference to what it returns, so each non-null bound texture is
        // released after the comparison, whether it matched or not; stages that fail or hold
        // nothing are skipped.
        if (FAILED(device->GetTexture(stage, &bound)) || !bound) continue;
        if (bound == texture) device->SetTexture(stage, nullptr);
        bound->Release();
    }
}

// Defined in FrameStatistics.cpp, where the debug timers and the used-memory figure live.
void ResetDebugTimersForTests();

void ResetFrameStateForTests() {
    for (float& value : g_FreeCameraPoint) value = 0.0f;
    g_DebugFontId = -1;
    g_Fps = 0.0f;
    g_PresentBandsOn = 0;
    for (int32_t& value : g_PresentBandsRect) value = 0;
    g_PictureGroupCount = 0;
    g_PresentWindow = nullptr;
    DebugTextSink() = nullptr;
    ResetDebugTimersForTests();
}
