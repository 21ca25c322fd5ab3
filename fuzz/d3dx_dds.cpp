// DDS files through the D3DX load-from-memory calls.
#include "DdsWriter.h"
#include "support/D3dxImages.h"

using namespace lumiva::fuzz;

namespace {

// Cube maps and volumes (whose first face or slice loads), and luminance
// masks as some writers fill them.
Bytes Layered(uint32_t caps2, uint32_t flags, uint32_t depth, size_t dataBytes) {
    // A 4 x 4 ARGB picture with two mip levels; data bytes are i * 7 kept to a byte.
    dds::File file;
    file.flags |= flags;
    file.width = file.height = 4;
    file.depth = depth;
    file.mipMapCount = 2;
    file.caps2 = caps2;
    file.format = dds::Masks(dds::kRgb | dds::kAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    for (size_t i = 0; i < dataBytes; ++i) file.data.push_back(uint8_t(i * 7));
    return dds::Write(file);
}

// 3 x 2 pixels at 16 bits each need 12 bytes, with luminance in the low byte and alpha in the high
// byte.
Bytes GreyAlpha() {
    dds::File file;
    file.width = 3, file.height = 2;
    file.format = dds::Masks(dds::kLuminance | dds::kAlphaPixels, 16, 0xFF, 0xFF, 0xFF, 0xFF00);
    for (int i = 0; i < 12; ++i) file.data.push_back(uint8_t(i * 21));
    return dds::Write(file);
}

}  // namespace

LUMIVA_FUZZ_SEEDS(d3dx_dds) {
    // dxt5 is kept so that the cut seed is the same file with its last 9 bytes gone.
    Bytes dxt5 = SeedDds(D3DFMT_DXT5, 16, 8, 3);
    return {
        {"a8r8g8b8-mips", SeedDds(D3DFMT_A8R8G8B8, 8, 4, 4)},
        {"r5g6b5", SeedDds(D3DFMT_R5G6B5, 5, 3, 1)},
        {"a4r4g4b4", SeedDds(D3DFMT_A4R4G4B4, 4, 4, 1)},
        {"dxt1", SeedDds(D3DFMT_DXT1, 8, 8, 1)},
        {"dxt3-odd", SeedDds(D3DFMT_DXT3, 6, 5, 2)},
        {"dxt5-mips", dxt5},
        {"dxt5-cut", Truncated(dxt5, dxt5.size() - 9)},
        {"dxt2", SeedDds(D3DFMT_DXT2, 8, 4, 2)},
        {"dxt4-odd", SeedDds(D3DFMT_DXT4, 10, 6, 2)},
        {"cube", Layered(dds::kCaps2CubeMap | dds::kCaps2AllFaces, dds::kMipMapCount, 0, 6 * 20 * 4)},
        {"volume", Layered(dds::kCaps2Volume, dds::kDepth, 3, (48 + 4) * 4)},
        {"a8l8", GreyAlpha()},
    };
}

// Every input goes straight to the image load.
LUMIVA_FUZZ_TARGET(d3dx_dds, data, size) { LoadD3dxImage(data, size); }
