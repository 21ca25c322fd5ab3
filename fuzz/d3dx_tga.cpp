// TGA files through the D3DX load-from-memory calls.
#include "TgaWriter.h"
#include "support/D3dxImages.h"

using namespace lumiva::fuzz;

namespace {

// A seed that fails to encode aborts the run rather than adding an empty seed.
Bytes Tga(UINT width, UINT height, bool alpha, bool runLength) {
    Bytes file;
    if (FAILED(d3dx::EncodeTga(SeedPicture(width, height), alpha, runLength, &file))) std::abort();
    return file;
}

// A colour-mapped picture of entries map entries from index first on.
Bytes Mapped(uint16_t entries, uint16_t first, uint8_t mapBits, bool runLength) {
    // 6 x 4 pixels at 8 bits per index, so 24 indices follow.
    TgaPicture picture{6, 4, 8, 0, true, {}, runLength, {}, first, mapBits, {}};
    // Every map entry has full alpha.
    for (uint32_t i = 0; i < entries; ++i) picture.colourMap.push_back(0xFF000000u | i * 0x020305u);
    // Indices lie in first to first + entries - 1. The first 8 are first + 2; the rest wrap, e.g.
    // entries 9, first 3, i = 8 gives 3 + 56 % 9 = 5.
    for (uint32_t i = 0; i < 24; ++i) picture.indices.push_back(uint8_t(first + (i < 8 ? 2 : (i * 7) % entries)));
    return WriteTga(picture);
}

}  // namespace

LUMIVA_FUZZ_SEEDS(d3dx_tga) {
    Bytes rle = Tga(9, 4, true, true);
    return {
        {"rgb", Tga(5, 3, false, false)},
        {"argb-rle", rle},
        {"rle-cut", Truncated(rle, rle.size() - 3)},
        {"a1r5g5b5", WriteTga(TgaPicture{4, 3, 16, 0, false, SeedPicture(4, 3).pixels})},
        {"x1r5g5b5-rle", WriteTga(TgaPicture{4, 3, 15, 0, true, SeedPicture(4, 3).pixels, true})},
        {"mapped-128", Mapped(128, 0, 24, false)},
        {"mapped-rle-from-3", Mapped(9, 3, 16, true)},
    };
}

// Every input goes straight to the image load.
LUMIVA_FUZZ_TARGET(d3dx_tga, data, size) { LoadD3dxImage(data, size); }
