// Choosing the row kernels, and the portable scalar build of them.
#include "d3d9/raster/spans/RowKernels.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "d3d9/raster/pixel/PixelBlend.h"
#include "d3d9/raster/pixel/TexelFormats.h"

namespace raster {

namespace {

// Instantiated for each fast blend mode and both target kinds to fill the table; each pixel goes
// through StorePixel on its own, so any `n`, zero included, works.
template <int Mode, bool XTarget>
void BlendRowScalar(uint32_t* dst, const uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) StorePixel<Mode, XTarget>(dst + i, src[i]);
}

// Each of the four byte channels, from the low byte up to alpha, is MulRound(texel, factor byte);
// a factor byte of 255 leaves the channel as it is. `keep` then clears the channels that
// `constant` supplies.
void ShadeRowScalar(uint32_t* out, const uint32_t* in, int n, const FlatShade& s) {
    for (int i = 0; i < n; ++i) {
        uint32_t c = 0;
        for (int shift = 0; shift < 32; shift += 8)
            c |= uint32_t(MulRound(int32_t((in[i] >> shift) & 255), int32_t((s.factor >> shift) & 255))) << shift;
        out[i] = (c & s.keep) | s.constant;
    }
}

// The stage's own arithmetic per channel: MulRound, or ScaledProduct for
// the scaled channels.
void ShadeScaledRowScalar(uint32_t* out, const uint32_t* in, int n, const FlatShade& s) {
    for (int i = 0; i < n; ++i) {
        uint32_t c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int32_t t = int32_t((in[i] >> shift) & 255), f = int32_t((s.factor >> shift) & 255);
            // Quadrupled wins over doubled: a channel bit set in `quadrupled` scales by 4 whatever
            // `doubled` says, and a channel in neither takes plain MulRound.
            const int32_t scale = (s.quadrupled >> shift) & 1 ? 4 : ((s.doubled >> shift) & 1 ? 2 : 1);
            c |= uint32_t(scale == 1 ? MulRound(t, f) : ScaledProduct(t, f, scale)) << shift;
        }
        out[i] = (c & s.keep) | s.constant;
    }
}

// The test reads the source's alpha (the top byte), not the blended pixel's, and a failing pixel
// leaves `dst` untouched.
void AlphaTestedRowScalar(uint32_t* dst, const uint32_t* blended, const uint32_t* src, int n,
                          const AlphaTestMasks& test) {
    for (int i = 0; i < n; ++i)
        if (test.Passes(src[i] >> 24)) dst[i] = blended[i];
}

// Texels are two bytes apart in `in` and are read through Load16, so `in` need not be 2-byte
// aligned.
void DecodeA4R4G4B4Scalar(uint32_t* out, const uint8_t* in, int n) {
    for (int i = 0; i < n; ++i) out[i] = DecodeA4R4G4B4(Load16(in + 2 * i));
}

template <int Mode>
constexpr BlendRowFn kScalarBlend[2] = {&BlendRowScalar<Mode, false>, &BlendRowScalar<Mode, true>};

// Blend rows are indexed by mode value, so they must stay in the order of the mode constants; the
// entries after them follow the field order of RowKernels.
constexpr RowKernels kScalar = {
    {{kScalarBlend<kOpaqueBlend>[0], kScalarBlend<kOpaqueBlend>[1]},
     {kScalarBlend<kSourceAlphaBlend>[0], kScalarBlend<kSourceAlphaBlend>[1]},
     {kScalarBlend<kAdditiveBlend>[0], kScalarBlend<kAdditiveBlend>[1]},
     {kScalarBlend<kAdditiveAlphaBlend>[0], kScalarBlend<kAdditiveAlphaBlend>[1]},
     {kScalarBlend<kMultiplyBlend>[0], kScalarBlend<kMultiplyBlend>[1]}},
    &ShadeRowScalar,
    &ShadeScaledRowScalar,
    &DecodeA4R4G4B4Scalar,
    &AlphaTestedRowScalar,
};

SimdLevel BestSupported() {
    if (SimdLevelSupported(SimdLevel::kAvx2)) return SimdLevel::kAvx2;
    if (SimdLevelSupported(SimdLevel::kSse2)) return SimdLevel::kSse2;
    return SimdLevel::kScalar;
}

// Steps down one level at a time. The loop ends because kScalar, the lowest value, always reports
// supported.
SimdLevel Supported(SimdLevel wanted) {
    while (!SimdLevelSupported(wanted)) wanted = SimdLevel(int(wanted) - 1);
    return wanted;
}

// The environment variable wins over the build option; an unrecognised value falls through to
// them, and a named level the processor lacks is lowered.
SimdLevel StartingLevel() {
    if (const char* asked = std::getenv("LUMIVA_RASTER_SIMD")) {
        if (std::strcmp(asked, "scalar") == 0) return SimdLevel::kScalar;
        if (std::strcmp(asked, "sse2") == 0) return Supported(SimdLevel::kSse2);
        if (std::strcmp(asked, "avx2") == 0) return Supported(SimdLevel::kAvx2);
    }
#ifdef LUMIVA_RASTER_SCALAR
    return SimdLevel::kScalar;
#else
    return BestSupported();
#endif
}

// Null until the first Activate; the level stays -1 until then.
std::atomic<const RowKernels*> g_active{nullptr};
std::atomic<int> g_level{-1};

// The first use may come from several raster workers at once. The level is
// stored before the table it goes with is published, and the table is
// read only after its publication is acquired: a thread that finds a table
// another built sees all of it, and its level.
void Activate(SimdLevel level) {
    const RowKernels* table = &RowKernelsFor(level);
    g_level.store(int(level), std::memory_order_relaxed);
    g_active.store(table, std::memory_order_release);
}

}  // namespace

const RowKernels& ScalarRowKernels() { return kScalar; }

// Off x86-64 only kScalar reports supported.
bool SimdLevelSupported(SimdLevel level) {
    switch (level) {
        case SimdLevel::kScalar: return true;
#if defined(__x86_64__)
        case SimdLevel::kSse2: return true;
        case SimdLevel::kAvx2: return __builtin_cpu_supports("avx2");
#endif
        default: return false;
    }
}

const RowKernels& RowKernelsFor(SimdLevel level) {
    // Lowering first means a level the processor lacks never reaches its table.
    switch (Supported(level)) {
#if defined(__x86_64__)
        case SimdLevel::kAvx2: return Avx2RowKernels();
        case SimdLevel::kSse2: return Sse2RowKernels();
#endif
        default: return kScalar;
    }
}

// Racing first callers may each run Activate; the reload returns whichever table was published
// last.
const RowKernels& ActiveRowKernels() {
    const RowKernels* k = g_active.load(std::memory_order_acquire);
    if (k) return *k;
    Activate(StartingLevel());
    return *g_active.load(std::memory_order_acquire);
}

SimdLevel ActiveSimdLevel() {
    // Called for its side effect, so that the level has been stored before it is read.
    ActiveRowKernels();
    return SimdLevel(g_level.load(std::memory_order_relaxed));
}

void SetSimdLevel(SimdLevel level) { Activate(Supported(level)); }

}  // namespace raster
