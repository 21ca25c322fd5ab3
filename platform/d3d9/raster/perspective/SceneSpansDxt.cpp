// The scene spans of the block-compressed texture formats.
#include "d3d9/raster/perspective/SceneSpans.h"

namespace raster::fast {

// Returns the span built for DXT1, DXT3 or DXT5 with the given filter, mip, depth-test and
// depth-format choices; any other format yields nullptr.
SpanFn SceneSpanForDxt(D3DFORMAT format, bool linear, bool mip, bool depthTest, D3DFORMAT depth) {
    switch (format) {
        case D3DFMT_DXT1: return SceneFor<D3DFMT_DXT1>(linear, mip, depthTest, depth);
        case D3DFMT_DXT3: return SceneFor<D3DFMT_DXT3>(linear, mip, depthTest, depth);
        case D3DFMT_DXT5: return SceneFor<D3DFMT_DXT5>(linear, mip, depthTest, depth);
        default: return nullptr;
    }
}

}  // namespace raster::fast
