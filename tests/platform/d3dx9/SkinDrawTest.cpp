// Converted skinned meshes drawn by the device's vertex blending, against
// the mesh skinned on the CPU.
#include "SkinInfoKit.h"

namespace {

// --- Drawn by the device's vertex blending ---

class SkinDrawTest : public SkinInfoTest {
protected:
    // The view is identity, and the orthographic projection puts x from 0 to 64 across the screen
    // and y from 0 at the top to 48 at the bottom, with z from 0 to 1. Each draw then only has to
    // set world or blend matrices.
    void SetUp() override {
        SkinInfoTest::SetUp();
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, 64.0f, 48.0f, 0.0f, 0.0f, 1.0f);
        m_device->SetTransform(D3DTS_VIEW, &identity);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // The source skinned on the CPU, drawn face by face in the converted
    // mesh's face order so overlaps resolve alike.
    lumiva::d3d9::Image DrawCpuSkinned(const Converted& c) {
        struct Plain {
            float x, y, z;
            D3DCOLOR color;
        };
        std::vector<Plain> triangles;
        // faceRemap lists source faces in the converted mesh's order. Each corner is skinned on
        // the CPU with its source influences and keeps its colour, so the world matrix is identity
        // and the triangle count is faceRemap.size().
        for (DWORD f : c.faceRemap)
            for (DWORD k = 0; k < 3; ++k) {
                const DWORD v = m_fixture.indices[f * 3 + k];
                const D3DXVECTOR3 p = Skinned(PositionOf(m_fixture.vertices[v]), SourceInfluences(v));
                triangles.push_back(Plain{p.x, p.y, p.z, m_fixture.vertices[v].color});
            }
        BeginFrame();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        m_device->SetTransform(D3DTS_WORLD, &identity);
        m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(c.faceRemap.size()), triangles.data(),
                                            sizeof(Plain)),
                  D3D_OK);
        return EndFrame();
    }

    lumiva::d3d9::Image DrawIndexed(const Converted& c) {
        BeginFrame();
        m_device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
        // D3DRS_VERTEXBLEND counts weights, one fewer than matrices: blendCount 4 gives 3 weights.
        // blendCount 1 uses D3DVBF_0WEIGHTS, so one matrix takes the full weight.
        m_device->SetRenderState(D3DRS_VERTEXBLEND, c.blendCount == 1 ? DWORD(D3DVBF_0WEIGHTS) : c.blendCount - 1);
        for (DWORD i = 0; i < c.combinations; ++i) {
            for (DWORD slot = 0; slot < c.slots; ++slot) {
                const DWORD bone = c.Combination(i).BoneId[slot];
                // Each subset draws with its own combination's bones in the palette slots; empty
                // slots keep whatever matrix was set before.
                if (bone != kEmpty) m_device->SetTransform(D3DTS_WORLDMATRIX(slot), &kPalette[bone]);
            }
            EXPECT_EQ(c.mesh->DrawSubset(i), D3D_OK);
        }
        // Both states are reset so later draws in this fixture are not blended.
        m_device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
        m_device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
        return EndFrame();
    }

    lumiva::d3d9::Image DrawBlended(const Converted& c) {
        BeginFrame();
        for (DWORD i = 0; i < c.combinations; ++i) {
            // last ends as the highest slot holding a bone and is used as the weight count. With
            // bones in slots 0 to 2, last is 2 and three matrices blend; a lone bone in slot 0
            // gives 0, a plain world transform.
            DWORD last = 0;
            for (DWORD slot = 0; slot < c.blendCount; ++slot) {
                const DWORD bone = c.Combination(i).BoneId[slot];
                if (bone == kEmpty) continue;
                last = slot;
                m_device->SetTransform(D3DTS_WORLDMATRIX(slot), &kPalette[bone]);
            }
            m_device->SetRenderState(D3DRS_VERTEXBLEND, last);
            EXPECT_EQ(c.mesh->DrawSubset(i), D3D_OK);
        }
        m_device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
        return EndFrame();
    }

    static int Lit(const lumiva::d3d9::Image& image) {
        int count = 0;
        // Counts pixels whose RGB is not black, ignoring alpha.
        for (D3DCOLOR pixel : image.pixels) count += (pixel & 0xFFFFFF) != 0;
        return count;
    }
};

TEST_F(SkinDrawTest, IndexedAndBlendedDrawsMatchTheCpuSkinnedMesh) {
    struct Case {
        const char* name;
        Fixture fixture;
        DWORD palette;  // room for the bones of any face: nothing is dropped
    };
    for (const Case& c : {Case{"four bones", FourBones(), 4}, Case{"chain", Chain(), 3}}) {
        SCOPED_TRACE(c.name);
        Load(c.fixture);
        const Converted indexed = Convert(true, c.palette);
        const lumiva::d3d9::Image reference = DrawCpuSkinned(indexed);
        // More than 200 lit pixels are required, so two blank frames cannot match by accident.
        // Each device draw is compared pixel for pixel with the CPU drawing made in that mesh's
        // face order.
        EXPECT_GT(Lit(reference), 200);
        EXPECT_EQ(DrawIndexed(indexed).pixels, reference.pixels);
        const Converted blended = Convert(false);
        const lumiva::d3d9::Image blendedReference = DrawCpuSkinned(blended);
        EXPECT_EQ(DrawBlended(blended).pixels, blendedReference.pixels);
    }
}

}  // namespace
