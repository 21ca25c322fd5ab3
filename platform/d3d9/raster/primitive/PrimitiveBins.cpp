/*
 * Keeps screen primitives in draw order in flat arrays: contexts, copied vertices and prepared
 * triangles. Each 16-row strip records the numbers of the primitives whose widened box reaches it,
 * plus an estimated cost. RasterizeStrip replays one strip's list and narrows each primitive's
 * bounds to that strip's rows. Consecutive primitives with equal contexts share one stored copy.
 * Clear keeps the storage for the next run, and FrameEnded lets StorageAge decide when to drop the
 * storage by replacing the object.
 */
#include "d3d9/raster/primitive/PrimitiveBins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace raster {

namespace {

// A false mismatch only stores one more context, so a bytewise compare of the bounds is enough
// here.
bool SameContext(const RasterContext& a, const RasterContext& b) {
    return a.pixels == b.pixels && a.fast == b.fast && a.attributeMask == b.attributeMask &&
           std::memcmp(&a.bounds, &b.bounds, sizeof a.bounds) == 0;
}

// The lines [first, last] of [lowest, end) that a primitive from `low` to
// `high` may write: widened by one on each side for the fill and point
// rules. Positions that are not finite may reach anywhere.
void Reach(double low, double high, int32_t lowest, int32_t end, int64_t& first, int64_t& last) {
    // For example, low 10.3, high 20.7 and lines [0, 100) give first = floor(10.3) - 1 = 9 and
    // last = ceil(20.7) + 1 = 22.
    first = lowest;
    last = int64_t(end) - 1;
    if (!std::isfinite(low) || !std::isfinite(high)) return;
    // The clamp is done in double before the int64_t cast, so huge finite coordinates never
    // overflow the conversion.
    first = std::max<int64_t>(first, int64_t(std::max(std::floor(low) - 1.0, double(first))));
    last = std::min<int64_t>(last, int64_t(std::min(std::ceil(high) + 1.0, double(last))));
}

}  // namespace

uint32_t PrimitiveBins::ContextIndex(const RasterContext& ctx) {
    // Only the last stored context is compared, so a context that returns after a different one is
    // stored again.
    if (contexts_.empty() || !SameContext(contexts_.back(), ctx)) contexts_.push_back(ctx);
    return uint32_t(contexts_.size() - 1);
}

// A primitive goes to the strips of the rows it may reach.
void PrimitiveBins::Add(const RasterContext& ctx, Kind kind, const ScreenVertex* const* v, int n) {
    // Primitives with empty bounds are dropped before any storage or cost is added.
    if (ctx.bounds.top >= ctx.bounds.bottom || ctx.bounds.left >= ctx.bounds.right) return;
    double top = v[0]->y, bottom = v[0]->y, left = v[0]->x, right = v[0]->x;
    for (int i = 1; i < n; ++i) {
        top = std::min(top, v[i]->y);
        bottom = std::max(bottom, v[i]->y);
        left = std::min(left, v[i]->x);
        right = std::max(right, v[i]->x);
    }
    int64_t first, last, firstColumn, lastColumn;
    Reach(top, bottom, ctx.bounds.top, ctx.bounds.bottom, first, last);
    // A primitive wholly above or below the bounds is dropped. One wholly beside them is still
    // binned by its rows, but with zero columns.
    if (first > last) return;
    Reach(left, right, ctx.bounds.left, ctx.bounds.right, firstColumn, lastColumn);
    const int64_t columns = std::max<int64_t>(0, lastColumn - firstColumn + 1);
    boxPixels_ += (last - first + 1) * columns;
    const uint32_t number = uint32_t(primitives_.size());
    // firstVertex marks where this primitive's n vertex copies start, so the bins keep no pointers
    // to the caller's vertices.
    primitives_.push_back(Primitive{kind, ContextIndex(ctx), uint32_t(vertices_.size())});
    for (int i = 0; i < n; ++i) vertices_.push_back(*v[i]);
    AddToStrips(number, first, last, columns, kSetupCost);
}

