// Every kind of picture file the loaders accept, in one table, so that a
// change to one kind shows beside the others: what the image-info query
// reports (format, size, file type), and known texels of the file loaded as
// an A8R8G8B8 texture of the default size with no filter and with the
// default filter. Kinds whose sides are not powers of two hold one colour,
// which any filter keeps, and are also stretched to the next powers of two;
// unfiltered loads are checked only inside the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BmpWriter.h"
#include "DdsWriter.h"
#include "DeviceFixture.h"
#include "ImageTestUtil.h"
#include "JpegWriter.h"
#include "PngWriter.h"
#include "TgaWriter.h"

namespace picture_kinds_test {
namespace {

using Bytes = std::vector<uint8_t>;

struct Texel {
    UINT x, y;
    uint32_t argb;  // as an A8R8G8B8 texture holds it
};

struct Kind {
    std::string name;
    Bytes file;
    D3DFORMAT format;
    D3DXIMAGE_FILEFORMAT fileFormat;
    UINT width, height;
    std::vector<Texel> texels;
    int tolerance = 0;  // per channel, for lossy files
};

Kind Row(std::string name, Bytes file, D3DFORMAT format, D3DXIMAGE_FILEFORMAT fileFormat, UINT width, UINT height,
         std::vector<Texel> texels, int tolerance = 0) {
    return {std::move(name), std::move(file), format, fileFormat, width, height, std::move(texels), tolerance};
}

// Four distinct corners over a grey field: catches flipped rows or columns.
constexpr uint32_t kField = 0xFF808080u;
constexpr uint32_t kCorners[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

std::vector<uint32_t> CornerPicture(UINT w, UINT h, uint32_t field = kField) {
    std::vector<uint32_t> p(size_t(w) * h, field);
    p[0] = kCorners[0];
    p[w - 1] = kCorners[1];
    p[size_t(h - 1) * w] = kCorners[2];
    p[size_t(h) * w - 1] = kCorners[3];
    return p;
}

std::vector<Texel> CornerTexels(UINT w, UINT h, uint32_t field = kField) {
    return {{0, 0, kCorners[0]},
            {w - 1, 0, kCorners[1]},
            {0, h - 1, kCorners[2]},
            {w - 1, h - 1, kCorners[3]},
            {1, 1, field}};
}

// An 8 x 8 index picture with runs, lone indices and stretches, for the
// run-length coders: index = palette entry.
std::vector<uint8_t> IndexPicture(uint8_t colours) {
    std::vector<uint8_t> indices(64);
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x) indices[y * 8 + x] = uint8_t(x < 4 ? y % colours : (x * 3 + y) % colours);
    return indices;
}

std::vector<uint32_t> Palette(size_t count) {
    std::vector<uint32_t> palette;
    for (size_t i = 0; i < count; ++i)
        palette.push_back(uint32_t((i * 37) & 0xFF) << 16 | uint32_t(255 - i) << 8 | 0x40);
    return palette;
}

std::vector<Texel> IndexTexels(const std::vector<uint8_t>& indices, const std::vector<uint32_t>& palette) {
    std::vector<Texel> texels;
    for (UINT i : {0u, 5u, 7u, 13u, 30u, 56u, 63u}) texels.push_back({i % 8, i / 8, 0xFF000000u | palette[indices[i]]});
    return texels;
}

Bytes Dds(dds::PixelFormat format, UINT w, UINT h, const Bytes& data, bool blocks) {
    dds::File file;
    file.flags |= blocks ? dds::kLinearSize : dds::kPitch;
    file.width = w, file.height = h;
    file.pitchOrLinearSize = uint32_t(blocks ? data.size() : data.size() / h);
    file.format = format;
    file.data = data;
    return dds::Write(file);
}

void Le(Bytes* out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

// One colour block: end points c0, c1 (R5G6B5) and a 2-bit index a texel.
Bytes ColourBlock(uint16_t c0, uint16_t c1, const std::vector<uint8_t>& indices) {
    Bytes b;
    Le(&b, c0, 2), Le(&b, c1, 2);
    uint32_t bits = 0;
    for (size_t i = 0; i < indices.size(); ++i) bits |= uint32_t(indices[i]) << (2 * i);
    Le(&b, bits, 4);
    return b;
}

// Red (index 0) and blue (index 1) halves, texel i of the block.
std::vector<uint8_t> Halves() {
    std::vector<uint8_t> indices(16);
    for (int i = 0; i < 16; ++i) indices[i] = (i % 4) < 2 ? 0 : 1;
    return indices;
}

// Blocks of a DXT kind, every one the same colour block with alpha a.
Bytes DxtBlocksOf(const char* code, UINT w, UINT h, uint8_t alpha, const Bytes& colour) {
    Bytes block;
    std::string kind = code;
    if (kind == "DXT2" || kind == "DXT3") {
        for (int i = 0; i < 8; ++i) block.push_back(uint8_t((alpha >> 4) * 0x11));
    } else if (kind == "DXT4" || kind == "DXT5") {
        block.push_back(alpha);
        block.push_back(0);  // index 0 everywhere: the first end point
        for (int i = 0; i < 6; ++i) block.push_back(0);
    }
    block.insert(block.end(), colour.begin(), colour.end());
    Bytes data;
    for (UINT i = 0; i < ((w + 3) / 4) * ((h + 3) / 4); ++i) data.insert(data.end(), block.begin(), block.end());
    return data;
}

D3DFORMAT DxtFormat(const char* code) { return D3DFORMAT(MAKEFOURCC(code[0], code[1], code[2], code[3])); }

std::vector<Texel> HalvesTexels(UINT w, UINT h, uint32_t alpha) {
    uint32_t red = alpha << 24 | 0xFF0000u, blue = alpha << 24 | 0x0000FFu;
    return {{0, 0, red}, {1, h - 1, red}, {2, 0, blue}, {w - 1, h - 1, blue}};
}

Bytes Png(PngColour colour, uint8_t depth, UINT w, UINT h, std::vector<uint16_t> samples,
          std::vector<uint32_t> palette = {}) {
    return WritePng(PngPicture{w, h, colour, depth, std::move(samples), std::move(palette)});
}

std::vector<Kind> BmpKinds() {
    std::vector<Kind> kinds;
    // 2 x 4: rows of 6 bytes, padded to 8.
    kinds.push_back(
        Row("BMP 24-bit", WriteBmp24(2, 4, CornerPicture(2, 4)), D3DFMT_R8G8B8, D3DXIFF_BMP, 2, 4, CornerTexels(2, 4)));
    // Fourth bytes all zero: an opaque picture, as most tools write it.
    std::vector<uint32_t> zeroFourth = CornerPicture(4, 4);
    for (uint32_t& p : zeroFourth) p &= 0xFFFFFF;
    kinds.push_back(Row("BMP 32-bit, fourth bytes zero", WriteBmp32(4, 4, zeroFourth), D3DFMT_X8R8G8B8, D3DXIFF_BMP, 4,
                        4, CornerTexels(4, 4)));
    // One non-zero fourth byte: every fourth byte is alpha, zeros too.
    std::vector<uint32_t> someAlpha = zeroFourth;
    someAlpha[5] = 0x40123456u;
    kinds.push_back(Row("BMP 32-bit, a fourth byte not zero", WriteBmp32(4, 4, someAlpha), D3DFMT_A8R8G8B8, D3DXIFF_BMP,
                        4, 4, {{1, 1, 0x40123456u}, {0, 0, 0x00FF0000u}, {3, 3, 0x00FFFFFFu}}));

    std::vector<uint32_t> palette16 = Palette(16), palette200 = Palette(200);
    std::vector<uint8_t> indices16 = IndexPicture(16), indices200 = IndexPicture(200);
    auto indexed = [&](const char* name, uint8_t bits, BmpIndexedKind kind, const std::vector<uint32_t>& palette,
                       const std::vector<uint8_t>& indices) {
        kinds.push_back(Row(name, WriteBmpIndexed(BmpIndexed{8, 8, bits, kind, palette, indices}), D3DFMT_P8,
                            D3DXIFF_BMP, 8, 8, IndexTexels(indices, palette)));
    };
    indexed("BMP 8-bit palette", 8, BmpIndexedKind::Plain, palette200, indices200);
    indexed("BMP 4-bit palette", 4, BmpIndexedKind::Plain, palette16, indices16);
    indexed("BMP RLE8", 8, BmpIndexedKind::RunLength, palette200, indices200);
    indexed("BMP RLE4", 4, BmpIndexedKind::RunLength, palette16, indices16);
    indexed("BMP OS/2 header, 8-bit", 8, BmpIndexedKind::Os2, palette200, indices200);
    indexed("BMP OS/2 header, 4-bit", 4, BmpIndexedKind::Os2, palette16, indices16);
    return kinds;
}

std::vector<Kind> TgaKinds() {
    std::vector<Kind> kinds;
    auto trueColour = [&](const char* name, uint8_t bits, bool runLength, D3DFORMAT format, std::vector<Texel> texels) {
        TgaPicture picture{4, 4, bits, 0, false, CornerPicture(4, 4, 0xFF848484u)};
        picture.argb[6] = 0x10C6E7F7u;  // exact in 5-bit channels; a translucent alpha
        picture.runLength = runLength;
        kinds.push_back(Row(name, WriteTga(picture), format, D3DXIFF_TGA, 4, 4, std::move(texels)));
    };
    std::vector<Texel> opaque = CornerTexels(4, 4, 0xFF848484u);
    opaque.push_back({2, 1, 0xFFC6E7F7u});
    std::vector<Texel> oneBit = CornerTexels(4, 4, 0xFF848484u);
    oneBit.push_back({2, 1, 0x00C6E7F7u});
    std::vector<Texel> eightBit = CornerTexels(4, 4, 0xFF848484u);
    eightBit.push_back({2, 1, 0x10C6E7F7u});
    trueColour("TGA 15-bit", 15, false, D3DFMT_X1R5G5B5, opaque);
    trueColour("TGA 16-bit", 16, false, D3DFMT_A1R5G5B5, oneBit);
    trueColour("TGA 24-bit", 24, false, D3DFMT_R8G8B8, opaque);
    trueColour("TGA 32-bit", 32, false, D3DFMT_A8R8G8B8, eightBit);
    trueColour("TGA 24-bit RLE", 24, true, D3DFMT_R8G8B8, opaque);
    trueColour("TGA 32-bit RLE", 32, true, D3DFMT_A8R8G8B8, eightBit);

    auto mapped = [&](const char* name, size_t entries, uint16_t first, uint8_t mapBits, bool runLength) {
        std::vector<uint32_t> map = Palette(entries);
        for (uint32_t& entry : map) entry |= 0xFF000000u;
        std::vector<uint8_t> indices = IndexPicture(uint8_t(entries > 255 ? 255 : entries));
        std::vector<Texel> texels = IndexTexels(indices, map);
        for (uint8_t& i : indices) i = uint8_t(i + first);
        TgaPicture picture{8, 8, 8, 0, true, {}, runLength, map, first, mapBits, indices};
        kinds.push_back(Row(name, WriteTga(picture), D3DFMT_P8, D3DXIFF_TGA, 8, 8, texels));
    };
    mapped("TGA colour-mapped, 128 entries", 128, 0, 24, false);
    mapped("TGA colour-mapped, 256 entries", 256, 0, 24, false);
    mapped("TGA colour-mapped, 7 entries from 3", 7, 3, 32, false);
    mapped("TGA colour-mapped RLE, 200 entries", 200, 0, 24, true);
    // Indices past a 128-entry map choose entries it does not fill.
    std::vector<uint8_t> indices(64);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i * 4);
    std::vector<uint32_t> map = Palette(128);
    TgaPicture past{8, 8, 8, 0, true, {}, false, map, 0, 24, indices};
    std::vector<Texel> pastTexels;
    for (UINT i : {0u, 13u, 31u, 32u, 63u})
        pastTexels.push_back({i % 8, i / 8, indices[i] < 128 ? 0xFF000000u | map[indices[i]] : 0u});
    kinds.push_back(
        {"TGA colour-mapped, indices past the map", WriteTga(past), D3DFMT_P8, D3DXIFF_TGA, 8, 8, pastTexels});
    return kinds;
}

std::vector<Kind> DdsKinds() {
    std::vector<Kind> kinds;
    struct Dxt {
        const char* code;
        uint32_t alpha;  // as loaded
    };
    // DXT2 and DXT4 hold colour multiplied by alpha: opaque texels leave it be.
    const Bytes halves = ColourBlock(0xF800, 0x001F, Halves());  // red left, blue right
    const Bytes green = ColourBlock(0x07E0, 0x07E0, std::vector<uint8_t>(16, 0));
    for (Dxt d : {Dxt{"DXT1", 0xFF}, Dxt{"DXT2", 0xFF}, Dxt{"DXT3", 0x88}, Dxt{"DXT4", 0xFF}, Dxt{"DXT5", 0x90}}) {
        uint8_t stored = uint8_t(d.alpha);
        D3DFORMAT format = DxtFormat(d.code);
        std::string code = d.code;
        for (UINT w : {4u, 8u}) {
            UINT h = w == 4 ? 2 : 8;  // 4 x 2: a side that is not a multiple of 4
            kinds.push_back(Row(code + " " + std::to_string(w) + "x" + std::to_string(h),
                                Dds(dds::FourCC(d.code), w, h, DxtBlocksOf(d.code, w, h, stored, halves), true), format,
                                D3DXIFF_DDS, w, h, HalvesTexels(w, h, d.alpha)));
        }
        // 6 x 6: neither side a multiple of 4 nor a power of two, so the
        // picture is one colour.
        uint32_t argb = d.alpha << 24 | 0x00FF00u;
        kinds.push_back(Row(code + " 6x6",
                            Dds(dds::FourCC(d.code), 6, 6, DxtBlocksOf(d.code, 6, 6, stored, green), true), format,
                            D3DXIFF_DDS, 6, 6, {{0, 0, argb}, {5, 5, argb}, {5, 0, argb}}));
    }

    Bytes l8, a8l8, rgb;
    for (UINT i = 0; i < 16; ++i) {
        l8.push_back(uint8_t(i * 16 + 3));
        a8l8.push_back(uint8_t(i * 16 + 3)), a8l8.push_back(uint8_t(255 - i * 16));
        rgb.push_back(uint8_t(i)), rgb.push_back(uint8_t(i * 2)),
            rgb.push_back(uint8_t(i * 16));  // B, G, R
    }
    kinds.push_back(Row("DDS L8", Dds(dds::Masks(dds::kLuminance, 8, 0xFF, 0, 0, 0), 4, 4, l8, false), D3DFMT_L8,
                        D3DXIFF_DDS, 4, 4, {{0, 0, 0xFF030303u}, {3, 0, 0xFF333333u}, {3, 3, 0xFFF3F3F3u}}));
    kinds.push_back(
        Row("DDS A8L8", Dds(dds::Masks(dds::kLuminance | dds::kAlphaPixels, 16, 0xFF, 0, 0, 0xFF00), 4, 4, a8l8, false),
            D3DFMT_A8L8, D3DXIFF_DDS, 4, 4, {{0, 0, 0xFF030303u}, {1, 0, 0xEF131313u}, {3, 3, 0x0FF3F3F3u}}));
    kinds.push_back(Row("DDS R8G8B8", Dds(dds::Masks(dds::kRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0), 4, 4, rgb, false),
                        D3DFMT_R8G8B8, D3DXIFF_DDS, 4, 4,
                        {{0, 0, 0xFF000000u}, {1, 0, 0xFF100201u}, {3, 3, 0xFFF01E0Fu}}));
    return kinds;
}

std::vector<Kind> PngKinds() {
    std::vector<Kind> kinds;
    std::vector<uint16_t> grey, greyAlpha, rgba16, indices;
    for (UINT i = 0; i < 16; ++i) {
        grey.push_back(uint16_t(i * 17));
        greyAlpha.push_back(uint16_t(i * 17)), greyAlpha.push_back(uint16_t(255 - i));
        for (uint32_t v : {i * 16, 255 - i * 16, i, 128 + i}) rgba16.push_back(uint16_t(v * 257));  // exact in 8 bits
        indices.push_back(uint16_t(i % 3));
    }
    kinds.push_back(Row("PNG grey", Png(PngColour::Grey, 8, 4, 4, grey), D3DFMT_X8R8G8B8, D3DXIFF_PNG, 4, 4,
                        {{0, 0, 0xFF000000u}, {1, 0, 0xFF111111u}, {3, 3, 0xFFFFFFFFu}}));
    kinds.push_back(Row("PNG grey and alpha", Png(PngColour::GreyAlpha, 8, 4, 4, greyAlpha), D3DFMT_A8R8G8B8,
                        D3DXIFF_PNG, 4, 4, {{0, 0, 0xFF000000u}, {1, 0, 0xFE111111u}, {3, 3, 0xF0FFFFFFu}}));
    kinds.push_back(Row("PNG palette",
                        Png(PngColour::Palette, 4, 4, 4, indices, {0xFF102030u, 0xFF405060u, 0xFFA0B0C0u}),
                        D3DFMT_X8R8G8B8, D3DXIFF_PNG, 4, 4,
                        {{0, 0, 0xFF102030u}, {1, 0, 0xFF405060u}, {2, 0, 0xFFA0B0C0u}, {3, 3, 0xFF102030u}}));
    kinds.push_back(Row("PNG palette with transparency",
                        Png(PngColour::Palette, 8, 4, 4, indices, {0x00102030u, 0x80405060u, 0xFFA0B0C0u}),
                        D3DFMT_A8R8G8B8, D3DXIFF_PNG, 4, 4, {{0, 0, 0x00102030u}, {1, 0, 0x80405060u}}));
    kinds.push_back(Row("PNG 16-bit", Png(PngColour::Rgba, 16, 4, 4, rgba16), D3DFMT_A8R8G8B8, D3DXIFF_PNG, 4, 4,
                        {{0, 0, 0x8000FF00u}, {1, 0, 0x8110EF01u}, {3, 3, 0x8FF00F0Fu}}));
    return kinds;
}

std::vector<Kind> JpegKinds() {
    std::vector<Kind> kinds;
    // Flat halves of whole blocks (16 x 16 for subsampled colour) come back
    // all but exactly.
    std::vector<uint8_t> grey(16 * 16), colour(32 * 16 * 3);
    for (UINT y = 0; y < 16; ++y) {
        for (UINT x = 0; x < 16; ++x) grey[y * 16 + x] = x < 8 ? 0x30 : 0xC0;
        for (UINT x = 0; x < 32; ++x) {
            bool left = x < 16;
            uint8_t* p = &colour[(y * 32 + x) * 3];
            p[0] = left ? 0xC0 : 0x20, p[1] = 0x60, p[2] = left ? 0x30 : 0xB0;
        }
    }
    JpegOptions greyOptions;
    greyOptions.quality = 100, greyOptions.colour = JpegColour::Grey;
    JpegOptions colourOptions;
    colourOptions.quality = 100;
    kinds.push_back(Row("JPEG grey", EncodeJpeg(grey, 16, 16, greyOptions), D3DFMT_X8R8G8B8, D3DXIFF_JPG, 16, 16,
                        {{2, 2, 0xFF303030u}, {13, 13, 0xFFC0C0C0u}}, 2));
    kinds.push_back(Row("JPEG colour", EncodeJpeg(colour, 32, 16, colourOptions), D3DFMT_X8R8G8B8, D3DXIFF_JPG, 32, 16,
                        {{2, 2, 0xFFC06030u}, {29, 13, 0xFF2060B0u}}, 4));
    return kinds;
}

std::vector<Kind> AllKinds() {
    std::vector<Kind> all;
    for (auto* make : {BmpKinds, TgaKinds, DdsKinds, PngKinds, JpegKinds}) {
        std::vector<Kind> kinds = make();
        all.insert(all.end(), kinds.begin(), kinds.end());
    }
    return all;
}

bool IsPowerOfTwo(UINT v) { return (v & (v - 1)) == 0; }

UINT NextPowerOfTwo(UINT v) {
    UINT p = 1;
    while (p < v) p *= 2;
    return p;
}

class D3dxPictureKinds : public D3dxDeviceTest {
protected:
    // The file as a one-level A8R8G8B8 texture, of the default size unless
    // a size is given.
    d3dx::ArgbImage Load(const Bytes& file, DWORD filter, UINT width = D3DX_DEFAULT, UINT height = D3DX_DEFAULT) {
        return LoadOneLevel(file, width, height, D3DFMT_A8R8G8B8, filter);
    }

