// The 3D workload of the scene subsystems on the software device: a lit,
// textured, depth-tested mesh of 20,000 ten-pixel triangles at 800 x 600,
// and a 2,000-vertex four-weight skinned mesh through each skinning path
// (the four-weight shader, indexed blending, blending, software processing).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <d3d9.h>
#include <d3dx9.h>

#include "d3d9/Control.h"
#include "d3d9/raster/vertex/VertexProcessing.h"
#include "tests/support/SkinningContract.h"
#include "tests/support/WindowedDevice.h"
#include "win32/Control.h"

namespace {

constexpr UINT kWidth = 800, kHeight = 600;
// 100 quads a side gives 101 x 101 = 10,201 vertices and 100 x 100 x 2 = 20,000 triangles, and the
// largest index, 10,200, still fits the 16-bit index buffer.
constexpr int kGrid = 100;  // quads a side: 20,000 triangles
// Bone indices are taken modulo this count, so each is 0 to 29, below the blend-index cap of 37
// that RunSkinned gives the adapter.
constexpr int kBones = 30;
constexpr int kSkinVertices = 2000;

// Per-iteration counts as rates, and per-item times (their inverse).
benchmark::Counter PerSecond(double items) {
    // The counter's value is multiplied by the iteration count and divided by the elapsed time:
    // 20,000 triangles over 100 iterations in 0.5 s reads as 4,000,000 triangles/s.
    return benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate);
}
benchmark::Counter Each(double items) {
    // With kInvert the same rate is flipped into seconds per item: 10,201 vertices over 100
    // iterations in 0.5 s reads as about 4.9e-7 s/vertex.
    return benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A window and a windowed 800 x 600 device with depth on a machine whose
// caps `adjust` changes.
class BenchDevice {
public:
    // The control resets run first so each benchmark starts from fresh state, and `adjust` edits
    // the caps before SetAdapters so the device created below sees them. If creation fails,
    // `device` stays null and callers must check it; otherwise one scene is opened for the
    // object's whole life.
    explicit BenchDevice(DWORD flags, const std::function<void(D3DCAPS9&)>& adjust = nullptr) {
        lumiva::win32::ResetForTests();
        lumiva::d3d9::ResetForTests();
        lumiva::d3d9::AdapterConfig adapter = lumiva::d3d9::DefaultAdapter();
        if (adjust) adjust(adapter.halCaps);
        lumiva::d3d9::SetAdapters({adapter});
        window_ = CreateWindowExA(0, "LumivaBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, nullptr, nullptr);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = WindowedTestParametersWithDepth(window_, kWidth, kHeight);
        if (d3d_ && d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_, flags, &pp, &device) == D3D_OK)
            device->BeginScene();
    }
    // Teardown runs in reverse: the buffers go before the device that made them, the scene is
    // ended before the device is released, and the window goes last.
    ~BenchDevice() {
        for (IUnknown* object : owned_) object->Release();
        if (device) {
            device->EndScene();
            device->Release();
        }
        if (d3d_) d3d_->Release();
        DestroyWindow(window_);
    }

    // The buffer is created in the managed pool and filled with one whole-buffer lock (offset and
    // size 0). It is kept in `owned_`, so callers must not release it themselves.
    template <class Vertex>
    IDirect3DVertexBuffer9* Buffer(const std::vector<Vertex>& vertices, DWORD usage = 0) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        // Byte size for a vertex vector; for the lit mesh that is 10,201 x 32 = 326,432 bytes.
        const UINT bytes = UINT(vertices.size() * sizeof(Vertex));
        device->CreateVertexBuffer(bytes, usage, 0, D3DPOOL_MANAGED, &buffer, nullptr);
        void* p = nullptr;
        buffer->Lock(0, 0, &p, 0);
        std::memcpy(p, vertices.data(), bytes);
        buffer->Unlock();
        owned_.push_back(buffer);
        return buffer;
    }

    // As Buffer, for 16-bit indices; the lit mesh's 60,000 indices take 120,000 bytes.
    IDirect3DIndexBuffer9* Indices(const std::vector<WORD>& indices) {
        IDirect3DIndexBuffer9* buffer = nullptr;
        const UINT bytes = UINT(indices.size() * sizeof(WORD));
        device->CreateIndexBuffer(bytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer, nullptr);
        void* p = nullptr;
        buffer->Lock(0, 0, &p, 0);
        std::memcpy(p, indices.data(), bytes);
        buffer->Unlock();
        owned_.push_back(buffer);
        return buffer;
    }

    // Null when device creation failed.
    IDirect3DDevice9* device = nullptr;

private:
    HWND window_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    // Released by the destructor before the device.
    std::vector<IUnknown*> owned_;
};

