// Device-side rules that need no device: mode order, texture sizes, depth
// fallbacks, budget tiers, card names, format choice and record layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "shellcore/D3DDevice.h"
#include "shellcore/D3DShell.h"
#include "shellcore/SkinningShaders.h"
#include "shellcore/VideoPolicy.h"

namespace {

TEST(RoundUpTextureSize, PowersOfTwoFromEightToOneKilo) {
    const struct {
        int n;
        int expected;
    } cases[] = {{-1, 0},    {0, 8},     {1, 8},     {8, 8},      {9, 16},      {16, 16},  {17, 32},
                 {255, 256}, {256, 256}, {257, 512}, {513, 1024}, {1024, 1024}, {1025, 0}, {1 << 30, 0}};
    // Rounds up to the next power of two between 8 and 1024: 0 and 1 give 8, and 257 gives 512.
    // Negative sizes and anything above 1024 give 0.
    for (const auto& c : cases) EXPECT_EQ(KD3DShell::RoundUpTextureSize(c.n), c.expected) << c.n;
}

TEST(CompareDisplayModes, FormatThenWidthThenHeight) {
    std::vector<KD3DModeInfo> modes = {
        {1024, 768, D3DFMT_R5G6B5, 0}, {800, 600, D3DFMT_X8R8G8B8, 0}, {1024, 600, D3DFMT_X8R8G8B8, 0},
        {640, 480, D3DFMT_R5G6B5, 0},  {800, 480, D3DFMT_X8R8G8B8, 0}, {800, 600, D3DFMT_A8R8G8B8, 0},
    };
    // The expected order is A8R8G8B8 first, then X8R8G8B8, then R5G6B5, and within a format by
    // width and then height, so 800x480 comes before 800x600.
    std::sort(modes.begin(), modes.end(), KD3DShell::CompareDisplayModes);
    const KD3DModeInfo expected[] = {
        {800, 600, D3DFMT_A8R8G8B8, 0},  {800, 480, D3DFMT_X8R8G8B8, 0}, {800, 600, D3DFMT_X8R8G8B8, 0},
        {1024, 600, D3DFMT_X8R8G8B8, 0}, {640, 480, D3DFMT_R5G6B5, 0},   {1024, 768, D3DFMT_R5G6B5, 0},
    };
    ASSERT_EQ(modes.size(), std::size(expected));
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].Width, expected[i].Width) << i;
        EXPECT_EQ(modes[i].Height, expected[i].Height) << i;
        EXPECT_EQ(modes[i].Format, expected[i].Format) << i;
    }
    // An element is not less than itself, which std::sort requires of its comparator.
    EXPECT_FALSE(KD3DShell::CompareDisplayModes(modes[0], modes[0]));
}

// Runs ChooseDepthFormatWith with a probe that records every format asked, in order, and accepts
// only acceptedFormat. The pick is written to *chosen.
std::vector<D3DFORMAT> DepthProbes(int depth, int stencil, D3DFORMAT acceptedFormat, D3DFORMAT* chosen) {
    std::vector<D3DFORMAT> asked;
    *chosen = ChooseDepthFormatWith(depth, stencil, [&](D3DFORMAT f) {
        asked.push_back(f);
        return f == acceptedFormat;
    });
    return asked;
}

TEST(ChooseDepthFormat, ThirtyTwoWithStencilWalksTheWholeChain) {
    D3DFORMAT chosen;
    // D3DFMT_UNKNOWN is never asked, so nothing is accepted and every probe in the chain runs.
    const std::vector<D3DFORMAT> asked = DepthProbes(32, 8, D3DFMT_UNKNOWN, &chosen);
    // Some formats are asked twice, and the sequence is pinned exactly as it stands.
    const std::vector<D3DFORMAT> expected = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D24S8, D3DFMT_D24X4S4,
                                             D3DFMT_D24X8, D3DFMT_D15S1,   D3DFMT_D15S1, D3DFMT_D16};
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(chosen, D3DFMT_UNKNOWN);
}

