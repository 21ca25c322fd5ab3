// DDS files as D3DX reads them: the premultiplied DXT2 and DXT4, the mip
// count used whenever it is non-zero (flagged or not) and cut to the full
// chain, a depth without its flag ignored, the first face or slice of a cube
// map or volume loaded as a flat texture, luminance by its flag and bit
// count whatever the other masks say, and DXT pictures whose sides are not
// multiples of four filtered from their own texels, never the blocks'
// padding, unless an unfiltered load keeps the blocks as stored.
#include <gtest/gtest.h>

#include <vector>

#include "DdsWriter.h"
#include "DeviceFixture.h"
#include "DxtBlocks.h"
#include "ImageTestUtil.h"

namespace dds_file_test {
namespace {

using Bytes = std::vector<uint8_t>;

const dds::PixelFormat kA8R8G8B8 = dds::Masks(dds::kRgb | dds::kAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

// count texels of one colour, little-endian A8R8G8B8.
Bytes Flat32(uint32_t argb, size_t count) {
    Bytes out;
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(argb >> (8 * k)));
    return out;
}

void Append(Bytes* to, const Bytes& more) { to->insert(to->end(), more.begin(), more.end()); }

class D3dxDdsFile : public D3dxDeviceTest {
protected:
    struct Loaded {
        D3DXIMAGE_INFO info{};
        UINT levels = 0;
        D3DFORMAT format = D3DFMT_UNKNOWN;
        std::vector<d3dx::ArgbImage> images;
        std::vector<Bytes> stored;
    };

    // The file as a texture of its own size (rounded up to whole blocks),
    // levels and (unless given) format.
    Loaded Load(const Bytes& file, D3DFORMAT format = D3DFMT_UNKNOWN, DWORD filter = D3DX_FILTER_NONE) {
        Loaded out;
        EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &out.info), D3D_OK);
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), D3DX_DEFAULT_NONPOW2,
                                                      D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 0, format, D3DPOOL_MANAGED,
                                                      filter, D3DX_FILTER_BOX, 0, nullptr, nullptr, &texture),
                  D3D_OK);
        if (!texture) return out;
        out.levels = texture->GetLevelCount();
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        out.format = desc.Format;
        for (UINT level = 0; level < out.levels; ++level) {
            out.images.push_back(ReadLevel(texture, level));
            out.stored.push_back(StoredBytes(texture, level));
        }
        texture->Release();
        return out;
    }
};

