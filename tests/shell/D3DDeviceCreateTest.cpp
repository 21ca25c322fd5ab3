// Device creation on the software device under the video policy: start-up
// reports, the states left on the device, the policy values and files.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "ShellTestSupport.h"
#include "lumiva/basrel/HostGlobals.h"
#include "lumiva/basrel/KStringMap.h"
#include "d3d9/Control.h"
#include "shellcore/D3DDevice.h"
#include "shellcore/D3DShell.h"
#include "shellcore/D3DShellStartup.h"
#include "shellcore/VideoPolicy.h"
#include "win32/Control.h"

namespace {

namespace d3d = lumiva::d3d9;
namespace win = lumiva::win32;
using shell_test::IniSectionEntries;

// Fixture for full start-ups through CreateDirect3D. Each test gets a fresh top-level window
// registered as the main window, because creation needs one. TearDown releases Direct3D before
// destroying that window.
class D3DDeviceCreate : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        window = CreateWindowExA(0, "Lumiva", "Lumiva", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                 nullptr);
        // ASSERT_NE only ends SetUp, so a failed window creation also skips the test body.
        ASSERT_NE(window, nullptr);
        // Without this, CreateDirect3D fails with the "No main window" log line (see
        // StartUpFailuresBeforeAnyDevice).
        g_SetMainHWnd(window);
    }
    void TearDown() override {
        // This runs before DestroyWindow, so the device and shell are gone before the window they
        // were created for.
        ResetDirect3DForTests();
        DestroyWindow(window);
        ShellTest::TearDown();
    }
    // Copies the default adapter and replaces its description. strncpy writes at most size - 1
    // bytes, so a long description is cut short and the final byte of the default stays in place.
    static d3d::AdapterConfig Adapter(const char* description = "Test Adapter") {
        d3d::AdapterConfig a = d3d::DefaultAdapter();
        std::strncpy(a.identifier.Description, description, sizeof(a.identifier.Description) - 1);
        return a;
    }
    // Message boxes recorded by the win32 test layer since its last reset.
    std::vector<win::MessageBoxCall> Boxes() const { return win::RecordedMessageBoxes(); }
    // Looks up text n in the global string map, so expectations match whatever the map holds
    // rather than fixed wording.
    std::string Text(int n) { return g_cStringMap.GetString(n); }

    HWND window = nullptr;
};

