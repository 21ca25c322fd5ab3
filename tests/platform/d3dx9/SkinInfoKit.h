// The skinned mesh, its skin information and the CPU skinning the skin
// tests compare against.
#pragma once

#include <array>
#include <map>

#include "MeshTestKit.h"

using namespace lumiva::d3d9;

namespace {

// Marks a BoneId slot that holds no bone. Decode stops counting a blended combination's bones at
// the first one, and the indexed tests pad their expected palettes with it.
constexpr DWORD kEmpty = 0xFFFFFFFF;
constexpr DWORD kSkinFvf = 0x252;  // XYZ | NORMAL | DIFFUSE | TEX2, as skinned model meshes are built

struct SkinVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR color;
    float u0, v0, u1, v1;
};
// The layout must match kSkinFvf byte for byte: 12 bytes of position, 12 of normal, 4 of colour
// and 16 for the two texture pairs. ExpectSameSkinning compares the last 32 of them, from nx on.
static_assert(sizeof(SkinVertex) == 44);

using Weights = std::map<DWORD, float>;  // bone -> weight

// A palette matrix from where it sends x and y: x' = ax x + bx y + cx,
// y' = ay x + by y + cy, z kept. Quarter and half turns with whole moves
// keep every product exact.
D3DXMATRIX Planar(float ax, float bx, float cx, float ay, float by, float cy) {
    // Follows the D3DX row-vector convention: column one gives x', column two gives y', and row
    // four holds the move. Example: kPalette[1] = Planar(0, 1, 16, -1, 0, 48) sends (8, 8) to x' =
    // 8 + 16 = 24 and y' = -8 + 48 = 40.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._11 = ax;
    m._21 = bx;
    m._41 = cx;
    m._12 = ay;
    m._22 = by;
    m._42 = cy;
    return m;
}

// Each keeps the fixtures' points (x 8 to 40, y 8 to 24) inside 64 x 48.
const std::array<D3DXMATRIX, 5> kPalette = {
    Planar(1, 0, 8, 0, 1, 8),      // a move
    Planar(0, 1, 16, -1, 0, 48),   // a quarter turn
    Planar(-1, 0, 56, 0, -1, 40),  // a half turn
    Planar(0, -1, 48, 1, 0, -4),   // the other quarter turn
    Planar(1, 0, 16, 0, 1, 16),    // another move
};

using Point = std::array<float, 3>;

Point PositionOf(const SkinVertex& v) { return {v.x, v.y, v.z}; }

D3DXVECTOR3 Transformed(const Point& p, const D3DXMATRIX& m) {
    // Multiplies the row vector (p, 1) by m in D3DX order and never divides by w. Every palette
    // matrix keeps the identity's last column, so w stays 1.
    return D3DXVECTOR3(p[0] * m._11 + p[1] * m._21 + p[2] * m._31 + m._41,
                       p[0] * m._12 + p[1] * m._22 + p[2] * m._32 + m._42,
                       p[0] * m._13 + p[1] * m._23 + p[2] * m._33 + m._43);
}

// Adds up each bone's transform of p scaled by its weight, with no normalising, so the result is a
// skinned point only when the weights add to one. Example: vertex 1 of FourBones, (16, 8) with
// bones 0 and 1 at 0.5 each, goes to (24, 16) and (24, 32), giving (24, 24).
D3DXVECTOR3 Skinned(const Point& p, const std::vector<std::pair<DWORD, float>>& influences) {
    D3DXVECTOR3 sum(0, 0, 0);
    for (auto [bone, weight] : influences) {
        // A bone outside the palette is recorded as a failure and skipped, so a bad decoded index
        // fails the test instead of reading past kPalette.
        if (bone >= kPalette.size()) {
            ADD_FAILURE() << "bone " << bone;
            continue;
        }
        const D3DXVECTOR3 moved = Transformed(p, kPalette[bone]);
        sum.x += weight * moved.x;
        sum.y += weight * moved.y;
        sum.z += weight * moved.z;
    }
    return sum;
}

// Two rows of five vertices (y 8 and 24, x 8 to 40), four quads of two
// triangles between them, with distinct colours and coordinates.
struct Fixture {
    std::vector<SkinVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<DWORD> attributes;
    // Load and SourceInfluences read one map per vertex, so this needs an entry for each of the
    // ten vertices.
    std::vector<Weights> weights;  // per vertex
    // Bone count given to the skin. Load calls SetBoneInfluence for every bone below it, including
    // bones that no map names.
    DWORD bones = 0;
};

