// The vector row kernels against the scalar ones, and the sprite spans that
// use them against the general span, at every instruction-set level the
// processor runs: byte for byte.
#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

#include "RasterTestKit.h"
#include "d3d9/raster/spans/RowKernels.h"
#include "d3d9/raster/pixel/TexelFormats.h"

namespace rastertest {
namespace {

// A 32-bit linear congruential generator that wraps modulo 2^32; a fixed seed always gives the
// same sequence, so a failing case can be run again exactly.
struct Lcg {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state;
    }
};

// Pixels whose alphas come in runs of all clear, all opaque and mixed, so
// the kernels' whole-group shortcuts and their arithmetic both run.
std::vector<uint32_t> Pixels(uint32_t seed, int n) {
    // Returns n + 1 pixels, so the callers can start at element 1 (or read from element 0) to get
    // a start that is 4 bytes off.
    Lcg lcg{seed};
    std::vector<uint32_t> out(size_t(n) + 1);  // one more, to start unaligned
    for (int i = 0; i <= n; ++i) {
        const uint32_t colour = lcg.Next() & 0x00FFFFFFu;
        // Groups of 8 pixels take turns: pixels 0 to 7 have alpha 0, pixels 8 to 15 have alpha
        // 255, pixels 16 to 23 get random alphas, and then the pattern starts again.
        const int run = (i / 8) % 3;
        const uint32_t alpha = run == 0 ? 0 : run == 1 ? 255 : (lcg.Next() >> 24);
        out[size_t(i)] = alpha << 24 | colour;
    }
    return out;
}

// Only the vector levels this processor supports; on a processor with neither, the tests that loop
// over this list compare nothing.
std::vector<SimdLevel> VectorLevels() {
    std::vector<SimdLevel> levels;
    for (SimdLevel l : {SimdLevel::kSse2, SimdLevel::kAvx2})
        if (SimdLevelSupported(l)) levels.push_back(l);
    return levels;
}

// Puts the active level back when a test that changes it ends.
struct LevelGuard {
    SimdLevel restore = ActiveSimdLevel();
    ~LevelGuard() { SetSimdLevel(restore); }
};

TEST(RowKernels, BlendsMatchTheScalarKernelsForEveryModeTargetAndLength) {
    const RowKernels& scalar = ScalarRowKernels();
    for (SimdLevel level : VectorLevels()) {
        const RowKernels& vector = RowKernelsFor(level);
        // The second index takes both of its values; each length n runs once with the destination
        // unaligned and once with the source unaligned, and the lengths sit on and around
        // multiples of 4, 8 and 16 so that both whole groups and leftover pixels run; n = 0 checks
        // that nothing is written.
        for (int mode = 0; mode < kFastBlendCount; ++mode)
            for (int x = 0; x < 2; ++x)
                for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 64, 67})
                    for (int offset : {0, 1}) {
                        const std::vector<uint32_t> src = Pixels(uint32_t(n * 31 + mode), n);
                        // expected and got start as identical copies, so the element past the run
                        // must also come out equal, which shows neither kernel writes past n.
                        std::vector<uint32_t> expected = Pixels(uint32_t(n * 77 + 5), n), got = expected;
                        scalar.blend[mode][x](expected.data() + offset, src.data() + 1 - offset, n);
                        vector.blend[mode][x](got.data() + offset, src.data() + 1 - offset, n);
                        EXPECT_EQ(got, expected) << "level " << int(level) << " mode " << mode << " x " << x << " n " << n;
                    }
    }
}