TEST_F(D3DDeviceCreate, WindowedStartUpSucceedsAndLogs) {
    // On the default adapter, a windowed 800x600 start-up picks the HAL device, the first adapter
    // and an X8R8G8B8 mode.
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    EXPECT_EQ(TakeRenderLog(), std::vector<std::string>{"[D3DRender]g_D3DShell create ok!"});
    ASSERT_NE(g_D3DDevice.device, nullptr);
    EXPECT_EQ(g_D3DDevice.displayMode->Width, 800u);
    EXPECT_EQ(g_D3DDevice.displayMode->Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(g_D3DDevice.adapterInfo, &g_D3DShell.adapters[0]);
    EXPECT_EQ(g_D3DDevice.deviceInfo->DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(g_D3DDevice.presentParams.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(g_D3DDevice.presentParams.hDeviceWindow, window);
    EXPECT_EQ(g_D3DDevice.behaviorFlags,
              static_cast<DWORD>(D3DCREATE_MULTITHREADED | D3DCREATE_MIXED_VERTEXPROCESSING));
    EXPECT_TRUE(g_D3DDevice.depth32);
    // The default adapter reports 128 MiB: 128 << 20 = 134217728 bytes.
    EXPECT_EQ(g_D3DDevice.availableTextureMem, 128u << 20);
    EXPECT_TRUE(Boxes().empty());
    // One vs.1.1 skinning shader for each influence count (shader n for
    // n + 1), none beyond.
    std::set<IDirect3DVertexShader9*> shaders;
    // A null shader ends this iteration only, so the message names the failing index k.
    for (int k = 0; k < 4; ++k) {
        IDirect3DVertexShader9* shader = g_D3DDevice.GetSkinningShader(k);
        ASSERT_NE(shader, nullptr) << k;
        // The first GetFunction call with a null buffer only reports the byte size, and the second
        // fills a vector of size / 4 DWORD tokens. The first token is the shader version.
        UINT size = 0;
        EXPECT_EQ(shader->GetFunction(nullptr, &size), D3D_OK);
        std::vector<DWORD> tokens(size / sizeof(DWORD));
        ASSERT_EQ(shader->GetFunction(tokens.data(), &size), D3D_OK);
        EXPECT_EQ(tokens.front(), D3DVS_VERSION(1, 1));
        shaders.insert(shader);
    }
    // Four distinct pointers prove that no two influence counts share a shader.
    EXPECT_EQ(shaders.size(), 4u);
    // Indices outside 0..3 return null, so callers must range-check the influence count.
    EXPECT_EQ(g_D3DDevice.GetSkinningShader(-1), nullptr);
    EXPECT_EQ(g_D3DDevice.GetSkinningShader(4), nullptr);
    // The present-parameters log is written on creation and must match the formatter applied to
    // the parameters actually used.
    EXPECT_EQ(ReadDataFile("Logs/D3DPP.log"), FormatPresentParamsLog(g_D3DDevice.presentParams));
}

TEST_F(D3DDeviceCreate, SkinningShadersStayNullWithoutVertexShaders) {
    d3d::AdapterConfig a = Adapter();
    // Version 0.0 means no vertex shaders, so no skinning shaders are built, but creation still
    // succeeds.
    a.halCaps.VertexShaderVersion = D3DVS_VERSION(0, 0);
    d3d::SetAdapters({a});
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g_D3DDevice.GetSkinningShader(k), nullptr) << k;
}

TEST_F(D3DDeviceCreate, HolderCreateReadsTheDesktopAndStartsOver) {
    d3d::AdapterConfig a = Adapter();
    // The desktop mode comes from the adapter, not from the requested size: 1280x1024 in R5G6B5 is
    // copied into desktopMode as is.
    a.displayMode = D3DDISPLAYMODE{1280, 1024, 75, D3DFMT_R5G6B5};
    d3d::SetAdapters({a, d3d::DefaultAdapter(1)});
    ASSERT_TRUE(g_D3DShell.Create());
    EXPECT_EQ(g_D3DShell.desktopMode.Width, 1280u);
    EXPECT_EQ(g_D3DShell.desktopMode.Format, D3DFMT_R5G6B5);
    ASSERT_EQ(g_D3DShell.adapters.size(), 2u);
    EXPECT_EQ(g_D3DShell.adapters[1].Ordinal, 1u);
    // Takes an extra reference on the first Direct3D object so it outlives the second Create.
    IDirect3D9* first = g_D3DShell.d3d;
    first->AddRef();
    // Calling Create again starts over: the adapter list is rebuilt to two entries, not four.
    ASSERT_TRUE(g_D3DShell.Create());
    EXPECT_EQ(g_D3DShell.adapters.size(), 2u);
    // Release returns 0 here only if Create dropped its own reference to the first object, leaving
    // just the one taken above.
    EXPECT_EQ(first->Release(), 0u);  // the holder gave its reference back
    EXPECT_TRUE(d3d::OverReleases().empty());
}

TEST_F(D3DDeviceCreate, ReferenceOnlyMachineFindsNoDevice) {
    d3d::AdapterConfig a = Adapter();
    a.hasHal = false;
    d3d::SetAdapters({a});
    // The same refusal must happen windowed and full-screen. Both win32 recorders and the log are
    // reset on each pass so that each pass sees exactly one box.
    for (bool fullScreen : {false, true}) {
        win::ResetForTests();
        win::SetMessageBoxLog([](const std::string&) {});
        TakeLog();
        EXPECT_FALSE(CreateDirect3D(800, 600, fullScreen));
        EXPECT_EQ(TakeRenderLog(), (std::vector<std::string>{"[D3DRender]g_D3DShell create ok!",
                                                             "[D3DRender]Can't find any d3d devices to use!"}));
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        // No owner window is given to this box.
        EXPECT_EQ(boxes[0].owner, nullptr);
        EXPECT_EQ(boxes[0].text, Text(25));
        EXPECT_EQ(boxes[0].caption, Text(44));
        // On this failure the shell releases Direct3D and empties its adapter list, so a later
        // attempt starts clean.
        EXPECT_EQ(g_D3DShell.d3d, nullptr);
        EXPECT_TRUE(g_D3DShell.adapters.empty());
    }
}

// Three failures in start-up order, each one undone before the next: no Direct3D object, no main
// window, no matching full-screen mode.
TEST_F(D3DDeviceCreate, StartUpFailuresBeforeAnyDevice) {
    d3d::SetDirect3DCreateFails(true);
    EXPECT_FALSE(CreateDirect3D(800, 600, false));
    EXPECT_EQ(TakeRenderLog(),
              std::vector<std::string>{"[D3DRender]g_D3DShell create failed: no Direct3D or no adapter!"});
    d3d::SetDirect3DCreateFails(false);

    // A missing main window is only logged. No box appears, which the check below confirms.
    g_SetMainHWnd(nullptr);
    EXPECT_FALSE(CreateDirect3D(800, 600, false));
    EXPECT_EQ(TakeRenderLog(),
              (std::vector<std::string>{"[D3DRender]g_D3DShell create ok!",
                                        "[D3DRender]No main window: call g_SetMainHWnd before Create!"}));
    EXPECT_TRUE(Boxes().empty());
    g_SetMainHWnd(window);

    TakeLog();
    // No 700x500 full-screen mode exists, so mode matching fails with text 26 and Direct3D is
    // released.
    EXPECT_FALSE(CreateDirect3D(700, 500, true));
    EXPECT_EQ(TakeRenderLog(), (std::vector<std::string>{"[D3DRender]g_D3DShell create ok!",
                                                         "[D3DRender]Can't find an appropriate display mode!"}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, Text(26));
    EXPECT_EQ(g_D3DShell.d3d, nullptr);
}

// One refused CreateDevice gives two logs and two boxes. Text 2 comes from the device wrapper for
// out-of-video-memory, and text 27 is the general start-up failure.
TEST_F(D3DDeviceCreate, RefusedDeviceIsReportedTwice) {
    d3d::SetCreateDeviceResult(D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(CreateDirect3D(800, 600, false));
    EXPECT_EQ(TakeRenderLog(),
              (std::vector<std::string>{"[D3DRender]g_D3DShell create ok!", "[D3DRender]Warning: Device create failed.",
                                        "[D3DRender]Couldn't create D3D Device!"}));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, Text(2));
    EXPECT_EQ(boxes[1].text, Text(27));
    EXPECT_EQ(g_D3DShell.d3d, nullptr);
}

TEST_F(D3DDeviceCreate, FixedStatesAfterCreation) {
    // Recording is switched on before creation so that the SetRenderState calls made during
    // start-up are captured.
    d3d::EnableRecording(true);
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    IDirect3DDevice9* dev = g_D3DDevice.device;
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } renderStates[] = {
        {D3DRS_FOGVERTEXMODE, 0},
        {D3DRS_FOGTABLEMODE, 0},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_MULTISAMPLEANTIALIAS, FALSE},
        {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_ZENABLE, FALSE},
        {D3DRS_ZWRITEENABLE, FALSE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_DITHERENABLE, FALSE},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_COLORVERTEX, FALSE},
        {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_CLIPPING, FALSE},
        {D3DRS_LIGHTING, FALSE},
        {D3DRS_AMBIENT, 0xFFFFFFFF},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL},
    };
    // 0xDEADBEEF is written first so that a Get which leaves the value untouched fails the
    // comparison instead of passing by chance.
    for (const auto& s : renderStates) {
        DWORD value = 0xDEADBEEF;
        dev->GetRenderState(s.state, &value);
        EXPECT_EQ(value, s.value) << s.state;
    }
    // The first SetRenderState calls must come in the same order as the table. ASSERT_GE allows
    // more calls after them.
    const auto recorded = d3d::RecordedCallsNamed("SetRenderState");
    ASSERT_GE(recorded.size(), std::size(renderStates));
    for (size_t i = 0; i < std::size(renderStates); ++i)
        EXPECT_EQ(recorded[i].args.at(0), static_cast<uint64_t>(renderStates[i].state)) << i;

    const struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } stageStates[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {0, D3DTSS_TEXCOORDINDEX, 0},         {0, D3DTSS_TEXTURETRANSFORMFLAGS, 0},
        {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    };
    for (const auto& s : stageStates) {
        DWORD value = 0xDEADBEEF;
        dev->GetTextureStageState(s.stage, s.type, &value);
        EXPECT_EQ(value, s.value) << s.stage << "/" << s.type;
    }
    DWORD filter = 0;
    dev->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_POINT));
    dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
    EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_POINT));
    // Pointer value 1 is a sentinel. The test passes only if GetTexture overwrites it with null,
    // meaning stage 0 has no texture bound.
    IDirect3DBaseTexture9* texture = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    dev->GetTexture(0, &texture);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(D3DDeviceCreate, FirstRunPolicyAndConfigureFile) {
    // With no settings or configure files, the policy is built from the adapter and defaults, and
    // Logs/Configure.ini is written from it.
    d3d::SetAdapters({Adapter("NVIDIA GeForce4 Ti 4200 with TNT2 legacy")});
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    EXPECT_EQ(g_VideoPolicy.VideoCardType, 3);
    // The default 128 MiB of texture memory gives VideoMemory 128.
    EXPECT_EQ(g_VideoPolicy.VideoMemory, 128);
    EXPECT_EQ(g_VideoPolicy.IsDesktop32BitColor, 1);
    EXPECT_EQ(g_VideoPolicy.Billboard_High, 40);
    EXPECT_EQ(g_VideoPolicy.Billboard_Low, 20);
    EXPECT_EQ(g_VideoPolicy.Force32BitScene, 0);
    EXPECT_EQ(g_VideoPolicy.AnimationDelay, 500);
    EXPECT_EQ(g_VideoPolicy.BackRefresh, 0);
    EXPECT_EQ(g_VideoPolicy.RenderTargetAlpha, 1);
    EXPECT_EQ(g_VideoPolicy.Reserved, 0);
    EXPECT_EQ(g_RenderTextureFormat, D3DFMT_A4R4G4B4);
    EXPECT_EQ(g_PictureTextureFormat, D3DFMT_R5G6B5);
    // With no policy file, the 128 tier defaults to 20971520 (20 MiB) as threshold and 41943040
    // (40 MiB) as target.
    EXPECT_EQ(g_TexMemThreshold, 20971520u);
    EXPECT_EQ(g_TexMemTarget, 41943040u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"VideoCardType", "3"},  {"VideoMemory", "128"},   {"IsDesktop32BitColor", "1"}, {"Billboard_High", "40"},
        {"Billboard_Low", "20"}, {"Force32BitScene", "0"}, {"AnimationDelay", "500"}};
    // Only seven of the policy fields are written to the CONFIGURE section, in this order.
    EXPECT_EQ(IniSectionEntries(ReadDataFile("Logs/Configure.ini"), "CONFIGURE"), expected);
}

