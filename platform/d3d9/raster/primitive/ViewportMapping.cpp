/*
 * Turns a clip-space vertex into its screen form: a stored screen position is taken as is,
 * otherwise x, y and z are divided by w and, unless pretransformed, scaled into the viewport.
 * FinishVertex records which planes a vertex lies outside of and maps only vertices inside every
 * plane.
 */
#include "d3d9/raster/primitive/ViewportMapping.h"

#include <algorithm>

namespace raster {

ScreenVertex MapToScreen(const ScreenMapping& mapping, const ClipVertex& v) {
    ScreenVertex s;
    if (v.hasScreen) {
        s.x = v.screen[0];
        s.y = v.screen[1];
        s.z = v.screen[2];
        s.rhw = v.screen[3];
    } else {
        const double rhw = 1.0 / v.pos[3];
        s.rhw = rhw;
        if (mapping.pretransformed) {
            s.x = v.pos[0] * rhw;
            s.y = v.pos[1] * rhw;
            s.z = v.pos[2] * rhw;
        } else {
            const Viewport& vp = mapping.viewport;
            s.x = double(vp.x) + (v.pos[0] * rhw + 1.0) * double(vp.width) * 0.5;
            // Y flips: with vp.y 0 and height 480, a y/w of 1 lands at row 0 and -1 at row 480.
            s.y = double(vp.y) + (1.0 - v.pos[1] * rhw) * double(vp.height) * 0.5;
            s.z = double(vp.minZ) + v.pos[2] * rhw * double(vp.maxZ - vp.minZ);
        }
    }
    std::copy(v.attr, v.attr + kAttributeCount, s.attr);
    return s;
}

void FinishVertex(const ClipPlanes& planes, const ScreenMapping& mapping, PostVertex& v) {
    v.outside = OutsideMask(planes, v.clip);
    if (v.outside == 0) v.screen = MapToScreen(mapping, v.clip);
}

}  // namespace raster