TEST(RowKernels, FlatShadesMatchTheScalarKernel) {
    const FlatShade shades[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0},           // texture as it is
        {0x80FF4010u, 0xFFFFFFFFu, 0},           // modulate every channel
        {0xFFFFFFFFu, 0xFF000000u, 0x00123456u},  // colour from diffuse, alpha from texture
        {0xFF804020u, 0x00FFFFFFu, 0x7F000000u},  // alpha from diffuse
        {0x00000000u, 0xFFFFFFFFu, 0},           // modulate by black
        {0xC0FF80FFu, 0xFFFFFFFFu, 0, 0x00FFFFFFu, 0},             // MODULATE2X colour
        {0x80FF4010u, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0x00FFFFFFu},   // MODULATE4X colour, 2X alpha
        {0xFF804020u, 0x00FFFFFFu, 0x7F000000u, 0x00FFFFFFu, 0x00FFFFFFu},  // 4X colour, diffuse alpha
        {0x40FFFFFFu, 0xFF000000u, 0x00123456u, 0xFF000000u, 0xFF000000u},  // diffuse colour, 4X alpha
    };
    const RowKernels& scalar = ScalarRowKernels();
    for (SimdLevel level : VectorLevels())
        for (const FlatShade& shade : shades)
            for (bool scaledKernel : {false, true}) {
                // A shade with doubled set is only run through the scaled kernel.
                if (!scaledKernel && shade.doubled) continue;  // the plain shade has no scaled channels
                const ShadeRowFn expectedShade = scaledKernel ? scalar.shadeScaled : scalar.shade;
                const ShadeRowFn vectorShade = scaledKernel ? RowKernelsFor(level).shadeScaled : RowKernelsFor(level).shade;
                for (int n : {1, 4, 6, 8, 13, 64}) {
                    const std::vector<uint32_t> in = Pixels(uint32_t(n), n);
                    // inPlace passes the same buffer as both source and destination, checking that
                    // a kernel gives the same result when its output overwrites its input.
                    std::vector<uint32_t> expected(in.size()), got(in.size()), inPlace = in;
                    expectedShade(expected.data(), in.data(), n, shade);
                    vectorShade(got.data(), in.data(), n, shade);
                    vectorShade(inPlace.data(), inPlace.data(), n, shade);
                    EXPECT_EQ(got, expected) << "level " << int(level) << " factor " << shade.factor << " scaled "
                                             << shade.doubled << " n " << n;
                    // The kernels write only n pixels: the last element of expected stays 0, while
                    // the in-place buffer keeps its input there.
                    expected.back() = in.back();  // a shade in place keeps what lies past the run
                    EXPECT_EQ(inPlace, expected) << "level " << int(level) << " in place, n " << n;
                }
            }
}

// Every texel channel against every factor, blue and red scaled by 4, green
// and alpha by 2: the stage's ScaledProduct, saturation included.
TEST(RowKernels, ScaledShadesAreTheStagesScaledProducts) {
    std::vector<uint32_t> in(256);
    // Every byte of texel t equals t, for example 0x12 becomes 0x12121212, so a single pass covers
    // all 256 values in every channel at once.
    for (uint32_t t = 0; t < 256; ++t) in[t] = t * 0x01010101u;
    for (SimdLevel level : {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2}) {
        if (!SimdLevelSupported(level)) continue;
        for (uint32_t f = 0; f < 256; ++f) {
            const FlatShade shade{f * 0x01010101u, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0x00FF00FFu};
            std::vector<uint32_t> out(256);
            RowKernelsFor(level).shadeScaled(out.data(), in.data(), 256, shade);
            for (int32_t t = 0; t < 256; ++t) {
                const uint32_t four = uint32_t(ScaledProduct(t, int32_t(f), 4)),
                               two = uint32_t(ScaledProduct(t, int32_t(f), 2));
                // Alpha (bits 24 to 31) and green (bits 8 to 15) expect the factor-2 product, and
                // red (bits 16 to 23) and blue (bits 0 to 7) expect the factor-4 product.
                ASSERT_EQ(out[size_t(t)], two << 24 | four << 16 | two << 8 | four)
                    << "level " << int(level) << " texel " << t << " factor " << f;
            }
        }
    }
}

