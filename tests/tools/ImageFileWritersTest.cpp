// The TGA, BMP and DDS fixture writers against the formats' header tables:
// fields at their documented offsets, pixels in the documented order.
#include <gtest/gtest.h>

#include <vector>

#include "BmpWriter.h"
#include "ByteFields.h"
#include "DdsWriter.h"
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

}  // namespace
}  // namespace image_file_writers_test
