// The row kernels on SSE2, which every x86-64 processor has.
#include "d3d9/raster/spans/RowKernels.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include "d3d9/raster/spans/RowKernelsSimd.h"

namespace raster {

namespace {

// Supplies the SSE2 register operations that simd::Rows is written over: four 32-bit pixels to a
// 128-bit register, 16-bit lane arithmetic for channels widened to words, and 32-bit lane
// compares. Sse2RowKernels builds the row kernel table from them once and hands the same table to
// every caller.
struct Sse2 {
    using Reg = __m128i;
    static constexpr int kPixels = 4;
    // Unaligned loads and stores, so rows and texel runs need no 16-byte alignment.
    static Reg Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    // Reads only 8 bytes, the four 16-bit texels that DecodeA4R4G4B4 takes per group.
    static Reg LoadHalf(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Reg Zero() { return _mm_setzero_si128(); }
    // The value is cut to int16 so that bit patterns such as 0x0F0F or 383 fill each lane
    // unchanged.
    static Reg Set16(int v) { return _mm_set1_epi16(int16_t(v)); }
    static Reg Set32(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
    static Reg Add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
    static Reg Sub16(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
    static Reg Mul16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
    static Reg Srl16(Reg a, int n) { return _mm_srli_epi16(a, n); }
    static Reg Sll16(Reg a, int n) { return _mm_slli_epi16(a, n); }
    static Reg Srl32(Reg a, int n) { return _mm_srli_epi32(a, n); }
    static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
    static Reg AddSat8(Reg a, Reg b) { return _mm_adds_epu8(a, b); }
    static Reg AddSat16(Reg a, Reg b) { return _mm_adds_epu16(a, b); }
    static Reg SubSat16(Reg a, Reg b) { return _mm_subs_epu16(a, b); }
    static Reg CmpGt32(Reg a, Reg b) { return _mm_cmpgt_epi32(a, b); }
    static Reg CmpEq32(Reg a, Reg b) { return _mm_cmpeq_epi32(a, b); }
    static Reg AndNot(Reg a, Reg b) { return _mm_andnot_si128(a, b); }  // b without a's bits
    static Reg Lo8(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
    static Reg Hi8(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
    static Reg PackUs16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
    // An unsigned high half; with 257 as b this gives Div255's (y * 257) >> 16.
    static Reg MulHi16(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
    // Shuffle control 0xFF picks word 3 of each four-word half, the alpha of a widened B, G, R, A
    // pixel: words b, g, r, a become a, a, a, a.
    static Reg AlphaWords(Reg a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
    // Each pixel's alpha in the four 16-bit lanes of its widened form, for
    // the low and the high pixels of a group.
    static void AlphaWordsOfHalves(Reg pixels, Reg& lo, Reg& hi) {
        const Reg z = Zero();
        lo = AlphaWords(Lo8(pixels, z));
        hi = AlphaWords(Hi8(pixels, z));
    }
    // movemask yields one bit per byte, so 0xFFFF means all sixteen bytes, and hence all four
    // 32-bit lanes, compared equal.
    static bool AllEqual32(Reg a, Reg b) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF; }
};

}  // namespace

const RowKernels& Sse2RowKernels() {
    // A function-local static, so the table is built on the first call and initialised only once
    // even if threads race.
    static const RowKernels table = simd::Rows<Sse2>::Table();
    return table;
}

}  // namespace raster

#endif
