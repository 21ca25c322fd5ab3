/*
 * Runs Direct3D start-up in order: the holder with its catalogue, the host's main window, the
 * screen globals, a HAL device, a display mode and finally the device. The display mode is chosen
 * from the desktop's bit depth. Failures after the window check go through FailStartup, which
 * tears down, logs and shows a message box. Shutdown and the test reset bring the device and
 * holder back down, gamma ramp first.
 */
#include "shellcore/D3DShellStartup.h"

#include "lumiva/basrel/DebugLog.h"
#include "lumiva/basrel/HostGlobals.h"
#include "lumiva/basrel/KStringMap.h"
#include "shellcore/D3DDevice.h"
#include "shellcore/D3DShell.h"
#include "shellcore/SystemSurveyCpu.h"
#include "shellcore/VideoPolicy.h"

namespace {

// Keys into g_cStringMap for the caption and the three failure messages.
constexpr int kStartupCaptionText = 44;
constexpr int kStartupNoDeviceText = 25;
constexpr int kNoDisplayModeText = 26;
constexpr int kNoD3DDeviceText = 27;

// Releases first and reports after, so the message box appears with Direct3D already gone. Returns
// false so callers can return it directly.
bool FailStartup(const char* logLine, int text) {
    RestoreGammaAndReleaseDirect3D();
    g_DebugLog("%s", logLine);
    MessageBoxA(nullptr, g_cStringMap.GetString(text), g_cStringMap.GetString(kStartupCaptionText), MB_OK);
    return false;
}

bool IsThirtyTwoBitDesktop(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8; }

}  // namespace

bool FailStartupWithLog(const char* logLine) {
    g_DebugLog("%s", logLine);
    return false;
}

bool CreateDirect3DHolder() {
    if (!g_D3DShell.Create())
        return FailStartupWithLog("[D3DRender]g_D3DShell create failed: no Direct3D or no adapter!");
    g_DebugLog("[D3DRender]g_D3DShell create ok!");
    return true;
}

bool CreateDirect3D(int width, int height, bool fullScreen) {
    if (!CreateDirect3DHolder()) return false;

    // A missing window returns before the screen globals change, so they keep their earlier
    // values.
    g_MainWindow = g_GetMainHWnd();
    // The host makes its window and hands it over before Create.
    if (!g_MainWindow) return FailStartupWithLog("[D3DRender]No main window: call g_SetMainHWnd before Create!");
    g_ScreenWidth = width;
    g_ScreenHeight = height;
    // fullScreen true stores 0, and FindDevice and FindDisplayMode read it.
    g_Windowed = fullScreen ? 0 : 1;

    KD3DAdapterInfo* adapter = nullptr;
    KD3DDeviceInfo* device = g_D3DShell.FindDevice(&adapter);
    if (!device) return FailStartup("[D3DRender]Can't find any d3d devices to use!", kStartupNoDeviceText);

    // Zero-initialized, so a failed query leaves D3DFMT_UNKNOWN and the search asks for 16 bits.
    D3DDISPLAYMODE current{};
    g_D3DShell.d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &current);
    // X8R8G8B8 or A8R8G8B8 on the desktop asks for 32 bits, anything else for 16. When windowed,
    // FindDisplayMode ignores the bits and matches the desktop format.
    KD3DModeInfo* mode = g_D3DShell.FindDisplayMode(device, IsThirtyTwoBitDesktop(current.Format) ? 32 : 16);
    if (!mode) return FailStartup("[D3DRender]Can't find an appropriate display mode!", kNoDisplayModeText);

    if (!g_D3DDevice.CreateDevice(adapter, device, mode))
        return FailStartup("[D3DRender]Couldn't create D3D Device!", kNoD3DDeviceText);
    return true;
}

// The gamma ramp goes back while the device still exists, and the holder is released last.
void RestoreGammaAndReleaseDirect3D() {
    g_D3DDevice.PrepareReset();
    g_D3DDevice.RestoreGammaRamp();
    g_D3DDevice.Teardown();
    g_D3DShell.Release();
}

// No gamma restore here, and behaviorFlags, which Teardown leaves set, is cleared separately.
void ResetDirect3DForTests() {
    g_D3DDevice.Teardown();
    g_D3DDevice.behaviorFlags = 0;
    g_D3DShell.Release();
    g_D3DShell.desktopMode = D3DDISPLAYMODE{};
    ResetVideoPolicy();
    ResetScreenSettingsForTests();
    SetCpuSourceForTests(nullptr);
}
