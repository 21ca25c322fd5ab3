// Render-state sets, clear-and-present outside the frame loop, texture
// memory services, colour conversion and stored values.
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "SprWriter.h"
#include "shell/FrameState.h"
#include "shell/LoggedPartCalls.h"
#include "support/CallLogFixture.h"
#include "shellcore/VideoPolicy.h"
#include "win32/Control.h"

namespace shell_test {
namespace {

class SmallServices : public WithCallLog<FrameTest> {
protected:
    // The HRESULT is not checked, so a failed query reads as 0.
    DWORD Render(D3DRENDERSTATETYPE state) const {
        DWORD value = 0;
        m_device->GetRenderState(state, &value);
        return value;
    }
    // Only texture stage 0 is read, and every stage state these tests write goes to stage 0.
    DWORD Stage(D3DTEXTURESTAGESTATETYPE state) const {
        DWORD value = 0;
        m_device->GetTextureStageState(0, state, &value);
        return value;
    }
};

// Each 5-6-5 field is shifted to the top of its byte with the low bits left at zero, and alpha is
// always FF. For 0x8410, red 16 becomes 16<<3 = 0x80, green 32 becomes 32<<2 = 0x80 and blue 16
// becomes 0x80, giving 0xFF808080. All ones gives F8/FC/F8, not FF.
TEST_F(SmallServices, Color565To8888SpreadsEachFieldToTheTopOfItsByte) {
    const struct {
        WORD colour;
        DWORD argb;
    } cases[] = {{0xFFFF, 0xFFF8FCF8}, {0xF800, 0xFFF80000}, {0x07E0, 0xFF00FC00},
                 {0x001F, 0xFF0000F8}, {0x0000, 0xFF000000}, {0x8410, 0xFF808080}};
    // The shell is made but never started, so the conversion needs no device.
    KDrawShell* shell = MakeShell();
    for (const auto& c : cases) EXPECT_EQ(shell->Color565To8888(c.colour), c.argb) << c.colour;
}

TEST_F(SmallServices, AlphaModeAndColourBlendSetTheirStates) {
    Start();
    // The first flag drives blend enable, the second drives alpha test, and the third lands in
    // ALPHAREF. An enabled test uses GREATEREQUAL.
    m_frameShell->SetAlphaMode(1, 1, 77);
    EXPECT_EQ(Render(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(Render(D3DRS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(Render(D3DRS_ALPHAFUNC), static_cast<DWORD>(D3DCMP_GREATEREQUAL));
    EXPECT_EQ(Render(D3DRS_ALPHAREF), 77u);
    // Only the two enables are checked after this call, so what happens to ALPHAREF here is left
    // open.
    m_frameShell->SetAlphaMode(0, 0, 3);
    EXPECT_EQ(Render(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(Render(D3DRS_ALPHATESTENABLE), 0u);
    // Colour blending turns blending on and pairs source colour with its inverse.
    m_frameShell->SetColorBlend();
    EXPECT_EQ(Render(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(Render(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCCOLOR));
    EXPECT_EQ(Render(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCCOLOR));
}

// Each of the eleven states gets three distinct values, so a check can tell which snapshot a
// restore went back to.
TEST_F(SmallServices, SavedStateSetComesBackAndASecondSaveReplacesIt) {
    Start();
    const struct {
        bool stage;
        DWORD type;
        DWORD first, second, third;
    } states[] = {
        {false, D3DRS_CULLMODE, D3DCULL_CW, D3DCULL_CCW, D3DCULL_NONE},
        {false, D3DRS_SRCBLEND, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_DESTCOLOR},
        {false, D3DRS_DESTBLEND, D3DBLEND_ONE, D3DBLEND_SRCCOLOR, D3DBLEND_ZERO},
        {false, D3DRS_ALPHABLENDENABLE, TRUE, FALSE, TRUE},
        {true, D3DTSS_ALPHAOP, D3DTOP_ADD, D3DTOP_MODULATE2X, D3DTOP_DISABLE},
        {true, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE, D3DTA_TFACTOR, D3DTA_TEXTURE},
        {true, D3DTSS_ALPHAARG2, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTA_TFACTOR},
        {true, D3DTSS_COLOROP, D3DTOP_SELECTARG2, D3DTOP_ADD, D3DTOP_SUBTRACT},
        {true, D3DTSS_COLORARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTA_CURRENT},
        {true, D3DTSS_COLORARG2, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {false, D3DRS_TEXTUREFACTOR, 0x11223344, 0x55667788, 0x99AABBCC},
    };
    // Writes go straight to the device rather than through the shell, so the shell learns these
    // values only by saving them.
    auto set = [&](auto pick) {
        for (const auto& s : states) {
            if (s.stage)
                m_device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(s.type), pick(s));
            else
                m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.type), pick(s));
        }
    };
    auto expect = [&](auto pick) {
        for (const auto& s : states) {
            const DWORD value = s.stage ? Stage(static_cast<D3DTEXTURESTAGESTATETYPE>(s.type))
                                        : Render(static_cast<D3DRENDERSTATETYPE>(s.type));
            EXPECT_EQ(value, pick(s)) << (s.stage ? "stage " : "render ") << s.type;
        }
    };
    // Generic pickers let set and expect walk the one table for any of the three columns.
    auto first = [](const auto& s) { return s.first; };
    auto second = [](const auto& s) { return s.second; };
    auto third = [](const auto& s) { return s.third; };
    set(first);
    // The snapshot holds the first column.
    m_frameShell->SaveRenderStates2();
    set(second);
    // Restoring after the second column was written must bring back the first column.
    m_frameShell->RestoreRenderStates2();
    expect(first);
    set(second);
    // A second save must replace the earlier snapshot. If it were kept, the restore below would
    // bring back the first column and the check after it would fail.
    m_frameShell->SaveRenderStates2();
    set(third);
    m_frameShell->RestoreRenderStates2();
    expect(second);
}

// Both calls work without an open frame. Each ClearScreen opens and closes its own scene around
// the Clear, and each PresentRect issues one Present.
TEST_F(SmallServices, ClearScreenAndPresentRectWorkOutsideTheFrame) {
    Start();
    // A second window to send presentation to.
    HWND other = CreateWindowExA(0, "LumivaTest", "Other", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    EXPECT_TRUE(m_frameShell->ClearScreen());
    // The clear leaves opaque black.
    EXPECT_EQ(BackBuffer().At(5, 5), 0xFF000000u);
    EXPECT_TRUE(m_frameShell->PresentRect(320, 240));
    m_frameShell->SetPresentWindow(1, 2, other);
    m_frameShell->ClearScreen();
    m_frameShell->PresentRect(64, 32);
    const auto presents = lumiva::d3d9::RecordedCallsNamed("Present");
    ASSERT_EQ(presents.size(), 2u);
    // Nine values are recorded per Present. The width and height show at positions 2–3 and 6–7,
    // and the last slot holds the window, 0 until SetPresentWindow.
    EXPECT_EQ(presents[0].args, (std::vector<uint64_t>{0, 0, 320, 240, 0, 0, 320, 240, 0}));
    EXPECT_EQ(presents[1].args[6], 64u);
    EXPECT_EQ(presents[1].args[8], reinterpret_cast<uintptr_t>(other));
    // The log is filtered to these four names. Their order shows the Clear bracketed by BeginScene
    // and EndScene before each Present.
    EXPECT_EQ(CallNames({"BeginScene", "Clear", "EndScene", "Present"}),
              (std::vector<std::string>{"BeginScene", "Clear", "EndScene", "Present", "BeginScene", "Clear",
                                        "EndScene", "Present"}));
}

// Every mode is passed unchanged to the texture manager. Mode 0 also drops pictures idle long
// enough (30000 ms drops one, 1000 ms keeps it), and -1 drops them all.
TEST_F(SmallServices, TextureReleaseModesReachTheirParts) {
    Start();
    const struct {
        int mode;
        uint32_t idleMs;
        bool pictureStays;
    } cases[] = {
        {5, 30000, true},     // the texture manager alone
        {0, 30000, false},    // idle pictures go too
        {0, 1000, true},      // ... but only idle ones
        {-1, 0, false},       // everything goes
    };
    for (const auto& c : cases) {
        // The picture is cached again each round because the previous case may have dropped it.
        ASSERT_NE(CachePicture("p.jpg"), nullptr);
        // The clock moves on so the picture has been idle for this long when the release runs.
        lumiva::win32::AdvanceClock(c.idleMs);
        // Clearing the log leaves only the calls made by SetTextureRelease.
        logged::CallLog().clear();
        m_frameShell->SetTextureRelease(c.mode);
        EXPECT_EQ(logged::CallLog(),
                  std::vector<std::string>{"TextureManager::FreeTextureMemory " + std::to_string(c.mode)})
            << c.mode;
        EXPECT_EQ(IsCached("p.jpg"), c.pictureStays) << c.mode << " after " << c.idleMs << " ms";
        // Emptying the cache starts the next case from nothing.
        m_frameShell->imageCache.ReleaseAll();
    }
}

// With BackRefresh at 32, switching needs at least 32 << 20 free bytes. One byte short refuses
// even a request to turn it off, and the flag keeps its old value.
TEST_F(SmallServices, BackRefreshNeedsEnoughFreeTextureMemory) {
    Start();
    g_VideoPolicy.BackRefresh = 32;
    // Available memory is total minus used, so this leaves exactly 64 MB free.
    lumiva::d3d9::SetTotalTextureMemory(lumiva::d3d9::UsedTextureMemory() + (64u << 20));
    EXPECT_EQ(m_frameShell->GetAvailableTextureMem(), 64u << 20);
    EXPECT_TRUE(m_frameShell->EnableBackRefresh(1));
    EXPECT_EQ(m_frameShell->IsBackRefreshEnabled(), 1);
    lumiva::d3d9::SetTotalTextureMemory(lumiva::d3d9::UsedTextureMemory() + (32u << 20) - 1);
    EXPECT_FALSE(m_frameShell->EnableBackRefresh(0));
    EXPECT_EQ(m_frameShell->IsBackRefreshEnabled(), 1);
}

TEST_F(SmallServices, PictureCostsComeFromTheCachedPictures) {
    Start();
    SprSpriteInfo info{16, 16, 0, 0, 0, 0};
    std::vector<SprPixels> frames = {
        {8, 8, 0, 0, std::vector<uint32_t>(64, 0xFFFF0000u)},
        {16, 16, 0, 0, std::vector<uint32_t>(256, 0xFF00FF00u)},
    };
    const std::vector<uint8_t> bytes = WriteSpr(info, frames);
    // The frame costs are read from this file as written, with no cache primed beforehand.
    WriteDataFile("a.spr", std::string(bytes.begin(), bytes.end()));
    // A4R4G4B4 tiles: 8 x 8 x 2 bytes for frame 0, then 16 x 16 x 2 more.
    EXPECT_EQ(m_frameShell->GetPictureFrameCost("a.spr", 0), 128u);
    // Costs accumulate: frame 1 counts frame 0's 128 bytes plus its own 512.
    EXPECT_EQ(m_frameShell->GetPictureFrameCost("a.spr", 1), 128u + 512u);
    // A frame past the end, a null name and a file that does not exist all cost 0.
    EXPECT_EQ(m_frameShell->GetPictureFrameCost("a.spr", 5), 0u);
    EXPECT_EQ(m_frameShell->GetPictureFrameCost(nullptr, 0), 0u);
    EXPECT_EQ(m_frameShell->GetPictureFrameCost("missing.spr", 0), 0u);
    // No such object file is written, so its measured memory is 0.
    EXPECT_EQ(m_frameShell->MeasureObjectMemory("fx.a3e"), 0u);
}

TEST_F(SmallServices, StoredValues) {
    Start();
    m_frameShell->SetUiScale(0.5f);
    EXPECT_EQ(m_frameShell->GetUiScale(), 0.5f);
    m_frameShell->SetGlobalAlpha(0.25f);
    EXPECT_EQ(m_frameShell->globalAlpha, 0.25f);
    EXPECT_EQ(m_frameShell->Reserved89(), 0);
}

// The shell is never started. Every call returns false or 0 or does nothing, and none raises a
// message box.
TEST_F(SmallServices, WithoutADeviceNothingHappens) {
    KDrawShell* shell = MakeShell();
    EXPECT_FALSE(shell->ClearScreen());
    EXPECT_FALSE(shell->PresentRect(10, 10));
    EXPECT_EQ(shell->GetAvailableTextureMem(), 0u);
    shell->SaveRenderStates2();
    shell->RestoreRenderStates2();
    shell->BeginBillboardState(0);
    shell->EndBillboardState(0);
    shell->SetAlphaMode(1, 1, 1);
    shell->SampleOcclusionPixels();
    EXPECT_FALSE(shell->TestOcclusionPixels());
    EXPECT_FALSE(shell->PrepareOffscreenView(nullptr, 0, 10, 10));
    shell->RenderOffscreenView(nullptr, 0, 0, 0);
    EXPECT_TRUE(lumiva::win32::RecordedMessageBoxes().empty());
}

}  // namespace
}  // namespace shell_test