TEST_F(D3dxDdsFile, PremultipliedDxt2AndDxt4LoadAndConvertToStraightAlpha) {
    CreateDevice();
    // One 4 x 4 block of red 8 of 31 (0x42) premultiplied by alpha 0x88
    // (DXT2, explicit alpha 8 of 15) or 0x80 (DXT4, interpolated alpha).
    const Bytes colour = {0x00, 0x40, 0x00, 0x40, 0, 0, 0, 0};
    Bytes dxt2(8, 0x88), dxt4 = {0x80, 0x80, 0, 0, 0, 0, 0, 0};
    Append(&dxt2, colour);
    Append(&dxt4, colour);
    struct Case {
        const char* code;
        D3DFORMAT format;
        Bytes block;
        uint32_t straight;  // 0x42 * 255 / alpha, rounded
    };
    const Case cases[] = {{"DXT2", D3DFMT_DXT2, dxt2, 0x887C0000u}, {"DXT4", D3DFMT_DXT4, dxt4, 0x80830000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        dds::File file;
        file.flags |= dds::kLinearSize;
        file.width = file.height = 4;
        file.format = dds::FourCC(c.code);
        file.data = c.block;
        Bytes bytes = dds::Write(file);
        Loaded asStored = Load(bytes);
        EXPECT_EQ(asStored.info.Format, c.format);
        EXPECT_EQ(asStored.format, c.format);
        ASSERT_EQ(asStored.stored.size(), 1u);
        EXPECT_EQ(asStored.stored[0], c.block);
        Loaded converted = Load(bytes, D3DFMT_A8R8G8B8);
        ASSERT_EQ(converted.images.size(), 1u);
        for (uint32_t p : converted.images[0].pixels) EXPECT_EQ(p, c.straight);
    }
}

TEST_F(D3dxDdsFile, StraightPixelsArePremultipliedIntoDxt4) {
    CreateDevice();
    dds::File file;
    file.width = file.height = 4;
    file.format = kA8R8G8B8;
    file.data = Flat32(0x80830000u, 16);
    Loaded loaded = Load(dds::Write(file), D3DFMT_DXT4);
    ASSERT_EQ(loaded.format, D3DFMT_DXT4);
    // Read as the DXT5 layout it shares, the block holds red 0x83 * 0x80 / 255.
    uint32_t texels[16];
    DecodeDxt5Block(loaded.stored[0].data(), texels);
    EXPECT_LE(ChannelDifference(texels[0], 0x80420000u), 4);
    EXPECT_LE(ChannelDifference(loaded.images[0].At(2, 2), 0x80830000u), 8);
}

TEST_F(D3dxDdsFile, MipCountIsUsedWheneverNonZeroAndCutToTheChain) {
    CreateDevice();
    // 8 x 8 with its full chain of four levels, each its own colour.
    Bytes chain = Flat32(0xFF100000u, 64);
    Append(&chain, Flat32(0xFF200000u, 16));
    Append(&chain, Flat32(0xFF300000u, 4));
    Append(&chain, Flat32(0xFF400000u, 1));
    struct Case {
        const char* name;
        uint32_t flags, count;
        UINT levels;
    };
    const Case cases[] = {
        {"flagged", dds::kRequiredFlags | dds::kMipMapCount, 3, 3},
        {"count without its flag", dds::kRequiredFlags, 3, 3},
        {"longer than the chain", dds::kRequiredFlags | dds::kMipMapCount, 9, 4},
        {"zero", dds::kRequiredFlags | dds::kMipMapCount, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dds::File file;
        file.flags = c.flags;
        file.width = file.height = 8;
        file.mipMapCount = c.count;
        file.format = kA8R8G8B8;
        file.data = chain;
        Loaded loaded = Load(dds::Write(file));
        EXPECT_EQ(loaded.info.MipLevels, c.levels);
        ASSERT_EQ(loaded.levels, c.levels);
        for (UINT level = 0; level < c.levels; ++level)
            EXPECT_EQ(loaded.images[level].At(0, 0), 0xFF000000u | (level + 1) << 20) << level;
    }
}

TEST_F(D3dxDdsFile, DepthWithoutItsFlagIsIgnored) {
    CreateDevice();
    dds::File file;
    file.width = file.height = 4;
    file.depth = 5;
    file.caps2 = dds::kCaps2Volume;  // no depth flag: a flat texture
    file.format = kA8R8G8B8;
    file.data = Flat32(0xFF123456u, 16);
    Loaded loaded = Load(dds::Write(file));
    EXPECT_EQ(loaded.info.Depth, 1u);
    EXPECT_EQ(loaded.info.ResourceType, D3DRTYPE_TEXTURE);
    ASSERT_EQ(loaded.levels, 1u);
    EXPECT_EQ(loaded.images[0].At(3, 3), 0xFF123456u);
}

TEST_F(D3dxDdsFile, CubeMapsAndVolumesGiveTheirFirstFaceOrSlice) {
    CreateDevice();
    // Cube: each face a chain of 4 x 4 and 2 x 2, faces coloured apart.
    dds::File cube;
    cube.flags |= dds::kMipMapCount;
    cube.width = cube.height = 4;
    cube.mipMapCount = 2;
    cube.caps |= dds::kCapsComplex | dds::kCapsMipMap;
    cube.caps2 = dds::kCaps2CubeMap | dds::kCaps2AllFaces;
    cube.format = kA8R8G8B8;
    for (uint32_t face = 0; face < 6; ++face) {
        Append(&cube.data, Flat32(0xFF000010u + face, 16));
        Append(&cube.data, Flat32(0xFF001000u + face, 4));
    }
    Loaded fromCube = Load(dds::Write(cube));
    EXPECT_EQ(fromCube.info.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(fromCube.info.MipLevels, 2u);
    ASSERT_EQ(fromCube.levels, 2u);
    EXPECT_EQ(fromCube.images[0].At(1, 2), 0xFF000010u);
    EXPECT_EQ(fromCube.images[1].At(1, 1), 0xFF001000u);

    // A cube missing its last face is refused.
    dds::File cut = cube;
    cut.data.resize(cut.data.size() - 4);
    Bytes cutFile = dds::Write(cut);
    D3DXIMAGE_INFO info{};
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(cutFile.data(), UINT(cutFile.size()), &info), D3DXERR_INVALIDDATA);

    // Volume 4 x 4 x 2 with two levels: level 0 holds two slices, level 1 one.
    dds::File volume;
    volume.flags |= dds::kMipMapCount | dds::kDepth;
    volume.width = volume.height = 4;
    volume.depth = 2;
    volume.mipMapCount = 2;
    volume.caps2 = dds::kCaps2Volume;
    volume.format = kA8R8G8B8;
    Append(&volume.data, Flat32(0xFF0000A0u, 16));
    Append(&volume.data, Flat32(0xFF0000B0u, 16));
    Append(&volume.data, Flat32(0xFF0000C0u, 4));
    Loaded fromVolume = Load(dds::Write(volume));
    EXPECT_EQ(fromVolume.info.ResourceType, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(fromVolume.info.Depth, 2u);
    ASSERT_EQ(fromVolume.levels, 2u);
    EXPECT_EQ(fromVolume.images[0].At(3, 0), 0xFF0000A0u);
    EXPECT_EQ(fromVolume.images[1].At(1, 0), 0xFF0000C0u);

    // A volume claiming a slice more than it holds is refused.
    dds::File deeper = volume;
    deeper.depth = 3;
    Bytes deeperFile = dds::Write(deeper);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(deeperFile.data(), UINT(deeperFile.size()), &info),
              D3DXERR_INVALIDDATA);
}

TEST_F(D3dxDdsFile, LuminanceGoesByItsFlagAndBitCount) {
    CreateDevice();
    // Masks as GIMP writes them: the luminance mask in red, green and blue.
    dds::File l8;
    l8.width = 2, l8.height = 1;
    l8.format = dds::Masks(dds::kLuminance, 8, 0xFF, 0xFF, 0xFF, 0);
    l8.data = {0x40, 0xC0};
    Loaded grey = Load(dds::Write(l8));
    EXPECT_EQ(grey.info.Format, D3DFMT_L8);
    EXPECT_EQ(grey.format, D3DFMT_L8);
    ASSERT_EQ(grey.images.size(), 1u);
    EXPECT_EQ(grey.images[0].At(1, 0), 0xFFC0C0C0u);

    dds::File a8l8 = l8;
    a8l8.format = dds::Masks(dds::kLuminance | dds::kAlphaPixels, 16, 0xFF, 0xFF, 0xFF, 0xFF00);
    a8l8.data = {0x40, 0x80, 0xC0, 0xFF};
    Loaded withAlpha = Load(dds::Write(a8l8));
    EXPECT_EQ(withAlpha.info.Format, D3DFMT_A8L8);
    // The device makes no A8L8 textures: D3DX falls back to A8R8G8B8, which
    // keeps both the grey and the alpha.
    EXPECT_EQ(withAlpha.format, D3DFMT_A8R8G8B8);
    ASSERT_EQ(withAlpha.images.size(), 1u);
    EXPECT_EQ(withAlpha.images[0].At(0, 0), 0x80404040u);
    EXPECT_EQ(withAlpha.images[0].At(1, 0), 0xFFC0C0C0u);
}

const uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// The picture of the odd-sided DXT files: red and blue, opaque.
uint32_t PictureTexel(UINT x, UINT y) { return (x + 2 * y) % 3 == 0 ? kRed : kBlue; }

d3dx::ArgbImage Picture(UINT width, UINT height) {
    d3dx::ArgbImage image(width, height);
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) image.At(x, y) = PictureTexel(x, y);
    return image;
}

void AppendLittleEndian(Bytes* to, uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) to->push_back(uint8_t(value >> (8 * k)));
}

