// What a host asks for again and again (a damaged file on every load, cast
// or play; a dead handle on every draw of every frame) is refused every
// time and named in the log once: after the first round the log stops
// growing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "A3eWriter.h"
#include "AnimationFileWriter.h"
#include "BeamIniWriter.h"
#include "BindEffectIniWriter.h"
#include "ColourBoxFiles.h"
#include "DtsSamples.h"
#include "effects/KStaticMesh.h"
#include "lumiva/IK3DEffectNode.h"
#include "lumiva/PrimitiveRecords.h"
#include "scene/KModelManager.h"
#include "scene/KModelProxy.h"
#include "scene/ModelFileBytes.h"
#include "shell/KDrawShell.h"
#include "shellcore/DamagedFileNames.h"
#include "support/ShellFixture.h"
#include "textures/TextureManager.h"
#include "win32/Control.h"

namespace repeated_refusals_test {
namespace {

constexpr int kSide = 16;
constexpr int kRounds = 5;

class RepeatedRefusals : public test_support::ShellFixture {
protected:
    RepeatedRefusals() : ShellFixture("refusedonce") {}

    void SetUp() override {
        ShellFixture::SetUp();
        ResetTextureManagerForTests();
        RefusedModelFiles().Clear();
        lumiva::win32::InstallManualClock(100000);
        model_test::WriteColourBox([this](const std::string& path, const std::vector<uint8_t>& bytes) { Write(path, bytes); },
                                   0xFFFF0000, 0xFF00FF00);
        MakeSmallShell();
    }

    void TearDown() override {
        if (m_shell) ReleaseShell();
        ResetModelManagerForTests();
        ResetTextureManagerForTests();
        RefusedModelFiles().Clear();
        ShellFixture::TearDown();
    }