// Every comparison function (and values past them, which pass all) at the
// ends and the middle of the alpha range; each pixel kept or replaced by its
// blended value as CompareFunc decides, at every level and length.
TEST(RowKernels, AlphaTestKeepsWhatFailsAndTakesWhatPasses) {
    for (SimdLevel level : {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2}) {
        if (!SimdLevelSupported(level)) continue;
        const RowKernels& kernels = RowKernelsFor(level);
        for (uint32_t func = 0; func <= 9; ++func)
            for (int32_t reference : {0, 0x80, 255})
                for (int n : {0, 1, 3, 4, 5, 8, 9, 17, 64}) {
                    std::vector<uint32_t> src = Pixels(uint32_t(n * 13 + func), n);
                    // Every fifth pixel's alpha is set to the reference, so EQUAL, NOTEQUAL and
                    // the functions that include equality see both outcomes.
                    for (size_t i = 0; i < src.size(); i += 5) src[i] = uint32_t(reference) << 24 | (src[i] & 0xFFFFFFu);
                    const std::vector<uint32_t> blended = Pixels(uint32_t(n * 7 + 1), n), before = Pixels(99, n);
                    std::vector<uint32_t> got = before;
                    kernels.alphaTested(got.data(), blended.data(), src.data(), n, AlphaTestMasksOf(func, reference));
                    // The loop also covers the extra element past the run, which must keep its
                    // value from before.
                    for (size_t i = 0; i < got.size(); ++i) {
                        const bool inRun = i < size_t(n);
                        const bool passes = CompareFunc(func, src[i] >> 24, uint32_t(reference));
                        ASSERT_EQ(got[i], inRun && passes ? blended[i] : before[i])
                            << "level " << int(level) << " func " << func << " reference " << reference << " n " << n
                            << " pixel " << i;
                    }
                }
    }
}

TEST(RowKernels, A4R4G4B4DecodesEveryTexelAsTheFetchDoes) {
    // One spare word, so that starting at texel 1 still leaves 65535 texels inside the buffer.
    std::vector<uint16_t> all(65536 + 1);
    for (uint32_t v = 0; v < 65536; ++v) all[v] = uint16_t(v);
    for (SimdLevel level : {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2}) {
        if (!SimdLevelSupported(level)) continue;
        for (int offset : {0, 1}) {  // 2-byte aligned and odd texel starts
            std::vector<uint32_t> out(65536);
            const int n = 65536 - offset;
            // With an offset of 1 the source starts at an odd texel: 2-byte aligned but not 4-byte
            // aligned.
            RowKernelsFor(level).decodeA4R4G4B4(out.data(), reinterpret_cast<const uint8_t*>(all.data() + offset), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[size_t(i)], DecodeA4R4G4B4(uint32_t(i + offset))) << "level " << int(level) << " " << i;
        }
    }
}

TEST(RowKernels, ALevelTheProcessorLacksIsLoweredAndScalarIsAlwaysThere) {
    LevelGuard guard;
    SetSimdLevel(SimdLevel::kScalar);
    EXPECT_EQ(ActiveSimdLevel(), SimdLevel::kScalar);
    EXPECT_EQ(&ActiveRowKernels(), &ScalarRowKernels());
    SetSimdLevel(SimdLevel::kAvx2);
    // When AVX2 is missing the level drops to SSE2, so the test expects SSE2 to be present on any
    // processor that lacks AVX2.
    EXPECT_EQ(ActiveSimdLevel(), SimdLevelSupported(SimdLevel::kAvx2) ? SimdLevel::kAvx2 : SimdLevel::kSse2);
}

// Sprite spans over a table of states, drawn by the general span and by the
// fast spans at every level.
struct SpriteCase {
    D3DFORMAT texture;
    uint32_t filter;
    uint32_t srcBlend, destBlend;  // ZERO / ZERO: blending off
    D3DFORMAT target;
    uint32_t colorOp, alphaOp;
    uint32_t diffuse;
    uint32_t address;
    uint32_t alphaFunc;  // 0: no alpha test
    uint32_t alphaRef;
};

// Alpha tests the sprite table cycles through: off, every function, the
// reference at the ends and the middle.
constexpr uint32_t kAlphaTests[][2] = {{0, 0},
                                       {D3DCMP_NEVER, 0x80},
                                       {D3DCMP_LESS, 0x80},
                                       {D3DCMP_EQUAL, 255},
                                       {D3DCMP_LESSEQUAL, 0},
                                       {D3DCMP_GREATER, 0},
                                       {D3DCMP_NOTEQUAL, 255},
                                       {D3DCMP_GREATEREQUAL, 0x80},
                                       {D3DCMP_ALWAYS, 255},
                                       {D3DCMP_GREATER, 255},
                                       {D3DCMP_LESS, 0}};