TEST(ChooseDepthFormat, StopsAtTheFirstAcceptedFormat) {
    const struct {
        int depth, stencil;
        D3DFORMAT accepted;
        size_t probes;
    } cases[] = {
        {32, 8, D3DFMT_D24S8, 1}, {32, 8, D3DFMT_D24X8, 5}, {32, 8, D3DFMT_D16, 8},   {32, 0, D3DFMT_D32, 1},
        {16, 0, D3DFMT_D16, 1},   {16, 8, D3DFMT_D15S1, 1}, {24, 0, D3DFMT_D15S1, 2}, {32, 1, D3DFMT_D24X4S4, 2},
    };
    // probes is the accepted format's position in the chain for that request. For 32 bits with
    // stencil 8, D24X8 is fifth and D16 last. 32/0 starts with D32, 16/8 starts with D15S1, and
    // 24/0 reaches D15S1 second.
    for (const auto& c : cases) {
        D3DFORMAT chosen;
        EXPECT_EQ(DepthProbes(c.depth, c.stencil, c.accepted, &chosen).size(), c.probes) << c.depth << "," << c.stencil;
        EXPECT_EQ(chosen, c.accepted);
    }
}

TEST(ChooseDepthFormat, UnknownRequestsAskNothing) {
    // These depth and stencil pairs match no chain: nothing is asked and the result is
    // D3DFMT_UNKNOWN, even though D16 would have been accepted.
    for (const auto& r : {std::pair{32, 2}, std::pair{15, 0}, std::pair{0, 0}}) {
        D3DFORMAT chosen;
        EXPECT_TRUE(DepthProbes(r.first, r.second, D3DFMT_D16, &chosen).empty());
        EXPECT_EQ(chosen, D3DFMT_UNKNOWN);
    }
}

TEST(ChooseDepthFormat, StencilBitsByFormat) {
    // Of the formats tested, only the three with an S part report stencil.
    EXPECT_TRUE(DepthFormatHasStencil(D3DFMT_D24S8));
    EXPECT_TRUE(DepthFormatHasStencil(D3DFMT_D24X4S4));
    EXPECT_TRUE(DepthFormatHasStencil(D3DFMT_D15S1));
    EXPECT_FALSE(DepthFormatHasStencil(D3DFMT_D16));
    EXPECT_FALSE(DepthFormatHasStencil(D3DFMT_D24X8));
    EXPECT_FALSE(DepthFormatHasStencil(D3DFMT_D32));
    EXPECT_FALSE(DepthFormatHasStencil(D3DFMT_UNKNOWN));
}

TEST(TextureBudget, TiersSwitchAtTheirExactBoundaries) {
    const struct {
        uint32_t bytes;
        const char* thresholdKey;
        uint32_t threshold, target;
    } cases[] = {
        {0, "16_1", 4194304, 4194304},
        {0x2000000 - 1, "16_1", 4194304, 4194304},
        {0x2000000, "32_1", 4194304, 10485760},
        {0x4000000 - 1, "32_1", 4194304, 10485760},
        {0x4000000, "64_1", 20971520, 31457280},
        {0x8000000 - 1, "64_1", 20971520, 31457280},
        {0x8000000, "128_1", 10485760, 26214400},
        {236716031, "128_1", 10485760, 26214400},
        {236716032, "192_1", 12582912, 31457280},
        {0xFFFFFFFF, "192_1", 12582912, 31457280},
    };
    // Each boundary is checked one below itself and at itself, and 236716032 starts the top tier.
    // The defaults do not grow with the tier: the 64 tier's threshold is above the 128 tier's.
    for (const auto& c : cases) {
        const KTextureBudgetTier& tier = SelectTextureBudgetTier(c.bytes);
        EXPECT_STREQ(tier.thresholdKey, c.thresholdKey) << c.bytes;
        EXPECT_EQ(tier.thresholdDefault, c.threshold) << c.bytes;
        EXPECT_EQ(tier.targetDefault, c.target) << c.bytes;
        std::string targetKey = c.thresholdKey;
        // Each target key is its threshold key with the trailing 1 turned into 2.
        targetKey.back() = '2';
        EXPECT_EQ(tier.targetKey, targetKey) << c.bytes;
    }
}