TEST_F(D3DDeviceCreate, BudgetTierFromTheAvailableTextureMemory) {
    // The policy file supplies BackRefresh and the per-tier keys "<MiB>_1" (threshold) and
    // "<MiB>_2" (target).
    WriteDataFile("settings/VideoPolicy.ini", "[VIDEO_POLICY]\nBackRefresh=24\n32_1=111\n32_2=222\n128_1=333\n");
    // 32 << 20 bytes gives VideoMemory 32, so the 32 tier reads 32_1 = 111 and 32_2 = 222.
    d3d::SetTotalTextureMemory(32u << 20);
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    EXPECT_EQ(g_VideoPolicy.VideoMemory, 32);
    EXPECT_EQ(g_VideoPolicy.BackRefresh, 24);
    EXPECT_EQ(g_TexMemThreshold, 111u);
    EXPECT_EQ(g_TexMemTarget, 222u);
    RestoreGammaAndReleaseDirect3D();

    // One byte below 236716032 still lands in the 128 tier. The threshold comes from 128_1 = 333,
    // and since the file has no 128_2 key the target falls back to 26214400 (25 MiB).
    d3d::SetTotalTextureMemory(236716031);
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    EXPECT_EQ(g_TexMemThreshold, 333u);
    EXPECT_EQ(g_TexMemTarget, 26214400u);
    RestoreGammaAndReleaseDirect3D();

    // At 236716032 bytes, the file's 128 tier keys no longer apply, and the test expects 12582912
    // (12 MiB) and 31457280 (30 MiB).
    d3d::SetTotalTextureMemory(236716032);
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    EXPECT_EQ(g_TexMemThreshold, 12582912u);
    EXPECT_EQ(g_TexMemTarget, 31457280u);
}