Texture SpriteTexture(D3DFORMAT format, uint32_t seed) {
    Lcg lcg{seed};
    // Random 16-bit texels taken from the generator's upper half, across all 32 x 32 texels.
    if (format == D3DFMT_A4R4G4B4 || format == D3DFMT_R5G6B5 || format == D3DFMT_A1R5G5B5) {
        std::vector<uint16_t> texels(32 * 32);
        for (uint16_t& t : texels) t = uint16_t(lcg.Next() >> 16);
        return Texture::Words(format, 32, 32, texels);
    }
    if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5) {
        // 32 x 32 texels make 8 x 8 blocks of 4 x 4, so a row of blocks is 8 * blockBytes bytes:
        // 64 for DXT1 and 128 for DXT3 and DXT5.
        const int blockBytes = format == D3DFMT_DXT1 ? 8 : 16;  // 8 x 8 blocks
        std::vector<uint8_t> blocks(size_t(64 * blockBytes));
        for (uint8_t& b : blocks) b = uint8_t(lcg.Next() >> 24);
        Texture t;
        t.AddLevel(format, 32, 32, 8 * blockBytes, blocks);
        return t;
    }
    // Pixels returns n + 1 values, so asking for 1023 gives exactly the 1024 texels of a 32 x 32
    // texture.
    std::vector<uint32_t> texels = Pixels(seed, 32 * 32 - 1);
    return Texture::Argb(32, 32, texels, format);
}

