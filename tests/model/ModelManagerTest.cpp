// The model manager: models and their names, sharing by exact name, ageing
// by the manual clock, failed loads, replaced resources, meeting loads, and
// freeing now or for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DtsSamples.h"
#include "DtsWriter.h"
#include "ModelManagerFixture.h"
#include "scene/KAnimation.h"
#include "scene/KMaterial.h"
#include "scene/KMesh.h"
#include "scene/ModelFileBytes.h"
#include "shape/KShapeInstance.h"
#include "shape/KShapeModel.h"
#include "support/VirtualSlot.h"
#include "textures/TextureManager.h"
#include "win32/Control.h"

namespace model_test::model_manager_test {
namespace {

constexpr const char* kMesh = "\\model\\a.mesh";
constexpr const char* kMaterial = "\\model\\a.mtl";
constexpr const char* kAnimation = "\\model\\a.anim";

// Selects which of the three loaders Load calls, so one table of cases can cover all three.
enum LoadKind { kLoadMesh, kLoadMaterial, kLoadAnimation };

class ModelManagerLoads : public ModelManagerTest {
protected:
    // Every test starts with all three files on disk, and the animation has a single track named
    // "walk".
    void SetUp() override {
        ModelManagerTest::SetUp();
        WriteMesh(kMesh);
        WriteMaterial(kMaterial);
        WriteAnimation(kAnimation, {"walk"});
    }
    // A model holding the three files.
    KModel* LoadedModel() {
        KModel* model = NewModel();
        EXPECT_EQ(LoadMesh(model, kMesh), 0);
        EXPECT_EQ(LoadMaterial(model, kMaterial), 0);
        EXPECT_EQ(LoadAnimation(model, kAnimation), 0);
        return model;
    }
    HRESULT Load(LoadKind kind, KModel* model, const char* name) {
        if (kind == kLoadMesh) return LoadMesh(model, name);
        return kind == kLoadMaterial ? LoadMaterial(model, name) : LoadAnimation(model, name);
    }
};

// SlotOf gives a method's position in the virtual table. The order is fixed so that callers going
// through the table reach the right operation, and the two reserved slots answer 0 to the
// arguments shown.
TEST_F(ModelManagerTest, OperationsInSlotOrder) {
    using test_support::SlotOf;
    EXPECT_EQ(SlotOf(&KModelManager::CreateEmptyModel), 0);
    EXPECT_EQ(SlotOf(&KModelManager::ReleaseModel), 1);
    EXPECT_EQ(SlotOf(&KModelManager::Reserved1), 2);
    EXPECT_EQ(SlotOf(&KModelManager::Reserved2), 3);
    EXPECT_EQ(SlotOf(&KModelManager::ReleaseAll), 4);
    EXPECT_EQ(SlotOf(&KModelManager::SetDevice), 5);
    EXPECT_EQ(manager.Reserved1(1, 2, 3), 0);
    EXPECT_EQ(manager.Reserved2(1, 2), 0);
}

TEST_F(ModelManagerTest, NoModelWithoutADevice) {
    manager.device = nullptr;
    // The 0x1 sentinel shows that a failed creation still writes null to the out-pointer.
    KModel* model = reinterpret_cast<KModel*>(0x1);
    EXPECT_EQ(manager.CreateEmptyModel(&model), 1);
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(MapSizes(), (std::vector<size_t>{0, 0, 0, 0}));
    EXPECT_EQ(manager.SetDevice(nullptr), 1);
    EXPECT_EQ(manager.device, nullptr);
    // A null out-pointer gives E_FAIL, which is distinct from the 1 returned for a missing device.
    EXPECT_EQ(manager.CreateEmptyModel(nullptr), E_FAIL);
}

TEST_F(ModelManagerTest, ModelsAreNumberedAndRegistered) {
    KModel* model = nullptr;
    // Ten creations leave the counter at 10, and the tenth name carries it zero-padded to four
    // digits.
    for (int i = 0; i < 10; ++i) model = NewModel();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->ownRecord, nullptr);
    EXPECT_STREQ(model->ownRecord->name, "EmptyModel##0010");
    EXPECT_EQ(model->ownRecord->referenceCount, 1);
    EXPECT_EQ(model->ownRecord->Object(), model);
    EXPECT_EQ(model->device, device);
    EXPECT_EQ(manager.modelMap.Peek("EmptyModel##0010"), model->ownRecord);
    EXPECT_EQ(g_EmptyModelCounter, 10);
}

TEST_F(ModelManagerLoads, TwoModelsShareAMeshFreedPastTheKeepTime) {
    KModel* first = NewModel();
    KModel* second = NewModel();
    ASSERT_EQ(LoadMesh(first, kMesh), 0);
    ASSERT_EQ(LoadMesh(second, kMesh), 0);
    KMeshRecord* record = MeshRecord(kMesh);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->referenceCount, 2);
    EXPECT_EQ(first->mesh, second->mesh);
    EXPECT_EQ(first->meshRecord, record);
    EXPECT_EQ(record->Object()->shapeFlag, 0u);
    EXPECT_EQ(dynamic_cast<KShapeModel*>(first->mesh), nullptr);

