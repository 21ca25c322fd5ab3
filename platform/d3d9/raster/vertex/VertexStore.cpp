/*
 * Caches one draw's post-transform vertices so that each vertex number is processed at most once.
 * A store over lowest..highest keeps a state byte and a raw Room per vertex. Those live in local
 * arrays for small spans, in a borrowed VertexScratch or in its own heap arrays for spans dense
 * enough for the references, and otherwise in a sparse map keyed by vertex number. GetSlowly
 * processes a pending vertex together with the next pending ones as one batch, and a failed vertex
 * keeps returning null. VertexScratch keeps its arrays between draws until age_ reports them
 * oversized at frame end.
 */
#include "d3d9/raster/vertex/VertexStore.h"

#include <cmath>
#include <cstring>
#include <new>

namespace raster {

namespace {
// A span this much larger than the references is mostly vertices no
// primitive names: keep those by number instead.
constexpr uint64_t kDenseSlack = 4;
// With 1000 references the dense limit is max(4096, 4000) = 4096 vertices; with 2000 references it
// is 8000.
constexpr uint64_t kDenseMinimum = 4096;
}  // namespace

// Storage only grows here, and the states are zeroed on every loan. The rooms are not cleared,
// since each is constructed before it is read.
void VertexScratch::Lend(uint64_t span, uint8_t*& states, Room*& rooms) {
    age_.Needed(size_t(span));
    if (span > capacity_) {
        // The old storage first: both at once would be the peak.
        states_.reset();
        rooms_.reset();
        capacity_ = 0;
        states_.reset(new uint8_t[span]);
        rooms_.reset(new Room[span]);
        capacity_ = span;
    }
    std::memset(states_.get(), 0, size_t(span));  // kPending
    states = states_.get();
    rooms = rooms_.get();
}

void VertexScratch::FrameEnded() {
    // Frees the storage only when age_ says the frame end calls for it.
    if (!age_.FrameEnded(size_t(capacity_), size_t(kSlackVertices))) return;
    states_.reset();
    rooms_.reset();
    capacity_ = 0;
}

VertexStore::VertexStore(const VertexSetup& setup, const ClipPlanes& planes, const ScreenMapping& mapping,
                         uint32_t lowest, uint32_t highest, uint64_t references, VertexScratch* scratch)
    : setup_(setup), planes_(planes), mapping_(mapping), lowest_(lowest) {
    if (highest < lowest) return;
    // The span is computed in 64 bits so that a full 32-bit range does not overflow.
    const uint64_t span = uint64_t(highest) - lowest + 1;
    if (span <= kLocal) {
        span_ = span;
        states_ = localStates_;
        rooms_ = localRooms_;
    } else if (span <= std::max(kDenseMinimum, references * kDenseSlack)) {
        span_ = span;
        if (scratch) {
            scratch->Lend(span, states_, rooms_);
            return;
        }
        // The () zero-initialises the states, which is kPending.
        heapStates_.reset(new uint8_t[span]());
        heapRooms_.reset(new Room[span]);
        states_ = heapStates_.get();
        rooms_ = heapRooms_.get();
    }
}

// std::launder is needed because the PostVertex was placement-constructed in the room's bytes.
PostVertex* VertexStore::Built(Room& room) { return std::launder(reinterpret_cast<PostVertex*>(room.bytes)); }

uint8_t VertexStore::Outcome(bool ok, PostVertex& v) const {
    // Any non-finite clip coordinate fails the vertex, and only a finite one is finished.
    for (double c : v.clip.pos) ok = ok && std::isfinite(c);
    if (!ok) return kFailed;
    FinishVertex(planes_, mapping_, v);
    return kReady;
}

const PostVertex* VertexStore::Process(uint8_t& state, Room& room, uint32_t vertex) {
    if (state == kPending) {
        // Constructed before processing; a failed vertex stays constructed but is never returned.
        PostVertex* v = new (room.bytes) PostVertex;
        state = Outcome(ProcessVertex(setup_, vertex, v->clip), *v);
    }
    return state == kReady ? Built(room) : nullptr;
}

void VertexStore::ProcessFrom(uint64_t offset) {
    uint32_t vertices[kVertexBatch] = {};
    PostVertex* post[kVertexBatch] = {};
    ClipVertex* out[kVertexBatch] = {};
    uint64_t positions[kVertexBatch] = {};
    bool ok[kVertexBatch] = {};
    int count = 0;
    // Collects up to kVertexBatch pending vertices from offset on, skipping those already done, so
    // later vertices are built before anything asks for them.
    for (uint64_t at = offset; at < span_ && count < kVertexBatch; ++at) {
        if (states_[at] != kPending) continue;
        positions[count] = at;
        vertices[count] = uint32_t(lowest_ + at);
        post[count] = new (rooms_[at].bytes) PostVertex;
        out[count] = &post[count]->clip;
        ++count;
    }
    ProcessVertices(setup_, vertices, count, out, ok);
    for (int i = 0; i < count; ++i) states_[positions[i]] = Outcome(ok[i], *post[i]);
}

const PostVertex* VertexStore::GetSlowly(uint32_t vertex) {
    // A vertex below lowest_ wraps to a huge offset; either test then sends it to the sparse map.
    const uint64_t offset = uint64_t(vertex) - lowest_;
    if (vertex >= lowest_ && offset < span_) {
        if (states_[offset] == kPending) ProcessFrom(offset);
        return states_[offset] == kReady ? Built(rooms_[offset]) : nullptr;
    }
    // The first lookup of a number adds its entry, and Process builds the vertex there only while
    // its state is pending.
    Sparse& entry = sparse_[vertex];
    return Process(entry.state, entry.room, vertex);
}

}  // namespace raster