std::vector<uint8_t> DrawSprites(const SpriteCase& c, const Texture& tex) {
    StateBlock s = States2D(48, 48);
    s.stage[0][D3DTSS_COLOROP] = c.colorOp;
    s.stage[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    s.stage[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    s.stage[0][D3DTSS_ALPHAOP] = c.alphaOp;
    s.stage[0][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    s.stage[0][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
    s.sampler[0][D3DSAMP_MINFILTER] = s.sampler[0][D3DSAMP_MAGFILTER] = c.filter;
    // Blending is on unless both factors are ZERO, following the convention of the struct's
    // comment.
    s.render[D3DRS_ALPHABLENDENABLE] = c.srcBlend != D3DBLEND_ZERO || c.destBlend != D3DBLEND_ZERO;
    s.render[D3DRS_SRCBLEND] = c.srcBlend;
    s.render[D3DRS_DESTBLEND] = c.destBlend;
    s.sampler[0][D3DSAMP_ADDRESSU] = s.sampler[0][D3DSAMP_ADDRESSV] = c.address;
    s.render[D3DRS_ALPHATESTENABLE] = c.alphaFunc != 0;
    s.render[D3DRS_ALPHAFUNC] = c.alphaFunc;
    s.render[D3DRS_ALPHAREF] = c.alphaRef;
    // The target starts filled with a colour that is neither black nor opaque, so blending against
    // it and X8R8G8B8 alpha handling both show in the bytes.
    Target t(48, 0x80402010u, c.target);
    Lcg place{9};
    for (int i = 0; i < 10; ++i) {
        // Whole-texel windows at whole and half pixels, at scale 1 and 2,
        // some cut by the target's edges.
        const int w = 1 + int(place.Next() >> 27), h = 1 + int(place.Next() >> 27);
        const float half = (i % 2) ? 0.5f : 0.0f;
        const float x = float(int(place.Next() >> 26) - 8) - half, y = float(int(place.Next() >> 26) - 8) - half;
        // Every third quad (i = 2, 5, 8) is drawn at twice its texel size.
        const float scale = (i % 3 == 2) ? 2.0f : 1.0f;
        // Window starts are whole texels from 0 to 7 (the top three bits over 32), and u1 - u0 = w
        // / 32, so at scale 1 each pixel gets one texel.
        float u0 = float(place.Next() >> 29) / 32.0f, v0 = float(place.Next() >> 29) / 32.0f;
        float u1 = u0 + float(w) / 32.0f, v1 = v0 + float(h) / 32.0f;
        // Mirrored windows: coordinates that fall across and down the quad.
        if (i % 4 == 3) std::swap(v0, v1);
        if (i % 5 == 4) std::swap(u0, u1);
        DrawUp(s, t.view, kScreenFvf, D3DPT_TRIANGLESTRIP, 2,
               Quad(x, y, x + float(w) * scale, y + float(h) * scale, c.diffuse, u0, v0, u1, v1), &tex.view);
    }
    // Tiled: whole texels from outside the texture, one a pixel and
    // magnified, across the target's edge.
    DrawUp(s, t.view, kScreenFvf, D3DPT_TRIANGLESTRIP, 2,
           Quad(-4.5f, 3.5f, 43.5f, 20.5f, c.diffuse, -5.0f / 32.0f, 35.0f / 32.0f, 43.0f / 32.0f, 1.625f),
           &tex.view);
    // 44 pixels across u from -0.5 to 0.1875, which is 22 texels, and 28 pixels across 14 texels
    // of v: each texel covers 2 x 2 pixels, and the quad runs past the 48-pixel bottom edge.
    DrawUp(s, t.view, kScreenFvf, D3DPT_TRIANGLESTRIP, 2,
           Quad(2.5f, 24.5f, 46.5f, 52.5f, c.diffuse, -0.5f, 0.25f, 0.1875f, 0.6875f), &tex.view);
    return t.bytes;
}

TEST(RowKernels, SpriteSpansMatchTheGeneralPathAtEveryLevel) {
    BothPaths paths;
    LevelGuard guard;
    const uint32_t blends[][2] = {{D3DBLEND_ZERO, D3DBLEND_ZERO},   {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                  {D3DBLEND_ONE, D3DBLEND_ONE},     {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                                  {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR}};
    const uint32_t ops[][2] = {{D3DTOP_MODULATE, D3DTOP_MODULATE},   {D3DTOP_SELECTARG1, D3DTOP_SELECTARG1},
                               {D3DTOP_SELECTARG2, D3DTOP_MODULATE}, {D3DTOP_MODULATE, D3DTOP_SELECTARG2},
                               {D3DTOP_MODULATE2X, D3DTOP_MODULATE}, {D3DTOP_MODULATE4X, D3DTOP_MODULATE2X},
                               {D3DTOP_SELECTARG1, D3DTOP_MODULATE4X}};
    // Counts the combinations: 8 textures, 2 filters, 5 blends, 2 targets, 7 ops and 2 diffuses
    // make 2240, and the count also picks each case's address mode, alpha test and seed.
    int cases = 0;
    for (D3DFORMAT texture : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
                              D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5})
        for (uint32_t filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
            for (const auto& blend : blends)
                for (D3DFORMAT target : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
                    for (const auto& op : ops)
                        for (uint32_t diffuse : {0xFFFFFFFFu, 0xC08040FFu}) {
                            // Read before the increment below, so the first case (cases = 0)
                            // clamps, and after that every third case clamps while the rest wrap.
                            const uint32_t address = cases % 3 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
                            const auto& test = kAlphaTests[size_t(cases) % std::size(kAlphaTests)];
                            const SpriteCase c{texture, filter, blend[0], blend[1], target, op[0],  op[1],
                                               diffuse, address, test[0], test[1]};
                            const Texture tex = SpriteTexture(texture, uint32_t(++cases));
                            // The general span's bytes are drawn once per case, then compared with
                            // the fast spans at every supported level; ASSERT stops at the first
                            // mismatch, and the guards put the switch and the level back
                            // afterwards.
                            SetFastPathsEnabled(false);
                            const std::vector<uint8_t> general = DrawSprites(c, tex);
                            SetFastPathsEnabled(true);
                            for (SimdLevel level : {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2}) {
                                if (!SimdLevelSupported(level)) continue;
                                SetSimdLevel(level);
                                ASSERT_EQ(DrawSprites(c, tex), general)
                                    << "texture " << texture << " filter " << filter << " blend " << blend[0] << "/"
                                    << blend[1] << " target " << target << " ops " << op[0] << "/" << op[1]
                                    << " diffuse " << diffuse << " address " << address << " alpha test "
                                    << test[0] << "/" << test[1] << " level " << int(level);
                            }
                        }
}

}  // namespace
}  // namespace rastertest
