// Lists of scene-span pixels on AVX2, eight a step. Built with -mavx2 (see
// CMakeLists.txt) and reached only when the processor reports AVX2. Each
// lane has its own row, so each value is worked out from the plane as the
// row span works it out (the row's value first, then the column's), in the
// same double operations: the depths, colours and texel coordinates are
// the row span's to the bit, and the shading is the row span's own code.
#include "d3d9/raster/perspective/ScenePixels.h"

#if defined(__x86_64__)

#include <cstring>

#include "d3d9/raster/perspective/DoubleLanesAvx2.h"
#include "d3d9/raster/perspective/SceneRunLanes.h"
#include "d3d9/raster/perspective/SceneShadeLanesAvx2.h"
#include "d3d9/raster/pixel/TexelFormats.h"

namespace raster::fast {

namespace {

using Lanes = RunLanes<Avx2>;
using D = __m256d;

// One attribute as the row span takes it (RowLine): c + dy * y for the row,
// plus dx * x, times w where divided. A constant has slopes of 0 and is not
// divided: c + 0 * y + 0 * x is c (a zero of either sign gives +0 both ways).
struct PlaneLanes {
    D c, dy, dx;
    bool divided;
};

PlaneLanes LanesOf(const Plane& p, bool constant, bool perspective) {
    if (constant) return PlaneLanes{_mm256_set1_pd(p.c), _mm256_setzero_pd(), _mm256_setzero_pd(), false};
    return PlaneLanes{_mm256_set1_pd(p.c), _mm256_set1_pd(p.dy), _mm256_set1_pd(p.dx), perspective};
}

SHADE_INLINE D At(const PlaneLanes& p, D fx, D fy) {
    const D row = _mm256_add_pd(p.c, _mm256_mul_pd(p.dy, fy));
    return _mm256_add_pd(row, _mm256_mul_pd(p.dx, fx));
}

SHADE_INLINE D ValueAt(const PlaneLanes& p, D fx, D fy, D w) {
    const D value = At(p, fx, fy);
    return p.divided ? _mm256_mul_pd(value, w) : value;
}

// What a triangle's pixels are worked out from.
struct TrianglePlanes {
    PlaneLanes z, q, colour[4], u, v;
    bool perspective;
    bool varies[4];  // else the channel comes from fixedDiffuse
    uint32_t fixedDiffuse;
    D width, height;  // of the sampled level
};

TrianglePlanes PlanesOf(const PixelState& ps, const ListedPlanes& p) {
    const PixelState::FastStage& fs = ps.fastStage;
    TrianglePlanes t;
    t.perspective = p.perspective;
    t.z = LanesOf(p.z, false, false);
    t.q = LanesOf(p.q, false, false);
    for (int c = 0; c < 4; ++c) t.colour[c] = LanesOf(p.colour[c], p.constant[c], p.perspective);
    t.u = LanesOf(p.u, p.constant[4], p.perspective);
    t.v = LanesOf(p.v, p.constant[5], p.perspective);
    // A channel the texture factor gives, or one constant over the
    // triangle (a lit mesh's alpha), is the same at every pixel.
    t.fixedDiffuse = fs.scene.factorChannels;
    for (int c = 0; c < 4; ++c) {
        const bool fromFactor = c < 3 ? fs.colourFromFactor : fs.alphaFromFactor;
        t.varies[c] = !fromFactor && !p.constant[c];
        if (!fromFactor && p.constant[c])
            t.fixedDiffuse |= uint32_t(ColorChannel(p.colour[c].c + 0.0)) << (c == 3 ? 24 : 16 - 8 * c);
    }
    t.width = _mm256_set1_pd(double(fs.surface->width));
    t.height = _mm256_set1_pd(double(fs.surface->height));
    return t;
}

SHADE_INLINE V Joined(__m128i low, __m128i high) { return _mm256_set_m128i(high, low); }
SHADE_INLINE D LowDoubles(V v) { return _mm256_cvtepi32_pd(_mm256_castsi256_si128(v)); }
SHADE_INLINE D HighDoubles(V v) { return _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)); }