TEST_F(D3DDeviceCreate, ConfigureFileWithoutATunableIsMendedNotFatal) {
    // The file lacks VideoCardType, VideoMemory, IsDesktop32BitColor and AnimationDelay. The
    // values it does hold are kept, and the missing ones are filled in rather than failing
    // start-up.
    WriteDataFile("Logs/Configure.ini", "[CONFIGURE]\nBillboard_High=60\nBillboard_Low=25\nForce32BitScene=1\n");
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(g_VideoPolicy.Billboard_High, 60);
    EXPECT_EQ(g_VideoPolicy.Force32BitScene, 1);
    EXPECT_EQ(g_VideoPolicy.AnimationDelay, 500);
    const auto entries = IniSectionEntries(ReadDataFile("Logs/Configure.ini"), "CONFIGURE");
    // The rewritten section has all seven keys, with AnimationDelay last at its default of 500.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[6], (std::pair<std::string, std::string>{"AnimationDelay", "500"}));
}

TEST_F(D3DDeviceCreate, UnsavableConfigureFileFailsWithText14) {
    // A plain file named Logs prevents the folder from being created, so Configure.ini cannot be
    // saved.
    WriteDataFile("Logs", "not a folder");
    EXPECT_FALSE(CreateDirect3D(800, 600, false));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, Text(14));
    // Unlike the device-refusal box, this one is owned by the main window.
    EXPECT_EQ(boxes[0].owner, window);
    EXPECT_EQ(boxes[1].text, Text(27));
}

