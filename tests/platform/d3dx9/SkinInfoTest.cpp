// Skin information and its conversions into blended meshes: influences,
// bone combinations, and the blended vertices checked by skinning them on
// the CPU.
#include "SkinInfoKit.h"

namespace {

// --- Influences ---

TEST_F(SkinInfoTest, InfluencesAreCheckedBeforeTheyAreKept) {
    // Bone 1 starts with vertices 0 and 3 at 0.25 and 0.75. Each refused call below pairs a valid
    // entry with a bad one, and the reads at the end show that bone 1 still holds what it had.
    ID3DXSkinInfo* raw = nullptr;
    ASSERT_EQ(D3DXCreateSkinInfoFVF(4, kSkinFvf, 2, &raw), D3D_OK);
    Held<ID3DXSkinInfo> skin(raw);
    const DWORD kept[2] = {0, 3};
    const float keptWeights[2] = {0.25f, 0.75f};
    ASSERT_EQ(skin->SetBoneInfluence(1, 2, kept, keptWeights), D3D_OK);
    struct Case {
        const char* name;
        DWORD bone;
        DWORD vertex;
        float weight;
    } const cases[] = {
        {"bone past the count", 2, 0, 1.0f},
        {"vertex at the count", 1, 4, 1.0f},
        {"vertex far past the count", 1, 0x10000, 1.0f},
        {"not a number", 1, 0, std::numeric_limits<float>::quiet_NaN()},
        {"infinite", 1, 0, std::numeric_limits<float>::infinity()},
        {"minus infinite", 1, 0, -std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD vertices[2] = {1, c.vertex};
        const float weights[2] = {0.5f, c.weight};
        EXPECT_EQ(skin->SetBoneInfluence(c.bone, 2, vertices, weights), D3DERR_INVALIDCALL);
    }
    // A count of one with no vertex array is refused, as is an infinite weight set for a single
    // vertex.
    EXPECT_EQ(skin->SetBoneInfluence(1, 1, nullptr, keptWeights), D3DERR_INVALIDCALL);
    EXPECT_EQ(skin->SetBoneVertexInfluence(1, 0, std::numeric_limits<float>::infinity()), D3DERR_INVALIDCALL);
    // What was set stays.
    ASSERT_EQ(skin->GetNumBoneInfluences(1), 2u);
    DWORD vertices[2] = {};
    float weights[2] = {};
    ASSERT_EQ(skin->GetBoneInfluence(1, vertices, weights), D3D_OK);
    EXPECT_EQ(vertices[1], 3u);
    EXPECT_EQ(weights[1], 0.75f);
    // The index is the vertex's place in the bone's list: vertex 3 is second, so 1. Vertex 2 is
    // not in the list.
    DWORD index = 0;
    EXPECT_EQ(skin->FindBoneVertexInfluenceIndex(1, 3, &index), D3D_OK);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(skin->FindBoneVertexInfluenceIndex(1, 2, &index), D3DERR_NOTFOUND);
    EXPECT_EQ(skin->SetBoneInfluence(0, 0, nullptr, nullptr), D3D_OK);  // no influences at all is fine
}

TEST_F(SkinInfoTest, NamesAndOffsetsAreCopies) {
    ID3DXSkinInfo* raw = nullptr;
    ASSERT_EQ(D3DXCreateSkinInfoFVF(4, kSkinFvf, 2, &raw), D3D_OK);
    Held<ID3DXSkinInfo> skin(raw);
    char name[] = "Bip01 Spine";
    ASSERT_EQ(skin->SetBoneName(1, name), D3D_OK);
    // The caller's buffer is altered after the call, yet the old text comes back, so the skin
    // holds its own copy.
    name[0] = 'X';
    EXPECT_STREQ(skin->GetBoneName(1), "Bip01 Spine");
    // A bone never named and a bone past the count both give null.
    EXPECT_EQ(skin->GetBoneName(0), nullptr);
    EXPECT_EQ(skin->GetBoneName(2), nullptr);
    EXPECT_EQ(skin->SetBoneName(0, nullptr), D3DERR_INVALIDCALL);
    // An offset never set reads as the identity; bone 2 is past the two bones, so its offset is
    // null.
    EXPECT_TRUE(D3DXMatrixIsIdentity(skin->GetBoneOffsetMatrix(0)));
    ASSERT_EQ(skin->SetBoneOffsetMatrix(1, &kPalette[1]), D3D_OK);
    EXPECT_EQ(std::memcmp(skin->GetBoneOffsetMatrix(1), &kPalette[1], sizeof(D3DXMATRIX)), 0);
    EXPECT_EQ(skin->GetBoneOffsetMatrix(2), nullptr);
    EXPECT_EQ(skin->GetNumBones(), 2u);
    EXPECT_EQ(skin->GetFVF(), kSkinFvf);
    // A vertex format with five blend weights is refused at creation.
    EXPECT_EQ(D3DXCreateSkinInfoFVF(4, D3DFVF_XYZB5, 2, &raw), D3DERR_INVALIDCALL);
}

TEST_F(SkinInfoTest, MostInfluencesPerVertexAndPerFace) {
    Load(FourBones());
    DWORD most = 0;
    ASSERT_EQ(m_skin->GetMaxVertexInfluences(&most), D3D_OK);
    EXPECT_EQ(most, 4u);
    IDirect3DIndexBuffer9* ib = nullptr;
    m_source->GetIndexBuffer(&ib);
    Held<IDirect3DIndexBuffer9> indices(ib);
    ASSERT_EQ(m_skin->GetMaxFaceInfluences(ib, 2, &most), D3D_OK);  // quad 0: bones 0 and 1
    EXPECT_EQ(most, 2u);
    // The eight faces include vertex 3 with its four bones; nine faces would run past the eight in
    // the buffer.
    ASSERT_EQ(m_skin->GetMaxFaceInfluences(ib, 8, &most), D3D_OK);
    EXPECT_EQ(most, 4u);
    EXPECT_EQ(m_skin->GetMaxFaceInfluences(ib, 9, &most), D3DERR_INVALIDCALL);  // past the buffer
}

// --- Conversions ---

TEST_F(SkinInfoTest, IndexedConversionOfFourBones) {
    Load(FourBones());
    // A 30-entry palette holds all four bones, so each attribute gets one combination. blendCount
    // 4 comes from vertices 3 and 8, stored as three weights with the indices packed as UBYTE4.
    const Converted c = Convert(true, 30);
    ASSERT_TRUE(c.mesh);
    EXPECT_EQ(c.blendCount, 4u);
    EXPECT_EQ(c.mesh->GetFVF(), DWORD(D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_DIFFUSE |
                                      D3DFVF_TEX2));
    ASSERT_EQ(c.combinations, 2u);
    // Attribute 0 first (quads 1 and 3), then attribute 1 (quads 0 and 2);
    // each has every bone, in the order its faces name them.
    const D3DXATTRIBUTERANGE ranges[2] = {{0, 0, 4, 0, 8}, {1, 4, 4, 8, 8}};
    for (DWORD i = 0; i < 2; ++i) {
        const D3DXBONECOMBINATION& got = c.Combination(i);
        EXPECT_EQ((D3DXATTRIBUTERANGE{got.AttribId, got.FaceStart, got.FaceCount, got.VertexStart, got.VertexCount}),
                  ranges[i]);
    }
    std::vector<DWORD> palette(30, kEmpty);
    palette[0] = 0, palette[1] = 1, palette[2] = 2, palette[3] = 3;
    EXPECT_EQ(BoneIds(c, 0, 30), palette);
    EXPECT_EQ(BoneIds(c, 1, 30), palette);
    // Result faces 0 to 3 came from source faces 2, 3, 6, 7 (quads 1 and 3), and faces 4 to 7 from
    // quads 0 and 2.
    EXPECT_EQ(c.faceRemap, (std::vector<DWORD>{2, 3, 6, 7, 0, 1, 4, 5}));
    EXPECT_EQ(ReadAttributes(c.mesh.get()), (std::vector<DWORD>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(ReadTable(c.mesh.get()), (std::vector<D3DXATTRIBUTERANGE>{{0, 0, 4, 0, 8}, {1, 4, 4, 8, 8}}));
    ExpectSameSkinning(c, true);
}

TEST_F(SkinInfoTest, BlendedConversionOfFourBones) {
    Load(FourBones());
    const Converted c = Convert(false);
    ASSERT_TRUE(c.mesh);
    EXPECT_EQ(c.blendCount, 4u);  // the most bones a face needs
    // With no palette, the vertices hold three weights and no indices; the bones are taken from
    // BoneId in slot order.
    EXPECT_EQ(c.mesh->GetFVF(), DWORD(D3DFVF_XYZB3 | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2));
    ASSERT_EQ(c.combinations, 2u);
    EXPECT_EQ(BoneIds(c, 0, 4), (std::vector<DWORD>{0, 1, 2, 3}));
    EXPECT_EQ(BoneIds(c, 1, 4), (std::vector<DWORD>{0, 1, 2, 3}));
    EXPECT_EQ(ReadAttributes(c.mesh.get()), (std::vector<DWORD>{0, 0, 0, 0, 1, 1, 1, 1}));
    ExpectSameSkinning(c, false);
}

TEST_F(SkinInfoTest, APaletteSmallerThanTheBonesSplitsCombinations) {
    // Chain gives every vertex a single bone, so blendCount is 1 and the one beta holds only the
    // palette slots. A palette of 2 fits one quad per combination, a palette of 3 fits two quads
    // (bones 0 to 2, then 2 to 4), and a palette of 5 fits the whole strip.
    Load(Chain());
    struct Case {
        DWORD palette;
        std::vector<std::vector<DWORD>> bones;
    } const cases[] = {
        {2, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
        {3, {{0, 1, 2}, {2, 3, 4}}},
        {5, {{0, 1, 2, 3, 4}}},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.palette);
        const Converted c = Convert(true, expected.palette);
        ASSERT_TRUE(c.mesh);
        EXPECT_EQ(c.blendCount, 1u);
        EXPECT_EQ(c.mesh->GetFVF(), DWORD(D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_DIFFUSE |
                                          D3DFVF_TEX2));
        ASSERT_EQ(c.combinations, expected.bones.size());
        for (DWORD i = 0; i < c.combinations; ++i) {
            std::vector<DWORD> ids = expected.bones[i];
            ids.resize(expected.palette, kEmpty);
            EXPECT_EQ(BoneIds(c, i, expected.palette), ids);
            EXPECT_EQ(c.Combination(i).AttribId, 0u);
        }
        // A column shared by two combinations is copied into both.
        EXPECT_EQ(c.mesh->GetNumVertices(), 10u + 2 * (c.combinations - 1));
        ExpectSameSkinning(c, true);
    }
    // Blended, each face needs two bones, so every quad gets its own combination; the last holds
    // bones 3 and 4.
    const Converted blended = Convert(false);
    EXPECT_EQ(blended.blendCount, 2u);
    EXPECT_EQ(blended.combinations, 4u);
    EXPECT_EQ(BoneIds(blended, 3, 2), (std::vector<DWORD>{3, 4}));
    ExpectSameSkinning(blended, false);
}

// Past four influences a vertex keeps the four largest, scaled back to one.
TEST_F(SkinInfoTest, AVertexKeepsItsFourLargestInfluences) {
    Fixture f = Chain();
    // The five weights add to one. Dropping bone 0's 0.05 leaves 0.95, and each kept weight is
    // divided by it. The slots come out by falling weight.
    f.weights[7] = {{0, 0.05f}, {1, 0.4f}, {2, 0.3f}, {3, 0.15f}, {4, 0.1f}};
    Load(f);
    const Converted c = Convert(true, 30);
    EXPECT_EQ(c.blendCount, 4u);
    // Vertex 7 can be copied into more than one combination, so every copy is checked. EXPECT_NEAR
    // is used because the divisions are not exact.
    for (DWORD v = 0; v < c.mesh->GetNumVertices(); ++v) {
        if (c.SourceOf(v) != 7) continue;
        const auto slots = Decode(c, true, v);
        ASSERT_EQ(slots.size(), 4u);
        const std::pair<DWORD, float> want[4] = {{1, 0.4f / 0.95f}, {2, 0.3f / 0.95f}, {3, 0.15f / 0.95f},
                                                 {4, 0.1f / 0.95f}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(slots[i].first, want[i].first);
            EXPECT_NEAR(slots[i].second, want[i].second, 1e-6);
        }
    }
}

// Past four bones a blended face keeps the four with the largest weight
// over its corners; a corner that loses a bone is scaled back to one.
TEST_F(SkinInfoTest, ABlendedFaceKeepsItsFourHeaviestBones) {
    // Face 0 joins vertices 0, 1 and 6, which name bones 0 and 1, then 2 and 3, then 4: five bones
    // for one face. Every other vertex uses one bone.
    Fixture f = Strip({{{0, 0.5f}, {1, 0.5f}},
                       {{2, 0.5f}, {3, 0.5f}},
                       {{4, 1.0f}},
                       {{4, 1.0f}},
                       {{4, 1.0f}},
                       {{0, 1.0f}},
                       {{4, 1.0f}},
                       {{4, 1.0f}},
                       {{4, 1.0f}},
                       {{4, 1.0f}}},
                      {0, 0, 0, 0}, 5);
    Load(f);
    IDirect3DIndexBuffer9* ib = nullptr;
    m_source->GetIndexBuffer(&ib);
    Held<IDirect3DIndexBuffer9> indices(ib);
    DWORD most = 0;
    ASSERT_EQ(m_skin->GetMaxFaceInfluences(ib, 1, &most), D3D_OK);
    EXPECT_EQ(most, 5u);  // face 0: vertices 0, 1, 6
    const Converted c = Convert(false);
    EXPECT_EQ(c.blendCount, 4u);
    // Bone 4 weighs 1 over the face, bones 0 to 3 half each: bone 3, the
    // highest of the ties, goes, and vertex 1 is left with bone 2 alone.
    EXPECT_EQ(BoneIds(c, 0, 4), (std::vector<DWORD>{0, 1, 2, 4}));
    bool seen = false;
    // Only copies of vertex 1 in combination 0 are checked, and seen makes sure at least one was.
    // Its slots for bones 0, 1 and 4 weigh zero, and Decode drops them.
    for (DWORD v = 0; v < c.mesh->GetNumVertices(); ++v) {
        if (c.SourceOf(v) != 1 || c.CombinationOf(v) != 0) continue;
        seen = true;
        EXPECT_EQ(Decode(c, false, v), (std::vector<std::pair<DWORD, float>>{{2, 1.0f}}));
    }
    EXPECT_TRUE(seen);
}

TEST_F(SkinInfoTest, ConversionsKeepTheCreationOptionsAndCloneForSoftware) {
    Load(FourBones());
    // The vertex-cache flag does not survive into the result's options. The software clone keeps
    // the attribute table, and its vertex buffer carries software-processing usage.
    const Converted c = Convert(true, 30, 0x4000220);  // managed, vertex-cache optimised
    EXPECT_EQ(c.mesh->GetOptions(), DWORD(D3DXMESH_MANAGED));
    ID3DXMesh* raw = nullptr;
    ASSERT_EQ(c.mesh->CloneMeshFVF(c.mesh->GetOptions() | D3DXMESH_SOFTWAREPROCESSING, c.mesh->GetFVF(), m_device,
                                   &raw),
              D3D_OK);
    Held<ID3DXMesh> software(raw);
    EXPECT_EQ(software->GetOptions(), DWORD(D3DXMESH_MANAGED | D3DXMESH_SOFTWAREPROCESSING));
    EXPECT_EQ(ReadTable(software.get()), ReadTable(c.mesh.get()));
    IDirect3DVertexBuffer9* vb = nullptr;
    software->GetVertexBuffer(&vb);
    D3DVERTEXBUFFER_DESC desc{};
    vb->GetDesc(&desc);
    vb->Release();
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_SOFTWAREPROCESSING));
}

TEST_F(SkinInfoTest, AdjacencyFollowsTheFacesIntoTheResult) {
    Load(FourBones());
    // Eight faces with three neighbours each. out is prefilled, so any entry the conversion leaves
    // unwritten fails the comparison.
    std::vector<DWORD> in(24), out(24, 0xDEAD);
    ASSERT_EQ(m_source->GenerateAdjacency(0.0f, in.data()), D3D_OK);
    ID3DXMesh* raw = nullptr;
    DWORD blend = 0, count = 0;
    ID3DXBuffer* table = nullptr;
    ASSERT_EQ(m_skin->ConvertToIndexedBlendedMesh(m_source.get(), D3DXMESH_MANAGED, 30, in.data(), out.data(), nullptr,
                                                  nullptr, &blend, &count, &table, &raw),
              D3D_OK);
    Held<ID3DXMesh> mesh(raw);
    Held<ID3DXBuffer> held(table);
    std::vector<DWORD> own(24);
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, own.data()), D3D_OK);  // copies sit where their sources did
    EXPECT_EQ(out, own);
}