// The blocks of a DXT1 or DXT5 file of Picture(width, height). Its colour blocks have
// blue (0x001F) as the first end point and red (0xF800) as the second,
// which makes DXT1 blocks three-colour ones: index 0 blue, 1 red, 3
// transparent black. The texels a block holds beyond the picture are junk:
// transparent in DXT1, and in DXT5 alpha 0 (alpha index 1 of end points
// 255 and 0) over index 2, two thirds blue and a third red.
Bytes OddSidedBlocks(D3DFORMAT format, UINT width, UINT height) {
    Bytes blocks;
    for (UINT by = 0; by < (height + 3) / 4; ++by) {
        for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
            uint64_t colourIndices = 0, alphaIndices = 0;
            for (UINT i = 0; i < 16; ++i) {
                UINT x = bx * 4 + i % 4, y = by * 4 + i / 4;
                bool inside = x < width && y < height;
                uint64_t colour = !inside ? (format == D3DFMT_DXT1 ? 3 : 2) : PictureTexel(x, y) == kRed ? 1 : 0;
                colourIndices |= colour << (2 * i);
                alphaIndices |= uint64_t(inside ? 0 : 1) << (3 * i);
            }
            if (format == D3DFMT_DXT5) {
                blocks.push_back(255);
                blocks.push_back(0);
                AppendLittleEndian(&blocks, alphaIndices, 6);
            }
            AppendLittleEndian(&blocks, 0x001F, 2);
            AppendLittleEndian(&blocks, 0xF800, 2);
            AppendLittleEndian(&blocks, colourIndices, 4);
        }
    }
    return blocks;
}

