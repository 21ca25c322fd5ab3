// The TGA, BMP, PNG and DDS fixture writers against the formats' header tables:
// fields at their documented offsets, pixels in the documented order.
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "BmpWriter.h"
#include "ByteFields.h"
#include "DdsWriter.h"
#include "PngWriter.h"
#include "TgaWriter.h"

namespace image_file_writers_test {
namespace {

using tools_test::U16At;
using tools_test::U32At;

TEST(ImageFileWriters, TgaHeaderAndPixelOrder) {
    // 2 x 2, bottom-up, 32 bits declaring no alpha bits.
    std::vector<uint8_t> tga =
        WriteTga(TgaPicture{2, 2, 32, 0, false, {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10}});
    ASSERT_EQ(tga.size(), 18u + 16);
    EXPECT_EQ(tga[2], 2);  // uncompressed true colour
    EXPECT_EQ(U16At(tga, 12), 2);
    EXPECT_EQ(U16At(tga, 14), 2);
    EXPECT_EQ(tga[16], 32);
    EXPECT_EQ(tga[17], 0x00);                // no alpha bits, origin bottom left
    EXPECT_EQ(U32At(tga, 18), 0x090A0B0Cu);  // bottom row first, B G R A
    EXPECT_EQ(U32At(tga, 22), 0x0D0E0F10u);
    EXPECT_EQ(U32At(tga, 26), 0x01020304u);

    std::vector<uint8_t> tga16 = WriteTga(TgaPicture{1, 1, 16, 1, true, {0x80F80818u}});
    EXPECT_EQ(tga16[17], 0x21);  // one alpha bit, origin top left
    EXPECT_EQ(U16At(tga16, 18), 0x8000 | 31 << 10 | 1 << 5 | 3);
    EXPECT_THROW(WriteTga(TgaPicture{2, 1, 32, 8, true, {0}}), std::invalid_argument);
}

TEST(ImageFileWriters, BmpIsBottomUpRgbWithTheFourthByteKept) {
    std::vector<uint8_t> bmp = WriteBmp32(2, 2, {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10});
    ASSERT_EQ(bmp.size(), 14u + 40 + 16);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(U32At(bmp, 2), bmp.size());
    EXPECT_EQ(U32At(bmp, 10), 54u);  // pixels after both headers
    EXPECT_EQ(U32At(bmp, 14), 40u);
    EXPECT_EQ(U32At(bmp, 18), 2u);
    EXPECT_EQ(U32At(bmp, 22), 2u);  // positive height: bottom-up
    EXPECT_EQ(U16At(bmp, 26), 1);
    EXPECT_EQ(U16At(bmp, 28), 32);
    EXPECT_EQ(U32At(bmp, 30), 0u);  // BI_RGB
    EXPECT_EQ(U32At(bmp, 54), 0x090A0B0Cu);
    EXPECT_EQ(U32At(bmp, 58), 0x0D0E0F10u);
    EXPECT_EQ(U32At(bmp, 62), 0x01020304u);
}

TEST(ImageFileWriters, DdsFieldsAtTheirOffsets) {
    dds::File file;
    file.flags = dds::kRequiredFlags | dds::kDepth;
    file.width = 7, file.height = 3, file.depth = 2, file.mipMapCount = 5, file.pitchOrLinearSize = 28;
    file.format = dds::Masks(dds::kLuminance, 8, 0xFF, 0xFF, 0xFF, 0);
    file.caps2 = dds::kCaps2Volume;
    file.data = {0xAB, 0xCD};
    std::vector<uint8_t> out = dds::Write(file);
    ASSERT_EQ(out.size(), 128u + 2);
    EXPECT_EQ(U32At(out, 0), 0x20534444u);  // "DDS "
    EXPECT_EQ(U32At(out, 4), 124u);
    EXPECT_EQ(U32At(out, 8), 0x801007u);
    EXPECT_EQ(U32At(out, 12), 3u);
    EXPECT_EQ(U32At(out, 16), 7u);
    EXPECT_EQ(U32At(out, 20), 28u);
    EXPECT_EQ(U32At(out, 24), 2u);
    EXPECT_EQ(U32At(out, 28), 5u);
    EXPECT_EQ(U32At(out, 76), 32u);
    EXPECT_EQ(U32At(out, 80), 0x20000u);
    EXPECT_EQ(U32At(out, 88), 8u);
    EXPECT_EQ(U32At(out, 92), 0xFFu);
    EXPECT_EQ(U32At(out, 100), 0xFFu);
    EXPECT_EQ(U32At(out, 108), 0x1000u);
    EXPECT_EQ(U32At(out, 112), 0x200000u);
    EXPECT_EQ(out[128], 0xAB);
    dds::File compressed;
    compressed.format = dds::FourCC("DXT4");
    std::vector<uint8_t> dxt4 = dds::Write(compressed);
    EXPECT_EQ(U32At(dxt4, 80), 0x4u);
    EXPECT_EQ(U32At(dxt4, 84), 0x34545844u);
}

TEST(ImageFileWriters, BmpRunLengthCodesRepeatsStretchesAndRowEnds) {
    struct Case {
        const char* name;
        uint8_t bits;
        uint32_t width;
        std::vector<uint8_t> indices;  // top row first
        std::vector<uint8_t> codes;
    };
    const Case cases[] = {
        // A run of three, a lone index, then the end of the bitmap.
        {"RLE8 run and lone", 8, 4, {1, 1, 1, 2}, {3, 1, 1, 2, 0, 1}},
        // Three differing indices as an absolute stretch, padded to a word.
        {"RLE8 stretch", 8, 5, {1, 2, 3, 4, 4}, {0, 3, 1, 2, 3, 0, 2, 4, 0, 1}},
        // Two differing indices are too few for a stretch: two lone codes.
        {"RLE8 two lone", 8, 4, {1, 2, 3, 3}, {1, 1, 1, 2, 2, 3, 0, 1}},
        // RLE4 packs a stretch two to a byte and repeats a nibble pair.
        {"RLE4 stretch and run", 4, 5, {1, 2, 3, 4, 4}, {0, 3, 0x12, 0x30, 2, 0x44, 0, 1}},
        // Two rows: the bottom one first, an end of line between them.
        {"RLE8 two rows", 8, 2, {5, 5, 6, 6}, {2, 6, 0, 0, 2, 5, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t height = uint32_t(c.indices.size() / c.width);
        std::vector<uint32_t> palette(c.bits == 8 ? 7 : 5, 0x112233u);
        std::vector<uint8_t> bmp =
            WriteBmpIndexed(BmpIndexed{c.width, height, c.bits, BmpIndexedKind::RunLength, palette, c.indices});
        EXPECT_EQ(U16At(bmp, 28), c.bits);
        EXPECT_EQ(U32At(bmp, 30), c.bits == 8 ? 1u : 2u);  // BI_RLE8, BI_RLE4
        EXPECT_EQ(U32At(bmp, 46), palette.size());
        uint32_t pixelOffset = U32At(bmp, 10);
        EXPECT_EQ(pixelOffset, 14 + 40 + 4 * palette.size());
        EXPECT_EQ(U32At(bmp, 34), c.codes.size());
        EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + pixelOffset, bmp.end()), c.codes);
    }
}

TEST(ImageFileWriters, BmpCoreHeaderAnd24BitRows) {
    std::vector<uint8_t> os2 =
        WriteBmpIndexed(BmpIndexed{3, 1, 4, BmpIndexedKind::Os2, {0x102030u, 0x405060u}, {1, 0, 1}});
    EXPECT_EQ(U32At(os2, 10), 14u + 12 + 2 * 3);  // pixels right after a 3-byte-entry palette
    EXPECT_EQ(U32At(os2, 14), 12u);
    EXPECT_EQ(U16At(os2, 18), 3);  // 16-bit sides
    EXPECT_EQ(U16At(os2, 20), 1);
    EXPECT_EQ(U16At(os2, 22), 1);
    EXPECT_EQ(U16At(os2, 24), 4);
    EXPECT_EQ(std::vector<uint8_t>(os2.begin() + 26, os2.begin() + 32),
              (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x60, 0x50, 0x40}));  // blue, green, red
    EXPECT_EQ(U32At(os2, 32), 0x00001010u);  // indices 1, 0, 1 high nibble first, padded to 4 bytes
    EXPECT_EQ(os2.size(), 36u);

