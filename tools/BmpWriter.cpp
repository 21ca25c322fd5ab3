/*
 * Turns pixel arrays into Windows BMP file bytes: 32- and 24-bit direct colour from ARGB values,
 * and 1-, 4- or 8-bit indexed pictures. Indexed pictures are packed, run-length encoded
 * (RLE8/RLE4) or written with an OS/2 core header. Each writer checks sizes with CheckSize and
 * writes the headers, then emits rows from the last array row to the first, since a positive
 * height means bottom-up. Everything goes through ByteWriter, whose Take hands back the bytes. Bad
 * sizes, index depths or palettes throw std::invalid_argument.
 */
#include "BmpWriter.h"

#include <stdexcept>

#include "ByteWriter.h"

namespace {

// Header sizes are 14 for the file header, 40 for BITMAPINFOHEADER and 12 for BITMAPCOREHEADER;
// the compression codes are BI_RGB, BI_RLE8 and BI_RLE4.
constexpr uint32_t kFileHeaderBytes = 14, kInfoHeaderBytes = 40, kCoreHeaderBytes = 12;
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2;

void CheckSize(uint32_t width, uint32_t height, size_t count) {
    // Sides above 65535 would not fit the core header's 16-bit fields. The array must hold exactly
    // width x height entries.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || count != size_t(width) * height)
        throw std::invalid_argument("BMP size or pixel count out of range");
}

// Rounds a row up to whole 32-bit words: 5 pixels at 24 bits make 120 bits, and (120 + 31) / 32 *
// 4 gives 16 bytes.
uint32_t PaddedRowBytes(uint32_t width, uint32_t bits) { return (width * bits + 31) / 32 * 4; }

// The file header and a BITMAPINFOHEADER; the caller writes the palette
// and the pixels.
void WriteHeaders(ByteWriter& out, uint32_t width, uint32_t height, uint32_t bits, uint32_t compression,
                  uint32_t paletteEntries, uint32_t imageBytes) {
    // Pixels start after 54 header bytes plus 4 bytes per palette entry; the file size adds the
    // pixel bytes.
    uint32_t pixelOffset = kFileHeaderBytes + kInfoHeaderBytes + paletteEntries * 4;
    out.U8('B'), out.U8('M');
    out.U32(pixelOffset + imageBytes);
    out.U32(0);  // reserved
    out.U32(pixelOffset);
    out.U32(kInfoHeaderBytes);
    out.I32(int32_t(width));
    out.I32(int32_t(height));  // positive: bottom-up
    out.U16(1);                // planes
    out.U16(uint16_t(bits));
    out.U32(compression);
    out.U32(imageBytes);
    // 2835 pixels per metre.
    out.I32(2835), out.I32(2835);  // 72 dots an inch
    // Colours used equals the palette length; 0 important colours means all of them.
    out.U32(paletteEntries), out.U32(0);
}

// One row of indices packed bits to a byte, high bits first, padded.
void PackRow(ByteWriter& out, const uint8_t* row, uint32_t width, uint32_t bits) {
    uint32_t padded = PaddedRowBytes(width, bits);
    std::vector<uint8_t> bytes(padded, 0);
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t bit = x * bits;
        // Indices are masked to their bit count and placed from the high end of a byte. At 4 bits,
        // x 0 shifts by 4 into the high nibble and x 1 shifts by 0 into the low one.
        bytes[bit / 8] |= uint8_t((row[x] & ((1u << bits) - 1)) << (8 - bits - bit % 8));
    }
    out.Bytes(bytes);
}

// Absolute stretch: 0, count, the indices packed, padded to a 16-bit word.
void WriteAbsolute(ByteWriter& out, const uint8_t* row, uint32_t count, uint32_t bits) {
    out.U8(0), out.U8(uint8_t(count));
    // At 4 bits two indices share a byte, and an odd last index leaves the low nibble 0. A stretch
    // of 5 writes 3 bytes plus one pad byte.
    uint32_t bytes = bits == 8 ? count : (count + 1) / 2;
    for (uint32_t i = 0; i < bytes; ++i) {
        if (bits == 8) {
            out.U8(row[i]);
        } else {
            uint8_t high = row[2 * i] & 15, low = 2 * i + 1 < count ? row[2 * i + 1] & 15 : 0;
            out.U8(uint8_t(high << 4 | low));
        }
    }
    if (bytes % 2) out.U8(0);
}