// Render-target texture formats are tried in the order A4R4G4B4, A8R8G8B8, R5G6B5, X8R8G8B8. Each
// row refuses some of them and states the texts shown and the formats chosen.
TEST_F(D3DDeviceCreate, RenderTargetFormatFallbacksWarn) {
    const struct {
        std::vector<D3DFORMAT> rejected;
        bool created;
        std::vector<int> texts;
        D3DFORMAT renderTarget;
        uint8_t alpha;
        D3DFORMAT picture;
    } cases[] = {
        {{D3DFMT_A4R4G4B4}, true, {}, D3DFMT_A8R8G8B8, 1, D3DFMT_R5G6B5},
        {{D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8}, true, {6}, D3DFMT_R5G6B5, 0, D3DFMT_R5G6B5},
        {{D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5}, true, {7}, D3DFMT_X8R8G8B8, 0, D3DFMT_X8R8G8B8},
        {{D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8},
         false,
         {8, 27},
         D3DFMT_A8R8G8B8,
         0,
         D3DFMT_X8R8G8B8},
        {{D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}, false, {9, 27}, D3DFMT_A4R4G4B4, 1, D3DFMT_X8R8G8B8},
    };
    // Each case starts from a released Direct3D and empty win32 recorders, so boxes and formats
    // from earlier cases do not leak in.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        ResetDirect3DForTests();
        win::ResetForTests();
        win::SetMessageBoxLog([](const std::string&) {});
        // The list is copied so the lambda can capture it by value and own it after this
        // iteration.
        const std::vector<D3DFORMAT> rejected = c.rejected;
        d3d::SetFormatCheck([rejected](UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                       D3DRESOURCETYPE resourceType, D3DFORMAT format) -> HRESULT {
            // Only render-target texture checks are refused. All other checks go to the default,
            // so the rest of start-up behaves normally.
            if (usage == D3DUSAGE_RENDERTARGET && resourceType == D3DRTYPE_TEXTURE &&
                std::find(rejected.begin(), rejected.end(), format) != rejected.end())
                return D3DERR_NOTAVAILABLE;
            return d3d::DefaultFormatCheck(adapter, type, adapterFormat, usage, resourceType, format);
        });
        // Example: in the second row, A4R4G4B4 and A8R8G8B8 are refused, so R5G6B5 is chosen,
        // RenderTargetAlpha drops to 0 and text 6 is shown. With all four refused, creation fails
        // with texts 8 and 27.
        EXPECT_EQ(CreateDirect3D(800, 600, false), c.created) << i;
        std::vector<std::string> texts;
        for (int t : c.texts) texts.push_back(Text(t));
        std::vector<std::string> shown;
        for (const auto& box : Boxes()) shown.push_back(box.text);
        EXPECT_EQ(shown, texts) << i;
        EXPECT_EQ(g_RenderTextureFormat, c.renderTarget) << i;
        EXPECT_EQ(g_VideoPolicy.RenderTargetAlpha, c.alpha) << i;
        EXPECT_EQ(g_PictureTextureFormat, c.picture) << i;
    }
}

