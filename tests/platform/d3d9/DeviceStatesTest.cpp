// Pipeline state: what a Set stores, a Get returns; defaults; refusals.
#include <algorithm>
#include <iterator>
#include <cstring>
#include <vector>

#include "DeviceFixture.h"

using namespace lumiva::d3d9;

namespace {

// Fixture that starts each test from a freshly created device, so every Get that expects a default
// reads state no earlier test touched; Numbered gives matrices whose entries are all distinct.
class DeviceStatesTest : public D3D9Test {
protected:
    void SetUp() override {
        // The base fixture's SetUp runs first; CreateDevice then fills device_, which every test
        // below uses without further checks.
        D3D9Test::SetUp();
        CreateDevice();
    }
    static D3DMATRIX Numbered(float base) {
        D3DMATRIX m;
        // Treats the 16 floats of D3DMATRIX as one contiguous row-major array starting at _11, so
        // Numbered(101) gives _11 = 101, _12 = 102, up to _44 = 116; a transposed or shuffled
        // read-back would then differ.
        for (int i = 0; i < 16; ++i) (&m._11)[i] = base + static_cast<float>(i);
        return m;
    }
};

// Every render state the module sets, with a value other than its default.
TEST_F(DeviceStatesTest, RenderStatesRoundTrip) {
    // Each value must differ from the state's default, which the loop checks, because a value
    // equal to the default would read back unchanged even if SetRenderState stored nothing.
    const std::pair<D3DRENDERSTATETYPE, DWORD> states[] = {
        {D3DRS_ZENABLE, D3DZB_FALSE}, {D3DRS_FILLMODE, D3DFILL_WIREFRAME}, {D3DRS_SHADEMODE, D3DSHADE_FLAT},
        {D3DRS_ZWRITEENABLE, FALSE}, {D3DRS_ALPHATESTENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_ZFUNC, D3DCMP_LESS},
        {D3DRS_ALPHAREF, 10}, {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}, {D3DRS_DITHERENABLE, TRUE},
        {D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_FOGENABLE, TRUE}, {D3DRS_SPECULARENABLE, TRUE},
        {D3DRS_FOGTABLEMODE, D3DFOG_LINEAR}, {D3DRS_TEXTUREFACTOR, 0x80FF0000}, {D3DRS_CLIPPING, FALSE},
        {D3DRS_LIGHTING, FALSE}, {D3DRS_AMBIENT, 0x80808080}, {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
        {D3DRS_COLORVERTEX, FALSE}, {D3DRS_NORMALIZENORMALS, TRUE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL}, {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_VERTEXBLEND, D3DVBF_0WEIGHTS}, {D3DRS_MULTISAMPLEANTIALIAS, FALSE},
        {D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE}, {D3DRS_COLORWRITEENABLE, 0x7}, {D3DRS_BLENDOP, D3DBLENDOP_MAX},
        {D3DRS_STENCILENABLE, TRUE}, {D3DRS_STENCILFUNC, D3DCMP_EQUAL}, {D3DRS_STENCILREF, 3},
        {D3DRS_SCISSORTESTENABLE, TRUE}, {D3DRS_BLENDOPALPHA, D3DBLENDOP_SUBTRACT},
    };
    // For each state: read the default, set, read again. No state appears twice, so an earlier set
    // does not change a later state's "before" reading.
    for (const auto& [state, value] : states) {
        DWORD before = 0;
        ASSERT_EQ(device_->GetRenderState(state, &before), D3D_OK) << state;
        EXPECT_NE(before, value) << "test value equals the default of state " << state;
        ASSERT_EQ(device_->SetRenderState(state, value), D3D_OK) << state;
        DWORD after = 0;
        ASSERT_EQ(device_->GetRenderState(state, &after), D3D_OK);
        EXPECT_EQ(after, value) << state;
    }
}

// Only a fresh device is checked here; any earlier Set in the same test would make these reads
// meaningless.
TEST_F(DeviceStatesTest, DefaultsAreThePlatforms) {
    DWORD value;
    const std::pair<D3DRENDERSTATETYPE, DWORD> defaults[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},  // the device has an automatic depth buffer
        {D3DRS_CULLMODE, D3DCULL_CCW},     {D3DRS_LIGHTING, TRUE},          {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},  {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_COLORWRITEENABLE, 0xF},     {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    };
    for (const auto& [state, expected] : defaults) {
        ASSERT_EQ(device_->GetRenderState(state, &value), D3D_OK);
        EXPECT_EQ(value, expected) << state;
    }
    // The texture-stage and sampler reads ignore the HRESULT and compare only the value written
    // into the shared variable.
    device_->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    device_->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
    device_->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_SELECTARG1));
    // TEXCOORDINDEX defaults to the stage's own number, so stage 5 reads 5 rather than 0.
    device_->GetTextureStageState(5, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 5u);
    // Sampler 3 is checked to show that the defaults hold on samplers past the first, not just
    // sampler 0.
    device_->GetSamplerState(3, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));
    device_->GetSamplerState(3, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    D3DVIEWPORT9 viewport;
    // The default viewport covers the whole render target, with depth running up to 1.
    device_->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, kWidth);
    EXPECT_EQ(viewport.Height, kHeight);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
}

