// The shell's turning static-mesh pass (type 23), its particle-system
// factory with the two presets, and the shrinking of the place's ground
// pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "JpegWriter.h"
#include "draw2d/render/VertexBuilders.h"
#include "effects/KParticleSystem.h"
#include "effects/KStaticMesh.h"
#include "effects/SceneEffectsFixture.h"
#include "lumiva/PrimitiveRecords.h"
#include "shell/KDrawShell.h"
#include "shellcore/ShellGlobals.h"
#include "textures/KImageTexture.h"
#include "textures/PictureServices.h"

namespace scene_effects_test {
namespace {

// A clock reading at which the turn is a whole number of turns.
constexpr uint64_t kFacingMs = 100531;  // 16 turns: 100.531 rad
constexpr float kPi = 3.1415927f;

// Walks all sixteen entries, so a NaN or infinity anywhere in a view or projection matrix fails
// the check.
bool Finite(const D3DMATRIX& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.m[r][c])) return false;
    return true;
}

// Compares bytes rather than values, so a restored transform must be bit for bit the one that was
// set, not merely close to it.
bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class TimedPassTest : public SceneEffectsTest {
protected:
    // A grey upright square of `size` units standing on y = 0, facing the
    // pass's eye.
    KStaticMesh* Square(float size) {
        KStaticMesh* mesh = m_shell->CreateStaticMesh(8, 8);
        const float h = size / 2;
        // Each vertex starts with a position. The square spans x from -h to h and y from 0 to
        // size, and every z is 0, so it has no depth. The last two fields run between 0 and 1
        // across the four corners.
        const KMeshVertex v[4] = {{-h, 0, 0, 0, 1}, {-h, size, 0, 0, 0}, {h, size, 0, 1, 0}, {h, 0, 0, 1, 1}};
        // Two triangles, 0-2-1 and 0-3-2, share the diagonal from corner 0 to corner 2 and
        // together cover the square.
        const WORD indices[6] = {0, 2, 1, 0, 3, 2};
        // The 16 x 16 picture is entirely 0x80 grey, so any pixel the square covers should read
        // close to 0x80 after JPEG loss. That is the value GreyColumns looks for.
        const std::vector<uint8_t> jpeg = EncodeJpeg(std::vector<uint8_t>(16 * 16 * 3, 0x80), 16, 16);
        EXPECT_TRUE(mesh->SetTexture(jpeg.data(), int32_t(jpeg.size())));
        EXPECT_TRUE(mesh->SetVertices(v, sizeof v));
        EXPECT_TRUE(mesh->SetIndices(indices, sizeof indices));
        return mesh;
    }
    void Draw(KStaticMesh* mesh, int x, int y, float width, float height) {
        // Value-initialised, so every field of the record that is not set below stays zero.
        KPrimMesh record{};
        record.mesh = mesh;
        record.x = x;
        record.y = y;
        record.width = width;
        record.height = height;
        m_shell->DrawPrimitives(1, &record, PRIM_TURNING_MESH, 0, 0, -1, -1.0f);
    }
    // Grey pixels of the back buffer's row 240 (the square's middle).
    std::vector<int> GreyColumns() {
        const auto image = BackBuffer();
        std::vector<int> columns;
        // Keeps the columns whose low byte is within 8 of 0x80. The black that ClearAll leaves has
        // a low byte of 0, so background columns never count.
        for (UINT x = 0; x < image.width; ++x)
            if (std::abs(int(image.At(x, 240) & 0xFF) - 0x80) < 8) columns.push_back(int(x));
        return columns;
    }
    // Clears colour to opaque black and depth to 1.0 before each draw, so the previous frame's
    // square cannot show through or block the new one by depth.
    void ClearAll() { Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0); }
};

