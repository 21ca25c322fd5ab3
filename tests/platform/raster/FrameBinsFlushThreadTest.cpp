// Every operation that reads or changes what a scene's kept draws touch
// (locks, copies, clears, textures, buffers, resets) finds their pixels
// written first.
#include <gtest/gtest.h>

#include <string>

#include "FrameBinsKit.h"

namespace frame_bins_thread_test {
namespace {

struct TriggerCase {
    const char* name;
    std::function<void(FrameBinsThreadTest&)> trigger;
};

TEST_F(FrameBinsThreadTest, EveryReadOrChangeOfTheTargetFlushesFirst) {
    const TriggerCase cases[] = {
        {"lock of the target", [](FrameBinsThreadTest& t) { EXPECT_EQ(t.LockedPixel(10, 10), kRed); }},
        {"render target data",
         [](FrameBinsThreadTest& t) {
             IDirect3DSurface9* copy = nullptr;
             ASSERT_EQ(t.device_->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
             IDirect3DSurface9* back = nullptr;
             t.device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
             ASSERT_EQ(t.device_->GetRenderTargetData(back, copy), D3D_OK);
             EXPECT_EQ(lumiva::d3d9::AsSurface(copy)->Pixels().ReadColor(10, 10) | 0xFF000000u, kRed);
             back->Release();
             copy->Release();
         }},
        {"end of scene and present",
         [](FrameBinsThreadTest& t) {
             t.device_->EndScene();
             ASSERT_EQ(t.device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
             t.device_->BeginScene();
         }},
        {"another target",
         [](FrameBinsThreadTest& t) {
             IDirect3DSurface9* target = nullptr;
             ASSERT_EQ(t.device_->CreateRenderTarget(kSize, kSize, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr), D3D_OK);
             IDirect3DSurface9* back = nullptr;
             t.device_->GetRenderTarget(0, &back);
             t.device_->SetRenderTarget(0, target);
             EXPECT_EQ(t.RawPixel(10, 10), kRed);
             t.device_->SetRenderTarget(0, back);
             back->Release();
             target->Release();
         }},
        {"depth surface unbound", [](FrameBinsThreadTest& t) { t.device_->SetDepthStencilSurface(nullptr); }},
        {"stretch from the target",
         [](FrameBinsThreadTest& t) {
             IDirect3DSurface9* target = nullptr;
             ASSERT_EQ(t.device_->CreateRenderTarget(kSize, kSize, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr), D3D_OK);
             IDirect3DSurface9* back = nullptr;
             t.device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
             ASSERT_EQ(t.device_->StretchRect(back, nullptr, target, nullptr, D3DTEXF_NONE), D3D_OK);
             EXPECT_EQ(lumiva::d3d9::AsSurface(target)->Pixels().ReadColor(10, 10) | 0xFF000000u, kRed);
             back->Release();
             target->Release();
         }},
        {"surface image", [](FrameBinsThreadTest& t) {
             IDirect3DSurface9* back = nullptr;
             t.device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
             EXPECT_EQ(lumiva::d3d9::SurfaceImage(back).At(10, 10) | 0xFF000000u, kRed);
             back->Release();
         }},
    };
    // What the scene keeps: a draw, or a clear, which waits for the strips too.
    const TriggerCase kept[] = {
        {"a kept draw", [](FrameBinsThreadTest& t) { t.DrawSolid(0, 0, 40, 40, kRed); }},
        {"a kept clear",
         [](FrameBinsThreadTest& t) {
             const D3DRECT corner{0, 0, 40, 40};
             ASSERT_EQ(t.device_->Clear(1, &corner, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
         }},
    };
    for (const TriggerCase& k : kept) {
        for (const TriggerCase& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.name);
            TearDown();
            SetUp();
            Begin();
            k.trigger(*this);
            ASSERT_EQ(RawPixel(10, 10), kBlack);
            c.trigger(*this);
            EXPECT_EQ(RawPixel(10, 10), kRed);
            device_->EndScene();
        }
    }
}

// A large clear outside a scene is filled at once, in bands of rows by the
// workers; inside a scene it is kept for the frame's strips, which clear
// their rows before their draws: nothing is written before the flush, and
// draws kept before the clear land before it. Either way the target and
// the depth buffer (whose stencil bits a depth clear keeps) come out as one
// thread leaves them, for any band order, and only inside the rectangles.
TEST_F(FrameBinsThreadTest, LargeClearsWriteTheSameBytesForAnyThreadCountAndBandOrder) {
    const std::function<std::vector<int>(int)> reversed = [](int bands) {
        std::vector<int> order(size_t(bands), 0);
        std::iota(order.rbegin(), order.rend(), 0);
        return order;
    };
    for (const bool inScene : {false, true}) {
        SCOPED_TRACE(inScene ? "in a scene" : "outside a scene");
        TearDown();
        SetUp();
        IDirect3DSurface9* depth = nullptr;
        ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
        std::vector<std::vector<BYTE>> targets, depths;
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            lumiva::d3d9::SetRasterThreadCount(run == 0 ? 1 : 4);
            raster::SetBandOrderForTests(run == 2 ? reversed : nullptr);
            if (inScene) {
                Begin();
                DrawSolid(0, 0, 20, 20, kRed);  // lands before the clears
            }
            ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kGreen, 0.25f,
                                     0x5A),
                      D3D_OK);
            if (inScene && run > 0) {
                EXPECT_EQ(RawPixel(50, 50), kBlack) << "kept, not written yet";
            }
            const D3DRECT rects[] = {{3, 5, 90, 37}, {0, 60, 96, 96}};
            ASSERT_EQ(device_->Clear(2, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 0.75f, 0), D3D_OK);
            if (inScene) {
                DrawSolid(40, 30, 70, 70, kRed);
                ASSERT_EQ(device_->EndScene(), D3D_OK);
                EXPECT_EQ(RawPixel(50, 50), kRed);
            }
            targets.push_back(RawBackBuffer());
            depths.push_back(lumiva::d3d9::AsSurface(depth)->Pixels().bytes);
            EXPECT_EQ(RawPixel(1, 1), kGreen);
            EXPECT_EQ(RawPixel(1, 45), kGreen);
            EXPECT_EQ(RawPixel(3, 5), kBlue);
            EXPECT_EQ(RawPixel(95, 95), kBlue);
        }
        depth->Release();
        for (size_t run = 1; run < targets.size(); ++run) {
            EXPECT_TRUE(targets[run] == targets[0]) << "run " << run;
            EXPECT_TRUE(depths[run] == depths[0]) << "run " << run;
        }
        uint32_t corner = 0, inside = 0;
        std::memcpy(&corner, depths[0].data(), 4);
        std::memcpy(&inside, depths[0].data() + (85 * kSize + 50) * 4, 4);
        EXPECT_EQ(corner & 0xFFu, 0x5Au);
        EXPECT_EQ(inside & 0xFFu, 0x5Au) << "a depth clear keeps the stencil";
        EXPECT_NE(corner >> 8, inside >> 8);
    }
}

TEST_F(FrameBinsThreadTest, ClearsAndFillsKeepTheirPlaceBetweenDraws) {
    Begin();
    DrawSolid(0, 0, 60, 60, kRed);
    const D3DRECT middle{10, 10, 50, 50};
    ASSERT_EQ(device_->Clear(1, &middle, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
    DrawSolid(20, 20, 30, 30, kBlue);
    IDirect3DSurface9* back = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    const RECT corner{40, 40, 45, 45};
    DrawSolid(40, 40, 60, 60, kBlue);
    ASSERT_EQ(device_->ColorFill(back, &corner, kRed), D3D_OK);
    back->Release();
    EXPECT_EQ(LockedPixel(5, 5), kRed);
    EXPECT_EQ(LockedPixel(15, 15), kGreen);
    EXPECT_EQ(LockedPixel(25, 25), kBlue);
    EXPECT_EQ(LockedPixel(42, 42), kRed);
    EXPECT_EQ(LockedPixel(55, 55), kBlue);
    device_->EndScene();
}

// A texture in use by kept draws: locked and rewritten, copied into, or
// released, the kept draws still read what it held when they were made.
TEST_F(FrameBinsThreadTest, TexturesInUseAreReadBeforeTheyChangeOrGo) {
    Begin();
    IDirect3DTexture9* texture = MakeTexture(2, 2, [](UINT, UINT) { return kRed; });
    device_->SetTexture(0, texture);
    DrawQuad(0, 0, 30, 30, 0xFFFFFFFF);
    Fill(texture, 2, 2, [](UINT, UINT) { return kGreen; });
    DrawQuad(30, 0, 60, 30, 0xFFFFFFFF);

    IDirect3DTexture9* target = nullptr;  // starts black
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr), D3D_OK);
    IDirect3DTexture9* source = MakeTexture(2, 2, [](UINT, UINT) { return kBlue; }, D3DPOOL_SYSTEMMEM);
    device_->SetTexture(0, target);
    DrawQuad(0, 30, 30, 60, 0xFFFFFFFF);
    ASSERT_EQ(device_->UpdateTexture(source, target), D3D_OK);
    DrawQuad(30, 30, 60, 60, 0xFFFFFFFF);

    IDirect3DTexture9* gone = MakeTexture(2, 2, [](UINT, UINT) { return kGreen; });
    device_->SetTexture(0, gone);
    DrawQuad(0, 60, 30, 90, 0xFFFFFFFF);
    device_->SetTexture(0, nullptr);
    EXPECT_EQ(gone->Release(), 0u);
    EXPECT_EQ(RawPixel(10, 70), kGreen);

    EXPECT_EQ(LockedPixel(10, 10), kRed);
    EXPECT_EQ(LockedPixel(40, 10), kGreen);
    EXPECT_EQ(LockedPixel(10, 40), kBlack);
    EXPECT_EQ(LockedPixel(40, 40), kBlue);
    device_->EndScene();
    texture->Release();
    target->Release();
    source->Release();
}

// Draws kept whole read their vertex buffers at the flush: a lock that may
// change the bytes, or the release that frees them, comes after the kept
// draws have read them, and those draws keep their place in the frame.
TEST_F(FrameBinsThreadTest, KeptDrawsReadTheirBuffersBeforeTheyChangeOrGo) {
    Begin();
    IDirect3DVertexBuffer9* buffer = MakeVertexBuffer(Band(0, 0, 40, 40, 20, kRed));
    DrawBuffer(buffer, 40);
    Rewrite(buffer, Band(0, 0, 40, 40, 20, kGreen));
    EXPECT_EQ(RawPixel(10, 10), kBlack);  // the lock took the vertices, drew nothing
    DrawSolid(20, 0, 30, 40, kBlue);      // over the red band: after it
    DrawBuffer(buffer, 40);               // now green, but the blue quad was drawn later
    DrawSolid(25, 0, 30, 40, kBlue);

    IDirect3DVertexBuffer9* gone = MakeVertexBuffer(Band(0, 50, 40, 90, 20, kGreen));
    DrawBuffer(gone, 40);
    device_->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(gone->Release(), 0u);

    EXPECT_EQ(LockedPixel(10, 10), kGreen);
    EXPECT_EQ(LockedPixel(22, 10), kGreen);
    EXPECT_EQ(LockedPixel(27, 10), kBlue);
    EXPECT_EQ(LockedPixel(10, 70), kGreen);
    device_->EndScene();
    buffer->Release();
}

// Every state change compiles a state the frame must keep: a scene of very
// many is drawn in parts, in order.
TEST_F(FrameBinsThreadTest, ASceneOfManyStatesIsDrawnInParts) {
    Begin();
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    D3DCOLOR last = 0;
    for (D3DCOLOR i = 1; i <= 3000; ++i) {
        last = 0xFF000000u | i * 0x010203u;
        device_->SetRenderState(D3DRS_TEXTUREFACTOR, last);
        DrawQuad(0, 0, 8, 8, 0xFFFFFFFF);
    }
    EXPECT_NE(RawPixel(2, 2), kBlack);  // a part was drawn before the scene ended
    EXPECT_EQ(LockedPixel(2, 2), last);
    device_->EndScene();
}

TEST_F(FrameBinsThreadTest, ResetAndReleaseWithKeptDrawsFinishThem) {
    Begin();
    DrawSolid(0, 0, 40, 40, kRed);
    D3DPRESENT_PARAMETERS pp = WindowedTestParametersWithDepth(window_, kSize, kSize);
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    Begin();
    DrawSolid(0, 0, 40, 40, kBlue);
    device_->EndScene();
    EXPECT_EQ(RawPixel(10, 10), kBlue);

    Begin();
    DrawSolid(0, 0, 40, 40, kRed);
    EXPECT_EQ(device_->Release(), 0u);  // the kept draw lands before the target goes
    device_ = nullptr;
}

}  // namespace
}  // namespace frame_bins_thread_test
