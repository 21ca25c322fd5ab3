/*
 * Converts between primitive counts and vertex counts for each D3D primitive type, and gives the
 * draw-order positions of primitive i's vertices. TriangleCorners swaps the first two corners of
 * odd strip triangles, and ProvokingCorner follows that swap so that strip triangle i still takes
 * vertex i: for i = 1 the corners are 2, 1, 3 and corner 1 is vertex 1.
 */
#include "d3d9/raster/primitive/PrimitiveAssembly.h"

namespace raster {

uint64_t VerticesForPrimitives(uint32_t type, uint64_t count) {
    // Without this check, a strip or fan of zero primitives would claim two vertices and a line
    // strip one.
    if (count == 0) return 0;
    switch (type) {
        case D3DPT_POINTLIST: return count;
        case D3DPT_LINELIST: return 2 * count;
        case D3DPT_LINESTRIP: return count + 1;
        case D3DPT_TRIANGLELIST: return 3 * count;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return count + 2;
        default: return 0;
    }
}

uint64_t PrimitivesForVertices(uint32_t type, uint64_t vertices) {
    switch (type) {
        case D3DPT_POINTLIST: return vertices;
        case D3DPT_LINELIST: return vertices / 2;
        // The guards stop one vertex, or two for strips and fans, from wrapping the unsigned
        // subtraction to a huge count.
        case D3DPT_LINESTRIP: return vertices >= 2 ? vertices - 1 : 0;
        case D3DPT_TRIANGLELIST: return vertices / 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return vertices >= 3 ? vertices - 2 : 0;
        default: return 0;
    }
}

void TriangleCorners(uint32_t type, uint64_t i, uint64_t corners[3]) {
    switch (type) {
        case D3DPT_TRIANGLESTRIP:
            // Odd triangles swap their first two vertices to keep the winding.
            corners[0] = (i & 1) ? i + 1 : i;
            corners[1] = (i & 1) ? i : i + 1;
            corners[2] = i + 2;
            break;
        case D3DPT_TRIANGLEFAN:
            corners[0] = 0;
            corners[1] = i + 1;
            corners[2] = i + 2;
            break;
        // Triangle lists, and any other type, take three consecutive vertices: triangle 2 reads 6,
        // 7 and 8.
        default:
            corners[0] = 3 * i;
            corners[1] = 3 * i + 1;
            corners[2] = 3 * i + 2;
            break;
    }
}

void LineEnds(uint32_t type, uint64_t i, uint64_t ends[2]) {
    if (type == D3DPT_LINESTRIP) {
        ends[0] = i;
        ends[1] = i + 1;
    } else {
        ends[0] = 2 * i;
        ends[1] = 2 * i + 1;
    }
}

int ProvokingCorner(uint32_t type, uint64_t i) {
    if (type == D3DPT_TRIANGLESTRIP) return (i & 1) ? 1 : 0;  // vertex i of the strip
    if (type == D3DPT_TRIANGLEFAN) return 1;
    return 0;
}

}  // namespace raster
