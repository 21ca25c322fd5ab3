/*
 * Copies a rectangle of a decoded 16-bit picture into a locked shell image that is either 16-bit
 * 565 or 32-bit, converting pixels by the picture's decode mask and the target format.
 * CopyPicturePixels clips the rectangle with ClipCopy. It then runs one of four row paths:
 * run-wise widening when the shell's 565 colours equal plain widening, a per-pixel table or 555
 * widening for other 32-bit copies, a 555-to-565 repack, or a straight byte copy. KColour565Table
 * asks the shell for all 65536 colours on first use and records whether they match Widen565. An
 * unsupported target format is returned to the caller, which can end the process through
 * EndForUnsupportedPictureFormat.
 */
#include "place/PicturePixelCopy.h"

#include <algorithm>
#include <cstring>

#include "JpegImage.h"
#include "KStringMap.h"
#include "shellcore/ShellServices.h"

namespace {

constexpr int kMessageText = 48;
constexpr int kMessageCaption = 44;
// A failure reported as success would let the host carry on without its
// pictures, so the process ends with a failing code.
constexpr UINT kUnsupportedFormatExitCode = 1;

// Same expansion as the shell's 565 conversion: each channel shifted to the
// top of its byte.
DWORD Color555To8888(uint16_t colour) {
    // Each 5-bit channel moves to the top of its byte and alpha is forced to 0xFF. For example
    // 0x7FFF gives 31 in every channel and so 0xFFF8F8F8; the low three bits of each byte stay
    // zero.
    const DWORD red = (colour >> 10) & 0x1F;
    const DWORD green = (colour >> 5) & 0x1F;
    const DWORD blue = colour & 0x1F;
    return 0xFF000000u | red << 19 | green << 11 | blue << 3;
}

DWORD Widen565(uint16_t colour) {
    // Red goes to bits 19 and up, the 6-bit green to bits 10 and up, and blue to bits 3 and up, so
    // 0xFFFF becomes 0xFFF8FCF8.
    return 0xFF000000u | DWORD(colour >> 11) << 19 | DWORD((colour >> 5) & 0x3F) << 10 | DWORD(colour & 0x1F) << 3;
}

// One row of 565 pixels widened to 32 bits, in runs of a fixed length the
// compiler can do at once.
void WidenRow565(const uint16_t* source, uint8_t* out, int count) {
    // Full runs of 16 pixels (64 bytes) go through a local buffer, and the tail loop takes the
    // remainder. With count 40, two runs cover 32 pixels and the tail does 8. memcpy is used
    // because the destination need not be aligned.
    constexpr int kRun = 16;
    int x = 0;
    for (; x + kRun <= count; x += kRun) {
        uint32_t run[kRun];
        for (int i = 0; i < kRun; ++i) run[i] = Widen565(source[x + i]);
        std::memcpy(out + size_t(x) * 4, run, sizeof run);
    }
    for (; x < count; ++x) {
        const DWORD colour = Widen565(source[x]);
        std::memcpy(out + size_t(x) * 4, &colour, 4);
    }
}

uint16_t Color555To565(uint16_t colour) {
    // Red and green move up one bit, so green's new sixth bit is zero and blue stays in place.
    // 0x7FFF becomes 0xF800 | 0x07C0 | 0x001F = 0xFFDF.
    return uint16_t((colour & 0x7C00) << 1 | (colour & 0x03E0) << 1 | (colour & 0x001F));
}

// The rectangle cut to the picture and to the image.
bool ClipCopy(PictureCopyRect& r, const QivImageContent& picture, const LockedImage& image) {
    // A negative source or destination start skips that many pixels on both sides and shrinks the
    // size. With sourceX -3, destX 0 and width 128, this gives sourceX 0, destX 3 and width 125.
    auto cutLeading = [&](int& source, int& dest, int& size) {
        const int skip = std::max({0, -source, -dest});
        source += skip;
        dest += skip;
        size -= skip;
    };
    cutLeading(r.sourceX, r.destX, r.width);
    cutLeading(r.sourceY, r.destY, r.height);
    // The trailing edge is then cut so the copy overruns neither the picture nor the image. A
    // width or height that ends at zero or below means there is nothing to copy.
    r.width = std::min({r.width, picture.nWidth - r.sourceX, image.width - r.destX});
    r.height = std::min({r.height, picture.nHeight - r.sourceY, image.height - r.destY});
    return r.width > 0 && r.height > 0;
}

}  // namespace

