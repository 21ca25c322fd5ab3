// A small host written against the installed package only, as
// docs/writing-a-host.md teaches: it opens its main window, creates the
// shell and the scene place, draws one frame with a line of text in a GDI
// font, and checks from the shell's screenshot that the text's box holds
// text pixels and the rest of the frame stays clear. It exits non-zero when
// anything on the way fails.
#include <lumiva/IKDrawShell.h>
#include <lumiva/IScenePlace.h>
#include <lumiva/LumivaExports.h>
#include <lumiva/TextHostRecords.h>
#include <lumiva/basrel/DataRoot.h>
#include <lumiva/basrel/HostGlobals.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Both ways of building a host (find_package and pkg-config) compile it as
// C++20; run.sh compares the standard each build reports.
static_assert(__cplusplus >= 202002L, "the package asks for C++20");

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr DWORD kBackground = 0xFF102030u;
constexpr DWORD kTextColour = 0xFFFFFFFFu;
// The font's id is also its glyph size in pixels.
constexpr int kFontId = 16;
constexpr const char* kFont = "@Sans,16,0,64,0";
constexpr const char* kText = "Lumiva host";
constexpr int kTextX = 24;
constexpr int kTextY = 32;
constexpr const char* kScreenshot = "installed-host.bmp";

bool Expect(bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "installed-host: %s\n", what);
    return condition;
}

// A 24-bit BMP as SaveScreenShot writes it, as 0xRRGGBB pixels top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

uint32_t Little32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

bool ReadBmp24(const std::string& path, Picture* out) {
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

struct Box {
    int left, top, right, bottom;  // right and bottom exclusive
};

// Pixels in the box that differ from the background, and of those the ones
// near the text's colour (glyph cores; edges blend into the background).
struct Count {
    int marked = 0;
    int bright = 0;
};

Count CountText(const Picture& picture, Box box) {
    Count count;
    for (int y = box.top; y < box.bottom && y < picture.height; ++y) {
        for (int x = box.left; x < box.right && x < picture.width; ++x) {
            const uint32_t pixel = picture.At(x, y);
            if (pixel == (kBackground & 0xFFFFFFu)) continue;
            ++count.marked;
            if ((pixel >> 16 & 0xFF) >= 0xC0 && (pixel >> 8 & 0xFF) >= 0xC0 && (pixel & 0xFF) >= 0xC0) ++count.bright;
        }
    }
    return count;
}

// One frame: cleared to the background, one line of text at a screen point.
void DrawFrame(IKDrawShell* shell) {
    shell->BeginFrame(0, kBackground, nullptr);
    shell->OutputText(kFontId, kText, int(std::strlen(kText)), kTextX, kTextY, kTextColour, 0, kScreenZ, 0);
    shell->EndFrame();
}

bool CheckFrame(IKDrawShell* shell, const std::string& dataFolder) {
    const int extent = shell->GetTextExtent(kFontId, kText, int(std::strlen(kText)), kWidth);
    std::printf("installed-host: \"%s\" is %d pixels wide at size %d\n", kText, extent, kFontId);
    if (!Expect(extent > kFontId && extent < kWidth - kTextX, "the text's width is not that of a 16-pixel line"))
        return false;
    // The screenshot is the presented frame within the window's client area.
    Picture shot;
    if (!Expect(shell->SaveScreenShot(kScreenshot, 0, 0), "SaveScreenShot failed") ||
        !Expect(ReadBmp24(dataFolder + "/" + kScreenshot, &shot), "the screenshot is not a 24-bit BMP") ||
        !Expect(shot.width == kWidth && shot.height == kHeight, "the screenshot is not 800 x 600"))
        return false;
    // The glyphs of one line sit within the font size's rows below the point
    // (a few rows more for descenders and the glyphs' dark outline).
    const Box text{kTextX, kTextY, kTextX + extent, kTextY + kFontId + 4};
    const Box margin{text.left - 4, text.top - 4, text.right + 4, text.bottom + 4};
    const Count inside = CountText(shot, text);
    const int stray = CountText(shot, Box{0, 0, kWidth, kHeight}).marked - CountText(shot, margin).marked;
    const int area = (text.right - text.left) * (text.bottom - text.top);
    std::printf("installed-host: %d of %d pixels in the text's box are text (%d bright), %d elsewhere\n",
                inside.marked, area, inside.bright, stray);
    return Expect(shot.At(kWidth - 1, 0) == (kBackground & 0xFFFFFFu), "the frame was not cleared") &&
           Expect(inside.marked * 10 >= area, "the text's box holds no line of text") &&
           Expect((area - inside.marked) * 4 >= area, "the text's box is filled, not written") &&
           Expect(inside.bright * 10 >= inside.marked, "the text is not drawn in its colour") &&
           Expect(stray == 0, "text was drawn outside its box");
}

// The place comes after the shell and goes before it.
bool CheckScenePlace(IKDrawShell* shell) {
    auto* place = static_cast<IScenePlace*>(CreateScenePlaceC());
    if (!Expect(place && place->GetShell() == shell && place->GetMapId() == -1,
                "the scene place is not reached through its interface") ||
        !Expect(place->Init(nullptr), "the scene place's Init failed"))
        return false;
    place->Release();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!Expect(argc == 2, "usage: installed-host DATA_FOLDER")) return 2;
    const std::string dataFolder = argv[1];
    g_SetRootPath(dataFolder.c_str());
    // The shell's Create and the GDI fonts need the main window.
    HWND window = CreateWindowExA(0, "InstalledHost", "Installed host", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!Expect(window != nullptr, "no main window")) return 1;
    g_SetMainHWnd(window);

    IKDrawShell* shell = CreateLumivaShell4();
    if (!Expect(shell != nullptr, "CreateLumivaShell4 returned no shell")) return 1;
    shell->SetLargeScreen(0);  // 800 x 600; 1 before Create for 1024 x 768
    if (!Expect(shell->Create(kWidth, kHeight, 0, 0, 0), "the shell's Create failed")) {
        shell->Release();
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    bool good = CheckScenePlace(shell);
    good = Expect(shell->CreateFont(kFont, 0, kFontId), "CreateFont failed") && good;
    if (good) {
        DrawFrame(shell);
        good = CheckFrame(shell, dataFolder);
    }
    shell->ReleaseFont(kFontId);
    shell->Release();
    DestroyWindow(window);
    std::printf("installed-host: C++ standard %ld\n", long(__cplusplus));
    return good ? 0 : 1;
}
