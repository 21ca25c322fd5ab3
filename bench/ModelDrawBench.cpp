// Model records through DrawPrimitives: 200 handles sharing one plain mesh
// (2 subsets, 500 triangles) with its material and a playing animation,
// one type-12 call per iteration: us per model with the device's "no
// raster" switch on (the module's own cost) and off (with pixels).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <d3d9.h>

#include "AnimationFileWriter.h"
#include "BenchShell.h"
#include "ByteWriter.h"
#include "DxtBlocks.h"
#include "MaterialFileWriter.h"
#include "MeshFileWriter.h"
#include "SprWriter.h"
#include "basrel/BasrelReset.h"
#include "lumiva/basrel/DataRoot.h"
#include "lumiva/basrel/DebugLog.h"
#include "lumiva/basrel/HostGlobals.h"
#include "d3d9/Control.h"
#include "lumiva/PrimitiveRecords.h"
#include "scene/KModelProxy.h"
#include "shellcore/D3DShellStartup.h"
#include "shell/KDrawShell.h"
#include "shell/ModuleExports.h"
#include "shellcore/ShellGlobals.h"
#include "win32/Control.h"

namespace {

// The number of model handles, and the number of records each timed DrawPrimitives call passes, so
// every iteration counts as 200 models in the rate below.
constexpr int kModels = 200;

// Aborts the whole process when a file cannot be written, so no benchmark runs on a half-written
// data root.
void WriteOrDie(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (!WriteFileBytes(path, bytes)) std::abort();
}

// Writes the scene's data under root/bench: one mesh, a material of two records, a 4x4 DXT5
// texture and a one-track animation.
void WriteModelFiles(const std::string& root) {
    std::filesystem::create_directories(root + "/bench/texture");
    meshfile::File mesh;
    mesh.blocks = {meshfile::GridBlock(25, 10, 2)};  // 500 triangles
    WriteOrDie(root + "/bench/unit.mesh", meshfile::Write(mesh));
    mtlfile::File material;
    // Two records with identical contents: each has a single stage naming the same texture.
    for (int i = 0; i < 2; ++i) {
        mtlfile::Record record;
        mtlfile::Stage stage;
        stage.textureName = "art\\skin.dds";
        record.stages = {stage};
        material.records.push_back(record);
    }
    WriteOrDie(root + "/bench/unit.mtl", mtlfile::Write(material));
    // The header is sized for 4x4, and the 16 texels fill exactly one DXT5 block; appending the
    // encoded block after the header completes the file.
    std::vector<uint8_t> dds = MakeDxt5DdsHeader(4, 4);
    const std::vector<uint32_t> texels(16, 0xFF808080);
    const std::vector<uint8_t> blocks = EncodeDxt5(texels.data(), 4, 4);
    dds.insert(dds.end(), blocks.begin(), blocks.end());
    WriteOrDie(root + "/bench/texture/skin.dds", dds);
    animfile::File animation;
    animfile::Track track;
    track.name = "idle";
    // Ten frames, one matrix each: frame f translates bone0 by f along x, so frame 9 sits 9 units
    // from frame 0.
    track.frameCount = 10;
    track.interval = 100.0f;
    track.boneNames = {"bone0"};
    for (int f = 0; f < 10; ++f) track.matrices.push_back(animfile::Translation(float(f), 0, 0));
    animation.tracks = {track};
    WriteOrDie(root + "/bench/unit.anim", animfile::Write(animation));
}

// The base's set-up lambda writes the data before the constructor body runs, so the files exist
// when the constructor creates the handles.
struct ModelScene : BenchShell {
    std::vector<KModelProxy*> handles;
    // Sized to kModels up front, so that records.data() is one contiguous array of every handle's
    // record for DrawPrimitives.
    std::vector<KPrimModel> records = std::vector<KPrimModel>(kModels);

    ModelScene()
        : BenchShell("models", [](const std::string& root) {
              basrel::SetDebugLogToFile(false);
              WriteModelFiles(root);
          }) {
        // Lays the handles on a 20-wide grid 30 units apart: i = 45 gives column 5 and row 2, so x
        // = 150 and z = 60.
        for (int i = 0; i < kModels; ++i) {
            KModelProxy* handle = shell->CreateModel("\\bench\\unit");
            if (!handle) std::abort();
            handle->PlayAnimation("\\bench\\unit.anim", 0, 1);
            handle->SetPosition(float(i % 20) * 30.0f, 0.0f, float(i / 20) * 30.0f, 0);
            handles.push_back(handle);
            // Value-initialised first, so every field but model and computeTransform is zero.
            records[size_t(i)] = KPrimModel{};
            records[size_t(i)].model = handle;
            records[size_t(i)].computeTransform = 1;
        }
    }
    // Runs before the BenchShell base is destroyed, so shell is still alive to release each
    // handle.
    ~ModelScene() {
        for (KModelProxy* handle : handles) shell->ReleaseModel(handle);
    }
};

// The switch is set only after the scene is built, and it is turned off again after the loop so
// the next row starts rasterizing; the counter is models per second inverted, in millions, so
// 200000 models in 2 s gives 10 us per model.
void Run(benchmark::State& state, bool noRaster) {
    ModelScene scene;
    lumiva::d3d9::SetNoRaster(noRaster);
    // One call per iteration draws all 200 records as PRIM_MODELS.
    for (auto _ : state) scene.shell->DrawPrimitives(kModels, scene.records.data(), PRIM_MODELS, 0, 0, -1, -1);
    lumiva::d3d9::SetNoRaster(false);
    state.counters["us_per_model"] = benchmark::Counter(double(state.iterations() * kModels) / 1e6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ModelDrawNoRaster(benchmark::State& state) { Run(state, true); }
void BM_ModelDrawWithPixels(benchmark::State& state) { Run(state, false); }

}  // namespace

BENCHMARK(BM_ModelDrawNoRaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelDrawWithPixels)->Unit(benchmark::kMillisecond);
