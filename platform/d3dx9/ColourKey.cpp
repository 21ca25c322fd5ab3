#include "ColourKey.h"

#include <array>

namespace d3dx {
namespace {

// Each channel's 8-bit values (blue, green, red, alpha) reduced to the
// nearest of the values the format's bits for it hold; 0 for a channel the
// format lacks, so it never tells texels apart.
class Precision {
public:
    explicit Precision(const ChannelBits& bits) {
        const int channelBits[4] = {bits.b, bits.g, bits.r, bits.a};
        for (int c = 0; c < 4; ++c) {
            uint32_t top = channelBits[c] ? (1u << channelBits[c]) - 1 : 0;
            for (uint32_t v = 0; v < 256; ++v) m_reduced[c][v] = uint8_t((v * top + 127) / 255);
        }
    }

    uint32_t Of(uint32_t argb) const {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) out |= uint32_t(m_reduced[c][(argb >> (8 * c)) & 0xFF]) << (8 * c);
        return out;
    }

private:
    std::array<std::array<uint8_t, 256>, 4> m_reduced{};
};

}  // namespace

void KeyOutTexels(ArgbImage* image, D3DCOLOR key, D3DFORMAT sourceFormat) {
    if (key == 0) return;
    Precision precision(BitsOf(sourceFormat));
    uint32_t wanted = precision.Of(key);
    for (uint32_t& p : image->pixels)
        if (precision.Of(p) == wanted) p = 0;
}

}  // namespace d3dx
