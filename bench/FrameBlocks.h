// Frames drawn in blocks, back to back, as a program draws them, and the
// clock of a peer row that alternates blocks of our frames with blocks of
// the peer's. A renderer asked for one frame now and then wakes cold: its
// threads asleep, its caches taken by the other side's frame, perhaps on
// another processor. So each side draws a block; the first frames of each
// block warm it up and are not counted, and a side's figure is its median
// counted frame. Each side is also timed alone, in blocks with nothing of
// the other's between, half before the alternation and half after (so a
// change in the machine's load falls on both). A peer's alternated figure
// more than kMostAboveAlone above its alone figure means the blocks are too
// short to reach the peer's steady state, so the row says so instead of
// giving figures that would flatter us. Our own side slower alternated than
// alone only counts against us: the row keeps the alternated figures and
// prints a note. A side whose counted frames take more than
// kMostFaultsAFrame page faults a frame (PageFaults.h) is not in its steady
// state either, and the row fails naming it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PageFaults.h"
#include "SideTimes.h"

constexpr int kFramesPerBlock = 20;
// Untimed frames at a block's start, while a side's threads wake and its
// caches fill. After a change of thread count our workers are new, and new
// workers warm up for the first frames' draws until they learn that this
// frame's draws outlast the warm-up: the timed frames come after that, as
// in a long run.
constexpr int kWarmFrames = raster::kWarmsOutlivedBeforeSkipping + 1;
constexpr double kMostAboveAlone = 1.15;
// A peer row's blocks of each side in turn; as many frames again of each
// side are drawn alone.
constexpr int kAlternatedBlocks = 6;

// A side drawing `frames` frames back to back: each frame's times, or fewer
// (none) when the side failed.
using DrawFrames = std::function<std::vector<SideTimes>(int frames)>;

// A renderer that draws on the calling thread alone.
template <class Draw>
std::vector<SideTimes> CallingThreadFrames(Draw&& draw, int frames) {
    std::vector<SideTimes> out;
    for (int f = 0; f < frames; ++f) out.push_back(OnCallingThread(draw));
    return out;
}

// Our frames: the calling thread while it draws, plus every raster worker
// from one frame's start to the next's (a worker still spinning after a
// frame spins for it).
template <class Draw>
std::vector<SideTimes> OurFrames(Draw&& draw, int frames) {
    std::vector<SideTimes> out;
    double workers = RasterWorkersCpuMs();
    for (int f = 0; f < frames; ++f) {
        SideTimes frame = OnCallingThread(draw);
        const double now = RasterWorkersCpuMs();
        frame.cpuMs += now - workers;
        workers = now;
        out.push_back(frame);
    }
    return out;
}

// A block's counted frames: `counted` after the warm ones.
inline std::vector<SideTimes> CountedFrames(const DrawFrames& draw, int counted) {
    std::vector<SideTimes> frames = draw(kWarmFrames + counted);
    if (frames.size() != size_t(kWarmFrames + counted)) return {};
    frames.erase(frames.begin(), frames.begin() + kWarmFrames);
    return frames;
}

inline SideTimes Sum(const std::vector<SideTimes>& frames) {
    SideTimes out;
    for (const SideTimes& frame : frames) out += frame;
    return out;
}

inline double FaultsAFrame(const std::vector<SideTimes>& frames) {
    return frames.empty() ? 0 : double(Sum(frames).faults) / double(frames.size());
}

// The median wall time and the median processor time, each on its own.
inline SideTimes Median(std::vector<SideTimes> frames) {
    if (frames.empty()) return {};
    const auto middle = [&](double SideTimes::*field) {
        std::vector<double> values;
        for (const SideTimes& frame : frames) values.push_back(frame.*field);
        const size_t half = values.size() / 2;
        std::nth_element(values.begin(), values.begin() + long(half), values.end());
        const double upper = values[half];
        if (values.size() % 2) return upper;
        return (upper + *std::max_element(values.begin(), values.begin() + long(half))) / 2;
    };
    return SideTimes{middle(&SideTimes::wallMs), middle(&SideTimes::cpuMs)};
}

