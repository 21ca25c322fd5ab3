// Writer of uncompressed true-colour TGA files for image-loading fixtures,
// field by field from the format's header table.
#pragma once

#include <cstdint>
#include <vector>

struct TgaPicture {
    uint16_t width = 0;
    uint16_t height = 0;
    // 16 (A1R5G5B5: the top bit from alpha >= 128), 24 or 32 bits a pixel.
    uint8_t bitsPerPixel = 32;
    // The image descriptor's alpha-bit count, written as given: many writers
    // declare 0 even for 32-bit pixels that carry alpha.
    uint8_t descriptorAlphaBits = 8;
    bool topToBottom = true;
    // width x height pixels as 0xAARRGGBB, top row first.
    std::vector<uint32_t> argb;
};

std::vector<uint8_t> WriteTga(const TgaPicture& picture);
