// A group composed into the shell's compose texture and drawn as one quad:
// the texels against a hand decode, the recorded states, and the pixels.
#include <algorithm>
#include <vector>

#include "ListsFixture.h"
#include "draw2d/lists/ComposeTexture.h"
#include "draw2d/lists/GreySurface.h"
#include "shellcore/D3DDevice.h"

namespace {

using lists_test::ListsTest;

// Each palette entry has a zero top nibble; composition ORs in 0xF000, as the expected texels
// below show.
const uint16_t kPalette[4] = {0x0F00, 0x00F0, 0x000F, 0x0FFF};

// A w x h frame of one opaque colour, as whole-row runs.
std::vector<uint8_t> SolidRuns(int w, int h, uint8_t index) {
    std::vector<uint8_t> runs;
    for (int y = 0; y < h; ++y) {
        // Each row is stored as a byte holding the run length w, a 255 byte, then w index bytes.
        // Because the length is one byte, w must stay within 255.
        runs.push_back(uint8_t(w));
        runs.push_back(255);
        runs.insert(runs.end(), size_t(w), index);
    }
    return runs;
}

class ComposeTexture : public ListsTest {
protected:
    // Four 4 x 4 frames in a 2 x 2 block at (10, 20): red, green, blue, white.
    void MakeGroup() {
        // The run data lives in the member runs so that frame.runData stays valid until
        // composition reads it.
        for (uint8_t i = 0; i < 4; ++i) runs[i] = SolidRuns(4, 4, i);
        for (int i = 0; i < 4; ++i) {
            KComposeFrame frame;
            // i % 2 picks the column and i / 2 the row, so frame 3 lands at (14, 24). After
            // WidenGroupBox the box covers the whole 8 x 8 block.
            frame.x = 10 + 4 * (i % 2);
            frame.y = 20 + 4 * (i / 2);
            frame.width = frame.height = 4;
            frame.runData = runs[i].data();
            frame.runSize = runs[i].size();
            frame.palette = kPalette;
            frame.colorCount = 4;
            frames.push_back(frame);
            WidenGroupBox(&box, frame.x, frame.y, 4, 4);
        }
    }
    // Rows are stepped by locked.Pitch rather than by w texels, because the locked rows can be
    // wider than the image.
    std::vector<uint16_t> Texels(IDirect3DTexture9* texture, int w, int h) {
        std::vector<uint16_t> texels;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                texels.push_back(reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                                   size_t(y) * size_t(locked.Pitch))[x]);
        texture->UnlockRect(0);
        return texels;
    }
    // The member frames point into these run vectors, so the vectors must outlive every
    // composition.
    std::vector<uint8_t> runs[4];
    std::vector<KComposeFrame> frames;
    KGroupBox box;
};

TEST_F(ComposeTexture, TexelsEqualTheHandDecodeAndEarlierGroupsAreCleared) {
    MakeGroup();
    IDirect3DTexture9* texture = Shell()->composeTextureSmall;
    ASSERT_NE(texture, nullptr);
    // A previous, larger group leaves texels behind that must not show.
    KGroupBox wide{0, 0, 12, 12, false};
    std::vector<uint8_t> white = SolidRuns(12, 12, 3);
    KComposeFrame old;
    old.width = old.height = 12;
    old.runData = white.data();
    old.runSize = white.size();
    old.palette = kPalette;
    old.colorCount = 4;
    // A 12 x 12 white composition is written into the same texture first. The smaller group that
    // follows must clear the texels it leaves behind.
    ASSERT_TRUE(ComposeFramesIntoTexture(texture, wide, {old}));

    // Removing the last frame drops the white one at (14, 24), which is the bottom-right quarter.
    frames.pop_back();  // white quarter missing: it stays clear
    ASSERT_TRUE(ComposeFramesIntoTexture(texture, box, frames));
    const std::vector<uint16_t> texels = Texels(texture, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // For example, texel (5, 6) is in quarter 1 * 2 + 1 = 3.
            const int quarter = (y / 4) * 2 + x / 4;
            // Composed texels are the palette colour ORed with 0xF000. The empty quarter must be
            // 0, not the old white.
            const uint16_t expected = quarter == 3 ? 0 : uint16_t(0xF000 | kPalette[quarter]);
            EXPECT_EQ(texels[size_t(y * 8 + x)], expected) << x << "," << y;
        }
}

