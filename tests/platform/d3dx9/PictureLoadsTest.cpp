// The rules of loading and resizing, one table beside the table of picture
// kinds: each row a file in, the filter flags, the texture's format and
// size out, and the texels expected, given as texels or as what another
// load of the same size gives. Each row's comment names the rule it holds.
// (The .X mesh loader's rules, frame matrices and materials, are tables in
// XFileMeshTest.cpp.)
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DdsWriter.h"
#include "DeviceFixture.h"
#include "DxtBlocks.h"
#include "ImageTestUtil.h"
#include "TgaWriter.h"

namespace picture_loads_test {
namespace {

using Bytes = std::vector<uint8_t>;

struct Texel {
    UINT x, y;
    uint32_t argb;  // as the texture reads back
};

// Another load whose texels the row's must equal: a file (the row's own
// when empty) with a filter, into the same format and size.
struct SameAs {
    DWORD filter;
    Bytes file;
};

struct Row {
    std::string rule;
    Bytes file;
    DWORD filter;
    D3DFORMAT format;
    UINT width, height;  // asked for; D3DX_DEFAULT_NONPOW2 takes the file's
    UINT outWidth, outHeight;
    std::vector<Texel> texels;
    std::optional<SameAs> sameAs;
    int tolerance = 0;  // per channel, for texels decoded by the tools' coder
    Bytes stored{};     // when not empty, the level's bytes
};

Bytes Tga32(UINT width, UINT height, const std::vector<uint32_t>& argb) {
    return WriteTga(TgaPicture{uint16_t(width), uint16_t(height), 32, 8, true, argb});
}

Bytes Tga32(const d3dx::ArgbImage& image) { return Tga32(image.width, image.height, image.pixels); }

// Grey 8 (x + y), opaque: dark at the top left, bright at the bottom right.
d3dx::ArgbImage Ramp(UINT side) {
    d3dx::ArgbImage image(side, side);
    for (UINT y = 0; y < side; ++y)
        for (UINT x = 0; x < side; ++x) image.At(x, y) = 0xFF000000u | 8 * (x + y) * 0x010101u;
    return image;
}

std::vector<Texel> Every(const d3dx::ArgbImage& image) {
    std::vector<Texel> texels;
    for (UINT y = 0; y < image.height; ++y)
        for (UINT x = 0; x < image.width; ++x) texels.push_back({x, y, image.At(x, y)});
    return texels;
}

std::vector<Texel> EveryTexel(UINT width, UINT height, uint32_t argb) {
    return Every(d3dx::ArgbImage(width, height, argb));
}

// A DXT5 file of width x height texels, encoded whole blocks at a time by
// the tools' coder; the blocks' texels past the picture are transparent.
// Many colours a block (a gradient, padding magenta) are stored
// approximately, two a block (red and blue, padding red) exactly. blocks:
// what the file stores, decoded (the tools' decoder rounds a third of the
// way between end points down), padding included.
struct DxtFile {
    Bytes file;
    Bytes stored;
    d3dx::ArgbImage blocks;
    d3dx::ArgbImage picture;  // the picture's own texels, as stored
};

DxtFile OddSidedDxt5(UINT width, UINT height, bool twoColours) {
    UINT w = (width + 3) / 4 * 4, h = (height + 3) / 4 * 4;
    d3dx::ArgbImage padded(w, h, twoColours ? 0x00FF0000u : 0x00FF00FFu);
    d3dx::ArgbImage gradient = MakeGradientImage(width, height, true);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            uint32_t mixed = gradient.At(x, y) ^ ((x * 0x2F0000u + y * 0x1300u) & 0xFFFFFFu);
            padded.At(x, y) = !twoColours ? mixed : (x + 2 * y) % 3 == 0 ? 0xFFFF0000u : 0xFF0000FFu;
        }
    }
    dds::File dds;
    dds.flags |= dds::kLinearSize;
    dds.width = width, dds.height = height;
    dds.format = dds::FourCC("DXT5");
    dds.data = EncodeDxt5(padded.pixels.data(), int(w), int(h));
    dds.pitchOrLinearSize = uint32_t(dds.data.size());
    DxtFile out{dds::Write(dds), dds.data, d3dx::ArgbImage(w, h), d3dx::ArgbImage(width, height)};
    out.blocks.pixels = DecodeDxt5(dds.data.data(), int(w), int(h));
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) out.picture.At(x, y) = out.blocks.At(x, y);
    return out;
}

