// The D3DX resizing filters, against weights worked out by hand on small
// rows. Texel j covers [j, j + 1) of the source and output texel i covers
// [i * s, (i + 1) * s), s = source size / output size. POINT takes the texel
// under the output texel's top-left corner; LINEAR the two nearest texels a
// side; TRIANGLE enlarges as LINEAR and reduces by a tent one output texel
// wide either side, so every source texel inside gives the picture the same
// total; BOX averages the area the output texel covers when reducing by a
// power of two and is TRIANGLE otherwise. LINEAR wraps round past an edge;
// the reducing tent leaves out its share past an edge; MIRROR_U / MIRROR_V
// mirror both instead. D3DX_DEFAULT is TRIANGLE | DITHER.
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
    std::vector<uint32_t> plain;     // no mirror flag
    std::vector<uint32_t> mirrored;  // with MIRROR_U on rows, MIRROR_V on columns
};

// Sums over texel indices; past the edges LINEAR's texel -1 is the last
// texel and texel n the first, mirrored texel -1 is texel 0 and texel n
// texel n - 1, and the reducing tent's share there is left out, the rest
// divided by what is left (/ 7 where an eighth is left out).
const RowCase kRowCases[] = {
    // 4 -> 2: the tent gives texels 2i - 1 .. 2i + 2 1/8, 3/8, 3/8, 1/8.
    // (3*0 + 3*40 + 80) / 7 = 28.6, (40 + 3*80 + 3*200) / 7 = 125.7;
    // mirrored (0 + 0 + 120 + 80) / 8 = 25, (40 + 240 + 600 + 200) / 8 = 135.
    {"triangle 4->2", kTriangle, {0, 40, 80, 200}, 2, {29, 126}, {25, 135}},
    // Halving, BOX and LINEAR both average each pair.
    {"box 4->2", kBox, {0, 40, 80, 200}, 2, {20, 140}, {20, 140}},
    {"linear 4->2", kLinear, {0, 40, 80, 200}, 2, {20, 140}, {20, 140}},
    {"point 4->2", kPoint, {0, 40, 80, 200}, 2, {0, 80}, {0, 80}},
    // 16 -> 8 with bright texels at both edges: (3*240 + 3*16 + 0) / 7 =
    // 109.7 and (0 + 3*0 + 3*80) / 7 = 34.3; mirrored (240 + 720 + 48) / 8 =
    // 126 and (3*80 + 80) / 8 = 40. Inside, (16 + 0 + 0 + 0) / 8 = 2.
    {"triangle 16->8",
     kTriangle,
     {240, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80},
     8,
     {110, 2, 0, 0, 0, 0, 0, 34},
     {126, 2, 0, 0, 0, 0, 0, 40}},
    {"box 16->8",
     kBox,
     {240, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80},
     8,
     {128, 0, 0, 0, 0, 0, 0, 40},
     {128, 0, 0, 0, 0, 0, 0, 40}},
    // 16 -> 4: the mean of each four.
    {"box 16->4",
     kBox,
     {240, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80},
     4,
     {64, 0, 0, 20},
     {64, 0, 0, 20}},
    // 6 -> 3: (3*8 + 3*16 + 24) / 7 = 13.7, (16 + 72 + 96 + 40) / 8 = 28,
    // (32 + 120 + 600) / 7 = 107.4; mirrored (8 + 24 + 48 + 24) / 8 = 13 and
    // (32 + 120 + 600 + 200) / 8 = 119.
    {"triangle 6->3", kTriangle, {8, 16, 24, 32, 40, 200}, 3, {14, 28, 107}, {13, 28, 119}},
    {"box 6->3", kBox, {8, 16, 24, 32, 40, 200}, 3, {12, 28, 120}, {12, 28, 120}},
    // 6 -> 4, s = 1.5: output texel 0's tent (centre 0.75, 1.5 either side)
    // holds 9/72 of texel -1, 38/72 of texel 0, 24/72 of texel 1 and 1/72 of
    // texel 2; texel 1's is the mirror image of it over texels 0..3, and so
    // on every 1.5 texels. (38*72 + 24*144) / 63 = 98.3, (72 + 24*144) / 72
    // = 49, 216 / 72 = 3, 38*216 / 63 = 130.3; mirrored (9*72 + 38*72 +
    // 24*144) / 72 = 95 and (38 + 9) * 216 / 72 = 141.
    {"triangle 6->4", kTriangle, {72, 144, 0, 0, 0, 216}, 4, {98, 49, 3, 130}, {95, 49, 3, 141}},
    // 1.5 is no power of two: BOX is TRIANGLE.
    {"box 6->4", kBox, {72, 144, 0, 0, 0, 216}, 4, {98, 49, 3, 130}, {95, 49, 3, 141}},
    // LINEAR at 0.25, 1.75, 3.25 and 4.75: 0.75*72 + 0.25*144 = 90,
    // 0.25*144 = 36, 0, 0.75*216 = 162.
    {"linear 6->4", kLinear, {72, 144, 0, 0, 0, 216}, 4, {90, 36, 0, 162}, {90, 36, 0, 162}},
    {"point 6->4", kPoint, {72, 144, 0, 0, 0, 216}, 4, {72, 144, 0, 0}, {72, 144, 0, 0}},
    // 16 -> 7, s = 16/7: output texel 0's tent holds 1, 63, 161, 187, 91, 9
    // (/ 512) of texels -2..3, texel 1's 36, 133, 199, 119, 25 of texels
    // 1..5, and texel 6's 9, 91, 187, 161, 63, 1 of texels 12..17; of the
    // edge ones 448 lie inside. 161*255 / 448 = 91.6, 161*128 / 448 = 46;
    // mirrored (161 + 63) * 255 / 512 = 111.6 and (161 + 63) * 128 / 512 = 56.
    {"triangle 16->7 edges",
     kTriangle,
     {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128},
     7,
     {92, 0, 0, 0, 0, 0, 46},
     {112, 0, 0, 0, 0, 0, 56}},
    // 9*255 / 448 = 5.1 (mirrored 9*255 / 512 = 4.5 - 0.02),
    // 199*255 / 512 = 99.1, 16*255 / 512 = 8.0.
    {"triangle 16->7 inside",
     kTriangle,
     {0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     7,
     {5, 99, 8, 0, 0, 0, 0},
     {4, 99, 8, 0, 0, 0, 0}},
    {"box 16->7",
     kBox,
     {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128},
     7,
     {92, 0, 0, 0, 0, 0, 46},
     {112, 0, 0, 0, 0, 0, 56}},
    // Enlarging, every filter but POINT is LINEAR: a box one texel wide
    // round 0.25, 0.75, 1.25, 1.75 takes 1/4 of texel -1 and 3/4 of texel
    // 0, then 3/4 and 1/4, ... 200/4 = 50, 3*200/4 = 150.
    {"triangle 2->4", kTriangle, {0, 200}, 4, {50, 50, 150, 150}, {0, 50, 150, 200}},
    {"box 2->4", kBox, {0, 200}, 4, {50, 50, 150, 150}, {0, 50, 150, 200}},
    {"linear 2->4", kLinear, {0, 200}, 4, {50, 50, 150, 150}, {0, 50, 150, 200}},
    {"point 2->4", kPoint, {0, 200}, 4, {0, 0, 200, 200}, {0, 0, 200, 200}},
    // 3 -> 4, boxes round 0.375, 1.125, 1.875, 2.625: 192/8 = 24,
    // 5*96/8 = 60, 5*96/8 + 3*192/8 = 132, 7*192/8 = 168; mirrored 0 and 192.
    {"box 3->4", kBox, {0, 96, 192}, 4, {24, 60, 132, 168}, {0, 60, 132, 192}},
    {"triangle 3->4", kTriangle, {0, 96, 192}, 4, {24, 60, 132, 168}, {0, 60, 132, 192}},
    // 2 -> 6, centres 1/6, 1/2, 5/6, ...: 1/3 of texel -1 and 2/3 of texel
    // 0, all of texel 0, 2/3 and 1/3 of texels 0 and 1, ...
    {"box 2->6", kBox, {30, 240}, 6, {100, 30, 100, 170, 240, 170}, {30, 30, 100, 170, 240, 240}},
};

TEST(D3dxResampleFilter, WeightsAndEdgesOfEachFilterOnRowsAndColumns) {
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(c.name);
        ArgbImage row = GreyRow(c.source), column = GreyColumn(c.source);
        UINT n = c.width;
        EXPECT_EQ(GreyOf(d3dx::Resample(row, n, 1, c.filter)), c.plain);
        EXPECT_EQ(GreyOf(d3dx::Resample(row, n, 1, c.filter | D3DX_FILTER_MIRROR_U)), c.mirrored);
        EXPECT_EQ(GreyOf(d3dx::Resample(row, n, 1, c.filter | D3DX_FILTER_MIRROR)), c.mirrored);
        EXPECT_EQ(GreyOf(d3dx::Resample(column, 1, n, c.filter)), c.plain);
        EXPECT_EQ(GreyOf(d3dx::Resample(column, 1, n, c.filter | D3DX_FILTER_MIRROR_V)), c.mirrored);
        // Each flag mirrors its own axis only; W has none here.
        EXPECT_EQ(GreyOf(d3dx::Resample(row, n, 1, c.filter | D3DX_FILTER_MIRROR_V | D3DX_FILTER_MIRROR_W)),
                  c.plain);
        EXPECT_EQ(GreyOf(d3dx::Resample(column, 1, n, c.filter | D3DX_FILTER_MIRROR_U)), c.plain);
    }
}

