/*
 * Forwards the device-facing free functions to the rasterizer's DeviceDrawCache, so device code
 * needs only the cache's forward declaration. Each call passes its arguments straight through.
 * Only FlushDrawsUsing adds a test, flushing only when something pending uses the given memory.
 */
#include "d3d9/DrawPipeline.h"

#include "d3d9/raster/DeviceAdapter.h"

namespace lumiva::d3d9 {

void RasterizeDraw(const DeviceState& state, uint64_t stateGeneration, const DrawCall& call,
                   const DrawTargets& targets, bool inScene, raster::DeviceDrawCache& cache) {
    cache.Draw(state, stateGeneration, call, targets, inScene);
}

void FlushDraws(raster::DeviceDrawCache& cache) { cache.Flush(); }

void EndDrawFrame(raster::DeviceDrawCache& cache) { cache.FrameEnded(); }

void FlushDrawsUsing(raster::DeviceDrawCache& cache, const void* memory) {
    // When nothing pending touches this memory, no flush happens, so locking an unrelated surface
    // does not force the kept draws out.
    if (cache.PendingUses(memory)) cache.Flush();
}

bool KeepsClear(const raster::DeviceDrawCache& cache, bool inScene, int64_t pixels) {
    return cache.KeepsClear(inScene, pixels);
}

bool KeepsDraws(const raster::DeviceDrawCache& cache) { return cache.KeepsDraws(); }

void KeepClear(raster::DeviceDrawCache& cache, int32_t top, int32_t bottom, int64_t pixels, const void* target,
               const void* depth, std::function<void(int32_t top, int32_t bottom)> fill) {
    cache.KeepClear(top, bottom, pixels, target, depth, std::move(fill));
}

void BeforeBufferChange(raster::DeviceDrawCache& cache, const void* buffer) { cache.BeforeBufferChange(buffer); }

}  // namespace lumiva::d3d9
