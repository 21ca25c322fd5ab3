// Small perspective triangles, the common case of a 3D scene: on AVX2 the
// scene span shades them as lists of pixels, and those frames must be the
// row spans' and the general span's, colours and depths byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FastPathKit.h"
#include "RasterTestKit.h"
#include "d3d9/raster/pixel/PixelState.h"
#include "d3d9/raster/primitive/RasterWorkers.h"
#include "d3d9/raster/spans/RowKernels.h"

namespace rastertest::fast_path_test {
namespace {

constexpr uint32_t kWidth = 64, kHeight = 48;

struct Frame {
    std::vector<uint8_t> colour, depth;
    bool operator==(const Frame&) const = default;
};

// Near plane 1, far plane 10; the target's aspect.
Matrix Projection() {
    Matrix projection{};
    projection.m[0][0] = float(kHeight) / float(kWidth);
    projection.m[1][1] = 1;
    projection.m[2][2] = 10.0f / 9.0f;
    projection.m[2][3] = 1;
    projection.m[3][2] = -10.0f / 9.0f;
    return projection;
}

// Mostly triangles a few pixels across, as a mesh's are; some wider than
// a list takes, some across the target's sides or the near plane; some
// with one alpha at every corner (a lit mesh's) or one colour.
std::vector<SceneVtx> SmallTriangles(uint32_t seed) {
    Sequence seq{seed};
    std::vector<SceneVtx> vertices;
    for (int i = 0; i < 400; ++i) {
        const bool large = i % 23 == 0, near = i % 31 == 0;
        const float z = near ? seq.Range(0.6f, 1.4f) : seq.Range(1.5f, 6.0f);
        const float cx = seq.Range(-1.4f, 1.4f) * z, cy = seq.Range(-1.2f, 1.2f) * z;
        const float size = large ? seq.Range(0.5f, 2.0f) : seq.Range(0.02f, 0.4f);
        const uint32_t shared = seq.Next() * 2246822519u;
        for (int k = 0; k < 3; ++k) {
            uint32_t colour = seq.Next() * 2654435761u | 0x01000000u;
            if (i % 5 == 0) colour = (colour & 0x00FFFFFFu) | (shared & 0xFF000000u);
            if (i % 7 == 0) colour = shared;
            vertices.push_back({cx + seq.Range(-size, size), cy + seq.Range(-size, size),
                                z + (near ? seq.Range(-0.5f, 0.5f) : seq.Range(-size, size)), colour,
                                seq.Range(-2, 3), seq.Range(-2, 3)});
        }
    }
    return vertices;
}

StateBlock SceneStates(D3DFORMAT target, uint32_t colorOp, uint32_t alphaOp, bool writeDepth, uint32_t depthFunc) {
    StateBlock s = StatesFor(Config{D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, false, target, colorOp, alphaOp, false,
                                    D3DTADDRESS_WRAP});
    s.projection = Projection();
    s.render[D3DRS_ZENABLE] = D3DZB_TRUE;
    s.render[D3DRS_ZWRITEENABLE] = writeDepth;
    s.render[D3DRS_ZFUNC] = depthFunc;
    s.render[D3DRS_CULLMODE] = D3DCULL_NONE;
    s.viewport = Viewport{0, 0, kWidth, kHeight, 0, 1};
    return s;
}

int DepthBytes(D3DFORMAT depthFormat) { return depthFormat == D3DFMT_D16 ? 2 : 4; }

// The triangles drawn in `first`, then again in `second` where given; the
// depth buffer's stencil bytes start at 0xA5 and must stay (a 16-bit
// buffer's words alternate 0xFFA5 and 0xFFFF).
Frame Render(const StateBlock& first, const StateBlock* second, const Texture& tex, D3DFORMAT depthFormat,
             D3DFORMAT target, uint32_t seed, bool fast) {
    SetFastPathsEnabled(fast);
    Target t(kWidth, 0xFF302010u, target);
    t.view.height = kHeight;
    Surface depth(depthFormat, kWidth, kHeight, DepthBytes(depthFormat));
    for (size_t i = 0; i < depth.bytes.size(); ++i) depth.bytes[i] = i % 4 == 0 ? 0xA5 : 0xFF;
    const std::vector<SceneVtx> triangles = SmallTriangles(seed);
    const uint32_t count = uint32_t(triangles.size() / 3);
    EXPECT_EQ(DrawUp(first, t.view, kSceneFvf, D3DPT_TRIANGLELIST, count, triangles, &tex.view, depth.view),
              DrawResult::kDrawn);
    if (second) {
        EXPECT_EQ(DrawUp(*second, t.view, kSceneFvf, D3DPT_TRIANGLELIST, count, triangles, &tex.view, depth.view),
                  DrawResult::kDrawn);
    }
    return Frame{t.bytes, depth.bytes};
}

struct Avx2Level {
    SimdLevel restore = ActiveSimdLevel();
    Avx2Level() { SetSimdLevel(SimdLevel::kAvx2); }
    ~Avx2Level() { SetSimdLevel(restore); }
};

bool PlansPixelLists(const StateBlock& s, const Texture& tex, D3DFORMAT depthFormat) {
    return PlanWithDepth(s, tex, depthFormat, DepthBytes(depthFormat)).scenePixels != nullptr;
}

// Over the stage operations, both target formats, the 24-bit and 16-bit
// depth formats with and without writes and the depth functions: the frames drawn with
// pixel lists are the general span's. After a frame that wrote depths, the
// triangles are drawn again under a depth test that turns on equal depths,
// which shows any depth that differs.
TEST(ScenePixelLists, SmallPerspectiveTrianglesMatchTheGeneralPath) {
    if (!SimdLevelSupported(SimdLevel::kAvx2)) GTEST_SKIP() << "pixel lists need AVX2";
    BothPaths guard;
    Avx2Level level;
    const uint32_t ops[][2] = {{D3DTOP_MODULATE, D3DTOP_MODULATE},
                               {D3DTOP_SELECTARG1, D3DTOP_SELECTARG2},
                               {D3DTOP_MODULATE2X, D3DTOP_MODULATE4X},
                               {D3DTOP_SELECTARG2, D3DTOP_MODULATE}};
    const uint32_t redrawTests[] = {D3DCMP_EQUAL, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_LESS};
    int n = 0;
    for (D3DFORMAT depthFormat : {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16})
        for (D3DFORMAT target : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8})
            for (const auto& op : ops)
                for (bool writeDepth : {true, false}) {
                    ++n;
                    Sequence seq{uint32_t(900 + n)};
                    const Texture tex = MakeTexture(D3DFMT_A8R8G8B8, seq);
                    const StateBlock s =
                        SceneStates(target, op[0], op[1], writeDepth, n % 3 ? D3DCMP_LESSEQUAL : D3DCMP_LESS);
                    ASSERT_TRUE(PlansPixelLists(s, tex, depthFormat));
                    const StateBlock again = SceneStates(target, op[1], op[0], false, redrawTests[n % 4]);
                    const StateBlock* second = writeDepth ? &again : nullptr;
                    const Frame listed = Render(s, second, tex, depthFormat, target, uint32_t(n), true);
                    const Frame general = Render(s, second, tex, depthFormat, target, uint32_t(n), false);
                    ASSERT_NE(listed.colour, Target(kWidth, 0xFF302010u, target).bytes);
                    ASSERT_TRUE(listed == general) << "depth " << depthFormat << " target " << target << " ops "
                                                   << op[0] << "," << op[1] << " write " << writeDepth;
                }
}

// Strips of rows clip each triangle's box at the strip's top or bottom; the
// lists must cover exactly the rows the strip owns.
TEST(ScenePixelLists, TrianglesSplitAcrossStripsMatchTheGeneralPath) {
    if (!SimdLevelSupported(SimdLevel::kAvx2)) GTEST_SKIP() << "pixel lists need AVX2";
    BothPaths guard;
    Avx2Level level;
    struct Strips {
        Strips() {
            SetRasterThreads(4);
            SetThreadedPixelsForTests(0);
            SetBandOrderForTests([](int bands) {
                std::vector<int> order(size_t(bands), 0);
                for (int i = 0; i < bands; ++i) order[size_t(i)] = bands - 1 - i;
                return order;
            });
        }
        ~Strips() {
            SetBandOrderForTests(nullptr);
            SetThreadedPixelsForTests(-1);
            SetRasterThreads(0);
        }
    };
    Sequence seq{77};
    const Texture tex = MakeTexture(D3DFMT_A8R8G8B8, seq);
    const StateBlock s = SceneStates(D3DFMT_X8R8G8B8, D3DTOP_MODULATE, D3DTOP_MODULATE, true, D3DCMP_LESSEQUAL);
    for (D3DFORMAT depthFormat : {D3DFMT_D24S8, D3DFMT_D16}) {
        const Frame general = Render(s, nullptr, tex, depthFormat, D3DFMT_X8R8G8B8, 5, false);
        Strips strips;
        const Frame listed = Render(s, nullptr, tex, depthFormat, D3DFMT_X8R8G8B8, 5, true);
        EXPECT_TRUE(listed == general) << "depth " << depthFormat;
    }
}

// Lists need a depth below 32 bits (24 bits of a 32-bit word or a 16-bit
// one), and the plain (opaque, untested) shading.
TEST(ScenePixelLists, OtherDepthsAndBlendingKeepTheRowSpans) {
    Sequence seq{3};
    const Texture tex = MakeTexture(D3DFMT_A8R8G8B8, seq);
    StateBlock s = SceneStates(D3DFMT_X8R8G8B8, D3DTOP_MODULATE, D3DTOP_MODULATE, true, D3DCMP_LESSEQUAL);
    EXPECT_FALSE(PlansPixelLists(s, tex, D3DFMT_D32));
    EXPECT_FALSE(PlansPixelLists(s, tex, D3DFMT_D16_LOCKABLE));
    s.render[D3DRS_ALPHABLENDENABLE] = TRUE;
    EXPECT_FALSE(PlansPixelLists(s, tex, D3DFMT_D24S8));
}

}  // namespace
}  // namespace rastertest::fast_path_test
