// JPEG pictures decoded through the host library to 16-bit pixels.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "JpegImage.h"
#include "JpegWriter.h"
#include "PictureTestSupport.h"

namespace basrel_pictures_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The colour rules, written out apart from the library's.
uint16_t Expect565(int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }
// Worked example for grey level 37: the 565 rule gives 4<<11 | 9<<5 | 4 = 8484, and the 555 rule
// gives 4<<10 | 4<<5 | 4 = 4228. Both only drop low bits, with no rounding.
uint16_t Expect555(int r, int g, int b) { return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); }

// libjpeg's own RGB output of a sound file, with its default settings.
Bytes ReferenceRgb(const Bytes& jpeg, int* width, int* height) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    // With libjpeg's standard error manager, a fatal error ends the process, so only files libjpeg
    // decodes cleanly may come here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    // Forces three bytes per pixel, which the buffer size below assumes.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *width = int(info.output_width);
    *height = int(info.output_height);
    Bytes rgb(size_t(*width) * *height * 3);
    while (info.output_scanline < info.output_height) {
        // Rows are read one at a time straight into their place, at output_scanline times width
        // times three bytes.
        JSAMPROW row = &rgb[size_t(info.output_scanline) * *width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rgb;
}

// A colourful picture: a gradient with a few flat patches.
Bytes ColourPixels(int width, int height) {
    Bytes rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red rises with x and blue with y. Green is 200 on every third diagonal and 40
            // elsewhere, so neighbouring pixels differ sharply. For width 37, x = 36 gives red
            // 36*255/37 = 248.
            rgb.push_back(uint8_t(x * 255 / width));
            rgb.push_back(uint8_t((x + y) % 3 == 0 ? 200 : 40));
            rgb.push_back(uint8_t(y * 255 / height));
        }
    }
    return rgb;
}

// Grey 8 x 8 blocks of one level each survive quality 100 exactly.
const uint8_t kGreyLevels[] = {0, 37, 128, 255, 91, 200};
Bytes GreyBlocks() {
    Bytes grey;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) grey.push_back(kGreyLevels[(y / 8) * 3 + x / 8]);
    return grey;
}

class JpegImageTest : public PictureTest {
protected:
    QivImageContent* Decode(const Bytes& jpeg, int mask) {
        WriteHostFile("pics/p.jpg", jpeg);
        // Written as pics/p.jpg but asked for as \PICS\P.JPG, so the test relies on the library
        // finding it despite backslashes and upper case. The log lines checked later carry this
        // name.
        return get_jpg_image("\\PICS\\P.JPG", mask);
    }
};

TEST_F(JpegImageTest, GreyLevelsDecodeExactlyForBothMasks) {
    JpegOptions options;
    options.quality = 100;
    options.colour = JpegColour::Grey;
    Bytes jpeg = EncodeJpeg(GreyBlocks(), 24, 16, options);
    struct Case {
        int mask;
        uint16_t (*rule)(int, int, int);
    };
    // The mask chooses the expected rule: 65535 and -1 follow 565, and 32767 follows 555.
    for (Case c : {Case{65535, Expect565}, Case{32767, Expect555}, Case{-1, Expect565}}) {
        QivImageContent* image = Decode(jpeg, c.mask);
        ASSERT_NE(image, nullptr) << c.mask;
        ASSERT_EQ(image->nWidth, 24);
        ASSERT_EQ(image->nHeight, 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                int level = kGreyLevels[(y / 8) * 3 + x / 8];
                ASSERT_EQ(image->Pixels()[y * 24 + x], c.rule(level, level, level))
                    << "mask " << c.mask << " at " << x << "," << y;
            }
        }
        release_image(image);
    }
    // A sound file decodes with no log line.
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(JpegImageTest, ColourPicturesMatchLibjpegOutputByTheRule) {
    for (bool progressive : {false, true}) {
        JpegOptions options;
        options.quality = 80;
        options.progressive = progressive;
        Bytes jpeg = EncodeJpeg(ColourPixels(37, 21), 37, 21, options);
        int width = 0, height = 0;
        Bytes rgb = ReferenceRgb(jpeg, &width, &height);
        // Both masks are checked against the same libjpeg output, so any difference lies in the
        // conversion alone.
        for (int mask : {65535, 32767}) {
            QivImageContent* image = Decode(jpeg, mask);
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(image->nWidth, width);
            ASSERT_EQ(image->nHeight, height);
            for (int i = 0; i < width * height; ++i) {
                const uint8_t* p = &rgb[size_t(i) * 3];
                uint16_t want = mask == 65535 ? Expect565(p[0], p[1], p[2]) : Expect555(p[0], p[1], p[2]);
                ASSERT_EQ(image->Pixels()[i], want)
                    << "pixel " << i << " mask " << mask << " progressive " << progressive;
            }
            release_image(image);
        }
    }
}