    // A file by module path ("\\model\\box.mesh" or "fx\\bolt.ini").
    void Write(std::string path, const std::vector<uint8_t>& bytes) {
        std::replace(path.begin(), path.end(), '\\', '/');
        WriteDataFile(path.substr(path.find_first_not_of('/')), bytes);
    }
    void Write(const std::string& path, const std::string& text) {
        Write(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    static std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
        bytes.resize(std::min(keep, bytes.size()));
        return bytes;
    }

    void MakeSmallShell() {
        ASSERT_NE(MakeShell(), nullptr);
        ASSERT_TRUE(m_shell->CreateWindowed(kSide, kSide, m_window));
    }

    // Lines of the log since the last call that start with `start`.
    static size_t CountStarting(const std::vector<std::string>& lines, const std::string& start) {
        return size_t(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.starts_with(start); }));
    }
};

// Every kind of damaged file, asked for round after round as a host asks:
// the first round names each file once with the readers' own lines, and
// no later round adds a line.
TEST_F(RepeatedRefusals, DamagedFilesLeaveTheirLinesInTheFirstRoundOnly) {
    dts::Shape shape = dts::SampleShape(24);
    shape.overrides.bufferWords = 1u << 30;
    Write("\\model\\cut.dts", dts::WriteDts(shape));
    meshfile::File mesh;
    mesh.blocks.push_back(meshfile::GridBlock(2, 1));
    Write("\\model\\cut.mesh", Cut(meshfile::Write(mesh), 24));
    Write("\\model\\dull.mesh", meshfile::Write(mesh));
    Write("\\model\\dull.mtl", Cut(mtlfile::Write(mtlfile::OneTextureFile("art\\colour0.dds")), 6));
    animfile::File animation;
    animation.tag = 0;
    Write("\\model\\cut.anim", animfile::Write(animation));
    Write("\\fx\\cut.a3e", Cut(a3e::WriteA3e(a3e::File{}), 10));
    beamini::Lightning emptyVersion;
    emptyVersion.edits.replace["Version"] = "";
    Write("fx\\version.ini", beamini::WriteLightning(emptyVersion));
    Write("fx\\nul.ini", beamini::WriteLightning(beamini::Lightning{}) + std::string("Z=1\0\n", 5));
    Write("fx\\stray.ini", beamini::WriteLightning(beamini::Lightning{}) + "no equals sign here\n");
    beamini::Lightning garbageTexture;
    garbageTexture.textureName = "fx\\garbage.dds";
    Write("fx\\garbage.dds", std::vector<uint8_t>(96, 0x5A));
    Write("fx\\texture.ini", beamini::WriteLightning(garbageTexture));
    // Settings files a host loads for each model it makes.
    bindini::EffectList tooLong;
    tooLong.count = 99;
    tooLong.paths = {"\\model\\bind.ini"};
    Write("\\model\\toolong.ini", bindini::WriteEffectList(tooLong));
    bindini::EffectList list;
    list.paths = {"\\model\\bind.ini"};
    Write("\\model\\list.ini", bindini::WriteEffectList(list));
    bindini::BindEffectFile bind;
    bind.total = -5;
    Write("\\model\\bind.ini", bindini::WriteBindEffectFile(bind));
    bindini::TrailSettings trail;
    trail.edits.omit = {"LiveTime"};
    Write("\\model\\trail.ini", bindini::WriteTrailSettings(trail));

    KModelProxy* box = m_shell->CreateModel("\\model\\box");
    ASSERT_NE(box, nullptr);
    const std::function<void()> asks[] = {
        [&] { EXPECT_EQ(m_shell->CreateModel("\\model\\cut.dts"), nullptr); },
        [&] { EXPECT_EQ(m_shell->CreateModel("\\model\\cut"), nullptr); },
        [&] {
            KModelProxy* dull = m_shell->CreateModel("\\model\\dull");
            ASSERT_NE(dull, nullptr) << "a model without material";
            EXPECT_TRUE(m_shell->ReleaseModel(dull));
        },
        [&] { box->PlayAnimation("\\model\\cut.anim", 0, 0); },
        [&] { EXPECT_EQ(m_shell->CreateEffectNode("\\fx\\cut.a3e", 0), nullptr); },
        [&] {
            for (const char* name : {"fx\\version.ini", "fx\\nul.ini", "fx\\stray.ini", "fx\\texture.ini"})
                EXPECT_EQ(m_shell->LoadLightning(name), nullptr) << name;
        },
        [&] {
            EXPECT_FALSE(box->LoadEffectList("\\model\\toolong.ini", 1));
            box->LoadEffectList("\\model\\list.ini", 1);
            EXPECT_FALSE(box->LoadTrail("\\model\\trail.ini"));
        },
    };
    basrel::StartDebugLogCapture();
    TakeLog();
    for (const auto& ask : asks) ask();
    const std::vector<std::string> first = TakeLog();
    struct Named {
        const char* start;
        size_t count;
    };
    for (const Named& named : {
             Named{"[Shape]ReadShape: the memory buffer is cut short", 1},
             Named{"[Shape]\\model\\cut.dts refused: not a shape the reader takes", 1},
             Named{"[Model]\\model\\cut.mesh refused: ", 1},
             Named{"[Model]\\model\\dull.mtl refused: ", 1},
             Named{"[Model]\\model\\cut.anim refused: ", 1},
             Named{"[Effect]\\fx\\cut.a3e refused: ", 1},
             Named{"[Basrel]KIniFile: [Lightning] Version= is not an integer", 1},
             Named{"[Lightning]fx\\version.ini refused: a key missing or malformed", 1},
             Named{"[Basrel]KIniFile: fx\\nul.ini holds a NUL byte", 1},
             Named{"[Lightning]fx\\nul.ini refused: not a settings file the reader takes", 1},
             Named{"[Basrel]KIniFile: fx\\stray.ini line ", 1},
             Named{"[Lightning]fx\\stray.ini refused: not a settings file the reader takes", 1},
             Named{"[Lightning]fx\\garbage.dds refused: not a picture D3DX can read", 1},
             Named{"[Model]\\model\\toolong.ini refused: EffectNum 99", 1},
             Named{"[BindEffect]\\model\\bind.ini refused: TotalEffectNum -5", 1},
             Named{"[Model]\\model\\trail.ini: trail key LiveTime missing", 1},
         })
        EXPECT_EQ(CountStarting(first, named.start), named.count) << named.start;
    for (int round = 1; round < kRounds; ++round) {
        for (const auto& ask : asks) ask();
        EXPECT_EQ(TakeLog(), std::vector<std::string>{}) << "round " << round;
    }
    EXPECT_TRUE(m_shell->ReleaseModel(box));
}

// A file that stops being damaged loads, and the lines of a good file's
// reading are not held back.
TEST_F(RepeatedRefusals, AMendedFileLoadsAfterItsRefusal) {
    beamini::Lightning emptyVersion;
    emptyVersion.edits.replace["Version"] = "";
    Write("fx\\bolt.ini", beamini::WriteLightning(emptyVersion));
    Write("fx\\bolt.bmp", model_test::FlatDxt5Dds(0xFFFFFFFF));
    basrel::StartDebugLogCapture();
    TakeLog();
    EXPECT_EQ(m_shell->LoadLightning("fx\\bolt.ini"), nullptr);
    EXPECT_EQ(CountStarting(TakeLog(), "[Lightning]fx\\bolt.ini refused: "), 1u);
    beamini::Lightning good;
    good.textureName = "fx\\bolt.bmp";
    Write("fx\\bolt.ini", beamini::WriteLightning(good));
    ASSERT_NE(m_shell->LoadLightning("fx\\bolt.ini"), nullptr);
    m_shell->UnloadLightning("fx\\bolt.ini");
    // A missing file is the pak layer's to name, each time it is asked for.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(m_shell->LoadLightning("fx\\absent.ini"), nullptr);
        EXPECT_EQ(CountStarting(TakeLog(), "[Basrel]KPakFile: cannot find fx\\absent.ini"), 1u) << round;
    }
}

