/*
 * Makes light glows by drawing a radial spot sprite for each queued light into an offscreen render
 * target, then multiplying the screen by that target. RestoreDeviceObjects has to create the
 * target and the sprite first, and each of the other steps returns early without them. Render
 * clears the target to clearColour, adds one sprite per light in glowLights, and then empties the
 * queue. Draw stretches the target over the whole screen, so where the target is white the screen
 * stays unchanged.
 */
#include "effects/KLightGlow.h"

#include <d3dx9tex.h>

#include <algorithm>
#include <cmath>

#include "effects/ArgbColour.h"
#include "shellcore/ComRelease.h"
#include "shellcore/D3DDevice.h"
#include "shellcore/D3DShell.h"
#include "shellcore/ShellGlobals.h"
#include "shellcore/ShellServices.h"

namespace {

constexpr DWORD kOpaqueWhite = 0xFFFFFFFF;

void SetSpriteStages(IDirect3DDevice9* device) {
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

void SetBlend(IDirect3DDevice9* device, D3DBLEND source, D3DBLEND destination) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, source);
    device->SetRenderState(D3DRS_DESTBLEND, destination);
}

// Grey level of a spot pixel: 1 at the centre, 0 from the radius out.
DWORD SpotLevel(UINT x, UINT y) {
    // Each pixel is sampled at its centre and scaled so that distance 1 falls at the middle of
    // each edge; the corners lie past 1 and clamp to 0.
    const float half = kGlowSpriteSize / 2.0f;
    const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
    const float level = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
    return ArgbChannel(level);
}

}  // namespace

HRESULT CreateGlowSprite(IDirect3DDevice9* device, IDirect3DTexture9** sprite) {
    *sprite = nullptr;
    HRESULT hr = device->CreateTexture(kGlowSpriteSize, kGlowSpriteSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                       sprite, nullptr);
    if (FAILED(hr)) return *sprite = nullptr, hr;
    D3DLOCKED_RECT locked{};
    // If the lock fails, the new texture is released and nulled, so the caller never gets a
    // half-built sprite.
    if (FAILED(hr = (*sprite)->LockRect(0, &locked, nullptr, 0))) return ReleaseAndNull(*sprite), hr;
    for (UINT y = 0; y < kGlowSpriteSize; ++y) {
        // Rows are addressed by Pitch because a locked row can be wider than the visible pixels.
        auto* row = reinterpret_cast<DWORD*>(static_cast<uint8_t*>(locked.pBits) + size_t(y) * UINT(locked.Pitch));
        // Multiplying a value below 256 by 0x010101 copies it into the red, green and blue bytes,
        // which gives a grey with full alpha.
        for (UINT x = 0; x < kGlowSpriteSize; ++x) row[x] = 0xFF000000 | SpotLevel(x, y) * 0x010101;
    }
    (*sprite)->UnlockRect(0);
    return D3D_OK;
}

KLightGlow::~KLightGlow() { InvalidateDeviceObjects(); }

void KLightGlow::Reset() {
    glowOn = 1;
    gridFlag = 1;
    clearColour = kOpaqueWhite;
}

HRESULT KLightGlow::RestoreDeviceObjects() {
    // Releasing first means a repeated restore does not leak. D3D9 also requires a default-pool
    // render target to be made again after a device reset.
    InvalidateDeviceObjects();
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return E_FAIL;
    const HRESULT hr = D3DXCreateTexture(device, kGlowTargetSize, kGlowTargetSize, 1, D3DUSAGE_RENDERTARGET,
                                         D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target);
    if (FAILED(hr)) {
        target = nullptr;
        return hr;
    }
    // A spot lost to a short memory is made again with the rest on the next try.
    return CreateGlowSprite(device, &sprite);
}

void KLightGlow::InvalidateDeviceObjects() {
    ReleaseAndNull(target);
    ReleaseAndNull(sprite);
}

void KLightGlow::DrawSprites(IDirect3DDevice9* device) {
    // With depth off, the glows are neither hidden by scene geometry nor write depth into the
    // offscreen target.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    for (const D3DLIGHT9& light : glowLights) {
        const float ambient[4] = {light.Ambient.r, light.Ambient.g, light.Ambient.b, light.Ambient.a};
        // The light's range becomes the half-size of its quad, and its ambient colour tints the
        // spot.
        DrawGlowSprite(light.Position.x, light.Position.y, light.Position.z, light.Range,
                       ArgbFromColourValue(ambient));
    }
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void KLightGlow::Render() {
    IDirect3DDevice9* device = g_D3DDevice.device;
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* kept = nullptr;
    // Each call runs only when the one before it succeeded, so the sprites are drawn only once the
    // target is bound and cleared.
    if (device && target && SUCCEEDED(target->GetSurfaceLevel(0, &surface)) &&
        SUCCEEDED(device->GetRenderTarget(0, &kept)) && SUCCEEDED(device->SetRenderTarget(0, surface)) &&
        SUCCEEDED(device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColour, 0.0f, 0)))
        DrawSprites(device);
    // The queue is emptied even when nothing was drawn, so lights never carry over to the next
    // frame.
    glowLights.clear();
    // The caller's render target is rebound, and both surface references this call took are then
    // released.
    if (kept) device->SetRenderTarget(0, kept);
    ReleaseAndNull(kept);
    ReleaseAndNull(surface);
}

void KLightGlow::DrawGlowSprite(float x, float y, float z, float r, DWORD colour) {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!sprite || !device || !ShellServices()) return;
    device->SetTexture(0, sprite);
    // Additive blending: the result is the sprite colour times itself plus what the target already
    // holds.
    SetBlend(device, D3DBLEND_SRCCOLOR, D3DBLEND_ONE);
    SetSpriteStages(device);
    // The quad spans x±r and y±r in a horizontal plane, raised by kGlowSpriteLift above the light.
    const float a[3] = {x - r, y - r, z + kGlowSpriteLift}, b[3] = {x + r, y + r, z + kGlowSpriteLift};
    ShellServices()->DrawQuad3D(a, b, colour);
}

void KLightGlow::Draw() {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!target || !device || !ShellServices()) return;
    device->SetTexture(0, target);
    // ZERO and SRCCOLOR give screen = screen × target colour, so the glow map can only keep or
    // darken the screen.
    SetBlend(device, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
    SetSpriteStages(device);
    ShellServices()->DrawTexturedRect(0.0f, 0.0f, float(g_ScreenWidth), float(g_ScreenHeight), kOpaqueWhite,
                                   kOpaqueWhite, kOpaqueWhite, kOpaqueWhite);
    device->SetTexture(0, nullptr);
}
