/*
 * Checks d3dx::Resample on small ARGB images whose expected texels can be worked out by hand. Each
 * test fills an image through At, resamples it with one filter or several, and compares single
 * texels or the largest difference from an expected image. The cases cover box halving, point
 * picking, linear blending with wrapped or mirrored edges, copying with no filter, and a uniform
 * colour kept exact at every size.
 */
#include <gtest/gtest.h>

#include "ImageTestUtil.h"
#include "d3dx9/Resample.h"

namespace {

using d3dx::ArgbImage;

// BOX: each output texel is the mean of the source texels it covers.
TEST(D3dxResample, BoxHalvingAveragesEachTwoByTwo) {
    // Worked example for the left output texel: alpha is FF throughout; green is (0 + FF + 0 + FF)
    // / 4 = 7F.8, expected as 80; blue is FF / 4 = 3F.C, expected as 40. So halves round up.
    ArgbImage image(4, 2);
    const uint32_t row0[] = {0xFF000000u, 0xFF00FF00u, 0x00FFFFFFu, 0xFFFFFFFFu};
    const uint32_t row1[] = {0xFF0000FFu, 0xFF00FF00u, 0x00FFFFFFu, 0xFFFFFFFFu};
    for (UINT x = 0; x < 4; ++x) image.At(x, 0) = row0[x], image.At(x, 1) = row1[x];
    // Dithering is expected to leave these exact averages unchanged.
    for (DWORD filter : {DWORD(D3DX_FILTER_BOX), DWORD(D3DX_FILTER_BOX | D3DX_FILTER_DITHER)}) {
        ArgbImage half = d3dx::Resample(image, 2, 1, filter);
        ASSERT_EQ(half.width, 2u);
        ASSERT_EQ(half.height, 1u);
        // Channels are averaged on their own (alpha is not premultiplied).
        EXPECT_EQ(half.At(0, 0), 0xFF008040u) << filter;
        EXPECT_EQ(half.At(1, 0), 0x80FFFFFFu) << filter;
    }
}

TEST(D3dxResample, PointPicksNearestTexelAndLinearBlends) {
    ArgbImage image(2, 1);
    image.At(0, 0) = 0xFF000000u;
    image.At(1, 0) = 0xFFFFFFFFu;
    // Doubling 2 texels to 4 sends columns 0 and 1 to texel 0 and columns 2 and 3 to texel 1. Both
    // output rows copy the single source row.
    ArgbImage points = d3dx::Resample(image, 4, 2, D3DX_FILTER_POINT);
    const uint32_t expected[] = {0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu};
    for (UINT y = 0; y < 2; ++y)
        for (UINT x = 0; x < 4; ++x) EXPECT_EQ(points.At(x, y), expected[x]) << x;

    // Centres at -0.25, 0.25, 0.75, 1.25 source texels: beyond the edges
    // the row wraps round (texel -1 is texel 1) or mirrors (texel -1 is 0).
    ArgbImage linear = d3dx::Resample(image, 4, 1, D3DX_FILTER_LINEAR);
    // A quarter weight of white gives 255 / 4 = 63.75, written 0x40. Three quarters gives 191.25,
    // written 0xBF.
    EXPECT_EQ(linear.At(0, 0), 0xFF404040u);
    EXPECT_EQ(linear.At(1, 0), 0xFF404040u);
    EXPECT_EQ(linear.At(2, 0), 0xFFBFBFBFu);
    EXPECT_EQ(linear.At(3, 0), 0xFFBFBFBFu);
    ArgbImage mirrored = d3dx::Resample(image, 4, 1, D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR_U);
    EXPECT_EQ(mirrored.At(0, 0), 0xFF000000u);
    EXPECT_EQ(mirrored.At(1, 0), 0xFF404040u);
    EXPECT_EQ(mirrored.At(2, 0), 0xFFBFBFBFu);
    EXPECT_EQ(mirrored.At(3, 0), 0xFFFFFFFFu);
}

TEST(D3dxResample, NoneCopiesOverlapAndCrops) {
    ArgbImage image = MakePatternImage(3, 3);
    ArgbImage grown = d3dx::Resample(image, 4, 2, D3DX_FILTER_NONE);
    EXPECT_EQ(grown.At(2, 1), image.At(2, 1));
    EXPECT_EQ(grown.At(3, 0), 0u);
    ArgbImage same = d3dx::Resample(image, 3, 3, D3DX_FILTER_LINEAR);
    EXPECT_EQ(MaxDifference(image, same), 0);
}

// Every filter, shrinking or growing, must reproduce a constant colour exactly, so no rounding
// drift is allowed.
TEST(D3dxResample, UniformImageStaysUniformAtAnySize) {
    ArgbImage image(5, 3, 0x80402010u);
    for (DWORD filter : {DWORD(D3DX_FILTER_POINT), DWORD(D3DX_FILTER_LINEAR), DWORD(D3DX_FILTER_BOX),
                         DWORD(D3DX_FILTER_TRIANGLE), DWORD(D3DX_DEFAULT)}) {
        for (auto [w, h] : {std::pair<UINT, UINT>{2, 7}, {8, 8}, {1, 1}, {13, 2}}) {
            ArgbImage scaled = d3dx::Resample(image, w, h, filter);
            EXPECT_EQ(MaxDifference(ArgbImage(w, h, 0x80402010u), scaled), 0) << filter << " " << w << "x" << h;
        }
    }
}

}  // namespace
