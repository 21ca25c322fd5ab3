// The device, vertex records and scene helpers the kept-draw tests share.
#pragma once

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <d3d9.h>
#include <functional>
#include <numeric>
#include <vector>
#include "d3d9/Control.h"
#include "d3d9/Surface.h"
#include "d3d9/raster/primitive/RasterWorkers.h"
#include "RasterTestKit.h"
#include "support/WindowedDevice.h"
#include "win32/Control.h"

namespace frame_bins_thread_test {
namespace {

using rastertest::ScreenVtx;
// Untransformed position plus diffuse colour, with fields in the order kSceneFvf declares, so
// these vertices pass through the projection that UseDepthTestedPerspective sets.
struct SceneVtx {
    float x, y, z;
    D3DCOLOR color;
};
// Like SceneVtx with one set of texture coordinates appended, matching kTexturedFvf field for
// field.
struct TexturedVtx {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
using rastertest::kScreenFvf;
constexpr DWORD kSceneFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr DWORD kTexturedFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kSize = 96;  // six strips of rows
// Each colour has full alpha because RawPixel and LockedPixel force the alpha byte to 0xFF before
// comparing, so whatever alpha the target stores never decides a test.
constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

// Each test gets a new window and device with four raster threads. Tests that loop over cases call
// TearDown and SetUp themselves to restart from that state. Members are public because the case
// tables' lambdas reach device_ and the helpers through the fixture.
class FrameBinsThreadTest : public ::testing::Test {
public:  // the case tables' lambdas draw through the fixture
    // Both layers' test state is reset before anything is created, so a setting left by an earlier
    // run cannot carry into this device.
    void SetUp() override {
        lumiva::win32::ResetForTests();
        lumiva::d3d9::ResetForTests();
        window_ = CreateWindowExA(0, "Test", "Test", WS_POPUP | WS_VISIBLE, 0, 0, kSize, kSize, nullptr, nullptr,
                                  nullptr, nullptr);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        device_ = CreateScreenTestDevice(d3d_, window_, kSize);
        ASSERT_NE(device_, nullptr);
        // With four threads a scene's draws are kept until a flush. Tests that want draws written
        // at once set one thread again.
        lumiva::d3d9::SetRasterThreadCount(4);
        raster::SetThreadedPixelsForTests(0);  // the small frames here reach the workers too
    }

    // The device must come back with no references left, so a test that leaks a surface or buffer
    // fails here. A test that releases the device itself sets device_ to null so it is not
    // released twice. The band order and the threaded-pixel bound are put back before the resets.
    void TearDown() override {
        if (device_) {
            EXPECT_EQ(device_->Release(), 0u);
        }
        d3d_->Release();
        DestroyWindow(window_);
        raster::SetBandOrderForTests(nullptr);
        raster::SetThreadedPixelsForTests(-1);
        lumiva::d3d9::ResetForTests();
        lumiva::win32::ResetForTests();
    }

