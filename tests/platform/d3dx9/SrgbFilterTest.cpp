// The SRGB filter flags: SRGB_IN reads the source's colour as gamma 2.2
// encoded and filters it as linear light, SRGB_OUT encodes the output's
// colour, both together filter in linear light and give back encoded
// colour. Alpha is never encoded, and D3DX_DEFAULT (every bit set) means
// neither.
#include <gtest/gtest.h>

#include <vector>

#include "DdsWriter.h"
#include "DeviceFixture.h"
#include "d3dx9/Resample.h"

namespace srgb_filter_test {
namespace {

using d3dx::ArgbImage;

ArgbImage Row(const std::vector<uint32_t>& texels) {
    ArgbImage row(UINT(texels.size()), 1);
    for (UINT x = 0; x < row.width; ++x) row.At(x, 0) = texels[x];
    return row;
}

TEST(D3dxSrgbFilter, ColourIsFilteredAsLinearLightAndAlphaAsStored) {
    struct Case {
        const char* name;
        std::vector<uint32_t> source;
        UINT width;
        DWORD filter;
        std::vector<uint32_t> expected;
    };
    // 255 * (128/255)^2.2 = 55.98, 255 * (128/255)^(1/2.2) = 186.4,
    // 255 * 0.5^(1/2.2) = 186.08; alpha 0x80 and (0 + 255) / 2 = 127.5.
    // The default halves by the tent: 3/7 and 4/7 of 255 at the edges,
    // every channel alike.
    const Case cases[] = {
        {"in, same size", {0x80808080u}, 1, D3DX_FILTER_NONE | D3DX_FILTER_SRGB_IN, {0x80383838u}},
        {"out, same size", {0x80808080u}, 1, D3DX_FILTER_POINT | D3DX_FILTER_SRGB_OUT, {0x80BABABAu}},
        {"both, same size", {0x80808080u}, 1, D3DX_FILTER_BOX | D3DX_FILTER_SRGB, {0x80808080u}},
        {"neither, halved", {0x00000000u, 0xFFFFFFFFu}, 1, D3DX_FILTER_BOX, {0x80808080u}},
        {"both, halved", {0x00000000u, 0xFFFFFFFFu}, 1, D3DX_FILTER_BOX | D3DX_FILTER_SRGB, {0x80BABABAu}},
        {"default, halved", {0x00000000u, 0xFFFFFFFFu, 0x00000000u, 0xFFFFFFFFu}, 2, D3DX_DEFAULT,
         {0x6D6D6D6Du, 0x92929292u}},
        // NONE leaves the texels beyond the picture transparent black.
        {"in, none, grown", {0x80808080u}, 2, D3DX_FILTER_NONE | D3DX_FILTER_SRGB_IN, {0x80383838u, 0u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d3dx::Resample(Row(c.source), c.width, 1, c.filter).pixels, c.expected);
    }
}

class D3dxSrgbLoad : public D3dxDeviceTest {};

TEST_F(D3dxSrgbLoad, SameFormatAndSizeStillConvertsWhenOneFlagIsGiven) {
    CreateDevice();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    const uint32_t texels[2] = {0x80808080u, 0xFF404040u};  // 255 * (64/255)^2.2 = 12.2
    RECT all{0, 0, 2, 1};
    struct Case {
        DWORD filter;
        uint32_t first, second;
    };
    const Case cases[] = {
        {D3DX_FILTER_NONE | D3DX_FILTER_SRGB_IN, 0x80383838u, 0xFF0C0C0Cu},
        {D3DX_FILTER_NONE | D3DX_FILTER_SRGB, 0x80808080u, 0xFF404040u},
        {D3DX_FILTER_NONE, 0x80808080u, 0xFF404040u},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, texels, D3DFMT_A8R8G8B8, 8, nullptr, &all,
                                            c.filter, 0),
                  D3D_OK);
        ArgbImage loaded = ReadLevel(texture, 0);
        EXPECT_EQ(loaded.At(0, 0), c.first) << std::hex << c.filter;
        EXPECT_EQ(loaded.At(1, 0), c.second) << std::hex << c.filter;
    }
    surface->Release();
    texture->Release();
}

TEST_F(D3dxSrgbLoad, MissingMipLevelsComeFromTheConvertedLevelAbove) {
    CreateDevice();
    // A 4 x 4 A8R8G8B8 file of grey 0x80 at alpha 0x80, one level.
    dds::File file;
    file.width = file.height = 4;
    file.format = dds::Masks(dds::kRgb | dds::kAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    file.data.assign(16 * 4, 0x80);
    std::vector<uint8_t> bytes = dds::Write(file);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, bytes.data(), UINT(bytes.size()), 4, 4, 2, 0,
                                                  D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_NONE | D3DX_FILTER_SRGB_IN, D3DX_FILTER_BOX, 0, nullptr,
                                                  nullptr, &texture),
              D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 2u);
    for (UINT level = 0; level < 2; ++level)
        for (uint32_t p : ReadLevel(texture, level).pixels) EXPECT_EQ(p, 0x80383838u) << level;
    texture->Release();
}

}  // namespace
}  // namespace srgb_filter_test
