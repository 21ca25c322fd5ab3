#include "Dither.h"

#include <algorithm>

#include "PixelFormat.h"
#include "d3dx9tex.h"

namespace d3dx {
namespace {

// Thresholds 0..15 spread so that every 2 x 2 and 4 x 4 area takes them evenly.
constexpr uint32_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// value (0..255) lies between the values of two neighbouring levels of a
// bits-wide channel, low <= value < high; it takes high where its place
// between them reaches 1 - (threshold + 0.5) / 16, else low. A level's own
// value lies at low and stays.
uint32_t DitherChannel(uint32_t value, int bits, uint32_t threshold) {
    uint32_t max = (1u << bits) - 1;
    uint32_t level = std::min(value * max / 255, max);
    while (level > 0 && WidenLevel(level, bits) > value) --level;
    while (level < max && WidenLevel(level + 1, bits) <= value) ++level;
    uint32_t low = WidenLevel(level, bits);
    if (level == max) return low;
    uint32_t high = WidenLevel(level + 1, bits);
    return 32 * (value - low) >= (31 - 2 * threshold) * (high - low) ? high : low;
}

}  // namespace

bool WantsDither(DWORD filter) { return filter == D3DX_DEFAULT || (filter & D3DX_FILTER_DITHER); }

void OrderedDither(ArgbImage* image, D3DFORMAT target, LONG left, LONG top) {
    if (IsBlockCompressed(target)) return;
    ChannelBits bits = BitsOf(target);
    const int channelBits[4] = {bits.b, bits.g, bits.r, bits.a};
    bool narrow = false;
    for (int b : channelBits) narrow |= b > 0 && b < 8;
    if (!narrow) return;
    for (UINT y = 0; y < image->height; ++y) {
        for (UINT x = 0; x < image->width; ++x) {
            uint32_t threshold = kBayer[uint32_t(top + LONG(y)) & 3][uint32_t(left + LONG(x)) & 3];
            uint32_t& p = image->At(x, y);
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                uint32_t value = (p >> (8 * c)) & 0xFF;
                int b = channelBits[c];
                out |= (b > 0 && b < 8 ? DitherChannel(value, b, threshold) : value) << (8 * c);
            }
            p = out;
        }
    }
}

}  // namespace d3dx
