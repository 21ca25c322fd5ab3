/*
 * Takes a snapshot of how many objects each part of the module holds: device resources, texture
 * and model records, effects, the draw shell's containers, the place's flat objects and the call
 * log. It also lists, by field name, the counts that differ between two snapshots, so a test can
 * see what a sequence of calls left behind. A part whose owner pointer is null is skipped, and its
 * fields keep the values ModuleCounts starts with.
 */
#include "shell/ModuleCounts.h"

#include "d3d9/Control.h"
#include "effects/K3DEffectNode.h"
#include "effects/K3DEffectSetCache.h"
#include "effects/KDebugMeshSet.h"
#include "effects/KLightningCache.h"
#include "place/ScenePlace.h"
#include "scene/KModelManager.h"
#include "scene/ModelShellSlots.h"
#include "shell/KDrawShell.h"
#include "shell/LoggedPartCalls.h"
#include "shellcore/ShellGlobals.h"
#include "textures/NamedTexturePool.h"
#include "textures/TextureManager.h"

namespace {

void GatherDevice(ModuleCounts& counts) {
    counts.liveDevices = lumiva::d3d9::LiveDeviceCount();
    counts.liveResources = lumiva::d3d9::LiveResourceCount();
    counts.textureMemory = lumiva::d3d9::UsedTextureMemory();
}

void GatherModels(ModuleCounts& counts) {
    // Read before the model-manager check, so live handles are counted even when no manager
    // exists.
    counts.liveModels = size_t(g_LiveModels);
    if (!g_pModelManager) return;
    counts.modelRecords = g_pModelManager->modelMap.Size();
    counts.meshRecords = g_pModelManager->meshMap.Size();
    counts.materialRecords = g_pModelManager->materialMap.Size();
    counts.animationRecords = g_pModelManager->animationMap.Size();
}

void GatherEffects(ModuleCounts& counts) {
    counts.liveEffectNodes = size_t(g_LiveEffectNodes);
    counts.effectSets = EffectSetCache().Size();
    counts.lightningLive = LightningCache().LiveCount();
    counts.lightningCached = LightningCache().CachedCount();
    counts.debugMeshLists = DebugMeshSet().ListCount();
}

void GatherShell(ModuleCounts& counts) {
    counts.callLog = logged::CallLog().size();
    const KDrawShell* shell = g_pDrawShell;
    if (!shell) return;
    counts.imageCacheEntries = shell->imageCache.Entries().size();
    // The shell's first ribbon map is counted as templates and the second as active ribbons.
    counts.ribbonTemplates = shell->ribbonMaps[0].size();
    counts.ribbonsActive = shell->ribbonMaps[1].size();
    counts.targetRecords = shell->targetRecords.size();
    counts.lights = shell->lights.size();
    counts.glowLights = shell->lightGlow.glowLights.size();
}

}  // namespace

ModuleCounts GatherModuleCounts() {
    ModuleCounts counts;
    GatherDevice(counts);
    // Texture records are counted only while the texture manager exists.
    if (g_pTextureManager) counts.textureRecords = g_pTextureManager->RecordCount();
    counts.namedTextures = NamedTexturePool().Count();
    GatherModels(counts);
    GatherEffects(counts);
    GatherShell(counts);
    // Flat objects are counted only when a scene place exists.
    if (const KScenePlace* place = ScenePlacePointer()) counts.placeFlatObjects = place->FlatObjects().size();
    return counts;
}

std::vector<std::string> CountDifferences(const ModuleCounts& before, const ModuleCounts& after) {
    std::vector<std::string> differences;
    // Only unequal pairs make a line; liveModels going from 3 to 2 gives "liveModels: 3 -> 2".
    auto note = [&](const char* name, uint64_t a, uint64_t b) {
        if (a != b) differences.push_back(std::string(name) + ": " + std::to_string(a) + " -> " + std::to_string(b));
    };
// The field name is stringized, so each line names its field exactly, and each value is widened to
// uint64_t so that fields of any integer type compare and print the same way.
#define LUMIVA_COUNT(field) note(#field, uint64_t(before.field), uint64_t(after.field))
    LUMIVA_COUNT(liveDevices);
    LUMIVA_COUNT(liveResources);
    LUMIVA_COUNT(textureMemory);
    LUMIVA_COUNT(textureRecords);
    LUMIVA_COUNT(imageCacheEntries);
    LUMIVA_COUNT(namedTextures);
    LUMIVA_COUNT(liveModels);
    LUMIVA_COUNT(modelRecords);
    LUMIVA_COUNT(meshRecords);
    LUMIVA_COUNT(materialRecords);
    LUMIVA_COUNT(animationRecords);
    LUMIVA_COUNT(liveEffectNodes);
    LUMIVA_COUNT(effectSets);
    LUMIVA_COUNT(lightningLive);
    LUMIVA_COUNT(lightningCached);
    LUMIVA_COUNT(debugMeshLists);
    LUMIVA_COUNT(ribbonTemplates);
    LUMIVA_COUNT(ribbonsActive);
    LUMIVA_COUNT(placeFlatObjects);
    LUMIVA_COUNT(targetRecords);
    LUMIVA_COUNT(lights);
    LUMIVA_COUNT(glowLights);
    // The call log is compared too, so a test that left the log on between snapshots sees its
    // growth as a difference.
    LUMIVA_COUNT(callLog);
#undef LUMIVA_COUNT
    return differences;
}
