// BMP files through the D3DX load-from-memory calls.
#include "BmpWriter.h"
#include "support/D3dxImages.h"

using namespace lumiva::fuzz;

namespace {

// A seed that fails to encode aborts the run rather than adding an empty seed.
Bytes Bmp(UINT width, UINT height, bool alpha) {
    Bytes file;
    if (FAILED(d3dx::EncodeBmp(SeedPicture(width, height), alpha, &file))) std::abort();
    return file;
}

// Indices with runs and lone values, so run-length files hold repeats and
// absolute stretches both.
Bytes Indexed(uint8_t bits, BmpIndexedKind kind) {
    // A 7 x 5 picture holds 35 indices. The palette takes min(2^bits, 12) entries: 2 for 1 bit, 12
    // for 4 or 8 bits.
    BmpIndexed picture{7, 5, bits, kind, {}, {}};
    for (uint32_t i = 0; i < (1u << bits) && i < 12; ++i) picture.palette.push_back(i * 0x151515u);
    // The first three indices of each row of 7 are 1, making a run; the rest are (i * 5) mod
    // palette size, so every index stays inside the palette.
    for (uint32_t i = 0; i < 35; ++i)
        picture.indices.push_back(uint8_t(i % 7 < 3 ? 1 : (i * 5) % picture.palette.size()));
    return WriteBmpIndexed(picture);
}

}  // namespace

LUMIVA_FUZZ_SEEDS(d3dx_bmp) {
    Bytes rgb = Bmp(5, 3, false);
    return {
        {"rgb", rgb},
        {"argb", Bmp(4, 4, true)},
        {"cut", Truncated(rgb, rgb.size() - 2)},
        {"rgb-32", WriteBmp32(3, 3, SeedPicture(3, 3).pixels)},
        {"rgb-32-opaque", WriteBmp32(3, 3, std::vector<uint32_t>(9, 0x00405060u))},
        {"rgb-24", WriteBmp24(3, 2, SeedPicture(3, 2).pixels)},
        {"rle8", Indexed(8, BmpIndexedKind::RunLength)},
        {"rle4", Indexed(4, BmpIndexedKind::RunLength)},
        {"os2", Indexed(8, BmpIndexedKind::Os2)},
        {"palette-1", Indexed(1, BmpIndexedKind::Plain)},
    };
}

// Every input goes straight to the image load.
LUMIVA_FUZZ_TARGET(d3dx_bmp, data, size) { LoadD3dxImage(data, size); }
