// The 4 x 4 ordered dither of D3DX_FILTER_DITHER.
#pragma once

#include "ImageTypes.h"

namespace d3dx {

// True for filters that ask for dithering: DITHER, and D3DX_DEFAULT (which
// stands for TRIANGLE | DITHER).
bool WantsDither(DWORD filter);

// Moves each channel the target format keeps in fewer than 8 bits to one of
// its two nearest levels by a 4 x 4 threshold matrix, so areas keep their
// mean colour. left and top place the image on the target surface, which
// the matrix is tiled over. Exact levels stay as they are.
void OrderedDither(ArgbImage* image, D3DFORMAT target, LONG left, LONG top);

}  // namespace d3dx