    std::vector<uint8_t> rgb = WriteBmp24(1, 2, {0x00010203u, 0x00040506u});
    EXPECT_EQ(U16At(rgb, 28), 24);
    ASSERT_EQ(rgb.size(), 54u + 2 * 4);      // 3-byte rows padded to 4
    EXPECT_EQ(U32At(rgb, 54), 0x00040506u);  // bottom row first
    EXPECT_EQ(U32At(rgb, 58), 0x00010203u);
}

TEST(ImageFileWriters, TgaColourMapHeaderAndRunLengthPackets) {
    TgaPicture picture{3, 1, 8, 0, true, {}, true, {0xFF102030u, 0x40405060u}, 7, 16, {7, 7, 8}};
    std::vector<uint8_t> tga = WriteTga(picture);
    EXPECT_EQ(tga[1], 1);  // a colour map
    EXPECT_EQ(tga[2], 9);  // run-length colour-mapped
    EXPECT_EQ(U16At(tga, 3), 7);
    EXPECT_EQ(U16At(tga, 5), 2);
    EXPECT_EQ(tga[7], 16);
    EXPECT_EQ(tga[16], 8);
    EXPECT_EQ(U16At(tga, 18), 0x8000 | 2 << 10 | 4 << 5 | 6);  // 16-bit entries: alpha >= 128 sets the top bit
    EXPECT_EQ(U16At(tga, 20), 8 << 10 | 10 << 5 | 12);
    EXPECT_EQ(std::vector<uint8_t>(tga.begin() + 22, tga.end()), (std::vector<uint8_t>{0x81, 7, 0x00, 8}));

    std::vector<uint8_t> fifteen = WriteTga(TgaPicture{1, 1, 15, 0, true, {0x00F80000u}});
    EXPECT_EQ(fifteen[16], 15);
    EXPECT_EQ(U16At(fifteen, 18), 31 << 10);  // no alpha bit
}

// libpng reads what the writer makes, sample for sample.
TEST(ImageFileWriters, PngReadsBackThroughLibpng) {
    struct Case {
        const char* name;
        PngPicture picture;
        std::vector<uint8_t> rgba;  // as libpng gives it, 8 bits a channel
    };
    std::vector<uint16_t> wide(70000 * 1, 0);  // more than one stored block
    const Case cases[] = {
        {"grey 2-bit", {3, 1, PngColour::Grey, 2, {0, 1, 3}, {}}, {0, 0, 0, 255, 85, 85, 85, 255, 255, 255, 255, 255}},
        {"grey and alpha", {1, 1, PngColour::GreyAlpha, 8, {9, 200}, {}}, {9, 9, 9, 200}},
        // libpng takes 16-bit samples as linear light: only the ends come back unchanged.
        {"16-bit", {1, 1, PngColour::Rgb, 16, {0x0000, 0xFFFF, 0xFFFF}, {}}, {0, 255, 255, 255}},
        {"palette", {2, 1, PngColour::Palette, 1, {1, 0}, {0xFF010203u, 0x40050607u}}, {5, 6, 7, 0x40, 1, 2, 3, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = WritePng(c.picture);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << image.message;
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) << image.message;
        EXPECT_EQ(rgba, c.rgba);
    }
    std::vector<uint8_t> big = WritePng(PngPicture{70000, 1, PngColour::Grey, 8, wide, {}});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, big.data(), big.size())) << image.message;
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image), 1);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(grey, std::vector<uint8_t>(70000, 0));
}

}  // namespace
}  // namespace image_file_writers_test