// --- The lit mesh ---

struct MeshVertex {
    // The field order matches kMeshFvf: position, normal, then one 2D texture coordinate, for 32
    // bytes a vertex.
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kMeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// A slightly tilted, bumpy sheet at depth 10 that covers 447 x 447 pixels:
// quads of 4.47 pixels, so triangles of 10.
struct LitMesh {
    std::vector<MeshVertex> vertices;
    std::vector<WORD> indices;
    LitMesh() {
        // The side of the square sheet in world units; x and y run from minus half of it to plus
        // half, centred on the eye's axis.
        const float extent = 447.0f / 400.0f * 10.0f;
        for (int j = 0; j <= kGrid; ++j)
            for (int i = 0; i <= kGrid; ++i) {
                // s and t run from 0 to 1 across the grid, and the coordinates s * 4 and t * 4
                // repeat the checker four times each way.
                const float s = float(i) / kGrid, t = float(j) / kGrid;
                const float x = (s - 0.5f) * extent, y = (0.5f - t) * extent;
                // The sine and cosine bend the normals so the lighting varies over the sheet; z =
                // -1 keeps each normal facing the eye, which looks along +z from the origin.
                D3DXVECTOR3 n(0.3f * std::sin(s * 20.0f), 0.3f * std::cos(t * 17.0f), -1.0f);
                D3DXVec3Normalize(&n, &n);
                // The depth 10 + 0.2y tilts the sheet, so the top lies farther away than the
                // bottom, and all of it stays between the near plane 1 and the far plane 100.
                vertices.push_back(MeshVertex{x, y, 10.0f + 0.2f * y, n.x, n.y, n.z, s * 4.0f, t * 4.0f});
            }
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                // Row-major grid with kGrid + 1 vertices a row: for j = 0, i = 0 the corners are a
                // = 0, b = 1, c = 101, d = 102.
                const WORD a = WORD(j * (kGrid + 1) + i), b = WORD(a + 1), c = WORD(a + kGrid + 1), d = WORD(c + 1);
                // Both triangles wind clockwise on screen (top-left, top-right, bottom-left, then
                // bottom-left, top-right, bottom-right), so D3DCULL_CW rejects every one of them.
                indices.insert(indices.end(), {a, b, c, c, b, d});
            }
    }
};

// Lighting, the texture and the transforms of the lit mesh on a device.
void SetLitMeshStates(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
    // No view or world transform is set, so the defaults put the eye at the origin looking along
    // +z.
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, float(kWidth) / float(kHeight), 1.0f, 100.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1.0f, 0.9f, 0.8f, 0.0f};
    // The light travels along +z into the scene, so it falls on the sheet's -z-facing normals.
    light.Direction = D3DVECTOR{0.3f, -0.5f, 1.0f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATERIAL9 material{};
    // The material's ambient term picks up the 0x303030 ambient render state set below, so faces
    // the light misses are not black.
    material.Diffuse = material.Ambient = D3DCOLORVALUE{0.9f, 0.9f, 0.9f, 1.0f};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // Culling is off so both windings draw; RunLitMesh turns it on afterwards for the culled run.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // The texture colour (the stage's default first argument) is multiplied by the lit vertex
    // colour.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

// A 64 x 64 checker of 8-pixel cells; the caller owns the texture and must release it.
IDirect3DTexture9* CheckerTexture(IDirect3DDevice9* device) {
    IDirect3DTexture9* texture = nullptr;
    device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Cell parity picks the colour: x = 8, y = 0 gives (1 + 0) % 2 = 1 and the first
            // colour, while x = 0, y = 0 gives the second.
            const D3DCOLOR c = ((x / 8 + y / 8) % 2) ? 0xFFE0C080 : 0xFF406080;
            // Each row starts at the locked Pitch, which can be wider than 64 x 4 bytes.
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &c, 4);
        }
    texture->UnlockRect(0);
    return texture;
}