// A prepared triangle reaches exactly its box's rows, and is set up already.
void PrimitiveBins::AddPrepared(const RasterContext& ctx, const PreparedTriangle& t) {
    const uint32_t number = uint32_t(primitives_.size());
    // For prepared triangles, firstVertex indexes prepared_ instead of vertices_.
    primitives_.push_back(Primitive{Kind::kPrepared, ContextIndex(ctx), uint32_t(prepared_.size())});
    prepared_.push_back(t);
    boxPixels_ += int64_t(t.box.height) * t.box.width;
    // Setup is charged at a quarter because it is already done. The box is used as given, with no
    // Reach widening: top 30 and height 5 cover rows 30 to 34, which fall in strips 1 and 2.
    AddToStrips(number, t.box.top, int64_t(t.box.top) + t.box.height - 1, t.box.width, kSetupCost / 4);
}

void PrimitiveBins::AddToStrips(uint32_t number, int64_t first, int64_t last, int64_t columns, int64_t setupCost) {
    // strips_ and stripCosts_ grow together to cover the last strip reached, so StripCost can
    // index both.
    const size_t lastStrip = size_t(last / kStripRows);
    if (strips_.size() <= lastStrip) {
        strips_.resize(lastStrip + 1);
        stripCosts_.resize(lastStrip + 1, 0);
    }
    for (size_t s = size_t(first / kStripRows); s <= lastStrip; ++s) {
        strips_[s].push_back(number);
        const int64_t top = std::max<int64_t>(first, int64_t(s) * kStripRows);
        const int64_t bottom = std::min<int64_t>(last + 1, int64_t(s + 1) * kStripRows);
        // Each strip is charged the setup plus its own share of rows times columns. First 10, last
        // 40 and 8 columns give 64 + 6*8, then 64 + 16*8, then 64 + 9*8.
        stripCosts_[s] += setupCost + (bottom - top) * columns;
    }
}

void PrimitiveBins::Keep(const RasterContext& ctx, Preparation preparation, const PreparedTriangle& t,
                         const ScreenVertex* const v[3]) {
    switch (preparation) {
        // kNothing means PrepareTriangle found nothing to draw, so no storage or cost is added.
        case Preparation::kNothing: return;
        case Preparation::kPrepared: return AddPrepared(ctx, t);
        // When a triangle could not be prepared, its three corners are kept like any other
        // triangle.
        case Preparation::kUnprepared: return Add(ctx, Kind::kTriangle, v, 3);
    }
}

void PrimitiveBins::Point(const RasterContext& ctx, const ScreenVertex& v) {
    const ScreenVertex* p[1] = {&v};
    Add(ctx, Kind::kPoint, p, 1);
}

void PrimitiveBins::Line(const RasterContext& ctx, const ScreenVertex& a, const ScreenVertex& b, bool includeLast) {
    const ScreenVertex* p[2] = {&a, &b};
    Add(ctx, includeLast ? Kind::kLineWithLast : Kind::kLine, p, 2);
}

void PrimitiveBins::Triangle(const RasterContext& ctx, const ScreenVertex& v0, const ScreenVertex& v1,
                         const ScreenVertex& v2) {
    const ScreenVertex* p[3] = {&v0, &v1, &v2};
    if (prepare_) {
        PreparedTriangle t;
        // The triangle is set up once here, not in every strip it reaches.
        return Keep(ctx, PrepareTriangle(ctx, v0, v1, v2, t), t, p);
    }
    Add(ctx, Kind::kTriangle, p, 3);
}

