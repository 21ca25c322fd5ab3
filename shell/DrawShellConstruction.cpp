// The shell's construction defaults and its destruction.
#include <cstring>

#include "lumiva/basrel/HostGlobals.h"
#include "shellcore/ComRelease.h"
#include "shellcore/D3DShell.h"
#include "shell/KDrawShell.h"
#include "shellcore/ShellGlobals.h"

// Registers itself as g_pDrawShell, reads the UI scale from Config.ini and loads the spark table
// from the UI settings file during construction.
KDrawShell::KDrawShell()
    : uiScale(1.0f),
      hostCallback(nullptr),
      extraResource(nullptr),
      largeScreen(0),
      zoom(1.0f),
      savedGammaRamp{},
      projectionKind(0),
      imageCache(this),
      deviceLost(0),
      screenOffset{0, 0},
      composeTextureSmall(nullptr),
      composeTextureLarge(nullptr),
      viewMatrix{},
      inverseViewMatrix{},
      projectionMatrix{},
      cameraPosition{},
      viewOrigin{},
      lightGridEnabled(0),
      viewCentre{},
      pendingViewCentre{},
      clientFlag(1),
      screenTargetEnabled(0),
      screenTarget(nullptr),
      lastFrameInterval(10),
      frameTimeSum(0),
      windowedPresentParams{},
      worldOffsetSet(0),
      worldOffset{},
      cameraDistance(kCameraDistanceMax),
      cameraDistanceMax(kCameraDistanceMax),
      cameraDistanceMin(kCameraDistanceMin),
      presentExclusion{},
      adapterMode{},
      occlusionSamples{},
      extraSurface(nullptr),
      backBufferSurface(nullptr),
      backRefresh(0),
      imageLoadThrottle(0),
      lastFrameCounter(0),
      frameCounter(0),
      offscreenSurface(nullptr),
      globalAlpha(1.0f),
      clearColour(0),
      surfaceTexture(nullptr),
      viewport{},
      dynamicVertexBuffer(nullptr),
      dynamicVertexBufferSize(kDynamicVertexBufferSize),
      dynamicWritePosition(0),
      quadTable{},
      quadTableReady(0),
      textImageHandler(nullptr),
      textServices(*this) {
    // Every construction sets g_ProjectionMode back to 1.
    g_ProjectionMode = 1;
    // The most recently constructed shell becomes the global one.
    g_pDrawShell = this;
    uiScale = ReadUiScale();
    sparks.Load();
    // The main window handle is kept for message boxes such as the one CreateScreenTarget shows.
    g_MainWindow = g_GetMainHWnd();
}

// Releases the spark table, the fonts, the frame times and the device resources the shell holds,
// including each target record's resource.
KDrawShell::~KDrawShell() {
    ReleaseSparks();
    ReleaseAndNull(offscreenSurface);
    ReleaseAndNull(surfaceTexture);
    // The global is cleared only when it still points to this shell, so destroying an older shell
    // leaves a newer one registered.
    if (g_pDrawShell == this) g_pDrawShell = nullptr;
    fonts.ReleaseAll();
    frameTimes.clear();
    frameTimeSum = 0;
    ReleaseAndNull(screenTarget);
    ReleaseOffscreenView();
    ReleaseAndNull(extraResource);
    ReleaseAndNull(backBufferSurface);
    ReleaseAndNull(extraSurface);
    ReleaseQuadTable();
    // Whatever a shell deleted without Release still holds.
    ReleaseDynamicVertexBuffer();
    ReleaseAndNull(composeTextureSmall);
    ReleaseAndNull(composeTextureLarge);
    for (KTargetRecord& record : targetRecords) ReleaseAndNull(record.resource);
}

void KDrawShell::ReleaseDynamicVertexBuffer() {
    ReleaseAndNull(dynamicVertexBuffer);
    // Writes restart at the beginning of whatever buffer is created next.
    dynamicWritePosition = 0;
}

void KDrawShell::ReleaseQuadTable() {
    for (IDirect3DVertexBuffer9*& entry : quadTable) ReleaseAndNull(entry);
    // Cleared so that IsQuadTableReady reports 0 once the entries are gone.
    quadTableReady = 0;
}
