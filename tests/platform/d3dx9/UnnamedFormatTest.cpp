// Format arguments that name no format (D3DFMT_FROM_FILE, D3DX_DEFAULT,
// D3DFMT_UNKNOWN) are values a D3DFORMAT holds: a loader takes the file's
// format for each, a bare request A8R8G8B8. Run under UndefinedBehavior-
// Sanitizer, this also shows the enumeration can hold them.
#include <gtest/gtest.h>

#include <vector>

#include "DeviceFixture.h"
#include "ImageTestUtil.h"
#include "d3dx9/Codecs.h"

namespace unnamed_format_test {
namespace {

using Bytes = std::vector<uint8_t>;

const D3DFORMAT kUnnamed[] = {D3DFMT_FROM_FILE, D3DFORMAT(D3DX_DEFAULT), D3DFMT_UNKNOWN};

// One 4 x 4 DXT1 block, every texel its first colour (white).
Bytes WhiteDxt1File() {
    const uint8_t block[8] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    Bytes file;
    EXPECT_EQ(d3dx::EncodeDds(D3DFMT_DXT1, {d3dx::StoredLevel{4, 4, block, 8}}, &file), S_OK);
    return file;
}

Bytes PngFile() {
    Bytes file;
    EXPECT_EQ(d3dx::EncodePng(MakePatternImage(6, 3), true, &file), S_OK);
    return file;
}

D3DFORMAT LoadedFormat(IDirect3DDevice9* device, const Bytes& file, D3DFORMAT requested) {
    IDirect3DTexture9* texture = nullptr;
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), D3DX_DEFAULT,
                                                           D3DX_DEFAULT, 1, 0, requested, D3DPOOL_MANAGED,
                                                           D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
    EXPECT_EQ(hr, D3D_OK);
    if (!texture) return D3DFMT_UNKNOWN;
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    texture->Release();
    return desc.Format;
}

using UnnamedFormat = D3dxDeviceTest;

// Loading with a format that names none keeps the file's own format.
TEST_F(UnnamedFormat, LoadingTakesTheFilesFormat) {
    CreateDevice();
    const Bytes dxt1 = WhiteDxt1File();
    const Bytes png = PngFile();
    for (D3DFORMAT requested : kUnnamed) {
        SCOPED_TRACE(DWORD(requested));
        EXPECT_EQ(LoadedFormat(m_device, dxt1, requested), D3DFMT_DXT1);
        EXPECT_EQ(LoadedFormat(m_device, png, requested), D3DFMT_A8R8G8B8);
    }
}

// D3DXCheckTextureRequirements has no file to take a format from: a request
// that names none comes back A8R8G8B8, and so does D3DXCreateTexture's.
TEST_F(UnnamedFormat, BareRequestsBecomeA8R8G8B8) {
    CreateDevice();
    for (D3DFORMAT requested : kUnnamed) {
        SCOPED_TRACE(DWORD(requested));
        UINT w = 5, h = 3, levels = 1;
        D3DFORMAT f = requested;
        ASSERT_EQ(D3DXCheckTextureRequirements(m_device, &w, &h, &levels, 0, &f, D3DPOOL_MANAGED), D3D_OK);
        EXPECT_EQ(f, D3DFMT_A8R8G8B8);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(m_device, 8, 8, 1, 0, requested, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        texture->Release();
    }
}

}  // namespace
}  // namespace unnamed_format_test
