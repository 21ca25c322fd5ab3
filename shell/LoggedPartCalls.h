// The shell's calls into its parts whose order the tests check, and the
// answers a test can force on them. Each call notes its name in CallLog()
// while the log is on, then calls the part; the texture manager's answers
// can be turned into failures for the shell's error paths, and the model
// handle's position and mesh can be answered without a model. Calls that
// no test watches go to the parts directly.
//
// The log is off unless a test turns it on: a running client would add
// entries every frame.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effects/KLightGlow.h"
#include "effects/KRibbon.h"
#include "textures/ImageCache.h"

class KDrawShell;
class KLightning;
class KLightningSet;
class KModelProxy;

namespace logged {

// --- Texture manager (textures/) ---
bool TextureManagerInit(IDirect3DDevice9* device, bool a, bool b);
bool TextureManagerInvalidateDeviceObjects();
bool TextureManagerRestoreDeviceObjects();
// A record of the manager, or null when the texture cannot be had.
void* TextureManagerLoadTexture(const char* name, const char* folder, BYTE keep, BYTE fullPath, BYTE load);
void TextureManagerReleaseTexture(void* record);
void TextureManagerFreeTextureMemory(int mode);

// --- Model handles (scene/) ---
// KModelProxy::GetPosition with the flag 1.
void ModelGetPosition(KModelProxy* model, float* x, float* y, float* z);
// The handle holds a model (its scene node) with a mesh.
bool ModelHasSceneMesh(KModelProxy* model);
// The off-screen state of the model's mesh; nothing without a mesh.
void ModelMeshEnterOffscreen(KModelProxy* model);
void ModelMeshLeaveOffscreen(KModelProxy* model);

// --- Effects (effects/) ---
void ReleaseRibbons();
void RecreateRibbonBuffers();
void DebugMeshSetDevice(IDirect3DDevice9* device);
void DrawDebugMeshes(WORD id, DWORD a, DWORD b);
// --- Drawn by DrawPrimitives (scene/, effects/) ---
// GetSceneNode, SetComputeTransform(flag), ApplyColor and Update.
void ModelDrawWithTransform(KModelProxy* model, bool computeTransform);
// GetSceneNode and Update only.
void ModelUpdate(KModelProxy* model);
void LightningRender(KLightning* lightning);
void LightningSetDraw(KLightningSet* set);

// --- Test control ---
std::vector<std::string>& CallLog();
// Calls are noted only between these; ResetForTests turns the log off.
void StartCallLog();
void StopCallLog();
bool CallLogOn();
// Answers a test forces, for failure paths.
struct Answers {
    bool textureManagerInit = true;
    bool textureManagerInvalidate = true;
    bool textureManagerRestore = true;
    // Model handles: position and whether a scene node with a mesh exists.
    std::function<void(KModelProxy*, float*, float*, float*)> modelPosition;
    std::function<bool(KModelProxy*)> modelHasMesh;
};
Answers& TestAnswers();
void ResetForTests();

}  // namespace logged