// Models and static meshes kept past their shell's Release, and a mesh
// pointer the module never made, drawn every frame by the next shell:
// each is named once, by the first refusal.
TEST_F(RepeatedRefusals, KeptHandlesAreNamedOnceOverManyFrames) {
    std::vector<KModelProxy*> models;
    std::vector<KStaticMesh*> meshes;
    for (int i = 0; i < 2; ++i) {
        models.push_back(m_shell->CreateModel("\\model\\box"));
        meshes.push_back(m_shell->CreateStaticMesh(8, 8));
        ASSERT_TRUE(models.back() && meshes.back());
    }
    ReleaseShell();
    MakeSmallShell();
    alignas(KStaticMesh) static unsigned char neverMade[sizeof(KStaticMesh)];
    basrel::StartDebugLogCapture();
    TakeLog();
    for (int frame = 0; frame < 12; ++frame) {
        m_shell->BeginFrame(0, 0xFF000000, nullptr);
        for (KModelProxy* model : models) {
            KPrimModel record{};
            record.model = model;
            record.computeTransform = 1;
            m_shell->DrawPrimitives(1, &record, PRIM_MODELS, 0, 0, -1, -1.0f);
            model->UpdateTree(0);
            model->DrawShadow(0, 0, 8, 8, 255);
        }
        for (KStaticMesh* mesh : meshes) m_shell->RenderTimedPass(mesh, 0, 0, kSide, kSide);
        m_shell->RenderTimedPass(reinterpret_cast<KStaticMesh*>(neverMade), 0, 0, kSide, kSide);
        m_shell->EndFrame();
    }
    const std::vector<std::string> lines = TakeLog();
    EXPECT_EQ(CountStarting(lines, "[Scene]DrawPrimitives: a model not of this shell's device"), models.size());
    EXPECT_EQ(CountStarting(lines, "[Scene]DrawPrimitives: a static mesh not of this shell's device"), meshes.size());
    EXPECT_EQ(CountStarting(lines, "[Scene]DrawPrimitives: not a static mesh of this module"), 1u);
    EXPECT_EQ(lines.size(), models.size() + meshes.size() + 1) << ::testing::PrintToString(lines);
    for (KModelProxy* model : models) EXPECT_TRUE(m_shell->ReleaseModel(model));
}

// A host with ever more dead handles: the record keeps its bound, one line
// says that further handles go unnamed, and nothing is written after it.
TEST_F(RepeatedRefusals, RefusedHandlesPastTheBoundGoUnnamed) {
    constexpr size_t kBound = KRefusedRecord<const void*>::kMaxNames;
    static unsigned char neverMade[kBound + 8][sizeof(KStaticMesh)];
    basrel::StartDebugLogCapture();
    TakeLog();
    for (int round = 0; round < 2; ++round)
        for (auto& pointer : neverMade) m_shell->RenderTimedPass(reinterpret_cast<KStaticMesh*>(pointer), 0, 0, 4, 4);
    const std::vector<std::string> lines = TakeLog();
    EXPECT_EQ(CountStarting(lines, "[Scene]DrawPrimitives: not a static mesh of this module"), kBound);
    EXPECT_EQ(CountStarting(lines, "[Scene]512 refused handles named; further ones are not named"), 1u);
    EXPECT_EQ(lines.size(), kBound + 1);
    EXPECT_EQ(RefusedHandles().NamedCount(), kBound);
}

}  // namespace
}  // namespace repeated_refusals_test
