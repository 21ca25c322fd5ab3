// Element geometry: the vertices of each element type, their texture
// coordinates by mapping mode, and the elements that build nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/EffectFileFixture.h"
#include "shellcore/D3DDevice.h"

namespace effect_file_test {
namespace {

constexpr DWORD kColor = 0x80FF4020;

// Returns a pure translation matrix; `Build`'s default world, `Translation(0, 0, 0)`, is the
// identity.
D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

// Holds the built geometry and, per vertex, its position and (u, v), so a test can compare a whole
// vertex list with a single `EXPECT_EQ`.
struct Built {
    KEffectGeometry geometry;
    std::vector<D3DXVECTOR3> positions;
    std::vector<std::pair<float, float>> coordinates;
};

class ElementGeometryTest : public EffectFileTest {
protected:
    // Appends an element of the given type to `m_set` and sets dimensions 1 to 3 and segment
    // counts 1 and 2. The pointer comes back through `AddElement`'s out parameter and points into
    // `m_set`.
    K3DEffectElement* Add(int type, float d1 = 0, float d2 = 0, float d3 = 0, int s1 = 0, int s2 = 0) {
        K3DEffectElement* element = nullptr;
        m_set.AddElement(&element, nullptr, type);
        element->SetDimension(1, d1);
        element->SetDimension(2, d2);
        element->SetDimension(3, d3);
        element->SetSegments(1, s1);
        element->SetSegments(2, s2);
        return element;
    }
    // Builds with colour `kColor` and both size factors at 1, then copies out `count` vertices; a
    // count of 0 leaves both vectors empty.
    Built Build(const K3DEffectElement* element, D3DXVECTOR3 offset = {0, 0, 0}, D3DXVECTOR3 scale = {1, 1, 1},
                const D3DXMATRIX& world = Translation(0, 0, 0)) {
        Built b;
        b.geometry = m_set.BuildElementGeometry(element, world, offset, scale, kColor, 1.0f, 1.0f);
        for (int i = 0; i < b.geometry.count; ++i) {
            const K3DEffectVertex& v = b.geometry.vertices[size_t(i)];
            b.positions.emplace_back(v.x, v.y, v.z);
            b.coordinates.emplace_back(v.u, v.v);
        }
        return b;
    }

