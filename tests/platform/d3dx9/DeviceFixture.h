// A software device and a scratch data root for the D3DX texture and surface
// tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BasrelReset.h"
#include "support/ScratchFolder.h"
#include "DataRoot.h"
#include "d3d9.h"
#include "d3d9/Control.h"
#include "support/WindowedDevice.h"
#include "d3dx9.h"
#include "d3dx9/ImageTypes.h"
#include "d3dx9/PixelFormat.h"
#include "win32/Control.h"

// Fixture for the D3DX tests. SetUp resets the win32, d3d9 and host-library test state before each
// test, and TearDown releases what the test made, resets again and deletes any scratch root. A
// test calls CreateDevice before any helper that uses m_device, which stays null until then.
class D3dxDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        lumiva::win32::ResetForTests();
        lumiva::d3d9::ResetForTests();
        BasrelResetForTests();
    }

    void TearDown() override {
        // The device is released before the IDirect3D9 object it was created from, and both
        // pointers are cleared so a second TearDown releases nothing.
        if (m_device) m_device->Release();
        if (m_d3d) m_d3d->Release();
        m_device = nullptr;
        m_d3d = nullptr;
        lumiva::d3d9::ResetForTests();
        BasrelResetForTests();
        // An empty m_scratch means the test never called UseScratchRoot. The error_code overload
        // keeps a failed removal from throwing out of TearDown.
        if (!m_scratch.empty()) {
            std::error_code error;
            std::filesystem::remove_all(m_scratch, error);
        }
    }

    // A windowed device whose adapter reports the given texture caps bits
    // (the default adapter's when textureCaps is -1).
    void CreateDevice(long textureCaps = -1, UINT backWidth = 64, UINT backHeight = 48) {
        // A negative value leaves the adapter list as the reset left it. Otherwise the list
        // becomes one copy of the default adapter with only TextureCaps replaced, and this happens
        // before Direct3DCreate9 is called. For example, passing 0 gives an adapter reporting no
        // texture caps bits.
        if (textureCaps >= 0) {
            lumiva::d3d9::AdapterConfig adapter = lumiva::d3d9::DefaultAdapter();
            adapter.halCaps.TextureCaps = DWORD(textureCaps);
            lumiva::d3d9::SetAdapters({adapter});
        }
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        // ASSERT_* in a void helper returns only from CreateDevice, so the test goes on with
        // m_device null unless it checks.
        ASSERT_NE(m_d3d, nullptr);
        // The window is sized to the back buffer.
        HWND window = CreateWindowExA(0, "D3dxTest", "D3dxTest", WS_OVERLAPPEDWINDOW, 0, 0, int(backWidth),
                                      int(backHeight), nullptr, nullptr, nullptr, nullptr);
        D3DPRESENT_PARAMETERS pp = WindowedTestParameters(window, backWidth, backHeight);
        // Swap effect and flags are set here whatever WindowedTestParameters filled in.
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Flags = 0;
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &m_device),
                  D3D_OK);
    }

    // A scratch folder as the host library's data root.
    // Removed when the test ends.
    std::string UseScratchRoot() {
        // Stored in m_scratch so TearDown deletes the folder.
        m_scratch = MakeScratchFolder("d3dx9");
        EXPECT_FALSE(m_scratch.empty());
        g_SetRootPath(m_scratch.c_str());
        return m_scratch;
    }

    // Locks the level read-only and converts the whole level from its own format and pitch into
    // ARGB texels through ReadRect.
    static d3dx::ArgbImage ReadLevel(IDirect3DTexture9* texture, UINT level) {
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        d3dx::SurfaceView view{desc.Format, static_cast<uint8_t*>(locked.pBits), uint64_t(locked.Pitch), desc.Width,
                               desc.Height};
        d3dx::ArgbImage image = d3dx::ReadRect(view, RECT{0, 0, LONG(desc.Width), LONG(desc.Height)});
        texture->UnlockRect(level);
        return image;
    }

    // A picture file loaded as a one-level managed texture, its texels read
    // back; empty when it does not load. width and height D3DX_DEFAULT
    // (or D3DX_DEFAULT_NONPOW2) take the file's.
    d3dx::ArgbImage LoadOneLevel(const std::vector<uint8_t>& file, UINT width, UINT height, D3DFORMAT format,
                                 DWORD filter, D3DCOLOR key = 0, D3DXIMAGE_INFO* info = nullptr) {
        IDirect3DTexture9* texture = nullptr;
        // One mip level with usage 0; the mip filter is NONE since there are no further levels to
        // build.
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), width, height, 1, 0,
                                                      format, D3DPOOL_MANAGED, filter, D3DX_FILTER_NONE, key, info,
                                                      nullptr, &texture),
                  D3D_OK);
        // Gives an empty image on failure, so callers check width before indexing.
        if (!texture) return {};
        d3dx::ArgbImage level = ReadLevel(texture, 0);
        texture->Release();
        return level;
    }

    // Concatenates the level's rows, RowCount of them each RowBytes long, so any bytes past a row
    // within the lock pitch are left out.
    static std::vector<uint8_t> StoredBytes(IDirect3DTexture9* texture, UINT level) {
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<uint8_t> bytes;
        uint64_t rowBytes = d3dx::RowBytes(desc.Format, desc.Width);
        for (uint64_t row = 0; row < d3dx::RowCount(desc.Format, desc.Height); ++row) {
            const uint8_t* p = static_cast<const uint8_t*>(locked.pBits) + row * uint64_t(locked.Pitch);
            bytes.insert(bytes.end(), p, p + rowBytes);
        }
        texture->UnlockRect(level);
        return bytes;
    }

    // The inverse of ReadLevel: locks for writing (flags 0) and packs the image into the level's
    // format through WriteRect.
    static void WriteLevel(IDirect3DTexture9* texture, UINT level, const d3dx::ArgbImage& image) {
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        d3dx::SurfaceView view{desc.Format, static_cast<uint8_t*>(locked.pBits), uint64_t(locked.Pitch), desc.Width,
                               desc.Height};
        d3dx::WriteRect(view, RECT{0, 0, LONG(desc.Width), LONG(desc.Height)}, image);
        texture->UnlockRect(level);
    }

    // Both are owned by the fixture and released in TearDown.
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    std::string m_scratch;  // the scratch data root, when a test asked for one
};
