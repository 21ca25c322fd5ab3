// A frame's draws kept for the workers. A flush runs in two steps: first
// the deferred draws' vertex stage and primitive assembly, a run of
// consecutive draws a job, each run into its own bins; then every strip of
// rows fills its rows of the kept clears and runs the primitives of all the
// frame's bins that reach it, in draw order, strips side by side. A strip's
// pixels see the same writes in the same order whatever thread runs it and
// however many there are, so the frame is the same for any thread count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "d3d9/raster/primitive/PrimitiveBins.h"
#include "d3d9/raster/RasterTypes.h"
#include "d3d9/raster/vertex/VertexStore.h"

namespace raster {

struct CompiledDraw;

class FrameBins final : public PrimitiveSink {
public:
    static constexpr int kStripRows = PrimitiveBins::kStripRows;

    // Keeps `owner` (what the next primitives' contexts and deferred draws
    // point into) alive until the frame is rasterized.
    void Keep(std::shared_ptr<const void> owner) { owners_.push_back(std::move(owner)); }
    // Memory the kept draws read or write (targets, texture levels, vertex
    // and index buffers): a flush is due before anyone else touches it.
    void Uses(const void* memory);
    bool UsesMemory(const void* memory) const;
    // Vertices kept, those the deferred draws will make included: the
    // device flushes a frame that grows past a bound.
    size_t VertexCount() const;

    // Keeps a draw whose vertices are processed and primitives assembled on
    // the workers at the flush. Everything `draw` points into (states,
    // streams, indices) and `compiled` must stay as they are until then.
    // `buffers`: the memory of the buffers the draw reads, null where none.
    void Defer(const DrawCommand& draw, const CompiledDraw& compiled, const void* const (&buffers)[kMaxStreams + 1]);

    // Fills rows [top, bottom) of a clear's targets, whichever thread calls it.
    using RowFill = std::function<void(int32_t top, int32_t bottom)>;
    // Keeps a clear of `pixels` in rows [top, bottom): each strip fills its
    // own rows of it before its primitives, so a clear kept before any
    // primitive lands before them all. The clear then wakes no worker of its
    // own, and a strip's rows are in its thread's caches when its draws come.
    void KeepClear(int32_t top, int32_t bottom, int64_t pixels, RowFill fill);
    bool HasClears() const { return !clears_.empty(); }

    // Runs, on the caller, the vertex stage of the deferred draws that read
    // `buffer`, so that it may change: their primitives keep their place.
    void AssembleDrawsReading(const void* buffer);

    // Rasterizes every kept primitive on the workers and forgets them.
    void Rasterize();
    // At a frame's end, with nothing kept: storage that frames have long
    // needed far less of goes back (StorageAge.h); the rest stays for the
    // next frame.
    void FrameEnded();

    // Primitives processed by the caller, kept after those deferred before.
    void Point(const RasterContext& ctx, const ScreenVertex& v) override;
    void Line(const RasterContext& ctx, const ScreenVertex& a, const ScreenVertex& b, bool includeLast) override;
    void Triangle(const RasterContext& ctx, const ScreenVertex& v0, const ScreenVertex& v1,
                  const ScreenVertex& v2) override;
    void TrianglePair(const RasterContext& ctx, const ScreenVertex* const a[3], const ScreenVertex* const b[3]) override;

private:
    struct Deferred {
        DrawCommand command;
        const CompiledDraw* compiled;
        const void* buffers[kMaxStreams + 1];  // the streams' and the indices', null where none
    };
    // Consecutive deferred draws assembled by one job into one set of bins,
    // in order: small draws share the cost of a job and of their bins.
    struct Run {
        size_t bins;         // index into bins_
        size_t first, end;   // [first, end) of deferred_
        uint64_t vertices;   // what the draws will make, about
        bool assembled;
    };

    PrimitiveBins& CallerBins();
    size_t NewBins();
    void AssembleDeferred();
    void Assemble(Run& run);
    void RasterizeStrips();
    void ClearStrip(int strip) const;
    size_t StripCount() const;
    // Into order_.
    void OrderStripsByCost(size_t strips);
    void SortMemory() const;
    void Forget();
    // A scratch for one job's draws at a time: as many exist as jobs ever
    // ran at once.
    std::unique_ptr<VertexScratch> BorrowScratch();
    void ReturnScratch(std::unique_ptr<VertexScratch> scratch);

    std::vector<std::shared_ptr<const void>> owners_;
    // Sorted and without repeats up to memorySorted_; UsesMemory sorts the rest in.
    mutable std::vector<const void*> memory_;
    mutable size_t memorySorted_ = 0;
    // [0, used_) hold this frame's primitives in draw order; the rest are
    // storage kept for the next frames.
    std::vector<std::unique_ptr<PrimitiveBins>> bins_;
    size_t used_ = 0;
    bool callerOpen_ = false;  // the last used bins take the caller's primitives
    std::vector<Deferred> deferred_;
    std::vector<Run> runs_;
    struct KeptClear {
        int32_t top, bottom;
        RowFill fill;
    };
    std::vector<KeptClear> clears_;
    int64_t clearPixels_ = 0;
    uint64_t deferredVertices_ = 0;
    // Each buffer and a run that reads it, in the runs' order; a run's
    // entries go when it is assembled.
    struct Reader {
        const void* buffer;
        size_t run;
    };
    std::vector<Reader> readers_;
    // A flush's strip costs and the order they give, kept for the next.
    std::vector<int64_t> costs_;
    std::vector<int> order_;
    std::mutex scratchLock_;
    std::vector<std::unique_ptr<VertexScratch>> scratch_;  // guarded by scratchLock_
};

}  // namespace raster