// A 40-unit square in a 200 x 150 rectangle at (100, 100): scaled by 0.25
// for the rectangle and fitted by 2.25 (90 / 40), it covers 144 pixels
// around (200, 240); a sixth of a turn later it shows half as wide.
TEST_F(TimedPassTest, ATurningMeshFillsItsRectangle) {
    KStaticMesh* mesh = Square(40);
    Device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    // At a whole number of turns the square faces the eye squarely and shows its full width.
    lumiva::win32::SetClock(kFacingMs);
    ClearAll();
    Draw(mesh, 100, 100, 200, 150);
    auto columns = GreyColumns();
    ASSERT_FALSE(columns.empty());
    // Columns 128 to 271 inclusive are 144 pixels, centred near 200, which is the middle of a
    // 200-wide rectangle starting at x = 100.
    EXPECT_NEAR(columns.front(), 128, 1);
    EXPECT_NEAR(columns.back(), 271, 1);
    EXPECT_EQ(columns.size(), 144u);
    const auto image = BackBuffer();
    // The square's top edge lies between rows 165 and 170.
    EXPECT_EQ(image.At(200, 165) & 0xFF, 0u);
    EXPECT_NE(image.At(200, 170) & 0xFF, 0u);

    // At one radian per 1000 ms, as kFacingMs implies, 1000 * kPi / 3 ms (about 1047 ms) is a
    // sixth of a turn.
    lumiva::win32::AdvanceClock(uint64_t(1000 * kPi / 3));
    ClearAll();
    Draw(mesh, 100, 100, 200, 150);
    columns = GreyColumns();
    ASSERT_FALSE(columns.empty());
    // Columns 164 to 235 are 72 pixels, half of 144, as cos 60 degrees = 0.5 predicts, and they
    // stay centred on 200.
    EXPECT_NEAR(columns.front(), 164, 1);
    EXPECT_NEAR(columns.back(), 235, 1);
    // The device's texture binding is cleared before the mesh that owns the texture is deleted.
    Device()->SetTexture(0, nullptr);
    delete mesh;
}

TEST_F(TimedPassTest, TransformsAndDepthStatesAreGivenBack) {
    KStaticMesh* mesh = Square(40);
    D3DXMATRIX view, world, projection;
    D3DXMatrixTranslation(&view, 1, 2, 3);
    D3DXMatrixTranslation(&world, 4, 5, 6);
    D3DXMatrixTranslation(&projection, 7, 8, 9);
    Device()->SetTransform(D3DTS_VIEW, &view);
    Device()->SetTransform(D3DTS_WORLD, &world);
    Device()->SetTransform(D3DTS_PROJECTION, &projection);
    // Every value here differs from what the pass draws with, so the checks below can tell the
    // pass's own states apart from restored ones.
    const std::pair<D3DRENDERSTATETYPE, DWORD> states[4] = {
        {D3DRS_ZENABLE, FALSE}, {D3DRS_ZFUNC, D3DCMP_ALWAYS}, {D3DRS_ZWRITEENABLE, FALSE}, {D3DRS_AMBIENT, 0x123}};
    for (auto [state, value] : states) Device()->SetRenderState(state, value);
    // Recording starts here, so the Calls below see only this one draw.
    Record();
    Draw(mesh, 0, 0, 400, 300);
    const auto draws = Calls("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    // The state captured at the draw shows the pass's own depth test, zero ambient and depth
    // writes on, whatever the caller had set.
    EXPECT_EQ(draws[0].state->renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_LESS));
    EXPECT_EQ(draws[0].state->renderStates[D3DRS_AMBIENT], 0u);
    EXPECT_EQ(draws[0].state->renderStates[D3DRS_ZWRITEENABLE], 1u);
    // After the draw, each of the four render states holds the caller's value again.
    for (auto [state, value] : states) EXPECT_EQ(RenderState(state), value) << state;
    D3DMATRIX after;
    Device()->GetTransform(D3DTS_VIEW, &after);
    EXPECT_TRUE(SameMatrix(after, view));
    Device()->GetTransform(D3DTS_WORLD, &after);
    EXPECT_TRUE(SameMatrix(after, world));
    Device()->GetTransform(D3DTS_PROJECTION, &after);
    EXPECT_TRUE(SameMatrix(after, projection));

    // Nothing at all without a mesh or an area.
    for (auto [w, h] : {std::pair{0.0f, 100.0f}, std::pair{100.0f, 0.0f}, std::pair{-5.0f, 100.0f}}) {
        Record();
        Draw(mesh, 0, 0, w, h);
        EXPECT_TRUE(lumiva::d3d9::RecordedCalls().empty()) << w << " " << h;
    }
    Record();
    // A null mesh is also refused without any device call.
    m_shell->RenderTimedPass(nullptr, 0, 0, 100, 100);
    EXPECT_TRUE(lumiva::d3d9::RecordedCalls().empty());
    Device()->SetTexture(0, nullptr);
    delete mesh;
}

