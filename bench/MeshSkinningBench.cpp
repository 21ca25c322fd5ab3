// A 30-bone, 2,000-vertex mesh with four influences a vertex through
// KMesh::Render in each skinning mode: the shaders, indexed blending,
// blending, and blending of two matrices with a software pass. With
// "no raster" the time per draw is the module's own cost (counted per
// bone); with pixels it is counted per vertex. The draws go without a
// material set, so the texture manager of the other benchmarks stays out.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <cstdlib>
#include <string>

#include "BenchScratch.h"
#include "ByteWriter.h"
#include "MeshFileWriter.h"
#include "lumiva/basrel/DataRoot.h"
#include "lumiva/basrel/DebugLog.h"
#include "d3d9/Control.h"
#include "scene/KMesh.h"
#include "shellcore/D3DDevice.h"

namespace {

constexpr uint32_t kBones = 30;
constexpr uint32_t kColumns = 49, kRows = 39;  // 2,000 vertices
// A grid of 49 by 39 cells has 50 × 40 corner vertices.
constexpr uint32_t kVertices = (kColumns + 1) * (kRows + 1);
// Both the window and the back buffer are 256 × 256.
constexpr UINT kTargetSize = 256;
// The module path that Load reads. WriteMeshFile writes the same file under the scratch folder,
// with slashes.
constexpr const char* kMeshPath = "\\bench\\skin4.mesh";

// The caps written into the adapter before the device is created, and the skinning mode the loaded
// mesh must then report. Any other mode aborts.
struct ModeCaps {
    DWORD vertexShader;
    DWORD shaderConstants;
    DWORD blendMatrixIndex;
    DWORD blendMatrices;
    DWORD expectedMode;
};
// kSoftwarePass differs from kBlended only in allowing two blend matrices instead of four, and
// both expect mode 0.
constexpr ModeCaps kShaders{D3DVS_VERSION(1, 1), 96, 0, 4, 2};
constexpr ModeCaps kIndexed{0, 0, 12, 4, 1};
constexpr ModeCaps kBlended{0, 0, 0, 4, 0};
constexpr ModeCaps kSoftwarePass{0, 0, 0, 2, 0};

void WriteMeshFile() {
    // Each benchmark builds its own SkinScene, but the static writes the file only once a process.
    // A failed write is remembered, so every later call aborts too.
    static const bool written = [] {
        meshfile::File file;
        // Four influences a vertex over kBones bones.
        file.blocks = {meshfile::BlendedSkinBlock(meshfile::GridBlock(kColumns, kRows), kBones, 4)};
        return WriteFileBytes(BenchScratchFolder() + "/bench/skin4.mesh", meshfile::Write(file));
    }();
    if (!written) std::abort();
}

// A mixed-processing device on a machine with the mode's caps, the device
// wrapper as the shell leaves it, and the mesh built and posed, looked at
// from above inside a scene.
class SkinScene {
public:
    // The order matters. The adapter caps are set before CreateDevice, so the device reports them.
    // The caps and device go into g_D3DDevice before the skinning shaders are made. SetDevice
    // comes before Load, and Pose after it, since the bones come from the file. BeginScene is
    // last, so the timed draws run inside an open scene.
    SkinScene(const ModeCaps& caps, bool raster) {
        basrel::SetDebugLogToFile(false);
        g_SetRootPath(BenchScratchFolder().c_str());
        WriteMeshFile();
        lumiva::d3d9::AdapterConfig adapter = lumiva::d3d9::DefaultAdapter();
        adapter.halCaps.VertexShaderVersion = caps.vertexShader;
        adapter.halCaps.MaxVertexShaderConst = caps.shaderConstants;
        adapter.halCaps.MaxVertexBlendMatrixIndex = caps.blendMatrixIndex;
        adapter.halCaps.MaxVertexBlendMatrices = caps.blendMatrices;
        lumiva::d3d9::SetAdapters({adapter});
        lumiva::d3d9::SetNoRaster(!raster);
        CreateDevice();
        device->GetDeviceCaps(&g_D3DDevice.caps);
        g_D3DDevice.device = device;
        g_D3DDevice.behaviorFlags = D3DCREATE_MULTITHREADED | D3DCREATE_MIXED_VERTEXPROCESSING;
        g_D3DDevice.CreateSkinningShaders();
        mesh.SetDevice(device);
        // A mode other than the expected one would time a path the benchmark's name does not say,
        // so it aborts.
        if (mesh.Load(kMeshPath) != 0 || mesh.skinningMode != caps.expectedMode) std::abort();
        Pose();
        UseCamera();
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->BeginScene();
    }
    // Puts every global back: skinning shaders released, g_D3DDevice's device cleared, bindings
    // cleared, the default adapter restored and raster turned on. The next benchmark's SkinScene
    // then starts from the same state.
    ~SkinScene() {
        device->EndScene();
        mesh.Clear();
        g_D3DDevice.ReleaseSkinningShaders();
        g_D3DDevice.device = nullptr;
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetVertexDeclaration(nullptr);
        device->Release();
        d3d->Release();
        DestroyWindow(window);
        lumiva::d3d9::SetAdapters({lumiva::d3d9::DefaultAdapter()});
        lumiva::d3d9::SetNoRaster(false);
    }

