// Writer of TGA files for image-loading fixtures, field by field from the
// format's header table: true-colour or colour-mapped images, raw or
// run-length coded.
#pragma once

#include <cstdint>
#include <vector>

struct TgaPicture {
    uint16_t width = 0;
    uint16_t height = 0;
    // True colour: 15 (X1R5G5B5), 16 (A1R5G5B5: the top bit from alpha >=
    // 128), 24 or 32 bits a pixel. Colour-mapped: ignored (8-bit indices).
    uint8_t bitsPerPixel = 32;
    // The image descriptor's alpha-bit count, written as given: many writers
    // declare 0 even for 32-bit pixels that carry alpha.
    uint8_t descriptorAlphaBits = 8;
    bool topToBottom = true;
    // width x height pixels as 0xAARRGGBB, top row first (true colour only).
    std::vector<uint32_t> argb;
    // Packets of up to 128 pixels, repeats for runs of two or more, never
    // running across the end of a row.
    bool runLength = false;
    // A colour map makes the image colour-mapped: its entries (0xAARRGGBB,
    // stored in mapBits: 15, 16, 24 or 32), the index of its first entry,
    // and width x height 8-bit indices, top row first.
    std::vector<uint32_t> colourMap{};
    uint16_t mapFirst = 0;
    uint8_t mapBits = 24;
    std::vector<uint8_t> indices{};
};

std::vector<uint8_t> WriteTga(const TgaPicture& picture);
