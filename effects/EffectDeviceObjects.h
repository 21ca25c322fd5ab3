// The default-pool buffers of particle systems and static meshes, which the
// device must see released before a reset. Each system and mesh enters the
// module-wide list when made and leaves it when destroyed; the shell's
// device-object calls reach them all through the two functions below.
#pragma once

#include <cstddef>

class KParticleSystem;
class KStaticMesh;

void TrackDeviceObjects(KParticleSystem* system);
void ForgetDeviceObjects(KParticleSystem* system);
void TrackDeviceObjects(KStaticMesh* mesh);
void ForgetDeviceObjects(KStaticMesh* mesh);

// Releases every tracked buffer; particles grow theirs again at the next
// Render, meshes in RestoreEffectDeviceObjects.
void InvalidateEffectDeviceObjects();
void RestoreEffectDeviceObjects();
// The device goes with its shell. Particle systems outlive it: they give
// back their buffers and texture of it, grow buffers again on the next
// shell's device and draw untextured until given a texture of that one.
// Static meshes are of the device: each gives back all it holds and stays
// empty, and a later shell refuses to draw it.
void ForgetEffectDevice();

// The module goes. No slot gives a static mesh back, so every one still
// made is destroyed here, giving back what it holds of a shell's device
// (a released shell left it holding nothing). Particle systems have their
// give-back slot and stay the host's.
void DestroyAllStaticMeshes();
// Static meshes made and not yet destroyed. The first call makes the list,
// so an object armed after it is destroyed before it.
size_t StaticMeshCount();
