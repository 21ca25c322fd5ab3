// Colour keys as D3DX compares them: at the source format's precision (the
// key's channels reduced to the nearest value of a 5-bit, 6-bit or 4-bit
// channel, as converting the key into the format would) and without the
// alpha a format does not hold, so the key's alpha does not matter for
// R8G8B8 or X8R8G8B8 pixels. Keyed texels become transparent black.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BmpWriter.h"
#include "ByteWriter.h"
#include "DdsWriter.h"
#include "DeviceFixture.h"
#include "DxtBlocks.h"
#include "TgaWriter.h"
#include "d3dx9/ColourKey.h"

namespace colour_key_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Fixture that loads a test file through the device fixture's LoadOneLevel and hands back the
// A8R8G8B8 texels, so both tests compare plain ARGB values whatever the source format was.
class D3dxColourKey : public D3dxDeviceTest {
protected:
    // The file as an A8R8G8B8 texture of its own size.
    d3dx::ArgbImage Load(const Bytes& file, D3DCOLOR key) {
        // D3DX_DEFAULT_NONPOW2 keeps the file's own width and height, and D3DX_FILTER_NONE stops
        // any texel from being blended with its neighbours, so each texel is compared with the key
        // as stored.
        return LoadOneLevel(file, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE, key);
    }
};

// Wraps one level of raw pixel data in a DDS file with the given mask format.
Bytes MaskedDds(const dds::PixelFormat& format, uint32_t width, uint32_t height, const Bytes& data) {
    dds::File file;
    file.width = width;
    file.height = height;
    file.format = format;
    file.data = data;
    return dds::Write(file);
}