// With a half prepared, the halves are kept one after the other: each pixel
// sees the first's write before the second's, as the pair would draw them.
// A pair that takes the row spans keeps its shared rows.
void PrimitiveBins::TrianglePair(const RasterContext& ctx, const ScreenVertex* const a[3],
                             const ScreenVertex* const b[3]) {
    if (prepare_) {
        PreparedTriangle first, second;
        const Preparation forFirst = PrepareTriangle(ctx, *a[0], *a[1], *a[2], first);
        const Preparation forSecond = PrepareTriangle(ctx, *b[0], *b[1], *b[2], second);
        if (forFirst == Preparation::kPrepared || forSecond == Preparation::kPrepared) {
            Keep(ctx, forFirst, first, a);
            Keep(ctx, forSecond, second, b);
            return;
        }
    }
    // When neither half was prepared, the pair stays one six-vertex primitive for
    // RasterizeTrianglePair.
    const ScreenVertex* p[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
    Add(ctx, Kind::kPair, p, 6);
}

void PrimitiveBins::RasterizeStrip(int strip) const {
    // Strips past the last one reached hold no primitives.
    if (size_t(strip) >= strips_.size()) return;
    const int32_t top = strip * kStripRows, bottom = top + kStripRows;
    for (const uint32_t number : strips_[size_t(strip)]) {
        const Primitive& p = primitives_[number];
        // The context is copied so that narrowing it leaves the stored one intact for the other
        // strips.
        RasterContext ctx = contexts_[p.context];
        // Each row is drawn only by its own strip, even though a primitive is listed in every
        // strip it reaches.
        ctx.bounds.top = std::max(ctx.bounds.top, top);
        ctx.bounds.bottom = std::min(ctx.bounds.bottom, bottom);
        if (p.kind == Kind::kPrepared) {
            RasterizePrepared(ctx, prepared_[p.firstVertex]);
            continue;
        }
        const ScreenVertex* v = &vertices_[p.firstVertex];
        switch (p.kind) {
            case Kind::kPoint: RasterizePoint(ctx, v[0]); break;
            case Kind::kLine: RasterizeLine(ctx, v[0], v[1], false); break;
            case Kind::kLineWithLast: RasterizeLine(ctx, v[0], v[1], true); break;
            case Kind::kTriangle: RasterizeTriangle(ctx, v[0], v[1], v[2]); break;
            case Kind::kPrepared: break;
            case Kind::kPair: {
                const ScreenVertex* a[3] = {&v[0], &v[1], &v[2]};
                const ScreenVertex* b[3] = {&v[3], &v[4], &v[5]};
                RasterizeTrianglePair(ctx, a, b);
                break;
            }
        }
    }
}

size_t PrimitiveBins::UsedBytes() const {
    // Only the flat arrays are counted; strips_ and stripCosts_ are left out.
    return contexts_.size() * sizeof(RasterContext) + vertices_.size() * sizeof(ScreenVertex) +
           prepared_.size() * sizeof(PreparedTriangle) + primitives_.size() * sizeof(Primitive);
}

size_t PrimitiveBins::CapacityBytes() const {
    return contexts_.capacity() * sizeof(RasterContext) + vertices_.capacity() * sizeof(ScreenVertex) +
           prepared_.capacity() * sizeof(PreparedTriangle) + primitives_.capacity() * sizeof(Primitive);
}

void PrimitiveBins::FrameEnded() {
    age_.Needed(UsedBytes());
    // Assigning a fresh object releases every vector, the strip lists included, and resets age_
    // too.
    if (age_.FrameEnded(CapacityBytes(), kSlackBytes)) *this = PrimitiveBins();
}

void PrimitiveBins::Clear() {
    // The run's size is reported to StorageAge before it is forgotten.
    age_.Needed(UsedBytes());
    contexts_.clear();
    vertices_.clear();
    prepared_.clear();
    // prepare_ resets here, so PrepareTriangles must be called again for each run that wants it.
    prepare_ = false;
    primitives_.clear();
    boxPixels_ = 0;
    // The strip lists are emptied but kept, along with their count and their capacities.
    for (std::vector<uint32_t>& strip : strips_) strip.clear();
    std::fill(stripCosts_.begin(), stripCosts_.end(), 0);
}

}  // namespace raster