// The projection's x scale tells the fit: 2 / 125 x (width / 800) x fit.
TEST_F(TimedPassTest, SmallMeshesAreFittedAndFlatOnesStayFinite) {
    struct Case {
        const char* name;
        std::vector<KMeshVertex> vertices;
        float fit;
    };
    // In the first case the extents are 20 wide, 40 high and 10 deep, and the expected fit is 90 /
    // 40 = 2.25. That gives an x scale of 2/125 * 0.25 * 2.25 = 0.009. A mesh 120 wide already
    // exceeds 90 and is not enlarged. A mesh collapsed to a point also keeps a fit of 1.
    const Case cases[] = {
        {"fits: smallest ratio", {{-10, 0, -5, 0, 0}, {10, 0, 5, 0, 0}, {0, 40, 0, 0, 0}}, 90.0f / 40.0f},
        {"too wide: no fit", {{-60, 0, 0, 0, 0}, {60, 0, 0, 0, 0}, {0, 10, 0, 0, 0}}, 1.0f},
        {"flat: depth takes no part", {{-10, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {0, 10, 0, 0, 0}}, 6.0f},
        {"a point: no fit", {{1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}}, 1.0f},
    };
    const WORD indices[3] = {0, 1, 2};
    for (const Case& c : cases) {
        KStaticMesh* mesh = m_shell->CreateStaticMesh(8, 8);
        ASSERT_TRUE(mesh->SetVertices(c.vertices.data(), uint32_t(c.vertices.size() * sizeof(KMeshVertex))));
        ASSERT_TRUE(mesh->SetIndices(indices, sizeof indices));
        Record();
        // The width of 200 gives the 0.25 factor in the check below: 200 / 800.
        Draw(mesh, 0, 0, 200, 150);
        const auto draws = Calls("DrawIndexedPrimitive");
        ASSERT_EQ(draws.size(), 1u) << c.name;
        EXPECT_NEAR(draws[0].state->projection._11, 2.0f / 125.0f * 0.25f * c.fit, 1e-6f) << c.name;
        // Finite matrices for the flat and point cases show that zero extents do not reach a
        // division.
        EXPECT_TRUE(Finite(draws[0].state->view)) << c.name;
        EXPECT_TRUE(Finite(draws[0].state->projection)) << c.name;
        delete mesh;
    }
}

TEST_F(SceneEffectsTest, ParticleSystemsComeWithTheirPresets) {
    KParticleSystem* spread = m_shell->CreateParticleSystem(0);
    ASSERT_NE(spread, nullptr);
    EXPECT_EQ(spread->particleSize[0], 20.0f);
    EXPECT_EQ(spread->particleSize[1], 20.0f);
    // dynamic_cast confirms which emitter class the preset built; a wrong class yields null and
    // stops the check.
    auto* emitter = dynamic_cast<KSpreadEmitter*>(spread->emitter);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->baseVelocity[0], 0.1f);
    EXPECT_EQ(emitter->baseVelocity[2], 0.0f);
    EXPECT_EQ(emitter->range.rateMin, 80u);
    EXPECT_EQ(emitter->range.rateMax, 100u);
    EXPECT_EQ(emitter->range.colour2[3], 1.0f);
    EXPECT_EQ(emitter->range.lifeMin, 500u);
    EXPECT_EQ(emitter->range.lifeMax, 800u);
    EXPECT_EQ(emitter->spread, 10);
    ASSERT_EQ(spread->affectors.size(), 1u);
    auto* fader = dynamic_cast<KColorFader*>(spread->affectors.front());
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->target[3], 0.0f);
    EXPECT_EQ(fader->target[0], 1.0f);
    EXPECT_EQ(fader->duration, 500.0f);

    KParticleSystem* box = m_shell->CreateParticleSystem(1);
    auto* boxEmitter = dynamic_cast<KBoxEmitter*>(box->emitter);
    ASSERT_NE(boxEmitter, nullptr);
    EXPECT_EQ(boxEmitter->boxMin[0], -7.0f);
    EXPECT_EQ(boxEmitter->boxMax[1], 1.0f);
    EXPECT_EQ(boxEmitter->velocity[1], 0.04f);
    EXPECT_EQ(boxEmitter->range.lifeMin, 1000u);
    EXPECT_EQ(boxEmitter->range.lifeMax, 2000u);
    ASSERT_EQ(box->affectors.size(), 1u);
    EXPECT_EQ(dynamic_cast<KColorFader*>(box->affectors.front())->duration, 1000.0f);

    // Preset 2 still has the default particle size but no emitter and no affectors.
    KParticleSystem* plain = m_shell->CreateParticleSystem(2);
    EXPECT_EQ(plain->emitter, nullptr);
    EXPECT_TRUE(plain->affectors.empty());
    EXPECT_EQ(plain->particleSize[0], 20.0f);

    // Each release is expected to null the caller's pointer through the holder.
    for (KParticleSystem** holder : {&spread, &box, &plain}) {
        m_shell->ReleaseParticleSystem(holder);
        EXPECT_EQ(*holder, nullptr);
    }
    // Releasing through a holder that already holds null, and through a null holder itself, must
    // both pass without harm.
    m_shell->ReleaseParticleSystem(&plain);  // already null
    m_shell->ReleaseParticleSystem(nullptr);
}