TEST_F(SkinInfoTest, ConversionsRefuseMismatchedOrDamagedMeshes) {
    Fixture damaged = FourBones();
    // Entry 5 is face 1's third corner, and 10 is one past the last vertex.
    damaged.indices[5] = 10;  // past the ten vertices
    Load(damaged);
    ID3DXMesh* raw = nullptr;
    DWORD blend = 0, count = 0;
    EXPECT_EQ(m_skin->ConvertToIndexedBlendedMesh(m_source.get(), D3DXMESH_MANAGED, 30, nullptr, nullptr, nullptr,
                                                  nullptr, &blend, &count, nullptr, &raw),
              D3DXERR_INVALIDMESH);
    EXPECT_EQ(m_skin->ConvertToBlendedMesh(m_source.get(), D3DXMESH_MANAGED, nullptr, nullptr, nullptr, nullptr, &blend,
                                           &count, nullptr, &raw),
              D3DXERR_INVALIDMESH);
    // Neither refused call leaves a mesh behind.
    EXPECT_EQ(raw, nullptr);

    // Reloading replaces the damaged mesh and skin, so each refusal below comes from its own
    // argument: a zero palette, adjacency naming face 8 when faces run 0 to 7, no place for the
    // result, and a skin of 9 vertices for a 10-vertex mesh.
    Load(FourBones());
    EXPECT_EQ(m_skin->ConvertToIndexedBlendedMesh(m_source.get(), D3DXMESH_MANAGED, 0, nullptr, nullptr, nullptr,
                                                  nullptr, &blend, &count, nullptr, &raw),
              D3DERR_INVALIDCALL);  // no palette
    std::vector<DWORD> adjacency(24, 0);
    adjacency[3] = 8;  // no face 8
    EXPECT_EQ(m_skin->ConvertToBlendedMesh(m_source.get(), D3DXMESH_MANAGED, adjacency.data(), nullptr, nullptr,
                                           nullptr, &blend, &count, nullptr, &raw),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(m_skin->ConvertToBlendedMesh(m_source.get(), D3DXMESH_MANAGED, nullptr, nullptr, nullptr, nullptr, &blend,
                                           &count, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    ID3DXSkinInfo* other = nullptr;
    ASSERT_EQ(D3DXCreateSkinInfoFVF(9, kSkinFvf, 4, &other), D3D_OK);  // one vertex short
    Held<ID3DXSkinInfo> held(other);
    EXPECT_EQ(other->ConvertToBlendedMesh(m_source.get(), D3DXMESH_MANAGED, nullptr, nullptr, nullptr, nullptr, &blend,
                                          &count, nullptr, &raw),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(raw, nullptr);
}

}  // namespace
