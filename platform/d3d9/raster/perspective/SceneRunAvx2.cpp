// The scene run on AVX2: four pixels a step. Built with -mavx2 (see
// CMakeLists.txt) and reached only when the processor reports AVX2, on
// the lanes of DoubleLanesAvx2.h.
#include "d3d9/raster/perspective/SceneRunLanes.h"

#include "d3d9/raster/perspective/DoubleLanesAvx2.h"

#if defined(__x86_64__)

namespace raster::fast {

void ComputeSceneDepthsAvx2(const SceneRunSetup& s, int start, int n, uint32_t* out, double scale) {
    RunLanes<Avx2>::ComputeDepths(s, start, n, out, scale);
}

void ComputeSceneRunAvx2(const SceneRunSetup& s, const SceneMipSetup* mip, int start, int n, SceneRun& out,
                         double* rho2, double* approxLog2) {
    RunLanes<Avx2>::Compute(s, mip, start, n, out, rho2, approxLog2);
}

bool PickLevelsAvx2(const SceneMipSetup& s, int n, const double* rho2, const double* approxLog2, SceneRun& out) {
    return RunLanes<Avx2>::PickLevels(s, n, rho2, approxLog2, out);
}

void LevelTexelsAvx2(const SceneMipSetup& s, int n, SceneRun& out) { RunLanes<Avx2>::LevelTexels(s, n, out); }

}  // namespace raster::fast

#endif
