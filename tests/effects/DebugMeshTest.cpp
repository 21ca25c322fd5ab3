/*
 * Tests the shell's debug mesh drawing. Each test writes a generated cube X file and a flat red
 * texture into the module's debugmesh folder, then calls RenderDebugMeshes with an id and a screen
 * position. The checks read the recorded device calls, the device state captured at each
 * DrawIndexedPrimitive, and pixels sampled after the draw. SetUp zeroes the shared
 * g_DebugMeshAngle because every mesh drawn advances it, and world matrices are compared against
 * an expected rotation built from that angle. The tests also cover per-id loading and caching,
 * failed loads, device reset and shell release.
 */
#include <cmath>

#include "XFileWriter.h"
#include "effects/BeamFixture.h"
#include "effects/KDebugMeshSet.h"
#include "shellcore/D3DDevice.h"
#include "shell/KDrawShell.h"

namespace beam_test {
namespace {

// A cube between y = 10 and 20, x and z within 4 of 0. Upright on the
// screen (turned a quarter about x) its y = 10 face looks at the camera:
// its left half textured (material 0), the right half and every other face
// plain green (material 1).
XFileScene Cube() {
    XFileMesh mesh;
    // Appends one four-corner face with a single normal and corner UVs, split into the triangles
    // (base, base+1, base+2) and (base, base+2, base+3). base is the vertex count before the call,
    // so the third quad starts at base 8. Normals are pushed per vertex, so normalFaces reuse the
    // position indices. Each triangle gets its own material entry, giving twelve entries for the
    // six faces.
    auto quad = [&](std::array<std::array<float, 3>, 4> corners, std::array<float, 3> normal, uint32_t material) {
        const uint32_t base = uint32_t(mesh.positions.size());
        const std::array<float, 2> uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            mesh.positions.push_back(corners[i]);
            mesh.normals.push_back(normal);
            mesh.texcoords.push_back(uv[i]);
        }
        for (const std::vector<uint32_t>& face : {std::vector<uint32_t>{base, base + 1, base + 2},
                                                  std::vector<uint32_t>{base, base + 2, base + 3}}) {
            mesh.faces.push_back(face);
            mesh.normalFaces.push_back(face);
            mesh.faceMaterials.push_back(material);
        }
    };
    const float lo = 10, hi = 20, r = 4;
    // The y = lo face is split at x = 0, so the left half can take material 0 and the right half
    // material 1; the sample points at x 8 and 12 land in different halves.
    quad({{{-r, lo, -r}, {0, lo, -r}, {0, lo, r}, {-r, lo, r}}}, {0, -1, 0}, 0);
    quad({{{0, lo, -r}, {r, lo, -r}, {r, lo, r}, {0, lo, r}}}, {0, -1, 0}, 1);
    quad({{{-r, hi, -r}, {-r, hi, r}, {r, hi, r}, {r, hi, -r}}}, {0, 1, 0}, 1);
    quad({{{-r, lo, -r}, {-r, hi, -r}, {r, hi, -r}, {r, lo, -r}}}, {0, 0, -1}, 1);
    quad({{{-r, lo, r}, {r, lo, r}, {r, hi, r}, {-r, hi, r}}}, {0, 0, 1}, 1);
    quad({{{-r, lo, -r}, {-r, lo, r}, {-r, hi, r}, {-r, hi, -r}}}, {-1, 0, 0}, 1);
    quad({{{r, lo, -r}, {r, hi, -r}, {r, hi, r}, {r, lo, r}}}, {1, 0, 0}, 1);
    XFileMaterial textured;
    // The name is relative; the loaded record holds it prefixed with the debugmesh folder, as the
    // path check in AnIdLoadsOnceAndTwoIdsHoldTwoCopies shows.
    textured.texture = "red.dds";
    // Left without a texture; its path still comes back as the bare folder.
    XFileMaterial plain;
    plain.diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
    mesh.materials = {textured, plain};
    XFileScene scene;
    scene.meshes = {mesh};
    return scene;
}

class DebugMesh : public BeamTest {
protected:
    void SetUp() override {
        BeamTest::SetUp();
        // Each drawn mesh adds 0.005 to this shared angle, so without the reset the expected
        // matrices would depend on earlier tests.
        g_DebugMeshAngle = 0.0f;
    }
    void WriteCube() {
        // Every id loads this same file name, so ids 1, 2 and 4 in the tests below all read this
        // cube.
        WriteModuleFile("\\debugmesh\\Mesh.X", WriteXFileText(Cube()));
        WriteModuleFile("\\debugmesh\\red.dds", FlatDds(0xFFFF0000));
    }
    // Sets an orthographic 80 x 60 view with depth 0 to 100. Tests that reset the device or make a
    // new shell call this again before drawing, so their pixels match the first draw.
    void UseCamera() {
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixOrthoLH(&projection, 80.0f, 60.0f, 0.0f, 100.0f);
        Device()->SetTransform(D3DTS_VIEW, &identity);
        Device()->SetTransform(D3DTS_PROJECTION, &projection);
    }
    // The textured half, the plain half and a point beside the cube, drawn
    // at (10, 5).
    std::vector<D3DCOLOR> Samples() {
        // Alpha is masked off so the comparisons look at colour only. After the quarter turn about
        // x the cube's x range is 6..14 around 10, so x 8 and 12 fall on either half of the near
        // face and x -10 misses the cube.
        return {PixelAt(8, 5) & 0xFFFFFF, PixelAt(12, 5) & 0xFFFFFF, PixelAt(-10, 5) & 0xFFFFFF};
    }
    // Row-vector order: the upright quarter turn about x is applied before the z turn by the
    // angle. The rotations carry no translation, so writing the translation row directly is the
    // same as appending a translation.
    static D3DXMATRIX ExpectedWorld(float angle, float x, float y) {
        D3DXMATRIX upright, turn, world;
        D3DXMatrixRotationX(&upright, 1.5707964f);
        D3DXMatrixRotationZ(&turn, angle);
        world = upright * turn;
        world._41 = x, world._42 = y, world._43 = 0;
        return world;
    }
};

TEST_F(DebugMesh, DrawSetsItsStatesLightAndMaterialsAndGivesTheWorldBack) {
    WriteCube();
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 1, 2, 3);
    Device()->SetTransform(D3DTS_WORLD, &moved);
    BeginDraw();
    Record();
    // The y position is passed as the DWORD of -5 and the expected world uses y -5, so the value
    // is read back as signed.
    m_shell->RenderDebugMeshes(1, 10, DWORD(-5));
    const auto draws = Calls("DrawIndexedPrimitive");
    // The cube has two materials, so one draw each.
    ASSERT_EQ(draws.size(), 2u);  // one per material
    const lumiva::d3d9::DeviceState& state = *draws[0].state;
    EXPECT_EQ(state.RenderState(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(state.RenderState(D3DRS_AMBIENT), 0xFF7F7F7Fu);
    EXPECT_EQ(state.RenderState(D3DRS_ZENABLE), DWORD(TRUE));
    EXPECT_EQ(state.RenderState(D3DRS_ZWRITEENABLE), DWORD(TRUE));
    for (D3DSAMPLERSTATETYPE filter : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
        EXPECT_EQ(state.SamplerState(0, filter), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(state.StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(state.StageState(0, D3DTSS_COLORARG1), DWORD(D3DTA_TEXTURE));
    EXPECT_EQ(state.StageState(0, D3DTSS_COLORARG2), DWORD(D3DTA_DIFFUSE));
    EXPECT_EQ(state.vertexShader, nullptr);
    EXPECT_NE(state.declaration, nullptr);
    ASSERT_EQ(state.lights.count(0), 1u);
    const D3DLIGHT9& light = state.lights.at(0).light;
    EXPECT_TRUE(state.lights.at(0).enabled);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    // Only the light's red diffuse and zero alpha are pinned; its other colour channels are not
    // checked.
    EXPECT_EQ(light.Diffuse.a, 0.0f);
    EXPECT_EQ(light.Direction.y, 1.0f);
    EXPECT_EQ(light.Direction.z, -2.0f);
    EXPECT_EQ(light.Range, 300.0f);
    EXPECT_EQ(light.Specular.r, 0.0f);
    EXPECT_EQ(light.Attenuation0, 0.0f);
    // Each material lit by its own diffuse colour as ambient.
    EXPECT_NE(state.textures[0], nullptr);
    // The textured material uses its diffuse as ambient, the same rule the green material shows
    // below.
    EXPECT_EQ(state.material.Ambient.r, state.material.Diffuse.r);
    EXPECT_EQ(draws[1].state->textures[0], nullptr);
    EXPECT_EQ(draws[1].state->material.Ambient.g, 1.0f);
    EXPECT_EQ(draws[1].state->material.Ambient.r, 0.0f);
    // SetUp left the angle at 0, yet the first draw already uses 0.005, so the angle is advanced
    // before drawing.
    EXPECT_TRUE(MatricesNear(ExpectedWorld(0.005f, 10, -5), WorldAt(draws[0])));
    // After: the world given back, light 0 off, the rest left as set.
    EXPECT_TRUE(MatricesNear(moved, CurrentWorld()));
    BOOL enabled = TRUE;
    Device()->GetLightEnable(0, &enabled);
    EXPECT_FALSE(enabled);
    // Lighting and the mip filter stay as the draw set them; only the world and light 0 are given
    // back.
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(SamplerState(D3DSAMP_MIPFILTER), DWORD(D3DTEXF_LINEAR));
}

TEST_F(DebugMesh, EveryMeshDrawnTurnsTheSharedAngle) {
    WriteCube();
    BeginDraw();
    Record();
    m_shell->RenderDebugMeshes(1, 0, 0);
    m_shell->RenderDebugMeshes(2, 0, 0);
    m_shell->RenderDebugMeshes(1, 0, 0);
    const auto draws = Calls("DrawIndexedPrimitive");
    // Three calls, each drawing the one mesh in two materials.
    ASSERT_EQ(draws.size(), 6u);
    for (int mesh = 0; mesh < 3; ++mesh)
        EXPECT_TRUE(MatricesNear(ExpectedWorld(0.005f * float(mesh + 1), 0, 0), WorldAt(draws[2 * mesh])));
    EXPECT_FLOAT_EQ(g_DebugMeshAngle, 0.015f);
    // 359.999 + 0.005 = 360.004, yet the angle comes back as exactly 0 rather than 0.004, so
    // passing the limit resets it instead of subtracting.
    g_DebugMeshAngle = 359.999f;
    m_shell->RenderDebugMeshes(1, 0, 0);
    EXPECT_EQ(g_DebugMeshAngle, 0.0f);
}

TEST_F(DebugMesh, AnIdLoadsOnceAndTwoIdsHoldTwoCopies) {
    WriteCube();
    BeginDraw();
    Record();
    m_shell->RenderDebugMeshes(1, 0, 0);
    m_shell->RenderDebugMeshes(1, 0, 0);
    // Drawing id 1 twice creates only one declaration, so the second call reuses the loaded list.
    EXPECT_EQ(Calls("CreateVertexDeclaration").size(), 1u);
    m_shell->RenderDebugMeshes(2, 0, 0);
    // Id 2 loads its own copy of the same file.
    EXPECT_EQ(Calls("CreateVertexDeclaration").size(), 2u);
    EXPECT_EQ(DebugMeshSet().ListCount(), 2u);
    KDebugMeshList* one = DebugMeshSet().GetOrLoadDebugMeshes(1);
    KDebugMeshList* two = DebugMeshSet().GetOrLoadDebugMeshes(2);
    ASSERT_EQ(one->size(), 1u);
    ASSERT_EQ(two->size(), 1u);
    // The two ids hold separate mesh objects, not a shared one.
    EXPECT_NE((*one)[0]->mesh, (*two)[0]->mesh);
    EXPECT_EQ((*one)[0]->texturePaths, (std::vector<std::string>{"\\debugmesh\\red.dds", "\\debugmesh\\"}));
    EXPECT_EQ((*one)[0]->materialCount, 2u);
}

TEST_F(DebugMesh, TexturePathsStayWholeForManyMaterialsAndLongNames) {
    // 600 triangles, each with a material of its own naming a long file.
    XFileMesh mesh;
    // 150 characters plus ".dds", so 165 characters with the folder prefix.
    const std::string longName = std::string(150, 'n') + ".dds";
    for (uint32_t i = 0; i < 600; ++i) {
        // Lays the 600 triangles on a 30-wide grid; triangle 599 sits at x 29, y 19.
        const float x = float(i % 30), y = float(i / 30);
        for (const std::array<float, 3>& p : {std::array<float, 3>{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}})
            mesh.positions.push_back(p);
        mesh.faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
        XFileMaterial material;
        // Only the last material names a file, so a truncated or shifted path list would show at
        // index 599.
        material.texture = i == 599 ? longName : "";
        mesh.materials.push_back(material);
        mesh.faceMaterials.push_back(i);
    }
    XFileScene scene;
    scene.meshes = {mesh};
    WriteModuleFile("\\debugmesh\\Mesh.X", WriteXFileText(scene));
    BeginDraw();
    Record();
    m_shell->RenderDebugMeshes(1, 0, 0);
    KDebugMeshList* list = DebugMeshSet().GetOrLoadDebugMeshes(1);
    ASSERT_NE((*list)[0], nullptr);
    const KDebugMesh& record = *(*list)[0];
    EXPECT_EQ(record.materialCount, 600u);
    ASSERT_EQ(record.texturePaths.size(), 600u);
    EXPECT_EQ(record.texturePaths[599], "\\debugmesh\\" + longName);
    // Each triangle has its own material, so each gives its own draw.
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 600u);
}

TEST_F(DebugMesh, AMissingFileIsTriedOnceAndDrawsNothing) {
    BeginDraw();
    Record();
    // No Mesh.X exists yet, so this load fails.
    m_shell->RenderDebugMeshes(3, 0, 0);
    WriteCube();  // too late for id 3
    // The failed id is not retried, so writing the file afterwards changes nothing for id 3.
    m_shell->RenderDebugMeshes(3, 0, 0);
    EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());
    ASSERT_EQ(DebugMeshSet().ListCount(), 1u);
    KDebugMeshList* list = DebugMeshSet().GetOrLoadDebugMeshes(3);
    ASSERT_EQ(list->size(), 1u);
    // The failure is kept as a list holding one null entry. The null entry is what stops the retry
    // and draws nothing.
    EXPECT_EQ((*list)[0], nullptr);
    // Id 4 loads fresh and finds the cube: two draws, one per material.
    m_shell->RenderDebugMeshes(4, 0, 0);  // a new id finds the file
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 2u);
}

TEST_F(DebugMesh, TheTexturedFaceShowsItsTextureLitAtThePoint) {
    WriteCube();
    BeginDraw();
    m_shell->RenderDebugMeshes(1, 10, 5);
    const std::vector<D3DCOLOR> pixels = Samples();
    // Ambient 0x7F of the white material over the red texture; the plain
    // half is its green material's ambient; the light falls on the far side.
    EXPECT_NEAR(int(pixels[0] >> 16 & 0xFF), 0x7F, 1);
    // Green and blue must be zero on the red texture.
    EXPECT_EQ(pixels[0] & 0xFFFF, 0u);
    EXPECT_NEAR(int(pixels[1] >> 8 & 0xFF), 0x7F, 1);
    EXPECT_EQ(pixels[1] & 0xFF00FF, 0u);
    // Beside the cube nothing is drawn and the light adds nothing.
    EXPECT_EQ(pixels[2], 0u);
}

TEST_F(DebugMesh, ADeviceResetWithLoadedMeshesSucceedsAndTheyDrawTheSameAgain) {
    WriteCube();
    BeginDraw();
    m_shell->RenderDebugMeshes(1, 10, 5);
    const std::vector<D3DCOLOR> before = Samples();
    Device()->EndScene();
    // The scene was ended here, so the fixture must not end it again.
    m_sceneOpen = false;
    ASSERT_EQ(m_shell->InvalidateDeviceObjects(), 0);
    ASSERT_EQ(Device()->Reset(&g_D3DDevice.presentParams), D3D_OK);
    ASSERT_EQ(m_shell->RestoreDeviceObjects(), 0);
    UseCamera();
    // Zeroed again so the second draw uses the same 0.005 angle as the first and the pixels can be
    // compared exactly.
    g_DebugMeshAngle = 0.0f;
    BeginDraw();
    m_shell->RenderDebugMeshes(1, 10, 5);
    EXPECT_EQ(Samples(), before);
    // Rules out both samples being black, which would pass the comparison trivially.
    EXPECT_NE(before[0], 0u);
}

TEST_F(DebugMesh, TheShellsReleaseFreesTheMeshesAndTheNextShellDrawsItsOwn) {
    WriteCube();
    BeginDraw();
    m_shell->RenderDebugMeshes(1, 10, 5);
    const std::vector<D3DCOLOR> first = Samples();
    Device()->EndScene();
    m_sceneOpen = false;
    ASSERT_EQ(DebugMeshSet().ListCount(), 1u);
    ReleaseShell();
    EXPECT_EQ(DebugMeshSet().ListCount(), 0u);
    // Releasing the shell also detaches the set from the device and leaves no live resources or
    // devices.
    EXPECT_EQ(DebugMeshSet().Device(), nullptr);
    EXPECT_EQ(lumiva::d3d9::LiveResourceCount(), 0u);
    EXPECT_EQ(lumiva::d3d9::LiveDeviceCount(), 0u);

    MakeCreatedShell();
    UseCamera();
    g_DebugMeshAngle = 0.0f;
    BeginDraw();
    Record();
    m_shell->RenderDebugMeshes(1, 10, 5);
    // Every call on the new device succeeds, so the new shell does not reach resources made on the
    // released device.
    for (const RecordedCall& call : lumiva::d3d9::RecordedCalls()) EXPECT_TRUE(SUCCEEDED(call.result)) << call.name;
    EXPECT_EQ(Samples(), first);
}

}  // namespace
}  // namespace beam_test
