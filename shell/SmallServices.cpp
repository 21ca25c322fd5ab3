// Small shell services: clear-and-present outside the frame loop, texture
// memory queries and releases, colour conversion and stored values.
#include <cmath>

#include "shellcore/ColorConversion.h"
#include "shellcore/D3DDevice.h"
#include "shell/FrameState.h"
#include "shell/KDrawShell.h"
#include "shell/LoggedPartCalls.h"
#include "shellcore/VideoPolicy.h"
#include "textures/KImageTexture.h"

namespace {

constexpr int kPictureFrameCountIndex = 0;
constexpr int kImageInfoValues = 7;
constexpr float kSmallestUiScaleTaken = 1.0f / 64;
constexpr float kLargestUiScaleTaken = 16.0f;

KImageTexture* LoadSpriteFrame(KImageCache& cache, const char* fileName, int frame) {
    DWORD fileId = 0;
    int16_t indexHint = 0;
    // Type 1 lookups. The file id and hint start at zero on each call, so nothing carries over
    // between calls.
    return cache.GetImage(fileName, &fileId, &indexHint, frame, 1, 1, 1, 0, 0);
}

}  // namespace

// Only the window is kept, and PresentRect presents to it; the two DWORD arguments are ignored.
void KDrawShell::SetPresentWindow(DWORD, DWORD, HWND window) { g_PresentWindow = window; }

bool KDrawShell::ClearScreen() {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return false;
    // This begins a scene that only PresentRect ends, so outside the frame loop the two are called
    // as a pair.
    g_D3DDevice.BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    return true;
}

bool KDrawShell::PresentRect(int width, int height) {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return false;
    g_D3DDevice.EndScene();
    const RECT rect{0, 0, width, height};
    // The same rectangle is used as source and destination, so the top-left width-by-height part
    // of the back buffer reaches the window unscaled.
    device->Present(&rect, &rect, g_PresentWindow, nullptr);
    return true;
}

void KDrawShell::SetTextureRelease(int mode) {
    logged::TextureManagerFreeTextureMemory(mode);
    // Mode 0 also purges idle pictures and mode -1 purges all of them; any other mode only reaches
    // the texture manager.
    if (mode == 0) imageCache.PurgeIdle();
    if (mode == -1) imageCache.PurgeAll();
}

bool KDrawShell::EnableBackRefresh(BYTE on) {
    // Whole megabytes, rounded down. Below the policy's BackRefresh threshold the request is
    // refused and the old setting stays.
    const DWORD megabytes = GetAvailableTextureMem() >> 20;
    if (static_cast<int64_t>(megabytes) < g_VideoPolicy.BackRefresh) return false;
    backRefresh = on;
    return true;
}

DWORD KDrawShell::Color565To8888(WORD colour) { return Rgb565ToArgb(colour); }

DWORD KDrawShell::PreloadPictureFrames(const char* fileName) {
    int16_t info[kImageInfoValues] = {};
    if (!fileName || !GetImageInfo(fileName, info, 1)) return 0;
    KImageTexture* picture = nullptr;
    // Loads frames 0 to count - 1. The result is the cost of the last frame's picture: 0 when the
    // count is 0 or that last load fails.
    for (int frame = 0; frame < info[kPictureFrameCountIndex]; ++frame)
        picture = LoadSpriteFrame(imageCache, fileName, frame);
    return picture ? picture->GetCost() : 0;
}

DWORD KDrawShell::GetPictureFrameCost(const char* fileName, int frame) {
    if (!fileName) return 0;
    const KImageTexture* picture = LoadSpriteFrame(imageCache, fileName, frame);
    return picture ? picture->GetCost() : 0;
}

DWORD KDrawShell::MeasureObjectMemory(const char* fileName) {
    const DWORD before = GetAvailableTextureMem();
    IK3DEffectNode* node = CreateEffectNode(fileName, 0);
    const DWORD after = GetAvailableTextureMem();
    if (node) ReleaseEffectNode(node);
    // Memory that other work gave back meanwhile is no negative cost.
    return after < before ? before - after : 0;
}

// Pictures are sized by the scale: a scale that is not finite, or one no
// picture could be made at, is refused and the old one stays.
void KDrawShell::SetUiScale(float scale) {
    if (std::isfinite(scale) && scale >= kSmallestUiScaleTaken && scale <= kLargestUiScaleTaken) uiScale = scale;
}

void KDrawShell::SetGlobalAlpha(float alpha) { globalAlpha = alpha; }
