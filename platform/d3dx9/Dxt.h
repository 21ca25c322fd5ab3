// DXT blocks: 4 x 4 texels, row by row, as A8R8G8B8 with straight alpha
// (DXT2 and DXT4, which store colour premultiplied, are converted).
#pragma once

#include <cstdint>

#include "ImageTypes.h"

namespace d3dx {

void DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t texels[16]);
void EncodeDxtBlock(D3DFORMAT format, const uint32_t texels[16], uint8_t* block);

// Colour divided by alpha (rounded, at most 255) and multiplied by it;
// alpha 0 keeps the colour as it is when dividing.
uint32_t StraightAlpha(uint32_t premultiplied);
uint32_t PremultipliedAlpha(uint32_t straight);

}  // namespace d3dx
