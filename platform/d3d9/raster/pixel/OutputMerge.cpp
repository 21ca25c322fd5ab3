// Alpha test, depth and stencil comparisons, and blending.
#include "d3d9/raster/pixel/PixelState.h"
#include "d3d9/raster/pixel/TexelFormats.h"

namespace raster {

namespace {

// maxValue is the all-ones mask of the stencil width, so the wrapping ops mask and the saturating
// ops clamp. With 8 bits, INCR of 255 gives 0, INCRSAT keeps 255, and DECR of 0 wraps through
// unsigned arithmetic to 255.
uint32_t StencilOperation(uint32_t op, uint32_t value, uint32_t reference, uint32_t maxValue) {
    switch (op) {
        case D3DSTENCILOP_ZERO: return 0;
        case D3DSTENCILOP_REPLACE: return reference & maxValue;
        case D3DSTENCILOP_INCRSAT: return value < maxValue ? value + 1 : maxValue;
        case D3DSTENCILOP_DECRSAT: return value > 0 ? value - 1 : 0;
        case D3DSTENCILOP_INVERT: return ~value & maxValue;
        case D3DSTENCILOP_INCR: return (value + 1) & maxValue;
        case D3DSTENCILOP_DECR: return (value - 1) & maxValue;
        default: return value;  // KEEP
    }
}

void ApplyStencil(const PixelState& ps, uint8_t* pixel, uint32_t op, uint32_t value) {
    // This is one less than 2 to the power of the stencil bit count: 255 for 8 bits.
    const uint32_t maxValue = (1u << StencilBits(ps.depth.format)) - 1;
    const uint32_t result = StencilOperation(op, value, ps.stencilRef, maxValue);
    const uint32_t mask = ps.stencilWriteMask & maxValue;
    // Only the bits in the write mask take the new result: value 0x0F, result 0xF0 and mask 0x3C
    // give 0x03 | 0x30 = 0x33.
    WriteStencil(ps.depth.format, pixel, (value & ~mask) | (result & mask));
}

// Factor for one channel; alpha channel passes isAlpha.
int32_t BlendFactor(uint32_t factor, int32_t srcChannel, const Rgba& src, int32_t destChannel, const Rgba& dest,
                    bool isAlpha) {
    // Factors are in 255ths, so 255 stands for one and 0 for zero.
    switch (factor) {
        case D3DBLEND_ZERO: return 0;
        case D3DBLEND_ONE: return 255;
        case D3DBLEND_SRCCOLOR: return srcChannel;
        case D3DBLEND_INVSRCCOLOR: return 255 - srcChannel;
        case D3DBLEND_SRCALPHA: return src.a;
        case D3DBLEND_INVSRCALPHA: return 255 - src.a;
        case D3DBLEND_DESTALPHA: return dest.a;
        case D3DBLEND_INVDESTALPHA: return 255 - dest.a;
        case D3DBLEND_DESTCOLOR: return destChannel;
        case D3DBLEND_INVDESTCOLOR: return 255 - destChannel;
        // The saturated source alpha, min(As, 1 - Ad), applies only to colour; the alpha channel
        // gets one.
        case D3DBLEND_SRCALPHASAT: return isAlpha ? 255 : std::min(src.a, 255 - dest.a);
        default: return 255;
    }
}

int32_t BlendChannel(const PixelState& ps, uint32_t srcFactor, uint32_t destFactor, int32_t s, int32_t d,
                     const Rgba& src, const Rgba& dest, bool isAlpha) {
    // MIN and MAX ignore both factors.
    switch (ps.blendOp) {
        case D3DBLENDOP_MIN: return std::min(s, d);
        case D3DBLENDOP_MAX: return std::max(s, d);
        default: break;
    }
    const int32_t sf = BlendFactor(srcFactor, s, src, d, dest, isAlpha);
    const int32_t df = BlendFactor(destFactor, s, src, d, dest, isAlpha);
    int32_t sum;
    switch (ps.blendOp) {
        // Subtractions can go negative; such sums are clamped to 0 below.
        case D3DBLENDOP_SUBTRACT: sum = s * sf - d * df; break;
        case D3DBLENDOP_REVSUBTRACT: sum = d * df - s * sf; break;
        default: sum = s * sf + d * df; break;
    }
    if (sum <= 0) return 0;
    // With s = 200 at factor 128 and d = 100 at factor 127, the sum is 38300 and Div255Round gives
    // 150.
    return std::min(255, Div255Round(sum));
}

}  // namespace

// The stencil compare runs first, then the depth compare. Each failure applies its own stencil op
// and rejects the pixel, while a full pass applies stencilPass. Depth is written only for pixels
// that pass, and only when depth write is on. Returns true when the pixel passes both tests.
bool StencilAndDepth(const PixelState& ps, uint8_t* depthPixel, uint32_t depth) {
    if (ps.stencil) {
        const uint32_t value = ReadStencil(ps.depth.format, depthPixel);
        // The masked reference is the left operand and the masked stored value is the right one.
        if (!CompareFunc(ps.stencilFunc, ps.stencilRef & ps.stencilMask, value & ps.stencilMask)) {
            ApplyStencil(ps, depthPixel, ps.stencilFail, value);
            return false;
        }
        // The incoming depth is compared against the stored depth.
        if (ps.depthTest && !CompareFunc(ps.depthFunc, depth, ReadDepth(ps.depth.format, depthPixel))) {
            ApplyStencil(ps, depthPixel, ps.stencilDepthFail, value);
            return false;
        }
        ApplyStencil(ps, depthPixel, ps.stencilPass, value);
    } else if (ps.depthTest && !CompareFunc(ps.depthFunc, depth, ReadDepth(ps.depth.format, depthPixel))) {
        return false;
    }
    if (ps.depthTest && ps.depthWrite) WriteDepth(ps.depth.format, depthPixel, depth);
    return true;
}

// The BOTH modes set both factors from the source factor, overriding destBlend.
uint32_t BlendPixel(const PixelState& ps, uint32_t source, uint32_t dest) {
    uint32_t srcFactor = ps.srcBlend, destFactor = ps.destBlend;
    if (srcFactor == D3DBLEND_BOTHSRCALPHA) {
        srcFactor = D3DBLEND_SRCALPHA;
        destFactor = D3DBLEND_INVSRCALPHA;
    } else if (srcFactor == D3DBLEND_BOTHINVSRCALPHA) {
        srcFactor = D3DBLEND_INVSRCALPHA;
        destFactor = D3DBLEND_SRCALPHA;
    }
    const Rgba s = Unpack(source), d = Unpack(dest);
    Rgba out;
    out.r = BlendChannel(ps, srcFactor, destFactor, s.r, d.r, s, d, false);
    out.g = BlendChannel(ps, srcFactor, destFactor, s.g, d.g, s, d, false);
    out.b = BlendChannel(ps, srcFactor, destFactor, s.b, d.b, s, d, false);
    // Alpha passes isAlpha so that SRCALPHASAT yields one for it.
    out.a = BlendChannel(ps, srcFactor, destFactor, s.a, d.a, s, d, true);
    return Pack(out);
}

}  // namespace raster
