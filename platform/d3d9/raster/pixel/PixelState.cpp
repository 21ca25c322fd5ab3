// Folding the device states into the pixel state of one draw.
#include "d3d9/raster/pixel/PixelState.h"

#include <cstring>

#include "d3d9/raster/pixel/TexelFormats.h"

namespace raster {

namespace {

// Only these two ops take a third argument, so OpReadsTexture checks arg0 for them alone.
bool IsTernary(uint32_t op) { return op == 25 || op == 26; }  // MULTIPLYADD, LERP

// Only the select bits are compared, so a TEXTURE argument with COMPLEMENT or ALPHAREPLICATE still
// counts as reading the texture.
bool ArgumentReadsTexture(uint32_t arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; }

// A disabled op reads nothing, and the two BLENDTEXTUREALPHA ops read texture alpha whatever their
// arguments. SELECTARG1 ignores arg2, SELECTARG2 ignores arg1, and arg0 counts only for ternary
// ops. For example, SELECTARG2 with arg1 TEXTURE and arg2 DIFFUSE reads nothing.
bool OpReadsTexture(uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t arg0) {
    if (op == D3DTOP_DISABLE) return false;
    if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM) return true;
    bool reads = false;
    if (op != D3DTOP_SELECTARG2) reads |= ArgumentReadsTexture(arg1);
    if (op != D3DTOP_SELECTARG1) reads |= ArgumentReadsTexture(arg2);
    if (IsTernary(op)) reads |= ArgumentReadsTexture(arg0);
    return reads;
}

// A stage with no texture passes its incoming colour (alpha) through where
// the operation reads the texture, as drivers do: the channel selects
// CURRENT, which is the diffuse colour on stage 0. Rewritten here, once per
// draw, every span sees the same stage and none reads an unbound texture.
void PassIncomingWhereTextureIsRead(StageSetup& stage) {
    if (OpReadsTexture(stage.colorOp, stage.colorArg1, stage.colorArg2, stage.colorArg0)) {
        // SELECTARG1 of CURRENT leaves the register as it was, so this channel becomes a
        // pass-through. Arg2 and arg0 keep their values but are no longer read.
        stage.colorOp = D3DTOP_SELECTARG1;
        stage.colorArg1 = D3DTA_CURRENT;
    }
    if (OpReadsTexture(stage.alphaOp, stage.alphaArg1, stage.alphaArg2, stage.alphaArg0)) {
        stage.alphaOp = D3DTOP_SELECTARG1;
        stage.alphaArg1 = D3DTA_CURRENT;
    }
}

// Reinterprets the 32-bit state word as the float it holds; memcpy does this without breaking
// aliasing rules.
float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Copies sampler state s into the setup the spans read, and picks one fetcher from level 0's
// format. UsableTexture has already required every level to share that format.
void BuildSampler(const StateBlock& st, int s, const TextureView* texture, SamplerSetup& out) {
    const uint32_t* samp = st.sampler[s];
    out.texture = texture;
    out.fetch = TexelFetcherFor(texture->levels[0].format);
    out.addressU = samp[D3DSAMP_ADDRESSU];
    out.addressV = samp[D3DSAMP_ADDRESSV];
    out.border = samp[D3DSAMP_BORDERCOLOR];
    out.magFilter = samp[D3DSAMP_MAGFILTER];
    out.minFilter = samp[D3DSAMP_MINFILTER];
    out.mipFilter = samp[D3DSAMP_MIPFILTER];
    // A MAXMIPLEVEL past the last level falls back to level 0. With 4 levels, 2 stays 2 and 7
    // becomes 0.
    out.baseLevel = int(samp[D3DSAMP_MAXMIPLEVEL] < texture->levelCount ? samp[D3DSAMP_MAXMIPLEVEL] : 0);
    out.lodBias = FloatFromBits(samp[D3DSAMP_MIPMAPLODBIAS]);
    const bool mips = texture->levelCount > 1 && out.mipFilter != D3DTEXF_NONE;
    // LOD is needed only when it can change the texel: a filtered mip chain, or different min and
    // mag filters, which are chosen by LOD.
    out.needsLod = mips || out.minFilter != out.magFilter;
}

// Requires 1 to kMaxMipLevels levels, each with bits, a non-zero size and a texture format equal
// to level 0's. Otherwise the stage is handled as untextured.
bool UsableTexture(const TextureView* t) {
    if (!t || t->levelCount == 0 || t->levelCount > kMaxMipLevels) return false;
    for (uint32_t i = 0; i < t->levelCount; ++i) {
        const SurfaceView& l = t->levels[i];
        if (!l.bits || l.width == 0 || l.height == 0 || !IsTextureFormat(l.format)) return false;
        if (l.format != t->levels[0].format) return false;
    }
    return true;
}

}  // namespace