// A 2 x 2 red DXT5 picture in one block whose other texels are blue.
Bytes SmallDxt5() {
    std::vector<uint32_t> block(16, 0xFF0000FFu);
    block[0] = block[1] = block[4] = block[5] = 0xFFFF0000u;
    dds::File dds;
    dds.flags |= dds::kLinearSize;
    dds.width = 2, dds.height = 2;
    dds.format = dds::FourCC("DXT5");
    dds.data = EncodeDxt5(block.data(), 4, 4);
    return dds::Write(dds);
}

std::vector<Row> Rows() {
    constexpr DWORD kNone = D3DX_FILTER_NONE, kPoint = D3DX_FILTER_POINT, kLinear = D3DX_FILTER_LINEAR,
                    kTriangle = D3DX_FILTER_TRIANGLE, kBox = D3DX_FILTER_BOX, kDither = D3DX_FILTER_DITHER;
    constexpr UINT kFromFile = D3DX_DEFAULT_NONPOW2;
    std::vector<Row> rows;

    // DXT blocks: an unfiltered load into a level of the file's block grid
    // keeps the stored blocks, padding texels and all.
    DxtFile dxt = OddSidedDxt5(10, 6, false), twoColour = OddSidedDxt5(10, 6, true);
    rows.push_back({"DXT, no filter, the file's block grid: the blocks as stored", dxt.file, kNone, D3DFMT_DXT5,
                    kFromFile, kFromFile, 12, 8, Every(dxt.blocks), {}, 1, dxt.stored});
    // DXT blocks: a filtered load works from the picture's own texels, as
    // the same texels given in any other file do.
    rows.push_back({"DXT, filtered: from the picture's own texels", twoColour.file, kTriangle, D3DFMT_DXT5,
                    kFromFile, kFromFile, 12, 8, {}, SameAs{kTriangle, Tga32(twoColour.picture)}});
    rows.push_back({"DXT, two colours a block, no filter: the blocks as stored", twoColour.file, kNone, D3DFMT_DXT5,
                    kFromFile, kFromFile, 12, 8, Every(twoColour.blocks), {}, 0, twoColour.stored});
    // DXT blocks: a picture under a block a side lands at the top left of
    // the level, the rest transparent black, not the block's other texels.
    rows.push_back({"DXT under a block, no filter: the picture, then transparent black", SmallDxt5(), kNone,
                    D3DFMT_DXT5, kFromFile, kFromFile, 4, 4,
                    {{0, 0, 0xFFFF0000u}, {1, 1, 0xFFFF0000u}, {2, 0, 0u}, {0, 2, 0u}, {3, 3, 0u}},
                    {}});

    // Filters against D3DX: TRIANGLE enlarging is LINEAR.
    Bytes pattern4 = Tga32(MakePatternImage(4, 4)), pattern6 = Tga32(MakePatternImage(6, 6)),
          pattern16 = Tga32(MakePatternImage(16, 16));
    rows.push_back({"TRIANGLE 4 -> 8 is LINEAR", pattern4, kTriangle, D3DFMT_A8R8G8B8, 8, 8, 8, 8, {},
                    SameAs{kLinear, {}}});
    rows.push_back({"TRIANGLE 4 -> 12 is LINEAR", pattern4, kTriangle, D3DFMT_A8R8G8B8, 12, 12, 12, 12, {},
                    SameAs{kLinear, {}}});
    // Filters against D3DX: BOX halving, to a power of two or not, is LINEAR.
    rows.push_back({"BOX 16 -> 8 is LINEAR", pattern16, kBox, D3DFMT_A8R8G8B8, 8, 8, 8, 8, {}, SameAs{kLinear, {}}});
    rows.push_back({"BOX 6 -> 3 is LINEAR", pattern6, kBox, D3DFMT_A8R8G8B8, 3, 3, 3, 3, {}, SameAs{kLinear, {}}});
    // Filters against D3DX: BOX at any other ratio is TRIANGLE.
    rows.push_back(
        {"BOX 16 -> 7 is TRIANGLE", pattern16, kBox, D3DFMT_A8R8G8B8, 7, 7, 7, 7, {}, SameAs{kTriangle, {}}});
    rows.push_back({"BOX 6 -> 4 is TRIANGLE", pattern6, kBox, D3DFMT_A8R8G8B8, 4, 4, 4, 4, {}, SameAs{kTriangle, {}}});
    rows.push_back(
        {"BOX 4 -> 12 is TRIANGLE", pattern4, kBox, D3DFMT_A8R8G8B8, 12, 12, 12, 12, {}, SameAs{kTriangle, {}}});
    // Filters against D3DX: TRIANGLE 16 -> 8 leaves out the tent's eighth
    // past the edge. Each axis gives the corner (3*0 + 3*8 + 16) / 7 = 5.7,
    // 11.4 in all (wrapping round would give 40, the edge texel twice 10);
    // inside, (3, 3) takes 8 * 6.5 a side.
    rows.push_back({"TRIANGLE 16 -> 8: the tent's share past the edge left out", Tga32(Ramp(16)), kTriangle,
                    D3DFMT_A8R8G8B8, 8, 8, 8, 8,
                    {{0, 0, 0xFF0B0B0Bu}, {3, 3, 0xFF686868u}, {3, 0, 0xFF3A3A3Au}},
                    {}});

    // Dither: an exact level stays, dithered or not, resized or not.
    // 0x10 is level 2 of 31 and 4 of 63 (0x1082 in R5G6B5).
    Bytes level2 = Tga32(4, 4, std::vector<uint32_t>(16, 0xFF101010u));
    for (DWORD filter : {kPoint, kPoint | kDither, DWORD(D3DX_DEFAULT), kBox | kDither})
        rows.push_back({"an exact level of R5G6B5 stays", level2, filter, D3DFMT_R5G6B5, 4, 4, 4, 4,
                        EveryTexel(4, 4, 0xFF101010u), {}});
    rows.push_back({"an exact level stays when enlarged and dithered", level2, D3DX_DEFAULT, D3DFMT_R5G6B5, 8, 8, 8, 8,
                    EveryTexel(8, 8, 0xFF101010u), {}});
    rows.push_back({"an exact level of X1R5G5B5 stays", level2, kPoint | kDither, D3DFMT_X1R5G5B5, 4, 4, 4, 4,
                    EveryTexel(4, 4, 0xFF101010u), {}});
    // 0x29: level 5 of 31 (41.1 rounded down), opaque.
    rows.push_back({"an exact level of A1R5G5B5 stays", Tga32(4, 4, std::vector<uint32_t>(16, 0xFF292929u)),
                    D3DX_DEFAULT, D3DFMT_A1R5G5B5, 4, 4, 4, 4, EveryTexel(4, 4, 0xFF292929u), {}});
    return rows;
}

