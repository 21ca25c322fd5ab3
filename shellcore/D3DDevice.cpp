/*
 * Creates and keeps the program's one Direct3D 9 device in g_D3DDevice. CreateDevice stores the
 * adapter, device-type and mode records and creates the device. ApplyVideoPolicy then measures
 * texture memory, picks the render-target and picture formats and DXT support into g_VideoPolicy
 * and the format globals, and creates the skinning shaders. Failures show a message box text from
 * the string map. ResetDevice switches modes on the same device, and the gamma ramp can be saved
 * from and restored to the current device.
 */
#include "shellcore/D3DDevice.h"

#include <cstring>

#include "lumiva/basrel/DebugLog.h"
#include "lumiva/basrel/KStringMap.h"
#include "shellcore/VideoPolicy.h"

KD3DDevice g_D3DDevice;

namespace {

constexpr int kDeviceCaptionText = 44;
constexpr int kPow2WarningText = 1;
constexpr int kDeviceOutOfMemoryText = 2;
constexpr int kCreateFailedText = 3;
constexpr int kDesktopDepthText = 5;
constexpr int kConfigureSaveText = 14;

void ShowMessage(HWND owner, int text, int caption = kDeviceCaptionText) {
    MessageBoxA(owner, g_cStringMap.GetString(text), g_cStringMap.GetString(caption), MB_OK);
}

}  // namespace

KD3DDevice::KD3DDevice()
    : device(nullptr),
      presentParams{},
      adapterInfo(nullptr),
      deviceInfo(nullptr),
      displayMode(nullptr),
      viewportRect{},
      caps{},
      viewport{},
      availableTextureMem(0),
      inScene(false),
      depth32(false),
      behaviorFlags(0),
      skinShaders{},
      savedGammaRamp{},
      gammaSaved(false) {
    // The initialiser list zeroes presentParams, caps, the viewport and the shader and gamma
    // fields, which Clear leaves alone.
    Clear();
}

KD3DDevice::~KD3DDevice() { Teardown(); }

void KD3DDevice::Teardown() {
    ReleaseSkinningShaders();
    ReleaseDevice();
    viewportRect = KViewportRect{};
}

// Only forgets pointers and flags; ReleaseDevice calls this after releasing the device.
void KD3DDevice::Clear() {
    device = nullptr;
    adapterInfo = nullptr;
    deviceInfo = nullptr;
    displayMode = nullptr;
    availableTextureMem = 0;
    inScene = false;
    depth32 = false;
}

void KD3DDevice::ReleaseDevice() {
    if (device) device->Release();
    Clear();
    // A saved ramp belongs to the released device, so RestoreGammaRamp does nothing until
    // SaveGammaRamp runs again.
    gammaSaved = false;
}