    // Releasing the second model later moves releaseTime to the last release, kClockStartMs + 100,
    // not the first.
    ASSERT_EQ(manager.ReleaseModel(first), 0);
    lumiva::win32::AdvanceClock(100);
    ASSERT_EQ(manager.ReleaseModel(second), 0);
    EXPECT_EQ(record->referenceCount, 0);
    EXPECT_EQ(record->releaseTime, kClockStartMs + 100);

    // The clock now stands keep + 100 ms past the first model's release but exactly keep ms past
    // the mesh's. The model goes and the mesh stays, so a record is freed only when its age is
    // strictly more than the keep time. Material and animation were never loaded, hence the 0s.
    lumiva::win32::AdvanceClock(kModelResourceKeepMs);
    manager.Update();  // the first model is due, the mesh not yet
    EXPECT_EQ(MapSizes(), (std::vector<size_t>{1, 0, 0, 1}));
    lumiva::win32::AdvanceClock(1);
    manager.Update();
    EXPECT_EQ(MapSizes(), (std::vector<size_t>{0, 0, 0, 0}));
}

// Within the keep time nothing is read again: the files may be gone.
TEST_F(ModelManagerLoads, ReloadWithinTheKeepTimeReadsNothing) {
    KModel* first = LoadedModel();
    KMesh* mesh = first->mesh;
    KMaterial* material = first->material;
    KAnimation* animation = first->animation;
    ASSERT_EQ(manager.ReleaseModel(first), 0);
    // With the files removed, the second LoadedModel can only succeed from the kept records; a
    // read from disk would fail.
    RemoveModuleFile(kMesh);
    RemoveModuleFile(kMaterial);
    RemoveModuleFile(kAnimation);
    // Exactly the keep time has passed, so by the strict comparison the Update frees nothing the
    // reload needs.
    lumiva::win32::AdvanceClock(kModelResourceKeepMs);
    manager.Update();

    KModel* second = LoadedModel();
    EXPECT_EQ(second->mesh, mesh);
    EXPECT_EQ(second->material, material);
    EXPECT_EQ(second->animation, animation);
    // The count goes from 0 back to 1 on the reload rather than a fresh record starting at 1.
    EXPECT_EQ(MeshRecord(kMesh)->referenceCount, 1);

    // Taken again and given back again, they age out as before.
    ASSERT_EQ(manager.ReleaseModel(second), 0);
    lumiva::win32::AdvanceClock(kModelResourceKeepMs + 1);
    manager.Update();
    EXPECT_EQ(MapSizes(), (std::vector<size_t>{0, 0, 0, 0}));
}