TEST_F(ComposeTexture, OneQuadWithModulate4xThenStatesGoBack) {
    MakeGroup();
    IDirect3DTexture9* texture = Shell()->composeTextureSmall;
    ASSERT_TRUE(ComposeFramesIntoTexture(texture, box, frames));
    BeginScene(0xFF000000);
    lumiva::d3d9::EnableRecording(true);
    lumiva::d3d9::ClearRecording();
    DrawComposedQuad(*Shell(), texture, box, 128, 0xFF404040u, 2);
    EndScene();

    ASSERT_EQ(lumiva::d3d9::RecordedCallsNamed("DrawPrimitive").size(), 1u);
    const auto draw = lumiva::d3d9::RecordedCallsNamed("DrawPrimitive")[0];
    // A triangle strip of two primitives is one quad.
    EXPECT_EQ(draw.args[0], uint64_t(D3DPT_TRIANGLESTRIP));
    EXPECT_EQ(draw.args[2], 2u);
    std::vector<std::pair<uint64_t, uint64_t>> colourOps;
    for (const auto& call : lumiva::d3d9::RecordedCallsNamed("SetTextureStageState"))
        if (call.args[1] == D3DTSS_COLOROP) colourOps.push_back({call.args[2], 0});
    ASSERT_EQ(colourOps.size(), 2u);
    EXPECT_EQ(colourOps[0].first, uint64_t(D3DTOP_MODULATE4X));
    EXPECT_EQ(colourOps[1].first, uint64_t(D3DTOP_MODULATE));
    DWORD filter = 0;
    Device()->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
    // The magnification filter read back after the draw is POINT.
    EXPECT_EQ(filter, DWORD(D3DTEXF_POINT));

    const lumiva::d3d9::Image image = BackBuffer();
    // Grey 0x40 times four leaves 4-bit full channels full.
    EXPECT_EQ(image.At(11, 21) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.At(16, 21) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(image.At(11, 26) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image.At(16, 26) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.At(9, 21) & 0xFFFFFF, 0u) << "left of the box";
    // The box covers pixels 10 to 17, so (19, 27) is outside it.
    EXPECT_EQ(image.At(19, 27) & 0xFFFFFF, 0u) << "right of the box";
}

TEST_F(ComposeTexture, BlendMode3AddsTheQuadColour) {
    MakeGroup();
    ASSERT_TRUE(ComposeFramesIntoTexture(Shell()->composeTextureSmall, box, frames));
    BeginScene(0xFF000000);
    lumiva::d3d9::EnableRecording(true);
    lumiva::d3d9::ClearRecording();
    DrawComposedQuad(*Shell(), Shell()->composeTextureSmall, box, 128, 0xFF404040u, 3);
    EndScene();
    const auto calls = lumiva::d3d9::RecordedCallsNamed("SetTextureStageState");
    // The test looks for any colour-op change to ADD among the recorded stage-state calls.
    const auto add = std::find_if(calls.begin(), calls.end(), [](const lumiva::d3d9::RecordedCall& call) {
        return call.args[1] == D3DTSS_COLOROP && call.args[2] == D3DTOP_ADD;
    });
    EXPECT_NE(add, calls.end());
    // Blue 0x0000FF plus grey 0x404040 gives 0x4040FF, with blue already saturated.
    EXPECT_EQ(BackBuffer().At(11, 26) & 0xFFFFFF, 0x4040FFu) << "blue plus grey";
}

TEST_F(ComposeTexture, GreySurfaceTextureHoldsTheImage) {
    // A 3 x 2 grey image in row-major order: the first row is 0, 128, 255 and the second is 7, 8,
    // 9.
    const std::vector<uint8_t> grey = {0, 128, 255, 7, 8, 9};
    IDirect3DTexture9* texture = nullptr;
    RebuildGreySurfaceTexture(Device(), &texture, grey.data(), 3, 2);
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto texel = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch))[x];
    };
    EXPECT_EQ(texel(0, 0), 0xFF000000u);
    EXPECT_EQ(texel(1, 0), 0xFF808080u);
    // Each grey value is copied to R, G and B with alpha 0xFF, except that a value of 255 comes
    // out with alpha 0.
    EXPECT_EQ(texel(2, 0), 0x00FFFFFFu);
    EXPECT_EQ(texel(2, 1), 0xFF090909u);
    texture->UnlockRect(0);

    // When the pixels are null, the old texture is still released and the pointer is set to null.
    RebuildGreySurfaceTexture(Device(), &texture, nullptr, 3, 2);
    EXPECT_EQ(texture, nullptr) << "the old texture goes even when no new one can be made";
}

}  // namespace

namespace {

class DeviceViewport : public lists_test::ListsTest {};

TEST_F(DeviceViewport, WrapperHandsOutWhatWasSet) {
    // The arguments are left, right, top, bottom and then the z range, so the width is 110 - 10 =
    // 100 and the height is 70 - 20 = 50.
    g_D3DDevice.SetViewportRect(10, 110, 20, 70, 0.25f, 0.75f);
    D3DVIEWPORT9 viewport{};
    g_D3DDevice.GetViewport(&viewport);
    EXPECT_EQ(viewport.X, 10u);
    EXPECT_EQ(viewport.Y, 20u);
    EXPECT_EQ(viewport.Width, 100u);
    EXPECT_EQ(viewport.Height, 50u);
    EXPECT_EQ(viewport.MinZ, 0.25f);
    EXPECT_EQ(viewport.MaxZ, 0.75f);
}

}  // namespace
