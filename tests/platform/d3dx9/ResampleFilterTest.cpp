// The D3DX resizing filters, against weights worked out by hand on small
// rows. Texel j covers [j, j + 1) of the source and output texel i covers
// [i * s, (i + 1) * s), s = source size / output size. POINT takes the texel
// under the output texel's top-left corner; LINEAR the two nearest texels a
// side; BOX averages the area the output texel covers (a box one source
// texel wide when enlarging, so it blends); TRIANGLE spreads each source
// texel over a tent one output texel wide either side, so every source texel
// gives the picture the same total. Texels beyond an edge wrap round to the
// other side unless MIRROR_U / MIRROR_V mirror them, and D3DX_DEFAULT is
// TRIANGLE | DITHER.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ImageTestUtil.h"
#include "d3dx9/Resample.h"

namespace resample_filter_test {
namespace {

using d3dx::ArgbImage;

// One row of grey texels (all four channels the value, alpha included).
ArgbImage GreyRow(const std::vector<uint32_t>& values) {
    ArgbImage row(UINT(values.size()), 1);
    for (UINT x = 0; x < row.width; ++x) row.At(x, 0) = values[x] * 0x01010101u;
    return row;
}

// The column of the same texels.
ArgbImage GreyColumn(const std::vector<uint32_t>& values) {
    ArgbImage column(1, UINT(values.size()));
    for (UINT y = 0; y < column.height; ++y) column.At(0, y) = values[y] * 0x01010101u;
    return column;
}

// The blue channel of every texel; the test fails where the four channels
// of a grey texel come out apart.
std::vector<uint32_t> GreyOf(const ArgbImage& image) {
    std::vector<uint32_t> values;
    for (uint32_t p : image.pixels) {
        EXPECT_EQ(p, (p & 0xFF) * 0x01010101u) << std::hex << p;
        values.push_back(p & 0xFF);
    }
    return values;
}

const DWORD kPoint = D3DX_FILTER_POINT, kLinear = D3DX_FILTER_LINEAR, kBox = D3DX_FILTER_BOX,
            kTriangle = D3DX_FILTER_TRIANGLE;

struct RowCase {
    const char* name;
    DWORD filter;  // before the mirror flag
    std::vector<uint32_t> source;
    UINT width;
    std::vector<uint32_t> wrapped;   // no mirror flag
    std::vector<uint32_t> mirrored;  // with MIRROR_U on rows, MIRROR_V on columns
};

// Sums over texel indices; texel -1 is the last texel when wrapping and
// texel 0 when mirroring, texel n the first, or texel n - 1 mirrored.
const RowCase kRowCases[] = {
    // 4 -> 2: the tent gives texels 2i - 1 .. 2i + 2 1/8, 3/8, 3/8, 1/8.
    // (200 + 3*0 + 3*40 + 80) / 8 = 50, (40 + 3*80 + 3*200 + 0) / 8 = 110;
    // mirrored (0 + 0 + 120 + 80) / 8 = 25, (40 + 240 + 600 + 200) / 8 = 135.
    {"triangle 4->2", kTriangle, {0, 40, 80, 200}, 2, {50, 110}, {25, 135}},
    // Halving, BOX and LINEAR both average each pair.
    {"box 4->2", kBox, {0, 40, 80, 200}, 2, {20, 140}, {20, 140}},
    {"linear 4->2", kLinear, {0, 40, 80, 200}, 2, {20, 140}, {20, 140}},
    {"point 4->2", kPoint, {0, 40, 80, 200}, 2, {0, 80}, {0, 80}},
    // 16 -> 8 with bright texels at both edges: (80 + 3*240 + 3*16 + 0) / 8
    // = 106 and (0 + 0 + 3*80 + 240) / 8 = 60; mirrored (240 + 720 + 48) / 8
    // = 126 and (3*80 + 80) / 8 = 40. Inside, (16 + 0 + 0 + 0) / 8 = 2.
    {"triangle 16->8",
     kTriangle,
     {240, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80},
     8,
     {106, 2, 0, 0, 0, 0, 0, 60},
     {126, 2, 0, 0, 0, 0, 0, 40}},
    {"box 16->8",
     kBox,
     {240, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80},
     8,
     {128, 0, 0, 0, 0, 0, 0, 40},
     {128, 0, 0, 0, 0, 0, 0, 40}},
    // 6 -> 3: (200 + 3*8 + 3*16 + 24) / 8 = 37, (16 + 72 + 96 + 40) / 8 = 28,
    // (32 + 120 + 600 + 8) / 8 = 95; mirrored (8 + 24 + 48 + 24) / 8 = 13 and
    // (32 + 120 + 600 + 200) / 8 = 119.
    {"triangle 6->3", kTriangle, {8, 16, 24, 32, 40, 200}, 3, {37, 28, 95}, {13, 28, 119}},
    // 6 -> 4, s = 1.5: output texel 0's tent (centre 0.75, 1.5 either side)
    // holds 9/72 of texel -1, 38/72 of texel 0, 24/72 of texel 1 and 1/72 of
    // texel 2; texel 1's is the mirror image of it over texels 0..3, and so
    // on every 1.5 texels. (9*216 + 38*72 + 24*144) / 72 = 113,
    // (72 + 24*144) / 72 = 49, 216 / 72 = 3, (38*216 + 9*72) / 72 = 123;
    // mirrored (9*72 + 38*72 + 24*144) / 72 = 95 and (38 + 9) * 216 / 72 = 141.
    {"triangle 6->4", kTriangle, {72, 144, 0, 0, 0, 216}, 4, {113, 49, 3, 123}, {95, 49, 3, 141}},
    // BOX over [0, 1.5), [1.5, 3), ...: (2*72 + 144) / 3 = 96, 144 / 3 = 48,
    // 0, 2*216 / 3 = 144. LINEAR at 0.25, 1.75, 3.25 and 4.75:
    // 0.75*72 + 0.25*144 = 90, 0.25*144 = 36, 0, 0.75*216 = 162.
    {"box 6->4", kBox, {72, 144, 0, 0, 0, 216}, 4, {96, 48, 0, 144}, {96, 48, 0, 144}},
    {"linear 6->4", kLinear, {72, 144, 0, 0, 0, 216}, 4, {90, 36, 0, 162}, {90, 36, 0, 162}},
    {"point 6->4", kPoint, {72, 144, 0, 0, 0, 216}, 4, {72, 144, 0, 0}, {72, 144, 0, 0}},
    // 16 -> 7, s = 16/7: output texel 0's tent holds 1, 63, 161, 187, 91, 9
    // (/ 512) of texels -2..3, texel 1's 36, 133, 199, 119, 25 of texels
    // 1..5, and texel 6's 9, 91, 187, 161, 63, 1 of texels 12..17.
    // (63*128 + 161*255) / 512 = 95.9, (161*128 + 63*255) / 512 = 71.6;
    // mirrored (161 + 63) * 255 / 512 = 111.6 and (161 + 63) * 128 / 512 = 56.
    {"triangle 16->7 edges",
     kTriangle,
     {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128},
     7,
     {96, 0, 0, 0, 0, 0, 72},
     {112, 0, 0, 0, 0, 0, 56}},
    // 9*255 / 512 = 4.5 - 0.02, 199*255 / 512 = 99.1, 16*255 / 512 = 8.0.
    {"triangle 16->7 inside",
     kTriangle,
     {0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     7,
     {4, 99, 8, 0, 0, 0, 0},
     {4, 99, 8, 0, 0, 0, 0}},
    // BOX over [0, 16/7): 7/16 of texels 0 and 1, 2/16 of texel 2.
    // 7*255 / 16 = 111.6, 7*128 / 16 = 56.
    {"box 16->7",
     kBox,
     {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128},
     7,
     {112, 0, 0, 0, 0, 0, 56},
     {112, 0, 0, 0, 0, 0, 56}},
    // 2 -> 4, s = 1/2: output texel 0's tent (centre 0.25, 0.5 either side)
    // holds 1/8 of texel -1 and 7/8 of texel 0; texel 1's 7/8 of texel 0 and
    // 1/8 of texel 1. 200/8 = 25, 7*200/8 = 175; mirrored texel -1 is 0.
    {"triangle 2->4", kTriangle, {0, 200}, 4, {25, 25, 175, 175}, {0, 25, 175, 200}},
    // A box one texel wide round 0.25, 0.75, 1.25, 1.75: 1/4 of texel -1
    // and 3/4 of texel 0, then 3/4 and 1/4, ... 200/4 = 50, 3*200/4 = 150.
    {"box 2->4", kBox, {0, 200}, 4, {50, 50, 150, 150}, {0, 50, 150, 200}},
    {"linear 2->4", kLinear, {0, 200}, 4, {50, 50, 150, 150}, {0, 50, 150, 200}},
    {"point 2->4", kPoint, {0, 200}, 4, {0, 0, 200, 200}, {0, 0, 200, 200}},
    // 3 -> 4, boxes round 0.375, 1.125, 1.875, 2.625: 192/8 = 24,
    // 5*96/8 = 60, 5*96/8 + 3*192/8 = 132, 7*192/8 = 168; mirrored 0 and 192.
    {"box 3->4", kBox, {0, 96, 192}, 4, {24, 60, 132, 168}, {0, 60, 132, 192}},
};

TEST(D3dxResampleFilter, WeightsAndEdgesOfEachFilterOnRowsAndColumns) {
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(c.name);
        ArgbImage row = GreyRow(c.source), column = GreyColumn(c.source);
        UINT n = c.width;
        EXPECT_EQ(GreyOf(d3dx::Resample(row, n, 1, c.filter)), c.wrapped);
        EXPECT_EQ(GreyOf(d3dx::Resample(row, n, 1, c.filter | D3DX_FILTER_MIRROR_U)), c.mirrored);
        EXPECT_EQ(GreyOf(d3dx::Resample(row, n, 1, c.filter | D3DX_FILTER_MIRROR)), c.mirrored);
        EXPECT_EQ(GreyOf(d3dx::Resample(column, 1, n, c.filter)), c.wrapped);
        EXPECT_EQ(GreyOf(d3dx::Resample(column, 1, n, c.filter | D3DX_FILTER_MIRROR_V)), c.mirrored);
        // Each flag mirrors its own axis only; W has none here.
        EXPECT_EQ(GreyOf(d3dx::Resample(row, n, 1, c.filter | D3DX_FILTER_MIRROR_V | D3DX_FILTER_MIRROR_W)),
                  c.wrapped);
        EXPECT_EQ(GreyOf(d3dx::Resample(column, 1, n, c.filter | D3DX_FILTER_MIRROR_U)), c.wrapped);
    }
}

TEST(D3dxResampleFilter, TheTwoAxesTakeTheirOwnEdgeRule) {
    // 2 x 2 -> 4 x 4 by TRIANGLE: the top row is 0, 200; the bottom row 0.
    ArgbImage image(2, 2, 0);
    image.At(1, 0) = 200 * 0x01010101u;
    // MIRROR_V: the rows wrap (25, 25, 175, 175); the columns take 1, 7/8,
    // 1/8 and 0 of the top row (22 = 21.875, 153 = 153.125, 3 = 3.125).
    EXPECT_EQ(GreyOf(d3dx::Resample(image, 4, 4, kTriangle | D3DX_FILTER_MIRROR_V)),
              (std::vector<uint32_t>{25, 25, 175, 175, 22, 22, 153, 153, 3, 3, 22, 22, 0, 0, 0, 0}));
    // MIRROR_U: the rows mirror (0, 25, 175, 200); the columns wrap and take
    // 7/8, 7/8, 1/8 and 1/8 of the top row.
    EXPECT_EQ(GreyOf(d3dx::Resample(image, 4, 4, kTriangle | D3DX_FILTER_MIRROR_U)),
              (std::vector<uint32_t>{0, 22, 153, 175, 0, 22, 153, 175, 0, 3, 22, 25, 0, 3, 22, 25}));
}

TEST(D3dxResampleFilter, TriangleGivesEverySourceTexelTheSameShareAtAnyRatio) {
    // One bright texel at each place in turn: what the output receives of it
    // is 255 * output size / source size wherever it stands, edges included
    // (each output texel rounded, so within half a step each).
    const std::pair<UINT, UINT> sizes[] = {{16, 7}, {6, 4}, {5, 3}, {6, 3}, {16, 8}, {3, 7}, {7, 16}, {2, 5}};
    for (auto [from, to] : sizes) {
        for (DWORD mirror : {DWORD(0), DWORD(D3DX_FILTER_MIRROR_U)}) {
            for (UINT at = 0; at < from; ++at) {
                std::vector<uint32_t> values(from, 0);
                values[at] = 255;
                std::vector<uint32_t> out = GreyOf(d3dx::Resample(GreyRow(values), to, 1, kTriangle | mirror));
                double total = 0;
                for (uint32_t v : out) total += v;
                EXPECT_NEAR(total, 255.0 * to / from, 0.5 * to) << from << "->" << to << " at " << at << " mirror "
                                                                 << mirror;
            }
        }
    }
}

TEST(D3dxResampleFilter, TriangleAndBoxAgreeOnAStraightRampAndPartWhereItCurves) {
    // Halving a 16 x 16 picture: on a straight ramp the tent's 1, 3, 3, 1
    // and the box's pairs give the same inside; near the edges the tent
    // reaches round to the other side.
    ArgbImage ramp(16, 16), curve(16, 16);
    for (UINT y = 0; y < 16; ++y) {
        for (UINT x = 0; x < 16; ++x) {
            ramp.At(x, y) = 0xFF000000u | (x * 16) << 16 | (y * 16) << 8;
            curve.At(x, y) = 0xFF000000u | (x * x) << 16 | (y * y) << 8;
        }
    }
    ArgbImage rampTriangle = d3dx::Resample(ramp, 8, 8, kTriangle);
    ArgbImage rampBox = d3dx::Resample(ramp, 8, 8, kBox);
    for (UINT y = 1; y < 7; ++y)
        for (UINT x = 1; x < 7; ++x) EXPECT_EQ(rampTriangle.At(x, y), rampBox.At(x, y)) << x << "," << y;
    ArgbImage curveTriangle = d3dx::Resample(curve, 8, 8, kTriangle);
    ArgbImage curveBox = d3dx::Resample(curve, 8, 8, kBox);
    // Red at x = 3 covers 6 and 7 for the box, (36 + 49) / 2 = 42.5; the
    // tent (25 + 3*36 + 3*49 + 64) / 8 = 43. At x = 7: (196 + 225) / 2 =
    // 210.5 against (169 + 3*196 + 3*225 + 0) / 8 = 179, texel 16 being 0.
    EXPECT_EQ((curveBox.At(3, 0) >> 16) & 0xFF, 43u);
    EXPECT_EQ((curveTriangle.At(3, 0) >> 16) & 0xFF, 43u);
    EXPECT_EQ((curveBox.At(7, 7) >> 16) & 0xFF, 211u);
    EXPECT_EQ((curveTriangle.At(7, 7) >> 16) & 0xFF, 179u);
    EXPECT_EQ((curveTriangle.At(7, 7) >> 8) & 0xFF, 179u);
    // Mirrored, texel 16 is texel 15: (169 + 588 + 675 + 225) / 8 = 207.
    ArgbImage curveMirrored = d3dx::Resample(curve, 8, 8, kTriangle | D3DX_FILTER_MIRROR);
    EXPECT_EQ((curveMirrored.At(7, 7) >> 16) & 0xFF, 207u);
}

TEST(D3dxResampleFilter, DefaultIsTriangleAndWraps) {
    ArgbImage image = MakePatternImage(16, 16);
    for (auto [w, h] : {std::pair<UINT, UINT>{8, 8}, {6, 11}, {40, 3}}) {
        EXPECT_EQ(MaxDifference(d3dx::Resample(image, w, h, D3DX_DEFAULT),
                                d3dx::Resample(image, w, h, kTriangle | D3DX_FILTER_DITHER)),
                  0);
        EXPECT_EQ(MaxDifference(d3dx::Resample(image, w, h, D3DX_DEFAULT), d3dx::Resample(image, w, h, kTriangle)),
                  0);
    }
    EXPECT_EQ(GreyOf(d3dx::Resample(GreyRow({0, 40, 80, 200}), 2, 1, D3DX_DEFAULT)),
              (std::vector<uint32_t>{50, 110}));
    EXPECT_EQ(d3dx::MipFilter(D3DX_DEFAULT), DWORD(D3DX_FILTER_BOX));
    EXPECT_EQ(d3dx::MipFilter(D3DX_FILTER_POINT), DWORD(D3DX_FILTER_POINT));
}

TEST(D3dxResampleFilter, PointTakesTheTexelUnderTheTopLeftCorner) {
    ArgbImage image = MakePatternImage(16, 16);
    ArgbImage eighth = d3dx::Resample(image, 8, 8, kPoint);
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x) ASSERT_EQ(eighth.At(x, y), image.At(2 * x, 2 * y)) << x << "," << y;

    struct Case {
        std::vector<uint32_t> source;
        UINT width;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {{10, 20, 30, 40, 50}, 3, {10, 20, 40}},  // 5 -> 3: floor(0), floor(5/3), floor(10/3)
        {{10, 20, 30, 40}, 12, {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}},
        {{10, 20, 30}, 2, {10, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GreyOf(d3dx::Resample(GreyRow(c.source), c.width, 1, kPoint)), c.expected);
}

}  // namespace
}  // namespace resample_filter_test