// Both spellings of the extension give a shape model and an instance bound to its shape.
// ReleaseModel clears the instance, and because the two names differ in case they stay as two mesh
// records.
TEST_F(ModelManagerLoads, ShapeNamesMakeShapeModelsWithAnInstance) {
    const std::vector<uint8_t> shape = dts::WriteDts(dts::SingleMeshShape(3, 1));
    WriteModuleFile("\\model\\hero.DTS", shape);
    WriteModuleFile("\\model\\hero.dts", shape);
    for (const char* name : {"\\model\\hero.DTS", "\\model\\hero.dts"}) {
        SCOPED_TRACE(name);
        KModel* model = NewModel();
        ASSERT_EQ(LoadMesh(model, name), 0);
        EXPECT_NE(dynamic_cast<KShapeModel*>(model->mesh), nullptr);
        EXPECT_EQ(model->mesh->shapeFlag, 1u);
        ASSERT_NE(model->shapeInstance, nullptr);
        EXPECT_EQ(model->shapeInstance->GetShape(), &static_cast<KShapeModel*>(model->mesh)->shape);
        ASSERT_EQ(manager.ReleaseModel(model), 0);
        EXPECT_EQ(model->shapeInstance, nullptr);
    }
    EXPECT_EQ(manager.meshMap.Size(), 2u);
}

// The maps compare exact text; the data root finds either file.
TEST_F(ModelManagerLoads, NamesDifferingInCaseAreTwoRecords) {
    KModel* upper = NewModel();
    KModel* lower = NewModel();
    ASSERT_EQ(LoadMesh(upper, "\\model\\A.mesh"), 0);
    ASSERT_EQ(LoadMesh(lower, kMesh), 0);
    EXPECT_NE(upper->mesh, lower->mesh);
    EXPECT_EQ(manager.meshMap.Size(), 2u);
    // Animation names are lower-cased first.
    ASSERT_EQ(LoadAnimation(upper, "\\model\\A.ANIM"), 0);
    ASSERT_EQ(LoadAnimation(lower, kAnimation), 0);
    EXPECT_EQ(upper->animation, lower->animation);
    EXPECT_EQ(AnimationRecord(kAnimation)->referenceCount, 2);
}

TEST_F(ModelManagerLoads, RemappedNamesLoadTheReplacement) {
    // The remap is a global map that both loaders consult, so it is cleared in the test and not
    // left for later ones.
    g_TextureNameRemap["\\model\\old.mesh"] = kMesh;
    g_TextureNameRemap["\\model\\old.anim"] = kAnimation;
    KModel* model = NewModel();
    EXPECT_EQ(LoadMesh(model, "\\model\\old.mesh"), 0);
    EXPECT_EQ(LoadAnimation(model, "\\model\\old.anim"), 0);
    g_TextureNameRemap.clear();
    // Records are stored under the replacement name, so the old name adds no second mesh record.
    EXPECT_STREQ(model->meshRecord->name, kMesh);
    EXPECT_STREQ(model->animationRecord->name, kAnimation);
    EXPECT_EQ(manager.meshMap.Size(), 1u);
}

struct FailedLoad {
    const char* name;
    LoadKind kind;
    const char* file;
};

