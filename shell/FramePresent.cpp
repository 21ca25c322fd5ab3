// The frame's present: whole, around the window's exclusion rectangle, or
// in the four bands around the rectangle of slot 0.
#include "shellcore/D3DShell.h"
#include "shell/FrameState.h"
#include "shell/KDrawShell.h"

namespace {

// Presents each rectangle as both source and destination, one Present call per rectangle; a count
// of 0 presents nothing.
void PresentRects(IDirect3DDevice9* device, const RECT* rects, int count) {
    for (int i = 0; i < count; ++i) device->Present(&rects[i], &rects[i], nullptr, nullptr);
}

// Reads g_PresentBandsRect as left, top, right, bottom. It builds a full-width band above the
// rectangle, bands left and right of it between its top and bottom, and a full-width band below
// it. It returns 4 even when a band is empty: rect {100, 50, 700, 550} on 800x600 gives
// {0,0,800,50}, {0,50,100,550}, {700,50,800,550} and {0,550,800,600}.
int BandRects(RECT rects[4]) {
    const int32_t* r = g_PresentBandsRect;
    rects[0] = RECT{0, 0, g_ScreenWidth, r[1]};
    rects[1] = RECT{0, r[1], r[0], r[3]};
    rects[2] = RECT{r[2], r[1], g_ScreenWidth, r[3]};
    rects[3] = RECT{0, r[3], g_ScreenWidth, g_ScreenHeight};
    return 4;
}

}  // namespace

// Offsets the area by the client origin, then adds only the strips the area leaves uncovered:
// full-height left and right strips, and top and bottom strips as wide as the area. It returns 0
// if GetClientRect fails. Client {0,0,800,600} with X=100, Y=0, Width=600, Height=600 gives
// {0,0,100,600} and {700,0,800,600}, count 2.
int GetBorderRects(HWND window, const D3DVIEWPORT9& area, RECT rects[4]) {
    RECT client{};
    if (!GetClientRect(window, &client)) return 0;
    const LONG left = client.left + static_cast<LONG>(area.X);
    const LONG top = client.top + static_cast<LONG>(area.Y);
    const LONG right = left + static_cast<LONG>(area.Width);
    const LONG bottom = top + static_cast<LONG>(area.Height);
    int count = 0;
    if (left > client.left) rects[count++] = RECT{client.left, client.top, left, client.bottom};
    if (top > client.top) rects[count++] = RECT{left, client.top, right, top};
    if (bottom < client.bottom) rects[count++] = RECT{left, bottom, right, client.bottom};
    if (right < client.right) rects[count++] = RECT{right, client.top, client.right, client.bottom};
    return count;
}

void PresentFrame(KDrawShell& shell) {
    IDirect3DDevice9* device = shell.GetDevice();
    RECT rects[4];
    // The exclusion takes priority over the band mode; with neither set, the whole back buffer is
    // presented.
    if (shell.presentExclusion.enabled) {
        const int32_t* r = shell.presentExclusion.rect;
        D3DVIEWPORT9 area{};
        // The exclusion's right and bottom become a width and a height by subtracting its left and
        // top.
        area.X = static_cast<DWORD>(r[0]);
        area.Y = static_cast<DWORD>(r[1]);
        area.Width = static_cast<DWORD>(r[2] - r[0]);
        area.Height = static_cast<DWORD>(r[3] - r[1]);
        PresentRects(device, rects, GetBorderRects(g_MainWindow, area, rects));
    } else if (g_PresentBandsOn) {
        PresentRects(device, rects, BandRects(rects));
    } else {
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
}
