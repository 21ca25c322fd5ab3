// Projection, the shell's options and the zoom steps.
#include <algorithm>
#include <cmath>

#include "basrel/HostIntegers.h"

#include "shellcore/D3DDevice.h"
#include "shellcore/D3DShell.h"
#include "shell/KDrawShell.h"
#include "shellcore/ShellGlobals.h"

namespace {

// Each zoom option moves the camera by this fraction of the range between minimum and maximum
// distance.
constexpr float kZoomStep = 0.1f;
// The zoom percent is this value divided by cameraDistance. For example, a distance of 4500 gives
// 100.
constexpr float kZoomPercentScale = 450000.0f;

}  // namespace

// The orthographic volume is always 800×600, whatever the screen size. The perspective aspect uses
// an integer quotient: 800/600 and 1024/768 both give 1, which is then multiplied by
// kAspectFactor. A height of 0 also gives 1.
void KDrawShell::SetProjection() {
    if (g_ProjectionMode == 1) {
        D3DXMatrixOrthoLH(&projectionMatrix, 800.0f, 600.0f, kNearPlane, kFarPlane);
        projectionKind = 1;
    } else {
        const int quotient = g_ScreenHeight > 0 ? g_ScreenWidth / g_ScreenHeight : 1;
        const float aspect = static_cast<float>(quotient) * kAspectFactor;
        D3DXMatrixPerspectiveFovLH(&projectionMatrix, kPerspectiveFovY, aspect, kNearPlane, kFarPlane);
        projectionKind = 2;
    }
    // The matrix is kept even with no device, for the next frame to use.
    if (IDirect3DDevice9* device = g_D3DDevice.device) device->SetTransform(D3DTS_PROJECTION, &projectionMatrix);
}

// Only the low byte of value is used.
void KDrawShell::SetOption(int option, DWORD value) {
    const uint8_t byte = static_cast<uint8_t>(value);
    const float range = cameraDistanceMax - cameraDistanceMin;
    switch (option) {
        case 0:
            lightGridEnabled = byte;
            lightGlow.gridFlag = byte;
            break;
        case 1: {
            const int mode = byte ? 2 : 1;
            // 1 is orthographic and 2 is perspective; asking for the current mode changes nothing.
            // While the ramp is disabled (state -1, set by option 7), the ramp value jumps
            // straight to the new mode's end. State 0 starts the frame-delayed ramp in
            // AdvanceCameraRamp.
            if (mode == g_ProjectionMode) break;
            if (g_ProjectionRampState == -1)
                g_ProjectionRamp = mode == 2 ? kProjectionRampPerspective : kProjectionRampOrtho;
            g_ProjectionRampState = 0;
            g_ProjectionMode = mode;
            SetProjection();
            break;
        }
        case 2:
            screenTargetEnabled = byte;
            if (byte)
                CreateScreenTarget(g_ScreenWidth, g_ScreenHeight);
            else
                ReleaseScreenTarget();
            break;
        case 3: {
            // The byte maps linearly across the distance range: 0 gives the minimum, 255 the
            // maximum, and 128 about the midpoint.
            const float fraction = std::clamp(static_cast<float>(byte) / 255.0f, 0.0f, 1.0f);
            cameraDistance = range * fraction + cameraDistanceMin;
            break;
        }
        case 4:
        case 5: {
            // Option 4 adds kZoomStep and option 5 subtracts it. The result is clamped to 0 and to
            // the free-camera limit or the stored zoom. For example, min 100, max 1100 and
            // distance 600 give fraction 0.5; option 4 makes it 0.6, so distance 700 if the cap
            // allows.
            float fraction = (cameraDistance - cameraDistanceMin) / range + (option == 4 ? kZoomStep : -kZoomStep);
            fraction = std::max(fraction, 0.0f);
            fraction = std::min(fraction, g_FreeCamera ? g_FreeCameraZoomLimit : zoom);
            cameraDistance = range * fraction + cameraDistanceMin;
            break;
        }
        case 7:
            // A nonzero byte disables the ramp. Zero re-enables it only if it was disabled, so a
            // ramp already running is left alone.
            if (byte)
                g_ProjectionRampState = -1;
            else if (g_ProjectionRampState == -1)
                g_ProjectionRampState = 0;
            break;
        case 8:
            lightGlow.glowOn = byte;
            // Switching the glow on renders and draws it once straight away.
            if (byte) {
                lightGlow.Render();
                lightGlow.Draw();
            }
            break;
        default:
            break;
    }
}

// A zoom or factor that is no number, or one that puts the camera at an
// infinite distance, leaves the camera where it is.
void KDrawShell::SetZoom(float value) {
    if (!std::isfinite((cameraDistanceMax - cameraDistanceMin) * value)) return;
    // On a large screen without the free camera, zoom is capped at 1, which is the maximum
    // distance.
    if (largeScreen && !g_FreeCamera && value > 1.0f) value = 1.0f;
    zoom = value;
    cameraDistance = (cameraDistanceMax - cameraDistanceMin) * value + cameraDistanceMin;
}

int KDrawShell::GetZoomPercent(int given, int* out) {
    // A nonzero given value is returned unchanged, and out is not written.
    if (given) return given;
    const int percent = host_int::Truncate(kZoomPercentScale / cameraDistance);
    if (out) *out = percent;
    return percent;
}

void KDrawShell::SetFreeCamera(BYTE on) { g_FreeCamera = on != 0; }

void KDrawShell::SetFreeCameraZoomLimit(float limit) { g_FreeCameraZoomLimit = limit; }

void KDrawShell::SetZoomFactor(float factor) {
    if (!std::isfinite((cameraDistanceMax - cameraDistanceMin) * factor)) return;
    // Unlike SetZoom, the factor is neither stored in zoom nor capped for large screens.
    cameraDistance = cameraDistanceMin + (cameraDistanceMax - cameraDistanceMin) * factor;
}
