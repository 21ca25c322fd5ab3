#include "TgaWriter.h"

#include <stdexcept>

#include "ByteWriter.h"

namespace {

constexpr uint8_t kTrueColourType = 2;
constexpr uint8_t kTopToBottomBit = 0x20;

void WritePixel(ByteWriter& out, uint32_t argb, uint8_t bits) {
    uint8_t a = uint8_t(argb >> 24), r = uint8_t(argb >> 16), g = uint8_t(argb >> 8), b = uint8_t(argb);
    if (bits == 16) {
        out.U16(uint16_t((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)));
        return;
    }
    out.U8(b), out.U8(g), out.U8(r);
    if (bits == 32) out.U8(a);
}

}  // namespace

std::vector<uint8_t> WriteTga(const TgaPicture& picture) {
    if (picture.argb.size() != size_t(picture.width) * picture.height)
        throw std::invalid_argument("TGA pixel count does not match its size");
    if (picture.bitsPerPixel != 16 && picture.bitsPerPixel != 24 && picture.bitsPerPixel != 32)
        throw std::invalid_argument("TGA pixel size not 16, 24 or 32 bits");
    ByteWriter out;
    out.U8(0);  // no image identification field
    out.U8(0);  // no colour map
    out.U8(kTrueColourType);
    out.Zeros(5);   // the colour map fields
    out.U16(0);     // x origin
    out.U16(0);     // y origin
    out.U16(picture.width);
    out.U16(picture.height);
    out.U8(picture.bitsPerPixel);
    out.U8(uint8_t((picture.descriptorAlphaBits & 0x0F) | (picture.topToBottom ? kTopToBottomBit : 0)));
    for (uint32_t row = 0; row < picture.height; ++row) {
        uint32_t y = picture.topToBottom ? row : picture.height - 1 - row;
        for (uint32_t x = 0; x < picture.width; ++x)
            WritePixel(out, picture.argb[size_t(y) * picture.width + x], picture.bitsPerPixel);
    }
    return out.Take();
}
