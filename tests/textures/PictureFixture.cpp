/*
 * Gives the picture tests a fixture and read-back helpers for level 0 of a texture. SetUp resets
 * the texture state before each test, and a test that needs a device calls CreateDevice itself,
 * which puts the new device into the global g_D3DDevice wrapper. TearDown clears the wrapper's
 * pointer and state before releasing the device and the Direct3D object. TextureBytes copies just
 * the used bytes of each row, so callers can index texels as width × row + column; Texels16 reads
 * those bytes as 16-bit texels.
 */
#include "PictureFixture.h"

#include <cstring>

#include "lumiva/basrel/DebugLog.h"
#include "shellcore/D3DDevice.h"
#include "shellcore/D3DShellStartup.h"
#include "textures/Control.h"

namespace pictures_test {

void PictureFixture::SetUp() {
    ShellFixture::SetUp();
    // Reset here as well as in TearDown, so that state left by a test that failed part-way cannot
    // reach the next one.
    lumiva::textures::ResetForTests();
    basrel::SetDebugLogToFile(false);
}

void PictureFixture::TearDown() {
    lumiva::textures::ResetForTests();
    // The device is the test's: the wrapper lets go of it, and of what it
    // made on it, before the test releases it.
    g_D3DDevice.device = nullptr;
    ResetDirect3DForTests();
    // Either pointer may be null when CreateDevice was never called or failed, hence the checks;
    // the device goes before the Direct3D object it came from.
    if (m_device) m_device->Release();
    if (m_d3d) m_d3d->Release();
    ShellFixture::TearDown();
}

void PictureFixture::CreateDevice() {
    // If creation fails this returns before the wrapper is given the device, so g_D3DDevice never
    // holds a half-made one.
    ASSERT_NO_FATAL_FAILURE(test_support::CreateWindowedDevice(&m_d3d, &m_device));
    g_D3DDevice.device = m_device;
}

D3DSURFACE_DESC LevelDesc(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    return desc;
}

std::vector<uint8_t> TextureBytes(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc = LevelDesc(texture);
    bool dxt = desc.Format == D3DFMT_DXT1 || desc.Format == D3DFMT_DXT3 || desc.Format == D3DFMT_DXT5;
    size_t rowBytes, rows;
    if (dxt) {
        // DXT levels are counted in 4 x 4 blocks, 8 bytes each for DXT1 and 16 for DXT3 and DXT5;
        // for example a 6 x 8 DXT5 level has 2 blocks, or 32 bytes, per block row, and 2 block
        // rows.
        rowBytes = (desc.Width + 3) / 4 * (desc.Format == D3DFMT_DXT1 ? 8 : 16);
        rows = (desc.Height + 3) / 4;
    } else {
        // The two 32-bit formats take 4 bytes a texel; every other format is read as 2 bytes a
        // texel.
        size_t bpp = desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8 ? 4 : 2;
        rowBytes = desc.Width * bpp;
        rows = desc.Height;
    }
    D3DLOCKED_RECT locked{};
    std::vector<uint8_t> bytes;
    // A failed lock gives an empty vector, which then fails the caller's size or content checks.
    if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return bytes;
    for (size_t row = 0; row < rows; ++row) {
        // Rows are stepped by Pitch but only rowBytes are copied, so any padding the device adds
        // at row ends is left out.
        const uint8_t* p = static_cast<const uint8_t*>(locked.pBits) + row * size_t(locked.Pitch);
        bytes.insert(bytes.end(), p, p + rowBytes);
    }
    texture->UnlockRect(0);
    return bytes;
}

std::vector<uint16_t> Texels16(IDirect3DTexture9* texture) {
    std::vector<uint8_t> bytes = TextureBytes(texture);
    // An odd byte count drops its last byte; an empty read gives no texels.
    std::vector<uint16_t> texels(bytes.size() / 2);
    std::memcpy(texels.data(), bytes.data(), texels.size() * 2);
    return texels;
}

}  // namespace pictures_test