// The whole mesh drawn with depth, one frame an iteration (cleared first).
// With culling on, every vertex is processed and every triangle dropped
// before its pixels.
void RunLitMesh(benchmark::State& state, bool culled) {
    BenchDevice bench(D3DCREATE_MIXED_VERTEXPROCESSING);
    IDirect3DDevice9* device = bench.device;
    // The device is null if creation failed, so the run stops here.
    if (!device) return state.SkipWithError("no device");
    const LitMesh mesh;
    IDirect3DTexture9* texture = CheckerTexture(device);
    SetLitMeshStates(device, texture);
    if (culled) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetFVF(kMeshFvf);
    device->SetStreamSource(0, bench.Buffer(mesh.vertices), 0, sizeof(MeshVertex));
    device->SetIndices(bench.Indices(mesh.indices));
    for (auto _ : state) {
        // A culled frame writes no pixels, so it skips the clear, and its time is the vertex work
        // and culling only.
        if (!culled) device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        // All 10,201 vertices from index 0, with 60,000 / 3 = 20,000 triangles.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(mesh.vertices.size()), 0,
                                     UINT(mesh.indices.size() / 3));
    }
    // The texture is unbound before it is released; the buffers and the device go when `bench` is
    // destroyed.
    device->SetTexture(0, nullptr);
    texture->Release();
    state.counters["triangles/s"] = PerSecond(double(mesh.indices.size() / 3));
    state.counters["s/vertex"] = Each(double(mesh.vertices.size()));
}

void BM_LitMesh20000Triangles(benchmark::State& state) { RunLitMesh(state, false); }
void BM_LitMeshAllCulled(benchmark::State& state) { RunLitMesh(state, true); }

// The vertex stage alone on the lit mesh's vertices: fetch, transform,
// directional light, texture coordinates.
void BM_LitVertexStage(benchmark::State& state) {
    // No device is used: the raster state and draw command are filled by hand, so only the vertex
    // code is timed.
    const LitMesh mesh;
    raster::StateBlock states;
    raster::SetDefaultStates(states);
    D3DXMATRIX projection;
    // 4 / 3 is the same aspect as 800 / 600 on the device path.
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 4.0f / 3.0f, 1.0f, 100.0f);
    std::memcpy(states.projection.m, projection.m, sizeof projection.m);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1.0f, 0.9f, 0.8f, 0.0f};
    light.Direction = D3DVECTOR{0.3f, -0.5f, 1.0f};
    // A pointer to a local, which stays valid because the loop finishes inside this function.
    states.lights = &light;
    states.lightCount = 1;
    states.material.Diffuse = D3DCOLORVALUE{0.9f, 0.9f, 0.9f, 1.0f};
    states.render[D3DRS_AMBIENT] = 0xFF303030;
    raster::DrawCommand draw;
    draw.streams[0] = raster::StreamView{reinterpret_cast<const uint8_t*>(mesh.vertices.data()),
                                         mesh.vertices.size() * sizeof(MeshVertex), sizeof(MeshVertex)};
    draw.fvf = kMeshFvf;
    draw.states = &states;
    raster::VertexSetup setup;
    raster::ClipVertex out;
    for (auto _ : state) {
        // The setup is rebuilt each iteration, so its cost is counted with the vertices.
        raster::BuildVertexSetup(draw, 1, setup);
        // Every vertex goes into the one `out`, and DoNotOptimize keeps its last value live.
        for (uint32_t v = 0; v < mesh.vertices.size(); ++v) raster::ProcessVertex(setup, v, out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["s/vertex"] = Each(double(mesh.vertices.size()));
}

// --- The skinned mesh ---

using SkinVertex = skinning_contract::Vertex;  // the shader's and indexed blending's layout
// With D3DVBF_3WEIGHTS the fixed function gives world matrix 3 the weight 1 minus the sum of the
// three, here 1 - 0.9 = 0.1.
struct BlendVertex {  // blending by world matrices 0 to 3
    float x, y, z;
    float weights[3];
    float u, v;
};

// Rotation then translation: b = 7 turns 1.4 rad about (1, 2, 2), then moves by (0, 0.2, 0).
D3DXMATRIX Bone(int b) {
    D3DXMATRIX turn, move;
    const D3DXVECTOR3 axis(1.0f, float(b % 5), 2.0f);
    D3DXMatrixRotationAxis(&turn, &axis, 0.2f * float(b));
    D3DXMatrixTranslation(&move, float(b % 7) * 0.1f, float(b % 3) * 0.2f, 0.0f);
    return turn * move;
}

// Every vertex lands behind the eye: the draw processes each and draws none.
D3DXMATRIX SkinView() {
    D3DXMATRIX view;
    // Everything is pushed 100 units toward -z, and the vertices start with z between 0 and 2, so
    // after the small bone moves they all land well behind the near plane.
    D3DXMatrixTranslation(&view, 0.0f, 0.0f, -100.0f);
    return view;
}

struct SkinnedMesh {
    std::vector<SkinVertex> skin;
    std::vector<BlendVertex> blend;
    SkinnedMesh() {
        // a runs from 0 to 19.99.
        for (int i = 0; i < kSkinVertices; ++i) {
            const float a = float(i) * 0.01f;
            const float w[3] = {0.4f, 0.3f, 0.2f};
            // Four bone indices spread by the multipliers 1, 7, 13 and 29: i = 5 gives 5, 5, 5,
            // 25.
            skin.push_back(SkinVertex{std::sin(a), std::cos(a * 1.3f), a * 0.1f, {w[0], w[1], w[2]},
                                      {BYTE(i % kBones), BYTE((i * 7) % kBones), BYTE((i * 13) % kBones),
                                       BYTE((i * 29) % kBones)},
                                      a, 1 - a});
            // The same position, weights and texture coordinates without indices, so blending uses
            // world matrices 0 to 3.
            blend.push_back(BlendVertex{std::sin(a), std::cos(a * 1.3f), a * 0.1f, {w[0], w[1], w[2]}, a, 1 - a});
        }
    }
};

enum class SkinPath { kShader, kIndexed, kBlended, kSoftware };

// The shader and declaration are added to `made`, and the caller releases them after the draws;
// the vertex buffer belongs to `bench`.
void SetShaderPath(BenchDevice& bench, const SkinnedMesh& mesh, std::vector<IUnknown*>& made) {
    IDirect3DDevice9* device = bench.device;
    IDirect3DVertexShader9* shader = nullptr;
    device->CreateVertexShader(skinning_contract::Tokens(4).data(), &shader);
    IDirect3DVertexDeclaration9* declaration = nullptr;
    device->CreateVertexDeclaration(skinning_contract::kElements, &declaration);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 4.0f / 3.0f, 1.0f, 1000.0f);
    D3DXMATRIX bones[kBones];
    for (int b = 0; b < kBones; ++b) bones[b] = Bone(b);
    const std::vector<float> constants = skinning_contract::Constants(SkinView() * projection, bones, kBones);
    // The count is in four-float registers, so it is the number of floats / 4.
    device->SetVertexShaderConstantF(0, constants.data(), UINT(constants.size() / 4));
    device->SetVertexDeclaration(declaration);
    device->SetVertexShader(shader);
    device->SetStreamSource(0, bench.Buffer(mesh.skin), 0, sizeof(SkinVertex));
    made.push_back(shader);
    made.push_back(declaration);
}

