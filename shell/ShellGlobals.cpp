/*
 * Holds the shell's process-wide state: the one draw shell, which ShellServices hands out through
 * its services interface (null until a shell is set), and the projection, camera, frame-time,
 * format, brightness and place-map globals with their starting values. ResetShellForTests puts
 * every one of them back and tears down the shell's helpers in a fixed order, ending with
 * Direct3D.
 */
#include "shellcore/ShellGlobals.h"

#include "scene/KModelManager.h"
#include "scene/NodeRegistration.h"
#include "shellcore/ClientSettings.h"
#include "shellcore/D3DShellStartup.h"
#include "shellcore/DamagedFileNames.h"
#include "shell/FrameState.h"
#include "shell/KDrawShell.h"
#include "shell/LoggedPartCalls.h"
#include "textures/TextureManager.h"

KDrawShell* g_pDrawShell = nullptr;

KShellServices* ShellServices() { return g_pDrawShell; }
int g_ProjectionMode = 1;
float g_ProjectionRamp = kProjectionRampOrtho;
int g_ProjectionRampState = -1;
float g_FreeCameraZoomLimit = 5.0f;
bool g_FreeCamera = false;
DWORD g_FrameTime = 0;
D3DFORMAT g_SixteenBitFormat = D3DFMT_R5G6B5;
DWORD g_ReservedValue = 0;
bool g_ReservedFlag = false;
int g_BrightnessLevel = 60;
KPlaceMapTarget g_PlaceMapTarget{};

// The values assigned here must match the definitions above, so a test after a reset sees the same
// state as a fresh process.
void ResetShellForTests() {
    // Models and meshes give their buffers and textures back while the device stands.
    ResetModelManagerForTests();
    if (g_pTextureManager) g_pTextureManager->ForgetDamagedFiles();
    RefusedHandles().Clear();
    delete g_pDrawShell;
    g_pDrawShell = nullptr;
    g_ProjectionMode = 1;
    g_ProjectionRamp = kProjectionRampOrtho;
    g_ProjectionRampState = -1;
    g_FreeCameraZoomLimit = 5.0f;
    g_FreeCamera = false;
    g_FrameTime = 0;
    g_SixteenBitFormat = D3DFMT_R5G6B5;
    g_ReservedValue = 0;
    g_ReservedFlag = false;
    g_BrightnessLevel = 60;
    g_PlaceMapTarget = KPlaceMapTarget{};
    StopGdiplusSession();
    ResetFrameStateForTests();
    ResetClientSettings();
    logged::ResetForTests();
    ResetNodeRegistrationForTests();
    ResetDirect3DForTests();
}
