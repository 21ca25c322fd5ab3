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

FloatImage ToFloat(const ArgbImage& image) {
    FloatImage f{image.width, image.height, std::vector<float>(image.pixels.size() * 4)};
    for (size_t i = 0; i < image.pixels.size(); ++i)
        for (int c = 0; c < 4; ++c) f.values[i * 4 + c] = float((image.pixels[i] >> (24 - 8 * c)) & 0xFF);
    return f;
}

ArgbImage ToArgb(const FloatImage& f) {
    ArgbImage image(f.width, f.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        uint32_t argb = 0;
        for (int c = 0; c < 4; ++c) {
            float v = std::clamp(f.values[i * 4 + c], 0.0f, 255.0f);
            argb |= uint32_t(v + 0.5f) << (24 - 8 * c);
        }
        image.pixels[i] = argb;
    }
    return image;
}

// One output position's taps along an axis: source indices and weights.
struct Taps {
    std::vector<UINT> index;
    std::vector<float> weight;
};

// Where a texel beyond the picture's edge reads from: the edge texel, or
// (mirror) the texel as far inside.
UINT EdgeIndex(int64_t i, UINT size, bool mirror) {
    if (mirror) {
        if (i < 0) i = -i - 1;
        if (i >= int64_t(size)) i = 2 * int64_t(size) - 1 - i;
    }
    return UINT(std::clamp<int64_t>(i, 0, int64_t(size) - 1));
}

// The source texel whose area holds the output texel's top-left corner.
Taps PointTaps(UINT out, UINT sourceSize, UINT targetSize) {
    UINT i = UINT(uint64_t(out) * sourceSize / targetSize);
    return {{std::min(i, sourceSize - 1)}, {1.0f}};
}

Taps LinearTaps(UINT out, UINT sourceSize, UINT targetSize) {
    double centre = (out + 0.5) * sourceSize / targetSize - 0.5;
    double base = std::floor(centre);
    float t = float(centre - base);
    auto clampIndex = [&](double i) { return UINT(std::clamp(i, 0.0, double(sourceSize - 1))); };
    return {{clampIndex(base), clampIndex(base + 1)}, {1.0f - t, t}};
}

// Each source texel weighs by how much of the output texel's area it covers.
Taps BoxTaps(UINT out, UINT sourceSize, UINT targetSize) {
    double begin = double(out) * sourceSize / targetSize, end = double(out + 1) * sourceSize / targetSize;
    Taps taps;
    for (UINT i = UINT(begin); i < sourceSize && double(i) < end; ++i) {
        double overlap = std::min(end, double(i + 1)) - std::max(begin, double(i));
        if (overlap <= 0) continue;
        taps.index.push_back(i);
        taps.weight.push_back(float(overlap / (end - begin)));
    }
    return taps;
}

// A tent centred on the output texel, as wide either side as one output
// texel spans in the source (one source texel when enlarging): a texel's
// weight falls linearly with its centre's distance. Spaced one output texel
// apart, the tents add up to the same everywhere, so every source texel
// gives the same total to the picture.
Taps TriangleTaps(UINT out, UINT sourceSize, UINT targetSize, bool mirror) {
    double scale = double(sourceSize) / targetSize;
    double radius = std::max(scale, 1.0);
    double centre = (out + 0.5) * scale;
    Taps taps;
    double total = 0;
    std::vector<double> weights;
    for (int64_t i = int64_t(std::floor(centre - radius)); double(i) < centre + radius; ++i) {
        double weight = 1.0 - std::abs(double(i) + 0.5 - centre) / radius;
        if (weight <= 0) continue;
        taps.index.push_back(EdgeIndex(i, sourceSize, mirror));
        weights.push_back(weight);
        total += weight;
    }
    for (double w : weights) taps.weight.push_back(float(w / total));
    return taps;
}

Taps TapsFor(DWORD base, UINT out, UINT sourceSize, UINT targetSize, bool mirror) {
    switch (base) {
        case D3DX_FILTER_POINT:
            return PointTaps(out, sourceSize, targetSize);
        case D3DX_FILTER_LINEAR:
            return LinearTaps(out, sourceSize, targetSize);
        case D3DX_FILTER_BOX:
            return BoxTaps(out, sourceSize, targetSize);
        default:
            return TriangleTaps(out, sourceSize, targetSize, mirror);
    }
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

ArgbImage Resample(const ArgbImage& source, UINT width, UINT height, DWORD filter) {
    if (source.width == width && source.height == height) return source;
    DWORD base = BaseFilter(filter);
    if (base == D3DX_FILTER_NONE) {
        ArgbImage out(width, height, 0);
        for (UINT y = 0; y < std::min(height, source.height); ++y)
            for (UINT x = 0; x < std::min(width, source.width); ++x) out.At(x, y) = source.At(x, y);
        return out;
    }
    FloatImage f = ToFloat(source);
    bool defaulted = filter == D3DX_DEFAULT;
    bool mirrorU = !defaulted && (filter & D3DX_FILTER_MIRROR_U);
    bool mirrorV = !defaulted && (filter & D3DX_FILTER_MIRROR_V);
    if (width != source.width) f = ScaleRows(f, width, base, mirrorU);
    if (height != source.height) f = ScaleColumns(f, height, base, mirrorV);
    return ToArgb(f);
}

namespace {

// The mask of the bits a channel of bits bits keeps of an 8-bit value at shift.
uint32_t KeptBits(int bits, int shift) { return bits ? (0xFFu << (8 - bits) & 0xFFu) << shift : 0; }

}  // namespace

void ApplyColourKey(ArgbImage* image, D3DCOLOR key, D3DFORMAT sourceFormat) {
    if (key == 0) return;
    ChannelBits bits = BitsOf(sourceFormat);
    uint32_t compared = KeptBits(bits.a, 24) | KeptBits(bits.r, 16) | KeptBits(bits.g, 8) | KeptBits(bits.b, 0);
    uint32_t wanted = key & compared;
    for (uint32_t& p : image->pixels)
        if ((p & compared) == wanted) p = 0;
}

}  // namespace d3dx
