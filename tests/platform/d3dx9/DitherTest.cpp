// D3DX_FILTER_DITHER (and D3DX_DEFAULT, which includes it): the resulting
// image is dithered with a 4 x 4 ordered dither, so a colour between two
// levels of a narrow format becomes a pattern of both that keeps its mean;
// without the flag each texel rounds to the nearest level. A colour a
// format holds exactly stays as it is, dithered or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "TgaWriter.h"
#include "d3dx9/Dither.h"
#include "d3dx9/Resample.h"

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

// Where each channel of a 16-bit format lies: bits and shift (0 bits: the
// format has no such channel), and the bits that hold no channel.
struct Layout {
    const char* name;
    D3DFORMAT format;
    int bits[4], shift[4];  // a, r, g, b
    uint16_t unused;
    bool deviceMakesIt;  // else dithered and packed in memory
};

const Layout kLayouts[] = {
    {"R5G6B5", D3DFMT_R5G6B5, {0, 5, 6, 5}, {0, 11, 5, 0}, 0, true},
    {"X1R5G5B5", D3DFMT_X1R5G5B5, {0, 5, 5, 5}, {0, 10, 5, 0}, 0x8000, true},
    {"A1R5G5B5", D3DFMT_A1R5G5B5, {1, 5, 5, 5}, {15, 10, 5, 0}, 0, true},
    {"A4R4G4B4", D3DFMT_A4R4G4B4, {4, 4, 4, 4}, {12, 8, 4, 0}, 0, true},
    {"X4R4G4B4", D3DFMT_X4R4G4B4, {0, 4, 4, 4}, {0, 8, 4, 0}, 0xF000, false},
};

// What a level of a bits-wide channel reads as in 8 bits: the nearest value.
uint32_t EightBits(uint32_t level, int bits) {
    uint32_t max = (1u << bits) - 1;
    return (level * 255 + max / 2) / max;
}

// Level i of every channel the layout has (wrapping round its levels):
// the colour that stands for it, and the stored value.
struct ExactColour {
    uint32_t argb = 0;
    uint16_t stored = 0;
};

ExactColour LevelColour(const Layout& layout, uint32_t i) {
    ExactColour out;
    for (int c = 0; c < 4; ++c) {
        uint32_t eight = 0xFF;
        if (layout.bits[c] > 0) {
            uint32_t level = i % (1u << layout.bits[c]);
            eight = EightBits(level, layout.bits[c]);
            out.stored = uint16_t(out.stored | level << layout.shift[c]);
        }
        out.argb |= eight << (24 - 8 * c);
    }
    return out;
}

class D3dxDitherLevels : public D3dxDeviceTest {
protected:
    // A picture of one colour, of sourceSide texels a side, loaded into a
    // 4 x 4 surface of the layout's format: the stored values, channel
    // bits only.
    std::vector<uint16_t> LoadFlat(const Layout& layout, uint32_t argb, UINT sourceSide, DWORD filter) {
        std::vector<uint32_t> picture(size_t(sourceSide) * sourceSide, argb);
        RECT from{0, 0, LONG(sourceSide), LONG(sourceSide)};
        std::vector<uint16_t> stored(16);
        if (!layout.deviceMakesIt) {
            // The loaders' own steps: scale, dither, pack.
            d3dx::ArgbImage image(sourceSide, sourceSide);
            image.pixels = picture;
            image = d3dx::Resample(image, 4, 4, filter);
            if (d3dx::WantsDither(filter)) d3dx::OrderedDither(&image, layout.format, 0, 0);
            d3dx::SurfaceView view{layout.format, reinterpret_cast<uint8_t*>(stored.data()), 8, 4, 4};
            d3dx::WriteRect(view, RECT{0, 0, 4, 4}, image);
        } else {
            IDirect3DTexture9* texture = nullptr;
            EXPECT_EQ(m_device->CreateTexture(4, 4, 1, 0, layout.format, D3DPOOL_MANAGED, &texture, nullptr),
                      D3D_OK);
            if (!texture) return {};
            IDirect3DSurface9* surface = nullptr;
            EXPECT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
            EXPECT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, picture.data(), D3DFMT_A8R8G8B8,
                                                sourceSide * 4, nullptr, &from, filter, 0),
                      D3D_OK);
            surface->Release();
            std::vector<uint8_t> bytes = StoredBytes(texture, 0);
            texture->Release();
            for (size_t i = 0; i < 16; ++i) stored[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        }
        for (uint16_t& v : stored) v = uint16_t(v & ~layout.unused);
        return stored;
    }
};

TEST_F(D3dxDitherLevels, EveryExactLevelOfEvery16BitFormatStaysUnderEveryFilter) {
    CreateDevice();
    const DWORD filters[] = {D3DX_FILTER_POINT | D3DX_FILTER_DITHER,    D3DX_DEFAULT,
                             D3DX_FILTER_NONE | D3DX_FILTER_DITHER,     D3DX_FILTER_LINEAR | D3DX_FILTER_DITHER,
                             D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, D3DX_FILTER_BOX | D3DX_FILTER_DITHER,
                             D3DX_FILTER_POINT,                         D3DX_FILTER_TRIANGLE};
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        uint32_t levels = 0;
        for (int b : layout.bits) levels = std::max(levels, 1u << b);
        for (uint32_t i = 0; i < levels; ++i) {
            ExactColour colour = LevelColour(layout, i);
            for (DWORD filter : filters) {
                // The same size, enlarged from 2 x 2 and reduced from 8 x 8
                // (NONE keeps only the same size whole).
                for (UINT side : {4u, 2u, 8u}) {
                    if (side == 2 && (filter & 0xFF) == D3DX_FILTER_NONE) continue;
                    std::vector<uint16_t> stored = LoadFlat(layout, colour.argb, side, filter);
                    ASSERT_EQ(stored, std::vector<uint16_t>(16, colour.stored))
                        << std::hex << "colour " << colour.argb << " filter " << filter << std::dec << " from "
                        << side;
                }
            }
        }
    }
}

TEST_F(D3dxDitherLevels, BetweenTwoLevelsEveryFormatKeepsTheMeanWithinAThirtySecondOfAStep) {
    CreateDevice();
    // Over the 4 x 4 matrix, the texels taking the upper level are the
    // nearest whole sixteenth of the way from the lower one.
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        for (uint32_t value = 0; value < 256; value += 3) {
            std::vector<uint16_t> stored =
                LoadFlat(layout, value * 0x01010101u, 4, D3DX_FILTER_POINT | D3DX_FILTER_DITHER);
            ASSERT_EQ(stored.size(), 16u);
            for (int c = 0; c < 4; ++c) {
                int bits = layout.bits[c];
                if (bits == 0) continue;
                uint32_t max = (1u << bits) - 1, low = 0;
                while (low < max && EightBits(low + 1, bits) <= value) ++low;
                double step = low < max ? double(EightBits(low + 1, bits)) - EightBits(low, bits) : 0.0;
                double sum = 0;
                for (uint16_t v : stored) sum += EightBits((v >> layout.shift[c]) & max, bits);
                EXPECT_NEAR(sum / 16, double(value), step / 32 + 1e-9) << "value " << value << " channel " << c;
            }
        }
    }
}

}  // namespace
}  // namespace dither_test
