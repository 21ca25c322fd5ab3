// The handle's trail file, attachments by name and its own ground shadow.
#include <cstdio>
#include <strings.h>

#include <cstring>

#include "basrel/HostIntegers.h"
#include "lumiva/IK3DEffectNode.h"
#include "scene/KShadowQuad.h"
#include "scene/KModel.h"
#include "scene/KModelProxy.h"
#include "shellcore/ShellGlobals.h"
#include "shellcore/ShellServices.h"
#include "textures/TextureManager.h"

namespace {

constexpr const char* kTrailSection = "TEST_TYPE";
constexpr size_t kProxyShapeEndingLength = 4;
constexpr float kShadowPitch = 1.57f;

// The name must be longer than its ".dts" ending, and the ending is matched without regard to
// case.
bool EndsWithShapeEnding(const char* name, size_t length) {
    return length > kProxyShapeEndingLength && strcasecmp(name + length - kProxyShapeEndingLength, ".dts") == 0;
}

}  // namespace

bool KModelProxy::IsTrailLoaded() { return model && model->trailLoaded; }
const char* KModelProxy::GetTrailFileName() { return trailFileName; }

bool KModelProxy::LoadTrail(const char* file) {
    if (!model || !file) return false;
    // The buffer is made zeroed once and reused. snprintf cuts a long name to kTrailFileNameSize-1
    // characters, and the name is kept even when loading fails.
    if (!trailFileName) trailFileName = new char[kTrailFileNameSize]();
    std::snprintf(trailFileName, kTrailFileNameSize, "%s", file);
    // Only a result of exactly 1 counts as loaded.
    return model->LoadTrailSettings(file, kTrailSection) == 1;
}

void KModelProxy::StartTrail() {
    if (!model) return;
    // The old points are cleared first, so the new trail does not join the previous one.
    model->ClearTrail();
    model->SetTrailEnabled(1);
}

void KModelProxy::StopTrail(BYTE clear) {
    if (!model) return;
    model->SetTrailEnabled(0);
    // Without clear, the stopped trail keeps its points.
    if (clear) model->ClearTrail();
}

void KModelProxy::RemoveAllBindEffects() {
    if (model) model->RemoveAllBindEffects();
}

bool KModelProxy::AttachByName(const char* name) {
    if (!model || !name || !ShellServices()) return false;
    const size_t length = std::strlen(name);
    if (length <= kProxyShapeEndingLength) return false;
    // A ".dts" name becomes a model made by the shell; any other name becomes an effect node.
    if (EndsWithShapeEnding(name, length)) {
        KModelProxy* attached = ShellServices()->CreateModel(name);
        if (!attached) return false;
        model->SetAttachedModel(attached);
        return true;
    }
    IK3DEffectNode* node = ShellServices()->CreateEffectNode(name, 0);
    if (!node) return false;
    model->SetEffectNode(node);
    return true;
}

void KModelProxy::SetEffectDirection(float x, float y, float z) {
    if (IK3DEffectNode* node = model ? model->GetEffectNode() : nullptr) node->SetDirection(x, y, z);
}

void KModelProxy::SetEffectScale(float x, float y, float z) {
    if (IK3DEffectNode* node = model ? model->GetEffectNode() : nullptr) node->SetScale(x, y, z);
}

void KModelProxy::DrawShadow(float centreX, float centreZ, float halfWidth, float halfDepth, float alpha) {
    if (!model || model->RefusedWithoutDevice("DrawShadow")) return;
    // The quad and its texture are made on the first call and kept for later ones.
    if (!shadowQuad) {
        shadowQuad = new KShadowQuad;
        shadowQuad->textureName = kHandleShadowTexture;
        if (g_pTextureManager) shadowQuad->texture = g_pTextureManager->LoadTexture(kHandleShadowTexture, nullptr, 0, 0, 0);
    }
    IDirect3DDevice9* device = model->device;
    D3DXMATRIX saved;
    // The caller's world transform is restored after the draw.
    device->GetTransform(D3DTS_WORLD, &saved);
    float x = 0, y = 0, z = 0, h0 = 0, h1 = 0, h2 = 0;
    GetPosition(&x, &y, &z, 1);
    model->GetHeading(&h0, &h1, &h2);
    D3DXMATRIX world, turn;
    // The quad is first pitched by 1.57 radians, about a quarter turn, then turned by the model's
    // heading. The translation written afterwards replaces the matrix's fourth row.
    D3DXMatrixRotationYawPitchRoll(&world, 0.0f, kShadowPitch, 0.0f);
    D3DXMatrixMultiply(&world, &world, D3DXMatrixRotationYawPitchRoll(&turn, h0, h1, h2));
    world._41 = x;
    world._42 = y;
    world._43 = z;
    device->SetTransform(D3DTS_WORLD, &world);
    shadowQuad->centreX = centreX;
    shadowQuad->centreZ = centreZ;
    shadowQuad->halfWidth = halfWidth;
    shadowQuad->halfDepth = halfDepth;
    shadowQuad->alpha = BYTE(host_int::Truncate(alpha));
    shadowQuad->Draw();
    device->SetTransform(D3DTS_WORLD, &saved);
}
