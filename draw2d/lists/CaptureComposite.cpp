/*
 * Composites a picture record's JPEG onto a captured Direct3D 9 surface.
 * CompositePictureOntoSurface locks the picture and the surface, then CompositePixels clips the
 * record's rectangle to both and copies each pixel through ReadPixel8888 and WriteComposited.
 * Source pixels that IsNearBlack accepts darken the target pixel by half instead of replacing it.
 * Only 32-bit and the listed 16-bit formats are handled; any other format on either side writes
 * nothing.
 */
#include "draw2d/lists/CaptureComposite.h"

#include <algorithm>

#include "draw2d/lists/PictureRecordView.h"
#include "draw2d/lists/RecordPicture.h"
#include "shellcore/ShellServices.h"
#include "textures/KJpgImage.h"

namespace {

// Zero marks a format this file cannot read or write; CompositePixels checks for it before
// touching any pixel.
int BytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: return 4;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4: return 2;
        default: return 0;
    }
}

// Widened the way the shell's 565 conversion does, without replicating the
// top bits, so a 565 picture round-trips into a 565 target unchanged.
uint8_t Widen(uint32_t value, int bits) { return uint8_t(value << (8 - bits)); }

uint32_t Pack8888(uint8_t r, uint8_t g, uint8_t b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

// Byte address of pixel (x, y): rows are pitch bytes apart, which may exceed width times pixel
// size.
uint8_t* PixelAt(const KPixelArea& area, int x, int y) {
    return area.bits + size_t(y) * size_t(area.pitch) + size_t(x) * size_t(BytesPerPixel(area.format));
}

// Truncates each 8-bit channel to 565, or to 555 with the top bit set otherwise; e.g. red 0xFF
// becomes 31.
uint16_t Encode16(uint32_t colour, D3DFORMAT format) {
    const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    if (format == D3DFMT_R5G6B5) return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    return uint16_t(0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
}

// Shifts every channel right at once; the mask clears each channel's top bit so no low bit spills
// into the channel below. The 555 form keeps bit 15.
uint16_t Halve16(uint16_t pixel, D3DFORMAT format) {
    if (format == D3DFMT_R5G6B5) return uint16_t((pixel >> 1) & 0x7BEF);
    return uint16_t((pixel & 0x8000) | ((pixel >> 1) & 0x3DEF));
}

// Near-black source pixels halve what is already there, every other colour overwrites it.
void WriteComposited(KPixelArea* target, int x, int y, uint32_t colour) {
    uint8_t* at = PixelAt(*target, x, y);
    const bool dark = IsNearBlack(colour);
    if (BytesPerPixel(target->format) == 4) {
        auto* pixel = reinterpret_cast<uint32_t*>(at);
        *pixel = dark ? ((*pixel >> 1) & 0x007F7F7Fu) : colour;
        return;
    }
    auto* pixel = reinterpret_cast<uint16_t*>(at);
    *pixel = dark ? Halve16(*pixel, target->format) : Encode16(colour, target->format);
}

}  // namespace

// Widens every format to opaque X8R8G8B8. A 4-bit channel times 17 spans 0..255 (15 becomes 255).
// Unknown formats return false and leave colour as it was.
bool ReadPixel8888(const KPixelArea& area, int x, int y, uint32_t* colour) {
    const uint8_t* at = PixelAt(area, x, y);
    uint32_t p = 0;
    switch (area.format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: *colour = 0xFF000000u | *reinterpret_cast<const uint32_t*>(at); return true;
        case D3DFMT_R5G6B5:
            p = *reinterpret_cast<const uint16_t*>(at);
            *colour = Pack8888(Widen(p >> 11 & 0x1F, 5), Widen(p >> 5 & 0x3F, 6), Widen(p & 0x1F, 5));
            return true;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            p = *reinterpret_cast<const uint16_t*>(at);
            *colour = Pack8888(Widen(p >> 10 & 0x1F, 5), Widen(p >> 5 & 0x1F, 5), Widen(p & 0x1F, 5));
            return true;
        case D3DFMT_A4R4G4B4:
            p = *reinterpret_cast<const uint16_t*>(at);
            *colour = Pack8888(uint8_t((p >> 8 & 0xF) * 17), uint8_t((p >> 4 & 0xF) * 17), uint8_t((p & 0xF) * 17));
            return true;
        default: return false;
    }
}

// Every channel must be below 21: 0x141414 counts, 0x151515 does not.
bool IsNearBlack(uint32_t colour) {
    return ((colour >> 16) & 0xFF) < 21 && ((colour >> 8) & 0xFF) < 21 && (colour & 0xFF) < 21;
}

// Returns the number of target pixels written. 64-bit arithmetic keeps the offset sums from
// overflowing.
int CompositePixels(const KPixelArea& picture, const RECT& source, KPixelArea* target, int x, int y) {
    if (!picture.bits || !target->bits || BytesPerPixel(picture.format) == 0 || BytesPerPixel(target->format) == 0)
        return 0;
    // Clip the source to the picture, then the shifted rectangle to the target.
    int64_t left = std::max<int64_t>(source.left, 0), top = std::max<int64_t>(source.top, 0);
    int64_t right = std::min<int64_t>(source.right, picture.width);
    int64_t bottom = std::min<int64_t>(source.bottom, picture.height);
    int64_t dx = int64_t(x) + (left - source.left), dy = int64_t(y) + (top - source.top);
    // Example: x = -3 with source.left = 2 gives left = 5 and dx = 0, dropping the three columns
    // that would land left of the target.
    if (dx < 0) left -= dx, dx = 0;
    if (dy < 0) top -= dy, dy = 0;
    // If dx is past the target's edge, right falls below left and the loop writes nothing.
    right = std::min<int64_t>(right, left + (target->width - dx));
    bottom = std::min<int64_t>(bottom, top + (target->height - dy));
    int written = 0;
    for (int64_t row = top; row < bottom; ++row) {
        for (int64_t column = left; column < right; ++column) {
            uint32_t colour = 0;
            ReadPixel8888(picture, int(column), int(row), &colour);
            WriteComposited(target, int(dx + column - left), int(dy + row - top), colour);
            ++written;
        }
    }
    return written;
}

// The record's first two IntA values place the rectangle on the surface.
void CompositePictureOntoSurface(KShellServices& shell, void* record, IDirect3DSurface9* captured) {
    if (record == nullptr || shell.DeviceLost()) return;
    KPictureRecordView view(static_cast<uint8_t*>(record));
    KJpgImage* picture = FetchRecordJpeg(shell, view);
    if (picture == nullptr) return;
    void* bits = nullptr;
    int pitch = 0;
    // From here the picture stays locked until the end, whether or not the surface could be
    // locked.
    if (!picture->LockPixels(&bits, &pitch)) return;
    KPixelArea source{static_cast<uint8_t*>(bits), pitch, picture->GetWidth(), picture->GetHeight(),
                      picture->GetFormat()};
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (captured && SUCCEEDED(captured->GetDesc(&desc)) &&
        SUCCEEDED(captured->LockRect(&locked, nullptr, D3DLOCK_NOSYSLOCK))) {
        KPixelArea target{static_cast<uint8_t*>(locked.pBits), locked.Pitch, int(desc.Width), int(desc.Height),
                          desc.Format};
        const RECT rect{view.Rect(0), view.Rect(1), view.Rect(2), view.Rect(3)};
        CompositePixels(source, rect, &target, view.IntA(0), view.IntA(1));
        captured->UnlockRect();
    }
    picture->UnlockPixels();
}