    static void ExpectTexels(const Kind& kind, const d3dx::ArgbImage& image, const char* how) {
        for (const Texel& t : kind.texels)
            EXPECT_LE(ChannelDifference(image.At(t.x, t.y), t.argb), kind.tolerance)
                << how << " (" << t.x << ", " << t.y << ") " << std::hex << image.At(t.x, t.y);
    }

    // A one-colour picture stays that colour at any size, whatever the
    // filter's weights.
    static void ExpectOneColour(const Kind& kind, const d3dx::ArgbImage& image, const char* how) {
        for (uint32_t p : image.pixels)
            EXPECT_LE(ChannelDifference(p, kind.texels.front().argb), kind.tolerance) << how << " " << std::hex << p;
    }
};

TEST_F(D3dxPictureKinds, EveryKindReportsItsFormatAndLoadsItsTexels) {
    CreateDevice();
    for (const Kind& kind : AllKinds()) {
        SCOPED_TRACE(kind.name);
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(kind.file.data(), UINT(kind.file.size()), &info), D3D_OK);
        EXPECT_EQ(info.Format, kind.format);
        EXPECT_EQ(info.ImageFileFormat, kind.fileFormat);
        EXPECT_EQ(info.Width, kind.width);
        EXPECT_EQ(info.Height, kind.height);
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.MipLevels, 1u);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);

