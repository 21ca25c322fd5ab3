// Small targets, textures and vertex records for pipeline tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "d3d9/raster/spans/FastSpans.h"
#include "d3d9/raster/RasterPipeline.h"
#include "d3d9/raster/RasterTypes.h"

namespace rastertest {

using namespace raster;

// The field order must match the vertex format's layout exactly: DrawUp uses sizeof(Vertex) as the
// stride, so any added field would shift every vertex after the first.
struct ScreenVtx {  // FVF 0x144
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
struct PlainVtx {  // FVF 0x44
    float x, y, z, rhw;
    uint32_t color;
};
struct SceneVtx {  // FVF 0x142
    float x, y, z;
    uint32_t color;
    float u, v;
};
constexpr uint32_t kScreenFvf = 0x144, kPlainFvf = 0x44, kSceneFvf = 0x142;

// Owns the pixel bytes and a view that points into them; copying is deleted because a copy's
// view.bits would still point into the original's buffer.
struct Surface {
    std::vector<uint8_t> bytes;
    SurfaceView view;
    Surface(D3DFORMAT format, uint32_t width, uint32_t height, int bytesPerPixel, uint32_t fill = 0) {
        view.format = format;
        view.width = width;
        view.height = height;
        // Rows are packed with no padding, so pitch = width * bytesPerPixel; for example, 320
        // pixels at 4 bytes gives 1280.
        view.pitch = int32_t(width) * bytesPerPixel;
        bytes.assign(size_t(view.pitch) * height, 0);
        view.bits = bytes.data();
        // Only 4-byte surfaces are filled, with the word in host byte order; 2-byte surfaces stay
        // zero whatever fill is passed.
        if (bytesPerPixel == 4)
            for (size_t i = 0; i < size_t(width) * height; ++i) std::memcpy(&bytes[i * 4], &fill, 4);
    }
    Surface(const Surface&) = delete;
    // No bounds check: x and y must lie inside the surface, and At assumes 4-byte pixels while
    // At16 assumes 2-byte ones.
    uint32_t At(int x, int y) const {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + size_t(y) * size_t(view.pitch) + size_t(x) * 4, 4);
        return v;
    }
    uint16_t At16(int x, int y) const {
        uint16_t v = 0;
        std::memcpy(&v, bytes.data() + size_t(y) * size_t(view.pitch) + size_t(x) * 2, 2);
        return v;
    }
    void Set(int x, int y, uint32_t v) { std::memcpy(bytes.data() + size_t(y) * size_t(view.pitch) + size_t(x) * 4, &v, 4); }
};

// An A8R8G8B8 (or X8R8G8B8) target filled with one colour.
struct Target : Surface {
    explicit Target(uint32_t size = 16, uint32_t fill = 0xFF000000u, D3DFORMAT format = D3DFMT_A8R8G8B8)
        : Surface(format, size, size, 4, fill) {}
    // Pixels not equal to the fill colour, as a row-major mask string.
    std::vector<std::string> Mask(uint32_t background) const {
        // One string per row, so a failed comparison prints the coverage as a picture instead of a
        // list of pixel values.
        std::vector<std::string> rows;
        for (uint32_t y = 0; y < view.height; ++y) {
            std::string row;
            for (uint32_t x = 0; x < view.width; ++x) row += At(int(x), int(y)) == background ? '.' : '#';
            rows.push_back(row);
        }
        return rows;
    }
};

// A texture over caller-made texel bytes, level by level.
struct Texture {
    // Each level's bytes are owned here, and view.levels[i].bits points into levels[i].
    std::vector<std::vector<uint8_t>> levels;
    TextureView view;
    void AddLevel(D3DFORMAT format, uint32_t width, uint32_t height, int32_t pitch, std::vector<uint8_t> bytes) {
        levels.push_back(std::move(bytes));
        // Takes the next slot in view.levels and raises levelCount, so levels are added in order,
        // starting with level 0.
        SurfaceView& l = view.levels[view.levelCount++];
        l.format = format;
        l.width = width;
        l.height = height;
        l.pitch = pitch;
        // Every level's bits pointer is set again after each add, so each one points at the bytes
        // this Texture now owns.
        for (uint32_t i = 0; i < view.levelCount; ++i) view.levels[i].bits = levels[i].data();
    }
    // The texel words are copied as they are, so 0xAARRGGBB lands in memory in host byte order,
    // with a pitch of width * 4.
    static Texture Argb(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels,
                        D3DFORMAT format = D3DFMT_A8R8G8B8) {
        Texture t;
        t.AddArgbLevel(width, height, texels, format);
        return t;
    }
    void AddArgbLevel(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels,
                      D3DFORMAT format = D3DFMT_A8R8G8B8) {
        std::vector<uint8_t> bytes(texels.size() * 4);
        std::memcpy(bytes.data(), texels.data(), bytes.size());
        AddLevel(format, width, height, int32_t(width * 4), std::move(bytes));
    }
    // Sixteen-bit texels packed with a pitch of width * 2, for the 4-4-4-4, 5-6-5 and 1-5-5-5
    // formats.
    static Texture Words(D3DFORMAT format, uint32_t width, uint32_t height, const std::vector<uint16_t>& texels) {
        Texture t;
        std::vector<uint8_t> bytes(texels.size() * 2);
        std::memcpy(bytes.data(), texels.data(), bytes.size());
        t.AddLevel(format, width, height, int32_t(width * 2), std::move(bytes));
        return t;
    }
};

// Default states set up for 2D drawing: no depth, no lighting, no culling.
inline StateBlock States2D(uint32_t width = 16, uint32_t height = 16) {
    StateBlock s;
    SetDefaultStates(s);
    s.render[D3DRS_ZENABLE] = D3DZB_FALSE;
    s.render[D3DRS_LIGHTING] = 0;
    s.render[D3DRS_CULLMODE] = D3DCULL_NONE;
    s.viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
    return s;
}

template <class Vertex>
DrawResult DrawUp(const StateBlock& states, SurfaceView target, uint32_t fvf, uint32_t type, uint32_t count,
                  const std::vector<Vertex>& vertices, const TextureView* texture0 = nullptr,
                  SurfaceView depth = SurfaceView{}) {
    // count is the number of primitives, not vertices: a strip quad is 2 triangles from 4
    // vertices, and a list quad is 2 triangles from 6.
    DrawCommand d;
    d.primitiveType = type;
    d.primitiveCount = count;
    // One stream covering the whole vector, with a stride of sizeof(Vertex).
    d.streams[0] = StreamView{reinterpret_cast<const uint8_t*>(vertices.data()), vertices.size() * sizeof(Vertex),
                              uint32_t(sizeof(Vertex))};
    d.fvf = fvf;
    d.textures[0] = texture0;
    d.target = target;
    // An empty view by default, so nothing is depth-tested unless a depth surface is passed in.
    d.depth = depth;
    d.states = &states;
    return Draw(d);
}

// Screen quad as a strip: top-left, top-right, bottom-left, bottom-right.
inline std::vector<ScreenVtx> Quad(float x0, float y0, float x1, float y1, uint32_t color, float u0 = 0,
                                   float v0 = 0, float u1 = 1, float v1 = 1, float z = 0.0f) {
    // As a strip, these four vertices make the triangles (0, 1, 2) and (1, 2, 3), which share the
    // diagonal from top-right to bottom-left.
    return {{x0, y0, z, 1, color, u0, v0}, {x1, y0, z, 1, color, u1, v0}, {x0, y1, z, 1, color, u0, v1},
            {x1, y1, z, 1, color, u1, v1}};
}

// Puts the fast-path switch back as it was when a test that flips it ends.
struct BothPaths {
    // Reads the switch when the guard is constructed, so the guard has to be created before the
    // test changes the switch.
    bool restore = FastPathsEnabled();
    ~BothPaths() { SetFastPathsEnabled(restore); }
};

}  // namespace rastertest