TEST_F(ModelManagerLoads, FailedLoadsLeaveNothingAndKeepWhatTheModelHad) {
    // Files filled with the byte 7 exist but cannot be read as their formats.
    WriteModuleFile("\\model\\bad.mesh", std::vector<uint8_t>(200, 7));
    WriteModuleFile("\\model\\bad.mtl", std::vector<uint8_t>(20, 7));
    WriteModuleFile("\\model\\bad.anim", std::vector<uint8_t>(20, 7));
    const std::string tooLong = "\\model\\" + std::string(250, 'x') + ".mesh";
    const FailedLoad cases[] = {
        {"missing mesh", kLoadMesh, "\\model\\missing.mesh"},
        {"bad mesh", kLoadMesh, "\\model\\bad.mesh"},
        {"missing shape", kLoadMesh, "\\model\\missing.dts"},
        {"short name", kLoadMesh, "ab"},
        {"name past the record", kLoadMesh, tooLong.c_str()},
        {"null mesh name", kLoadMesh, nullptr},
        {"missing material", kLoadMaterial, "\\model\\missing.mtl"},
        {"bad material", kLoadMaterial, "\\model\\bad.mtl"},
        {"null material name", kLoadMaterial, nullptr},
        {"missing animation", kLoadAnimation, "\\model\\missing.anim"},
        {"bad animation", kLoadAnimation, "\\model\\bad.anim"},
    };
    KModel* model = LoadedModel();
    const KMesh* mesh = model->mesh;
    const KMaterial* material = model->material;
    const KAnimation* animation = model->animation;
    // Each case must return E_FAIL, add no record (the sizes stay at one each) and leave the model
    // with its earlier resources and counts unchanged.
    for (const FailedLoad& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.kind, model, c.file), E_FAIL);
        EXPECT_EQ(MapSizes(), (std::vector<size_t>{1, 1, 1, 1}));
        EXPECT_EQ(model->mesh, mesh);
        EXPECT_EQ(model->material, material);
        EXPECT_EQ(model->animation, animation);
        EXPECT_EQ(model->meshRecord->referenceCount, 1);
        EXPECT_EQ(model->animationRecord->referenceCount, 1);
    }
    // A null model fails for every loader, and LoadAnimationFile fails on a missing or null name,
    // all without touching the maps.
    EXPECT_EQ(manager.LoadModel(nullptr, kMesh), E_FAIL);
    EXPECT_EQ(manager.LoadMaterial(nullptr, kMaterial), E_FAIL);
    EXPECT_EQ(manager.LoadAnimation(nullptr, kAnimation), E_FAIL);
    EXPECT_EQ(manager.LoadAnimationFile("\\model\\missing.anim"), E_FAIL);
    EXPECT_EQ(manager.LoadAnimationFile(nullptr), E_FAIL);
    EXPECT_EQ(MapSizes(), (std::vector<size_t>{1, 1, 1, 1}));
}

// A refused file is not kept, so a model asks for it again each time it
// plays or loads it (a walk started every step): the log names it once.
TEST_F(ModelManagerLoads, ADamagedFileIsNamedOnceHoweverOftenItIsAsked) {
    animfile::File spoiled;
    // Unlike the garbage cases, this animation comes from the writer with its tag field set to
    // this value, and it is still refused.
    spoiled.tag = 0x4D494E41;  // the tag's letters in reading order
    const std::vector<uint8_t> garbage(64, 0xA5);
    struct Case {
        LoadKind kind;
        const char* file;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {kLoadMesh, "\\model\\bad.mesh", garbage},
        {kLoadMaterial, "\\model\\bad.mtl", garbage},
        {kLoadAnimation, "\\model\\bad.anim", garbage},
        {kLoadAnimation, "\\model\\walk.anim", animfile::Write(spoiled)},
    };
    for (const Case& c : cases) WriteModuleFile(c.file, c.bytes);
    KModel* model = LoadedModel();
    // Draining the log here keeps the lines from LoadedModel out of the count.
    TakeLog();
    // Four frames of four cases make 16 failing loads. Each file must still be named exactly once,
    // giving four log lines and four names in the refused set.
    for (int frame = 0; frame < 4; ++frame)
        for (const Case& c : cases) EXPECT_EQ(Load(c.kind, model, c.file), E_FAIL) << c.file;
    const std::vector<std::string> log = TakeLog();
    for (const Case& c : cases) {
        const auto naming = std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.starts_with(std::string("[Model]") + c.file + " refused: ");
        });
        EXPECT_EQ(naming, 1) << c.file;
    }
    EXPECT_EQ(log.size(), std::size(cases));
    EXPECT_EQ(RefusedModelFiles().NamedCount(), std::size(cases));
}

