// A model the host keeps past its shell's Release, and models made under the
// next shell from the same files: the next shell loads its own mesh and
// material set on its own device and draws them; the kept model is refused
// by every slot that would draw it, given back through any shell, and
// nothing grows over shell after shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "A3eWriter.h"
#include "ColourBoxFiles.h"
#include "MeshFileWriter.h"
#include "lumiva/PrimitiveRecords.h"
#include "scene/KMesh.h"
#include "scene/KModel.h"
#include "scene/KModelManager.h"
#include "scene/KModelProxy.h"
#include "scene/ModelShellSlots.h"
#include "shell/KDrawShell.h"
#include "shell/ModuleCounts.h"
#include "support/ShellFixture.h"
#include "textures/TextureManager.h"
#include "win32/Control.h"

namespace kept_model_test {
namespace {

constexpr uint64_t kStartMs = 100000;
constexpr int kSide = 16;
constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBackground = 0xFF102030;
constexpr float kPi = 3.1415927f;
constexpr char kBox[] = "\\model\\box";
constexpr char kRefusal[] = "a model not of this shell's device";

class KeptModelTest : public test_support::ShellFixture {
protected:
    KeptModelTest() : ShellFixture("keptmodel") {}

    void SetUp() override {
        ShellFixture::SetUp();
        ResetTextureManagerForTests();
        lumiva::win32::InstallManualClock(kStartMs);
        // Two unit squares side by side, red on the left, green on the right.
        auto write = [this](const std::string& path, const std::vector<uint8_t>& bytes) { WriteModule(path, bytes); };
        model_test::WriteColourBox(write, kRed, kGreen);
        g_LiveModels = 0;
    }

    void TearDown() override {
        lumiva::d3d9::EnableRecording(false);
        if (m_shell) ReleaseShell();
        ResetModelManagerForTests();
        ResetTextureManagerForTests();
        ShellFixture::TearDown();
    }

    // A file by module path ("\\model\\box.mesh").
    void WriteModule(std::string path, const std::vector<uint8_t>& bytes) {
        std::replace(path.begin(), path.end(), '\\', '/');
        WriteDataFile(path.substr(path.find_first_not_of('/')), bytes);
    }

    // A shell on a 16 x 16 window of its own, as a host making the next one.
    void MakeSmallShell() {
        ASSERT_NE(MakeShell(), nullptr);
        ASSERT_TRUE(m_shell->CreateWindowed(kSide, kSide, m_window));
    }

    // Boxes made under a shell that is then released, and the next shell.
    std::vector<KModelProxy*> BoxesKeptPastARelease(size_t count) {
        MakeSmallShell();
        std::vector<KModelProxy*> kept;
        for (size_t i = 0; i < count; ++i) kept.push_back(MakeBox());
        ReleaseShell();
        MakeSmallShell();
        return kept;
    }

    // The box laid on x in [0, 8] and y in [-4, 0] around (-4, 2): red left
    // of the middle, green right of it, on a target showing [-8, 8].
    KModelProxy* MakeBox() {
        KModelProxy* handle = m_shell->CreateModel(kBox);
        if (!handle) return nullptr;
        handle->SetScale(4, 4, 4);
        handle->SetHeading(-kPi, 0, 0, 0, 0);
        handle->SetPosition(-4, 2, 0, 0);
        return handle;
    }

    // Clears to the background and opens a scene under a flat camera.
    void BeginDraw() {
        IDirect3DDevice9* device = Device();
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixOrthoOffCenterLH(&projection, -8, 8, -8, 8, -10, 10);
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        device->BeginScene();
    }
    void EndDraw() { Device()->EndScene(); }

    // One model record of `type`, recorded.
    void DrawRecord(KModelProxy* handle, DWORD type) {
        KPrimModel record{};
        record.model = handle;
        record.computeTransform = 1;
        BeginDraw();
        StartRecording();
        m_shell->DrawPrimitives(1, &record, type, 0, 0, -1, -1.0f);
        lumiva::d3d9::EnableRecording(false);
        EndDraw();
    }
    static void StartRecording() {
        lumiva::d3d9::ClearRecording();
        lumiva::d3d9::EnableRecording(true);
    }
    static size_t DrawCalls() {
        size_t calls = 0;
        for (const char* name : {"DrawPrimitive", "DrawIndexedPrimitive", "DrawPrimitiveUP", "DrawIndexedPrimitiveUP"})
            calls += lumiva::d3d9::RecordedCallsNamed(name).size();
        return calls;
    }

    D3DCOLOR Pixel(UINT x, UINT y) const { return BackBuffer().At(x, y); }
    static bool IsRed(D3DCOLOR c) { return (c >> 16 & 0xFF) > 0xC0 && (c >> 8 & 0xFF) < 0x40; }
    static bool IsGreen(D3DCOLOR c) { return (c >> 8 & 0xFF) > 0xC0 && (c >> 16 & 0xFF) < 0x40; }
    bool BackgroundEverywhere() const {
        for (D3DCOLOR c : BackBuffer().pixels)
            if (c != kBackground) return false;
        return true;
    }

