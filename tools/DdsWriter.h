// Writer of DDS files for image-loading fixtures, from the DDS_HEADER and
// DDS_PIXELFORMAT tables. Every field is written as given (flags, counts,
// masks), so tests can make the odd files other writers produce; the data
// bytes follow the header untouched.
#pragma once

#include <cstdint>
#include <vector>

namespace dds {

// DDS_HEADER flags.
constexpr uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000;
constexpr uint32_t kMipMapCount = 0x20000, kLinearSize = 0x80000, kDepth = 0x800000;
constexpr uint32_t kRequiredFlags = kCaps | kHeight | kWidth | kPixelFormat;
// DDS_PIXELFORMAT flags.
constexpr uint32_t kAlphaPixels = 0x1, kAlpha = 0x2, kFourCC = 0x4, kRgb = 0x40, kLuminance = 0x20000;
// dwCaps and dwCaps2.
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
constexpr uint32_t kCaps2CubeMap = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

struct PixelFormat {
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;
    uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
};

PixelFormat FourCC(const char code[4]);
PixelFormat Masks(uint32_t flags, uint32_t bitCount, uint32_t r, uint32_t g, uint32_t b, uint32_t a);

struct File {
    uint32_t flags = kRequiredFlags;
    uint32_t width = 0, height = 0;
    uint32_t pitchOrLinearSize = 0;
    uint32_t depth = 0;
    uint32_t mipMapCount = 0;
    PixelFormat format;
    uint32_t caps = kCapsTexture;
    uint32_t caps2 = 0;
    // Every surface's bytes, in file order.
    std::vector<uint8_t> data;
};

std::vector<uint8_t> Write(const File& file);

}  // namespace dds
