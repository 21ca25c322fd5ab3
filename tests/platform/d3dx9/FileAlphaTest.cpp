// Alpha stored in TGA and BMP files reaches the texture: the rule is that a
// 32-bit true-colour TGA is A8R8G8B8 and a 16-bit one A1R5G5B5 whatever
// alpha-bit count its image descriptor declares, and a 32-bit BI_RGB bitmap
// is A8R8G8B8 with its fourth byte as alpha.
#include <gtest/gtest.h>

#include <vector>

#include "BmpWriter.h"
#include "DeviceFixture.h"
#include "TgaWriter.h"

namespace file_alpha_test {
namespace {

using Bytes = std::vector<uint8_t>;
class D3dxFileAlpha : public D3dxDeviceTest {
protected:
    d3dx::ArgbImage LoadAsA8R8G8B8(const Bytes& file, D3DXIMAGE_INFO* info) {
        return LoadOneLevel(file, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE, 0,
                            info);
    }
};

std::vector<uint32_t> FourByFour(uint32_t first) {
    std::vector<uint32_t> pixels(16, 0xFF848484u);  // exact in 5-bit channels
    pixels[0] = first;
    pixels[5] = 0x80FFFFFFu;
    return pixels;
}

TEST_F(D3dxFileAlpha, TrueColourTgaKeepsItsAlphaWhateverTheDescriptorDeclares) {
    CreateDevice();
    struct Case {
        uint8_t bits, declared;
        uint32_t first;     // as written
        uint32_t expected;  // as read back
        uint32_t second;    // pixel 5 read back
        D3DFORMAT format;
    };
    const Case cases[] = {
        {32, 0, 0x0C000408u, 0x0C000408u, 0x80FFFFFFu, D3DFMT_A8R8G8B8},
        {32, 8, 0x0C000408u, 0x0C000408u, 0x80FFFFFFu, D3DFMT_A8R8G8B8},
        // The top bit is alpha >= 128; 5-bit channels widen by bit replication.
        {16, 0, 0x00F80800u, 0x00FF0800u, 0xFFFFFFFFu, D3DFMT_A1R5G5B5},
        {16, 1, 0x00F80800u, 0x00FF0800u, 0xFFFFFFFFu, D3DFMT_A1R5G5B5},
        {24, 0, 0x0C000408u, 0xFF000408u, 0xFFFFFFFFu, D3DFMT_R8G8B8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.bits) << "-bit, " << int(c.declared) << " alpha bits declared");
        TgaPicture picture{4, 4, c.bits, c.declared, true, FourByFour(c.first)};
        Bytes file = WriteTga(picture);
        D3DXIMAGE_INFO fromMemory{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &fromMemory), D3D_OK);
        EXPECT_EQ(fromMemory.Format, c.format);
        D3DXIMAGE_INFO info{};
        d3dx::ArgbImage level = LoadAsA8R8G8B8(file, &info);
        ASSERT_EQ(level.width, 4u);
        EXPECT_EQ(level.At(0, 0), c.expected);
        EXPECT_EQ(level.At(1, 1), c.second);
        EXPECT_EQ(level.At(3, 3), 0xFF848484u);
        EXPECT_EQ(info.Format, c.format);
    }
}

TEST_F(D3dxFileAlpha, BottomUpTgaKeepsAlphaInPlace) {
    CreateDevice();
    TgaPicture picture{4, 4, 32, 0, false, FourByFour(0x0C000408u)};
    D3DXIMAGE_INFO info{};
    d3dx::ArgbImage level = LoadAsA8R8G8B8(WriteTga(picture), &info);
    ASSERT_EQ(level.width, 4u);
    EXPECT_EQ(level.At(0, 0), 0x0C000408u);
    EXPECT_EQ(level.At(1, 1), 0x80FFFFFFu);
}

TEST_F(D3dxFileAlpha, RgbBitmapOf32BitsKeepsItsFourthByte) {
    CreateDevice();
    std::vector<uint32_t> pixels(6, 0xFF102030u);
    pixels[0] = 0x01C3B3A3u;
    pixels[4] = 0x00405060u;  // a zero fourth byte stays zero
    Bytes file = WriteBmp32(3, 2, pixels);
    D3DXIMAGE_INFO fromMemory{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &fromMemory), D3D_OK);
    EXPECT_EQ(fromMemory.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(fromMemory.ImageFileFormat, D3DXIFF_BMP);
    D3DXIMAGE_INFO info{};
    d3dx::ArgbImage level = LoadAsA8R8G8B8(file, &info);
    ASSERT_EQ(level.width, 3u);
    EXPECT_EQ(level.At(0, 0), 0x01C3B3A3u);
    EXPECT_EQ(level.At(1, 1), 0x00405060u);
    EXPECT_EQ(level.At(2, 1), 0xFF102030u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
}

}  // namespace
}  // namespace file_alpha_test