    KMesh mesh;

private:
    void CreateDevice() {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        window = CreateWindowExA(0, "SkinBench", "SkinBench", WS_POPUP, 0, 0, kTargetSize, kTargetSize, nullptr,
                                 nullptr, nullptr, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = pp.BackBufferHeight = kTargetSize;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &device))
            std::abort();
    }
    // Every bone turned a little about y from its bind pose.
    void Pose() {
        // The current matrix is the inverse of the bone's offset times a turn of 0.01 × b radians,
        // so bone 29 turns 0.29 rad.
        for (uint32_t b = 0; b < kBones; ++b) {
            KMeshBone& bone = mesh.bones[b];
            D3DXMATRIX bind, turn;
            D3DXMatrixInverse(&bind, nullptr, &bone.offsetMatrix);
            D3DXMatrixRotationY(&turn, 0.01f * float(b));
            bone.currentMatrix = bind * turn;
        }
    }
    // The eye sits 10 above (24.5, 0, 19.5) and looks straight down with +z as up. The
    // orthographic view is 53 units across, 4 more than kColumns, and its near and far planes of 1
    // and 20 enclose the point it looks at.
    void UseCamera() {
        D3DXMATRIX world, view, projection;
        D3DXMatrixIdentity(&world);
        const D3DXVECTOR3 eye(kColumns / 2.0f, 10.0f, kRows / 2.0f), at(kColumns / 2.0f, 0.0f, kRows / 2.0f),
            up(0.0f, 0.0f, 1.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixOrthoLH(&projection, kColumns + 4.0f, kColumns + 4.0f, 1.0f, 20.0f);
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HWND window = nullptr;
};

// Seconds per item, shown scaled.
benchmark::Counter PerItem(benchmark::State& state, uint32_t items) {
    return benchmark::Counter(double(state.iterations()) * items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The scene is built and torn down outside the timed loop, once for each call of the benchmark
// function.
void RenderSkinned(benchmark::State& state, const ModeCaps& caps, bool raster) {
    SkinScene scene(caps, raster);
    for (auto _ : state)
        if (scene.mesh.Render(nullptr, 1.0f, nullptr, 0)) state.SkipWithError("render failed");
    // With pixels the cost is counted per vertex (2,000), without them per bone (30).
    if (raster)
        state.counters["per_vertex"] = PerItem(state, kVertices);
    else
        state.counters["per_bone"] = PerItem(state, kBones);
    // Reported as a plain value, not divided by time.
    state.counters["combinations"] = double(scene.mesh.combinationCount);
}

// Four modes, each without and with raster: eight benchmarks.
void BM_SkinnedShadersNoRaster(benchmark::State& state) { RenderSkinned(state, kShaders, false); }
void BM_SkinnedIndexedNoRaster(benchmark::State& state) { RenderSkinned(state, kIndexed, false); }
void BM_SkinnedBlendedNoRaster(benchmark::State& state) { RenderSkinned(state, kBlended, false); }
void BM_SkinnedSoftwarePassNoRaster(benchmark::State& state) { RenderSkinned(state, kSoftwarePass, false); }
void BM_SkinnedShadersPixels(benchmark::State& state) { RenderSkinned(state, kShaders, true); }
void BM_SkinnedIndexedPixels(benchmark::State& state) { RenderSkinned(state, kIndexed, true); }
void BM_SkinnedBlendedPixels(benchmark::State& state) { RenderSkinned(state, kBlended, true); }
void BM_SkinnedSoftwarePassPixels(benchmark::State& state) { RenderSkinned(state, kSoftwarePass, true); }
BENCHMARK(BM_SkinnedShadersNoRaster);
BENCHMARK(BM_SkinnedIndexedNoRaster);
BENCHMARK(BM_SkinnedBlendedNoRaster);
BENCHMARK(BM_SkinnedSoftwarePassNoRaster);
BENCHMARK(BM_SkinnedShadersPixels);
BENCHMARK(BM_SkinnedIndexedPixels);
BENCHMARK(BM_SkinnedBlendedPixels);
BENCHMARK(BM_SkinnedSoftwarePassPixels);

}  // namespace
