// Writers of Windows bitmaps for image-loading fixtures, from the
// BITMAPFILEHEADER, BITMAPINFOHEADER and BITMAPCOREHEADER tables and the
// description of the BI_RLE8 and BI_RLE4 run-length codes. Rows are written
// bottom-up, as most files hold them.
#pragma once

#include <cstdint>
#include <vector>

// 32-bit BI_RGB: each pixel blue, green, red and a fourth byte (here the
// pixel's alpha, so pixels of alpha 0 make a file whose fourth bytes are all
// zero, as most tools write them). width x height pixels as 0xAARRGGBB, top
// row first.
std::vector<uint8_t> WriteBmp32(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
// 24-bit BI_RGB: blue, green, red, rows padded to a multiple of four bytes.
std::vector<uint8_t> WriteBmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

enum class BmpIndexedKind {
    Plain,      // BITMAPINFOHEADER, BI_RGB rows of packed indices
    RunLength,  // BITMAPINFOHEADER, BI_RLE8 (8 bits) or BI_RLE4 (4 bits)
    Os2,        // 12-byte BITMAPCOREHEADER, 3-byte palette entries, BI_RGB rows
};

struct BmpIndexed {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitsPerPixel = 8;  // 1, 4 or 8; 4 or 8 when run-length coded
    BmpIndexedKind kind = BmpIndexedKind::Plain;
    std::vector<uint32_t> palette;  // 0x00RRGGBB, at most 2^bitsPerPixel entries
    std::vector<uint8_t> indices;   // width x height, top row first
};

// Run-length rows use repeats for runs of two or more, absolute stretches
// for three or more differing indices, an end-of-line after every row but
// the last and an end-of-bitmap after it.
std::vector<uint8_t> WriteBmpIndexed(const BmpIndexed& picture);
