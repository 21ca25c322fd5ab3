/*
 * Forwards the shell's calls into the texture manager, model handles, ribbons, debug meshes and
 * lightning, and notes each call's name in a function-local static vector while a file-scope flag
 * is on. Before a handle is touched it is looked up in its live-object set, or in the lightning
 * cache, and an unknown pointer is skipped. The texture-manager forwards still call the real
 * manager and only then combine its result with the test answer. ResetForTests clears the log,
 * turns it off, restores the default answers and resets the pak preload and scene-place host, so
 * each test starts from the same state.
 */
#include "shell/LoggedPartCalls.h"

#include <utility>

#include "effects/KDebugMeshSet.h"
#include "effects/KLightning.h"
#include "effects/KLightningCache.h"
#include "effects/KLightningSet.h"
#include "lumiva/basrel/DebugLog.h"
#include "place/PakPreload.h"
#include "place/ScenePlaceHost.h"
#include "scene/KModel.h"
#include "scene/KModelProxy.h"
#include "shell/KDrawShell.h"
#include "shellcore/DamagedFileNames.h"
#include "shellcore/ShellGlobals.h"
#include "textures/TextureManager.h"

namespace logged {
namespace {

// Off until StartCallLog; StopCallLog and ResetForTests clear it.
bool g_callLogOn = false;

// Callers that build their text check CallLogOn() first, so a module with
// the log off makes no strings.
void Note(const char* call) {
    // The const char* overload builds the entry in place, so a fixed name costs no temporary
    // string when the log is on.
    if (g_callLogOn) CallLog().emplace_back(call);
}
void Note(std::string&& call) {
    if (g_callLogOn) CallLog().push_back(std::move(call));
}

}  // namespace

// A function-local static is made on first use, so callers in other files can reach it during
// their own static initialization.
std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}

void StartCallLog() { g_callLogOn = true; }
void StopCallLog() { g_callLogOn = false; }
bool CallLogOn() { return g_callLogOn; }

Answers& TestAnswers() {
    static Answers answers;
    return answers;
}

void ResetForTests() {
    CallLog().clear();
    StopCallLog();
    // A default Answers has all three texture answers true and both function answers empty, so
    // every call reaches the real part again.
    TestAnswers() = Answers{};
    ResetPakPreloadForTests();
    SetScenePlaceHost(nullptr);
}

// The texture manager is real: these forward to it, keep the call log the
// shell's tests read, and let a test answer force a failure.
bool TextureManagerInit(IDirect3DDevice9* device, bool useA8R8G8B8, bool mip) {
    Note("TextureManager::Init");
    bool ok = g_pTextureManager->Init(device, BYTE(useA8R8G8B8), BYTE(mip));
    // The real Init always runs, so the manager's state matches a live run and only the shell's
    // result is forced: a successful Init with textureManagerInit false returns false.
    return ok && TestAnswers().textureManagerInit;
}

bool TextureManagerInvalidateDeviceObjects() {
    Note("TextureManager::InvalidateDeviceObjects");
    bool ok = g_pTextureManager->InvalidateDeviceObjects();
    return ok && TestAnswers().textureManagerInvalidate;
}

bool TextureManagerRestoreDeviceObjects() {
    Note("TextureManager::RestoreDeviceObjects");
    bool ok = g_pTextureManager->RestoreDeviceObjects();
    return ok && TestAnswers().textureManagerRestore;
}

void* TextureManagerLoadTexture(const char* name, const char* folder, BYTE keep, BYTE fullPath, BYTE load) {
    Note("TextureManager::LoadTexture");
    return g_pTextureManager->LoadTexture(name, folder, keep, fullPath, load);
}

void TextureManagerReleaseTexture(void* record) {
    // A null record returns before noting, so releasing null leaves no log entry.
    if (!record) return;
    Note("TextureManager::ReleaseTexture");
    g_pTextureManager->ReleaseTexture(static_cast<KTextureRecord*>(record));
}

void TextureManagerFreeTextureMemory(int mode) {
    // The text is built only while the log is on; with it off, Note would drop it anyway.
    if (CallLogOn()) Note("TextureManager::FreeTextureMemory " + std::to_string(mode));
    g_pTextureManager->FreeTextureMemory(DWORD(mode));
}

