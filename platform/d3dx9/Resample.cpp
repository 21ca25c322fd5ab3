// Separable resampling: each axis is scaled on its own with float
// accumulators, then rounded once to 8 bits.
#include "Resample.h"

#include <algorithm>
#include <cmath>

namespace d3dx {
namespace {

// Float channels a, r, g, b of every texel.
struct FloatImage {
    UINT width = 0, height = 0;
    std::vector<float> values;
    float* At(UINT x, UINT y) { return &values[(size_t(y) * width + x) * 4]; }
    const float* At(UINT x, UINT y) const { return &values[(size_t(y) * width + x) * 4]; }
};

// The SRGB flags' gamma 2.2: stored colour to linear light and back, both
// on the 0..255 scale. Alpha is stored linear.
float LinearFromStored(float v) { return 255.0f * std::pow(v / 255.0f, 2.2f); }
float StoredFromLinear(float v) { return 255.0f * std::pow(v / 255.0f, 1.0f / 2.2f); }

// decode: the colour channels are gamma 2.2 encoded and are filtered as
// linear values.
FloatImage ToFloat(const ArgbImage& image, bool decode) {
    FloatImage f{image.width, image.height, std::vector<float>(image.pixels.size() * 4)};
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            float v = float((image.pixels[i] >> (24 - 8 * c)) & 0xFF);
            f.values[i * 4 + c] = decode && c > 0 ? LinearFromStored(v) : v;
        }
    }
    return f;
}

// encode: the output's colour channels are to be gamma 2.2 encoded.
ArgbImage ToArgb(const FloatImage& f, bool encode) {
    ArgbImage image(f.width, f.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        uint32_t argb = 0;
        for (int c = 0; c < 4; ++c) {
            float v = std::clamp(f.values[i * 4 + c], 0.0f, 255.0f);
            if (encode && c > 0) v = StoredFromLinear(v);
            argb |= uint32_t(v + 0.5f) << (24 - 8 * c);
        }
        image.pixels[i] = argb;
    }
    return image;
}

// The SRGB flags (D3DX_DEFAULT has every bit set, and none of them).
bool DecodesSrgb(DWORD filter) { return filter != D3DX_DEFAULT && (filter & D3DX_FILTER_SRGB_IN); }
bool EncodesSrgb(DWORD filter) { return filter != D3DX_DEFAULT && (filter & D3DX_FILTER_SRGB_OUT); }

// NONE: the overlapping top-left part, the rest transparent black.
ArgbImage Cropped(const ArgbImage& source, UINT width, UINT height) {
    ArgbImage out(width, height, 0);
    for (UINT y = 0; y < std::min(height, source.height); ++y)
        for (UINT x = 0; x < std::min(width, source.width); ++x) out.At(x, y) = source.At(x, y);
    return out;
}

// One output position's taps along an axis: source indices and weights.
struct Taps {
    std::vector<UINT> index;
    std::vector<float> weight;
};

// What a footprint reaching past an edge of the picture takes there.
enum class Edge {
    Wrap,    // the texels of the other side
    Mirror,  // the texels inside, mirrored, the edge texel twice over
    Inside,  // nothing: the share inside is weighed up to the whole
};

// Where texel i of an axis of size texels reads from when wrapping or
// mirroring: ... n-1 | 0 1 ... n-1 | 0 ... or ... 1 0 | 0 1 ... n-1 | n-1 n-2 ...
UINT EdgeIndex(int64_t i, UINT size, Edge edge) {
    int64_t n = size, period = edge == Edge::Mirror ? 2 * n : n;
    int64_t m = ((i % period) + period) % period;
    return UINT(m < n ? m : period - 1 - m);
}

// What one output texel takes from a source axis: a box or a tent reaching
// halfWidth either side of centre, holding one in all. Positions are in
// source texels: texel j covers [j, j + 1).
struct Footprint {
    enum class Shape { Box, Tent } shape;
    double centre;
    double halfWidth;

    // How much of the footprint lies left of x, 0 to 1.
    double Below(double x) const {
        double u = std::clamp((x - centre) / halfWidth, -1.0, 1.0);
        if (shape == Shape::Box) return (u + 1) / 2;
        return u <= 0 ? (1 + u) * (1 + u) / 2 : 1 - (1 - u) * (1 - u) / 2;
    }
};

// Each texel the footprint reaches weighs by the share of it over the
// texel's area, the shares adding up to one. (Shares below kNoShare are
// rounding left over where an end falls on a texel's side.)
Taps FootprintTaps(const Footprint& f, UINT sourceSize, Edge edge) {
    constexpr double kNoShare = 1e-9;
    Taps taps;
    double total = 0;
    auto first = int64_t(std::floor(f.centre - f.halfWidth)), end = int64_t(std::ceil(f.centre + f.halfWidth));
    for (int64_t j = first; j < end; ++j) {
        double weight = f.Below(double(j + 1)) - f.Below(double(j));
        if (weight <= kNoShare) continue;
        if (edge == Edge::Inside && (j < 0 || j >= int64_t(sourceSize))) continue;
        taps.index.push_back(edge == Edge::Inside ? UINT(j) : EdgeIndex(j, sourceSize, edge));
        taps.weight.push_back(float(weight));
        total += weight;
    }
    for (float& w : taps.weight) w = float(w / total);
    return taps;
}