TEST_F(JpegImageTest, FlatColoursStayTheirColour) {
    JpegOptions options;
    options.quality = 100;
    Bytes red;
    for (int i = 0; i < 16 * 16; ++i) red.insert(red.end(), {255, 0, 0});
    QivImageContent* image = Decode(EncodeJpeg(red, 16, 16, options), 65535);
    ASSERT_NE(image, nullptr);
    // Red 255 would be 31 in the top five bits. One step of slack on each field allows for JPEG
    // rounding even at quality 100.
    for (int i = 0; i < 256; ++i) {
        uint16_t p = image->Pixels()[i];
        EXPECT_GE(p >> 11, 30) << i;
        EXPECT_LE((p >> 5) & 63, 1) << i;
        EXPECT_LE(p & 31, 1) << i;
    }
    release_image(image);
}

// Offset of the start-of-frame marker's height field.
size_t FrameSizeField(const Bytes& jpeg) {
    // The search starts past the two-byte start-of-image marker and stops while nine more bytes
    // still fit after i.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 5;
    ADD_FAILURE() << "no start-of-frame marker";
    return 0;
}

Bytes WithSize(Bytes jpeg, int width, int height) {
    size_t at = FrameSizeField(jpeg);
    // Height then width, each big-endian in two bytes: a width of 16385 is written as 0x40 then
    // 0x01.
    jpeg[at] = uint8_t(height >> 8);
    jpeg[at + 1] = uint8_t(height);
    jpeg[at + 2] = uint8_t(width >> 8);
    jpeg[at + 3] = uint8_t(width);
    return jpeg;
}

struct BadJpeg {
    const char* what;
    Bytes bytes;
    const char* reason;  // part of the log line
};
// Lets gtest print a case by its description instead of its bytes.
void PrintTo(const BadJpeg& bad, std::ostream* out) { *out << bad.what; }

Bytes SoundJpeg(bool progressive) {
    JpegOptions options;
    options.progressive = progressive;
    return EncodeJpeg(ColourPixels(64, 48), 64, 48, options);
}

Bytes CorruptMarkerAfterHeader(Bytes b) {
    // Turn the start-of-scan marker into an undefined one.
    for (size_t i = 2; i + 1 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == 0xDA) {
            b[i + 1] = 0x02;
            // Only the first start-of-scan marker found is changed.
            break;
        }
    }
    return b;
}

Bytes FlipScanBytes(Bytes b) {
    // Garbage in the middle of the entropy-coded data, markers included.
    for (size_t i = b.size() / 2; i < b.size() / 2 + 40; ++i) b[i] = uint8_t(i % 2 ? 0xFF : 0xD3);
    return b;
}

class JpegMalformedTest : public JpegImageTest, public ::testing::WithParamInterface<BadJpeg> {};

TEST_P(JpegMalformedTest, IsRefusedWithOneLogLine) {
    // Each bad file must give null and exactly one log line. The reason is matched as a substring,
    // so any part of the logged message will do.
    EXPECT_EQ(Decode(GetParam().bytes, 65535), nullptr);
    std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("P.JPG"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(GetParam().reason), std::string::npos) << log[0];
}

