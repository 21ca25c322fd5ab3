// Four doubles a register on AVX2, as the scene run's lane templates
// (SceneRunLanes.h) take them. For files built with -mavx2 alone: its names
// have internal linkage, so those files share no code with others.
#pragma once

#if defined(__x86_64__) && defined(__AVX2__)

#include <immintrin.h>

#include <cstdint>

namespace raster::fast {

namespace {

struct Avx2 {
    using D = __m256d;
    static constexpr int kLanes = 4;
    static D Splat(double v) { return _mm256_set1_pd(v); }
    // Puts the same 64-bit pattern in all four lanes, taken as a double's bits rather than
    // converted from an integer.
    static D SplatBits(uint64_t bits) { return _mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(bits))); }
    // Counts up from start: Iota(8) gives 8, 9, 10 and 11 in lanes 0 to 3.
    static D Iota(int start) {
        const double s = double(start);
        return _mm256_add_pd(_mm256_set1_pd(s), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
    }
    static D Add(D a, D b) { return _mm256_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm256_div_pd(a, b); }
    static D Min(D a, D b) { return _mm256_min_pd(a, b); }
    static D Max(D a, D b) { return _mm256_max_pd(a, b); }
    static D And(D a, D b) { return _mm256_and_pd(a, b); }
    static D Or(D a, D b) { return _mm256_or_pd(a, b); }
    // Keeps the bits of b that are clear in mask (~mask & b), so the mask comes first.
    static D AndNot(D mask, D b) { return _mm256_andnot_pd(mask, b); }
    // Ordered compare: a lane holding a NaN compares false.
    static D CmpGt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
    // Takes the sign bit of each lane, with lane 0 as bit 0, so four true lanes give 0xF.
    static int MoveMask(D mask) { return _mm256_movemask_pd(mask); }
    static D Load(const double* p) { return _mm256_loadu_pd(p); }
    static void Store(double* p, D v) { _mm256_storeu_pd(p, v); }
    static D Gather(const double* table, const int32_t* index) {
        return _mm256_setr_pd(table[index[0]], table[index[1]], table[index[2]], table[index[3]]);
    }
    static __m128i Trunc(D v) { return _mm256_cvttpd_epi32(v); }
    static D FromInt(__m128i v) { return _mm256_cvtepi32_pd(v); }
    // With odd 0 the order is words 0, 2, 4, 6, the low word of each double; with odd 1 it is
    // words 1, 3, 5, 7.
    static __m128i Words(D v, int odd) {
        const __m256i order = _mm256_setr_epi32(odd, 2 + odd, 4 + odd, 6 + odd, 0, 0, 0, 0);
        return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(v), order));
    }
    // A true lane's low word is all ones (-1), and a false lane's is 0.
    static __m128i MaskLanes(D mask) { return Words(mask, 0); }
    static __m128i HighWords(D v) { return Words(v, 1); }
    static void StoreInts(int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};

}  // namespace

}  // namespace raster::fast

#endif