TEST(D3dxResampleFilter, TheTwoAxesTakeTheirOwnEdgeRule) {
    // 2 x 2 -> 4 x 4 by TRIANGLE, which enlarges as LINEAR: the top row is
    // 0, 200; the bottom row 0.
    ArgbImage image(2, 2, 0);
    image.At(1, 0) = 200 * 0x01010101u;
    // MIRROR_V: the rows wrap (50, 50, 150, 150); the columns take 1, 3/4,
    // 1/4 and 0 of the top row (38 = 37.5, 113 = 112.5, 13 = 12.5).
    EXPECT_EQ(GreyOf(d3dx::Resample(image, 4, 4, kTriangle | D3DX_FILTER_MIRROR_V)),
              (std::vector<uint32_t>{50, 50, 150, 150, 38, 38, 113, 113, 13, 13, 38, 38, 0, 0, 0, 0}));
    // MIRROR_U: the rows mirror (0, 50, 150, 200); the columns wrap and take
    // 3/4, 3/4, 1/4 and 1/4 of the top row.
    EXPECT_EQ(GreyOf(d3dx::Resample(image, 4, 4, kTriangle | D3DX_FILTER_MIRROR_U)),
              (std::vector<uint32_t>{0, 38, 113, 150, 0, 38, 113, 150, 0, 13, 38, 50, 0, 13, 38, 50}));
}