// The pixels whose depth passes against the stored one, as DepthPassesAvx2.
SHADE_INLINE uint32_t DepthPasses(V depth, V stored, const CompareMask& test) {
    const V sign = Splat(int32_t(0x80000000u));  // unsigned order by signed compares
    const V value = _mm256_xor_si256(depth, sign), old = _mm256_xor_si256(stored, sign);
    const V passes = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(Splat(test.less ? -1 : 0), _mm256_cmpgt_epi32(old, value)),
                        _mm256_and_si256(Splat(test.equal ? -1 : 0), _mm256_cmpeq_epi32(old, value))),
        _mm256_and_si256(Splat(test.greater ? -1 : 0), _mm256_cmpgt_epi32(value, old)));
    return BitsOf(passes);
}

// Diffuse colours and texel coordinates of four pixels (one half of eight).
struct HalfInputs {
    __m128i diffuse, fu, fv;
};

SHADE_INLINE HalfInputs StageInputs(const TrianglePlanes& t, D fx, D fy) {
    const D w = t.perspective ? _mm256_div_pd(_mm256_set1_pd(1.0), At(t.q, fx, fy)) : _mm256_set1_pd(1.0);
    __m128i channels[4];
    for (int c = 0; c < 4; ++c) {
        if (!t.varies[c]) channels[c] = _mm_setzero_si128();
        else channels[c] = Lanes::ColorChannels(ValueAt(t.colour[c], fx, fy, w));
    }
    const __m128i bias = _mm_set1_epi32(128);  // linear filtering
    const D u = ValueAt(t.u, fx, fy, w), v = ValueAt(t.v, fx, fy, w);
    return HalfInputs{Lanes::PackedDiffuse(channels, t.fixedDiffuse),
                      _mm_sub_epi32(Lanes::TexelFixeds(_mm256_mul_pd(u, t.width)), bias),
                      _mm_sub_epi32(Lanes::TexelFixeds(_mm256_mul_pd(v, t.height)), bias)};
}

// Pixels shaded at once: a list is shaded when it holds this many or more.
constexpr int kListPixels = 64;

struct PixelList {
    // Room for a row past kListPixels, and for the eight lanes read past
    // the last pixel.
    alignas(32) int32_t x[kListPixels + kListedWidth + 8];
    alignas(32) int32_t y[kListPixels + kListedWidth + 8];
    // Each pixel's byte offset in the target and in the depth buffer.
    alignas(32) int32_t at[kListPixels + kListedWidth + 8];
    alignas(32) int32_t depthAt[kListPixels + kListedWidth + 8];
    int count = 0;

    // The lanes past the last pixel repeat the first, so that what they
    // read is a listed pixel's.
    void Pad() {
        for (int32_t* lanes : {x, y, at, depthAt})
            _mm256_storeu_si256(reinterpret_cast<V*>(lanes + count), Splat(lanes[0]));
    }
};

// What every pixel of one triangle shares.
struct ListShading {
    const PixelState& ps;
    const SceneShadeSetup& shade;
    TrianglePlanes planes;
    LevelLanes level;
    double depthScale;
};

// The stored words of eight pixels one by one, straight into the lanes: a
// gather costs more on some processors, and lanes stored to memory one by
// one and read back whole stall the read. 16-bit depths come zero-extended.
template <int kDepthBytes>
SHADE_INLINE V StoredDepths(const uint8_t* depth, const int32_t* offsets) {
    auto at = [&](int j) {
        if constexpr (kDepthBytes == 2) {
            uint16_t v;
            std::memcpy(&v, depth + offsets[j], 2);
            return int32_t(v);
        } else {
            uint32_t v;
            std::memcpy(&v, depth + offsets[j], 4);
            return int32_t(v);
        }
    };
    return _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
}