TEST(VideoCardType, FirstNameInSearchOrderWins) {
    const struct {
        const char* description;
        int type;
    } cases[] = {
        {"NVIDIA RIVA TNT2 Model 64", 1},
        {"NVIDIA GeForce2 MX", 2},
        {"NVIDIA GeForce4 MX 440", 3},
        {"GeForce4 with TNT2 heritage", 3},
        {"TNT2 then GeForce4", 3},
        {"ATI Radeon 7000", 4},
        {"ATI Radeon 7200 / Radeon 7000", 4},
        {"ATI Radeon 7200", 5},
        {"geforce2 mx", 0},
        {"", 0},
        {nullptr, 0},
    };
    // Matching is case-sensitive, and the search order decides, not the order in the text. A
    // string naming both GeForce4 and TNT2 gives 3 either way, and one naming both Radeon 7200 and
    // 7000 gives 4. Null and empty give 0.
    for (const auto& c : cases)
        EXPECT_EQ(DetectVideoCardType(c.description), c.type) << (c.description ? c.description : "null");
}

TEST(DesktopBytesPerPixel, ByFormat) {
    EXPECT_EQ(DesktopBytesPerPixel(D3DFMT_A8R8G8B8), 4);
    EXPECT_EQ(DesktopBytesPerPixel(D3DFMT_X8R8G8B8), 4);
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4})
        EXPECT_EQ(DesktopBytesPerPixel(f), 2) << f;
    // 24-bit R8G8B8 and unknown formats give 0.
    EXPECT_EQ(DesktopBytesPerPixel(D3DFMT_R8G8B8), 0);
    EXPECT_EQ(DesktopBytesPerPixel(D3DFMT_UNKNOWN), 0);
}

TEST(TextureFormatChoice, RenderTargetAndPictureFallbacks) {
    const struct {
        KTextureFormatSupport support;
        bool desktop32;
        D3DFORMAT renderTarget;
        bool alpha;
        int warning;
        D3DFORMAT picture;
    } cases[] = {
        {{true, true, true, true}, true, D3DFMT_A4R4G4B4, true, 0, D3DFMT_R5G6B5},
        {{true, true, true, false}, true, D3DFMT_A8R8G8B8, true, 0, D3DFMT_R5G6B5},
        {{true, false, true, false}, true, D3DFMT_R5G6B5, false, 6, D3DFMT_R5G6B5},
        {{true, false, true, false}, false, D3DFMT_R5G6B5, false, 10, D3DFMT_R5G6B5},
        {{false, false, true, false}, true, D3DFMT_X8R8G8B8, false, 7, D3DFMT_X8R8G8B8},
        {{false, false, true, false}, false, D3DFMT_X8R8G8B8, false, 11, D3DFMT_X8R8G8B8},
        {{false, true, false, false}, true, D3DFMT_A8R8G8B8, true, 0, D3DFMT_UNKNOWN},
        {{false, false, false, false}, true, D3DFMT_UNKNOWN, false, 0, D3DFMT_UNKNOWN},
    };
    // Where an alpha render-target format is found, the warning is 0. Otherwise the warning
    // depends on desktop32: 6 or 10 for the R5G6B5 fallback, and 7 or 11 for X8R8G8B8. With no
    // support at all, both formats are unknown and the warning is still 0.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const KTextureFormatChoice choice = ChooseTextureFormats(c.support, c.desktop32);
        EXPECT_EQ(choice.renderTarget, c.renderTarget) << i;
        EXPECT_EQ(choice.renderTargetAlpha, c.alpha) << i;
        EXPECT_EQ(choice.renderTargetWarning, c.warning) << i;
        EXPECT_EQ(choice.picture, c.picture) << i;
    }
    // The text ids for missing formats also sit four apart by desktop depth, like the warnings.
    EXPECT_EQ(NoRenderTargetFormatText(true), 8);
    EXPECT_EQ(NoRenderTargetFormatText(false), 12);
    EXPECT_EQ(NoPictureFormatText(true), 9);
    EXPECT_EQ(NoPictureFormatText(false), 13);
}

