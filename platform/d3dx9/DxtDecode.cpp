// DXT block decoding.
#include <algorithm>

#include "ByteReader.h"
#include "Dxt.h"

namespace d3dx {
namespace {

// Widens a 5:6:5 colour to 8 bits per channel by copying each field's top bits into its low bits,
// so code 0 stays 0 and the top code becomes 255. For example, red 31 gives 31 << 3 | 31 >> 2 =
// 248 | 7 = 255. The alpha byte comes out zero, so callers OR in alpha themselves.
uint32_t Expand565(uint16_t c) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// Rounded weighted mean of the red, green and blue bytes of a and b, weightA : weightB out of
// total. The loop stops at shift 16, so alpha is dropped and callers add it back. For example, 255
// and 0 at 2 : 1 over 3 give (510 + 1) / 3 = 170.
uint32_t MixChannels(uint32_t a, uint32_t b, uint32_t weightA, uint32_t weightB, uint32_t total) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * weightA + cb * weightB + total / 2) / total) << shift;
    }
    return out;
}

// Colour part, without alpha. Three-colour mode with a transparent fourth
// entry only exists in DXT1.
void DecodeColourBlock(const uint8_t* block, bool allowThreeColour, uint32_t texels[16]) {
    uint16_t c0 = LoadLe16(block), c1 = LoadLe16(block + 2);
    uint32_t palette[4];
    palette[0] = Expand565(c0) | 0xFF000000u;
    palette[1] = Expand565(c1) | 0xFF000000u;
    // The 16-bit endpoints are compared as plain integers. Blocks of DXT2 to DXT5 pass
    // allowThreeColour false, so they always decode four colours even when c0 <= c1.
    if (c0 > c1 || !allowThreeColour) {
        palette[2] = MixChannels(palette[0], palette[1], 2, 1, 3) | 0xFF000000u;
        palette[3] = MixChannels(palette[0], palette[1], 1, 2, 3) | 0xFF000000u;
    } else {
        // Three-colour mode: entry 2 is the midpoint and entry 3 is all zero bits, which is black
        // with alpha 0.
        palette[2] = MixChannels(palette[0], palette[1], 1, 1, 2) | 0xFF000000u;
        palette[3] = 0;
    }
    uint32_t indices = LoadLe32(block + 4);
    // Texel i's 2-bit index sits in bits 2i and 2i + 1 of the little-endian word, with texel 0 in
    // the lowest bits.
    for (int i = 0; i < 16; ++i) texels[i] = palette[(indices >> (2 * i)) & 3];
}

void DecodeExplicitAlpha(const uint8_t* block, uint32_t texels[16]) {
    for (int i = 0; i < 16; ++i) {
        // Two 4-bit alphas share each byte, the even texel in the low nibble. Multiplying by 17
        // maps 0..15 exactly onto 0..255, since 15 * 17 = 255.
        uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 15;
        texels[i] = (texels[i] & 0x00FFFFFFu) | ((a * 17) << 24);
    }
}

void DecodeInterpolatedAlpha(const uint8_t* block, uint32_t texels[16]) {
    uint32_t a0 = block[0], a1 = block[1];
    uint32_t palette[8] = {a0, a1};
    // When a0 > a1, six steps are interpolated between the endpoints. Otherwise four steps are
    // interpolated and entries 6 and 7 are fixed at 0 and 255. For example, a0 = 255 and a1 = 0
    // give entry 2 = (6 * 255 + 3) / 7 = 219.
    if (a0 > a1) {
        for (uint32_t k = 2; k < 8; ++k) palette[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    } else {
        for (uint32_t k = 2; k < 6; ++k) palette[k] = ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t bits = 0;
    // The six index bytes form one 48-bit little-endian field with 3 bits per texel, and a 64-bit
    // integer holds it whole.
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) {
        uint32_t a = palette[(bits >> (3 * i)) & 7];
        texels[i] = (texels[i] & 0x00FFFFFFu) | (a << 24);
    }
}

// DXT2 and DXT4 store colour multiplied by alpha; texels leave here with
// straight alpha like every other format's.
void DividePremultipliedAlpha(uint32_t texels[16]) {
    for (int i = 0; i < 16; ++i) texels[i] = StraightAlpha(texels[i]);
}

}  // namespace

// Alpha 0 returns unchanged to avoid dividing by zero, and alpha 255 would leave the colour as it
// is anyway. For example, channel 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. The min caps
// any channel larger than its alpha at 255.
uint32_t StraightAlpha(uint32_t argb) {
    uint32_t a = argb >> 24;
    if (a == 0 || a == 255) return argb;
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= std::min(255u, (((argb >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
    return out;
}

// Each channel becomes channel * alpha / 255, rounded. Alpha 0 zeroes the colour, so StraightAlpha
// cannot restore it afterwards.
uint32_t PremultipliedAlpha(uint32_t argb) {
    uint32_t a = argb >> 24;
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) out |= ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift;
    return out;
}

// block holds 8 bytes for DXT1 and 16 for the other formats, with alpha in the first 8 bytes and
// colour in the last 8. Every format other than DXT1, DXT2 and DXT3 takes the interpolated-alpha
// path.
void DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t texels[16]) {
    switch (format) {
        case D3DFMT_DXT1:
            DecodeColourBlock(block, true, texels);
            break;
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
            DecodeColourBlock(block + 8, false, texels);
            // Alpha must be decoded after colour. The alpha step keeps only the low 24 bits of
            // each texel and replaces the opaque alpha the colour palette set.
            DecodeExplicitAlpha(block, texels);
            break;
        default:
            DecodeColourBlock(block + 8, false, texels);
            DecodeInterpolatedAlpha(block, texels);
            break;
    }
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT4) DividePremultipliedAlpha(texels);
}

}  // namespace d3dx