TEST_F(DeviceStatesTest, StageAndSamplerStatesRoundTripOnEveryStage) {
    const D3DTEXTURESTAGESTATETYPE stageStates[] = {
        D3DTSS_COLOROP,  D3DTSS_COLORARG1, D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
        D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS,
        D3DTSS_RESULTARG, D3DTSS_CONSTANT};
    const D3DSAMPLERSTATETYPE samplerStates[] = {D3DSAMP_ADDRESSU,  D3DSAMP_ADDRESSV,  D3DSAMP_MAGFILTER,
                                                 D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER, D3DSAMP_BORDERCOLOR};
    // Covers stages and samplers 0 through 7; stage 8 and sampler 16 are checked as refusals
    // further down.
    for (DWORD stage = 0; stage < 8; ++stage) {
        for (D3DTEXTURESTAGESTATETYPE type : stageStates) {
            // Each stage and type gets its own value: stage 2, D3DTSS_COLOROP (1) gives 0x100 + 32
            // + 1 = 0x121. These are not real operations; the test expects the device to store
            // whatever DWORD it is given.
            const DWORD value = 0x100 + stage * 16 + type;
            ASSERT_EQ(device_->SetTextureStageState(stage, type, value), D3D_OK);
            DWORD read = 0;
            ASSERT_EQ(device_->GetTextureStageState(stage, type, &read), D3D_OK);
            EXPECT_EQ(read, value);
        }
        for (D3DSAMPLERSTATETYPE type : samplerStates) {
            // The 0x200 base keeps sampler values apart from stage values. The sampler types here
            // are all below 16, so stage * 16 + type never repeats within a stage.
            const DWORD value = 0x200 + stage * 16 + type;
            ASSERT_EQ(device_->SetSamplerState(stage, type, value), D3D_OK);
            DWORD read = 0;
            ASSERT_EQ(device_->GetSamplerState(stage, type, &read), D3D_OK);
            EXPECT_EQ(read, value);
        }
    }
}