    // Log lines since the last call that carry the refusal, and whether
    // each names `operation`.
    int RefusalsNaming(const std::string& operation) {
        int lines = 0;
        for (const std::string& line : TakeLog())
            if (line.find(kRefusal) != std::string::npos) {
                EXPECT_EQ(line.rfind("[Scene]" + operation + ": ", 0), 0u) << line;
                ++lines;
            }
        return lines;
    }

    // One frame of the shell: its EndFrame runs the model manager's pass.
    void RunFrame() {
        m_shell->BeginFrame(0, kBackground, nullptr);
        m_shell->EndFrame();
    }

    static KModelManager& Manager() { return *g_pModelManager; }
};

// Today the model made under the second shell shared the kept model's mesh
// and material set, made on the first shell's device.
TEST_F(KeptModelTest, AModelMadeUnderTheNextShellLoadsAndDrawsOnItsDevice) {
    MakeSmallShell();
    KModelProxy* kept = MakeBox();
    ASSERT_NE(kept, nullptr);
    KMesh* keptMesh = kept->model->mesh;
    KMaterial* keptMaterial = kept->model->material;
    ASSERT_TRUE(keptMesh && keptMaterial);
    ReleaseShell();
    // The kept model lost its device; it keeps its mesh and material set.
    EXPECT_EQ(kept->model->device, nullptr);
    EXPECT_EQ(kept->model->mesh, keptMesh);
    EXPECT_EQ(Manager().meshMap.Peek("\\model\\box.mesh"), nullptr);
    EXPECT_EQ(Manager().meshMap.RetiredCount(), 1u);
    EXPECT_EQ(Manager().materialMap.RetiredCount(), 1u);

    MakeSmallShell();
    KModelProxy* made = MakeBox();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->model->mesh, nullptr);
    EXPECT_NE(made->model->mesh, keptMesh);
    EXPECT_NE(made->model->material, keptMaterial);
    EXPECT_EQ(made->model->device, Device());
    EXPECT_EQ(made->model->mesh->device, Device());
    EXPECT_EQ(made->model->material->device, Device());
    // The kept records count beside the new ones.
    EXPECT_EQ(Manager().meshMap.Size(), 2u);
    EXPECT_EQ(Manager().materialMap.Size(), 2u);

    for (DWORD type : {DWORD(PRIM_MODELS), DWORD(PRIM_MODELS_NO_DEPTH_WRITE)}) {
        SCOPED_TRACE(type);
        DrawRecord(made, type);
        EXPECT_GT(lumiva::d3d9::RecordedCallsNamed("DrawIndexedPrimitive").size(), 0u);
        EXPECT_EQ(lumiva::d3d9::RecordedCallsNamed("Mesh::DrawSubset").size(), 2u);
        EXPECT_TRUE(IsRed(Pixel(6, 8))) << std::hex << Pixel(6, 8);
        EXPECT_TRUE(IsGreen(Pixel(10, 8))) << std::hex << Pixel(10, 8);
        EXPECT_EQ(Pixel(2, 8), kBackground);
        EXPECT_EQ(Pixel(14, 8), kBackground);
        EXPECT_EQ(RefusalsNaming("DrawPrimitives"), 0);
    }
    EXPECT_TRUE(m_shell->ReleaseModel(made));
    EXPECT_TRUE(m_shell->ReleaseModel(kept));
}

// Every slot and handle operation that would draw a kept model refuses it,
// and nothing reaches any device. The first refusal of each model is one
// line naming the operation; a host draws it every frame, so no refusal
// after that, by any operation, adds a line.
TEST_F(KeptModelTest, AKeptModelIsRefusedWhereverTheNextShellWouldDrawIt) {
    struct Case {
        const char* operation;
        std::function<void(KDrawShell*, KModelProxy*)> draw;
    };
    const Case cases[] = {
        {"DrawPrimitives",
         [](KDrawShell* shell, KModelProxy* handle) {
             KPrimModel record{};
             record.model = handle;
             record.computeTransform = 1;
             shell->DrawPrimitives(1, &record, PRIM_MODELS, 0, 0, -1, -1.0f);
         }},
        {"DrawPrimitives",
         [](KDrawShell* shell, KModelProxy* handle) {
             KPrimModel record{};
             record.model = handle;
             shell->DrawPrimitives(1, &record, PRIM_MODELS_NO_DEPTH_WRITE, 0, 0, -1, -1.0f);
         }},
        {"RenderOwnViewPass",
         [](KDrawShell* shell, KModelProxy* handle) { shell->RenderOwnViewPass(&handle, 1, 0, 0, 0, kSide, 0); }},
        {"UpdateTree", [](KDrawShell*, KModelProxy* handle) { handle->UpdateTree(0); }},
        {"DrawShadow", [](KDrawShell*, KModelProxy* handle) { handle->DrawShadow(0, 0, 8, 8, 255); }},
    };
    const std::vector<KModelProxy*> kept = BoxesKeptPastARelease(std::size(cases));
    for (KModelProxy* model : kept) ASSERT_NE(model, nullptr);
    // Round 0 refuses each model by its own case's operation first; the
    // later rounds draw every model by every operation.
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.operation) + ", round " + std::to_string(round));
            TakeLog();
            BeginDraw();
            StartRecording();
            if (round == 0)
                c.draw(m_shell, kept[i]);
            else
                for (KModelProxy* model : kept) c.draw(m_shell, model);
            lumiva::d3d9::EnableRecording(false);
            EndDraw();
            EXPECT_EQ(RefusalsNaming(c.operation), round == 0 ? 1 : 0);
            EXPECT_EQ(DrawCalls(), 0u);
            EXPECT_TRUE(BackgroundEverywhere());
        }
    }
    // Nor does a kept model load anything more.
    KMesh* keptMesh = kept[0]->model->mesh;
    EXPECT_EQ(kept[0]->model->SetMesh("\\model\\other.mesh", 0), 1);
    EXPECT_EQ(kept[0]->model->mesh, keptMesh);
    for (KModelProxy* model : kept) EXPECT_TRUE(m_shell->ReleaseModel(model));
}