Fixture Strip(std::vector<Weights> weights, std::vector<DWORD> quadAttributes, DWORD bones) {
    Fixture f;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 5; ++column) {
            const float x = 8.0f + 8.0f * column, y = row ? 24.0f : 8.0f;
            // n runs from 0 to 9 as row * 5 + column.
            const auto n = uint8_t(row * 5 + column);
            // Red rises and green falls by 20 per vertex (0x30 to 0xE4 and 0xF0 to 0x3C), so no
            // channel overflows and no two colours match. The texture pairs are (column, row) and
            // (n, 1).
            f.vertices.push_back(SkinVertex{x, y, 0.5f, 0, 0, -1, 0xFF000000u | (0x30u + n * 20) << 16 | (0xF0u - n * 20) << 8 | 0x80u,
                                            float(column), float(row), float(n), 1.0f});
        }
    for (uint32_t q = 0; q < 4; ++q) {
        // Quad q joins bottom vertices q and q + 1 to top vertices q + 5 and q + 6 as faces 2q and
        // 2q + 1. Both faces take the quad's attribute, so quadAttributes needs four entries.
        for (uint32_t corner : {q, q + 1, q + 6, q, q + 6, q + 5}) f.indices.push_back(corner);
        f.attributes.push_back(quadAttributes[q]);
        f.attributes.push_back(quadAttributes[q]);
    }
    f.weights = std::move(weights);
    f.bones = bones;
    return f;
}

// Up to four influences per vertex, weights powers of two; quads 0 and 2
// have attribute 1, quads 1 and 3 attribute 0.
Fixture FourBones() {
    // Each vertex's weights add to one and are powers of two, so Skinned sums them exactly.
    // Vertices 3 and 8 carry four bones, while quad 0 (vertices 0, 1, 6, 5) needs only bones 0 and
    // 1.
    return Strip({{{0, 1.0f}},
                  {{0, 0.5f}, {1, 0.5f}},
                  {{1, 0.5f}, {2, 0.25f}, {3, 0.25f}},
                  {{0, 0.5f}, {1, 0.25f}, {2, 0.125f}, {3, 0.125f}},
                  {{3, 1.0f}},
                  {{0, 0.75f}, {1, 0.25f}},
                  {{1, 1.0f}},
                  {{2, 0.5f}, {3, 0.5f}},
                  {{0, 0.25f}, {1, 0.25f}, {2, 0.25f}, {3, 0.25f}},
                  {{2, 1.0f}}},
                 {1, 0, 1, 0}, 4);
}

// Column c follows bone c alone: each quad needs two bones, the strip five.
Fixture Chain() {
    // In both rows, the vertex in column c takes bone c at weight 1. Quad q therefore touches
    // bones q and q + 1, and no vertex has more than one influence.
    std::vector<Weights> weights;
    for (DWORD row = 0; row < 2; ++row)
        for (DWORD column = 0; column < 5; ++column) weights.push_back({{column, 1.0f}});
    return Strip(weights, {0, 0, 0, 0}, 5);
}

// Keeps what one conversion returns; the Held members own the mesh, the combination table and the
// vertex remap.
struct Converted {
    Held<ID3DXMesh> mesh;
    Held<ID3DXBuffer> table;
    Held<ID3DXBuffer> vertexRemap;
    std::vector<DWORD> faceRemap;
    DWORD blendCount = 0;
    DWORD combinations = 0;
    DWORD slots = 0;  // BoneId entries of each combination

    // Entry c of the combination table; c must be below combinations.
    const D3DXBONECOMBINATION& Combination(DWORD c) const {
        return static_cast<const D3DXBONECOMBINATION*>(table->GetBufferPointer())[c];
    }
    // The source vertex that converted vertex was copied from.
    DWORD SourceOf(DWORD vertex) const { return static_cast<const DWORD*>(vertexRemap->GetBufferPointer())[vertex]; }
    // Searches the combinations' vertex ranges in order and returns the first that holds the
    // vertex. When none does, it records a failure and answers 0 so the caller can carry on.
    DWORD CombinationOf(DWORD vertex) const {
        for (DWORD c = 0; c < combinations; ++c)
            if (vertex >= Combination(c).VertexStart && vertex < Combination(c).VertexStart + Combination(c).VertexCount)
                return c;
        ADD_FAILURE() << "vertex " << vertex << " is in no combination";
        return 0;
    }
};

