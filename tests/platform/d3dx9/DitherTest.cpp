// D3DX_FILTER_DITHER (and D3DX_DEFAULT, which includes it): the resulting
// image is dithered with a 4 x 4 ordered dither, so a colour between two
// levels of a narrow format becomes a pattern of both that keeps its mean;
// without the flag each texel rounds to the nearest level.
#include <gtest/gtest.h>

#include <vector>

#include "DeviceFixture.h"
#include "TgaWriter.h"

namespace dither_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The thresholds of the matrix, 0..15; a texel rounds up where its
// threshold lets the fraction over the lower level reach one.
constexpr int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

class D3dxDither : public D3dxDeviceTest {
protected:
    // A 4 x 4 A4R4G4B4 texture from a picture of one colour.
    d3dx::ArgbImage LoadFlat(uint32_t argb, DWORD filter) {
        Bytes file = WriteTga(TgaPicture{4, 4, 32, 8, true, std::vector<uint32_t>(16, argb)});
        return LoadOneLevel(file, 4, 4, D3DFMT_A4R4G4B4, filter);
    }
};

TEST_F(D3dxDither, BetweenTwoLevelsTheMatrixChoosesAndTheMeanHolds) {
    CreateDevice();
    // 0x80 is 7.53 of 15: without dithering every texel rounds to 8.
    d3dx::ArgbImage plain = LoadFlat(0xFF808080u, D3DX_FILTER_POINT);
    ASSERT_EQ(plain.width, 4u);
    for (uint32_t p : plain.pixels) EXPECT_EQ(p, 0xFF888888u);

    for (DWORD filter : {DWORD(D3DX_FILTER_POINT | D3DX_FILTER_DITHER), DWORD(D3DX_DEFAULT)}) {
        SCOPED_TRACE(filter);
        d3dx::ArgbImage dithered = LoadFlat(0xFF808080u, filter);
        ASSERT_EQ(dithered.width, 4u);
        int sum = 0;
        for (UINT y = 0; y < 4; ++y) {
            for (UINT x = 0; x < 4; ++x) {
                // 7.53 + (threshold + 0.5) / 16 reaches 8 from threshold 8 on.
                uint32_t expected = kMatrix[y][x] >= 8 ? 0xFF888888u : 0xFF777777u;
                EXPECT_EQ(dithered.At(x, y), expected) << x << "," << y;
                sum += int(dithered.At(x, y) & 0xFF) / 17;
            }
        }
        EXPECT_EQ(sum, 8 * 8 + 8 * 7);  // mean 7.5 against 7.53
    }
}

TEST_F(D3dxDither, ExactLevelsAndWideFormatsAreLeftAlone) {
    CreateDevice();
    d3dx::ArgbImage exact = LoadFlat(0xFF887766u, D3DX_DEFAULT);
    ASSERT_EQ(exact.width, 4u);
    for (uint32_t p : exact.pixels) EXPECT_EQ(p, 0xFF887766u);

    Bytes file = WriteTga(TgaPicture{4, 4, 32, 8, true, std::vector<uint32_t>(16, 0x80818283u)});
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), 4, 4, 1, 0,
                                                  D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &texture),
              D3D_OK);
    for (uint32_t p : ReadLevel(texture, 0).pixels) EXPECT_EQ(p, 0x80818283u);
    texture->Release();
}

TEST_F(D3dxDither, TheMatrixIsTiledOverTheDestinationSurface) {
    CreateDevice();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(m_device, 8, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    std::vector<uint32_t> grey(4 * 4, 0xFF808080u);
    RECT source{0, 0, 4, 4}, shifted{3, 0, 7, 4};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, &shifted, grey.data(), D3DFMT_A8R8G8B8, 16, nullptr,
                                        &source, D3DX_FILTER_NONE | D3DX_FILTER_DITHER, 0),
              D3D_OK);
    surface->Release();
    d3dx::ArgbImage level = ReadLevel(texture, 0);
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 3; x < 7; ++x)
            EXPECT_EQ(level.At(x, y), kMatrix[y][x % 4] >= 8 ? 0xFF888888u : 0xFF777777u) << x << "," << y;
    texture->Release();
}

}  // namespace
}  // namespace dither_test