class BlockClock {
public:
    // Both sides alone, then kAlternatedBlocks blocks of ours and the
    // peer's in turn, then both alone again. Without a peer, our side alone.
    void Run(const DrawFrames& ours, const DrawFrames& peer) {
        withPeer_ = bool(peer);
        const int aloneHalf = kAlternatedBlocks * kFramesPerBlock / 2;
        const auto alone = [&] {
            Add(oursAlone_, CountedFrames(ours, aloneHalf));
            if (peer) Add(peerAlone_, CountedFrames(peer, aloneHalf));
        };
        alone();
        for (int round = 0; round < kAlternatedBlocks; ++round) {
            Add(ours_, CountedFrames(ours, kFramesPerBlock));
            if (!peer) continue;
            const double workers = RasterWorkersCpuMs();
            Add(peer_, CountedFrames(peer, kFramesPerBlock));
            workersWhilePeer_ += RasterWorkersCpuMs() - workers;
        }
        alone();
    }

    // ours_ms, ours_cpu_ms, <peer>_ms, <peer>_cpu_ms: each side's median
    // frame in the alternated blocks, and ours_faults, <peer>_faults its
    // page faults a counted frame; the same with _alone for the blocks
    // alone. "ratio" is our wall time over the peer's, "cpu_ratio" the same
    // in processor time. ours_cpu_while_peer_ms is what our raster workers
    // used while the peer drew its alternated blocks, a peer frame: a
    // worker spinning then would take processors from the peer.
    std::vector<std::pair<std::string, double>> Counters(const std::string& peer) const {
        std::vector<std::pair<std::string, double>> out;
        const auto side = [&out](const std::string& name, const std::vector<SideTimes>& alternated,
                                 const std::vector<SideTimes>& alone) {
            const SideTimes a = Median(alternated), b = Median(alone);
            out.insert(out.end(), {{name + "_ms", a.wallMs},
                                   {name + "_cpu_ms", a.cpuMs},
                                   {name + "_alone_ms", b.wallMs},
                                   {name + "_alone_cpu_ms", b.cpuMs},
                                   {name + "_faults", FaultsAFrame(alternated)},
                                   {name + "_alone_faults", FaultsAFrame(alone)}});
        };
        side("ours", ours_, oursAlone_);
        out.emplace_back("frames_a_side", double(ours_.size()));
        if (peer_.empty()) return out;
        side(peer, peer_, peerAlone_);
        const SideTimes ours = Median(ours_), theirs = Median(peer_);
        out.emplace_back("ratio", theirs.wallMs > 0 ? ours.wallMs / theirs.wallMs : 0);
        out.emplace_back("cpu_ratio", theirs.cpuMs > 0 ? ours.cpuMs / theirs.cpuMs : 0);
        out.emplace_back("ours_cpu_while_peer_ms", WorkersWhilePeer());
        return out;
    }

    // Each side's median frame in the alternated blocks, and its page
    // faults a counted frame there.
    SideTimes OursMedian() const { return Median(ours_); }
    SideTimes PeerMedian() const { return Median(peer_); }
    double OursFaults() const { return FaultsAFrame(ours_); }
    double PeerFaults() const { return FaultsAFrame(peer_); }

    // Each side's figures, alternated and alone, as one line.
    std::string Describe(const std::string& peer) const {
        std::string out = Described("ours", ours_, oursAlone_);
        if (peer_.empty()) return out;
        char workers[96];
        std::snprintf(workers, sizeof workers, "; our workers' processor time while %s drew: %.3f ms a frame",
                      peer.c_str(), WorkersWhilePeer());
        return out + "; " + Described(peer, peer_, peerAlone_) + workers;
    }