TEST(D3dxResampleFilter, ReducingTriangleGivesEverySourceTexelTheSameShare) {
    // One bright texel at each place in turn: what the output receives of it
    // is 255 * output size / source size wherever it stands (each output
    // texel rounded, so within half a step each). Mirrored, edges included;
    // otherwise where no edge texel's tent reaches, the edge ones taking
    // what the tent leaves out past the edge.
    const std::pair<UINT, UINT> sizes[] = {{16, 7}, {6, 4}, {5, 3}, {6, 3}, {16, 8}, {40, 9}};
    for (auto [from, to] : sizes) {
        double reach = 1.5 * from / to;  // of the edge texels' tents, from the edge
        for (DWORD mirror : {DWORD(0), DWORD(D3DX_FILTER_MIRROR_U)}) {
            for (UINT at = 0; at < from; ++at) {
                if (!mirror && (at < reach || at + 1 > from - reach)) continue;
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

TEST(D3dxResampleFilter, AOneColourPictureKeepsItsColourAtAnyRatio) {
    // Whatever a filter takes past the edges, its weights hold one in all.
    const std::pair<UINT, UINT> sizes[] = {{16, 7}, {6, 4}, {5, 3}, {16, 8}, {2, 7}, {3, 4}, {4, 12}, {1, 5}, {7, 1}};
    for (auto [from, to] : sizes) {
        for (DWORD filter : {kPoint, kLinear, kTriangle, kBox, DWORD(D3DX_DEFAULT)}) {
            for (DWORD mirror : {DWORD(0), DWORD(D3DX_FILTER_MIRROR)}) {
                DWORD flags = filter == D3DX_DEFAULT ? filter : filter | mirror;
                ArgbImage flat(from, from, 0x80C0A010u);
                ArgbImage out = d3dx::Resample(flat, to, to, flags);
                for (uint32_t p : out.pixels)
                    ASSERT_EQ(p, 0x80C0A010u) << from << "->" << to << " filter " << std::hex << flags;
            }
        }
    }
}

TEST(D3dxResampleFilter, TriangleAndBoxAgreeOnAStraightRampAndPartWhereItCurves) {
    // Halving a 16 x 16 picture: on a straight ramp the tent's 1, 3, 3, 1
    // and the box's pairs give the same inside; at the edges the tent
    // leaves out what lies past them.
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
    // 210.5 against (169 + 3*196 + 3*225) / 7 = 204.6, the tent leaving out
    // texel 16.
    EXPECT_EQ((curveBox.At(3, 0) >> 16) & 0xFF, 43u);
    EXPECT_EQ((curveTriangle.At(3, 0) >> 16) & 0xFF, 43u);
    EXPECT_EQ((curveBox.At(7, 7) >> 16) & 0xFF, 211u);
    EXPECT_EQ((curveTriangle.At(7, 7) >> 16) & 0xFF, 205u);
    EXPECT_EQ((curveTriangle.At(7, 7) >> 8) & 0xFF, 205u);
    // Mirrored, texel 16 is texel 15: (169 + 588 + 675 + 225) / 8 = 207.
    ArgbImage curveMirrored = d3dx::Resample(curve, 8, 8, kTriangle | D3DX_FILTER_MIRROR);
    EXPECT_EQ((curveMirrored.At(7, 7) >> 16) & 0xFF, 207u);
}

TEST(D3dxResampleFilter, DefaultIsTriangle) {
    ArgbImage image = MakePatternImage(16, 16);
    for (auto [w, h] : {std::pair<UINT, UINT>{8, 8}, {6, 11}, {40, 3}}) {
        EXPECT_EQ(MaxDifference(d3dx::Resample(image, w, h, D3DX_DEFAULT),
                                d3dx::Resample(image, w, h, kTriangle | D3DX_FILTER_DITHER)),
                  0);
        EXPECT_EQ(MaxDifference(d3dx::Resample(image, w, h, D3DX_DEFAULT), d3dx::Resample(image, w, h, kTriangle)),
                  0);
    }
    EXPECT_EQ(GreyOf(d3dx::Resample(GreyRow({0, 40, 80, 200}), 2, 1, D3DX_DEFAULT)),
              (std::vector<uint32_t>{29, 126}));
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