    K3DEffectSet m_set;
};

using UV = std::pair<float, float>;

// Dimensions 100 by 50 span x ±50 and z ±25 on the ground plane. The offset is subtracted, so (1,
// 2, 3) moves the first corner from (-50, 0, -25) to (-51, -2, -28).
TEST_F(ElementGeometryTest, AGroundQuadLiesAtYZeroLessTheOffset) {
    const Built b = Build(Add(1, 100, 50));
    EXPECT_EQ(b.positions, (std::vector<D3DXVECTOR3>{{-50, 0, -25}, {-50, 0, 25}, {50, 0, -25}, {50, 0, 25}}));
    EXPECT_EQ(b.coordinates, (std::vector<UV>{{0, 1}, {0, 0}, {1, 1}, {1, 0}}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.geometry.vertices[size_t(i)].color, kColor);
    const Built moved = Build(m_set.GetElement(0), {1, 2, 3});
    EXPECT_EQ(moved.positions[0], D3DXVECTOR3(-51, -2, -28));
    EXPECT_EQ(moved.positions[3], D3DXVECTOR3(49, -2, 22));
}

// The upright type takes its two dimensions along x and y; offset z 1 puts every corner at z -1.
TEST_F(ElementGeometryTest, AnUprightQuadLiesAtZZero) {
    const Built b = Build(Add(2, 8, 4), {0, 0, 1});
    EXPECT_EQ(b.positions, (std::vector<D3DXVECTOR3>{{-4, -2, -1}, {-4, 2, -1}, {4, -2, -1}, {4, 2, -1}}));
}

// With x scale 3, the right edge's u is 3 only in modes 2 and 3; every other mode, including 0, 4
// and -7, keeps u 1.
TEST_F(ElementGeometryTest, QuadMappingModesTwoAndThreeRepeatThePictureScaleXTimes) {
    struct Case {
        int mode;
        float uRight;
    };
    // Modes without coordinates of their own take mode 1's.
    for (const Case c : {Case{1, 1}, Case{2, 3}, Case{3, 3}, Case{0, 1}, Case{4, 1}, Case{-7, 1}}) {
        for (int type : {1, 2}) {
            K3DEffectElement* e = Add(type, 10, 10);
            e->SetMappingMode(c.mode);
            const Built b = Build(e, {0, 0, 0}, {3, 1, 1});
            EXPECT_EQ(b.coordinates, (std::vector<UV>{{0, 1}, {0, 0}, {c.uRight, 1}, {c.uRight, 0}}))
                << "type " << type << " mode " << c.mode;
        }
    }
}

TEST_F(ElementGeometryTest, ARingClosesOnItsFirstPair) {
    // Type 4 with top radius 10, bottom radius 20, height 6 and 4 sides gives (4 + 1) * 2 = 10
    // vertices, top then bottom per pair.
    K3DEffectElement* ring = Add(4, 10, 20, 6, 4);
    const Built b = Build(ring, {0, 1, 0}, {2, 1, 0.5f});
    ASSERT_EQ(b.geometry.count, 10);
    // Top radius 10 * 2, bottom 20 * 1, half height 6 * 0.5 * 0.5, less the offset.
    EXPECT_EQ(b.positions[0], D3DXVECTOR3(20, 0.5f, 0));
    EXPECT_EQ(b.positions[1], D3DXVECTOR3(20, -2.5f, 0));
    // Both radii come to 20 here, so pair 1 (vertex 2) lies a quarter turn on at x 0, z 20, and
    // vertex 5, the bottom of pair 2, lies half a turn on at x -20.
    EXPECT_NEAR(b.positions[2].x, 0.0f, 1e-5);
    EXPECT_NEAR(b.positions[2].z, 20.0f, 1e-5);
    EXPECT_NEAR(b.positions[5].x, -20.0f, 1e-5);
    EXPECT_EQ(b.positions[8], b.positions[0]);
    EXPECT_EQ(b.positions[9], b.positions[1]);
    // A band once around.
    const std::vector<UV> band = {{0, 0}, {0, 1}, {0.25f, 0}, {0.25f, 1}, {0.5f, 0},
                                  {0.5f, 1}, {0.75f, 0}, {0.75f, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(b.coordinates, band);
    // In modes 2, 3 and 0 the ring keeps mode 1's band, unlike the quad, where modes 2 and 3
    // repeat the picture.
    for (int mode : {2, 3, 0}) {
        ring->SetMappingMode(mode);
        EXPECT_EQ(Build(ring).coordinates, band) << "mode " << mode;
    }
    // Mode 4: a flat ring seen from above, inner and outer circles.
    ring->SetMappingMode(4);
    const Built flat = Build(ring);
    // Vertex 3, the bottom of pair 1, a quarter turn round, reaches the outer circle's edge at
    // (0.5, 1).
    EXPECT_EQ(flat.coordinates[0], UV(0.65f, 0.5f));
    EXPECT_EQ(flat.coordinates[1], UV(1.0f, 0.5f));
    EXPECT_NEAR(flat.coordinates[3].first, 0.5f, 1e-6);
    EXPECT_NEAR(flat.coordinates[3].second, 1.0f, 1e-6);
    EXPECT_EQ(flat.coordinates[8], flat.coordinates[0]);
    EXPECT_EQ(flat.coordinates[9], flat.coordinates[1]);
}

TEST_F(ElementGeometryTest, ADomeMakesOneStripASideEndingAtTheApex) {
    // Segment 1 is the ring count (2) and segment 2 the side count (3). Each side is one strip of
    // 2 * 2 + 1 = 5 vertices ending at the apex, so 3 * 5 = 15 vertices, with apexes at 4, 9 and
    // 14.
    const Built b = Build(Add(3, 10, 0, 0, 2, 3), {0, 0, 1});
    ASSERT_EQ(b.geometry.count, 15);
    for (int apex : {4, 9, 14}) {
        // The apex sits at the radius, 10, above the rim, less offset z 1, and maps to the
        // texture's centre.
        EXPECT_EQ(b.positions[size_t(apex)], D3DXVECTOR3(0, 10, -1)) << apex;
        EXPECT_EQ(b.coordinates[size_t(apex)], UV(0.5f, 0.5f)) << apex;
    }
    // Side 0 starts on the rim at angle 0, then the rim at a third of a turn.
    EXPECT_EQ(b.positions[0], D3DXVECTOR3(10, 0, -1));
    EXPECT_EQ(b.coordinates[0], UV(1.0f, 0.5f));
    EXPECT_NEAR(b.positions[1].x, -5.0f, 1e-5);
    EXPECT_NEAR(b.positions[1].z, 10.0f * std::sqrt(3.0f) / 2 - 1, 1e-5);
    // Ring 1 is 45 degrees up.
    EXPECT_NEAR(b.positions[2].y, 10.0f * std::sqrt(0.5f), 1e-5);
    // The next side starts where the last one turned to.
    EXPECT_EQ(b.positions[5], b.positions[1]);
}

TEST_F(ElementGeometryTest, ACameraFacingQuadFacesTheGivenView) {
    // Needs a created shell so the device has a view transform to read.
    MakeCreatedShell();
    D3DXMATRIX view;
    // A quarter turn about y, plus an x translation of 3 in the view matrix.
    D3DXMatrixRotationY(&view, 1.5707964f);
    view._41 = 3;
    g_D3DDevice.device->SetTransform(D3DTS_VIEW, &view);
    K3DEffectElement* quad = Add(5, 4, 2);
    quad->SetMappingMode(3);  // ignored: always mode 1's coordinates
    const D3DXMATRIX world = Translation(5, 6, 7);
    const Built b = Build(quad, {9, 9, 9}, {1, 1, 1}, world);
    ASSERT_EQ(b.geometry.count, 4);
    // The view's right is world z here and its up world y; no offset.
    const std::vector<D3DXVECTOR3> expected = {{5, 5, 5}, {5, 7, 5}, {5, 5, 9}, {5, 7, 9}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(b.positions[size_t(i)].x, expected[size_t(i)].x, 1e-5) << i;
        EXPECT_NEAR(b.positions[size_t(i)].y, expected[size_t(i)].y, 1e-5) << i;
        EXPECT_NEAR(b.positions[size_t(i)].z, expected[size_t(i)].z, 1e-5) << i;
    }
    // All four corners lie at one depth in view space: the quad faces the camera.
    D3DXVECTOR3 first;
    // The built positions are taken through the view matrix to compare their view-space depths.
    D3DXVec3TransformCoord(&first, &b.positions[0], &view);
    for (int i = 1; i < 4; ++i) {
        D3DXVECTOR3 corner;
        D3DXVec3TransformCoord(&corner, &b.positions[size_t(i)], &view);
        EXPECT_NEAR(corner.z, first.z, 1e-5) << i;
    }
    EXPECT_EQ(b.coordinates, (std::vector<UV>{{0, 1}, {0, 0}, {1, 1}, {1, 0}}));
    // Scale and the two size factors widen it.
    const KEffectGeometry wide = m_set.BuildElementGeometry(quad, world, {0, 0, 0}, {2, 3, 1}, kColor, 0.5f, 2.0f);
    EXPECT_NEAR(wide.vertices[3].z - wide.vertices[0].z, 4.0f, 1e-5);  // 4 * 2 * 0.5
    EXPECT_NEAR(wide.vertices[3].y - wide.vertices[0].y, 12.0f, 1e-5);  // 2 * 3 * 2
}

TEST_F(ElementGeometryTest, AModelElementOutlinesTheModelsBox) {
    // Switches to fake models, whose box for "orb" the expected corners below give, and whose
    // `hasBounds` is cleared at the end.
    UseFakeModels();
    K3DEffectElement* element = Add(6);
    EXPECT_EQ(Build(element).geometry.count, 0);  // no model yet
    // `SetFileName` returns 1 once the model name is accepted.
    ASSERT_EQ(element->SetFileName("orb"), 1);
    const Built b = Build(element, {5, 5, 5});
    ASSERT_EQ(b.geometry.count, 10);
    const float x0 = -1, y0 = 0, z0 = -2, x1 = 1, y1 = 3, z1 = 2;
    // The ten vertices run as a strip round the box's four upright faces and close on the first
    // pair. The offset (5, 5, 5) is not applied.
    EXPECT_EQ(b.positions, (std::vector<D3DXVECTOR3>{{x0, y0, z0}, {x0, y1, z0}, {x0, y0, z1}, {x0, y1, z1},
                                                     {x1, y0, z1}, {x1, y1, z1}, {x1, y0, z0}, {x1, y1, z0},
                                                     {x0, y0, z0}, {x0, y1, z0}}));
    // Outline vertices are opaque white, not `kColor`.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b.geometry.vertices[size_t(i)].color, 0xFFFFFFFFu);
    models.hasBounds = false;
    EXPECT_EQ(Build(element).geometry.count, 0);
}

TEST_F(ElementGeometryTest, ElementsThatCannotBeBuiltGiveNothing) {
    struct Case {
        const char* what;
        int type;
        int s1, s2;
    };
    // A ring of 32768 sides needs (32768 + 1) * 2 = 65538 vertices. A dome of 16384 rings and 3
    // sides needs (2 * 16384 + 1) * 3 = 98307. Each case must give a zero count and null vertices.
    const Case cases[] = {
        {"type 0", 0, 4, 4},
        {"type 7", 7, 4, 4},
        {"ring of no sides", 4, 0, 0},
        {"ring of negative sides", 4, -3, 0},
        {"ring past 65,536 vertices", 4, 32768, 0},
        {"dome of no rings", 3, 0, 4},
        {"dome of no sides", 3, 4, 0},
        {"dome past 65,536 vertices", 3, 16384, 3},
        {"dome whose count wraps 32 bits", 3, 1 << 30, 1 << 30},
    };
    for (const Case& c : cases) {
        const Built b = Build(Add(c.type, 1, 1, 1, c.s1, c.s2));
        EXPECT_EQ(b.geometry.count, 0) << c.what;
        EXPECT_EQ(b.geometry.vertices, nullptr) << c.what;
    }
    // 32767 sides give (32767 + 1) * 2 = 65536, the largest ring accepted.
    EXPECT_EQ(Build(Add(4, 1, 1, 1, 32767)).geometry.count, 65536);  // the largest ring
    // A null element also gives nothing.
    EXPECT_EQ(Build(nullptr).geometry.count, 0);
}

TEST_F(ElementGeometryTest, TheLastElementPositionIsTheWorldTranslation) {
    K3DEffectElement* quad = Add(2, 1, 1);
    // The position comes from the world matrix's translation, not from the offset.
    Build(quad, {0, 0, 0}, {1, 1, 1}, Translation(4, 5, 6));
    EXPECT_EQ(m_set.LastElementPosition(), D3DXVECTOR3(4, 5, 6));
    // The position is also updated by a build of type 9.
    Build(Add(9), {0, 0, 0}, {1, 1, 1}, Translation(-1, -2, -3));
    EXPECT_EQ(m_set.LastElementPosition(), D3DXVECTOR3(-1, -2, -3));
}

}  // namespace
}  // namespace effect_file_test
