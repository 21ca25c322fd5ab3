/*
 * Encodes a TgaPicture as TGA bytes. WriteTga checks the pixel counts and bit sizes, writes the
 * 18-byte header and any colour map, puts the pixels into file row order with PixelsInFileOrder,
 * then stores them raw or as run-length packets. A non-empty colour map switches the whole image
 * to 8-bit indices. Invalid input throws std::invalid_argument.
 */
#include "TgaWriter.h"

#include <stdexcept>

#include "ByteWriter.h"

namespace {

constexpr uint8_t kColourMappedType = 1, kTrueColourType = 2, kRunLengthTypeOffset = 8;
constexpr uint8_t kTopToBottomBit = 0x20;

void CheckBits(uint8_t bits, const char* what) {
    if (bits != 15 && bits != 16 && bits != 24 && bits != 32) throw std::invalid_argument(what);
}

void WriteColour(ByteWriter& out, uint32_t argb, uint8_t bits) {
    uint8_t a = uint8_t(argb >> 24), r = uint8_t(argb >> 16), g = uint8_t(argb >> 8), b = uint8_t(argb);
    if (bits == 15 || bits == 16) {
        // Both 15 and 16 bits keep the top 5 bits of each channel; pure red 0xFFFF0000 at 16 bits
        // becomes 0x8000 | 31 << 10 = 0xFC00.
        uint16_t top = bits == 16 && a >= 128 ? 0x8000 : 0;
        out.U16(uint16_t(top | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)));
        return;
    }
    out.U8(b), out.U8(g), out.U8(r);
    if (bits == 32) out.U8(a);
}

// Each stored pixel as a 32-bit value (an index or a colour), in file order.
std::vector<uint32_t> PixelsInFileOrder(const TgaPicture& picture, bool mapped) {
    std::vector<uint32_t> pixels;
    for (uint32_t row = 0; row < picture.height; ++row) {
        // A bottom-up file stores the last picture row first.
        uint32_t y = picture.topToBottom ? row : picture.height - 1 - row;
        for (uint32_t x = 0; x < picture.width; ++x) {
            size_t i = size_t(y) * picture.width + x;
            pixels.push_back(mapped ? picture.indices[i] : picture.argb[i]);
        }
    }
    return pixels;
}

}  // namespace

std::vector<uint8_t> WriteTga(const TgaPicture& picture) {
    bool mapped = !picture.colourMap.empty();
    size_t count = size_t(picture.width) * picture.height;
    if ((mapped ? picture.indices.size() : picture.argb.size()) != count)
        throw std::invalid_argument("TGA pixel count does not match its size");
    if (mapped) {
        CheckBits(picture.mapBits, "TGA colour map entry not 15, 16, 24 or 32 bits");
        if (picture.colourMap.size() > 0xFFFF) throw std::invalid_argument("TGA colour map too long");
    } else {
        CheckBits(picture.bitsPerPixel, "TGA pixel size not 15, 16, 24 or 32 bits");
    }
    // Colour-mapped pixels are always one byte, whatever bitsPerPixel holds.
    uint8_t pixelBits = mapped ? 8 : picture.bitsPerPixel;
    uint8_t type = mapped ? kColourMappedType : kTrueColourType;
    ByteWriter out;
    out.U8(0);  // no image identification field
    out.U8(mapped ? 1 : 0);
    out.U8(uint8_t(type + (picture.runLength ? kRunLengthTypeOffset : 0)));
    out.U16(mapped ? picture.mapFirst : 0);
    out.U16(uint16_t(picture.colourMap.size()));
    out.U8(mapped ? picture.mapBits : 0);
    out.U16(0);  // x origin
    out.U16(0);  // y origin
    out.U16(picture.width);
    out.U16(picture.height);
    out.U8(pixelBits);
    // Only the low four bits of the alpha count are kept, beside the row-order bit.
    out.U8(uint8_t((picture.descriptorAlphaBits & 0x0F) | (picture.topToBottom ? kTopToBottomBit : 0)));
    for (uint32_t entry : picture.colourMap) WriteColour(out, entry, picture.mapBits);

    auto put = [&](uint32_t v) {
        if (mapped) {
            out.U8(uint8_t(v));
        } else {
            WriteColour(out, v, pixelBits);
        }
    };
    std::vector<uint32_t> pixels = PixelsInFileOrder(picture, mapped);
    if (!picture.runLength) {
        for (uint32_t v : pixels) put(v);
        return out.Take();
    }
    // Packets restart at the start of every row, so none spans two rows.
    for (size_t rowStart = 0; rowStart < pixels.size(); rowStart += picture.width) {
        size_t rowEnd = rowStart + picture.width;
        for (size_t i = rowStart; i < rowEnd;) {
            size_t run = 1;
            while (i + run < rowEnd && run < 128 && pixels[i + run] == pixels[i]) ++run;
            if (run >= 2) {
                // A repeat packet has its high bit set and holds the count minus one, followed by
                // a single pixel.
                out.U8(uint8_t(0x80 | (run - 1)));
                put(pixels[i]);
            } else {
                while (i + run < rowEnd && run < 128 && pixels[i + run] != pixels[i + run - 1]) ++run;
                // For A B C C the raw scan stops at run 3 and gives back the first C, so A B goes
                // out raw and C C is left for a repeat.
                if (i + run < rowEnd && run > 1) --run;  // leave the start of the next repeat
                // A raw packet has its high bit clear and holds the count minus one, followed by
                // each pixel.
                out.U8(uint8_t(run - 1));
                for (size_t k = 0; k < run; ++k) put(pixels[i + k]);
            }
            i += run;
        }
    }
    return out.Take();
}
