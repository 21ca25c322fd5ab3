// Brightness through the device gamma ramp, and the screen-size render
// target the scene can be drawn into.
#include <d3dx9.h>

#include "lumiva/basrel/KStringMap.h"
#include "shellcore/ComRelease.h"
#include "shellcore/D3DDevice.h"
#include "shellcore/D3DShell.h"
#include "shell/FrameState.h"
#include "shell/KDrawShell.h"
#include "shellcore/ShellGlobals.h"

namespace {

constexpr int kBrightnessOutOfMemoryText = 33;
constexpr int kBrightnessCaptionText = 44;

// Valid levels run from 0 to 100 inclusive.
bool IsLevel(int level) { return level >= 0 && level <= 100; }

}  // namespace

void KDrawShell::SetBrightness(int level) {
    // Out-of-range levels are ignored; this only stores the level and does not touch the device.
    if (IsLevel(level)) g_BrightnessLevel = level;
}

void KDrawShell::ApplyBrightness(int level) {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!IsLevel(level) || !device) return;
    // Each entry is i times (256 + k). Level 50 gives k 0 and the identity ramp i * 256. Level 100
    // gives i * 356, clamped to 65535 from i 185 on. Level 0 gives i * 156, which stays below
    // 65535.
    const int k = 2 * level - 100;
    D3DGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i) {
        int entry = i * 256 + i * k;
        if (k >= 0 && entry > 65535) entry = 65535;
        const WORD value = static_cast<WORD>(entry);
        ramp.red[i] = value;
        ramp.green[i] = value;
        ramp.blue[i] = value;
    }
    device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
}

HRESULT KDrawShell::CreateScreenTarget(int width, int height) {
    // Any previous target is released first, so a failed create leaves none.
    ReleaseScreenTarget();
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return E_FAIL;
    const HRESULT result = D3DXCreateTexture(device, static_cast<UINT>(width), static_cast<UINT>(height), 1,
                                             D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &screenTarget);
    if (SUCCEEDED(result)) return 0;
    screenTarget = nullptr;
    // When video memory runs out, the user is told and idle cache images are trimmed; the failure
    // code is still returned.
    if (result == D3DERR_OUTOFVIDEOMEMORY) {
        MessageBoxA(g_MainWindow, g_cStringMap.GetString(kBrightnessOutOfMemoryText), g_cStringMap.GetString(kBrightnessCaptionText),
                    MB_OK);
        imageCache.TrimIdle();
    }
    return result;
}

HRESULT KDrawShell::ReleaseScreenTarget() {
    // The target is unbound from the device before it is released.
    UnbindTexture(screenTarget);
    ReleaseAndNull(screenTarget);
    ReleaseAndNull(screenTargetSavedTarget);
    return 0;
}
