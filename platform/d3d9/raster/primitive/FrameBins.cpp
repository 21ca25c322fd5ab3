#include "d3d9/raster/primitive/FrameBins.h"

#include <algorithm>

#include "d3d9/raster/CompiledDraw.h"
#include "d3d9/raster/primitive/PrimitiveAssembly.h"
#include "d3d9/raster/primitive/RasterWorkers.h"

namespace raster {

namespace {

// A vertex through the vertex stage and its share of assembly and binning
// costs about as much as this many pixels: deferred draws with fewer
// vertices than ThreadedPixels() / this are not worth waking the workers.
constexpr int64_t kPixelsPerVertex = 64;
// Deferred draws that follow each other share a job until it holds this
// many vertices.
constexpr uint64_t kRunVertices = 512;
// Noted memory past the sorted part before repeats are folded.
constexpr size_t kMemoryFoldAfter = 64;

}  // namespace

// The same memory is noted once per compiled state: repeats are folded
// whenever the list has doubled, so it stays about as long as the memory.
void FrameBins::Uses(const void* memory) {
    if (!memory) return;
    memory_.push_back(memory);
    if (memory_.size() >= 2 * memorySorted_ + kMemoryFoldAfter) SortMemory();
}

void FrameBins::SortMemory() const {
    std::sort(memory_.begin(), memory_.end());
    memory_.erase(std::unique(memory_.begin(), memory_.end()), memory_.end());
    memorySorted_ = memory_.size();
}

bool FrameBins::UsesMemory(const void* memory) const {
    if (memorySorted_ < memory_.size()) SortMemory();
    return std::binary_search(memory_.begin(), memory_.end(), memory);
}

size_t FrameBins::VertexCount() const {
    size_t count = size_t(deferredVertices_);
    for (size_t b = 0; b < used_; ++b) count += bins_[b]->VertexCount();
    return count;
}

size_t FrameBins::NewBins() {
    if (used_ == bins_.size()) bins_.push_back(std::make_unique<PrimitiveBins>());
    return used_++;
}

// The caller's primitives go after every draw kept before them.
PrimitiveBins& FrameBins::CallerBins() {
    if (!callerOpen_) {
        NewBins();
        callerOpen_ = true;
    }
    return *bins_[used_ - 1];
}

void FrameBins::Defer(const DrawCommand& draw, const CompiledDraw& compiled,
                      const void* const (&buffers)[kMaxStreams + 1]) {
    Deferred& kept = deferred_.emplace_back(Deferred{draw, &compiled, {}});
    std::copy(std::begin(buffers), std::end(buffers), std::begin(kept.buffers));
    const uint64_t vertices = VerticesForPrimitives(draw.primitiveType, draw.primitiveCount);
    deferredVertices_ += vertices;
    const bool joins = !callerOpen_ && !runs_.empty() && !runs_.back().assembled &&
                       runs_.back().bins == used_ - 1 && runs_.back().vertices < kRunVertices;
    if (!joins) runs_.push_back(Run{NewBins(), deferred_.size() - 1, deferred_.size() - 1, 0, false});
    runs_.back().end = deferred_.size();
    runs_.back().vertices += vertices;
    callerOpen_ = false;
    const size_t run = runs_.size() - 1;
    for (const void* buffer : buffers)
        if (buffer) readers_.push_back(Reader{buffer, run});
}

std::unique_ptr<VertexScratch> FrameBins::BorrowScratch() {
    {
        std::lock_guard lock(scratchLock_);
        if (!scratch_.empty()) {
            std::unique_ptr<VertexScratch> scratch = std::move(scratch_.back());
            scratch_.pop_back();
            return scratch;
        }
    }
    return std::make_unique<VertexScratch>();
}

void FrameBins::ReturnScratch(std::unique_ptr<VertexScratch> scratch) {
    std::lock_guard lock(scratchLock_);
    scratch_.push_back(std::move(scratch));
}

void FrameBins::Assemble(Run& run) {
    std::unique_ptr<VertexScratch> scratch = BorrowScratch();
    bins_[run.bins]->PrepareTriangles(true);
    for (size_t d = run.first; d < run.end; ++d)
        DrawKept(deferred_[d].command, *deferred_[d].compiled, *bins_[run.bins], scratch.get());
    run.assembled = true;
    ReturnScratch(std::move(scratch));
}

void FrameBins::AssembleDrawsReading(const void* buffer) {
    for (const Reader& reader : readers_) {
        if (reader.buffer != buffer) continue;
        Run& run = runs_[reader.run];
        if (run.assembled) continue;
        Assemble(run);
        deferredVertices_ -= run.vertices;
    }
    std::erase_if(readers_, [buffer](const Reader& reader) { return reader.buffer == buffer; });
}

void FrameBins::KeepClear(int32_t top, int32_t bottom, int64_t pixels, RowFill fill) {
    if (top >= bottom) return;
    clears_.push_back(KeptClear{top, bottom, std::move(fill)});
    clearPixels_ += pixels;
}

void FrameBins::Point(const RasterContext& ctx, const ScreenVertex& v) { CallerBins().Point(ctx, v); }

void FrameBins::Line(const RasterContext& ctx, const ScreenVertex& a, const ScreenVertex& b, bool includeLast) {
    CallerBins().Line(ctx, a, b, includeLast);
}

void FrameBins::Triangle(const RasterContext& ctx, const ScreenVertex& v0, const ScreenVertex& v1,
                         const ScreenVertex& v2) {
    CallerBins().Triangle(ctx, v0, v1, v2);
}

void FrameBins::TrianglePair(const RasterContext& ctx, const ScreenVertex* const a[3],
                             const ScreenVertex* const b[3]) {
    CallerBins().TrianglePair(ctx, a, b);
}

// Each deferred draw writes only its own bins, so the draws run side by
// side; what they make does not depend on the thread. The strips' run
// follows at once.
void FrameBins::AssembleDeferred() {
    if (deferredVertices_ == 0) return;
    const bool worthThreads = int64_t(deferredVertices_) * kPixelsPerVertex >= ThreadedPixels();
    RunBands(
        int(runs_.size()),
        [this](int job) {
            Run& run = runs_[size_t(job)];
            if (!run.assembled) Assemble(run);
        },
        worthThreads ? RasterThreads() : 1, NextRun::kSoon);
}

size_t FrameBins::StripCount() const {
    size_t strips = 0;
    for (const KeptClear& clear : clears_) strips = std::max(strips, size_t(clear.bottom + kStripRows - 1) / kStripRows);
    for (size_t b = 0; b < used_; ++b) strips = std::max(strips, bins_[b]->StripCount());
    return strips;
}

// Costliest first: the workers take strips in this order, so the long ones
// start early and the short ones fill the gaps at the end.
void FrameBins::OrderStripsByCost(size_t strips) {
    costs_.assign(strips, 0);
    for (size_t b = 0; b < used_; ++b)
        for (size_t s = 0; s < strips; ++s) costs_[s] += bins_[b]->StripCost(s);
    order_.resize(strips);
    for (size_t s = 0; s < strips; ++s) order_[s] = int(s);
    // Equal costs keep the strips' order (a stable sort would allocate).
    std::sort(order_.begin(), order_.end(), [this](int a, int b) {
        const int64_t ca = costs_[size_t(a)], cb = costs_[size_t(b)];
        return ca > cb || (ca == cb && a < b);
    });
}

void FrameBins::RasterizeStrips() {
    int64_t boxPixels = clearPixels_;
    for (size_t b = 0; b < used_; ++b) boxPixels += bins_[b]->BoxPixels();
    if (boxPixels == 0) return;
    const int threads = boxPixels >= ThreadedPixels() ? RasterThreads() : 1;
    const size_t strips = StripCount();
    order_.clear();
    if (threads > 1) OrderStripsByCost(strips);
    RunBands(
        int(strips),
        [&](int band) {
            const int strip = order_.empty() ? band : order_[size_t(band)];
            ClearStrip(strip);
            for (size_t b = 0; b < used_; ++b) bins_[b]->RasterizeStrip(strip);
        },
        threads);
}

void FrameBins::ClearStrip(int strip) const {
    const int32_t top = strip * kStripRows, bottom = top + kStripRows;
    for (const KeptClear& clear : clears_) {
        const int32_t from = std::max(clear.top, top), to = std::min(clear.bottom, bottom);
        if (from < to) clear.fill(from, to);
    }
}

void FrameBins::Rasterize() {
    AssembleDeferred();
    RasterizeStrips();
    Forget();
}

void FrameBins::Forget() {
    owners_.clear();
    memory_.clear();
    memorySorted_ = 0;
    for (size_t b = 0; b < used_; ++b) bins_[b]->Clear();
    used_ = 0;
    callerOpen_ = false;
    deferred_.clear();
    runs_.clear();
    clears_.clear();
    clearPixels_ = 0;
    deferredVertices_ = 0;
    readers_.clear();
}

void FrameBins::FrameEnded() {
    for (const std::unique_ptr<PrimitiveBins>& bins : bins_) bins->FrameEnded();
    std::lock_guard lock(scratchLock_);
    for (const std::unique_ptr<VertexScratch>& scratch : scratch_) scratch->FrameEnded();
}

}  // namespace raster