Bytes OddSidedDxt(D3DFORMAT format, UINT width, UINT height) {
    Bytes blocks = OddSidedBlocks(format, width, height);
    dds::File file;
    file.flags |= dds::kLinearSize;
    file.width = width, file.height = height;
    file.format = dds::FourCC(format == D3DFMT_DXT1 ? "DXT1" : "DXT5");
    file.data = blocks;
    return dds::Write(file);
}

// The same picture's texels as an A8R8G8B8 file.
Bytes PictureAs32Bits(UINT width, UINT height) {
    d3dx::ArgbImage image = Picture(width, height);
    dds::File file;
    file.width = width, file.height = height;
    file.format = kA8R8G8B8;
    for (uint32_t p : image.pixels) AppendLittleEndian(&file.data, p, 4);
    return dds::Write(file);
}

TEST_F(D3dxDdsFile, DxtPicturesOfOddSidesAreFilteredFromTheirOwnTexelsOnly) {
    CreateDevice();
    struct Case {
        D3DFORMAT format;
        UINT width, height;
        UINT textureWidth, textureHeight;  // whole blocks
    };
    const Case cases[] = {
        {D3DFMT_DXT5, 4, 2, 4, 4},
        {D3DFMT_DXT5, 2, 2, 4, 4},
        {D3DFMT_DXT5, 6, 6, 8, 8},
        {D3DFMT_DXT1, 4, 2, 4, 4},
        {D3DFMT_DXT1, 2, 2, 4, 4},
        {D3DFMT_DXT1, 6, 6, 8, 8},
        {D3DFMT_DXT1, 7, 3, 8, 4},
    };
    const DWORD filters[] = {D3DX_FILTER_NONE,     D3DX_FILTER_POINT, D3DX_FILTER_LINEAR,
                             D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX,   D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR,
                             D3DX_DEFAULT};
    for (const Case& c : cases) {
        Bytes blocks = OddSidedDxt(c.format, c.width, c.height), texels = PictureAs32Bits(c.width, c.height);
        for (DWORD filter : filters) {
            SCOPED_TRACE(::testing::Message() << (c.format == D3DFMT_DXT1 ? "DXT1 " : "DXT5 ") << c.width << "x"
                                              << c.height << " filter " << std::hex << filter);
            Loaded fromBlocks = Load(blocks, D3DFMT_UNKNOWN, filter);
            Loaded fromTexels = Load(texels, c.format, filter);
            ASSERT_EQ(fromBlocks.images.size(), 1u);
            ASSERT_EQ(fromTexels.images.size(), 1u);
            EXPECT_EQ(fromBlocks.format, c.format);
            const d3dx::ArgbImage& shown = fromBlocks.images[0];
            ASSERT_EQ(shown.width, c.textureWidth);
            ASSERT_EQ(shown.height, c.textureHeight);
            // Unfiltered, a picture of a block or more each way keeps its
            // blocks as stored; otherwise it is the same as the picture's
            // texels given any other way.
            bool blocksKept = filter == D3DX_FILTER_NONE && c.width >= 4 && c.height >= 4;
            EXPECT_EQ(fromBlocks.stored[0], blocksKept ? OddSidedBlocks(c.format, c.width, c.height)
                                                       : fromTexels.stored[0]);
            // No junk texel shows: all opaque once stretched, and without a
            // filter the picture opaque at the top left and transparent
            // about it.
            for (UINT y = 0; y < shown.height; ++y) {
                for (UINT x = 0; x < shown.width; ++x) {
                    bool opaque = filter != D3DX_FILTER_NONE || (x < c.width && y < c.height);
                    EXPECT_EQ(shown.At(x, y) >> 24, opaque ? 0xFFu : 0u) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace dds_file_test
