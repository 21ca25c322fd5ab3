// Inputs that once crashed a decoder or hit undefined behaviour under the
// fuzzers, kept so they stay refused cleanly.
#include <gtest/gtest.h>

#include <vector>

#include "BmpWriter.h"
#include "ByteWriter.h"
#include "d3dx9/ByteReader.h"
#include "d3dx9/Codecs.h"
#include "d3dx9/PixelFormat.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 4 x 4 DXT1 file, one level.
Bytes Dxt1Dds() {
    Bytes bits(d3dx::SurfaceBytes(D3DFMT_DXT1, 4, 4), 0x5A);
    Bytes file;
    EXPECT_EQ(d3dx::EncodeDds(D3DFMT_DXT1, {{4, 4, bits.data(), d3dx::RowBytes(D3DFMT_DXT1, 4)}}, &file), S_OK);
    return file;
}

constexpr size_t kDdsFourCc = 4 + 80;

TEST(D3dxCodecHostile, DdsFourCcCodesOutsideTheFormatRangeAreRefused) {
    for (uint32_t code : {0xC7ABA7BBu, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0u, uint32_t(D3DFMT_A8R8G8B8)}) {
        SCOPED_TRACE(code);
        Bytes file = Dxt1Dds();
        d3dx::StoreLe32(&file[kDdsFourCc], code);
        d3dx::DecodedImage image;
        EXPECT_EQ(d3dx::DecodeDds(file.data(), file.size(), &image), D3DXERR_INVALIDDATA);
    }
    Bytes file = Dxt1Dds();
    d3dx::DecodedImage image;
    EXPECT_EQ(d3dx::DecodeDds(file.data(), file.size(), &image), S_OK);
}

// A true-colour TGA header, 32 bits a pixel, top row first, then body.
Bytes Tga(bool runLength, uint16_t width, uint16_t height, const Bytes& body) {
    ByteWriter w;
    w.U8(0);                     // no id
    w.U8(0);                     // no colour map
    w.U8(runLength ? 10 : 2);    // true colour
    w.Zeros(5 + 4);              // colour map fields, origin
    w.U16(width);
    w.U16(height);
    w.U8(32);
    w.U8(0x28);                  // top row first, 8 alpha bits
    w.Bytes(body);
    return w.Take();
}

