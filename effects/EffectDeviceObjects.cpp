/*
 * Keeps one module-wide list of particle systems and one of static meshes, filled by
 * TrackDeviceObjects and emptied by ForgetDeviceObjects, and passes each device event to every
 * member. Invalidating releases the buffers of both kinds. Forgetting the device releases the
 * particle systems' device objects and detaches the meshes. Restoring rebuilds only mesh buffers.
 */
#include "effects/EffectDeviceObjects.h"

#include <algorithm>
#include <vector>

#include "effects/KParticleSystem.h"
#include "effects/KStaticMesh.h"

namespace {

template <class T>
std::vector<T*>& Tracked() {
    static std::vector<T*> objects;
    return objects;
}

template <class T>
void Forget(T* object) {
    auto& objects = Tracked<T>();
    // Removes every copy of the pointer; a pointer not in the list changes nothing.
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
}

}  // namespace

void TrackDeviceObjects(KParticleSystem* system) { Tracked<KParticleSystem>().push_back(system); }
void ForgetDeviceObjects(KParticleSystem* system) { Forget(system); }
void TrackDeviceObjects(KStaticMesh* mesh) { Tracked<KStaticMesh>().push_back(mesh); }
void ForgetDeviceObjects(KStaticMesh* mesh) { Forget(mesh); }

void InvalidateEffectDeviceObjects() {
    for (KParticleSystem* system : Tracked<KParticleSystem>()) system->ReleaseBuffers();
    for (KStaticMesh* mesh : Tracked<KStaticMesh>()) mesh->ReleaseBuffers();
}

void ForgetEffectDevice() {
    for (KParticleSystem* system : Tracked<KParticleSystem>()) system->ReleaseDeviceObjects();
    for (KStaticMesh* mesh : Tracked<KStaticMesh>()) mesh->DetachDevice();
}

void RestoreEffectDeviceObjects() {
    for (KStaticMesh* mesh : Tracked<KStaticMesh>()) mesh->RestoreBuffers();
}

void DestroyAllStaticMeshes() {
    // Each mesh leaves the list from its destructor.
    auto& meshes = Tracked<KStaticMesh>();
    while (!meshes.empty()) delete meshes.back();
    // Swapping with an empty vector also frees the list's storage.
    std::vector<KStaticMesh*>().swap(meshes);
}

size_t StaticMeshCount() { return Tracked<KStaticMesh>().size(); }