// The source texel whose area holds the output texel's top-left corner.
Taps PointTaps(UINT out, UINT sourceSize, UINT targetSize) {
    UINT i = UINT(uint64_t(out) * sourceSize / targetSize);
    return {{std::min(i, sourceSize - 1)}, {1.0f}};
}

// Whether the source is the target size times a power of two above one.
bool ReducesByPowerOfTwo(UINT sourceSize, UINT targetSize) {
    if (sourceSize <= targetSize || sourceSize % targetSize != 0) return false;
    UINT ratio = sourceSize / targetSize;
    return (ratio & (ratio - 1)) == 0;
}

// Output texel out covers [out * scale, (out + 1) * scale) of the source.
//   LINEAR: the two texels nearest its centre, by distance: a box one
//   texel wide round the centre. Past an edge it wraps (or mirrors).
//   TRIANGLE enlarging: LINEAR's weights.
//   TRIANGLE reducing: a tent one output texel wide either side of its
//   centre, over each texel's area: inside the picture every source texel
//   gives the same total. The share of the tent past an edge is left out
//   (the rest weighed up to one) unless a MIRROR flag mirrors it.
//   BOX reducing by 2, 4, 8...: the mean of the texels it covers (the
//   2 x 2 mean when halving, LINEAR's weights then). At any other ratio
//   BOX is TRIANGLE.
Taps TapsFor(DWORD base, UINT out, UINT sourceSize, UINT targetSize, bool mirror) {
    if (base == D3DX_FILTER_POINT) return PointTaps(out, sourceSize, targetSize);
    double scale = double(sourceSize) / targetSize, centre = (out + 0.5) * scale;
    Edge outside = mirror ? Edge::Mirror : Edge::Wrap;
    if (base == D3DX_FILTER_BOX && ReducesByPowerOfTwo(sourceSize, targetSize))
        return FootprintTaps({Footprint::Shape::Box, centre, scale / 2}, sourceSize, outside);
    if (base == D3DX_FILTER_LINEAR || targetSize > sourceSize)
        return FootprintTaps({Footprint::Shape::Box, centre, 0.5}, sourceSize, outside);
    return FootprintTaps({Footprint::Shape::Tent, centre, scale}, sourceSize, mirror ? Edge::Mirror : Edge::Inside);
}

FloatImage ScaleRows(const FloatImage& in, UINT width, DWORD base, bool mirror) {
    FloatImage out{width, in.height, std::vector<float>(size_t(width) * in.height * 4)};
    for (UINT x = 0; x < width; ++x) {
        Taps taps = TapsFor(base, x, in.width, width, mirror);
        for (UINT y = 0; y < in.height; ++y) {
            float* dst = out.At(x, y);
            for (size_t k = 0; k < taps.index.size(); ++k) {
                const float* src = in.At(taps.index[k], y);
                for (int c = 0; c < 4; ++c) dst[c] += src[c] * taps.weight[k];
            }
        }
    }
    return out;
}

FloatImage ScaleColumns(const FloatImage& in, UINT height, DWORD base, bool mirror) {
    FloatImage out{in.width, height, std::vector<float>(size_t(in.width) * height * 4)};
    for (UINT y = 0; y < height; ++y) {
        Taps taps = TapsFor(base, y, in.height, height, mirror);
        for (UINT x = 0; x < in.width; ++x) {
            float* dst = out.At(x, y);
            for (size_t k = 0; k < taps.index.size(); ++k) {
                const float* src = in.At(x, taps.index[k]);
                for (int c = 0; c < 4; ++c) dst[c] += src[c] * taps.weight[k];
            }
        }
    }
    return out;
}

}  // namespace

DWORD BaseFilter(DWORD filter) {
    if (filter == D3DX_DEFAULT) return D3DX_FILTER_TRIANGLE;
    DWORD base = filter & 0xFF;
    return (base >= D3DX_FILTER_NONE && base <= D3DX_FILTER_BOX) ? base : D3DX_FILTER_TRIANGLE;
}

DWORD MipFilter(DWORD mipFilter) { return mipFilter == D3DX_DEFAULT ? DWORD(D3DX_FILTER_BOX) : mipFilter; }

bool ChangesColourSpace(DWORD filter) { return DecodesSrgb(filter) != EncodesSrgb(filter); }

ArgbImage Resample(const ArgbImage& source, UINT width, UINT height, DWORD filter) {
    DWORD base = BaseFilter(filter);
    bool sameSize = source.width == width && source.height == height;
    if (sameSize && !ChangesColourSpace(filter)) return source;
    if (base == D3DX_FILTER_NONE && !sameSize) return Resample(Cropped(source, width, height), width, height, filter);
    if (source.pixels.empty()) return ArgbImage(width, height, 0);
    FloatImage f = ToFloat(source, DecodesSrgb(filter));
    bool defaulted = filter == D3DX_DEFAULT;
    bool mirrorU = !defaulted && (filter & D3DX_FILTER_MIRROR_U);
    bool mirrorV = !defaulted && (filter & D3DX_FILTER_MIRROR_V);
    if (width != source.width) f = ScaleRows(f, width, base, mirrorU);
    if (height != source.height) f = ScaleColumns(f, height, base, mirrorV);
    return ToArgb(f, EncodesSrgb(filter));
}

}  // namespace d3dx
