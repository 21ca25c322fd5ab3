// Start-up through the exported factory on the software device: log lines,
// states, the cleared frame, and each failure's message box and result.
#include <gtest/gtest.h>

#include "DrawShellFixture.h"
#include "lumiva/basrel/KStringMap.h"
#include "d3d9/Control.h"
#include "scene/KModelManager.h"
#include "shellcore/D3DDevice.h"
#include "shell/LoggedPartCalls.h"
#include "support/CallLogFixture.h"
#include "shellcore/ShellGlobals.h"
#include "win32/Control.h"

namespace shell_test {
namespace {

using lumiva::d3d9::Image;

// Starts draw shells through the module's factory on the software Direct3D device and checks what
// a good start leaves behind. That covers the log lines in order, the default render, stage and
// sampler states, a white back buffer with identity gamma, and the calls made to the shell's
// parts. Table tests script one failure per case, from a missing Direct3D to failed creations.
// Each checks that Create or CreateWindowed returns false, logs its reason and shows the expected
// message box or none. StartCase puts the module and both fakes back to their load state between
// cases, so no case's shell or scripting carries into the next. Later tests cover a missing main
// window, windowed creation with later mode changes and resizes, and AttachDevice.
class DrawShellStartup : public WithCallLog<DrawShellTest> {
protected:
    // The module and the platform as at load, for the next case of a table.
    void StartCase() {
        ResetShellForTests();
        lumiva::d3d9::ResetForTests();
        lumiva::win32::ResetForTests();
        // Message boxes are still recorded; only their log output is dropped.
        lumiva::win32::SetMessageBoxLog([](const std::string&) {});
    }
};

TEST_F(DrawShellStartup, FactoryMakesTheShellTheModuleShell) {
    KDrawShell* shell = MakeShell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(g_pDrawShell, shell);
    EXPECT_FALSE(shell->HasDevice());
    // Before any device, the camera sits at the far end of its 2200 to 4500 range with zoom 1.0
    // and the orthographic projection mode.
    EXPECT_EQ(shell->cameraDistance, 4500.0f);
    EXPECT_EQ(shell->cameraDistanceMin, 2200.0f);
    EXPECT_EQ(shell->zoom, 1.0f);
    EXPECT_EQ(shell->lastFrameInterval, 10u);
    EXPECT_EQ(shell->GetClientFlag(), 1);
    EXPECT_EQ(shell->dynamicVertexBufferSize, 256000u);
    EXPECT_EQ(shell->globalAlpha, 1.0f);
    EXPECT_EQ(g_ProjectionMode, 1);
    ReleaseShell();
    EXPECT_EQ(g_pDrawShell, nullptr);
}

TEST_F(DrawShellStartup, LogsEachStepInOrder) {
    MakeCreatedShell();
    // A good Create runs enumeration, then reset, then restore, then init.
    EXPECT_TRUE(InOrder(RenderLines(), {"[D3DRender]g_D3DShell create ok!", "[D3DRender]Device reset ok!",
                                        "[D3DRender]RestoreDeviceObjects ok!", "[D3DRender]InitDeviceObjects ok!"}));
    EXPECT_TRUE(lumiva::win32::RecordedMessageBoxes().empty());
}

TEST_F(DrawShellStartup, LeavesTheDefaultStates) {
    KDrawShell* shell = MakeCreatedShell();
    IDirect3DDevice9* device = shell->GetDevice();
    ASSERT_NE(device, nullptr);
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } renderStates[] = {
        {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_LIGHTING, FALSE},
        {D3DRS_CLIPPLANEENABLE, 0},
        {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
        {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_AMBIENT, 0},
        {D3DRS_ZENABLE, FALSE},
        {D3DRS_ZWRITEENABLE, FALSE},
    };
    for (const auto& c : renderStates) {
        // The sentinel makes a getter that writes nothing fail the check.
        DWORD value = 0xDEADBEEF;
        device->GetRenderState(c.state, &value);
        EXPECT_EQ(value, c.value) << "render state " << c.state;
    }
    const struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE state;
        DWORD value;
    } stageStates[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
        {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {0, D3DTSS_TEXCOORDINDEX, 0},         {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
        {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    };
    for (const auto& c : stageStates) {
        DWORD value = 0xDEADBEEF;
        device->GetTextureStageState(c.stage, c.state, &value);
        EXPECT_EQ(value, c.value) << "stage " << c.stage << " state " << c.state;
    }
    const struct {
        D3DSAMPLERSTATETYPE state;
        DWORD value;
    } samplerStates[] = {
        {D3DSAMP_MINFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MIPFILTER, D3DTEXF_NONE}};
    for (const auto& c : samplerStates) {
        DWORD value = 0xDEADBEEF;
        device->GetSamplerState(0, c.state, &value);
        EXPECT_EQ(value, c.value) << "sampler state " << c.state;
    }
    BOOL lightOn = TRUE;
    device->GetLightEnable(0, &lightOn);
    EXPECT_FALSE(lightOn);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    // The viewport covers the whole 800x600 back buffer.
    EXPECT_EQ(viewport.Width, 800u);
    EXPECT_EQ(viewport.Height, 600u);
}

TEST_F(DrawShellStartup, ClearsTheBackBufferToWhiteWithIdentityGamma) {
    KDrawShell* shell = MakeCreatedShell();
    ASSERT_NE(shell->backBufferSurface, nullptr);
    const Image image = lumiva::d3d9::SurfaceImage(shell->backBufferSurface);
    ASSERT_EQ(image.width, 800u);
    ASSERT_EQ(image.height, 600u);
    EXPECT_EQ(image.At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(image.At(799, 599), 0xFFFFFFFFu);
    D3DGAMMARAMP ramp{};
    shell->GetDevice()->GetGammaRamp(0, &ramp);
    // An identity ramp has entry i equal to i * 256.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(ramp.green[i], i * 256) << i;
    // Create starts GDI+, and the session stays active until Release.
    EXPECT_TRUE(GdiplusSessionActive());
}

TEST_F(DrawShellStartup, RunsTheDeviceObjectProtocolOnItsParts) {
    logged::CallLog().clear();
    KDrawShell* shell = MakeCreatedShell();
    const std::vector<std::string>& calls = logged::CallLog();
    // The texture manager is initialised before the ribbon buffers, then come its restore, a
    // texture load, and the debug mesh set last.
    EXPECT_TRUE(InOrder(
        calls, {"TextureManager::Init", "RecreateRibbonBuffers", "TextureManager::RestoreDeviceObjects",
                "TextureManager::LoadTexture", "KDebugMeshSet::SetDevice"}));
    EXPECT_EQ(g_pModelManager->device, shell->GetDevice());
    ASSERT_NE(shell->composeTextureSmall, nullptr);
    EXPECT_NE(shell->lightGlow.target, nullptr);
    EXPECT_NE(shell->lightGlow.sprite, nullptr);
    D3DSURFACE_DESC desc{};
    // The large composition texture is 256 wide, A4R4G4B4, in the managed pool, so it survives
    // resets.
    shell->composeTextureLarge->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // Create also fills the place map target record.
    EXPECT_STREQ(g_PlaceMapTarget.fileName, "_*PlaceMapTarget*_");
    EXPECT_EQ(g_PlaceMapTarget.imageType, 2);
    EXPECT_EQ(g_PlaceMapTarget.pointB[0], 127);
}

// Describes one scripted start-up failure: what it breaks, the log line expected and the string
// number of the shell's box.
struct FailureCase {
    const char* what;
    void (*arrange)();
    const char* logLine;  // null: nothing logged for it
    int text;             // string-table text of the message box, 0 for none
};

void NoDirect3D() { lumiva::d3d9::SetDirect3DCreateFails(true); }
void NoHalDevice() {
    auto adapter = lumiva::d3d9::DefaultAdapter();
    // Without a HAL only REF would remain, and reference devices are never chosen, so no device is
    // found.
    adapter.hasHal = false;
    lumiva::d3d9::SetAdapters({adapter});
}
void NoModeOfTheScreenSize() {
    auto adapter = lumiva::d3d9::DefaultAdapter();
    // Neither mode is 800x600, the size Create is asked for.
    adapter.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
    lumiva::d3d9::SetAdapters({adapter});
}
void DeviceRefused() { lumiva::d3d9::SetCreateDeviceResult(D3DERR_NOTAVAILABLE); }

TEST_F(DrawShellStartup, EachFailureReportsAndReturnsFalse) {
    // The no-Direct3D case shows no box, hence text 0. Each other case shows its own string, with
    // caption 44 and no owner window.
    const FailureCase cases[] = {
        {"no Direct3D", NoDirect3D, "[D3DRender]g_D3DShell create failed: no Direct3D or no adapter!", 0},
        {"no HAL device", NoHalDevice, "[D3DRender]Can't find any d3d devices to use!", 25},
        {"no display mode", NoModeOfTheScreenSize, "[D3DRender]Can't find an appropriate display mode!", 26},
        {"device refused", DeviceRefused, "[D3DRender]Couldn't create D3D Device!", 27},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        StartCase();
        // Drops the lines logged so far, so InOrder sees only this case's lines.
        TakeLog();
        c.arrange();
        KDrawShell* shell = MakeShell();
        EXPECT_FALSE(shell->Create(800, 600, 0, 0, 0));
        const std::vector<std::string> lines = RenderLines();
        const auto boxes = lumiva::win32::RecordedMessageBoxes();
        if (c.logLine) {
            EXPECT_TRUE(InOrder(lines, {c.logLine}));
        }
        // A case with text 0 expects no box at all, so the remaining checks do not apply.
        if (!c.text) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        // The device wrapper may report its own cause first; the shell's box comes last.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().owner, nullptr);
        EXPECT_EQ(boxes.back().text, g_cStringMap.GetString(c.text));
        EXPECT_EQ(boxes.back().caption, g_cStringMap.GetString(44));
        // The device and Direct3D are gone again.
        EXPECT_FALSE(shell->HasDevice());
        // A failed Create leaves no live device in the fake.
        EXPECT_EQ(lumiva::d3d9::LiveDeviceCount(), 0u);
    }
}

// The host that forgot g_SetMainHWnd learns it from the log, and a second
// Create once the window is set succeeds on the same shell.
TEST_F(DrawShellStartup, NoMainWindowFailsWithItsReasonAndCanBeMended) {
    KDrawShell* shell = MakeShell(false);
    EXPECT_FALSE(shell->Create(800, 600, 0, 0, 0));
    const std::vector<std::string> lines = RenderLines();
    EXPECT_TRUE(InOrder(lines, {"[D3DRender]g_D3DShell create ok!",
                                "[D3DRender]No main window: call g_SetMainHWnd before Create!"}));
    // The main-window check falls after enumeration and before the device reset.
    EXPECT_FALSE(InOrder(lines, {"[D3DRender]Device reset ok!"}));
    // This failure is reported only in the log.
    EXPECT_TRUE(lumiva::win32::RecordedMessageBoxes().empty());
    EXPECT_FALSE(shell->HasDevice());

    HWND window = CreateWindowExA(0, "LumivaTest", "Lumiva", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    g_SetMainHWnd(window);
    // The same shell succeeds once the window is set; nothing left from the first try blocks the
    // second.
    EXPECT_TRUE(shell->Create(800, 600, 0, 0, 0));
    EXPECT_TRUE(shell->HasDevice());
    EXPECT_TRUE(InOrder(RenderLines(), {"[D3DRender]g_D3DShell create ok!", "[D3DRender]InitDeviceObjects ok!"}));
    ReleaseShell();
    DestroyWindow(window);
}

TEST_F(DrawShellStartup, CompositionTextureFailureFailsCreate) {
    KDrawShell* shell = MakeShell();
    // The device's own creations come first; fail every one after them.
    lumiva::d3d9::FailCreationAt(1, D3DERR_OUTOFVIDEOMEMORY, 1000);
    EXPECT_FALSE(shell->Create(800, 600, 0, 0, 0));
    // No composition texture is kept after the failed restore.
    EXPECT_EQ(shell->composeTextureSmall, nullptr);
    const std::vector<std::string> lines = RenderLines();
    // The device reset passes, and the restore is the step that fails.
    EXPECT_TRUE(InOrder(lines, {"[D3DRender]Device reset ok!", "[D3DRender]RestoreDeviceObjects failed!"}));
    EXPECT_FALSE(InOrder(lines, {"[D3DRender]RestoreDeviceObjects ok!"}));
}

// Failing every creation from the nth on: the first n that lets the
// restore through stops Create inside InitDeviceObjects, which says so.
TEST_F(DrawShellStartup, InitDeviceObjectsFailureIsLogged) {
    // Bounds the search, so a change that never lets the restore through fails instead of looping.
    constexpr UINT kMostCreationsTried = 64;
    bool reachedInit = false;
    for (UINT n = 1; n <= kMostCreationsTried && !reachedInit; ++n) {
        SCOPED_TRACE(n);
        StartCase();
        KDrawShell* shell = MakeShell();
        TakeLog();
        // Creation fails from the nth one on, for up to 1000 creations.
        lumiva::d3d9::FailCreationAt(n, D3DERR_OUTOFVIDEOMEMORY, 1000);
        EXPECT_FALSE(shell->Create(800, 600, 0, 0, 0));
        const std::vector<std::string> lines = RenderLines();
        // The first n whose failures begin after the restore ends the loop. That case must then
        // show init logging its own failure.
        reachedInit = InOrder(lines, {"[D3DRender]RestoreDeviceObjects ok!"});
        if (reachedInit) {
            EXPECT_TRUE(InOrder(lines, {"[D3DRender]InitDeviceObjects failed!"}));
        }
    }
    // Some n up to 64 must have got past the restore.
    EXPECT_TRUE(reachedInit);
}

struct WindowedFailureCase {
    const char* what;
    void (*arrange)();
    bool withWindow;
    const char* logLine;
};

void NothingToArrange() {}
// Only the next reset fails.
void ResetRefused() { lumiva::d3d9::FailNextReset(); }
void EveryShellCreationFails() { lumiva::d3d9::FailCreationAt(1, D3DERR_OUTOFVIDEOMEMORY, 1000); }

// Each way CreateWindowed fails names its reason and shows no message box.
TEST_F(DrawShellStartup, EachWindowedFailureLogsItsReason) {
    const WindowedFailureCase cases[] = {
        {"no Direct3D", NoDirect3D, true, "[D3DRender]g_D3DShell create failed: no Direct3D or no adapter!"},
        {"no window", NothingToArrange, false, "[D3DRender]No window given to CreateWindowed!"},
        {"device refused", DeviceRefused, true, "[D3DRender]Couldn't create D3D Device!"},
        {"reset refused", ResetRefused, true, "[D3DRender]Device reset failed!"},
        {"device objects", EveryShellCreationFails, true, "[D3DRender]RestoreDeviceObjects failed!"},
    };
    for (const WindowedFailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        StartCase();
        KDrawShell* shell = MakeShell();
        // The no-window case passes a null window instead of the fixture's window.
        HWND window = c.withWindow ? m_window : nullptr;
        TakeLog();
        c.arrange();
        EXPECT_FALSE(shell->CreateWindowed(640, 480, window));
        const std::vector<std::string> lines = RenderLines();
        EXPECT_TRUE(InOrder(lines, {c.logLine})) << (lines.empty() ? "" : lines.back());
        // No case reaches init.
        EXPECT_FALSE(InOrder(lines, {"[D3DRender]InitDeviceObjects ok!"}));
        EXPECT_TRUE(lumiva::win32::RecordedMessageBoxes().empty());
    }
}

TEST_F(DrawShellStartup, ReadsDebugSwitchAndSceneBrightness) {
    // Create reads both files.
    WriteDataFile("config.ini", "[Client]\nShowDebugInfo=1\n");
    WriteDataFile("settings/game.ini", "[scale]\nscenebright=0.3\n");
    KDrawShell* shell = MakeCreatedShell();
    EXPECT_EQ(g_ShowDebugInfo, 1);
    EXPECT_FLOAT_EQ(shell->GetSceneBright(), 0.3f);
}

TEST_F(DrawShellStartup, WindowedCreateFillsWhatModeChangesRead) {
    KDrawShell* shell = MakeShell();
    ASSERT_TRUE(shell->CreateWindowed(640, 480, m_window));
    EXPECT_TRUE(InOrder(RenderLines(), {"[D3DRender]g_D3DShell create ok!", "[D3DRender]Device reset ok!",
                                        "[D3DRender]RestoreDeviceObjects ok!", "[D3DRender]InitDeviceObjects ok!"}));
    // CreateWindowed keeps its own present parameters at the requested width with immediate
    // presentation, and records the adapter mode as X8R8G8B8.
    EXPECT_EQ(shell->windowedPresentParams.BackBufferWidth, 640u);
    EXPECT_EQ(shell->windowedPresentParams.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(shell->adapterMode.Format, D3DFMT_X8R8G8B8);
    ASSERT_NE(g_D3DDevice.deviceInfo, nullptr);
    // The cache's default-pool pictures must go before a reset.
    ASSERT_EQ(shell->InvalidateDeviceObjects(), 0);
    // A later mode change finds its mode through what CreateWindowed chose.
    EXPECT_TRUE(shell->ChangeDisplayMode(800, 600, 0, 0));
    // The reset put the new width into the device wrapper's present parameters.
    EXPECT_EQ(g_D3DDevice.presentParams.BackBufferWidth, 800u);
}

TEST_F(DrawShellStartup, ResizeBackBufferReportsTheReset) {
    KDrawShell* shell = MakeShell();
    ASSERT_TRUE(shell->CreateWindowed(640, 480, m_window));
    // The cache's default-pool pictures must go before a reset.
    ASSERT_EQ(shell->InvalidateDeviceObjects(), 0);
    // The resize resets the device with a 320x240 back buffer, read back from the device below.
    EXPECT_TRUE(shell->ResizeBackBuffer(320, 240, nullptr));
    D3DSURFACE_DESC desc{};
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(shell->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    back->GetDesc(&desc);
    back->Release();
    EXPECT_EQ(desc.Width, 320u);
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DEVICELOST);
    // A lost device refuses the resize but is not released.
    EXPECT_FALSE(shell->ResizeBackBuffer(400, 300, nullptr));
    EXPECT_TRUE(shell->HasDevice());
}

TEST_F(DrawShellStartup, AttachDeviceAdoptsAndInitialises) {
    KDrawShell* shell = MakeCreatedShell();
    IDirect3DDevice9* device = shell->GetDevice();
    device->AddRef();
    TakeLog();
    // A null device is ignored and the current one is kept.
    shell->AttachDevice(nullptr);
    EXPECT_EQ(shell->GetDevice(), device);
    // Attaching the same device again runs InitDeviceObjects once more.
    shell->AttachDevice(device);
    EXPECT_EQ(shell->GetDevice(), device);
    EXPECT_TRUE(InOrder(RenderLines(), {"[D3DRender]InitDeviceObjects ok!"}));
}

}  // namespace
}  // namespace shell_test
