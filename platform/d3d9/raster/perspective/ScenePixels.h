// Small triangles of the scene span shaded as lists of pixels. A small
// triangle's rows hold three pixels or so: shaded row by row, most of the
// eight lanes stay empty and every row pays its own set-up. Its covered
// pixels are found by edge functions over its box instead, listed row after
// row, and shaded eight at a time whatever row each lies on. Coverage is
// the row rasterizer's exact integer test, and every value is the one the
// row span computes for the pixel, bit for bit: both paths draw the same
// frame.
#pragma once

#include <cstdint>

#include "d3d9/raster/rasterization/Interpolation.h"
#include "d3d9/raster/pixel/PixelState.h"

namespace raster::fast {

// A triangle whose box of pixels [left, left + width) x [top, top + height)
// is at most this wide; pixel (left + i, top + j) is covered when every edge
// k has across[k] * i + down[k] * j + start[k] > 0. The caller makes sure
// no edge's value leaves 32 bits anywhere in the box.
constexpr int32_t kListedWidth = 16;

struct ListedTriangle {
    int32_t left, top, width, height;
    int32_t across[3], down[3], start[3];
};

// The planes a listed triangle's pixels are worked out from, as the
// triangle's gradients hold them: a frame's strips keep these instead of
// setting the triangle up again in each strip it reaches.
struct ListedPlanes {
    Plane z, q;
    Plane colour[4];  // diffuse r, g, b, a
    Plane u, v;       // stage 0's texture coordinates
    bool constant[6];  // colour[0..3], u, v: the value c everywhere
    bool perspective;
};

inline ListedPlanes ListedPlanesOf(const Gradients& g) {
    ListedPlanes p;
    p.z = g.z;
    p.q = g.q;
    for (int c = 0; c < 4; ++c) {
        p.colour[c] = g.attr[kDiffuseR + c];
        p.constant[c] = IsConstant(g, kDiffuseR + c);
    }
    p.u = g.attr[kTexcoord0];
    p.v = g.attr[kTexcoord0 + 1];
    p.constant[4] = IsConstant(g, kTexcoord0);
    p.constant[5] = IsConstant(g, kTexcoord0 + 1);
    p.perspective = g.perspective;
    return p;
}

using ListedTriangleFn = void (*)(const PixelState& ps, const ListedPlanes& planes, const ListedTriangle& t);

// The list shading a planned draw allows, or null: the scene span's plain
// eight-pixel shading on one level, the depth untested, 24-bit or 16-bit.
ListedTriangleFn ScenePixelsFor(const PixelState& ps, bool mip);

#if defined(__x86_64__)
void ShadeListedTriangleAvx2(const PixelState& ps, const ListedPlanes& planes, const ListedTriangle& t);
#endif

}  // namespace raster::fast