    // Empty, or why the figures cannot stand: a side failed to draw, a
    // side faulted more than kMostFaultsAFrame a counted frame, or the
    // peer's alternated median frame took more than kMostAboveAlone times
    // its median frame alone, in wall or processor time.
    std::string Check(const std::string& peer) const {
        if (ours_.empty() || oursAlone_.empty()) return "our side drew no frames";
        if (withPeer_ && (peer_.empty() || peerAlone_.empty())) return peer + " drew no frames";
        std::string unsteady = Unsteady("ours", ours_, oursAlone_);
        if (withPeer_) {
            const std::string theirs = Unsteady(peer, peer_, peerAlone_);
            unsteady += unsteady.empty() || theirs.empty() ? theirs : "; " + theirs;
        }
        if (!unsteady.empty() || !withPeer_) return unsteady;
        return AboveAlone(peer, peer_, peerAlone_);
    }

    // Empty, or that our alternated median frame took more than
    // kMostAboveAlone times ours alone: the row's figures then hold us
    // slower than a program drawing only our frames would find us.
    std::string OursNote() const { return withPeer_ ? AboveAlone("ours", ours_, oursAlone_) : std::string(); }

private:
    // Over every frame the peer drew alternated, the warm ones included.
    double WorkersWhilePeer() const {
        return workersWhilePeer_ / double(kAlternatedBlocks * (kWarmFrames + kFramesPerBlock));
    }

    static void Add(std::vector<SideTimes>& to, const std::vector<SideTimes>& frames) {
        to.insert(to.end(), frames.begin(), frames.end());
    }

    // A side's median frames and its page faults a counted frame.
    static std::string Described(const std::string& side, const std::vector<SideTimes>& alternated,
                                 const std::vector<SideTimes>& alone) {
        const SideTimes a = Median(alternated), b = Median(alone);
        char text[224];
        std::snprintf(text, sizeof text,
                      "%s %.2f ms (processor %.2f ms, %.1f faults) alternated, %.2f ms (%.2f ms, %.1f faults) alone",
                      side.c_str(), a.wallMs, a.cpuMs, FaultsAFrame(alternated), b.wallMs, b.cpuMs,
                      FaultsAFrame(alone));
        return text;
    }

    static std::string AboveAlone(const std::string& side, const std::vector<SideTimes>& alternated,
                                  const std::vector<SideTimes>& alone) {
        const SideTimes a = Median(alternated), b = Median(alone);
        if (a.wallMs <= b.wallMs * kMostAboveAlone && a.cpuMs <= b.cpuMs * kMostAboveAlone) return {};
        char text[64];
        std::snprintf(text, sizeof text, "more than %.0f%% longer than alone: ", (kMostAboveAlone - 1) * 100);
        return side + "'s frame alternated with the other side's took " + text + Described(side, alternated, alone);
    }

    // Empty, or that the side's counted frames, alternated or alone, took
    // more than kMostFaultsAFrame page faults a frame.
    static std::string Unsteady(const std::string& side, const std::vector<SideTimes>& alternated,
                                const std::vector<SideTimes>& alone) {
        const double a = FaultsAFrame(alternated), b = FaultsAFrame(alone);
        if (a <= kMostFaultsAFrame && b <= kMostFaultsAFrame) return {};
        char text[160];
        std::snprintf(text, sizeof text,
                      " is not in its steady state: its counted frames took %.1f page faults a frame alternated, "
                      "%.1f alone (at most %.0f)",
                      a, b, kMostFaultsAFrame);
        return side + text;
    }

    std::vector<SideTimes> ours_, peer_, oursAlone_, peerAlone_;
    double workersWhilePeer_ = 0;
    bool withPeer_ = false;
};

// Runs the clock's blocks and prints each side's figures under `title`:
// empty, or why they are not each side's steady state.
inline std::string TimeBlocks(BlockClock& clock, const std::string& title, const DrawFrames& ours,
                              const std::string& peer, const DrawFrames& theirs) {
    clock.Run(ours, theirs);
    std::fprintf(stderr, "%s: median frames: %s\n", title.c_str(), clock.Describe(peer).c_str());
    const std::string note = clock.OursNote();
    if (!note.empty()) std::fprintf(stderr, "%s: kept, against us: %s\n", title.c_str(), note.c_str());
    return clock.Check(peer);
}
