// What a draw folds from its states, target and textures before it reads a
// vertex: the pixel state, the vertex setup and the fast-path plan. The
// device keeps one between draws and compiles it again only when something
// it was folded from changes.
#pragma once

#include "d3d9/raster/spans/FastSpans.h"
#include "d3d9/raster/pixel/PixelState.h"
#include "d3d9/raster/primitive/PrimitiveSink.h"
#include "d3d9/raster/RasterPipeline.h"
#include "d3d9/raster/vertex/VertexProcessing.h"

namespace raster {

class VertexScratch;

struct CompiledDraw {
    DrawResult result = DrawResult::kInvalidTarget;  // kDrawn when draws may use it
    PixelState pixels;
    VertexSetup vertices;
    FastPathPlan fast;
};

// Folds the command's states, textures, target, vertex format and shader;
// its streams, indices and counts are not read. The texture views must
// outlive the compiled draw.
void CompileDraw(const DrawCommand& draw, CompiledDraw& out);

// Draws `draw` through states compiled from a command equal to it in all
// CompileDraw reads. The vertex setup is bound to this draw's streams.
// With a sink, the primitives go to it, with contexts pointing into
// `compiled`, instead of to the rasterizer. With `scratch`, the processed
// vertices are built in it: one draw at a time per scratch.
DrawResult DrawCompiled(const DrawCommand& draw, CompiledDraw& compiled, PrimitiveSink* sink = nullptr,
                        VertexScratch* scratch = nullptr);

// DrawCompiled into `sink` through a vertex setup of the draw's own, so
// that draws of one compiled state run on several threads at once. For
// fixed-function draws: a vertex program's run is shared.
DrawResult DrawKept(const DrawCommand& draw, const CompiledDraw& compiled, PrimitiveSink& sink,
                    VertexScratch* scratch = nullptr);

}  // namespace raster