// On an R5G6B5 desktop with both alpha render targets refused, the single warning is text 10, not
// the 32-bit desktop's text 6.
TEST_F(D3DDeviceCreate, SixteenBitDesktopUsesItsOwnTexts) {
    d3d::AdapterConfig a = Adapter();
    a.displayMode.Format = D3DFMT_R5G6B5;
    d3d::SetAdapters({a});
    d3d::RejectFormat(D3DFMT_A4R4G4B4);
    d3d::SetFormatCheck([](UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                           D3DRESOURCETYPE resourceType, D3DFORMAT format) -> HRESULT {
        if (usage == D3DUSAGE_RENDERTARGET && (format == D3DFMT_A4R4G4B4 || format == D3DFMT_A8R8G8B8))
            return D3DERR_NOTAVAILABLE;
        return d3d::DefaultFormatCheck(adapter, type, adapterFormat, usage, resourceType, format);
    });
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    EXPECT_EQ(g_D3DDevice.displayMode->Format, D3DFMT_R5G6B5);
    EXPECT_EQ(g_VideoPolicy.IsDesktop32BitColor, 0);
    // A 16-bit mode leaves depth32 false.
    EXPECT_FALSE(g_D3DDevice.depth32);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, Text(10));
}

TEST_F(D3DDeviceCreate, DesktopOfAnotherDepthIsRefused) {
    d3d::AdapterConfig a = Adapter();
    // A 24-bit R8G8B8 desktop is neither of the accepted depths. Text 5 is shown, owned by the
    // main window, then text 27.
    a.displayMode.Format = D3DFMT_R8G8B8;
    d3d::SetAdapters({a});
    EXPECT_FALSE(CreateDirect3D(800, 600, true));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, Text(5));
    EXPECT_EQ(boxes[0].owner, window);
    EXPECT_EQ(boxes[1].text, Text(27));
}

TEST_F(D3DDeviceCreate, FormatChecksUseTheChosenAdapter) {
    d3d::AdapterConfig first = Adapter("First");
    // The first adapter has no HAL, so the second one (ordinal 1) must be chosen.
    first.hasHal = false;
    d3d::AdapterConfig second = d3d::DefaultAdapter(1);
    std::vector<std::pair<UINT, D3DDEVTYPE>> asked;
    d3d::SetAdapters({first, second});
    d3d::SetFormatCheck([&asked](UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                 D3DRESOURCETYPE resourceType, D3DFORMAT format) -> HRESULT {
        asked.emplace_back(adapter, type);
        return d3d::DefaultFormatCheck(adapter, type, adapterFormat, usage, resourceType, format);
    });
    ASSERT_TRUE(CreateDirect3D(800, 600, true));
    EXPECT_EQ(g_D3DDevice.adapterInfo->Ordinal, 1u);
    ASSERT_FALSE(asked.empty());
    // Every format check must name the chosen adapter and HAL, never adapter 0 or a reference
    // device.
    for (const auto& a : asked) {
        EXPECT_EQ(a.first, 1u);
        EXPECT_EQ(a.second, D3DDEVTYPE_HAL);
    }
}