// Sets the view, projection and all 30 world matrices; only the indexed path reaches past world
// matrix 3.
void SetBlendPath(BenchDevice& bench, const SkinnedMesh& mesh, SkinPath path) {
    IDirect3DDevice9* device = bench.device;
    D3DXMATRIX projection, view = SkinView();
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 4.0f / 3.0f, 1.0f, 1000.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    for (int b = 0; b < kBones; ++b) {
        const D3DXMATRIX bone = Bone(b);
        device->SetTransform(D3DTS_WORLDMATRIX(b), &bone);
    }
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_3WEIGHTS);
    if (path == SkinPath::kIndexed) {
        device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
        // The skin layout: three float weights, then four byte bone indices as the last beta.
        device->SetFVF(D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_TEX1);
        device->SetStreamSource(0, bench.Buffer(mesh.skin), 0, sizeof(SkinVertex));
        return;
    }
    const bool software = path == SkinPath::kSoftware;
    // The blended path sets this to false and the software path to true, so the two differ only in
    // where the vertices are processed.
    device->SetSoftwareVertexProcessing(software);
    device->SetFVF(D3DFVF_XYZB3 | D3DFVF_TEX1);
    // Software processing uses a buffer created with D3DUSAGE_SOFTWAREPROCESSING.
    device->SetStreamSource(0, bench.Buffer(mesh.blend, software ? D3DUSAGE_SOFTWAREPROCESSING : 0), 0,
                            sizeof(BlendVertex));
}