TEST(PresentParamsLog, ExactTextWithItsQuirks) {
    D3DPRESENT_PARAMETERS p;
    // Zeroed first so that every field not set below prints as 0.
    std::memset(&p, 0, sizeof(p));
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.BackBufferCount = 1;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferWidth = 800;
    p.BackBufferHeight = 600;
    p.EnableAutoDepthStencil = TRUE;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = TRUE;
    const std::string expected =
        "D3DPP:\t\t\t\t\t\t\tnDepth format:75\n"
        "\t\t\t\t\t\tBack buffer count:1\n"
        "\t\t\t\t\t\tBack buffer format:22\n"
        "\t\t\t\t\t\tBack buffer height:600\n"
        "\t\t\t\t\t\tBack buffer widthL:800\n"
        "\t\t\t\t\t\tUse depth buffer:1\n"
        "\t\t\t\t\t\tFlag:1\n"
        "\t\t\t\t\t\tFullscreen present interval:2147483648d\n"
        "\t\t\t\t\t\tFullscreen refresh rate:0\n"
        "\t\t\t\t\t\tMultisample type:0\n"
        "\t\t\t\t\t\tSwap effect:3\n"
        "\t\t\t\t\t\tWindow mode:1\n";
    // Compared as one string, so every tab, label and the line order must match. Formats print as
    // their enum values and the immediate interval as an unsigned number.
    EXPECT_EQ(FormatPresentParamsLog(p), expected);
}

TEST(VideoPolicyRecord, ByteLayoutAsTheHostReadsIt) {
    KVideoPolicy policy{};
    policy.VideoCardType = 0x04030201;
    policy.BackRefresh = 0x24232221;
    policy.RenderTargetAlpha = 0x31;
    policy.SupportDXT = 0x32;
    unsigned char bytes[sizeof(KVideoPolicy)];
    // Read as raw bytes in host order: the card type at 0 to 3, BackRefresh at 28 to 31, then one
    // byte each for RenderTargetAlpha and SupportDXT at 32 and 33. Bytes 34 and 35 stay 0 from the
    // value initialisation.
    std::memcpy(bytes, &policy, sizeof(bytes));
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[3], 0x04);
    EXPECT_EQ(bytes[28], 0x21);
    EXPECT_EQ(bytes[31], 0x24);
    EXPECT_EQ(bytes[32], 0x31);
    EXPECT_EQ(bytes[33], 0x32);
    EXPECT_EQ(bytes[34], 0);
    EXPECT_EQ(bytes[35], 0);
}

TEST(SkinningShaders, FourTextsShareOneRegisterContract) {
    // Only 1 to 4 influences have a source, and 0 and 5 give null.
    EXPECT_EQ(SkinningShaderSource(0), nullptr);
    EXPECT_EQ(SkinningShaderSource(5), nullptr);
    for (int k = 1; k <= 4; ++k) {
        const std::string text = SkinningShaderSource(k);
        // rfind from position 0 can match only at the start, so each text must begin with the
        // version line.
        EXPECT_EQ(text.rfind("vs.1.1\n", 0), 0u) << k;
        EXPECT_NE(text.find("mul r1, v2.zyxw, c0.wwww"), std::string::npos) << k;
        EXPECT_NE(text.find("m4x4 oPos, r0, c1"), std::string::npos) << k;
        EXPECT_NE(text.find("mov oT0, v3"), std::string::npos) << k;
        // One palette lookup per influence.
        size_t lookups = 0;
        // Counts palette lookups by restarting one character past each match, and the count must
        // equal the number of influences.
        for (size_t at = text.find("c[a0.x + 5]"); at != std::string::npos; at = text.find("c[a0.x + 5]", at + 1))
            ++lookups;
        EXPECT_EQ(lookups, static_cast<size_t>(k)) << k;
        // Blend weights are declared only when there is more than one influence.
        EXPECT_EQ(text.find("dcl_blendweight") != std::string::npos, k > 1) << k;
    }
    // Each of the 2, 3 and 4 influence shaders uses its own swizzle of c0 in the dp3 on v1.
    EXPECT_NE(std::string(SkinningShaderSource(2)).find("dp3 r2.w, v1, c0.xzz"), std::string::npos);
    EXPECT_NE(std::string(SkinningShaderSource(3)).find("dp3 r2.w, v1, c0.xxz"), std::string::npos);
    EXPECT_NE(std::string(SkinningShaderSource(4)).find("dp3 r2.w, v1, c0.xxx"), std::string::npos);
}

}  // namespace
