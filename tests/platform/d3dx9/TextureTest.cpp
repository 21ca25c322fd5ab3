/*
 * Checks D3DX texture creation and loading against a test device. The tests cover sizes adjusted
 * to the device caps, block formats rounded, refused formats replaced and device failures passed
 * back. They also load images from PNG and DDS bytes or from files under a scratch data root,
 * resampling, converting formats, colour keying and building mip levels along the way. Png and Dds
 * encode test images with the library's own codecs, and ShapeOf reads back a texture's level-0
 * size, format and level count. Expected texels come from the source image or from d3dx::Resample,
 * so several tests pin the loader to the resampler's result for a given filter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ByteWriter.h"
#include "DeviceFixture.h"
#include "ImageTestUtil.h"
#include "d3dx9/Codecs.h"
#include "d3dx9/Resample.h"

namespace {

using d3dx::ArgbImage;
using Bytes = std::vector<uint8_t>;

// A failed encode is recorded and the bytes returned as they stand.
Bytes Png(const ArgbImage& image) {
    Bytes file;
    EXPECT_EQ(d3dx::EncodePng(image, true, &file), S_OK);
    return file;
}

// Writes each image into a buffer laid out in the given format and hands views of the buffers to
// EncodeDds as the file's mip levels. The views point into stored's buffers, so stored must live
// until EncodeDds returns.
Bytes Dds(D3DFORMAT format, const std::vector<ArgbImage>& levels) {
    std::vector<Bytes> stored;
    std::vector<d3dx::StoredLevel> views;
    for (const ArgbImage& level : levels) {
        Bytes bits(d3dx::SurfaceBytes(format, level.width, level.height));
        uint64_t pitch = d3dx::RowBytes(format, level.width);
        d3dx::WriteRect(d3dx::SurfaceView{format, bits.data(), pitch, level.width, level.height},
                        RECT{0, 0, LONG(level.width), LONG(level.height)}, level);
        stored.push_back(std::move(bits));
        views.push_back({level.width, level.height, stored.back().data(), pitch});
    }
    Bytes file;
    EXPECT_EQ(d3dx::EncodeDds(format, views, &file), S_OK);
    return file;
}

struct TextureShape {
    UINT width, height, levels;
    D3DFORMAT format;
};

// Size and format come from level 0 only; the level count comes from the texture.
TextureShape ShapeOf(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    return {desc.Width, desc.Height, UINT(texture->GetLevelCount()), desc.Format};
}

using D3dxTexture = D3dxDeviceTest;

TEST_F(D3dxTexture, CreateTextureRoundsOnlyWhereCapsRequire) {
    struct Case {
        const char* name;
        long caps;
        UINT levels;
        UINT width, height, levelsOut;
    };
    const long mip = D3DPTEXTURECAPS_MIPMAP;
    // Each case asks for 800 x 600. With conditional non-power-of-two, one level keeps the size,
    // but a full chain rounds both sides up to 1024, giving 11 levels. Square-only widens to the
    // larger side, 800 x 800.
    const Case cases[] = {
        {"free sizes", mip, 1, 800, 600, 1},
        {"conditional, one level", mip | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL, 1, 800, 600, 1},
        {"conditional, full chain", mip | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL, 0, 1024, 1024, 11},
        {"powers of two only", mip | D3DPTEXTURECAPS_POW2, 1, 1024, 1024, 1},
        {"square only", mip | D3DPTEXTURECAPS_SQUAREONLY, 1, 800, 800, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Caps are fixed when the device is created, so each case tears down and starts again.
        TearDown();  // a fresh device per set of caps
        SetUp();
        CreateDevice(c.caps);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(m_device, 800, 600, c.levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
                  D3D_OK);
        TextureShape shape = ShapeOf(texture);
        EXPECT_EQ(shape.width, c.width);
        EXPECT_EQ(shape.height, c.height);
        EXPECT_EQ(shape.levels, c.levelsOut);
        texture->Release();
    }
}

TEST_F(D3dxTexture, CreateTextureFitsBlocksAndRefusedFormats) {
    CreateDevice();
    IDirect3DTexture9* texture = nullptr;
    // A DXT5 block covers 4 x 4 texels, so 6 x 10 rounds up to 8 x 12.
    ASSERT_EQ(D3DXCreateTexture(m_device, 6, 10, 1, 0, D3DFMT_DXT5, D3DPOOL_SYSTEMMEM, &texture), D3D_OK);
    TextureShape shape = ShapeOf(texture);
    EXPECT_EQ(shape.width, 8u);
    EXPECT_EQ(shape.height, 12u);
    EXPECT_EQ(shape.format, D3DFMT_DXT5);
    texture->Release();

    // With A4R4G4B4 refused by the device, the texture is made as A8R8G8B8 instead.
    lumiva::d3d9::RejectFormat(D3DFMT_A4R4G4B4);
    ASSERT_EQ(D3DXCreateTexture(m_device, 16, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(ShapeOf(texture).format, D3DFMT_A8R8G8B8);
    texture->Release();

    UINT w = 0, h = D3DX_DEFAULT, levels = 0;
    D3DFORMAT f = D3DFMT_UNKNOWN;
    // A zero width and a default height give 256 x 256, a full chain of nine levels (256 down to
    // 1), and A8R8G8B8 in place of an unknown format.
    ASSERT_EQ(D3DXCheckTextureRequirements(m_device, &w, &h, &levels, 0, &f, D3DPOOL_MANAGED), D3D_OK);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 256u);
    EXPECT_EQ(levels, 9u);
    EXPECT_EQ(f, D3DFMT_A8R8G8B8);

    EXPECT_EQ(D3DXCreateTexture(nullptr, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
}

TEST_F(D3dxTexture, CreateTextureReportsDeviceFailure) {
    CreateDevice();
    // A device creation made to fail with D3DERR_OUTOFVIDEOMEMORY must return that error unchanged
    // and leave the output null.
    lumiva::d3d9::FailCreationAt(1, D3DERR_OUTOFVIDEOMEMORY);
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(
        D3DXCreateTexture(m_device, 128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
        D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(D3dxTexture, FromMemoryKeepsFileSizeAndReportsImageInfo) {
    CreateDevice();
    ArgbImage image = MakePatternImage(12, 5);
    Bytes file = Png(image);
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    // Default width and height keep the file's 12 x 5 unrounded on this device, and PNG
    // round-trips with no error.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                                  1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  &info, nullptr, &texture),
              D3D_OK);
    TextureShape shape = ShapeOf(texture);
    EXPECT_EQ(shape.width, 12u);
    EXPECT_EQ(shape.height, 5u);
    EXPECT_EQ(MaxDifference(image, ReadLevel(texture, 0)), 0);
    EXPECT_EQ(info.Width, 12u);
    EXPECT_EQ(info.Height, 5u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    texture->Release();

    // The short form: full chain, file format, managed pool.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(m_device, file.data(), UINT(file.size()), &texture), D3D_OK);
    shape = ShapeOf(texture);
    EXPECT_EQ(shape.width, 12u);
    EXPECT_EQ(shape.levels, 4u);
    texture->Release();
}

TEST_F(D3dxTexture, FromMemoryResamplesToRequestedSize) {
    CreateDevice();
    ArgbImage image = MakeGradientImage(16, 8);
    Bytes file = Png(image);
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(
        D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), 8, 4, 1, 0, D3DFMT_A8R8G8B8,
                                            D3DPOOL_MANAGED, D3DX_FILTER_BOX, D3DX_DEFAULT, 0, &info, nullptr,
                                            &texture),
        D3D_OK);
    EXPECT_EQ(ShapeOf(texture).width, 8u);
    // BOX: each texel is the mean of the 2 x 2 texels it covers.
    ArgbImage level = ReadLevel(texture, 0);
    for (UINT y = 0; y < 4; ++y) {
        for (UINT x = 0; x < 8; ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                int sum = 0;
                // For each channel (shift 0, 8, 16, 24), k walks the 2 x 2 block: texel (1, 0)
                // averages source (2, 0), (3, 0), (2, 1) and (3, 1). The 0.5 tolerance allows for
                // rounding.
                for (UINT k = 0; k < 4; ++k) sum += int((image.At(2 * x + k % 2, 2 * y + k / 2) >> shift) & 0xFF);
                EXPECT_NEAR(int((level.At(x, y) >> shift) & 0xFF), sum / 4.0, 0.5) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(info.Width, 16u);  // the source's size, not the texture's
    texture->Release();
}

// D3DX_DEFAULT as the filter is TRIANGLE | DITHER; as the mip filter of the
// file loaders it is BOX.
TEST_F(D3dxTexture, DefaultFiltersAreTriangleForTheSizeAndBoxForMips) {
    CreateDevice();
    ArgbImage image = MakePatternImage(16, 16);
    Bytes file = Png(image);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), 8, 8, 0, 0, D3DFMT_A8R8G8B8,
                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
        D3D_OK);
    // 8 x 8 down to 1 x 1 gives four levels.
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    ArgbImage top = d3dx::Resample(image, 8, 8, D3DX_FILTER_TRIANGLE);
    EXPECT_EQ(MaxDifference(top, ReadLevel(texture, 0)), 0);
    // The BOX result must differ here, or the check above could not tell the two filters apart.
    EXPECT_GT(MaxDifference(d3dx::Resample(image, 8, 8, D3DX_FILTER_BOX), ReadLevel(texture, 0)), 0);
    ArgbImage half = d3dx::Resample(top, 4, 4, D3DX_FILTER_BOX);
    // Level 1 is box-filtered from the triangle-filtered level 0, not from the 16 x 16 source.
    EXPECT_EQ(MaxDifference(half, ReadLevel(texture, 1)), 0);
    EXPECT_GT(MaxDifference(d3dx::Resample(top, 4, 4, D3DX_FILTER_TRIANGLE), ReadLevel(texture, 1)), 0);
    texture->Release();
}

TEST_F(D3dxTexture, FromMemoryConvertsFormatsIncludingDxt5) {
    CreateDevice();
    ArgbImage image = MakeGradientImage(32, 24);
    Bytes file = Png(image);
    struct Case {
        D3DFORMAT format;
        int maxError;
    };
    // D3DX_DEFAULT dithers: an A4R4G4B4 texel lies within one level (17) of the source.
    for (const Case& c : {Case{D3DFMT_DXT5, 16}, Case{D3DFMT_A4R4G4B4, 16}, Case{D3DFMT_X8R8G8B8, 0}}) {
        SCOPED_TRACE(c.format);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), 0, 0, 1, 0, c.format,
                                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                      &texture),
                  D3D_OK);
        EXPECT_EQ(ShapeOf(texture).format, c.format);
        // X8R8G8B8 drops alpha, which reads back as opaque, so the expectation is the opaque
        // image.
        ArgbImage expected = c.format == D3DFMT_X8R8G8B8 ? Opaque(image) : image;
        EXPECT_LE(MaxDifference(expected, ReadLevel(texture, 0)), c.maxError);
        texture->Release();
    }
}

TEST_F(D3dxTexture, ColourKeyTurnsMatchingTexelsTransparentBlack) {
    CreateDevice();
    // Every texel starts opaque black, so all but the two set below match the key 0xFF000000.
    ArgbImage image(4, 2, 0xFF000000u);
    image.At(1, 0) = 0xFF102030u;
    image.At(2, 1) = 0x80000000u;  // black but not opaque: not the key
    Bytes file = Png(image);
    IDirect3DTexture9* texture = nullptr;
    // D3DFMT_UNKNOWN takes the file's format, so the texels read back unconverted.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0xFF000000u, nullptr,
                                                  nullptr, &texture),
              D3D_OK);
    ArgbImage level = ReadLevel(texture, 0);
    EXPECT_EQ(level.At(0, 0), 0x00000000u);
    EXPECT_EQ(level.At(3, 1), 0x00000000u);
    EXPECT_EQ(level.At(1, 0), 0xFF102030u);
    EXPECT_EQ(level.At(2, 1), 0x80000000u);
    texture->Release();
}

TEST_F(D3dxTexture, DdsBlocksLoadUnchangedAndMipsComeFromFile) {
    CreateDevice();
    // Each level holds different content, so matching levels show they were read from the file and
    // not rebuilt from the top level.
    std::vector<ArgbImage> levels = {MakeGradientImage(8, 8), MakePatternImage(4, 4), MakePatternImage(2, 2),
                                     MakePatternImage(1, 1)};
    Bytes file = Dds(D3DFMT_DXT5, levels);
    d3dx::DecodedImage decoded;
    ASSERT_EQ(d3dx::DecodeImageFile(file.data(), file.size(), &decoded), S_OK);
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                                  D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 0, &info, nullptr, &texture),
              D3D_OK);
    TextureShape shape = ShapeOf(texture);
    EXPECT_EQ(shape.format, D3DFMT_DXT5);
    ASSERT_EQ(shape.levels, 4u);
    for (UINT level = 0; level < 4; ++level)
        EXPECT_EQ(StoredBytes(texture, level), decoded.storedLevels[level]) << level;
    EXPECT_EQ(info.MipLevels, 4u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
    texture->Release();
}

TEST_F(D3dxTexture, MissingMipLevelsAreBoxFilteredFromTheLevelAbove) {
    CreateDevice();
    ArgbImage image = MakePatternImage(4, 4);
    Bytes file = Png(image);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                                  D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_BOX, 0, nullptr,
                                                  nullptr, &texture),
              D3D_OK);
    // The full chain for 4 x 4 has three levels. FILTER_NONE governs level 0 and BOX the levels
    // made from it.
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    ArgbImage half = d3dx::Resample(image, 2, 2, D3DX_FILTER_BOX);
    EXPECT_EQ(MaxDifference(half, ReadLevel(texture, 1)), 0);
    // Level 2 is filtered from the computed level 1, not from the source image.
    EXPECT_EQ(MaxDifference(d3dx::Resample(half, 1, 1, D3DX_FILTER_BOX), ReadLevel(texture, 2)), 0);
    texture->Release();
}

TEST_F(D3dxTexture, DefaultPoolTextureIsFilledThroughSystemMemory) {
    CreateDevice();
    ArgbImage image = MakePatternImage(8, 8);
    Bytes file = Png(image);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), 0, 0, 1, 0, D3DFMT_A8R8G8B8,
                                            D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
        D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    // Level 0 of the default-pool texture is read with SurfaceImage, and one texel is compared
    // with the source.
    lumiva::d3d9::Image pixels = lumiva::d3d9::SurfaceImage(surface);
    ASSERT_EQ(pixels.width, 8u);
    EXPECT_EQ(pixels.At(3, 5), image.At(3, 5));
    surface->Release();
    texture->Release();
}

TEST_F(D3dxTexture, MalformedFilesCreateNothing) {
    CreateDevice();
    Bytes file = Png(MakePatternImage(4, 4));
    // Half a PNG cannot be decoded.
    file.resize(file.size() / 2);
    UINT before = lumiva::d3d9::LiveResourceCount();
    // The output starts non-null so the test can see the failed call clear it.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(
        D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
        D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    // The live resource count is unchanged, so the failed load left no resource behind.
    EXPECT_EQ(lumiva::d3d9::LiveResourceCount(), before);
    // A size of zero is refused as an invalid call.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(m_device, file.data(), 0, &texture), D3DERR_INVALIDCALL);
}

TEST_F(D3dxTexture, FromFileReadsThroughTheDataRoot) {
    CreateDevice();
    std::string root = UseScratchRoot();
    ArgbImage image = MakePatternImage(6, 6);
    ASSERT_TRUE(WriteFileBytes(root + "/Mesh/Skin.png", Png(image)));
    IDirect3DTexture9* texture = nullptr;
    // Backslashes and any letter case, as the module names files.
    ASSERT_EQ(D3DXCreateTextureFromFileExA(m_device, "\\mesh\\SKIN.PNG", D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                           D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0,
                                           nullptr, nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(MaxDifference(image, ReadLevel(texture, 0)), 0);
    texture->Release();
    // A missing file fails and leaves the output null.
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileExA(m_device, "\\mesh\\missing.png", D3DX_DEFAULT, D3DX_DEFAULT,
                                                    D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                    D3DX_DEFAULT, 0, nullptr, nullptr, &texture)));
    EXPECT_EQ(texture, nullptr);
}

}  // namespace
