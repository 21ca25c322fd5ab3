#include "BmpWriter.h"

#include <stdexcept>

#include "ByteWriter.h"

namespace {

constexpr uint32_t kFileHeaderBytes = 14, kInfoHeaderBytes = 40;
constexpr uint32_t kBiRgb = 0;

}  // namespace

std::vector<uint8_t> WriteBmp32(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || argb.size() != size_t(width) * height)
        throw std::invalid_argument("BMP size or pixel count out of range");
    uint32_t imageBytes = width * height * 4;  // 32-bit rows need no padding
    ByteWriter out;
    out.U8('B'), out.U8('M');
    out.U32(kFileHeaderBytes + kInfoHeaderBytes + imageBytes);
    out.U32(0);  // reserved
    out.U32(kFileHeaderBytes + kInfoHeaderBytes);
    out.U32(kInfoHeaderBytes);
    out.I32(int32_t(width));
    out.I32(int32_t(height));  // positive: bottom-up
    out.U16(1);                // planes
    out.U16(32);
    out.U32(kBiRgb);
    out.U32(imageBytes);
    out.I32(2835), out.I32(2835);  // 72 dots an inch
    out.U32(0), out.U32(0);        // colours used, important
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t x = 0; x < width; ++x) out.U32(argb[size_t(height - 1 - row) * width + x]);
    return out.Take();
}