// A test answer, when set, stands in for the handle.
void ModelGetPosition(KModelProxy* model, float* x, float* y, float* z) {
    Note("KModelProxy::GetPosition");
    // A handle missing from the live set leaves x, y and z as the caller passed them.
    if (TestAnswers().modelPosition) TestAnswers().modelPosition(model, x, y, z);
    else if (LiveObjects<KModelProxy>().Holds(model)) model->GetPosition(x, y, z, 1);
}

bool ModelHasSceneMesh(KModelProxy* model) {
    const auto& hasMesh = TestAnswers().modelHasMesh;
    // With a test answer set, a null model is false without calling the answer.
    if (hasMesh) return model && hasMesh(model);
    // The live-set check comes first, so GetSceneNode and HasMesh are never called on an unknown
    // pointer.
    return LiveObjects<KModelProxy>().Holds(model) && model->GetSceneNode() && model->HasMesh();
}

// The mesh keeps no off-screen state: nothing to switch.
void ModelMeshEnterOffscreen(KModelProxy* model) {
    // Only the log entry is made, and only for a handle with a scene mesh.
    if (ModelHasSceneMesh(model)) Note("KMesh::EnterOffscreen");
}

void ModelMeshLeaveOffscreen(KModelProxy* model) {
    if (ModelHasSceneMesh(model)) Note("KMesh::LeaveOffscreen");
}

void ReleaseRibbons() {
    Note("ReleaseRibbons");
    // With no draw shell the call is still noted but nothing is released.
    if (g_pDrawShell) ::ReleaseRibbons(g_pDrawShell->ribbonMaps);
}
void RecreateRibbonBuffers() {
    Note("RecreateRibbonBuffers");
    if (g_pDrawShell) ::RecreateRibbonBuffers(g_pDrawShell->ribbonMaps);
}
void DebugMeshSetDevice(IDirect3DDevice9* device) {
    Note("KDebugMeshSet::SetDevice");
    DebugMeshSet().SetDevice(device);
}

void DrawDebugMeshes(WORD id, DWORD a, DWORD b) {
    if (CallLogOn())
        Note("KDebugMeshSet::DrawDebugMeshes " + std::to_string(id) + " " + std::to_string(a) + " " +
             std::to_string(b));
    // The DWORD arguments are narrowed to int for the debug mesh set.
    DebugMeshSet().DrawDebugMeshes(id, int(a), int(b));
}


// A handle without a model is skipped; one kept from a released shell is
// refused, its mesh being of that shell's device.
void ModelDrawWithTransform(KModelProxy* model, bool computeTransform) {
    // Noted before any check, so a skipped or refused model still leaves its entry.
    Note(computeTransform ? "KModel::Update transform 1" : "KModel::Update transform 0");
    KModel* node = LiveObjects<KModelProxy>().Holds(model) ? model->GetModel() : nullptr;
    if (!node || node->RefusedWithoutDevice("DrawPrimitives")) return;
    // The flag and the colour are set before Update, which then draws with them.
    node->SetComputeTransform(computeTransform ? 1 : 0);
    model->ApplyColor();
    node->Update();
}

void ModelUpdate(KModelProxy* model) {
    Note("KModel::Update");
    KModel* node = LiveObjects<KModelProxy>().Holds(model) ? model->GetModel() : nullptr;
    // A node that RefusedWithoutDevice answers true for is not updated.
    if (node && !node->RefusedWithoutDevice("DrawPrimitives")) node->Update();
}
// Only a lightning the cache holds is rendered; for any other pointer the debug line is written
// only when FirstRefusalOf answers true.
void LightningRender(KLightning* lightning) {
    Note("KLightning::Render");
    // Definitions the host still holds go with the shell's Release.
    if (LightningCache().Holds(lightning))
        lightning->Render();
    else if (FirstRefusalOf(lightning))
        g_DebugLog("[Scene]DrawPrimitives: not a lightning of this module");
}

void LightningSetDraw(KLightningSet* set) {
    Note("KLightningSet::Draw");
    // A set missing from the live set is noted but not drawn.
    if (LiveObjects<KLightningSet>().Holds(set)) set->Draw();
}

}  // namespace logged