// Shades pixels [0, count) of the list, none of them twice. The depth is a
// 16-bit word (kDepthBytes 2) or 24 bits over 8 stencil bits that stay.
template <int kDepthBytes>
void ShadeList(const ListShading& s, PixelList& list) {
    list.Pad();
    const PixelState& ps = s.ps;
    const TrianglePlanes& t = s.planes;
    const bool depthTested = ps.depthTest;
    const bool depthWrite = s.shade.depthBytes != 0;
    for (int i = 0; i < list.count; i += 8) {
        const uint32_t listed = list.count - i >= 8 ? 0xFFu : (1u << (list.count - i)) - 1;
        const V xs = _mm256_load_si256(reinterpret_cast<const V*>(list.x + i));
        const V ys = _mm256_load_si256(reinterpret_cast<const V*>(list.y + i));
        const D fx[2] = {LowDoubles(xs), HighDoubles(xs)}, fy[2] = {LowDoubles(ys), HighDoubles(ys)};
        // The depth test first: pixels behind what is drawn need nothing else.
        uint32_t passing = listed;
        V depth = _mm256_setzero_si256(), stored = _mm256_setzero_si256();
        if (depthTested) {
            depth = Joined(Lanes::Depths(At(t.z, fx[0], fy[0]), s.depthScale),
                           Lanes::Depths(At(t.z, fx[1], fy[1]), s.depthScale));
            stored = StoredDepths<kDepthBytes>(ps.depth.bits, list.depthAt + i);
            const V old = kDepthBytes == 2 ? stored : _mm256_srli_epi32(stored, 8);
            passing &= DepthPasses(depth, old, ps.fastStage.scene.depthTest);
            if (passing == 0) continue;
        }
        const V live = LiveLanes(passing);
        const HalfInputs low = StageInputs(t, fx[0], fy[0]);
        V colour;
        // Short lists, and the ends of longer ones, often have no pixel past
        // the fourth: half the work.
        if (passing & 0xF0u) {
            const HalfInputs high = StageInputs(t, fx[1], fy[1]);
            colour = ShadeOneLevel<4>(s.shade, s.level, Joined(low.fu, high.fu), Joined(low.fv, high.fv),
                                      Joined(low.diffuse, high.diffuse), live);
        } else {
            const __m128i none = _mm_setzero_si128();
            colour = ShadeOneLevel<2>(s.shade, s.level, Joined(low.fu, none), Joined(low.fv, none),
                                      Joined(low.diffuse, none), live);
        }
        alignas(32) uint32_t colours[8], depths[8];
        _mm256_store_si256(reinterpret_cast<V*>(colours), colour);
        if (depthWrite && kDepthBytes == 2) {
            _mm256_store_si256(reinterpret_cast<V*>(depths), depth);
        } else if (depthWrite) {
            // 24 bits over the stencil's 8, which stay.
            const V kept = _mm256_and_si256(stored, Splat(0xFF));
            _mm256_store_si256(reinterpret_cast<V*>(depths), _mm256_or_si256(_mm256_slli_epi32(depth, 8), kept));
        }
        for (uint32_t bits = passing; bits != 0; bits &= bits - 1) {
            const int j = __builtin_ctz(bits);
            // The low bytes of each lane: a 16-bit depth is its low word.
            if (depthWrite) std::memcpy(ps.depth.bits + list.depthAt[i + j], &depths[j], kDepthBytes);
            std::memcpy(ps.target.bits + list.at[i + j], &colours[j], 4);
        }
    }
    list.count = 0;
}

