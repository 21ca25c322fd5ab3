// Writer of PNG files for image-loading fixtures, from the format's
// published chunk layout: IHDR, PLTE and tRNS for a palette, one IDAT
// of zlib data made of stored (uncompressed) deflate blocks, IEND. Rows use
// filter type 0; sub-byte samples are packed high bits first.
#pragma once

#include <cstdint>
#include <vector>

enum class PngColour : uint8_t {
    Grey = 0,
    Rgb = 2,
    Palette = 3,
    GreyAlpha = 4,
    Rgba = 6,
};

struct PngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    PngColour colour = PngColour::Rgba;
    uint8_t bitDepth = 8;  // as the format allows for the colour type: 1-16
    // width x height pixels of channel samples (grey; grey, alpha; red,
    // green, blue[, alpha]; or a palette index), top row first.
    std::vector<uint16_t> samples;
    // Palette entries as 0xAARRGGBB; any alpha below FF adds a tRNS chunk.
    std::vector<uint32_t> palette;
};

std::vector<uint8_t> WritePng(const PngPicture& picture);
