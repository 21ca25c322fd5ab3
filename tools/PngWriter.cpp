/*
 * Encodes a PngPicture as a complete PNG in memory. WritePng checks the size, depth and palette,
 * then appends the signature and chunks to one BigEndianOut. Chunk adds the length, type, data and
 * CRC; Scanlines turns samples into filtered rows; StoredZlib wraps those rows, uncompressed, in a
 * zlib stream for the single IDAT. Invalid input throws std::invalid_argument before any bytes are
 * built.
 */
#include "PngWriter.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

class BigEndianOut {
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    // Multi-byte values go most significant byte first, as PNG chunk fields require.
    void U16(uint16_t v) { U8(uint8_t(v >> 8)), U8(uint8_t(v)); }
    void U32(uint32_t v) { U16(uint16_t(v >> 16)), U16(uint16_t(v)); }
    std::vector<uint8_t> bytes;
};

uint32_t Crc32(const uint8_t* data, size_t size) {
    // The 256-entry table is built on the first call and reused after that.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Both sums are reduced modulo 65521 after each byte; for the bytes 1, 2, a goes 2 then 4 and b
// goes 2 then 6, giving 0x00060004.
uint32_t Adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t v : data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void Chunk(BigEndianOut& out, const char type[4], const std::vector<uint8_t>& data) {
    out.U32(uint32_t(data.size()));
    size_t start = out.bytes.size();
    for (int i = 0; i < 4; ++i) out.U8(uint8_t(type[i]));
    out.bytes.insert(out.bytes.end(), data.begin(), data.end());
    // The CRC covers the type and data but not the length word, which is why start is taken after
    // the length is written.
    out.U32(Crc32(out.bytes.data() + start, out.bytes.size() - start));
}

// A zlib stream of stored deflate blocks of at most 65535 bytes each.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    BigEndianOut out;
    out.U8(0x78),
        out.U8(0x01);  // deflate, 32K window; check bits make 0x7801 a multiple of 31
    size_t at = 0;
    // The do-while always emits at least one block, so even empty input ends with a final block;
    // 70000 bytes become blocks of 65535 and 4465.
    do {
        size_t length = std::min<size_t>(raw.size() - at, 65535);
        bool last = at + length == raw.size();
        out.U8(last ? 1 : 0);  // BFINAL, BTYPE 00
        // LEN and NLEN are little-endian, as deflate stores them, unlike the rest of this stream.
        out.U8(uint8_t(length)), out.U8(uint8_t(length >> 8));
        out.U8(uint8_t(~length)), out.U8(uint8_t(~length >> 8));
        out.bytes.insert(out.bytes.end(), raw.begin() + long(at), raw.begin() + long(at + length));
        at += length;
    } while (at < raw.size());
    out.U32(Adler32(raw));
    return out.bytes;
}

int Channels(PngColour colour) {
    switch (colour) {
        case PngColour::Grey:
        case PngColour::Palette:
            return 1;
        case PngColour::GreyAlpha:
            return 2;
        case PngColour::Rgb:
            return 3;
        default:
            return 4;
    }
}

bool DepthAllowed(PngColour colour, int depth) {
    switch (colour) {
        case PngColour::Grey:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case PngColour::Palette:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        default:
            return depth == 8 || depth == 16;
    }
}

std::vector<uint8_t> Scanlines(const PngPicture& p, int channels) {
    std::vector<uint8_t> raw;
    size_t samplesPerRow = size_t(p.width) * channels;
    for (uint32_t y = 0; y < p.height; ++y) {
        raw.push_back(0);  // filter type None
        const uint16_t* row = p.samples.data() + y * samplesPerRow;
        if (p.bitDepth >= 8) {
            for (size_t i = 0; i < samplesPerRow; ++i) {
                if (p.bitDepth == 16) raw.push_back(uint8_t(row[i] >> 8));
                raw.push_back(uint8_t(row[i]));
            }
            continue;
        }
        // Sub-byte rows round up to whole bytes and fill each byte from its high bits; at depth 2,
        // sample 1 starts at bit 2 and is shifted left by 8 - 2 - 2 = 4.
        size_t rowBytes = (samplesPerRow * p.bitDepth + 7) / 8, first = raw.size();
        raw.resize(first + rowBytes, 0);
        for (size_t i = 0; i < samplesPerRow; ++i) {
            size_t bit = i * p.bitDepth;
            uint32_t value = row[i] & ((1u << p.bitDepth) - 1);
            raw[first + bit / 8] |= uint8_t(value << (8 - p.bitDepth - bit % 8));
        }
    }
    return raw;
}

}  // namespace

std::vector<uint8_t> WritePng(const PngPicture& picture) {
    int channels = Channels(picture.colour);
    if (picture.width == 0 || picture.height == 0 ||
        picture.samples.size() != size_t(picture.width) * picture.height * channels)
        throw std::invalid_argument("PNG size or sample count out of range");
    if (!DepthAllowed(picture.colour, picture.bitDepth)) throw std::invalid_argument("PNG bit depth not allowed");
    bool paletted = picture.colour == PngColour::Palette;
    // A palette may hold at most 2^bitDepth entries, for example 16 at depth 4.
    if (paletted && (picture.palette.empty() || picture.palette.size() > (size_t(1) << picture.bitDepth)))
        throw std::invalid_argument("PNG palette empty or too long");

    BigEndianOut out;
    for (int v : {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}) out.U8(uint8_t(v));  // \211 P N G \r \n \032 \n
    BigEndianOut header;
    header.U32(picture.width), header.U32(picture.height);
    header.U8(picture.bitDepth), header.U8(uint8_t(picture.colour));
    header.U8(0), header.U8(0),
        header.U8(0);  // deflate, adaptive filtering, no interlace
    Chunk(out, "IHDR", header.bytes);
    if (paletted) {
        std::vector<uint8_t> plte, trns;
        bool translucent = false;
        for (uint32_t entry : picture.palette) {
            plte.push_back(uint8_t(entry >> 16)), plte.push_back(uint8_t(entry >> 8)), plte.push_back(uint8_t(entry));
            // tRNS keeps an alpha for every entry and is emitted only when some alpha is below FF.
            trns.push_back(uint8_t(entry >> 24));
            translucent = translucent || (entry >> 24) != 0xFF;
        }
        Chunk(out, "PLTE", plte);
        if (translucent) Chunk(out, "tRNS", trns);
    }
    Chunk(out, "IDAT", StoredZlib(Scanlines(picture, channels)));
    Chunk(out, "IEND", {});
    return out.bytes;
}