class D3dxPictureLoads : public D3dxDeviceTest {};

TEST_F(D3dxPictureLoads, EachRuleOfLoadingAndResizing) {
    CreateDevice();
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.rule);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, row.file.data(), UINT(row.file.size()), row.width,
                                                      row.height, 1, 0, row.format, D3DPOOL_MANAGED, row.filter,
                                                      D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture),
                  D3D_OK);
        d3dx::ArgbImage loaded = ReadLevel(texture, 0);
        Bytes stored = StoredBytes(texture, 0);
        texture->Release();
        ASSERT_EQ(loaded.width, row.outWidth);
        ASSERT_EQ(loaded.height, row.outHeight);
        for (const Texel& t : row.texels)
            EXPECT_LE(ChannelDifference(loaded.At(t.x, t.y), t.argb), row.tolerance)
                << "(" << t.x << ", " << t.y << ") " << std::hex << loaded.At(t.x, t.y) << " not " << t.argb;
        if (!row.stored.empty()) {
            EXPECT_EQ(stored, row.stored);
        }
        if (!row.sameAs) continue;
        const Bytes& file = row.sameAs->file.empty() ? row.file : row.sameAs->file;
        d3dx::ArgbImage reference = LoadOneLevel(file, row.width, row.height, row.format, row.sameAs->filter);
        EXPECT_EQ(MaxDifference(loaded, reference), 0);
        // The rule sets the two apart only where the filters would differ.
        if (row.sameAs->file.empty()) {
            d3dx::ArgbImage point = LoadOneLevel(row.file, row.width, row.height, row.format, D3DX_FILTER_POINT);
            EXPECT_GT(MaxDifference(loaded, point), 0);
        }
    }
}

}  // namespace
}  // namespace picture_loads_test