// Effects bound to a kept model were bound on the released shell's device:
// the model's update of them is refused before any device is touched.
TEST_F(KeptModelTest, EffectsBoundToAKeptModelAreRefused) {
    meshfile::File rig;
    rig.blocks.push_back(meshfile::SkinnedBlock(meshfile::GridBlock(1, 1), 1, 2));
    WriteModule("\\model\\rig.mesh", meshfile::Write(rig));
    WriteModule("\\fx\\glow.a3e", a3e::WriteA3e(a3e::File{}));
    MakeSmallShell();
    KModelProxy* kept = m_shell->CreateModel("\\model\\rig");
    ASSERT_NE(kept, nullptr);
    ASSERT_TRUE(kept->AddBindEffect("\\fx\\glow.a3e", "dummy0", 2, 1.0f, 0.0f));
    ReleaseShell();
    MakeSmallShell();
    TakeLog();
    StartRecording();
    kept->UpdateBindEffects();
    lumiva::d3d9::EnableRecording(false);
    EXPECT_EQ(RefusalsNaming("UpdateBindEffects"), 1);
    EXPECT_TRUE(lumiva::d3d9::RecordedCalls().empty());
    EXPECT_TRUE(m_shell->ReleaseModel(kept));
}

// The kept model goes back through the next shell: its records, and with
// them the first shell's device, are freed by that shell's next frame.
TEST_F(KeptModelTest, AKeptModelGivenBackThroughTheNextShellFreesItsRecords) {
    MakeSmallShell();
    KModelProxy* kept = MakeBox();
    ASSERT_NE(kept, nullptr);
    ReleaseShell();
    EXPECT_EQ(lumiva::d3d9::LiveDeviceCount(), 1u) << "the kept mesh holds buffers of the device";
    MakeSmallShell();
    EXPECT_EQ(lumiva::d3d9::LiveDeviceCount(), 2u);
    EXPECT_TRUE(m_shell->ReleaseModel(kept));
    EXPECT_EQ(g_LiveModels, 0);
    EXPECT_EQ(Manager().meshMap.RetiredCount(), 1u) << "freed on the drawing thread's pass, not by the release";
    RunFrame();
    EXPECT_EQ(Manager().meshMap.Size(), 0u);
    EXPECT_EQ(Manager().materialMap.Size(), 0u);
    EXPECT_EQ(lumiva::d3d9::LiveDeviceCount(), 1u);
    EXPECT_TRUE(lumiva::d3d9::OverReleases().empty());
}

// Shell after shell, each keeping a model past its Release that the next
// gives back: once the kept model is back and aged out, every count of the
// module stands where it stood before the first model.
TEST_F(KeptModelTest, CountsStayFlatOverShellsThatEachKeepAModel) {
    KModelProxy* kept = nullptr;
    std::vector<ModuleCounts> counts;
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        MakeSmallShell();
        if (kept) {
            EXPECT_TRUE(m_shell->ReleaseModel(kept));
        }
        lumiva::win32::AdvanceClock(kModelResourceKeepMs + 1);
        RunFrame();
        counts.push_back(GatherModuleCounts());
        kept = MakeBox();
        ASSERT_NE(kept, nullptr);
        ASSERT_EQ(kept->model->mesh->device, Device());
        DrawRecord(kept, PRIM_MODELS);
        EXPECT_TRUE(IsRed(Pixel(6, 8)));
        ReleaseShell();
    }
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_TRUE(CountDifferences(counts[0], counts[i]).empty())
            << "cycle " << i << ": " << ::testing::PrintToString(CountDifferences(counts[0], counts[i]));
    MakeSmallShell();
    EXPECT_TRUE(m_shell->ReleaseModel(kept));
}

}  // namespace
}  // namespace kept_model_test
