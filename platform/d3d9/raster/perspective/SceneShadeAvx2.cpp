// The scene run's shading on AVX2. Built with -mavx2 (see CMakeLists.txt)
// and reached only when the processor reports AVX2: eight pixels a step,
// with the lanes of SceneShadeLanesAvx2.h.
#include "d3d9/raster/perspective/SceneShade.h"

#if defined(__x86_64__)

#include "d3d9/raster/perspective/SceneShadeLanesAvx2.h"

#include <cstring>

namespace raster::fast {

namespace {

// The run's depths of the pixels of `bits` (lanes of `live`), written over
// the row from `out`; a 24-bit depth keeps its stencil byte.
SHADE_INLINE void WriteDepths(const SceneShadeSetup& s, const uint32_t* depth, uint8_t* out, V live, uint32_t bits) {
    const V z = _mm256_loadu_si256(reinterpret_cast<const V*>(depth));
    if (s.depthBytes == 4) {
        int* p = reinterpret_cast<int*>(out);
        V value = z;
        if (s.depthShifted) {
            const V kept = _mm256_and_si256(_mm256_maskload_epi32(p, live), Splat(0xFF));
            value = _mm256_or_si256(_mm256_slli_epi32(z, 8), kept);
        }
        _mm256_maskstore_epi32(p, live, value);
        return;
    }
    for (; bits != 0; bits &= bits - 1) {
        const int i = __builtin_ctz(bits);
        const uint16_t value = uint16_t(depth[i]);
        __builtin_memcpy(out + 2 * i, &value, 2);
    }
}

// Pixels i to i + 7 of the run, those of `bits` written; with kPairs 2 the
// live pixels are among the first four, and the pairs of the other four
// are not worked out at all.
template <int kPairs>
SHADE_INLINE void ShadeEight(const SceneShadeSetup& s, const SceneRun& run, int i, uint32_t bits, uint32_t* row, uint8_t* depthRow) {
    const V live = LiveLanes(bits);
    const LevelLanes nearLevel = s.mip ? LevelsOf(s, run.level + i, live) : UniformLevel(s.levels[0]);
    PairSamples texel = SampleLevel<kPairs>(s, nearLevel, LoadLanes(run.fu + i), LoadLanes(run.fv + i), live);
    if (s.mip) {
        const V weight = _mm256_loadu_si256(reinterpret_cast<const V*>(run.weight + i));
        const V mixed = _mm256_and_si256(live, _mm256_xor_si256(_mm256_cmpeq_epi32(weight, _mm256_setzero_si256()), Splat(-1)));
        if (!_mm256_testz_si256(mixed, mixed)) {
            const LevelLanes farLevel = LevelsOf(s, run.nextLevel + i, live);
            const PairSamples far = SampleLevel<kPairs>(s, farLevel, LoadLanes(run.fuNext + i), LoadLanes(run.fvNext + i), live);
            const V weights = _mm256_or_si256(_mm256_sub_epi32(Splat(256), weight), _mm256_slli_epi32(weight, 16));
            const V weightsPaired = PairOrder(weights);
            _Pragma("GCC unroll 4") for (int k = 0; k < kPairs; ++k)
                texel.pair[k] = MixPairs(texel.pair[k], far.pair[k], Spread(weightsPaired, k));
        }
    }
    const V packed = StagePairs<kPairs>(s, texel, LoadLanes(run.diffuse + i));
    if (s.depthBytes != 0) WriteDepths(s, run.depth + i, depthRow + i * s.depthBytes, live, bits);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(row + i), live, packed);
}

}  // namespace

namespace {

// Eight stored depths from pixel i on, the live lanes' only: no byte past
// the row's n pixels is read.
SHADE_INLINE V StoredLanes(const uint8_t* stored, int i, int n, StoredDepths layout, V live) {
    if (layout != StoredDepths::kHalfWords) {
        const V words = _mm256_maskload_epi32(reinterpret_cast<const int*>(stored + 4 * i), live);
        return layout == StoredDepths::kShifted ? _mm256_srli_epi32(words, 8) : words;
    }
    alignas(16) uint16_t half[8] = {};
    if (n - i >= 8) std::memcpy(half, stored + 2 * i, 16);
    else std::memcpy(half, stored + 2 * i, size_t(n - i) * 2);
    return _mm256_cvtepu16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(half)));
}

}  // namespace

uint32_t DepthPassesAvx2(const uint32_t* depth, const uint8_t* stored, int n, StoredDepths layout, bool less,
                         bool equal, bool greater) {
    const V sign = Splat(int32_t(0x80000000u));  // unsigned order by signed compares
    const V lessMask = Splat(less ? -1 : 0), equalMask = Splat(equal ? -1 : 0), greaterMask = Splat(greater ? -1 : 0);
    uint32_t passing = 0;
    for (int i = 0; i < n; i += 8) {
        const V live = LiveLanes(n - i >= 8 ? 0xFFu : (1u << (n - i)) - 1);
        V old = StoredLanes(stored, i, n, layout, live);
        const V value = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const V*>(depth + i)), sign);
        old = _mm256_xor_si256(old, sign);
        const V passes = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(lessMask, _mm256_cmpgt_epi32(old, value)),
                            _mm256_and_si256(equalMask, _mm256_cmpeq_epi32(old, value))),
            _mm256_and_si256(greaterMask, _mm256_cmpgt_epi32(value, old)));
        passing |= (BitsOf(_mm256_and_si256(passes, live))) << i;
    }
    return passing;
}

void ShadeSceneRunAvx2(const SceneShadeSetup& setup, const SceneRun& run, int start, int n, uint32_t passing,
                       uint32_t* row, uint8_t* depthRow) {
    for (int i = 0; i < n; i += 8) {
        const uint32_t bits = (passing >> i) & 0xFF;
        if (bits == 0) continue;
        uint8_t* depth = depthRow ? depthRow + start * setup.depthBytes : nullptr;
        // Short spans, and the ends of longer ones, often have no pixel past
        // the fourth: half the work.
        if ((bits & 0xF0) == 0) ShadeEight<2>(setup, run, i, bits, row + start, depth);
        else ShadeEight<4>(setup, run, i, bits, row + start, depth);
    }
}

}  // namespace raster::fast

#endif