// Resets to defaults so nothing from an earlier draw survives. A depth buffer is kept only if it
// has a depth format and covers the target; otherwise depth stays null and both the depth and
// stencil tests are off.
bool BuildPixelState(const DrawCommand& draw, PixelState& out) {
    out = PixelState{};
    const StateBlock& st = *draw.states;
    if (!draw.target.bits || !IsRenderTargetFormat(draw.target.format)) return false;
    out.target = draw.target;
    if (draw.depth.bits && IsDepthFormat(draw.depth.format) && draw.depth.width >= draw.target.width &&
        draw.depth.height >= draw.target.height)
        out.depth = draw.depth;

    // Diffuse RGBA is always interpolated; texture coordinates and specular are added only when
    // something reads them.
    out.attributeMask = 0x0Fu << kDiffuseR;
    for (int s = 0; s < kMaxStages; ++s) {
        const uint32_t* ts = st.stage[s];
        // Stages end at the first disabled or zero colour op, and any later stage is ignored even
        // if enabled.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE || ts[D3DTSS_COLOROP] == 0) break;
        StageSetup& stage = out.stages[s];
        stage.colorOp = ts[D3DTSS_COLOROP];
        stage.colorArg1 = ts[D3DTSS_COLORARG1];
        stage.colorArg2 = ts[D3DTSS_COLORARG2];
        stage.colorArg0 = ts[D3DTSS_COLORARG0];
        stage.alphaOp = ts[D3DTSS_ALPHAOP];
        stage.alphaArg1 = ts[D3DTSS_ALPHAARG1];
        stage.alphaArg2 = ts[D3DTSS_ALPHAARG2];
        stage.alphaArg0 = ts[D3DTSS_ALPHAARG0];
        stage.resultToTemp = (ts[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP;
        stage.texcoordSet = s;
        // The untextured rewrite runs before readsTexture is computed, so a stage without a usable
        // texture never reads TEXTURE and never has its coordinates interpolated.
        stage.hasTexture = UsableTexture(draw.textures[s]);
        if (stage.hasTexture) BuildSampler(st, s, draw.textures[s], stage.sampler);
        else PassIncomingWhereTextureIsRead(stage);
        stage.readsTexture = OpReadsTexture(stage.colorOp, stage.colorArg1, stage.colorArg2, stage.colorArg0) ||
                             OpReadsTexture(stage.alphaOp, stage.alphaArg1, stage.alphaArg2, stage.alphaArg0);
        // Two attribute bits per stage; for example, stage 1 sets kTexcoord0 + 2 and kTexcoord0 +
        // 3.
        if (stage.readsTexture) out.attributeMask |= 3u << (kTexcoord0 + 2 * s);
        out.stageCount = s + 1;
    }
    out.textureFactor = st.render[D3DRS_TEXTUREFACTOR];
    out.specularAdd = st.render[D3DRS_SPECULARENABLE] != 0;
    // Specular is interpolated when it is added at the end, or when any enabled stage selects
    // SPECULAR.
    out.needsSpecular = out.specularAdd;
    for (int s = 0; s < out.stageCount; ++s) {
        const StageSetup& stage = out.stages[s];
        for (uint32_t arg : {stage.colorArg1, stage.colorArg2, stage.colorArg0, stage.alphaArg1, stage.alphaArg2,
                             stage.alphaArg0})
            if ((arg & D3DTA_SELECTMASK) == D3DTA_SPECULAR) out.needsSpecular = true;
    }
    if (out.needsSpecular) out.attributeMask |= 0x0Fu << kSpecularR;

    out.alphaTest = st.render[D3DRS_ALPHATESTENABLE] != 0;
    out.alphaFunc = st.render[D3DRS_ALPHAFUNC];
    // Only the low byte of ALPHAREF is kept, the range of 8-bit alpha.
    out.alphaRef = int32_t(st.render[D3DRS_ALPHAREF] & 0xFF);

    // Depth testing needs a bound depth buffer as well as ZENABLE. Stencil also needs a format
    // with stencil bits.
    out.depthTest = st.render[D3DRS_ZENABLE] != D3DZB_FALSE && out.depth.bits;
    out.depthWrite = st.render[D3DRS_ZWRITEENABLE] != 0;
    out.depthFunc = st.render[D3DRS_ZFUNC];

    out.stencil = st.render[D3DRS_STENCILENABLE] != 0 && out.depth.bits && StencilBits(out.depth.format) > 0;
    out.stencilFunc = st.render[D3DRS_STENCILFUNC];
    out.stencilRef = st.render[D3DRS_STENCILREF];
    out.stencilMask = st.render[D3DRS_STENCILMASK];
    out.stencilWriteMask = st.render[D3DRS_STENCILWRITEMASK];
    out.stencilFail = st.render[D3DRS_STENCILFAIL];
    out.stencilDepthFail = st.render[D3DRS_STENCILZFAIL];
    out.stencilPass = st.render[D3DRS_STENCILPASS];

    out.blend = st.render[D3DRS_ALPHABLENDENABLE] != 0;
    out.srcBlend = st.render[D3DRS_SRCBLEND];
    out.destBlend = st.render[D3DRS_DESTBLEND];
    out.blendOp = st.render[D3DRS_BLENDOP];
    // Only the four channel bits of COLORWRITEENABLE are kept.
    out.colorWriteMask = st.render[D3DRS_COLORWRITEENABLE] & 0xF;
    return true;
}

}  // namespace raster