// A model that changes a resource gives the old one back, so it can age out.
TEST_F(ModelManagerLoads, ReplacedResourcesAreGivenBack) {
    WriteMesh("\\model\\b.mesh");
    WriteMaterial("\\model\\b.mtl");
    WriteAnimation("\\model\\b.anim", {"run"});
    KModel* model = LoadedModel();
    ASSERT_EQ(LoadMesh(model, "\\model\\b.mesh"), 0);
    ASSERT_EQ(LoadMaterial(model, "\\model\\b.mtl"), 0);
    ASSERT_EQ(LoadAnimation(model, "\\model\\b.anim"), 0);
    // The old records drop to 0 but stay in the maps until they age out.
    EXPECT_EQ(MeshRecord(kMesh)->referenceCount, 0);
    EXPECT_EQ(MaterialRecord(kMaterial)->referenceCount, 0);
    EXPECT_EQ(AnimationRecord(kAnimation)->referenceCount, 0);
    EXPECT_STREQ(model->meshRecord->name, "\\model\\b.mesh");

    // Loading the name held again keeps one reference.
    ASSERT_EQ(LoadMesh(model, "\\model\\b.mesh"), 0);
    EXPECT_EQ(model->meshRecord->referenceCount, 1);

    lumiva::win32::AdvanceClock(kModelResourceKeepMs + 1);
    manager.Update();
    // Only the b records are left after keep + 1 ms.
    EXPECT_EQ(MapSizes(), (std::vector<size_t>{1, 1, 1, 1}));
    EXPECT_EQ(MeshRecord(kMesh), nullptr);
}

// A second load of a name finishing while the first is between its read and
// its insert: the record inserted first stands, the other object goes, and
// both models hold a reference.
TEST_F(ModelManagerLoads, MeetingLoadsShareTheFirstRecord) {
    KModel* outer = NewModel();
    KModel* inner = NewModel();
    bool met = false;
    // The hook runs while an outer load sits between its read and its insert. Resetting `met`
    // before each outer load lets it fire once per resource, so the inner load finishes and
    // inserts first.
    SetLoadMeetingHookForTests([&](const char*) {
        if (met) return;
        met = true;
        ASSERT_EQ(LoadMesh(inner, kMesh), 0);
        ASSERT_EQ(LoadMaterial(inner, kMaterial), 0);
        ASSERT_EQ(LoadAnimation(inner, kAnimation), 0);
    });
    ASSERT_EQ(LoadMesh(outer, kMesh), 0);
    met = false;
    ASSERT_EQ(LoadMaterial(outer, kMaterial), 0);
    met = false;
    ASSERT_EQ(LoadAnimation(outer, kAnimation), 0);
    SetLoadMeetingHookForTests(nullptr);

    EXPECT_EQ(outer->mesh, inner->mesh);
    EXPECT_EQ(outer->material, inner->material);
    EXPECT_EQ(outer->animation, inner->animation);
    EXPECT_EQ(MeshRecord(kMesh)->referenceCount, 2);
    EXPECT_EQ(MaterialRecord(kMaterial)->referenceCount, 2);
    EXPECT_EQ(AnimationRecord(kAnimation)->referenceCount, 2);
    // Two models share one record of each resource; the outer load's own object was dropped.
    EXPECT_EQ(MapSizes(), (std::vector<size_t>{1, 1, 1, 2}));

    ASSERT_EQ(manager.ReleaseModel(outer), 0);
    EXPECT_EQ(MeshRecord(kMesh)->referenceCount, 1);
    lumiva::win32::AdvanceClock(kModelResourceKeepMs + 1);
    manager.Update();
    // Once outer is released the count is 1, so ageing leaves the record that inner still holds.
    EXPECT_EQ(inner->mesh, MeshRecord(kMesh)->Object());
}

