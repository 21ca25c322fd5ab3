// What the package's test hosts share: the start-up every host does, a
// failed check's message, and the shell's screenshot read back as pixels.
// Written against the installed headers only, as a host's own code would be.
#pragma once

#include <lumiva/IKDrawShell.h>
#include <lumiva/LumivaExports.h>
#include <lumiva/basrel/DataRoot.h>
#include <lumiva/basrel/HostGlobals.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host_support {

// Prints what failed (under the program's name) and passes the result on.
inline bool Expect(bool condition, const char* program, const char* what) {
    if (!condition) std::fprintf(stderr, "%s: %s\n", program, what);
    return condition;
}

// A 24-bit BMP as SaveScreenShot writes it, as 0xRRGGBB pixels top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline uint32_t Little32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline bool ReadBmp24(const std::string& path, Picture* out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || (bytes[28] | bytes[29] << 8) != 24) return false;
    const uint32_t offBits = Little32(bytes, 10);
    const int32_t width = int32_t(Little32(bytes, 18));
    const int32_t height = int32_t(Little32(bytes, 22));
    const bool bottomUp = height > 0;
    const int64_t rows = bottomUp ? height : -int64_t(height);
    if (width <= 0 || width > 16384 || rows <= 0 || rows > 16384) return false;
    const uint64_t rowBytes = (uint64_t(width) * 3 + 3) / 4 * 4;
    if (offBits + rowBytes * uint64_t(rows) > bytes.size()) return false;
    out->width = width;
    out->height = int(rows);
    out->pixels.assign(size_t(width) * size_t(rows), 0);
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* row = bytes.data() + offBits + uint64_t(bottomUp ? rows - 1 - y : y) * rowBytes;
        uint32_t* pixel = &out->pixels[size_t(y) * size_t(width)];
        for (int x = 0; x < width; ++x, row += 3) pixel[x] = uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0];
    }
    return true;
}

// A rectangle of pixels; right and bottom exclusive.
struct Box {
    int left, top, right, bottom;
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Pixels in the box that differ from `background` (0xRRGGBB).
inline int CountMarked(const Picture& picture, Box box, uint32_t background) {
    int marked = 0;
    for (int y = box.top; y < box.bottom && y < picture.height; ++y)
        for (int x = box.left; x < box.right && x < picture.width; ++x)
            if (picture.At(x, y) != background) ++marked;
    return marked;
}

// The start-up docs/writing-a-host.md teaches: the data root, the main window the
// shell's Create and the GDI fonts need, the shell and its 800 x 600 device.
// Null (with the reason printed) when a step fails; StopShell undoes it.
struct Started {
    HWND window = nullptr;
    IKDrawShell* shell = nullptr;
};

inline Started StartShell(const char* program, const std::string& dataFolder, int width, int height) {
    Started started;
    g_SetRootPath(dataFolder.c_str());
    started.window = CreateWindowExA(0, program, program, WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                     nullptr, nullptr, nullptr);
    if (!Expect(started.window != nullptr, program, "no main window")) return started;
    g_SetMainHWnd(started.window);
    started.shell = CreateLumivaShell4();
    if (!Expect(started.shell != nullptr, program, "CreateLumivaShell4 returned no shell")) return started;
    started.shell->SetLargeScreen(0);  // 800 x 600; 1 before Create for 1024 x 768
    if (!Expect(started.shell->Create(width, height, 0, 0, 0), program, "the shell's Create failed")) {
        started.shell->Release();
        started.shell = nullptr;
        return started;
    }
    ShowWindow(started.window, SW_SHOW);
    return started;
}

inline void StopShell(Started& started) {
    if (started.shell) started.shell->Release();
    if (started.window) DestroyWindow(started.window);
    started = Started{};
}

}  // namespace host_support
