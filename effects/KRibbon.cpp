/*
 * Keeps a ribbon's two device objects, a texture record fetched from the texture manager by name
 * and a default-pool vertex buffer sized by its point count, correct across copies, moves and
 * device resets. A copy shares the vertex buffer with one more reference and fetches its own hold
 * on the texture; a move hands both over. ReleaseRibbons and RecreateRibbonBuffers walk both
 * ribbon maps around a reset.
 */
#include "effects/KRibbon.h"

#include <cmath>
#include <utility>

#include "draw2d/render/VertexBuilders.h"
#include "shellcore/ComRelease.h"
#include "shellcore/D3DDevice.h"
#include "textures/TextureManager.h"

namespace {

// The caller's pointer is cleared even when no manager is left to take the record back.
void GiveBackRibbonTexture(KTextureRecord*& record) {
    if (record && g_pTextureManager) g_pTextureManager->ReleaseTexture(record);
    record = nullptr;
}

}  // namespace

KRibbon::~KRibbon() { ReleaseDeviceObjects(); }

KRibbon::KRibbon(const KRibbon& other)
    : texture(other.texture),
      vertexBuffer(other.vertexBuffer),
      pointCount(other.pointCount),
      shiftInterval(other.shiftInterval),
      lastShiftTime(other.lastShiftTime),
      textureFactor(other.textureFactor),
      width(other.width),
      heightOffset(other.heightOffset),
      additive(other.additive),
      points(other.points),
      initialised(other.initialised),
      enabled(other.enabled),
      textureName(other.textureName) {
    // The initialisers above copied bare pointers; this turns them into references this ribbon
    // owns.
    TakeReferences();
}

KRibbon& KRibbon::operator=(const KRibbon& other) {
    // A full copy is built first and then moved in, so the move gives back this ribbon's old
    // objects.
    if (this != &other) *this = KRibbon(other);
    return *this;
}

KRibbon::KRibbon(KRibbon&& other) noexcept { *this = std::move(other); }

// Takes the other's references; it is left holding none.
KRibbon& KRibbon::operator=(KRibbon&& other) noexcept {
    if (this == &other) return *this;
    ReleaseDeviceObjects();
    texture = std::exchange(other.texture, nullptr);
    vertexBuffer = std::exchange(other.vertexBuffer, nullptr);
    pointCount = other.pointCount;
    shiftInterval = other.shiftInterval;
    lastShiftTime = other.lastShiftTime;
    textureFactor = other.textureFactor;
    width = other.width;
    heightOffset = other.heightOffset;
    additive = other.additive;
    points = std::move(other.points);
    initialised = other.initialised;
    enabled = other.enabled;
    textureName = std::move(other.textureName);
    return *this;
}

// The texture record is shared by name: loading it again raises its count.
void KRibbon::TakeReferences() {
    if (vertexBuffer) vertexBuffer->AddRef();
    // Only a ribbon that held a texture fetches one; the fetch overwrites the copied pointer, and
    // with no manager the copy holds none.
    if (texture)
        texture = g_pTextureManager ? g_pTextureManager->LoadTexture(textureName.c_str(), nullptr, 0, 1, 0) : nullptr;
}

void KRibbon::ReleaseDeviceObjects() {
    GiveBackRibbonTexture(texture);
    ReleaseAndNull(vertexBuffer);
}

bool KRibbon::RecreateDeviceObjects() {
    ReleaseDeviceObjects();
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!textureName.empty() && g_pTextureManager)
        texture = g_pTextureManager->LoadTexture(textureName.c_str(), nullptr, 0, 1, 0);
    // The texture is fetched before the buffer is tried, so a false return can still leave a
    // texture held.
    if (!device || FAILED(device->CreateVertexBuffer(pointCount * kRibbonBytesPerPoint, 0, kSceneVertexFvf,
                                                     D3DPOOL_DEFAULT, &vertexBuffer, nullptr))) {
        vertexBuffer = nullptr;
        return false;
    }
    return true;
}

void ReleaseRibbons(KRibbonMap (&maps)[2]) {
    for (KRibbonMap& map : maps)
        for (auto& [id, ribbon] : map) ribbon.ReleaseDeviceObjects();
}

void RecreateRibbonBuffers(KRibbonMap (&maps)[2]) {
    for (KRibbonMap& map : maps)
        for (auto& [id, ribbon] : map) ribbon.RecreateDeviceObjects();
}

// Only x and y count and the third argument is ignored; equal points give 1, not 0.
float Distance2D(float ax, float ay, float, float bx, float by) {
    const float dx = ax - bx, dy = ay - by;
    const float d = std::sqrt(dx * dx + dy * dy);
    return d == 0.0f ? 1.0f : d;
}