const uint32_t* KColour565Table::Get(KShellServices& shell) {
    // An empty table means it is not built yet. m_plain stays true only if every one of the 65536
    // shell colours equals Widen565.
    if (m_table.empty()) {
        m_table.resize(65536);
        m_plain = true;
        for (uint32_t c = 0; c < 65536; ++c) {
            m_table[c] = shell.Color565To8888(uint16_t(c));
            m_plain = m_plain && m_table[c] == Widen565(uint16_t(c));
        }
    }
    return m_table.data();
}

int DecodeMaskForPixelKind(int32_t kind) {
    if (kind == 1) return JPEG_MASK_555;
    if (kind == 2) return JPEG_MASK_565;
    // Any other kind gives -1, which matches neither mask, so the copy treats the picture as 565.
    return -1;
}

PictureCopyResult CopyPicturePixels(KShellServices& shell, KColour565Table& colours, D3DFORMAT format,
                                    const QivImageContent& picture, int decodeMask, const PictureCopyRect& rect,
                                    const LockedImage& image) {
    // Any other target is reported without touching the image.
    if (format != D3DFMT_R5G6B5 && format != D3DFMT_X8R8G8B8) return PictureCopyResult::UnsupportedFormat;
    const int pixelBytes = format == D3DFMT_R5G6B5 ? 2 : 4;
    PictureCopyRect r = rect;
    // A missing buffer, a pitch shorter than one row, or an empty clip still counts as Copied, so
    // the caller does not end the process.
    if (!image.bits || image.pitch < image.width * pixelBytes || !ClipCopy(r, picture, image))
        return PictureCopyResult::Copied;
    const bool fiveFiveFive = decodeMask == JPEG_MASK_555;
    // The table is used only for a 32-bit target fed from a 565 picture; a 555 picture widens
    // through Color555To8888 instead.
    const uint32_t* table = pixelBytes == 4 && !fiveFiveFive ? colours.Get(shell) : nullptr;
    const bool plain = table && colours.IsPlainWidening(shell);
    const uint16_t* source = picture.Pixels() + size_t(r.sourceY) * size_t(picture.nWidth) + size_t(r.sourceX);
    uint8_t* row = image.bits + size_t(r.destY) * size_t(image.pitch) + size_t(r.destX) * size_t(pixelBytes);
    for (int y = 0; y < r.height; ++y, source += picture.nWidth, row += image.pitch) {
        if (plain) {
            WidenRow565(source, row, r.width);
        } else if (pixelBytes == 4) {
            for (int x = 0; x < r.width; ++x) {
                const DWORD colour = table ? table[source[x]] : Color555To8888(source[x]);
                std::memcpy(row + size_t(x) * 4, &colour, 4);
            }
        } else if (fiveFiveFive) {
            for (int x = 0; x < r.width; ++x) {
                const uint16_t colour = Color555To565(source[x]);
                std::memcpy(row + size_t(x) * 2, &colour, 2);
            }
        } else {
            std::memcpy(row, source, size_t(r.width) * 2);
        }
    }
    return PictureCopyResult::Copied;
}

void EndForUnsupportedPictureFormat(bool immediate) {
    // TerminateProcess ends at once without the detach and exit handlers that ExitProcess runs;
    // both end with exit code 1.
    MessageBoxA(nullptr, g_cStringMap.GetString(kMessageText), g_cStringMap.GetString(kMessageCaption), 0);
    if (immediate)
        TerminateProcess(GetCurrentProcess(), kUnsupportedFormatExitCode);
    else
        ExitProcess(kUnsupportedFormatExitCode);
}