class SkinInfoTest : public MeshDeviceTest {
protected:
    void TearDown() override {
        // Releases the skin and the source mesh before MeshDeviceTest::TearDown runs.
        m_skin.reset();
        m_source.reset();
        MeshDeviceTest::TearDown();
    }

    // Copies the fixture for later comparisons and builds the source mesh and a skin sized to its
    // vertices. It then gives each bone the vertices whose maps name it, in ascending vertex
    // order; a bone that no vertex names gets a count of zero. A failed ASSERT_EQ returns from
    // Load alone, not from the test.
    void Load(const Fixture& fixture) {
        m_fixture = fixture;
        m_source = MakeMesh(m_device, kSkinFvf, fixture.vertices, fixture.indices, fixture.attributes);
        ID3DXSkinInfo* skin = nullptr;
        ASSERT_EQ(D3DXCreateSkinInfoFVF(DWORD(fixture.vertices.size()), kSkinFvf, fixture.bones, &skin), D3D_OK);
        m_skin.reset(skin);
        for (DWORD b = 0; b < fixture.bones; ++b) {
            std::vector<DWORD> vertices;
            std::vector<float> weights;
            for (DWORD v = 0; v < fixture.weights.size(); ++v) {
                const auto found = fixture.weights[v].find(b);
                if (found == fixture.weights[v].end()) continue;
                vertices.push_back(v);
                weights.push_back(found->second);
            }
            ASSERT_EQ(m_skin->SetBoneInfluence(b, DWORD(vertices.size()), vertices.data(), weights.data()), D3D_OK);
        }
    }

    // Runs one conversion with no adjacency in or out. faceRemap must be sized to the source's
    // face count before the call writes it. A failed HRESULT is only an EXPECT, so the handles can
    // be empty. slots is the palette size for indexed meshes and blendCount for blended ones.
    Converted Convert(bool indexed, DWORD paletteSize = 0, DWORD options = D3DXMESH_MANAGED) {
        Converted out;
        out.faceRemap.resize(m_source->GetNumFaces());
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* table = nullptr;
        ID3DXBuffer* remap = nullptr;
        const HRESULT hr =
            indexed ? m_skin->ConvertToIndexedBlendedMesh(m_source.get(), options, paletteSize, nullptr, nullptr,
                                                          out.faceRemap.data(), &remap, &out.blendCount,
                                                          &out.combinations, &table, &mesh)
                    : m_skin->ConvertToBlendedMesh(m_source.get(), options, nullptr, nullptr, out.faceRemap.data(),
                                                   &remap, &out.blendCount, &out.combinations, &table, &mesh);
        EXPECT_EQ(hr, D3D_OK);
        out.mesh.reset(mesh);
        out.table.reset(table);
        out.vertexRemap.reset(remap);
        out.slots = indexed ? paletteSize : out.blendCount;
        return out;
    }

    // The map iterates by key, so the influences come out by ascending bone.
    std::vector<std::pair<DWORD, float>> SourceInfluences(DWORD vertex) const {
        std::vector<std::pair<DWORD, float>> out(m_fixture.weights[vertex].begin(), m_fixture.weights[vertex].end());
        return out;
    }