TEST_F(DeviceStatesTest, OutOfRangeStatesAndStagesAreRefused) {
    DWORD value = 0;
    // 0 lies below the first render state, 210 is one past D3DRS_BLENDOPALPHA (209), and 100000 is
    // far outside; every one of them must be refused.
    EXPECT_EQ(device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(0), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(210), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(100000), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->GetRenderState(D3DRS_LIGHTING, nullptr), D3DERR_INVALIDCALL);
    // Stage 8 is one past the eight stages the round-trip test covers.
    EXPECT_EQ(device_->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    // 12 lies in the unassigned gap after D3DTSS_TEXCOORDINDEX (11), so a type inside the enum's
    // span but with no meaning is refused too.
    EXPECT_EQ(device_->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(12), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->GetTextureStageState(0, D3DTSS_COLOROP, nullptr), D3DERR_INVALIDCALL);
    // Sampler 16 is one past samplers 0 to 15, and type 14 is one past D3DSAMP_DMAPOFFSET (13).
    EXPECT_EQ(device_->SetSamplerState(16, D3DSAMP_MAGFILTER, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->GetSamplerState(0, D3DSAMP_MAGFILTER, nullptr), D3DERR_INVALIDCALL);
    // Refused sets leave the state as it was.
    device_->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
    // POINT is the default read in DefaultsAreThePlatforms, so none of the refused sampler calls
    // above wrote sampler 0's MAGFILTER.
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
}

TEST_F(DeviceStatesTest, TransformsRoundTripPerSlot) {
    // WORLDMATRIX(255) is the highest world-matrix slot; the loop adds texture transforms 0 to 7.
    std::vector<D3DTRANSFORMSTATETYPE> slots = {D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_WORLD, D3DTS_WORLDMATRIX(255)};
    for (int i = 0; i < 8; ++i) slots.push_back(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + i));
    // base grows by 100 before each use, so the slots get Numbered(101), Numbered(201) and so on.
    // All are set before any is read, so a slot that overwrote another would show up in the second
    // loop.
    float base = 1.0f;
    for (D3DTRANSFORMSTATETYPE slot : slots) {
        const D3DMATRIX m = Numbered(base += 100.0f);
        ASSERT_EQ(device_->SetTransform(slot, &m), D3D_OK) << slot;
    }
    // Resetting base replays the same sequence, so each expected matrix matches the one set in the
    // same slot.
    base = 1.0f;
    for (D3DTRANSFORMSTATETYPE slot : slots) {
        const D3DMATRIX expected = Numbered(base += 100.0f);
        D3DMATRIX read;
        ASSERT_EQ(device_->GetTransform(slot, &read), D3D_OK);
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << slot;
    }
    D3DMATRIX m = Numbered(0);
    // Transform type 4 falls between D3DTS_PROJECTION (3) and D3DTS_TEXTURE0 (16).
    // WORLDMATRIX(256) is 512, one past the last world matrix.
    EXPECT_EQ(device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(4), &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetTransform(D3DTS_WORLDMATRIX(256), &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetTransform(D3DTS_VIEW, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->GetTransform(D3DTS_VIEW, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(DeviceStatesTest, MultiplyTransformAppliesTheGivenMatrixFirst) {
    D3DMATRIX scale{};
    scale._11 = 2.0f;
    scale._22 = scale._33 = scale._44 = 1.0f;
    D3DMATRIX translate{};
    translate._11 = translate._22 = translate._33 = translate._44 = 1.0f;
    translate._41 = 5.0f;
    device_->SetTransform(D3DTS_WORLD, &translate);
    // MultiplyTransform replaces WORLD with scale * WORLD, so the given matrix acts first on a row
    // vector.
    ASSERT_EQ(device_->MultiplyTransform(D3DTS_WORLD, &scale), D3D_OK);
    D3DMATRIX result;
    device_->GetTransform(D3DTS_WORLD, &result);
    // scale * translate: x is doubled, then moved by 5.
    EXPECT_EQ(result._11, 2.0f);
    // With scale * translate, row 4 of scale, (0,0,0,1), picks out translate's row 4, so _41 = 5.
    // The opposite order would scale the offset and give 10.
    EXPECT_EQ(result._41, 5.0f);
}

// Direct3D 9 takes a viewport that reaches past the target (the raster clips
// to the target); one that starts off the target describes no region on it.
TEST_F(DeviceStatesTest, ViewportMayReachPastTheTarget) {
    const D3DVIEWPORT9 accepted[] = {{4, 2, 32, 16, 0.25f, 0.75f},
                                     {0, 0, kWidth, kHeight, 0.0f, 1.0f},
                                     {40, 0, 32, 16, 0.0f, 1.0f},                  // past the right edge
                                     {0, 0, 4 * kWidth, 4 * kHeight, 0.0f, 1.0f},  // larger than the target
                                     {kWidth - 1, kHeight - 1, 8, 8, 0.0f, 1.0f}};
    // Every accepted viewport must read back bit for bit, unclipped, even when it reaches past the
    // target.
    for (const D3DVIEWPORT9& v : accepted) {
        ASSERT_EQ(device_->SetViewport(&v), D3D_OK) << v.X << "," << v.Y << " " << v.Width << "x" << v.Height;
        D3DVIEWPORT9 read;
        device_->GetViewport(&read);
        EXPECT_EQ(std::memcmp(&read, &v, sizeof read), 0);
    }
    // A viewport is refused when it starts at or past the target's edge, has zero size, has MaxZ
    // above 1, or is too wide for any screen coordinate.
    const D3DVIEWPORT9 refused[] = {{kWidth, 0, 8, 8, 0.0f, 1.0f},      // starts off the target
                                    {0, kHeight, 8, 8, 0.0f, 1.0f},
                                    {0, 0, 0, 16, 0.0f, 1.0f},          // empty
                                    {0, 0, 8, 8, 0.0f, 1.5f},           // depth out of range
                                    {0, 0, 0xFFFFFFFFu, 8, 0.0f, 1.0f},  // beyond any screen coordinate
                                    {4, 0, 0xFFFFFFFCu, 8, 0.0f, 1.0f}};
    // The last entry is the overflow case: 4 + 0xFFFFFFFC is 2^32, which wraps to 0 in 32-bit
    // arithmetic. The device must still refuse it.
    for (const D3DVIEWPORT9& v : refused)
        EXPECT_EQ(device_->SetViewport(&v), D3DERR_INVALIDCALL) << v.X << "," << v.Y << " " << v.Width;
    EXPECT_EQ(device_->SetViewport(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(DeviceStatesTest, MaterialAndLightsRoundTrip) {
    D3DMATERIAL9 material{};
    material.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    material.Power = 8.0f;
    ASSERT_EQ(device_->SetMaterial(&material), D3D_OK);
    D3DMATERIAL9 readMaterial;
    device_->GetMaterial(&readMaterial);
    EXPECT_EQ(std::memcmp(&readMaterial, &material, sizeof material), 0);

    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Position = {200.0f, 200.0f, 100.0f};
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    D3DLIGHT9 read;
    // A light index never set has nothing to return, so GetLight fails until SetLight fills it.
    EXPECT_EQ(device_->GetLight(3, &read), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->SetLight(3, &light), D3D_OK);
    ASSERT_EQ(device_->GetLight(3, &read), D3D_OK);
    EXPECT_EQ(std::memcmp(&read, &light, sizeof light), 0);
    // enabled starts TRUE so that reading FALSE proves GetLightEnable wrote it: a newly set light
    // starts disabled.
    BOOL enabled = TRUE;
    ASSERT_EQ(device_->GetLightEnable(3, &enabled), D3D_OK);
    EXPECT_FALSE(enabled);
    ASSERT_EQ(device_->LightEnable(3, TRUE), D3D_OK);
    device_->GetLightEnable(3, &enabled);
    EXPECT_TRUE(enabled);

    // Enabling a light never set gives it the default directional light.
    ASSERT_EQ(device_->LightEnable(9, TRUE), D3D_OK);
    ASSERT_EQ(device_->GetLight(9, &read), D3D_OK);
    EXPECT_EQ(read.Type, D3DLIGHT_DIRECTIONAL);
    // The default light shines along +z.
    EXPECT_EQ(read.Direction.z, 1.0f);

    // 7 is not a D3DLIGHTTYPE; the valid types are point (1), spot (2) and directional (3).
    light.Type = static_cast<D3DLIGHTTYPE>(7);
    EXPECT_EQ(device_->SetLight(4, &light), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetLight(4, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetMaterial(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(DeviceStatesTest, TexturesPerStageHoldAReference) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Stage 7 is bound to show that stages past the first hold textures too.
    ASSERT_EQ(device_->SetTexture(7, texture), D3D_OK);
    IDirect3DBaseTexture9* read = nullptr;
    ASSERT_EQ(device_->GetTexture(7, &read), D3D_OK);
    EXPECT_EQ(read, texture);
    EXPECT_EQ(read->Release(), 1u);  // the caller's: the device's binding does not count
    // Stage 6 was never bound, so GetTexture hands back null; its HRESULT is not checked.
    device_->GetTexture(6, &read);
    EXPECT_EQ(read, nullptr);
    // Stage 16 is past the sixteen texture slots, so SetTexture is refused.
    EXPECT_EQ(device_->SetTexture(16, texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->GetTexture(0, nullptr), D3DERR_INVALIDCALL);
    // Snapshot taken while the caller still holds the texture and it is bound to stage 7.
    const UINT live = LiveResourceCount();
    EXPECT_EQ(texture->Release(), 0u);  // bound still: alive, but the count is the caller's
    // The count is unchanged: the texture and its level still exist only because stage 7 holds
    // them.
    EXPECT_EQ(LiveResourceCount(), live);
    ASSERT_EQ(device_->GetTexture(7, &read), D3D_OK);
    ASSERT_EQ(read, texture);
    // The released texture is still usable through the pointer GetTexture hands out.
    EXPECT_EQ(read->GetLevelCount(), 1u);
    // Release returns 0 again, because the reference GetTexture added is the only one counted.
    EXPECT_EQ(read->Release(), 0u);
    EXPECT_EQ(device_->SetTexture(7, nullptr), D3D_OK);  // the last binding goes: so does the texture
    EXPECT_EQ(LiveResourceCount(), live - 2);             // and its level
    // OverReleases stays empty across all these releases, so none of them went below zero.
    EXPECT_TRUE(OverReleases().empty());
}

TEST_F(DeviceStatesTest, SystemMemoryTexturesCannotBeBound) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &texture, nullptr), D3D_OK);
    // A system-memory texture cannot be bound to any stage; the caller keeps its reference and
    // releases it.
    EXPECT_EQ(device_->SetTexture(0, texture), D3DERR_INVALIDCALL);
    texture->Release();
}

// Direct3D 9 keeps the FVF and the declaration in step: after SetFVF,
// GetVertexDeclaration describes the format; after a declaration an FVF can
// express, GetFVF gives that FVF, else 0.
TEST_F(DeviceStatesTest, FvfAndDeclarationFollowEachOther) {
    ASSERT_EQ(device_->SetFVF(0x144), D3D_OK);
    DWORD fvf = 0;
    device_->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0x144u);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // copy has room for four elements. GetDeclaration reports three, the two elements plus the end
    // marker, whose Stream is 0xFF.
    D3DVERTEXELEMENT9 copy[4];
    UINT count = 4;
    ASSERT_EQ(declaration->GetDeclaration(copy, &count), D3D_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(copy[1].Offset, 12);
    EXPECT_EQ(copy[2].Stream, 0xFF);
    ASSERT_EQ(device_->SetVertexDeclaration(declaration), D3D_OK);
    device_->GetFVF(&fvf);
    // The declaration matches the FVF layout exactly, with position at 0 and colour at 12, so
    // GetFVF derives XYZ | DIFFUSE from it.
    EXPECT_EQ(fvf, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    IDirect3DVertexDeclaration9* read = nullptr;
    device_->GetVertexDeclaration(&read);
    EXPECT_EQ(read, declaration);
    // GetVertexDeclaration adds a reference the caller must release.
    read->Release();

    // After SetFVF the declaration handed out is a new one equal to the format's.
    device_->SetFVF(0x142);
    // SetFVF replaced the binding, and bindings are not counted, so the caller's reference was the
    // last.
    EXPECT_EQ(declaration->Release(), 0u);
    read = nullptr;
    ASSERT_EQ(device_->GetVertexDeclaration(&read), D3D_OK);
    ASSERT_NE(read, nullptr);
    count = 4;
    ASSERT_EQ(read->GetDeclaration(copy, &count), D3D_OK);
    const D3DVERTEXELEMENT9 described[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    // Three elements (position, colour, one 2-float texture set) plus the end marker; this is the
    // layout the test expects for format 0x142.
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(std::memcmp(copy, described, sizeof described), 0);
    // The caller's reference from GetVertexDeclaration is the only counted one on the generated
    // declaration.
    EXPECT_EQ(read->Release(), 0u);
    device_->SetVertexDeclaration(nullptr);
    // With nothing bound, GetVertexDeclaration still succeeds and writes null.
    ASSERT_EQ(device_->GetVertexDeclaration(&read), D3D_OK);
    EXPECT_EQ(read, nullptr);

    // This array has no D3DDECL_END, and its second element uses type 99, which is not a
    // D3DDECLTYPE. Creation must be refused.
    const D3DVERTEXELEMENT9 unterminated[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, 99, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0}};
    EXPECT_EQ(device_->CreateVertexDeclaration(unterminated, &declaration), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateVertexDeclaration(nullptr, &declaration), D3DERR_INVALIDCALL);
}

// Only a declaration laid out exactly as an FVF would be has that FVF.
TEST_F(DeviceStatesTest, DeclarationsAnFvfCannotExpressGiveFvfZero) {
    constexpr BYTE kDefault = D3DDECLMETHOD_DEFAULT;
    // Each case pairs a layout with the FVF GetFVF should report. For example, the first case puts
    // a 16-byte position, colour at 16, a 2-float set at 20 and a 3-float set at 28; that is TEX2
    // with set 1 sized 3.
    const struct {
        const char* name;
        std::vector<D3DVERTEXELEMENT9> elements;
        DWORD fvf;
    } cases[] = {
        {"screen, colour, two sets of 2 and 3",
         {{0, 0, D3DDECLTYPE_FLOAT4, kDefault, D3DDECLUSAGE_POSITIONT, 0},
          {0, 16, D3DDECLTYPE_D3DCOLOR, kDefault, D3DDECLUSAGE_COLOR, 0},
          {0, 20, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_TEXCOORD, 0},
          {0, 28, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_TEXCOORD, 1}},
         D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1)},
        {"blended: two weights and ubyte4 indices, a normal",
         {{0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_POSITION, 0},
          {0, 12, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_BLENDWEIGHT, 0},
          {0, 20, D3DDECLTYPE_UBYTE4, kDefault, D3DDECLUSAGE_BLENDINDICES, 0},
          {0, 24, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_NORMAL, 0}},
         D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL},
        {"a gap before the colour",
         {{0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_POSITION, 0},
          {0, 16, D3DDECLTYPE_D3DCOLOR, kDefault, D3DDECLUSAGE_COLOR, 0}},
         0},
        {"colour before the normal",
         {{0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_POSITION, 0},
          {0, 12, D3DDECLTYPE_D3DCOLOR, kDefault, D3DDECLUSAGE_COLOR, 0},
          {0, 16, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_NORMAL, 0}},
         0},
        {"a second stream",
         {{0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_POSITION, 0},
          {1, 0, D3DDECLTYPE_D3DCOLOR, kDefault, D3DDECLUSAGE_COLOR, 0}},
         0},
        {"a tangent", 
         {{0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_POSITION, 0},
          {0, 12, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_TANGENT, 0}},
         0},
        {"texture set 1 without set 0",
         {{0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_POSITION, 0},
          {0, 12, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_TEXCOORD, 1}},
         0},
        // A format needs a position (POSITION or POSITIONT).
        {"a colour alone", {{0, 0, D3DDECLTYPE_D3DCOLOR, kDefault, D3DDECLUSAGE_COLOR, 0}}, 0},
        {"a normal and a texture set",
         {{0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_NORMAL, 0},
          {0, 12, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_TEXCOORD, 0}},
         0},
    };
    // Each case gets its own declaration. It is bound, read through GetFVF, unbound and released,
    // so no case's state carries into the next.
    for (const auto& c : cases) {
        std::vector<D3DVERTEXELEMENT9> terminated = c.elements;
        // The cases omit the end marker, so it is appended here before creation.
        terminated.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
        IDirect3DVertexDeclaration9* declaration = nullptr;
        ASSERT_EQ(device_->CreateVertexDeclaration(terminated.data(), &declaration), D3D_OK) << c.name;
        // Setting a nonzero FVF first means a GetFVF that kept reporting the previous format would
        // fail every case expecting 0.
        device_->SetFVF(0x144);
        ASSERT_EQ(device_->SetVertexDeclaration(declaration), D3D_OK);
        // 0xDEAD is preset so that a GetFVF that writes nothing is caught, including in the cases
        // expecting 0.
        DWORD fvf = 0xDEAD;
        device_->GetFVF(&fvf);
        EXPECT_EQ(fvf, c.fvf) << c.name;
        device_->SetVertexDeclaration(nullptr);
        // Release returns 0 because the declaration was unbound on the line before and bindings
        // are not counted.
        EXPECT_EQ(declaration->Release(), 0u);
    }
}

TEST_F(DeviceStatesTest, StreamsAndIndicesRoundTrip) {
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    // A 280-byte buffer holds ten 28-byte vertices, the stride used below.
    ASSERT_EQ(device_->CreateVertexBuffer(280, 0, 0x144, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(60, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    // An offset of 56 is two 28-byte vertices in, on stream 1, not stream 0.
    ASSERT_EQ(device_->SetStreamSource(1, vertices, 56, 28), D3D_OK);
    ASSERT_EQ(device_->SetIndices(indices), D3D_OK);
    IDirect3DVertexBuffer9* readVertices = nullptr;
    UINT offset = 0, stride = 0;
    ASSERT_EQ(device_->GetStreamSource(1, &readVertices, &offset, &stride), D3D_OK);
    EXPECT_EQ(readVertices, vertices);
    EXPECT_EQ(offset, 56u);
    EXPECT_EQ(stride, 28u);
    readVertices->Release();
    IDirect3DIndexBuffer9* readIndices = nullptr;
    device_->GetIndices(&readIndices);
    EXPECT_EQ(readIndices, indices);
    readIndices->Release();
    // Stream 16 is past the sixteen streams. An offset of 281 starts past the end of the 280-byte
    // buffer.
    EXPECT_EQ(device_->SetStreamSource(16, vertices, 0, 28), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetStreamSource(0, vertices, 281, 28), D3DERR_INVALIDCALL);
    // A null buffer unbinds the stream and keeps its offset and stride.
    ASSERT_EQ(device_->SetStreamSource(1, nullptr, 0, 0), D3D_OK);
    // readVertices is preset to non-null so that a null read proves GetStreamSource wrote it.
    readVertices = vertices;
    ASSERT_EQ(device_->GetStreamSource(1, &readVertices, &offset, &stride), D3D_OK);
    EXPECT_EQ(readVertices, nullptr);
    EXPECT_EQ(offset, 56u);
    EXPECT_EQ(stride, 28u);
    device_->SetIndices(nullptr);
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
}

// The device's bindings keep what they bind alive without showing in the
// count Release returns: a buffer released by its only owner while bound
// answers 0, still draws and reads back, and goes when it is unbound.
TEST_F(DeviceStatesTest, BindingsKeepObjectsAliveWithoutCountingInRelease) {
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    // 48 bytes are three vertices of 16 bytes each: a 12-byte position and a 4-byte colour,
    // matching the stride of 16 below.
    ASSERT_EQ(device_->CreateVertexBuffer(3 * 16, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vertices, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    // Snapshot taken after both buffers exist, so the later drops count only their destruction.
    const UINT live = LiveResourceCount();
    ASSERT_EQ(device_->SetStreamSource(0, vertices, 0, 16), D3D_OK);
    ASSERT_EQ(device_->SetStreamSource(3, vertices, 0, 16), D3D_OK);  // bound twice
    ASSERT_EQ(device_->SetIndices(indices), D3D_OK);
    // AddRef returns 2: the caller's reference plus this one. The two stream bindings do not
    // count.
    EXPECT_EQ(vertices->AddRef(), 2u);
    EXPECT_EQ(vertices->Release(), 1u);
    // The count reaches 0 while the buffer is still bound; the unchanged live count below shows it
    // survived.
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
    EXPECT_EQ(LiveResourceCount(), live);

    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    // The draw reads three vertices and one triangle from buffers their creator has released; only
    // the bindings keep them alive.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    device_->EndScene();
    IDirect3DVertexBuffer9* read = nullptr;
    UINT offset = 0, stride = 0;
    ASSERT_EQ(device_->GetStreamSource(0, &read, &offset, &stride), D3D_OK);
    ASSERT_EQ(read, vertices);
    D3DVERTEXBUFFER_DESC desc{};
    EXPECT_EQ(read->GetDesc(&desc), D3D_OK);
    // A size of 48 confirms the pointer read back is the same buffer created above.
    EXPECT_EQ(desc.Size, 48u);
    EXPECT_EQ(read->Release(), 0u);

    device_->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(LiveResourceCount(), live);  // stream 3 still holds it
    device_->SetStreamSource(3, nullptr, 0, 0);
    // Only when stream 3 lets go does the vertex buffer go away.
    EXPECT_EQ(LiveResourceCount(), live - 1);
    device_->SetIndices(nullptr);
    // Unbinding the indices destroys the index buffer, the second object created after the
    // snapshot.
    EXPECT_EQ(LiveResourceCount(), live - 2);
    EXPECT_TRUE(OverReleases().empty());
}

// SetFVF(0) leaves the declaration bound; every format SetFVF takes, XYZB5
// included, gives GetVertexDeclaration a declaration to hand out.
TEST_F(DeviceStatesTest, SetFvfZeroKeepsTheDeclarationAndEveryFormatDescribesOne) {
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    ASSERT_EQ(device_->SetVertexDeclaration(declaration), D3D_OK);
    // FVF 0 is accepted but describes no format, so the bound declaration stays.
    EXPECT_EQ(device_->SetFVF(0), D3D_OK);
    IDirect3DVertexDeclaration9* read = nullptr;
    ASSERT_EQ(device_->GetVertexDeclaration(&read), D3D_OK);
    EXPECT_EQ(read, declaration);
    if (read) read->Release();
    DWORD fvf = 0;
    device_->GetFVF(&fvf);
    // GetFVF still reports the format the kept declaration expresses.
    EXPECT_EQ(fvf, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));

    // Counts exclude the end marker. D3DFVF_DIFFUSE alone yields a declaration here, although a
    // colour-only declaration gives FVF 0 in the test above: that check goes only from declaration
    // to FVF.
    const struct {
        DWORD fvf;
        UINT elements;  // without the end marker
    } formats[] = {
        {D3DFVF_XYZ, 1},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 3},
        {D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 4},
        {D3DFVF_XYZB4, 2},
        {D3DFVF_XYZB5, 3},
        {D3DFVF_XYZB5 | D3DFVF_LASTBETA_D3DCOLOR | D3DFVF_TEX2, 5},
        {D3DFVF_DIFFUSE, 1},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.fvf);
        // Each SetFVF makes a new declaration; it is released at the end of the iteration, so none
        // carries into the next format.
        ASSERT_EQ(device_->SetFVF(f.fvf), D3D_OK);
        read = nullptr;
        ASSERT_EQ(device_->GetVertexDeclaration(&read), D3D_OK);
        ASSERT_NE(read, nullptr);
        // Sized to fit any declaration. count starts at 0 and is expected to come back as the
        // element count plus the end marker.
        D3DVERTEXELEMENT9 described[MAXD3DDECLLENGTH + 1];
        UINT count = 0;
        ASSERT_EQ(read->GetDeclaration(described, &count), D3D_OK);
        EXPECT_EQ(count, f.elements + 1);
        EXPECT_EQ(read->Release(), 0u);
    }
    // XYZB5: four weights, then the fifth beta as float blend indices.
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZB5), D3D_OK);
    ASSERT_EQ(device_->GetVertexDeclaration(&read), D3D_OK);
    ASSERT_NE(read, nullptr);
    D3DVERTEXELEMENT9 described[4];
    UINT count = 4;
    ASSERT_EQ(read->GetDeclaration(described, &count), D3D_OK);
    const D3DVERTEXELEMENT9 expected[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
        {0, 28, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0}, D3DDECL_END()};
    EXPECT_EQ(std::memcmp(described, expected, sizeof expected), 0);
    EXPECT_EQ(read->Release(), 0u);
    EXPECT_EQ(declaration->Release(), 0u);
}

TEST_F(DeviceStatesTest, ShaderSlotsAndConstantsAreStored) {
    // dcl_position v0; mov oPos, v0
    const DWORD program[] = {D3DVS_VERSION(1, 1), D3DSIO_DCL, 0x80000000, 0x900F0000,
                             D3DSIO_MOV,          0xC00F0000, 0x90E40000, D3DVS_END()};
    IDirect3DVertexShader9* shader = nullptr;
    // The tokens encode the two instructions in the comment above and end with D3DVS_END.
    ASSERT_EQ(device_->CreateVertexShader(program, &shader), D3D_OK);
    UINT size = 0;
    ASSERT_EQ(shader->GetFunction(nullptr, &size), D3D_OK);
    // With a null buffer, GetFunction reports only the size: eight DWORDs, 32 bytes.
    EXPECT_EQ(size, sizeof program);
    ASSERT_EQ(device_->SetVertexShader(shader), D3D_OK);
    IDirect3DVertexShader9* read = nullptr;
    device_->GetVertexShader(&read);
    EXPECT_EQ(read, shader);
    // GetVertexShader adds a reference, released here so the final Release can return 0.
    read->Release();
    DWORD tooNew[std::size(program)];
    std::copy(std::begin(program), std::end(program), tooNew);
    // Only the version token changes, to vs_3_0, and the test expects that shader to be refused.
    tooNew[0] = D3DVS_VERSION(3, 0);
    IDirect3DVertexShader9* refused = nullptr;
    EXPECT_EQ(device_->CreateVertexShader(tooNew, &refused), D3DERR_INVALIDCALL);

    const float constants[8] = {1, 0, 0, 765.01f, 1, 2, 3, 4};
    ASSERT_EQ(device_->SetVertexShaderConstantF(0, constants, 2), D3D_OK);
    float readBack[8] = {};
    ASSERT_EQ(device_->GetVertexShaderConstantF(0, readBack, 2), D3D_OK);
    EXPECT_EQ(std::memcmp(readBack, constants, sizeof constants), 0);
    // Two registers starting at 255 run past the last register and are refused, unlike the same
    // pair at 0.
    EXPECT_EQ(device_->SetVertexShaderConstantF(255, constants, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetVertexShaderConstantF(0, nullptr, 1), D3DERR_INVALIDCALL);
    device_->SetVertexShader(nullptr);
    EXPECT_EQ(shader->Release(), 0u);
}

TEST_F(DeviceStatesTest, SoftwareVertexProcessingSwitchesOnlyOnMixedDevices) {
    // The fixture's default device starts in hardware vertex processing and lets the mode switch.
    EXPECT_FALSE(device_->GetSoftwareVertexProcessing());
    ASSERT_EQ(device_->SetSoftwareVertexProcessing(TRUE), D3D_OK);
    EXPECT_TRUE(device_->GetSoftwareVertexProcessing());
    device_->Release();
    // CreateDevice fills device_ again, so the first device is released and the pointer cleared
    // beforehand.
    device_ = nullptr;
    CreateDevice(WindowedParameters(), D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    EXPECT_TRUE(device_->GetSoftwareVertexProcessing());
    // A device created for software vertex processing cannot switch to hardware, and the mode
    // stays TRUE.
    EXPECT_EQ(device_->SetSoftwareVertexProcessing(FALSE), D3DERR_INVALIDCALL);
    EXPECT_TRUE(device_->GetSoftwareVertexProcessing());
}

TEST_F(DeviceStatesTest, GammaRampRoundTripsAndStartsAsIdentity) {
    D3DGAMMARAMP ramp;
    device_->GetGammaRamp(0, &ramp);
    EXPECT_EQ(ramp.red[0], 0);
    // The default ramp is the identity: entry i holds i * 257, so 128 gives 32896 and 255 gives
    // 65535.
    EXPECT_EQ(ramp.green[128], 128 * 257);
    EXPECT_EQ(ramp.blue[255], 65535);
    for (int i = 0; i < 256; ++i) {
        // Red is clamped at 65535: i = 200 gives 71200, which stores as 65535. Green peaks at 156
        // * 255 = 39780, which still fits a WORD.
        ramp.red[i] = static_cast<WORD>(std::min(65535, 356 * i));
        ramp.green[i] = static_cast<WORD>(156 * i);
        ramp.blue[i] = static_cast<WORD>(i * 256);
    }
    device_->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
    D3DGAMMARAMP read;
    device_->GetGammaRamp(0, &read);
    EXPECT_EQ(std::memcmp(&read, &ramp, sizeof ramp), 0);
    device_->SetGammaRamp(0, D3DSGR_CALIBRATE, nullptr);  // ignored
    device_->GetGammaRamp(0, &read);
    // 65535 at entry 200 is the clamped red value, so the call with a null ramp left the stored
    // ramp unchanged.
    EXPECT_EQ(read.red[200], 65535);
}

TEST_F(DeviceStatesTest, ScissorClipPlanesAndDialogMode) {
    const RECT scissor{1, 2, 30, 40};
    ASSERT_EQ(device_->SetScissorRect(&scissor), D3D_OK);
    RECT read{};
    device_->GetScissorRect(&read);
    EXPECT_EQ(read.right, 30);
    const float plane[4] = {1, 2, 3, 4};
    // Plane 5 is accepted and plane 6 refused, so the valid indices run from 0 to 5.
    ASSERT_EQ(device_->SetClipPlane(5, plane), D3D_OK);
    float readPlane[4] = {};
    device_->GetClipPlane(5, readPlane);
    EXPECT_EQ(readPlane[3], 4.0f);
    EXPECT_EQ(device_->SetClipPlane(6, plane), D3DERR_INVALIDCALL);
    // Both modes return D3D_OK on this device.
    EXPECT_EQ(device_->SetDialogBoxMode(TRUE), D3D_OK);
    EXPECT_EQ(device_->SetDialogBoxMode(FALSE), D3D_OK);
}

}  // namespace
