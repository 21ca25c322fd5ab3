// The small stored values and accessors of the interface, and the slots
// that do nothing.
#include <cstring>

#include "shellcore/D3DDevice.h"
#include "shellcore/D3DShell.h"
#include "shell/KDrawShell.h"
#include "shellcore/ShellGlobals.h"
#include "shellcore/SystemSurvey.h"
#include "shellcore/VideoPolicy.h"

// Reads the shared g_D3DDevice rather than a member, as GetDevice and GetAvailableTextureMem do,
// so every shell sees the same device.
bool KDrawShell::HasDevice() { return g_D3DDevice.device != nullptr; }
BYTE KDrawShell::IsQuadTableReady() { return quadTableReady; }
void KDrawShell::SetReservedValue(DWORD value) { g_ReservedValue = value; }
IDirect3DDevice9* KDrawShell::GetDevice() { return g_D3DDevice.device; }
void KDrawShell::SetImageCacheParam(int a, int b) { imageCache.SetParam(a, b); }
// Always returns false and ignores its arguments.
bool KDrawShell::Reserved48(DWORD, DWORD, DWORD) { return false; }
// Returns its second argument unchanged.
DWORD KDrawShell::Reserved66(DWORD, DWORD b) { return b; }
// Clears only the flag; worldOffset keeps its values, and GetWorldOffset still returns them.
void KDrawShell::ClearWorldOffset(DWORD) { worldOffsetSet = 0; }
BYTE KDrawShell::HasWorldOffset() { return worldOffsetSet; }
void KDrawShell::SetClientFlag(BYTE flag) { clientFlag = flag; }
BYTE KDrawShell::GetClientFlag() { return clientFlag; }

DWORD KDrawShell::GetAvailableTextureMem() {
    IDirect3DDevice9* device = g_D3DDevice.device;
    // Without a device the answer is 0.
    return device ? device->GetAvailableTextureMem() : 0;
}

int KDrawShell::Reserved89() { return 0; }
void KDrawShell::Reserved90(DWORD) {}
BYTE KDrawShell::IsWindowed() { return static_cast<BYTE>(g_Windowed); }

// Copies as many bytes as viewCentre holds, so pendingViewCentre must be at least that size.
void KDrawShell::CommitViewCenter() { std::memcpy(viewCentre, pendingViewCentre, sizeof viewCentre); }

void KDrawShell::GetVideoPolicy(KVideoPolicy* out) {
    if (out) *out = g_VideoPolicy;
}

// The out pointer is passed on unchecked, unlike the null checks of the getters around it.
void KDrawShell::GetSystemInfo(KSystemInfo* out) { g_SystemSurvey.FillSystemInfo(out); }

// Returns lastFrameCounter, while IncrementFrameCounter advances frameCounter, which is a separate
// field.
int KDrawShell::GetLastFrameCounter() { return lastFrameCounter; }
void KDrawShell::IncrementFrameCounter() { ++frameCounter; }
void KDrawShell::SetImageLoadThrottle(BYTE on) { imageLoadThrottle = on; }
BYTE KDrawShell::IsImageLoadThrottled() { return imageLoadThrottle; }
BYTE KDrawShell::IsBackRefreshEnabled() { return backRefresh; }
D3DFORMAT KDrawShell::GetPictureTextureFormat() { return g_PictureTextureFormat; }

void KDrawShell::GetCameraPos(float* out) {
    // The caller's buffer must hold as many bytes as cameraPosition; a null pointer is ignored.
    if (out) std::memcpy(out, cameraPosition, sizeof cameraPosition);
}

void KDrawShell::GetViewOrigin(float* out) {
    if (out) std::memcpy(out, viewOrigin, sizeof viewOrigin);
}

float KDrawShell::GetUiScale() { return uiScale; }
void KDrawShell::SetCallback(KHostCallback callback) { hostCallback = callback; }

void KDrawShell::InvokeCallback() {
    // With no callback set, this does nothing.
    if (hostCallback) hostCallback();
}

DWORD KDrawShell::GetFrameTime() { return g_FrameTime; }
bool KDrawShell::GetReservedFlag() { return g_ReservedFlag; }
void KDrawShell::Reserved148(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) {}

// Each null pointer skips its component.
void KDrawShell::GetWorldOffset(float* x, float* y, float* z) {
    if (x) *x = worldOffset[0];
    if (y) *y = worldOffset[1];
    if (z) *z = worldOffset[2];
}

float KDrawShell::GetFrameTimeSum() { return static_cast<float>(frameTimeSum); }
float KDrawShell::GetLastFrameInterval() { return static_cast<float>(lastFrameInterval); }

void KDrawShell::SetWindowPresentExclusion(int enable, const int32_t* rect) {
    // The flag is always stored, but the rect is copied only when enabling with a non-null rect,
    // so disabling keeps the last rect.
    presentExclusion.enabled = enable;
    if (enable && rect) std::memcpy(presentExclusion.rect, rect, sizeof presentExclusion.rect);
}

void KDrawShell::SetLargeScreen(int large) { largeScreen = large; }
KImageCache* KDrawShell::GetImageCache() { return &imageCache; }
void KDrawShell::Reserved163() {}

// --- Client settings ---
void KDrawShell::LoadCoolSettings() {
    // Reads the shared Cool settings first, then the light glow settings.
    ReadCoolSettings();
    lightGlow.LoadSettings();
}

// These forward to the spark table and to the file-level brightness in ClientSettings, so every
// shell shares one brightness value.
DWORD KDrawShell::GetSparkColor(int sparkId) { return sparks.GetColor(sparkId); }
void KDrawShell::ReleaseSparks() { sparks.Release(); }
void KDrawShell::SetSceneBright(float value) { SetSceneBrightness(value); }
float KDrawShell::GetSceneBright() { return GetSceneBrightness(); }
