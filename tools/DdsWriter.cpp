/*
 * Serializes a dds::File into bytes: the magic, the header with its embedded pixel format, then
 * the data bytes unchanged. FourCC and Masks build the two kinds of pixel format that Write copies
 * field by field.
 */
#include "DdsWriter.h"

#include "ByteWriter.h"

namespace dds {
namespace {

constexpr uint32_t kHeaderBytes = 124, kPixelFormatBytes = 32;

}  // namespace

PixelFormat FourCC(const char code[4]) {
    PixelFormat f;
    f.flags = kFourCC;
    // The first character goes into the lowest byte, the fourth into the highest.
    f.fourCC = uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
               uint32_t(uint8_t(code[3])) << 24;
    return f;
}

PixelFormat Masks(uint32_t flags, uint32_t bitCount, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    PixelFormat f;
    f.flags = flags;
    f.bitCount = bitCount;
    f.rMask = r, f.gMask = g, f.bMask = b, f.aMask = a;
    return f;
}

// Seven header words (28 bytes), 44 reserved, the 32-byte pixel format, caps and caps2 (8) and 12
// more zero bytes add up to the 124 written after the magic.
std::vector<uint8_t> Write(const File& file) {
    ByteWriter out;
    out.Text("DDS ", 4);
    out.U32(kHeaderBytes);
    out.U32(file.flags);
    out.U32(file.height);
    out.U32(file.width);
    out.U32(file.pitchOrLinearSize);
    out.U32(file.depth);
    out.U32(file.mipMapCount);
    out.Zeros(11 * 4);  // reserved
    out.U32(kPixelFormatBytes);
    out.U32(file.format.flags);
    out.U32(file.format.fourCC);
    out.U32(file.format.bitCount);
    out.U32(file.format.rMask);
    out.U32(file.format.gMask);
    out.U32(file.format.bMask);
    out.U32(file.format.aMask);
    out.U32(file.caps);
    out.U32(file.caps2);
    out.Zeros(3 * 4);  // caps3, caps4, reserved
    out.Bytes(file.data);
    return out.Take();
}

}  // namespace dds
