// The device-object protocol: create once the device exists, release the
// default pool before a reset, re-create after it, release all at shutdown.
#include <cstring>

#include "lumiva/basrel/DebugLog.h"
#include "effects/EffectDeviceObjects.h"
#include "effects/KDebugMeshSet.h"
#include "place/ScenePlaceHost.h"
#include "scene/KModelManager.h"
#include "shellcore/ComRelease.h"
#include "shellcore/D3DDevice.h"
#include "shell/KDrawShell.h"
#include "shellcore/ShellGlobals.h"

namespace {

// The name is copied with its terminating null (sizeof counts it) into a fileName that was zeroed
// first, and that name is what CreateImage receives.
constexpr char kPlaceMapTargetName[] = "_*PlaceMapTarget*_";
// Edge lengths of the two square compose textures, in texels.
constexpr UINT kComposeSmall = 128;
constexpr UINT kComposeLarge = 256;

// Whatever texture the slot holds is released first, so a second InitDeviceObjects does not keep
// the old one alive. The texture has one level, 4 bits per channel and the managed pool. These
// textures survive a device reset, so only DeleteDeviceObjects releases them and
// InvalidateDeviceObjects leaves them in place.
HRESULT CreateComposeTexture(IDirect3DDevice9* device, UINT size, IDirect3DTexture9** texture) {
    ReleaseAndNull(*texture);
    return device->CreateTexture(size, size, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, texture, nullptr);
}

}  // namespace

// Needs a live device, and returns E_FAIL without one. A failing compose texture stops the call
// before the place-map target is touched. Once both textures exist the result is 0, even when no
// image could be made for the target.
HRESULT KDrawShell::InitDeviceObjects() {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return E_FAIL;
    // Entries a host filled before a second Init are released, not dropped.
    ReleaseQuadTable();
    if (FAILED(CreateComposeTexture(device, kComposeSmall, &composeTextureSmall))) return E_FAIL;
    if (FAILED(CreateComposeTexture(device, kComposeLarge, &composeTextureLarge))) return E_FAIL;
    LoadCoolSettings();

    KPlaceMapTarget& target = g_PlaceMapTarget;
    target.blendMode = 0;
    // The target's image type follows the desktop format recorded in adapterMode: 2 for either
    // 32-bit format, 0 for any other.
    target.imageType =
        adapterMode.Format == D3DFMT_A8R8G8B8 || adapterMode.Format == D3DFMT_X8R8G8B8 ? uint16_t{2} : uint16_t{0};
    std::memset(target.pointA, 0, sizeof target.pointA);
    target.pointB[0] = 127;
    target.pointB[1] = 127;
    target.pointB[2] = 0;
    std::memset(target.fileName, 0, sizeof target.fileName);
    std::memcpy(target.fileName, kPlaceMapTargetName, sizeof kPlaceMapTargetName);
    // With no global shell, fileId stays 0 and no image is created.
    target.fileId = g_pDrawShell ? g_pDrawShell->CreateImage(target.fileName, 128, 128, target.imageType, 1) : 0;
    return 0;
}

// Releases what the shell holds in the default pool. InvalidateDeviceObjects calls it before a
// reset, and ShutDown calls it before the device itself is released.
void KDrawShell::ReleaseDeviceResources() {
    for (KTargetRecord& record : targetRecords) ReleaseAndNull(record.resource);
    ReleaseAndNull(extraResource);
    ReleaseQuadTable();
    ReleaseDynamicVertexBuffer();
    ReleaseScreenTarget();
    ReleaseOffscreenView();
    ReleaseAndNull(backBufferSurface);
    ReleaseAndNull(surfaceTexture);
    lightGlow.InvalidateDeviceObjects();
}

// Subsystems go first. A failing image cache or texture manager returns E_FAIL at once, so the
// shell's own resources stay held on that path.
HRESULT KDrawShell::InvalidateDeviceObjects() {
    lightGlow.InvalidateDeviceObjects();
    logged::ReleaseRibbons();
    InvalidateEffectDeviceObjects();
    DebugMeshSet().InvalidateDeviceObjects();
    if (!imageCache.InvalidateDeviceObjects()) return E_FAIL;
    if (!logged::TextureManagerInvalidateDeviceObjects()) return E_FAIL;
    fonts.InvalidateDeviceObjects();
    // A strict device refuses to reset while any of these lives.
    ReleaseDeviceResources();
    return 0;
}

HRESULT KDrawShell::RestoreDeviceObjects() {
    KShellCallHold hold(this);
    if (deviceLost) return E_FAIL;
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return E_FAIL;
    // A glow or a font short of memory is restored again with the rest on the next try.
    const bool glowRestored = SUCCEEDED(lightGlow.RestoreDeviceObjects());
    logged::RecreateRibbonBuffers();
    RestoreEffectDeviceObjects();
    DebugMeshSet().RestoreDeviceObjects();
    const bool fontsRestored = fonts.RestoreDeviceObjects();
    if (!logged::TextureManagerRestoreDeviceObjects()) return E_FAIL;
    if (!imageCache.RestoreDeviceObjects()) return E_FAIL;
    if (!glowRestored || !fontsRestored) return E_FAIL;

    // A device reset returns all render states to their defaults, so they are set again here.
    SetDefaultRenderStates();
    g_D3DDevice.SetViewportRect(0, g_ScreenWidth, 0, g_ScreenHeight, 0.0f, 1.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    SetProjection();
    device->SetPixelShader(nullptr);

    // The back buffer is fetched only when none is held. On failure the pointer is left null
    // rather than holding a partial result.
    if (!backBufferSurface && FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBufferSurface)))
        backBufferSurface = nullptr;
    // If the screen target cannot be re-created at screen size, the option is switched off and the
    // restore still succeeds.
    if (screenTargetEnabled && !screenTarget && CreateScreenTarget(g_ScreenWidth, g_ScreenHeight) != 0)
        screenTargetEnabled = 0;

    // The host hears of the restore last, after states, transforms and targets are in place.
    if (IScenePlaceHost* host = ScenePlaceHost()) host->OnDeviceRestored();
    return 0;
}

// Releases managed-pool and cached objects that survive a reset. ShutDown calls it twice, once
// before and once after lightGlow.Reset.
HRESULT KDrawShell::DeleteDeviceObjects() {
    lightGlow.DeleteDeviceObjects();
    g_pModelManager->CollectGarbage();
    ReleaseAndNull(composeTextureSmall);
    ReleaseAndNull(composeTextureLarge);
    ReleaseCoolTexture();
    imageCache.ReleaseAll();
    DebugMeshSet().DeleteDeviceObjects();
    ReleasePreviewMask();
    return 0;
}

// Straight alpha blending, no depth test, no culling and no lighting. Stage 0 multiplies texture
// colour by diffuse and takes alpha from the texture alone. Stage 1 is disabled, so only one stage
// ever combines. Filtering is linear with no mipmaps.
void KDrawShell::SetDefaultRenderStates() {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_AMBIENT, 0);
    device->LightEnable(0, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}