// SupportDXT is 1 only if both DXT1 and DXT5 are accepted as plain textures on the X8R8G8B8
// desktop.
TEST_F(D3DDeviceCreate, DxtFlagNeedsBothFormats) {
    const struct {
        std::vector<D3DFORMAT> rejected;
        uint8_t flag;
    } cases[] = {{{}, 1}, {{D3DFMT_DXT1}, 0}, {{D3DFMT_DXT5}, 0}};
    for (const auto& c : cases) {
        ResetDirect3DForTests();
        const std::vector<D3DFORMAT> rejected = c.rejected;
        std::vector<D3DFORMAT> dxtAsked;
        // Captures by reference, so dxtAsked and rejected are read after creation. The hook is
        // cleared at the end of each pass, before these locals go out of scope.
        d3d::SetFormatCheck([&](UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                D3DRESOURCETYPE resourceType, D3DFORMAT format) -> HRESULT {
            if (format == D3DFMT_DXT1 || format == D3DFMT_DXT5) {
                dxtAsked.push_back(format);
                EXPECT_EQ(usage, 0u);
                EXPECT_EQ(adapterFormat, D3DFMT_X8R8G8B8);
                return std::find(rejected.begin(), rejected.end(), format) != rejected.end() ? D3DERR_NOTAVAILABLE
                                                                                             : D3D_OK;
            }
            return d3d::DefaultFormatCheck(adapter, type, adapterFormat, usage, resourceType, format);
        });
        ASSERT_TRUE(CreateDirect3D(800, 600, false));
        EXPECT_EQ(g_VideoPolicy.SupportDXT, c.flag);
        const bool dxt1Refused = !rejected.empty() && rejected[0] == D3DFMT_DXT1;
        // DXT1 is checked first, and a refusal stops before DXT5 is asked. So refusing DXT1 gives
        // one check, and the other two cases give two.
        EXPECT_EQ(dxtAsked.size(), dxt1Refused ? 1u : 2u);
        d3d::SetFormatCheck({});
    }
}

TEST_F(D3DDeviceCreate, ViewportIsSetOnlyWhenTheRectangleChanges) {
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    d3d::EnableRecording(true);
    // The arguments are left, right, top, bottom, then MinZ and MaxZ.
    g_D3DDevice.SetViewportRect(0, 800, 0, 600, 0.0f, 1.0f);
    // Same rectangle with a different depth range: no new SetViewport, so MaxZ stays at 1.0.
    g_D3DDevice.SetViewportRect(0, 800, 0, 600, 0.5f, 0.75f);
    EXPECT_EQ(d3d::RecordedCallsNamed("SetViewport").size(), 1u);
    D3DVIEWPORT9 vp{};
    g_D3DDevice.device->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 800u);
    EXPECT_EQ(vp.Height, 600u);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    // Left 10, right 410, top 20, bottom 320 becomes X 10, Y 20, Width 400, Height 300.
    g_D3DDevice.SetViewportRect(10, 410, 20, 320, 0.0f, 1.0f);
    g_D3DDevice.device->GetViewport(&vp);
    EXPECT_EQ(vp.X, 10u);
    EXPECT_EQ(vp.Y, 20u);
    EXPECT_EQ(vp.Width, 400u);
    EXPECT_EQ(vp.Height, 300u);
    EXPECT_EQ(d3d::RecordedCallsNamed("SetViewport").size(), 2u);

    // Reset clears the cached rectangle (right becomes 0), so the same rectangle is set again
    // afterwards.
    ASSERT_TRUE(g_D3DDevice.ResetDevice(g_D3DDevice.displayMode));
    EXPECT_EQ(g_D3DDevice.viewportRect.right, 0);
    g_D3DDevice.SetViewportRect(10, 410, 20, 320, 0.0f, 1.0f);
    EXPECT_EQ(d3d::RecordedCallsNamed("SetViewport").size(), 3u);
}

TEST_F(D3DDeviceCreate, ResetKeepsTheParametersAndFailsWithLiveDefaultResources) {
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    IDirect3DTexture9* target = nullptr;
    // A render target in D3DPOOL_DEFAULT is still alive, and while it lives Reset must fail.
    ASSERT_EQ(g_D3DDevice.device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                                &target, nullptr),
              D3D_OK);
    EXPECT_FALSE(g_D3DDevice.ResetDevice(g_D3DDevice.displayMode));
    target->Release();
    // After the release, reset succeeds with the same 800x600 parameters.
    EXPECT_TRUE(g_D3DDevice.ResetDevice(g_D3DDevice.displayMode));
    EXPECT_EQ(g_D3DDevice.presentParams.BackBufferWidth, 800u);
}