TEST_F(ModelManagerLoads, PinnedAnimationsSurviveAgeing) {
    // LoadAnimationFile pins the record by giving it kPinnedReleaseTime. The upper-case name is
    // lower-cased, so the record is found under kAnimation.
    ASSERT_EQ(manager.LoadAnimationFile("\\model\\A.anim"), 0);
    KAnimationRecord* record = AnimationRecord(kAnimation);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->releaseTime, kPinnedReleaseTime);
    EXPECT_EQ(record->referenceCount, 1);
    // Found again: one more reference, kept.
    ASSERT_EQ(manager.LoadAnimationFile(kAnimation), 0);
    EXPECT_EQ(record->referenceCount, 2);

    KModel* model = NewModel();
    ASSERT_EQ(LoadAnimation(model, kAnimation), 0);
    ASSERT_EQ(manager.ReleaseModel(model), 0);
    // A model's load and release leaves the pin in place.
    EXPECT_EQ(record->releaseTime, kPinnedReleaseTime);
    // Neither ten keep times of ageing nor CollectGarbage frees a pinned record; only ReleaseAll
    // does.
    lumiva::win32::AdvanceClock(10 * kModelResourceKeepMs);
    manager.Update();
    manager.CollectGarbage();
    EXPECT_EQ(AnimationRecord(kAnimation), record);
    manager.ReleaseAll();
    EXPECT_EQ(MapSizes(), (std::vector<size_t>{0, 0, 0, 0}));
}

TEST_F(ModelManagerLoads, CollectGarbageFreesTheUnreferencedAtOnce) {
    KModel* kept = LoadedModel();
    KModel* released = NewModel();
    WriteMesh("\\model\\b.mesh");
    ASSERT_EQ(LoadMesh(released, "\\model\\b.mesh"), 0);
    ASSERT_EQ(manager.ReleaseModel(released), 0);
    // CollectGarbage frees the released model and b.mesh without waiting for the keep time, and it
    // keeps everything the kept model still references.
    manager.CollectGarbage();
    EXPECT_EQ(MapSizes(), (std::vector<size_t>{1, 1, 1, 1}));
    EXPECT_EQ(kept->meshRecord, MeshRecord(kMesh));

    // ReleaseAll frees what is still referenced too.
    manager.ReleaseAll();
    EXPECT_EQ(MapSizes(), (std::vector<size_t>{0, 0, 0, 0}));
}

TEST_F(ModelManagerLoads, ReleasingTwiceGivesBackOnce) {
    KModel* first = LoadedModel();
    KModel* second = LoadedModel();
    EXPECT_EQ(manager.ReleaseModel(nullptr), E_FAIL);
    // A KModel that the manager never made is refused like null.
    KModel orphan;
    EXPECT_EQ(manager.ReleaseModel(&orphan), E_FAIL);
    ASSERT_EQ(manager.ReleaseModel(first), 0);
    // The second release of the same model returns 0 but gives nothing back. Both models share the
    // records, so the first release took each count from 2 to 1, and the count of 1 shows it fell
    // only once.
    ASSERT_EQ(manager.ReleaseModel(first), 0);
    EXPECT_EQ(second->meshRecord->referenceCount, 1);
    EXPECT_EQ(second->materialRecord->referenceCount, 1);
    EXPECT_EQ(second->animationRecord->referenceCount, 1);
}

TEST_F(ModelManagerLoads, InitNeedsTheMeshAndMaterial) {
    KModel* model = NewModel();
    // Both InitMesh calls fail here, one because the model has no mesh yet and one because of the
    // null record.
    EXPECT_EQ(manager.InitMesh(model->ownRecord, kMesh), E_FAIL);
    EXPECT_EQ(manager.InitMesh(nullptr, kMesh), E_FAIL);
    ASSERT_EQ(LoadMaterial(model, kMaterial), 0);
    EXPECT_EQ(manager.InitMaterial(model->ownRecord, kMaterial), E_FAIL);  // no mesh yet
    ASSERT_EQ(LoadMesh(model, kMesh), 0);
    // The mesh's own answer: built by its load already.
    EXPECT_EQ(manager.InitMesh(model->ownRecord, kMesh), E_FAIL);
    EXPECT_EQ(manager.InitMaterial(model->ownRecord, kMaterial), 0);
    // A successful InitMaterial marks the material's textures as prepared.
    EXPECT_EQ(model->material->texturesPrepared, 1);
    EXPECT_EQ(manager.InitMaterial(nullptr, kMaterial), E_FAIL);
}

