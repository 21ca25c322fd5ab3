// The colour key of the D3DX loaders.
#pragma once

#include "ImageTypes.h"
#include "PixelFormat.h"

namespace d3dx {

// Texels equal to key become transparent black. key is an A8R8G8B8 value
// whatever the source format; it is compared at the source format's own
// precision: each channel of key and texel reduced to the bits the format
// holds, to the nearest value (so a 4-bit channel takes key 0x90 as 8 of 15
// and keys texels of 8, not 9), and channels the format lacks (alpha of
// X8R8G8B8 or R8G8B8) not at all. A key of 0 keys nothing.
void KeyOutTexels(ArgbImage* image, D3DCOLOR key, D3DFORMAT sourceFormat);

}  // namespace d3dx