    // Creates a single-level A8R8G8B8 texture, managed unless told otherwise, and fills every
    // texel from texel(x, y).
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, const std::function<D3DCOLOR(UINT, UINT)>& texel,
                                   D3DPOOL pool = D3DPOOL_MANAGED) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, pool, &texture, nullptr), D3D_OK);
        Fill(texture, width, height, texel);
        return texture;
    }

    // Each row starts at y times the locked Pitch rather than width times 4, because a row's pitch
    // can be wider than its texels. Each texel takes 4 bytes.
    static void Fill(IDirect3DTexture9* texture, UINT width, UINT height,
                     const std::function<D3DCOLOR(UINT, UINT)>& texel) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) {
                const D3DCOLOR c = texel(x, y);
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * UINT(locked.Pitch) + x * 4, &c, 4);
            }
        texture->UnlockRect(0);
    }

    // The corners come in triangle-strip order: top-left, top-right, bottom-left, bottom-right.
    // Each is pretransformed with z 0.5 and rhw 1, and u, v run from 0 to 1 so a bound texture
    // spans the whole quad.
    static std::vector<ScreenVtx> Quad(float x0, float y0, float x1, float y1, D3DCOLOR c) {
        return {{x0, y0, 0.5f, 1, c, 0, 0}, {x1, y0, 0.5f, 1, c, 1, 0}, {x0, y1, 0.5f, 1, c, 0, 1},
                {x1, y1, 0.5f, 1, c, 1, 1}};
    }

    // Two strip triangles from user memory, drawn with whatever texture, FVF and stage state are
    // current.
    void DrawQuad(float x0, float y0, float x1, float y1, D3DCOLOR c) {
        const std::vector<ScreenVtx> quad = Quad(x0, y0, x1, y1, c);
        device_->SetFVF(kScreenFvf);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(ScreenVtx)), D3D_OK);
    }

    // An untextured quad in the colour given.
    void DrawSolid(float x0, float y0, float x1, float y1, D3DCOLOR c) {
        // With stage 0's default arguments the second one is the vertex colour, so a bound texture
        // does not show. Both ops stay set for later draws.
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        DrawQuad(x0, y0, x1, y1, c);
    }

    // A band of `columns` quads from (x0, y0) to (x1, y1), as a triangle
    // list: enough triangles that the draw is kept whole and its vertices
    // processed at the flush.
    static std::vector<ScreenVtx> Band(float x0, float y0, float x1, float y1, int columns, D3DCOLOR c) {
        // For example, Band(0, 0, 40, 40, 20, c) gives a step of 2 pixels and 20 quads. That is
        // 120 vertices, or the 40 triangles DrawBuffer is asked for.
        std::vector<ScreenVtx> v;
        const float step = (x1 - x0) / float(columns);
        for (int i = 0; i < columns; ++i) {
            const std::vector<ScreenVtx> q = Quad(x0 + step * float(i), y0, x0 + step * float(i + 1), y1, c);
            // Corners 0, 1, 2 and 2, 1, 3 turn each strip-ordered quad into two list triangles:
            // top-left, top-right, bottom-left, then bottom-left, top-right, bottom-right.
            for (int corner : {0, 1, 2, 2, 1, 3}) v.push_back(q[size_t(corner)]);
        }
        return v;
    }

    // The buffer is sized exactly to the vertices given, so any later Rewrite must pass no more
    // than that many.
    IDirect3DVertexBuffer9* MakeVertexBuffer(const std::vector<ScreenVtx>& vertices) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(device_->CreateVertexBuffer(UINT(vertices.size() * sizeof(ScreenVtx)), 0, kScreenFvf,
                                              D3DPOOL_MANAGED, &buffer, nullptr),
                  D3D_OK);
        Rewrite(buffer, vertices);
        return buffer;
    }

    // Locking offset 0 with size 0 takes the whole buffer. The tests use this lock as one of the
    // operations that must come after kept draws have read the old bytes.
    static void Rewrite(IDirect3DVertexBuffer9* buffer, const std::vector<ScreenVtx>& vertices) {
        void* bytes = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
        std::memcpy(bytes, vertices.data(), vertices.size() * sizeof(ScreenVtx));
        buffer->Unlock();
    }

    // The untextured draw of a whole buffer of triangles.
    void DrawBuffer(IDirect3DVertexBuffer9* buffer, UINT triangles) {
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device_->SetFVF(kScreenFvf);
        device_->SetStreamSource(0, buffer, 0, sizeof(ScreenVtx));
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles), D3D_OK);
    }

    // The back buffer's bytes as they are in memory now: no lock, so no flush.
    std::vector<BYTE> RawBackBuffer() {
        IDirect3DSurface9* back = nullptr;
        device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        std::vector<BYTE> bytes = lumiva::d3d9::AsSurface(back)->Pixels().bytes;
        back->Release();
        return bytes;
    }
    // Rows are taken as packed, kSize pixels of 4 bytes each. For example, (10, 10) reads bytes
    // 3880 to 3883.
    D3DCOLOR RawPixel(UINT x, UINT y) {
        const std::vector<BYTE> bytes = RawBackBuffer();
        D3DCOLOR c;
        std::memcpy(&c, bytes.data() + (y * kSize + x) * 4, 4);
        return c | 0xFF000000u;
    }

    // The back buffer through a lock.
    std::vector<BYTE> LockedBackBuffer() {
        IDirect3DSurface9* back = nullptr;
        device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        std::vector<BYTE> bytes(kSize * kSize * 4);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < kSize; ++y)
            std::memcpy(&bytes[y * kSize * 4], static_cast<const BYTE*>(locked.pBits) + y * UINT(locked.Pitch),
                        kSize * 4);
        back->UnlockRect();
        back->Release();
        return bytes;
    }
    D3DCOLOR LockedPixel(UINT x, UINT y) {
        const std::vector<BYTE> bytes = LockedBackBuffer();
        D3DCOLOR c;
        std::memcpy(&c, bytes.data() + (y * kSize + x) * 4, 4);
        return c | 0xFF000000u;
    }

    // A projection with its near plane at 0.1, and the depth test on.
    void UseDepthTestedPerspective() {
        D3DMATRIX projection{};
        projection._11 = 1.5f, projection._22 = 1.5f, projection._33 = 1.0f, projection._34 = 1.0f;
        projection._43 = -0.1f;
        device_->SetTransform(D3DTS_PROJECTION, &projection);
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    }

    // The target is cleared to black and depth to 1.0 before BeginScene, outside a scene, so
    // memory already holds black. A kept draw can then be told apart by RawPixel still reading
    // black.
    void Begin() {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
    }

    // device_ is nulled by any test that releases the device itself, so TearDown skips it.
    HWND window_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};

// --- Same bytes for any thread count ---

using Sequence = std::function<void(FrameBinsThreadTest&)>;

}  // namespace
}  // namespace frame_bins_thread_test
