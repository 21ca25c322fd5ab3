// A run of screen primitives kept in draw order and binned into strips of
// rows: each strip later runs the primitives that may reach it, clipped to
// its rows. A frame is a sequence of these (FrameBins.h).
#pragma once

#include <cstdint>
#include <vector>

#include "d3d9/raster/primitive/PrimitiveSink.h"
#include "d3d9/raster/StorageAge.h"

namespace raster {

class PrimitiveBins final : public PrimitiveSink {
public:
    static constexpr int kStripRows = 16;

    bool Empty() const { return primitives_.empty(); }
    // Vertices kept, three for each prepared triangle.
    size_t VertexCount() const { return vertices_.size() + 3 * prepared_.size(); }
    size_t StripCount() const { return strips_.size(); }
    // The kept primitives' clipped boxes, summed.
    int64_t BoxPixels() const { return boxPixels_; }
    // What strip `strip` will cost, roughly: 0 past the last strip.
    int64_t StripCost(size_t strip) const { return strip < stripCosts_.size() ? stripCosts_[strip] : 0; }

    // With `prepare`, triangles that a pixel list shades are set up as they
    // come, once, rather than in every strip they reach: for runs assembled
    // on the workers. Until Clear.
    void PrepareTriangles(bool prepare) { prepare_ = prepare; }

    // Rasterizes the primitives that reach `strip`, in order, clipped to its rows.
    void RasterizeStrip(int strip) const;
    // Forgets the primitives and keeps the storage for the next run: a
    // frame's bins are reused by the next frame's draws.
    void Clear();
    // At a frame's end, with the bins cleared: the storage goes back once
    // frames have needed far less of it for a while (StorageAge.h).
    void FrameEnded();

    void Point(const RasterContext& ctx, const ScreenVertex& v) override;
    void Line(const RasterContext& ctx, const ScreenVertex& a, const ScreenVertex& b, bool includeLast) override;
    void Triangle(const RasterContext& ctx, const ScreenVertex& v0, const ScreenVertex& v1,
                  const ScreenVertex& v2) override;
    void TrianglePair(const RasterContext& ctx, const ScreenVertex* const a[3], const ScreenVertex* const b[3]) override;

private:
    enum class Kind : uint8_t { kPoint, kLine, kLineWithLast, kTriangle, kPair, kPrepared };
    struct Primitive {
        Kind kind;
        uint32_t context;      // index into contexts_
        uint32_t firstVertex;  // index into vertices_; into prepared_ for kPrepared
    };
    // A share of each primitive's setup in a strip, in pixels.
    static constexpr int64_t kSetupCost = 64;
    // Storage never worth giving back.
    static constexpr size_t kSlackBytes = size_t(64) * 1024;

    size_t UsedBytes() const;
    size_t CapacityBytes() const;

    void Add(const RasterContext& ctx, Kind kind, const ScreenVertex* const* v, int n);
    void AddPrepared(const RasterContext& ctx, const PreparedTriangle& t);
    void AddToStrips(uint32_t number, int64_t first, int64_t last, int64_t columns, int64_t setupCost);
    // A triangle as PrepareTriangle found it: prepared, its corners, or nothing.
    void Keep(const RasterContext& ctx, Preparation preparation, const PreparedTriangle& t,
              const ScreenVertex* const v[3]);
    uint32_t ContextIndex(const RasterContext& ctx);

    std::vector<RasterContext> contexts_;
    std::vector<ScreenVertex> vertices_;
    std::vector<PreparedTriangle> prepared_;
    bool prepare_ = false;
    std::vector<Primitive> primitives_;
    std::vector<std::vector<uint32_t>> strips_;  // primitive numbers, in draw order
    // Pixels of the primitives' boxes in each strip, and their setup shares.
    std::vector<int64_t> stripCosts_;
    int64_t boxPixels_ = 0;
    StorageAge age_;  // in bytes
};

}  // namespace raster
