// The D3DX resizing filters at ratios other than 2:1, and the rules that
// set them apart: POINT takes the texel under the output texel's top-left
// corner, BOX weighs texels by the area covered, TRIANGLE weighs them by a
// tent one output texel wide either side with the edges clamped (mirrored
// under MIRROR_U / MIRROR_V), and D3DX_DEFAULT means TRIANGLE | DITHER.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

std::vector<uint32_t> BlueOf(const ArgbImage& image) {
    std::vector<uint32_t> values;
    for (uint32_t p : image.pixels) values.push_back(p & 0xFF);
    return values;
}

TEST(D3dxResampleFilter, PointTakesTheTexelUnderTheTopLeftCorner) {
    ArgbImage image = MakePatternImage(16, 16);
    ArgbImage eighth = d3dx::Resample(image, 8, 8, D3DX_FILTER_POINT);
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
        EXPECT_EQ(BlueOf(d3dx::Resample(GreyRow(c.source), c.width, 1, D3DX_FILTER_POINT)), c.expected);
}

TEST(D3dxResampleFilter, BoxWeighsTheCoveredAreaAtAnyRatio) {
    struct Case {
        std::vector<uint32_t> source;
        UINT width;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        // 3 -> 2: [0, 1.5) is texel 0 and half of texel 1.
        {{0, 90, 180}, 2, {30, 150}},
        // 4 -> 12: each output texel lies inside one source texel.
        {{0, 60, 120, 240}, 12, {0, 0, 0, 60, 60, 60, 120, 120, 120, 240, 240, 240}},
        // 3 -> 4: output texel 1 covers [0.75, 1.5), a third of it texel 0.
        {{0, 90, 180}, 4, {0, 60, 120, 180}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlueOf(d3dx::Resample(GreyRow(c.source), c.width, 1, D3DX_FILTER_BOX)), c.expected);
}

TEST(D3dxResampleFilter, TriangleWeighsByTheTentAndDiffersFromBoxWhereTheGradientCurves) {
    // 2:1 the tent gives the four nearest texels 1/8, 3/8, 3/8, 1/8; the
    // texel before the left edge reads the edge texel.
    ArgbImage row = GreyRow({0, 3, 12, 27, 48, 75, 108, 147});
    ArgbImage triangle = d3dx::Resample(row, 4, 1, D3DX_FILTER_TRIANGLE);
    ArgbImage box = d3dx::Resample(row, 4, 1, D3DX_FILTER_BOX);
    // (0 + 0 + 9 + 12) / 8, (3 + 36 + 81 + 48) / 8, (27 + 144 + 225 + 108) / 8,
    // (75 + 324 + 441 + 147) / 8, against the means of each pair.
    EXPECT_EQ(BlueOf(triangle), (std::vector<uint32_t>{3, 21, 63, 123}));
    EXPECT_EQ(BlueOf(box), (std::vector<uint32_t>{2, 20, 62, 128}));

    // The same on a 16 x 16 picture: equal on a straight ramp's inside,
    // apart where it curves.
    ArgbImage ramp(16, 16), curve(16, 16);
    for (UINT y = 0; y < 16; ++y) {
        for (UINT x = 0; x < 16; ++x) {
            ramp.At(x, y) = 0xFF000000u | (x * 16) << 16 | (y * 16) << 8;
            curve.At(x, y) = 0xFF000000u | (x * x) << 16 | (y * y) << 8;
        }
    }
    ArgbImage rampTriangle = d3dx::Resample(ramp, 8, 8, D3DX_FILTER_TRIANGLE);
    ArgbImage rampBox = d3dx::Resample(ramp, 8, 8, D3DX_FILTER_BOX);
    for (UINT y = 1; y < 7; ++y)
        for (UINT x = 1; x < 7; ++x) EXPECT_EQ(rampTriangle.At(x, y), rampBox.At(x, y)) << x << "," << y;
    ArgbImage curveTriangle = d3dx::Resample(curve, 8, 8, D3DX_FILTER_TRIANGLE);
    ArgbImage curveBox = d3dx::Resample(curve, 8, 8, D3DX_FILTER_BOX);
    // Red at x = 7 covers source 14 and 15, (196 + 225) / 2 = 210.5 for the
    // box; the tent adds 13 and the clamped 16: (169 + 588 + 675 + 225) / 8.
    EXPECT_EQ((curveBox.At(7, 7) >> 16) & 0xFF, 211u);
    EXPECT_EQ((curveTriangle.At(7, 7) >> 16) & 0xFF, 207u);
    EXPECT_EQ((curveTriangle.At(7, 7) >> 8) & 0xFF, 207u);
}

TEST(D3dxResampleFilter, TriangleEnlargesByInterpolatingTheNearestTwo) {
    // Growing, the tent is one source texel wide either side: 4 -> 12 puts
    // output texel k at source position (k + 0.5) / 3 - 0.5.
    ArgbImage row = GreyRow({0, 60, 120, 240});
    ArgbImage grown = d3dx::Resample(row, 12, 1, D3DX_FILTER_TRIANGLE);
    const uint32_t expected[] = {0, 0, 20, 40, 60, 80, 100, 120, 160, 200, 240, 240};
    for (UINT k = 0; k < 12; ++k) EXPECT_EQ(grown.At(k, 0) & 0xFF, expected[k]) << k;
}

TEST(D3dxResampleFilter, TriangleClampsEdgesUnlessMirrored) {
    // 4:1 the tent reaches two texels past the edge: clamped, both read the
    // edge texel; mirrored, they read texels 0 and 1.
    ArgbImage row = GreyRow({0, 80, 0, 0, 0, 0, 0, 0});
    // Weights over texels -2..5: 1, 3, 5, 7, 7, 5, 3, 1 (/ 32).
    ArgbImage clamped = d3dx::Resample(row, 2, 1, D3DX_FILTER_TRIANGLE);
    EXPECT_EQ(clamped.At(0, 0) & 0xFF, 18u);  // 80 * 7 / 32 = 17.5
    ArgbImage mirrored = d3dx::Resample(row, 2, 1, D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR_U);
    EXPECT_EQ(mirrored.At(0, 0) & 0xFF, 20u);  // 80 * (7 + 1) / 32
    // MIRROR_V leaves the rows alone.
    EXPECT_EQ(d3dx::Resample(row, 2, 1, D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR_V).At(0, 0) & 0xFF, 18u);
}

TEST(D3dxResampleFilter, TriangleAtANonIntegerRatioMatchesTheTentSum) {
    // 16 -> 6 and 5 -> 3 on a picture with every channel in use, against
    // the tent weights summed over both axes at once.
    ArgbImage image = MakePatternImage(16, 5);
    ArgbImage scaled = d3dx::Resample(image, 6, 3, D3DX_FILTER_TRIANGLE);
    auto tent = [](int i, UINT out, double scale) {
        double radius = std::max(scale, 1.0), centre = (out + 0.5) * scale;
        return std::max(0.0, 1.0 - std::abs(i + 0.5 - centre) / radius);
    };
    for (UINT oy = 0; oy < 3; ++oy) {
        for (UINT ox = 0; ox < 6; ++ox) {
            for (int shift = 0; shift < 32; shift += 8) {
                double sum = 0, total = 0;
                for (int j = -4; j < 9; ++j) {
                    for (int i = -4; i < 20; ++i) {
                        double w = tent(i, ox, 16.0 / 6) * tent(j, oy, 5.0 / 3);
                        UINT sx = UINT(std::clamp(i, 0, 15)), sy = UINT(std::clamp(j, 0, 4));
                        sum += w * ((image.At(sx, sy) >> shift) & 0xFF);
                        total += w;
                    }
                }
                int got = int((scaled.At(ox, oy) >> shift) & 0xFF);
                EXPECT_NEAR(got, sum / total, 0.5 + 1e-3) << ox << "," << oy << " shift " << shift;
            }
        }
    }
}

TEST(D3dxResampleFilter, DefaultIsTriangle) {
    ArgbImage image = MakePatternImage(16, 16);
    for (auto [w, h] : {std::pair<UINT, UINT>{8, 8}, {6, 11}, {40, 3}}) {
        EXPECT_EQ(MaxDifference(d3dx::Resample(image, w, h, D3DX_DEFAULT),
                                d3dx::Resample(image, w, h, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER)),
                  0);
        EXPECT_EQ(MaxDifference(d3dx::Resample(image, w, h, D3DX_DEFAULT),
                                d3dx::Resample(image, w, h, D3DX_FILTER_TRIANGLE)),
                  0);
    }
    EXPECT_EQ(d3dx::MipFilter(D3DX_DEFAULT), DWORD(D3DX_FILTER_BOX));
    EXPECT_EQ(d3dx::MipFilter(D3DX_FILTER_POINT), DWORD(D3DX_FILTER_POINT));
}

}  // namespace
}  // namespace resample_filter_test