INSTANTIATE_TEST_SUITE_P(
    Jpegs, JpegMalformedTest,
    ::testing::Values(
        BadJpeg{"empty file", {}, "empty file"}, BadJpeg{"not a JPEG", {'h', 'e', 'l', 'l', 'o'}, "Not a JPEG"},
        BadJpeg{"cut after the markers", Cut(SoundJpeg(false), 2), "Premature end"},
        BadJpeg{"baseline cut in half", Cut(SoundJpeg(false), SoundJpeg(false).size() / 2), "Premature end"},
        BadJpeg{"progressive cut in half", Cut(SoundJpeg(true), SoundJpeg(true).size() / 2), "Premature end"},
        BadJpeg{"end marker missing", Cut(SoundJpeg(false), SoundJpeg(false).size() - 2), "Premature end"},
        BadJpeg{"corrupt scan marker", CorruptMarkerAfterHeader(SoundJpeg(false)), "marker"},
        BadJpeg{"garbage in the scan", FlipScanBytes(SoundJpeg(false)), "Corrupt JPEG data"},
        BadJpeg{"CMYK",
                [] {
                    JpegOptions options;
                    options.colour = JpegColour::Cmyk;
                    return EncodeJpeg(Bytes(8 * 8 * 4, 100), 8, 8, options);
                }(),
                "CMYK"},
        BadJpeg{"zero width", WithSize(SoundJpeg(false), 0, 48), "Empty JPEG image"},
        BadJpeg{"side over the cap", WithSize(SoundJpeg(false), 16385, 1), "cap"},
        BadJpeg{"pixels over the cap", WithSize(SoundJpeg(false), 4097, 4097), "cap"}),
    [](const ::testing::TestParamInfo<BadJpeg>& info) {
        std::string name;
        // Characters that are not letters or digits become underscores for gtest's test name, so
        // "side over the cap" becomes side_over_the_cap.
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(uint8_t(*c)) ? *c : '_';
        return name;
    });

// Stray bytes ahead of a marker only make libjpeg warn, and it skips them:
// such a file decodes as libjpeg decodes it, with no log line, whether the
// bytes sit between header segments or after the scan.
TEST_F(JpegImageTest, StrayBytesBeforeAMarkerDecodeAsLibjpegDecodesThem) {
    const Bytes sound = SoundJpeg(false);
    const Bytes stray = {0x00, 0x12, 0x34, 0xAB};
    Bytes beforeFrame = sound;
    // FrameSizeField minus 5 is the frame marker's 0xFF, so the stray bytes go just ahead of the
    // frame header.
    beforeFrame.insert(beforeFrame.begin() + std::ptrdiff_t(FrameSizeField(sound) - 5), stray.begin(), stray.end());
    Bytes beforeEnd = sound;
    // Just ahead of the last two bytes, the end marker that the "end marker missing" case cuts
    // off.
    beforeEnd.insert(beforeEnd.end() - 2, stray.begin(), stray.end());
    for (const Bytes* file : {&beforeFrame, &beforeEnd}) {
        int width = 0, height = 0;
        // The reference is libjpeg's own decoding of the altered file, not of the sound one.
        const Bytes rgb = ReferenceRgb(*file, &width, &height);
        QivImageContent* image = Decode(*file, 65535);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->nWidth, width);
        ASSERT_EQ(image->nHeight, height);
        const uint16_t* pixels = image->Pixels();
        for (size_t i = 0; i < size_t(width) * height; ++i)
            ASSERT_EQ(pixels[i], Expect565(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2])) << i;
        release_image(image);
        EXPECT_TRUE(TakeLog().empty());
    }
    // The same bytes where they cost pixels still refuse the file.
    Bytes inScan = beforeEnd;
    // Trace: beforeEnd is the sound file plus 4 bytes. Removing 2 + 4 + 64 leaves the sound file
    // without its end marker and its last 64 bytes, so the stray bytes now stand in for scan data,
    // with the end marker after them.
    inScan.resize(inScan.size() - 2 - stray.size() - 64);
    inScan.insert(inScan.end(), stray.begin(), stray.end());
    inScan.insert(inScan.end(), {0xFF, 0xD9});
    EXPECT_EQ(Decode(inScan, 65535), nullptr);
    EXPECT_EQ(TakeLog().size(), 1u);
}

TEST_F(JpegImageTest, MissingFileOrNameIsRefusedWithOneLogLine) {
    // A name that finds no file and a null name each give exactly one log line and no picture.
    EXPECT_EQ(get_jpg_image("nowhere.jpg", 65535), nullptr);
    EXPECT_EQ(TakeLog().size(), 1u);
    EXPECT_EQ(get_jpg_image(nullptr, 65535), nullptr);
    EXPECT_EQ(TakeLog().size(), 1u);
    // The test expects release_image to accept null.
    release_image(nullptr);
}

TEST_F(JpegImageTest, PicturesAtTheCapDecode) {
    JpegOptions options;
    options.colour = JpegColour::Grey;
    // A grey picture exactly JPEG_MAX_SIDE wide and 2 high, one byte per pixel, must still decode.
    QivImageContent* image = Decode(EncodeJpeg(Bytes(JPEG_MAX_SIDE * 2, 128), JPEG_MAX_SIDE, 2, options), 65535);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->nWidth, JPEG_MAX_SIDE);
    release_image(image);
}

}  // namespace
}  // namespace basrel_pictures_test