bool KD3DDevice::CreateDevice(KD3DAdapterInfo* adapter, KD3DDeviceInfo* deviceType, KD3DModeInfo* mode) {
    IDirect3D9* d3d = g_D3DShell.d3d;
    if (!d3d || !adapter || !deviceType || !mode) return false;

    const DWORD textureCaps = deviceType->Caps.TextureCaps;
    // The warning is only shown; creation carries on for devices limited to power-of-two textures.
    if ((textureCaps & D3DPTEXTURECAPS_POW2) && !(textureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL))
        ShowMessage(nullptr, kPow2WarningText);

    // Any earlier device is released before the new records are stored.
    ReleaseDevice();
    adapterInfo = adapter;
    deviceInfo = deviceType;
    displayMode = mode;

    behaviorFlags = D3DCREATE_MULTITHREADED;
    // Hardware transform and lighting selects mixed vertex processing, otherwise software;
    // multithreaded is set in both cases.
    behaviorFlags |= (deviceType->Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? D3DCREATE_MIXED_VERTEXPROCESSING
                                                                                 : D3DCREATE_SOFTWARE_VERTEXPROCESSING;

    BuildPresentParams(&presentParams, mode);
    WritePresentParamsLog(presentParams);

    IDirect3DDevice9* created = nullptr;
    const HRESULT hr = d3d->CreateDevice(adapter->Ordinal, deviceType->DeviceType, g_MainWindow, behaviorFlags,
                                         &presentParams, &created);
    // Anything but D3D_OK counts as failure. An out-of-video-memory error gets its own text; every
    // other failure gets the general one.
    if (hr != D3D_OK || !created) {
        if (created) created->Release();
        ShowMessage(nullptr, hr == D3DERR_OUTOFVIDEOMEMORY ? kDeviceOutOfMemoryText : kCreateFailedText);
        g_DebugLog("[D3DRender]Warning: Device create failed.");
        return false;
    }
    device = created;

    // Teardown also releases the skinning shaders and clears the viewport rectangle.
    if (FAILED(device->GetDeviceCaps(&caps))) {
        Teardown();
        return false;
    }
    SetDeviceRenderStates();
    return ApplyVideoPolicy();
}

// Dereferences adapterInfo and deviceInfo, so CreateDevice must have stored both first.
bool KD3DDevice::CheckTextureFormat(D3DFORMAT adapterFormat, DWORD usage, D3DFORMAT format) const {
    return SUCCEEDED(g_D3DShell.d3d->CheckDeviceFormat(adapterInfo->Ordinal, deviceInfo->DeviceType, adapterFormat,
                                                       usage, D3DRTYPE_TEXTURE, format));
}

// Runs after the device exists; on a false result the device stays and the
// shell decides what to release.
bool KD3DDevice::ApplyVideoPolicy() {
    availableTextureMem = device->GetAvailableTextureMem();
    // The policy sees whole megabytes: 268,435,456 bytes gives 256.
    g_VideoPolicy.VideoMemory = static_cast<int32_t>(availableTextureMem >> 20);
    ApplyVideoPolicyFile(availableTextureMem);
    g_VideoPolicy.VideoCardType = DetectVideoCardType(adapterInfo->Identifier.Description);

    const int bytesPerPixel = DesktopBytesPerPixel(g_D3DShell.desktopMode.Format);
    // Only 32-bit and 16-bit desktops are accepted.
    if (bytesPerPixel != 4 && bytesPerPixel != 2) {
        ShowMessage(g_MainWindow, kDesktopDepthText);
        return false;
    }
    const bool desktop32 = bytesPerPixel == 4;
    g_VideoPolicy.IsDesktop32BitColor = desktop32 ? 1 : 0;

    // The adapter format follows the desktop depth, and every render-target candidate is checked
    // against it.
    const D3DFORMAT adapterFormat = desktop32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
    KTextureFormatSupport support{};
    support.r5g6b5 = CheckTextureFormat(adapterFormat, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5);
    support.a8r8g8b8 = CheckTextureFormat(adapterFormat, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8);
    support.x8r8g8b8 = CheckTextureFormat(adapterFormat, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8);
    support.a4r4g4b4 = CheckTextureFormat(adapterFormat, D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4);
    const KTextureFormatChoice choice = ChooseTextureFormats(support, desktop32);
    // A warning can come with a usable choice; only an unknown format stops here.
    if (choice.renderTargetWarning) ShowMessage(g_MainWindow, choice.renderTargetWarning);
    if (choice.renderTarget == D3DFMT_UNKNOWN) {
        ShowMessage(g_MainWindow, NoRenderTargetFormatText(desktop32));
        return false;
    }
    g_RenderTextureFormat = choice.renderTarget;
    g_VideoPolicy.RenderTargetAlpha = choice.renderTargetAlpha ? 1 : 0;
    if (choice.picture == D3DFMT_UNKNOWN) {
        ShowMessage(g_MainWindow, NoPictureFormatText(desktop32));
        return false;
    }
    g_PictureTextureFormat = choice.picture;

    // Runs after the format choices, so g_VideoPolicy already holds them.
    if (!LoadOrWriteConfigureFile(g_VideoPolicy)) {
        ShowMessage(g_MainWindow, kConfigureSaveText);
        return false;
    }

    const bool dxt1 = CheckTextureFormat(adapterFormat, 0, D3DFMT_DXT1);
    // DXT counts as supported only when both DXT1 and DXT5 are available as plain textures.
    g_VideoPolicy.SupportDXT = (dxt1 && CheckTextureFormat(adapterFormat, 0, D3DFMT_DXT5)) ? 1 : 0;

    CreateSkinningShaders();
    return true;
}

bool KD3DDevice::ResetDevice(KD3DModeInfo* mode) {
    if (!device || !mode) return false;
    BuildPresentParams(&presentParams, mode);
    // On failure displayMode keeps the old mode; on success the cached viewport rectangle is
    // cleared.
    if (FAILED(device->Reset(&presentParams))) return false;
    displayMode = mode;
    viewportRect = KViewportRect{};
    return true;
}

void KD3DDevice::SaveGammaRamp() {
    if (!device) return;
    device->GetGammaRamp(0, &savedGammaRamp);
    gammaSaved = true;
}

void KD3DDevice::RestoreGammaRamp() {
    // Does nothing before a save, or after ReleaseDevice has cleared the flag.
    if (!device || !gammaSaved) return;
    device->SetGammaRamp(0, D3DSGR_CALIBRATE, &savedGammaRamp);
}
