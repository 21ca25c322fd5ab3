// Scaling A8R8G8B8 images, and the colour key.
#pragma once

#include "ImageTypes.h"
#include "PixelFormat.h"

namespace d3dx {

// filter is a D3DX_FILTER_ value (its low byte decides; D3DX_DEFAULT means
// TRIANGLE | DITHER). NONE copies the overlapping top-left part and leaves
// the rest transparent black; POINT takes the source texel under the output
// texel's top-left corner; LINEAR interpolates the nearest two a side.
// TRIANGLE enlarges as LINEAR does, and reduces by a tent one output texel
// wide either side, so each source texel gives the picture the same total.
// BOX reducing by 2, 4, 8... averages the texels each output texel covers
// (halving, as LINEAR does); at other ratios it is TRIANGLE. Per axis.
// Beyond the edges LINEAR wraps round, and the reducing tent leaves out
// what falls there; MIRROR_U / MIRROR_V mirror instead, on their axis.
// Channels are filtered independently. SRGB_IN takes the source's colour
// (not alpha) as gamma 2.2 encoded and filters it as linear light; SRGB_OUT
// encodes the output's colour so. Either alone converts even at the same
// size.
ArgbImage Resample(const ArgbImage& source, UINT width, UINT height, DWORD filter);

// Whether the filter's SRGB flags change stored values: one without the
// other (D3DX_DEFAULT has neither).
bool ChangesColourSpace(DWORD filter);

// The filter part of a D3DX filter value: 1..5.
DWORD BaseFilter(DWORD filter);

// The filter the texture loaders build missing mip levels with: the
// caller's, or BOX for D3DX_DEFAULT.
DWORD MipFilter(DWORD mipFilter);

}  // namespace d3dx