class PlaceGroundTest : public SceneEffectsTest {
protected:
    static std::string Name(int i) {
        char name[64];
        // Indices 0 to 8 give the nine ground picture names that both MakeGround and Sizes look
        // up.
        std::snprintf(name, sizeof name, "_*PlaceGround*_#~%d~#_", i);
        return name;
    }
    void MakeGround(int size) {
        // An ASSERT failure here returns from MakeGround only; the calling test carries on.
        for (int i = 0; i < 9; ++i)
            ASSERT_NE(m_shell->CreateImage(Name(i).c_str(), size, size, g_PlaceMapTarget.imageType, 0), 0u);
    }
    // Width of each ground picture (0 when absent).
    std::vector<int> Sizes() {
        std::vector<int> sizes;
        for (int i = 0; i < 9; ++i) {
            int width = 0;
            for (const KImageCacheEntry& entry : m_shell->imageCache.Entries())
                if (entry.name == Name(i) && entry.picture) width = entry.picture->GetWidth();
            sizes.push_back(width);
        }
        return sizes;
    }
};

TEST_F(PlaceGroundTest, HalvesUntilTheScaleIsTooSmall) {
    // From 0.25 one shrink reaches 0.125 and halves 128 to 64. The second call returns false and
    // leaves the scale where it was.
    m_shell->SetUiScale(0.25f);
    MakeGround(128);
    EXPECT_TRUE(m_shell->ShrinkPlaceGround());
    EXPECT_EQ(m_shell->GetUiScale(), 0.125f);
    EXPECT_EQ(Sizes(), std::vector<int>(9, 64));
    EXPECT_FALSE(m_shell->ShrinkPlaceGround());
    EXPECT_EQ(m_shell->GetUiScale(), 0.125f);
}

// The picture objects' out-of-memory policy reaches the same operation.
TEST_F(PlaceGroundTest, ThePictureServicesShrinkThroughTheShell) {
    m_shell->SetUiScale(0.25f);
    MakeGround(128);
    EXPECT_TRUE(picture_services::ShrinkGroundPictures());
    EXPECT_EQ(m_shell->GetUiScale(), 0.125f);
    EXPECT_EQ(Sizes(), std::vector<int>(9, 64));
    EXPECT_FALSE(picture_services::ShrinkGroundPictures());
}

// The fourth picture cannot be made at 256: the retry halves again and
// makes all nine at 128, the one that failed too.
TEST_F(PlaceGroundTest, AFailedPictureIsMadeAgainAtTheNextSize) {
    m_shell->SetUiScale(1.0f);
    MakeGround(512);
    // A picture tries its texture twice.
    lumiva::d3d9::FailCreationAt(4, D3DERR_OUTOFVIDEOMEMORY, 2);
    EXPECT_TRUE(m_shell->ShrinkPlaceGround());
    EXPECT_EQ(m_shell->GetUiScale(), 0.25f);
    EXPECT_EQ(Sizes(), std::vector<int>(9, 128));
}

TEST_F(PlaceGroundTest, AMissingPictureEndsTheShrink) {
    m_shell->SetUiScale(1.0f);
    // With no ground pictures made, the scale still halves from 1.0 to 0.5 and the call reports
    // true, while every size stays 0.
    EXPECT_TRUE(m_shell->ShrinkPlaceGround());
    EXPECT_EQ(m_shell->GetUiScale(), 0.5f);
    EXPECT_EQ(Sizes(), std::vector<int>(9, 0));
}

}  // namespace
}  // namespace scene_effects_test