// Every vertex of the skinned mesh through one path, as points that land
// behind the eye: the time is the vertex stage's and the draw's own.
void RunSkinned(benchmark::State& state, SkinPath path) {
    // A mixed device whose hardware blends with indices up to 37.
    BenchDevice bench(D3DCREATE_MIXED_VERTEXPROCESSING, [](D3DCAPS9& caps) { caps.MaxVertexBlendMatrixIndex = 37; });
    // Skips the run if device creation failed.
    if (!bench.device) return state.SkipWithError("no device");
    const SkinnedMesh mesh;
    std::vector<IUnknown*> made;
    if (path == SkinPath::kShader) SetShaderPath(bench, mesh, made);
    else SetBlendPath(bench, mesh, path);
    for (auto _ : state) {
        // 2,000 points, one for each vertex; a refused draw ends the run with an error.
        if (bench.device->DrawPrimitive(D3DPT_POINTLIST, 0, kSkinVertices) != D3D_OK)
            return state.SkipWithError("draw refused");
    }
    // Unbinding before the release below; on the blend paths both are already null.
    bench.device->SetVertexShader(nullptr);
    bench.device->SetVertexDeclaration(nullptr);
    for (IUnknown* object : made) object->Release();
    state.counters["s/vertex"] = Each(kSkinVertices);
}

// The shader's vertex stage alone, batch by batch as a draw runs it: input
// fetch, the program, outputs.
void BM_SkinnedShaderVertexStage(benchmark::State& state) {
    const SkinnedMesh mesh;
    const std::vector<DWORD> tokens = skinning_contract::Tokens(4);
    raster::VertexProgram program;
    size_t length = 0;
    raster::DecodeVertexProgram(tokens.data(), tokens.size(), program, length);
    // 96 registers of four floats, all 0.5 except the one set next.
    std::vector<float> constants(96 * 4, 0.5f);
    constants[3] = 765.01f;
    const std::vector<raster::VertexElement> elements = skinning_contract::RasterElements();
    raster::StateBlock states;
    raster::SetDefaultStates(states);
    raster::DrawCommand draw;
    draw.streams[0] = raster::StreamView{reinterpret_cast<const uint8_t*>(mesh.skin.data()),
                                         mesh.skin.size() * sizeof(SkinVertex), sizeof(SkinVertex)};
    draw.declaration = elements.data();
    draw.states = &states;
    draw.vertexProgram = &program;
    draw.shaderConstants = reinterpret_cast<const float(*)[4]>(constants.data());
    // Matches the 96 registers in `constants`.
    draw.shaderConstantCount = 96;
    raster::VertexSetup setup;
    raster::ClipVertex out[raster::kVertexBatch];
    raster::ClipVertex* targets[raster::kVertexBatch];
    // Each batch slot writes into its own entry of `out`.
    for (int i = 0; i < raster::kVertexBatch; ++i) targets[i] = &out[i];
    uint32_t numbers[raster::kVertexBatch];
    bool ok[raster::kVertexBatch];
    for (auto _ : state) {
        raster::BuildVertexSetup(draw, 1, setup);
        for (uint32_t v = 0; v < mesh.skin.size(); v += raster::kVertexBatch) {
            // Vertex numbers v to v + kVertexBatch - 1, in the order a draw would run them.
            for (int i = 0; i < raster::kVertexBatch; ++i) numbers[i] = v + uint32_t(i);
            raster::ProcessVertices(setup, numbers, raster::kVertexBatch, targets, ok);
        }
        benchmark::DoNotOptimize(out);
    }
    state.counters["s/vertex"] = Each(double(mesh.skin.size()));
}

void BM_SkinnedShader(benchmark::State& state) { RunSkinned(state, SkinPath::kShader); }
void BM_SkinnedIndexedBlending(benchmark::State& state) { RunSkinned(state, SkinPath::kIndexed); }
void BM_SkinnedBlending(benchmark::State& state) { RunSkinned(state, SkinPath::kBlended); }
void BM_SkinnedSoftware(benchmark::State& state) { RunSkinned(state, SkinPath::kSoftware); }

}  // namespace

// Frames take milliseconds; the vertex-stage and skinning rows below are reported in microseconds.
BENCHMARK(BM_LitMesh20000Triangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LitMeshAllCulled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LitVertexStage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinnedShaderVertexStage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinnedShader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinnedIndexedBlending)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinnedBlending)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinnedSoftware)->Unit(benchmark::kMicrosecond);