void RunLengthRow(ByteWriter& out, const uint8_t* row, uint32_t width, uint32_t bits) {
    uint32_t x = 0;
    // Counts equal indices starting at `at`, stopping at the row end or at 255.
    auto runAt = [&](uint32_t at) {
        uint32_t run = 1;
        while (at + run < width && run < 255 && row[at + run] == row[at]) ++run;
        return run;
    };
    while (x < width) {
        uint32_t run = runAt(x);
        if (run >= 2) {
            // In RLE4 the two nibbles of a run byte alternate, so the index goes in both to give
            // one colour.
            uint8_t value = bits == 8 ? row[x] : uint8_t((row[x] & 15) << 4 | (row[x] & 15));
            out.U8(uint8_t(run)), out.U8(value);
            x += run;
            continue;
        }
        uint32_t stretch = 1;
        while (x + stretch < width && stretch < 255 && runAt(x + stretch) < 2) ++stretch;
        if (stretch >= 3) {
            WriteAbsolute(out, row + x, stretch, bits);
        } else {
            for (uint32_t i = 0; i < stretch; ++i) {
                uint8_t v = row[x + i];
                out.U8(1), out.U8(bits == 8 ? v : uint8_t((v & 15) << 4));
            }
        }
        x += stretch;
    }
}

}  // namespace

std::vector<uint8_t> WriteBmp32(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    CheckSize(width, height, argb.size());
    ByteWriter out;
    WriteHeaders(out, width, height, 32, kBiRgb, 0,
                 width * height * 4);  // 32-bit rows need no padding
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t x = 0; x < width; ++x) out.U32(argb[size_t(height - 1 - row) * width + x]);
    return out.Take();
}

std::vector<uint8_t> WriteBmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    CheckSize(width, height, argb.size());
    uint32_t rowBytes = PaddedRowBytes(width, 24);
    ByteWriter out;
    WriteHeaders(out, width, height, 24, kBiRgb, 0, rowBytes * height);
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t p = argb[size_t(height - 1 - row) * width + x];
            // Blue, green, red; alpha is dropped, and each row is padded with zeros.
            out.U8(uint8_t(p)), out.U8(uint8_t(p >> 8)), out.U8(uint8_t(p >> 16));
        }
        out.Zeros(rowBytes - width * 3);
    }
    return out.Take();
}

std::vector<uint8_t> WriteBmpIndexed(const BmpIndexed& picture) {
    uint32_t width = picture.width, height = picture.height, bits = picture.bitsPerPixel;
    CheckSize(width, height, picture.indices.size());
    bool runLength = picture.kind == BmpIndexedKind::RunLength;
    if (bits != 1 && bits != 4 && bits != 8) throw std::invalid_argument("BMP index size not 1, 4 or 8 bits");
    if (runLength && bits == 1) throw std::invalid_argument("run-length BMP of 1-bit indices");
    // The palette must have at least one entry and at most 2^bits.
    if (picture.palette.empty() || picture.palette.size() > (size_t(1) << bits))
        throw std::invalid_argument("BMP palette empty or too long");
    auto rowAt = [&](uint32_t fileRow) { return picture.indices.data() + size_t(height - 1 - fileRow) * width; };

    ByteWriter pixels;
    for (uint32_t row = 0; row < height; ++row) {
        if (!runLength) {
            PackRow(pixels, rowAt(row), width, bits);
            continue;
        }
        RunLengthRow(pixels, rowAt(row), width, bits);
        // Each encoded row ends with 0,0, and the last one ends with 0,1 instead, marking the end
        // of the bitmap.
        pixels.U8(0),
            pixels.U8(row + 1 < height ? 0 : 1);  // end of line, or of bitmap
    }

    ByteWriter out;
    uint32_t entries = uint32_t(picture.palette.size());
    if (picture.kind == BmpIndexedKind::Os2) {
        // A core header has no colour count: readers take the palette to run
        // from the header to the pixels.
        uint32_t pixelOffset = kFileHeaderBytes + kCoreHeaderBytes + entries * 3;
        out.U8('B'), out.U8('M');
        out.U32(pixelOffset + uint32_t(pixels.Size()));
        out.U32(0);
        out.U32(pixelOffset);
        out.U32(kCoreHeaderBytes);
        // The core header takes 16-bit sides and has no compression field, so only packed rows
        // follow; each palette entry is 3 bytes, blue, green, red.
        out.U16(uint16_t(width)), out.U16(uint16_t(height));
        out.U16(1), out.U16(uint16_t(bits));
        for (uint32_t colour : picture.palette)
            out.U8(uint8_t(colour)), out.U8(uint8_t(colour >> 8)), out.U8(uint8_t(colour >> 16));
    } else {
        uint32_t compression = runLength ? (bits == 8 ? kBiRle8 : kBiRle4) : kBiRgb;
        WriteHeaders(out, width, height, bits, compression, entries, uint32_t(pixels.Size()));
        // The top byte is cleared to the reserved zero of each RGBQUAD.
        for (uint32_t colour : picture.palette) out.U32(colour & 0xFFFFFF);
    }
    out.Bytes(pixels.Data());
    return out.Take();
}
