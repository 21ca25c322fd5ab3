// A scene's draws are kept in strips of rows and rasterized by the workers
// when something needs their pixels: the frame comes out byte for byte the
// same for any thread count, and draws wait for the flush.
#include <gtest/gtest.h>

#include "FrameBinsKit.h"

namespace frame_bins_thread_test {
namespace {

// A named drawing sequence, run once on each fresh device of the comparison below.
struct SequenceCase {
    const char* name;
    Sequence draw;
};

// Runs 0 to 3 use 1, 2, 3 and 4 threads, and run 3 also takes strips last first. Each frame is
// read through a lock while the scene is still open, which flushes the kept draws. Every frame is
// then compared byte for byte with the one-thread frame.
TEST_F(FrameBinsThreadTest, FramesAreTheSameForAnyThreadCount) {
    const SequenceCase cases[] = {
        {"overlapping blended sprites across strip borders",
         [](FrameBinsThreadTest& t) {
             // Alpha in texture a is x * 32, from 0 to 224 across its 8 columns, so blending
             // weights differ along each sprite.
             IDirect3DTexture9* a = t.MakeTexture(8, 8, [](UINT x, UINT y) { return D3DCOLOR((x * 32) << 24 | y * 0x1F0F07); });
             IDirect3DTexture9* b = t.MakeTexture(4, 4, [](UINT x, UINT y) { return 0x80000000u | (x * 0x3F) << 8 | y * 60; });
             t.device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             t.device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             t.device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
             t.device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
             for (int i = 0; i < 40; ++i) {
                 t.device_->SetTexture(0, i % 3 ? a : b);
                 // The offsets of -4.5 and -6.25 push some sprites past the left and top edges, at
                 // fractional positions. Each sprite is 41 rows tall, more than a strip of 16
                 // rows, so it always crosses a strip border.
                 const float x = float((i * 37) % 80) - 4.5f, y = float((i * 23) % 90) - 6.25f;
                 t.DrawQuad(x, y, x + 19.5f, y + 41.0f, 0xC0FFFFFFu - D3DCOLOR(i) * 0x030507);
             }
             t.device_->SetTexture(0, nullptr);
             a->Release();
             b->Release();
         }},
        {"additive and alpha-tested linear quads",
         [](FrameBinsThreadTest& t) {
             IDirect3DTexture9* a = t.MakeTexture(16, 16, [](UINT x, UINT y) { return D3DCOLOR(((x ^ y) * 17) << 24 | x * 0x100F00 | y * 13); });
             t.device_->SetTexture(0, a);
             t.device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
             t.device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
             t.device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             t.device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
             t.device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
             // Twelve additive quads start half a row down and overlap one another, so their sums
             // depend on every earlier write to a pixel.
             for (int i = 0; i < 12; ++i) t.DrawQuad(float(i * 7), float(i * 5) + 0.5f, float(i * 7 + 30), float(i * 5 + 50), 0xFF404040u);
             t.device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
             t.device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             // Only pixels whose alpha is above 0x70 pass this test; the rest leave the additive
             // result showing.
             t.device_->SetRenderState(D3DRS_ALPHAREF, 0x70);
             t.device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
             t.DrawQuad(10, 20, 90, 80, 0xFFFFFFFF);
             t.device_->SetTexture(0, nullptr);
             a->Release();
         }},
        {"depth-tested perspective triangles",
         [](FrameBinsThreadTest& t) {
             t.UseDepthTestedPerspective();
             t.device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
             t.device_->SetFVF(kSceneFvf);
             std::vector<SceneVtx> triangles;
             for (int i = 0; i < 30; ++i) {
                 // z ranges from 1.0 to 2.8 and vertex z from 0.5 to 4.3, so every vertex stays in
                 // front of the 0.1 near plane while triangles still overlap in depth.
                 const float x = float(i % 6) * 0.4f - 1.2f, y = float(i / 6) * 0.45f - 1.1f, z = 1.0f + float(i % 7) * 0.3f;
                 const D3DCOLOR c = 0xFF000000u | D3DCOLOR(i * 0x08F3A1);
                 triangles.push_back({x, y, z, c});
                 // XOR with 0xFFFFFF inverts the RGB of the middle vertex, so colour is
                 // interpolated across each triangle.
                 triangles.push_back({x + 1.1f, y + 0.2f, z + 1.5f, c ^ 0xFFFFFF});
                 triangles.push_back({x + 0.1f, y + 1.3f, z - 0.5f, c});
             }
             ASSERT_EQ(t.device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 30, triangles.data(), sizeof(SceneVtx)), D3D_OK);
         }},
        {"kept whole: indexed and plain draws from buffers, between draws made at once",
         [](FrameBinsThreadTest& t) {
             t.device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             t.device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             t.device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
             std::vector<IDirect3DVertexBuffer9*> buffers;
             for (int i = 0; i < 6; ++i) {
                 const float x = float(i * 13) - 3.5f, y = float(i * 11) + 0.25f;
                 // Band i has 20 + i columns, which is 2 * (20 + i) triangles, matching the count
                 // drawn next. Its alpha is 0x90, so overlaps blend and draw order shows in the
                 // result.
                 buffers.push_back(t.MakeVertexBuffer(Band(x, y, x + 40.0f, y + 37.5f, 20 + i, 0x90FF8000u + D3DCOLOR(i) * 0x2F0B13)));
                 t.DrawBuffer(buffers.back(), UINT(2 * (20 + i)));
                 // A blended solid quad after each buffer draw makes the frame depend on these
                 // draws keeping their order with the kept-whole buffer draws.
                 t.DrawSolid(float(i * 9), float(90 - i * 14), float(i * 9 + 20), float(96 - i * 12), 0x8000FFFFu);
             }
             IDirect3DIndexBuffer9* indices = nullptr;
             ASSERT_EQ(t.device_->CreateIndexBuffer(64 * 3 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
             void* bytes = nullptr;
             ASSERT_EQ(indices->Lock(0, 0, &bytes, 0), D3D_OK);
             // The last band has 25 columns, which is 150 vertices. Indices (i * 7) % 150
             // therefore always fall inside it, across 192 indices for 64 triangles.
             for (uint16_t i = 0; i < 64 * 3; ++i) static_cast<uint16_t*>(bytes)[i] = uint16_t((i * 7) % (6 * 25));
             indices->Unlock();
             t.device_->SetStreamSource(0, buffers.back(), 0, sizeof(ScreenVtx));
             t.device_->SetIndices(indices);
             ASSERT_EQ(t.device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6 * 25, 0, 64), D3D_OK);
             // Stream and indices are unbound so that the Release calls below drop the last
             // references while the scene still holds draws that read them.
             t.device_->SetStreamSource(0, nullptr, 0, 0);
             t.device_->SetIndices(nullptr);
             for (IDirect3DVertexBuffer9* buffer : buffers) buffer->Release();
             indices->Release();
         }},
        {"kept whole: textured perspective meshes of small triangles, set up once for their strips",
         [](FrameBinsThreadTest& t) {
             t.UseDepthTestedPerspective();
             IDirect3DTexture9* texture =
                 t.MakeTexture(8, 8, [](UINT x, UINT y) { return 0xFF000000u | D3DCOLOR((x * 37 + y * 91) * 0x010307); });
             t.device_->SetTexture(0, texture);
             t.device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
             t.device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
             t.device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
             // Two tilted grids of 14 x 14 quads that cross each other in depth.
             std::vector<TexturedVtx> vertices;
             std::vector<uint16_t> indices;
             for (int grid = 0; grid < 2; ++grid) {
                 const uint16_t base = uint16_t(vertices.size());
                 for (int row = 0; row <= 14; ++row)
                     for (int column = 0; column <= 14; ++column) {
                         const float u = float(column) / 14.0f, v = float(row) / 14.0f;
                         // Grid 0 recedes from z 1.5 to 3.0 across u, and grid 1 comes forward
                         // from 3.0 to 1.6 down v, so they pass through each other. After
                         // projection x reaches ±1.65 and y ±1.5, past the screen edges.
                         const float z = grid == 0 ? 1.5f + 1.5f * u : 3.0f - 1.4f * v;
                         vertices.push_back({(u - 0.5f) * 2.2f * z, (v - 0.5f) * 2.0f * z, z,
                                             0xFF000000u | D3DCOLOR((row * 17 + column * 29 + grid * 61) * 0x020305),
                                             u * 3.0f, v * 2.5f});
                     }
                 for (int row = 0; row < 14; ++row)
                     for (int column = 0; column < 14; ++column) {
                         const uint16_t a = uint16_t(base + row * 15 + column);
                         // 15 is the number of vertices in a row, so a + 15 sits below a. The two
                         // triangles follow Band's split of a quad.
                         for (uint16_t i : {a, uint16_t(a + 1), uint16_t(a + 15), uint16_t(a + 15), uint16_t(a + 1), uint16_t(a + 16)})
                             indices.push_back(i);
                     }
             }
             IDirect3DVertexBuffer9* buffer = nullptr;
             ASSERT_EQ(t.device_->CreateVertexBuffer(UINT(vertices.size() * sizeof(TexturedVtx)), 0, kTexturedFvf,
                                                    D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
             IDirect3DIndexBuffer9* indexBuffer = nullptr;
             ASSERT_EQ(t.device_->CreateIndexBuffer(UINT(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                   &indexBuffer, nullptr), D3D_OK);
             void* bytes = nullptr;
             ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
             std::memcpy(bytes, vertices.data(), vertices.size() * sizeof(TexturedVtx));
             buffer->Unlock();
             ASSERT_EQ(indexBuffer->Lock(0, 0, &bytes, 0), D3D_OK);
             std::memcpy(bytes, indices.data(), indices.size() * 2);
             indexBuffer->Unlock();
             t.device_->SetFVF(kTexturedFvf);
             t.device_->SetStreamSource(0, buffer, 0, sizeof(TexturedVtx));
             t.device_->SetIndices(indexBuffer);
             ASSERT_EQ(t.device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(vertices.size()), 0,
                                                       UINT(indices.size() / 3)), D3D_OK);
             t.device_->SetStreamSource(0, nullptr, 0, 0);
             t.device_->SetIndices(nullptr);
             t.device_->SetTexture(0, nullptr);
             buffer->Release();
             indexBuffer->Release();
             texture->Release();
         }},
        {"lines and points across strip borders",
         [](FrameBinsThreadTest& t) {
             t.device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
             std::vector<ScreenVtx> lines;
             // 40 scattered vertices at fractional positions. The line strip joins them in 39
             // segments and the point list reuses the same 40.
             for (int i = 0; i < 40; ++i)
                 lines.push_back({float(i * 5 % 97) + 0.3f, float(i * 11 % 95) + 0.6f, 0, 1, 0xFF000000u | D3DCOLOR(i * 0x061B2F), 0, 0});
             t.device_->SetFVF(kScreenFvf);
             ASSERT_EQ(t.device_->DrawPrimitiveUP(D3DPT_LINESTRIP, 39, lines.data(), sizeof(ScreenVtx)), D3D_OK);
             ASSERT_EQ(t.device_->DrawPrimitiveUP(D3DPT_POINTLIST, 40, lines.data(), sizeof(ScreenVtx)), D3D_OK);
         }},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<BYTE>> frames;
        // One thread draws at once; several keep the scene and flush it, in
        // the pool's order or strips taken last first.
        const std::function<std::vector<int>(int)> reversed = [](int bands) {
            std::vector<int> order(size_t(bands), 0);
            std::iota(order.rbegin(), order.rend(), 0);
            return order;
        };
        for (int run = 0; run < 4; ++run) {
            // A new device for each run keeps the case's blend, sampler and texture state from
            // leaking into the next run. TearDown also puts back the band order, so only run 3 is
            // reversed.
            TearDown();
            SetUp();
            lumiva::d3d9::SetRasterThreadCount(run == 0 ? 1 : run + 1);
            if (run == 3) raster::SetBandOrderForTests(reversed);
            Begin();
            c.draw(*this);
            frames.push_back(LockedBackBuffer());
            device_->EndScene();
        }
        for (size_t run = 1; run < frames.size(); ++run) EXPECT_TRUE(frames[run] == frames[0]) << "run " << run;
        // At least one byte of the one-thread frame must be non-zero.
        EXPECT_NE(std::count(frames[0].begin(), frames[0].end(), BYTE(0)), std::ptrdiff_t(frames[0].size()))
            << "drew nothing";
    }
}

// --- Each flush trigger finds the pixels written ---

TEST_F(FrameBinsThreadTest, DrawsInASceneWaitForAFlush) {
    // The red quad is kept, so memory stays black until EndScene flushes it.
    Begin();
    DrawSolid(0, 0, 40, 40, kRed);
    EXPECT_EQ(RawPixel(10, 10), kBlack);  // kept, not drawn yet
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(RawPixel(10, 10), kRed);
}

// Triangles that find no partner (the last of a draw, or one whose
// neighbour is culled) are kept like the rest: drawn at once they would land
// before earlier kept draws.
TEST_F(FrameBinsThreadTest, LoneTrianglesWaitForTheFlushToo) {
    // In the second case the middle triangle winds the other way round on screen, so the default
    // counter-clockwise culling removes it. That leaves the last triangle without a partner.
    const struct {
        const char* name;
        std::vector<ScreenVtx> triangles;
    } cases[] = {
        {"the last of a draw", {{0, 0, 0.5f, 1, kRed, 0, 0}, {60, 0, 0.5f, 1, kRed, 0, 0}, {0, 60, 0.5f, 1, kRed, 0, 0}}},
        {"next to a culled one",
         {{0, 0, 0.5f, 1, kRed, 0, 0}, {60, 0, 0.5f, 1, kRed, 0, 0}, {0, 60, 0.5f, 1, kRed, 0, 0},
          {0, 0, 0.5f, 1, kRed, 0, 0}, {0, 60, 0.5f, 1, kRed, 0, 0}, {60, 0, 0.5f, 1, kRed, 0, 0},
          {0, 0, 0.5f, 1, kRed, 0, 0}, {60, 0, 0.5f, 1, kRed, 0, 0}, {0, 60, 0.5f, 1, kRed, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Begin();
        DrawSolid(0, 0, 40, 40, kGreen);
        device_->SetFVF(kScreenFvf);
        // Nine vertices make three triangles, and three make one.
        const UINT count = UINT(c.triangles.size() / 3);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count, c.triangles.data(), sizeof(ScreenVtx)), D3D_OK);
        EXPECT_EQ(RawPixel(10, 10), kBlack);
        EXPECT_EQ(device_->EndScene(), D3D_OK);
        EXPECT_EQ(RawPixel(10, 10), kRed);  // drawn after the green quad
    }
}

// With one thread nothing is kept, so the red quad is in memory before any flush.
TEST_F(FrameBinsThreadTest, OneThreadDrawsAtOnce) {
    lumiva::d3d9::SetRasterThreadCount(1);
    Begin();
    DrawSolid(0, 0, 40, 40, kRed);
    EXPECT_EQ(RawPixel(10, 10), kRed);
    // Back to several: draws kept before a switch to one thread land before
    // the next draw.
    lumiva::d3d9::SetRasterThreadCount(4);
    DrawSolid(0, 0, 40, 40, kGreen);
    // The switch to one thread must write the kept green quad first. Otherwise the blue quad drawn
    // at once next would land under it at (30, 30).
    lumiva::d3d9::SetRasterThreadCount(1);
    DrawSolid(20, 20, 60, 60, kBlue);
    EXPECT_EQ(RawPixel(10, 10), kGreen);
    EXPECT_EQ(RawPixel(30, 30), kBlue);
    device_->EndScene();
}

// A scene whose primitives cover fewer pixels than the bound stays on the
// caller, strips in order; past the bound the strips go to the workers.
TEST_F(FrameBinsThreadTest, SmallScenesStayOnTheCaller) {
    // The hook counts the times the strips of a flush are handed out for ordering, which shows
    // whether the workers took part.
    int shared = 0;
    raster::SetBandOrderForTests([&](int bands) {
        ++shared;
        std::vector<int> order(size_t(bands), 0);
        std::iota(order.rbegin(), order.rend(), 0);
        return order;
    });
    // The bound is 96 * 96 / 2 = 4608 pixels.
    raster::SetThreadedPixelsForTests(kSize * kSize / 2);
    Begin();
    shared = 0;  // the whole-target clear is large enough for bands of its own
    DrawSolid(0, 0, 40, 90, kRed);  // about 3,800 pixels
    device_->EndScene();
    // 40 by 90 pixels is 3600, below 4608, so the strips ran on the caller and the hook was never
    // asked.
    EXPECT_EQ(shared, 0);
    EXPECT_EQ(RawPixel(10, 80), kRed);
    Begin();
    shared = 0;
    DrawSolid(0, 0, 40, 90, kRed);
    // 3600 + 60 * 90 = 9000 pixels, past 4608.
    DrawSolid(30, 0, 90, 90, kGreen);  // together past the bound
    device_->EndScene();
    // One flush asks for the order exactly once, however many strips it has.
    EXPECT_EQ(shared, 1);
    // (10, 80) lies left of the green quad's x = 30 edge. (35, 80) is covered by both, and green,
    // drawn later, wins.
    EXPECT_EQ(RawPixel(10, 80), kRed);
    EXPECT_EQ(RawPixel(35, 80), kGreen);
}

// Each trigger runs on a scene holding one kept red quad at (0,0)-(40,40);
// then the back buffer's memory shows it without any further flush.
}  // namespace
}  // namespace frame_bins_thread_test