// Masks are in bit order within the pixel; for example, R5G6B5 puts red in bits 11 to 15, green in
// 5 to 10 and blue in 0 to 4.
const dds::PixelFormat kR5G6B5 = dds::Masks(dds::kRgb, 16, 0xF800, 0x07E0, 0x001F, 0);
const dds::PixelFormat kA1R5G5B5 = dds::Masks(dds::kRgb | dds::kAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
const dds::PixelFormat kX1R5G5B5 = dds::Masks(dds::kRgb, 16, 0x7C00, 0x03E0, 0x001F, 0);
const dds::PixelFormat kA4R4G4B4 = dds::Masks(dds::kRgb | dds::kAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
const dds::PixelFormat kR8G8B8 = dds::Masks(dds::kRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0);
const dds::PixelFormat kX8R8G8B8 = dds::Masks(dds::kRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0);
const dds::PixelFormat kA8R8G8B8 = dds::Masks(dds::kRgb | dds::kAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
const dds::PixelFormat kL8 = dds::Masks(dds::kLuminance, 8, 0xFF, 0, 0, 0);

// Returns the low bytes of value, least significant first, as DDS and BMP pixels store them.
Bytes Le(uint32_t value, int bytes) {
    Bytes out;
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
    return out;
}

TEST_F(D3dxColourKey, ComparedAtTheSourceFormatsPrecision) {
    CreateDevice();
    struct Case {
        const char* name;
        Bytes file;
        D3DCOLOR key;
        bool keyed;
    };
    // Worked example: red 1 of 31 widens to 1 * 255 / 31 ≈ 8, so 0x08. Key red 0x0A is 10 * 31 /
    // 255 ≈ 1.2, rounding to 1, which matches. Key red 0x0F is about 1.8, rounding to 2, which
    // does not.
    const Bytes red1 = MaskedDds(kR5G6B5, 1, 1, Le(1 << 11, 2));               // red 1 of 31: 0xFF080000
    const Bytes green62 = MaskedDds(kR5G6B5, 1, 1, Le(62 << 5, 2));            // green 62 of 63: 0xFF00FB00
    const Bytes argb1 = MaskedDds(kA4R4G4B4, 1, 1, Le(0xF100, 2));             // red 1 of 15: 0xFF110000
    const Bytes argb8080 = MaskedDds(kA4R4G4B4, 1, 1, Le(0x8080, 2));          // 0x88008800
    const Bytes argb8090 = MaskedDds(kA4R4G4B4, 1, 1, Le(0x8090, 2));          // 0x88009900
    const Bytes red30 = MaskedDds(kA1R5G5B5, 1, 1, Le(0x8000 | 30 << 10, 2));  // 0xFFF70000
    const Bytes teal24 = MaskedDds(kR8G8B8, 1, 1, Bytes{0x80, 0x80, 0x00});    // 0x008080
    const Bytes teal32 = MaskedDds(kX8R8G8B8, 1, 1, Le(0x00008080, 4));
    const Bytes halfTeal = MaskedDds(kA8R8G8B8, 1, 1, Le(0x80008080, 4));
    const Bytes opaqueRed = MaskedDds(kA1R5G5B5, 1, 1, Le(0x8000 | 31 << 10, 2));
    const Bytes grey = MaskedDds(kL8, 1, 1, Bytes{0x80});
    // Each row names the key's channel and the value it is nearest to.
    const Case cases[] = {
        {"5-bit red 1, key red 0A (1)", red1, 0xFF0A0000u, true},
        {"5-bit red 1, key red 05 (1)", red1, 0xFF050000u, true},
        {"5-bit red 1, key red 0F (2)", red1, 0xFF0F0000u, false},
        {"5-bit red 1, key red 10 (2)", red1, 0xFF100000u, false},
        {"6-bit green 0, key green 04 (1)", red1, 0xFF080400u, false},
        {"6-bit green 0, key green 02 (0)", red1, 0xFF080200u, true},
        {"6-bit green 62, key green FC (62)", green62, 0xFF00FC00u, true},
        {"6-bit green 62, key green FD (63)", green62, 0xFF00FD00u, false},
        {"1-bit alpha, 5-bit red 30, key red F9 (30)", red30, 0xFFF90000u, true},
        {"1-bit alpha, 5-bit red 30, key red FB (31)", red30, 0xFFFB0000u, false},
        {"4-bit red 1, key red 09 (1)", argb1, 0xFF090000u, true},
        {"4-bit red 1, key red 18 (1)", argb1, 0xFF180000u, true},
        {"4-bit red 1, key red 1F (2)", argb1, 0xFF1F0000u, false},
        {"4-bit alpha 15, key alpha E0 (13)", argb1, 0xE0110000u, false},
        {"4-bit green 8, key 80009000 (8, 0, 8, 0)", argb8080, 0x80009000u, true},
        {"4-bit green 9, key 80009000 (8, 0, 8, 0)", argb8090, 0x80009000u, false},
        {"R8G8B8, key alpha 0", teal24, 0x00008080u, true},
        {"R8G8B8, key alpha FF", teal24, 0xFF008080u, true},
        {"R8G8B8, blue one off", teal24, 0xFF008081u, false},
        {"X8R8G8B8, key alpha 0", teal32, 0x00008080u, true},
        {"A8R8G8B8, alpha differs", halfTeal, 0xFF008080u, false},
        {"A8R8G8B8, alpha equal", halfTeal, 0x80008080u, true},
        {"1-bit alpha, key alpha 80", opaqueRed, 0x80FF0000u, true},
        {"1-bit alpha, key alpha 7F", opaqueRed, 0x7FFF0000u, false},
        {"L8, grey key of any alpha", grey, 0x00808080u, true},
        {"L8, key not grey", grey, 0xFF808081u, false},
    };
    // Each case loads the file twice, once unkeyed and once with the key, so a keyed texel can be
    // checked against its own unkeyed value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A zero key keys nothing (see the last test), so this load gives the texel as converted.
        d3dx::ArgbImage plain = Load(c.file, 0);
        d3dx::ArgbImage keyed = Load(c.file, c.key);
        ASSERT_EQ(keyed.width, 1u);
        // The unkeyed texel must be non-zero, or a keyed result of 0 could not be told apart from
        // it.
        ASSERT_NE(plain.At(0, 0), 0u);
        EXPECT_EQ(keyed.At(0, 0), c.keyed ? 0u : plain.At(0, 0));
    }
}

// Black opaque pixels of every kind of file the module loads, with the
// module's key 0xFF000000; a pixel beside them that is not black stays.
TEST_F(D3dxColourKey, OpaqueBlackKeyWorksOnEveryLoadedFormat) {
    // Every file below shows the same 4 x 4 picture: opaque black except texel 5, which is x 1, y
    // 1 in row-major order.
    CreateDevice();
    std::vector<uint32_t> picture(16, 0xFF000000u);
    picture[5] = 0xFF4080C0u;
    Bytes dxt5 = EncodeDxt5(picture.data(), 4, 4);
    // DXT1 and DXT3: end points 0 (black) and white, indices choosing white
    // (1) for texel 5 only; DXT3's explicit alpha all 15.
    Bytes dxt1Block = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x04, 0x00, 0x00};
    Bytes dxt3 = Bytes(8, 0xFF);
    // A DXT3 block is 8 bytes of explicit 4-bit alpha followed by a colour block in DXT1 layout.
    dxt3.insert(dxt3.end(), dxt1Block.begin(), dxt1Block.end());
    auto fourCC = [](const char* code, const Bytes& blocks) {
        dds::File file;
        file.flags |= dds::kLinearSize;
        file.width = 4, file.height = 4;
        file.format = dds::FourCC(code);
        file.data = blocks;
        return dds::Write(file);
    };
    // Writes 16 texels of bytes bytes each, row-major, with other at texel 5 and black elsewhere;
    // black carries full alpha in the formats that hold it.
    auto masked = [&](const dds::PixelFormat& format, int bytes, uint32_t black, uint32_t other) {
        Bytes data;
        for (int i = 0; i < 16; ++i) {
            Bytes p = Le(i == 5 ? other : black, bytes);
            data.insert(data.end(), p.begin(), p.end());
        }
        return MaskedDds(format, 4, 4, data);
    };
    auto palettedBmp = [&] {
        ByteWriter w;  // 8-bit, two palette entries, 4 x 4, bottom-up
        // BMP file header: the total size is the 14-byte file header, the 40-byte info header, two
        // 4-byte palette entries and 16 one-byte pixels; the pixel offset skips everything but the
        // pixels.
        w.U8('B'), w.U8('M'), w.U32(14 + 40 + 8 + 16), w.U32(0), w.U32(14 + 40 + 8);
        // Info header: positive height 4 (bottom-up), 1 plane, 8 bits, no compression, 16 bytes of
        // pixels and 2 palette colours. Rows of 4 bytes need no padding.
        w.U32(40), w.I32(4), w.I32(4), w.U16(1), w.U16(8), w.U32(0), w.U32(16), w.U32(0), w.U32(0), w.U32(2), w.U32(0);
        // Palette entries are stored blue, green, red, reserved, so the second one is 0x4080C0.
        w.U32(0x00000000), w.U32(0x004080C0);
        // Bottom-up order writes row 3 first, so texel 5 still lands at x 1, y 1.
        for (int row = 3; row >= 0; --row)
            for (int x = 0; x < 4; ++x) w.U8(row * 4 + x == 5 ? 1 : 0);
        return w.Take();
    };
    auto palettedTga = [&] {
        ByteWriter w;  // colour-mapped, 24-bit map of two entries, top-down
        // TGA header: no ID, colour map present, type 1 (uncompressed colour-mapped), map starting
        // at 0 with 2 entries of 24 bits.
        w.U8(0), w.U8(1), w.U8(1), w.U16(0), w.U16(2), w.U8(24);
        // The 4 x 4 image has 8-bit indices; descriptor bit 0x20 puts the origin at the top left,
        // so rows run top-down.
        w.U16(0), w.U16(0), w.U16(4), w.U16(4), w.U8(8), w.U8(0x20);
        // The map entries are blue, green, red: black, then 0x4080C0.
        w.U8(0), w.U8(0), w.U8(0), w.U8(0xC0), w.U8(0x80), w.U8(0x40);
        for (int i = 0; i < 16; ++i) w.U8(i == 5 ? 1 : 0);
        return w.Take();
    };
    struct Case {
        std::string name;
        Bytes file;
        uint32_t other;  // texel 5 as loaded
    };
    // The other values are texel 5 widened from the format's precision. For example, R5G6B5 0x4418
    // holds red 8, green 32 and blue 24, which widen to 8 * 255 / 31 ≈ 0x42, 32 * 255 / 63 ≈ 0x82
    // and 24 * 255 / 31 ≈ 0xC5.
    const Case cases[] = {
        {"DXT1", fourCC("DXT1", dxt1Block), 0xFFFFFFFFu},
        {"DXT3", fourCC("DXT3", dxt3), 0xFFFFFFFFu},
        {"DXT5", fourCC("DXT5", dxt5), 0xFF4282C6u},  // its 5:6:5 end point widened
        {"R5G6B5", masked(kR5G6B5, 2, 0, 0x4418), 0xFF4282C5u},
        {"X1R5G5B5", masked(kX1R5G5B5, 2, 0, 0x2218), 0xFF4284C5u},
        {"A1R5G5B5", masked(kA1R5G5B5, 2, 0x8000, 0xA218), 0xFF4284C5u},
        {"A4R4G4B4", masked(kA4R4G4B4, 2, 0xF000, 0xF48C), 0xFF4488CCu},
        {"R8G8B8", masked(kR8G8B8, 3, 0, 0x4080C0), 0xFF4080C0u},
        {"X8R8G8B8", masked(kX8R8G8B8, 4, 0, 0x4080C0), 0xFF4080C0u},
        {"A8R8G8B8", masked(kA8R8G8B8, 4, 0xFF000000u, 0xFF4080C0u), 0xFF4080C0u},
        {"TGA 24", WriteTga(TgaPicture{4, 4, 24, 0, true, picture}), 0xFF4080C0u},
        {"TGA 32", WriteTga(TgaPicture{4, 4, 32, 8, true, picture}), 0xFF4080C0u},
        {"TGA 16", WriteTga(TgaPicture{4, 4, 16, 1, true, picture}), 0xFF4284C6u},
        {"BMP 32", WriteBmp32(4, 4, picture), 0xFF4080C0u},
        {"BMP palette", palettedBmp(), 0xFF4080C0u},
        {"TGA palette", palettedTga(), 0xFF4080C0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key 0xFF000000 is opaque black. Formats without alpha are compared without it, and
        // the alpha formats store black at full alpha, so every black texel matches.
        d3dx::ArgbImage image = Load(c.file, 0xFF000000u);
        ASSERT_EQ(image.width, 4u);
        // Keyed texels must come out as transparent black (0), while texel 5 keeps its loaded
        // value.
        for (UINT i = 0; i < 16; ++i) EXPECT_EQ(image.pixels[i], i == 5 ? c.other : 0u) << i;
    }
}

// Calls KeyOutTexels directly on an A8R8G8B8 image, with no file or device involved.
TEST(D3dxKeyOutTexels, ExactMatchesTurnTransparentBlackAndAZeroKeyKeysNothing) {
    d3dx::ArgbImage image(3, 1);
    image.At(0, 0) = 0xFF000000u;
    image.At(1, 0) = 0xFF000001u;
    // Same colour as the key but alpha 0x7F rather than 0xFF: in A8R8G8B8 alpha is compared, so
    // this texel stays.
    image.At(2, 0) = 0x7F000000u;
    d3dx::KeyOutTexels(&image, 0xFF000000u, D3DFMT_A8R8G8B8);
    EXPECT_EQ(image.At(0, 0), 0u);
    EXPECT_EQ(image.At(1, 0), 0xFF000001u);
    EXPECT_EQ(image.At(2, 0), 0x7F000000u);
    // A key of 0 is treated as no key, so the non-black texel is left as it was.
    d3dx::KeyOutTexels(&image, 0, D3DFMT_A8R8G8B8);  // no key
    EXPECT_EQ(image.At(1, 0), 0xFF000001u);
}

}  // namespace

}  // namespace colour_key_test