// A device going, detached or replaced by another, takes the meshes and
// material sets made on it out of the name maps: they stay with the models
// holding them, which lose their device, and a load of the same names
// makes new records. Animations hold nothing of a device and stay shared.
// A kept record is freed by the first pass after its last holder gives it
// back, however young; one nobody held goes at once.
TEST_F(ModelManagerLoads, RecordsOfAGoneDeviceAreKeptApartForTheirHolders) {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* other = nullptr;
    test_support::CreateWindowedDevice(&d3d, &other);
    ASSERT_NE(other, nullptr);
    WriteMesh("\\model\\b.mesh");
    struct Case {
        const char* name;
        // Each case takes the manager off the fixture's device in one of the two ways.
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"detached", [&] { manager.DetachDevice(); }},
        {"replaced", [&] { ASSERT_EQ(manager.SetDevice(other), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KModel* kept = LoadedModel();
        // aging's b.mesh is given back before the device goes, so nobody holds it.
        KModel* aging = NewModel();
        ASSERT_EQ(LoadMesh(aging, "\\model\\b.mesh"), 0);
        ASSERT_EQ(manager.ReleaseModel(aging), 0);
        KMeshRecord* keptMesh = kept->meshRecord;
        KMaterialSetRecord* keptMaterial = kept->materialRecord;

        c.leave();
        EXPECT_EQ(kept->device, nullptr);
        EXPECT_EQ(kept->meshRecord, keptMesh);
        EXPECT_EQ(MeshRecord(kMesh), nullptr);
        EXPECT_EQ(MaterialRecord(kMaterial), nullptr);
        // The held mesh and material records are retired: they leave the lookups, but Size still
        // counts them. That gives the mesh map 1 (retired kMesh), with b.mesh freed, and the model
        // map 2 (kept, plus aging still within its keep time).
        EXPECT_EQ(MeshRecord("\\model\\b.mesh"), nullptr) << "held by nobody: freed";
        EXPECT_EQ(AnimationRecord(kAnimation), kept->animationRecord);
        EXPECT_EQ(manager.meshMap.RetiredCount(), 1u);
        EXPECT_EQ(manager.materialMap.RetiredCount(), 1u);
        EXPECT_EQ(MapSizes(), (std::vector<size_t>{1, 1, 1, 2}));

        // Putting the fixture's device back lets the next LoadedModel build records on it.
        ASSERT_EQ(manager.SetDevice(device), 0);
        KModel* fresh = LoadedModel();
        EXPECT_NE(fresh->meshRecord, keptMesh);
        EXPECT_NE(fresh->materialRecord, keptMaterial);
        EXPECT_EQ(fresh->mesh->device, device);
        EXPECT_EQ(fresh->animationRecord, kept->animationRecord);
        EXPECT_EQ(fresh->animationRecord->referenceCount, 2u);
        // The mesh and material maps each hold the retired record plus the fresh one, the one
        // animation record is shared, and there are three models.
        EXPECT_EQ(MapSizes(), (std::vector<size_t>{2, 2, 1, 3}));

        // Given back, the kept records go with the next pass, not aged.
        ASSERT_EQ(manager.ReleaseModel(kept), 0);
        // A retired record is freed on the first pass after its last holder lets go, without
        // waiting for the keep time. The three models stay because none has aged out.
        manager.Update();
        EXPECT_EQ(manager.meshMap.RetiredCount(), 0u);
        EXPECT_EQ(manager.materialMap.RetiredCount(), 0u);
        EXPECT_EQ(MapSizes(), (std::vector<size_t>{1, 1, 1, 3}));
        EXPECT_EQ(MeshRecord(kMesh), fresh->meshRecord);
        ASSERT_EQ(manager.ReleaseModel(fresh), 0);
        // Clearing everything lets the second case start from empty maps.
        manager.ReleaseAll();
    }
    // The manager is back on `device` by now, so the extra device and its Direct3D object can be
    // released.
    other->Release();
    d3d->Release();
}

}  // namespace
}  // namespace model_test::model_manager_test