        // Unfiltered, the picture lands at the top left of a texture at
        // least its size.
        d3dx::ArgbImage plain = Load(kind.file, D3DX_FILTER_NONE);
        ASSERT_GE(plain.width, kind.width);
        ASSERT_GE(plain.height, kind.height);
        ExpectTexels(kind, plain, "unfiltered");

        d3dx::ArgbImage filtered = Load(kind.file, D3DX_DEFAULT);
        ASSERT_EQ(filtered.width, plain.width);
        ASSERT_EQ(filtered.height, plain.height);
        bool resized = filtered.width != kind.width || filtered.height != kind.height;
        if (resized) {
            ExpectOneColour(kind, filtered, "filtered");
        } else {
            ExpectTexels(kind, filtered, "filtered");
        }
        if (IsPowerOfTwo(kind.width) && IsPowerOfTwo(kind.height)) continue;
        // Stretched to the next powers of two.
        d3dx::ArgbImage stretched =
            Load(kind.file, D3DX_DEFAULT, NextPowerOfTwo(kind.width), NextPowerOfTwo(kind.height));
        ASSERT_EQ(stretched.width, NextPowerOfTwo(kind.width));
        ExpectOneColour(kind, stretched, "stretched");
    }
}

}  // namespace
}  // namespace picture_kinds_test
