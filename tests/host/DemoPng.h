// The demo's PNG frames read back as ARGB words.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace demo_png {

struct Png {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb;
    uint32_t At(uint32_t x, uint32_t y) const { return argb[size_t(y) * width + x]; }
};

inline Png ReadPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png png;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
    image.format = PNG_FORMAT_BGRA;  // little-endian words read as ARGB
    png.argb.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, png.argb.data(), 0, nullptr)) return {};
    png.width = image.width;
    png.height = image.height;
    return png;
}

}  // namespace demo_png
