// A small host written against the installed package only, as
// docs/writing-a-host.md teaches: it opens its main window, creates the
// shell and the scene place, draws one frame with a line of text in a GDI
// font, and checks from the shell's screenshot that the text's box holds
// text pixels and the rest of the frame stays clear. It exits non-zero when
// anything on the way fails.
#include <lumiva/IKDrawShell.h>
#include <lumiva/IScenePlace.h>
#include <lumiva/TextHostRecords.h>

#include "HostSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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

using host_support::Box;
using host_support::Picture;
using host_support::ReadBmp24;

bool Expect(bool condition, const char* what) { return host_support::Expect(condition, "installed-host", what); }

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
    host_support::Started started = host_support::StartShell("installed-host", dataFolder, kWidth, kHeight);
    if (!started.shell) return 1;
    IKDrawShell* shell = started.shell;
    bool good = CheckScenePlace(shell);
    good = Expect(shell->CreateFont(kFont, 0, kFontId), "CreateFont failed") && good;
    if (good) {
        DrawFrame(shell);
        good = CheckFrame(shell, dataFolder);
    }
    shell->ReleaseFont(kFontId);
    host_support::StopShell(started);
    std::printf("installed-host: C++ standard %ld\n", long(__cplusplus));
    return good ? 0 : 1;
}