    // Bone and weight of each blend slot of a converted vertex, the implied
    // last weight included, read as the device reads them.
    static std::vector<std::pair<DWORD, float>> Decode(const Converted& c, bool indexed, DWORD vertex) {
        // The vertex is copied and the buffer unlocked before the table is read.
        // ExpectSameSkinning calls this once per vertex only after releasing its own lock.
        const UINT stride = c.mesh->GetNumBytesPerVertex();
        std::vector<uint8_t> bytes(stride);
        void* data = nullptr;
        c.mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
        std::memcpy(bytes.data(), static_cast<uint8_t*>(data) + size_t(vertex) * stride, stride);
        c.mesh->UnlockVertexBuffer();
        const D3DXBONECOMBINATION& combination = c.Combination(c.CombinationOf(vertex));
        // blendCount - 1 floats follow the 12-byte position, and the last weight is implied as one
        // minus the others. With blendCount 1 nothing is copied.
        const DWORD explicitWeights = c.blendCount - 1;
        float weights[4] = {};
        std::memcpy(weights, bytes.data() + 12, explicitWeights * 4);
        std::vector<std::pair<DWORD, float>> out;
        float left = 1.0f;
        if (indexed) {
            // Indexed meshes follow the weights with four one-byte palette slots, read through the
            // combination's BoneId. Example: vertex 3 of FourBones stores 0.5, 0.25 and 0.125, and
            // the implied weight is 0.125. Zero weights are dropped so the list can equal a source
            // map.
            const uint8_t* slots = bytes.data() + 12 + explicitWeights * 4;
            for (DWORD i = 0; i < c.blendCount; ++i) {
                const float w = i < explicitWeights ? weights[i] : left;
                left -= w;
                if (w != 0.0f) out.emplace_back(combination.BoneId[slots[i]], w);
            }
            return out;
        }
        // A blended combination's bones are its BoneId entries before the first kEmpty. The last
        // of them takes the remainder, so stored weights from used - 1 on are ignored.
        DWORD used = 0;
        while (used < c.blendCount && combination.BoneId[used] != kEmpty) ++used;
        for (DWORD k = 0; k < used; ++k) {
            const float w = k + 1 < used ? weights[k] : left;
            left -= w;
            if (w != 0.0f) out.emplace_back(combination.BoneId[k], w);
        }
        return out;
    }

    // Every converted vertex skins to where its source vertex skins, keeps
    // the source's other elements, and every face keeps its corners.
    void ExpectSameSkinning(const Converted& c, bool indexed) {
        // Copies the vertex buffer once. For each vertex it skins the stored position with the
        // decoded influences, and the source position with the fixture's influences. The palette
        // moves are exact and the fixture weights are powers of two, so the two points must match
        // exactly.
        const UINT stride = c.mesh->GetNumBytesPerVertex();
        std::vector<uint8_t> all(size_t(c.mesh->GetNumVertices()) * stride);
        void* data = nullptr;
        c.mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
        std::memcpy(all.data(), data, all.size());
        c.mesh->UnlockVertexBuffer();
        for (DWORD v = 0; v < c.mesh->GetNumVertices(); ++v) {
            SCOPED_TRACE(testing::Message() << "vertex " << v);
            const DWORD source = c.SourceOf(v);
            const SkinVertex& original = m_fixture.vertices[source];
            Point position;
            std::memcpy(position.data(), all.data() + size_t(v) * stride, sizeof position);
            const D3DXVECTOR3 got = Skinned(position, Decode(c, indexed, v));
            const D3DXVECTOR3 want = Skinned(PositionOf(original), SourceInfluences(source));
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.z, want.z);
            // The last 32 bytes of a converted vertex hold the normal, colour and both texture
            // pairs. These must equal the source's whatever blend data precedes them.
            EXPECT_EQ(std::memcmp(all.data() + size_t(v) * stride + stride - 32, &original.nx, 32), 0);
        }
        const std::vector<uint32_t> indices = ReadIndices(c.mesh.get());
        // Result face f came from source face faceRemap[f]. Each of its corners, traced back
        // through the vertex remap, must be the source corner in the same place.
        for (DWORD f = 0; f < c.mesh->GetNumFaces(); ++f)
            for (DWORD k = 0; k < 3; ++k)
                EXPECT_EQ(c.SourceOf(indices[f * 3 + k]), m_fixture.indices[c.faceRemap[f] * 3 + k]) << f;
    }

    // The first slots BoneId entries, kEmpty padding included, so whole palettes can be compared.
    static std::vector<DWORD> BoneIds(const Converted& c, DWORD combination, DWORD slots) {
        const DWORD* ids = c.Combination(combination).BoneId;
        return std::vector<DWORD>(ids, ids + slots);
    }

    // The fixture Load last used; SourceInfluences and ExpectSameSkinning compare converted
    // vertices against it.
    Fixture m_fixture;
    Held<ID3DXMesh> m_source;
    Held<ID3DXSkinInfo> m_skin;
};
}  // namespace
