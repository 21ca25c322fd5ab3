// Writer of 32-bit BI_RGB Windows bitmaps for image-loading fixtures, from
// the BITMAPFILEHEADER and BITMAPINFOHEADER tables: rows bottom-up, each
// pixel blue, green, red and a fourth byte (here the pixel's alpha).
#pragma once

#include <cstdint>
#include <vector>

// width x height pixels as 0xAARRGGBB, top row first.
std::vector<uint8_t> WriteBmp32(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
