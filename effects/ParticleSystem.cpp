// The particle system's ownership, factories and update.
#include <algorithm>
#include <new>

#include "effects/EffectDeviceObjects.h"
#include "effects/KParticleSystem.h"
#include "shellcore/ComRelease.h"

namespace {

KEmissionRange RangeOf(uint32_t rateMin, uint32_t rateMax, const float c1[4], const float c2[4], uint32_t lifeMin,
                       uint32_t lifeMax) {
    KEmissionRange range{rateMin, rateMax, {c1[0], c1[1], c1[2], c1[3]}, {c2[0], c2[1], c2[2], c2[3]}, lifeMin,
                         lifeMax};
    return range;
}

}  // namespace

KParticleSystem::KParticleSystem() {
    D3DXMatrixIdentity(&world);
    // Registers with the device-object tracking that the destructor leaves.
    TrackDeviceObjects(this);
}

// Affectors themselves go with ClearAffectors; the list's nodes go here.
KParticleSystem::~KParticleSystem() { ForgetDeviceObjects(this); }

void KParticleSystem::SetParticleSize(const float* size) {
    if (!size) return;
    particleSize[0] = size[0];
    particleSize[1] = size[1];
}

void KParticleSystem::SetEmitter(KParticleEmitter* newEmitter) {
    // The clock restarts here, so the first update's elapsed time leaves out the time before this
    // emitter.
    lastUpdateTime = timeGetTime();
    // The system owns its emitter: a different one deletes the old, while setting the same pointer
    // again keeps it.
    if (emitter != newEmitter) delete emitter;
    emitter = newEmitter;
}

void KParticleSystem::AddAffector(KParticleAffector* affector) {
    // Null is skipped; what is added is owned and later deleted by ClearAffectors.
    if (affector) affectors.push_back(affector);
}

void KParticleSystem::ClearAffectors() {
    for (KParticleAffector* affector : affectors) delete affector;
    affectors.clear();
}

KParticleEmitter* KParticleSystem::CreateSpreadEmitter(float vx, float vy, float vz, uint32_t rateMin,
                                                       uint32_t rateMax, float r1, float g1, float b1, float a1,
                                                       float r2, float g2, float b2, float a2, uint32_t lifeMin,
                                                       uint32_t lifeMax, int32_t spread) {
    const float v[3] = {vx, vy, vz}, c1[4] = {r1, g1, b1, a1}, c2[4] = {r2, g2, b2, a2};
    // Null when allocation fails; the system keeps nothing until the result is passed to
    // SetEmitter.
    return new (std::nothrow) KSpreadEmitter(v, RangeOf(rateMin, rateMax, c1, c2, lifeMin, lifeMax), spread);
}

KParticleEmitter* KParticleSystem::CreateBoxEmitter(float minX, float minY, float minZ, float maxX, float maxY,
                                                    float maxZ, float vx, float vy, float vz, uint32_t rateMin,
                                                    uint32_t rateMax, float r1, float g1, float b1, float a1, float r2,
                                                    float g2, float b2, float a2, uint32_t lifeMin, uint32_t lifeMax,
                                                    uint32_t reserved) {
    const float lo[3] = {minX, minY, minZ}, hi[3] = {maxX, maxY, maxZ}, v[3] = {vx, vy, vz};
    const float c1[4] = {r1, g1, b1, a1}, c2[4] = {r2, g2, b2, a2};
    return new (std::nothrow) KBoxEmitter(lo, hi, v, RangeOf(rateMin, rateMax, c1, c2, lifeMin, lifeMax), reserved);
}

KParticleAffector* KParticleSystem::CreateColorFader(float r, float g, float b, float a, uint32_t durationMs) {
    const float target[4] = {r, g, b, a};
    // Null when allocation fails; kept only once passed to AddAffector.
    return new (std::nothrow) KColorFader(target, durationMs);
}

KParticleAffector* KParticleSystem::CreateVectorBlender(float x, float y, float z, uint32_t durationMs) {
    return new (std::nothrow) KVectorBlender(x, y, z, durationMs);
}

void KParticleSystem::SetPosition(float x, float y, float z) {
    position[0] = x, position[1] = y, position[2] = z;
}

void KParticleSystem::GetPosition(float* x, float* y, float* z) {
    if (x) *x = position[0];
    if (y) *y = position[1];
    if (z) *z = position[2];
}

void KParticleSystem::ReleaseBuffers() {
    ReleaseAndNull(vertexBuffer);
    ReleaseAndNull(indexBuffer);
}

void KParticleSystem::ReleaseDeviceObjects() {
    ReleaseBuffers();
    ReleaseAndNull(texture);
}

void KParticleSystem::ReleaseResources() {
    // Afterwards the system holds no emitter, affectors, buffers or texture.
    delete emitter;
    emitter = nullptr;
    ClearAffectors();
    ReleaseDeviceObjects();
}

// The system owns the texture it is given: a different one replaces (and
// releases) the one it held.
void KParticleSystem::SetTexture(IDirect3DTexture9* newTexture) {
    // Null or the current texture is ignored; no reference is added, so the caller's reference
    // becomes the system's.
    if (!newTexture || newTexture == texture) return;
    ReleaseAndNull(texture);
    texture = newTexture;
}

void KParticleSystem::UpdateParticles() {
    const uint32_t now = timeGetTime();
    // Unsigned subtraction keeps elapsed right when timeGetTime wraps around.
    const uint32_t elapsed = now - lastUpdateTime;
    lastUpdateTime = now;

    float p[3];
    if (emitter) {
        KParticle* first = nullptr;
        const uint32_t count = emitter->Emit(now, elapsed, &first);
        GetPosition(&p[0], &p[1], &p[2]);
        // Particles beyond kMaxParticles are dropped from this emission; a zero count or null
        // pointer adds none.
        for (uint32_t i = 0; first && i < count && particles.size() < kMaxParticles; ++i) {
            KParticle particle = first[i];
            // Each new particle keeps the system position at its birth, divided by 30.
            for (int axis = 0; axis < 3; ++axis) particle.birthOffset[axis] = p[axis] / 30.0f;
            particles.push_back(particle);
        }
    }

    // Every affector sees every particle, one at a time, in the order the affectors were added.
    for (KParticleAffector* affector : affectors)
        for (KParticle& particle : particles) affector->Apply(now, &particle, 1);

    // Dead particles leave in the same pass that moves the living.
    GetPosition(&p[0], &p[1], &p[2]);
    const float shift[3] = {p[0] / 30.0f, p[1] / 30.0f, p[2] / 30.0f};
    const auto step = static_cast<float>(elapsed);
    auto kept = particles.begin();
    for (KParticle& particle : particles) {
        // A particle whose deathTime equals now lives through this pass.
        if (particle.deathTime < now) continue;
        for (int axis = 0; axis < 3; ++axis) {
            particle.position[axis] += particle.velocity[axis] * step;
            // Example: born at x = 300 (offset 10) with the system now at x = 330 (shift 11),
            // every update moves the particle by -1 in x beyond velocity times elapsed.
            particle.position[axis] += particle.birthOffset[axis] - shift[axis];
        }
        *kept++ = particle;
    }
    // Survivors were packed in order at the front; everything after them goes.
    particles.erase(kept, particles.end());
}

bool KParticleSystem::Render() {
    UpdateParticles();
    Draw();
    return true;
}