// The covered lanes of one row of the box, eight pixels from its left and
// with kWide eight more: every edge's value there above zero.
template <bool kWide>
SHADE_INLINE uint32_t CoveredLanes(const V row[3], const V across[3][2], uint32_t inBox) {
    V low = Splat(-1), high = Splat(-1);
    for (int k = 0; k < 3; ++k) {
        low = _mm256_and_si256(low, _mm256_cmpgt_epi32(_mm256_add_epi32(row[k], across[k][0]), _mm256_setzero_si256()));
        if constexpr (kWide)
            high = _mm256_and_si256(high, _mm256_cmpgt_epi32(_mm256_add_epi32(row[k], across[k][1]), _mm256_setzero_si256()));
    }
    return kWide ? (BitsOf(low) | BitsOf(high) << 8) & inBox : BitsOf(low) & inBox;
}

// The triangle's rows into lists, each shaded when it fills; a box at most
// eight pixels wide (most are) tests and lists one half.
template <bool kWide, int kDepthBytes>
void ListRows(const ListShading& s, const ListedTriangle& t) {
    const PixelState& ps = s.ps;
    const V iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    V across[3][2], row[3];
    for (int k = 0; k < 3; ++k) {
        across[k][0] = _mm256_mullo_epi32(Splat(t.across[k]), iota);
        across[k][1] = _mm256_mullo_epi32(Splat(t.across[k]), _mm256_add_epi32(iota, Splat(8)));
        row[k] = Splat(t.start[k]);
    }
    const uint32_t inBox = (1u << t.width) - 1;
    PixelList list;
    for (int32_t j = 0; j < t.height; ++j) {
        const uint32_t covered = CoveredLanes<kWide>(row, across, inBox);
        for (int k = 0; k < 3; ++k) row[k] = _mm256_add_epi32(row[k], Splat(t.down[k]));
        if (covered == 0) continue;
        // A row of a triangle covers one run of pixels.
        const int32_t y = t.top + j;
        const V x = _mm256_add_epi32(Splat(t.left + __builtin_ctz(covered)), iota), x8 = _mm256_add_epi32(x, Splat(8));
        const V bytes = _mm256_slli_epi32(x, 2), bytes8 = _mm256_slli_epi32(x8, 2);
        constexpr int kDepthShift = kDepthBytes == 2 ? 1 : 2;
        const V depthBytes = _mm256_slli_epi32(x, kDepthShift), depthBytes8 = _mm256_slli_epi32(x8, kDepthShift);
        const V rowAt = Splat(y * ps.target.pitch), depthRowAt = Splat(ps.depthTest ? y * ps.depth.pitch : 0);
        auto put = [&](int32_t* lanes, V first, V second) {
            _mm256_storeu_si256(reinterpret_cast<V*>(lanes + list.count), first);
            if constexpr (kWide) _mm256_storeu_si256(reinterpret_cast<V*>(lanes + list.count + 8), second);
        };
        put(list.x, x, x8);
        put(list.y, Splat(y), Splat(y));
        put(list.at, _mm256_add_epi32(rowAt, bytes), _mm256_add_epi32(rowAt, bytes8));
        put(list.depthAt, _mm256_add_epi32(depthRowAt, depthBytes), _mm256_add_epi32(depthRowAt, depthBytes8));
        list.count += __builtin_popcount(covered);
        if (list.count >= kListPixels) ShadeList<kDepthBytes>(s, list);
    }
    if (list.count > 0) ShadeList<kDepthBytes>(s, list);
}

template <int kDepthBytes>
void ListTriangle(const ListShading& s, const ListedTriangle& t) {
    if (t.width > 8) ListRows<true, kDepthBytes>(s, t);
    else ListRows<false, kDepthBytes>(s, t);
}

}  // namespace

void ShadeListedTriangleAvx2(const PixelState& ps, const ListedPlanes& planes, const ListedTriangle& t) {
    const SceneShadeSetup& shade = ps.fastStage.scene.vectorShade;
    const ListShading s{ps, shade, PlanesOf(ps, planes), UniformLevel(shade.levels[0]), double(DepthMax(ps.depth.format))};
    if (ps.depthTest && ps.depth.format == D3DFMT_D16) ListTriangle<2>(s, t);
    else ListTriangle<4>(s, t);
}

}  // namespace raster::fast

#endif