TEST(D3dxCodecHostile, TgaHeadersClaimingMorePixelsThanTheBytesHoldAreRefused) {
    const Bytes repeat128 = {0xFF, 1, 2, 3, 4};  // one packet: 128 copies of one pixel
    struct Case {
        const char* what;
        Bytes file;
        HRESULT result;
    };
    const Case cases[] = {
        {"largest image, a few bytes", Tga(true, 16384, 1024, repeat128), D3DXERR_INVALIDDATA},
        {"raw, largest image, a few bytes", Tga(false, 16384, 1024, Bytes(20)), D3DXERR_INVALIDDATA},
        {"one repeat packet fills 128 pixels", Tga(true, 128, 1, repeat128), S_OK},
        {"one repeat packet, 129 pixels", Tga(true, 129, 1, repeat128), D3DXERR_INVALIDDATA},
        {"raw, exact bytes", Tga(false, 2, 2, Bytes(16, 7)), S_OK},
        {"raw, one byte short", Tga(false, 2, 2, Bytes(15, 7)), D3DXERR_INVALIDDATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d3dx::DecodedImage image;
        ASSERT_EQ(d3dx::DecodeTga(c.file.data(), c.file.size(), &image), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(image.levels[0].pixels.front(), c.file[18] == 0xFF ? 0x04030201u : 0x07070707u);
        }
    }
}

// A BI_RLE8 bitmap of width x height (bottom-up) with a palette of four
// colours (index i is 0x00i0i0i0 | 0xFF000000) and the given codes.
Bytes Rle8(int32_t width, int32_t height, const Bytes& codes) {
    ByteWriter w;
    w.U8('B'), w.U8('M'), w.U32(14 + 40 + 16 + uint32_t(codes.size())), w.U32(0), w.U32(14 + 40 + 16);
    w.U32(40), w.I32(width), w.I32(height), w.U16(1), w.U16(8), w.U32(1), w.U32(uint32_t(codes.size()));
    w.U32(0), w.U32(0), w.U32(4), w.U32(0);
    for (uint32_t i = 0; i < 4; ++i) w.U32(i * 0x101010u);
    w.Bytes(codes);
    return w.Take();
}

// The same as BI_RLE4, 4 bits an index.
Bytes Rle4(int32_t width, int32_t height, const Bytes& codes) {
    Bytes file = Rle8(width, height, codes);
    d3dx::StoreLe16(&file[28], 4);
    d3dx::StoreLe32(&file[30], 2);
    return file;
}

// Run-length codes that run past a row, jump past the picture or stop
// short: runs are clipped to their row, moves past the last row write
// nothing, and texels no code reaches keep index 0; data that ends before
// the end-of-bitmap code, or is too short for the rows, is refused.
TEST(D3dxCodecHostile, BitmapRunLengthCodesNeverWritePastThePicture) {
    struct Case {
        const char* name;
        Bytes file;
        HRESULT result;
        std::vector<uint32_t> pixels;  // top row first, when decoded
    };
    const uint32_t c0 = 0xFF000000u, c1 = 0xFF101010u, c2 = 0xFF202020u, c3 = 0xFF303030u;
    const Case cases[] = {
        {"a run past the row's end", Rle8(2, 2, {5, 1, 0, 0, 1, 2, 0, 1}), S_OK, {c2, c0, c1, c1}},
        {"a stretch past the row's end", Rle8(2, 2, {0, 3, 1, 2, 3, 0, 0, 0, 0, 1}), S_OK, {c0, c0, c1, c2}},
        {"a delta past the last row", Rle8(2, 2, {0, 2, 1, 200, 2, 3, 0, 1}), S_OK, {c0, c0, c0, c0}},
        {"a delta within the picture", Rle8(2, 2, {0, 2, 1, 1, 1, 3, 0, 1}), S_OK, {c0, c3, c0, c0}},
        {"an end of bitmap before the last row", Rle8(2, 2, {2, 1, 0, 1}), S_OK, {c0, c0, c1, c1}},
        {"no end of bitmap", Rle8(2, 2, {2, 1, 0, 0, 2, 2}), D3DXERR_INVALIDDATA, {}},
        {"a stretch longer than the data", Rle8(2, 1, {0, 9, 1, 2}), D3DXERR_INVALIDDATA, {}},
        {"a delta cut short", Rle8(2, 1, {0, 2, 1}), D3DXERR_INVALIDDATA, {}},
        {"an index past the palette", Rle8(2, 1, {2, 4, 0, 1}), D3DXERR_INVALIDDATA, {}},
        {"top-down rows", Rle8(2, -1, {2, 1, 0, 1}), D3DXERR_INVALIDDATA, {}},
        {"more rows than codes could end", Rle8(16384, 1024, {0, 1}), D3DXERR_INVALIDDATA, {}},
        // BI_RLE4: a long repeat alternates its byte's two indices.
        {"a 4-bit repeat of five", Rle4(5, 1, {5, 0x12, 0, 1}), S_OK, {c1, c2, c1, c2, c1}},
        {"a 4-bit stretch of three", Rle4(3, 1, {0, 3, 0x32, 0x10, 0, 1}), S_OK, {c3, c2, c1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d3dx::DecodedImage image;
        ASSERT_EQ(d3dx::DecodeBmp(c.file.data(), c.file.size(), &image), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(image.levels.at(0).pixels, c.pixels);
        }
    }
}

// Core (OS/2) headers: the palette runs from the header to the pixels, and
// must hold at least one entry; only palettes and 24-bit pixels exist.
TEST(D3dxCodecHostile, CoreHeaderBitmapsWithoutRoomForTheirPaletteAreRefused) {
    Bytes good = WriteBmpIndexed(BmpIndexed{2, 1, 8, BmpIndexedKind::Os2, {0x102030u, 0x405060u}, {1, 0}});
    d3dx::DecodedImage image;
    ASSERT_EQ(d3dx::DecodeBmp(good.data(), good.size(), &image), S_OK);
    EXPECT_EQ(image.levels.at(0).pixels, (std::vector<uint32_t>{0xFF405060u, 0xFF102030u}));
    const size_t pixelOffset = 10, bitCount = 14 + 10;
    Bytes noPalette = good;
    d3dx::StoreLe32(&noPalette[pixelOffset], 14 + 12);
    Bytes sixteenBits = good;
    d3dx::StoreLe16(&sixteenBits[bitCount], 16);
    Bytes pixelsPastEnd = good;
    d3dx::StoreLe32(&pixelsPastEnd[pixelOffset], 0xFFFFFFF0u);
    for (const Bytes& file : {noPalette, sixteenBits, pixelsPastEnd}) {
        d3dx::DecodedImage refused;
        EXPECT_EQ(d3dx::DecodeBmp(file.data(), file.size(), &refused), D3DXERR_INVALIDDATA);
    }
}

// A JPEG whose frame header claims the largest picture accepted, cut short
// in its scan: refused as soon as the data runs out.
TEST(D3dxCodecHostile, JpegClaimingALargePictureAndCutShortIsRefused) {
    Bytes file;
    ASSERT_EQ(d3dx::EncodeJpeg(d3dx::ArgbImage(16, 16, 0xFF336699u), 90, &file), S_OK);
    size_t frame = 0;
    for (size_t i = 0; i + 8 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            frame = i;
            break;
        }
    }
    ASSERT_NE(frame, 0u);
    // Height and width, big-endian, after the marker, length and precision.
    file[frame + 5] = 0x04;  // 1024 rows
    file[frame + 6] = 0x00;
    file[frame + 7] = 0x40;  // 16384 columns
    file[frame + 8] = 0x00;
    ASSERT_GT(file.size(), frame + 60);
    Bytes cut(file.begin(), file.begin() + ptrdiff_t(file.size() - 40));
    d3dx::DecodedImage image;
    EXPECT_EQ(d3dx::DecodeJpeg(cut.data(), cut.size(), &image), D3DXERR_INVALIDDATA);
    EXPECT_TRUE(image.levels.empty());
}

}  // namespace