// Resetting to a 16-bit mode rebuilds the present parameters for that mode: D16 depth instead of
// D24S8, DISCARD for full-screen, and depth32 false.
TEST_F(D3DDeviceCreate, ResetToAnotherModeProbesThatMode) {
    ASSERT_TRUE(CreateDirect3D(800, 600, true));
    EXPECT_EQ(g_D3DDevice.presentParams.AutoDepthStencilFormat, D3DFMT_D24S8);
    KD3DModeInfo* sixteen = nullptr;
    for (KD3DModeInfo& m : g_D3DDevice.deviceInfo->Modes)
        if (m.Width == 800 && m.Height == 600 && m.Format == D3DFMT_R5G6B5) sixteen = &m;
    ASSERT_NE(sixteen, nullptr);
    ASSERT_TRUE(g_D3DDevice.ResetDevice(sixteen));
    EXPECT_EQ(g_D3DDevice.displayMode, sixteen);
    EXPECT_EQ(g_D3DDevice.presentParams.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(g_D3DDevice.presentParams.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(g_D3DDevice.presentParams.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_FALSE(g_D3DDevice.depth32);
}

// BeginScene and EndScene succeed only when they alternate; a repeated call returns false. inScene
// follows the last call that succeeded.
TEST_F(D3DDeviceCreate, SceneBrackets) {
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    EXPECT_FALSE(g_D3DDevice.EndScene());
    EXPECT_TRUE(g_D3DDevice.BeginScene());
    EXPECT_TRUE(g_D3DDevice.inScene);
    EXPECT_FALSE(g_D3DDevice.BeginScene());
    EXPECT_TRUE(g_D3DDevice.EndScene());
    EXPECT_FALSE(g_D3DDevice.inScene);
    EXPECT_FALSE(g_D3DDevice.EndScene());
    EXPECT_TRUE(g_D3DDevice.BeginScene());
}

TEST_F(D3DDeviceCreate, GammaIsRestoredOnlyWhenSaved) {
    // No ramp was saved, so releasing Direct3D must not touch the gamma ramp. The release also
    // leaves no live device.
    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    d3d::EnableRecording(true);
    RestoreGammaAndReleaseDirect3D();
    EXPECT_TRUE(d3d::RecordedCallsNamed("SetGammaRamp").empty());
    EXPECT_EQ(g_D3DShell.d3d, nullptr);
    EXPECT_EQ(g_D3DDevice.device, nullptr);
    EXPECT_EQ(d3d::LiveDeviceCount(), 0u);

    ASSERT_TRUE(CreateDirect3D(800, 600, false));
    D3DGAMMARAMP ramp;
    // i * 200 reaches 255 * 200 = 51000 at most, which fits in a WORD.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(i * 200);
    g_D3DDevice.device->SetGammaRamp(0, 0, &ramp);
    g_D3DDevice.SaveGammaRamp();
    D3DGAMMARAMP bright;
    std::memset(&bright, 0xFF, sizeof(bright));
    g_D3DDevice.device->SetGammaRamp(0, 0, &bright);
    // Recording is cleared so only the restore's SetGammaRamp is counted.
    d3d::ClearRecording();
    g_D3DDevice.RestoreGammaRamp();
    const auto calls = d3d::RecordedCallsNamed("SetGammaRamp");
    ASSERT_EQ(calls.size(), 1u);
    // Argument 1 is the flags: the saved ramp is written back with D3DSGR_CALIBRATE.
    EXPECT_EQ(calls[0].args.at(1), static_cast<uint64_t>(D3DSGR_CALIBRATE));
    D3DGAMMARAMP now;
    g_D3DDevice.device->GetGammaRamp(0, &now);
    EXPECT_EQ(std::memcmp(&now, &ramp, sizeof(ramp)), 0);
}

}  // namespace
