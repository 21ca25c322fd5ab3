// A host's 3D frame against peers: the peer scene (50 textured, lit,
// depth-tested meshes of 500 triangles at 800 x 600) drawn by our device
// through the shell, as a host draws its meshes, and by a peer renderer in
// the same run, in turn: Irrlicht's "burning" software renderer (one
// thread) and Mesa's llvmpipe through OSMesa (in its own process, with
// LP_NUM_THREADS set and its heap kept between frames, SteadyHeap.h). Each
// side's frame is finished when its time stops:
// ours ends its scene, so the frame's kept draws land inside the timing;
// llvmpipe's returns from glFinish. Neither presents.
//
// Each row's argument is our raster thread count, and the label says every
// side's threads. The two sides draw blocks of frames in turn, and each is
// timed alone too (FrameBlocks.h): llvmpipe draws each block back to back in
// its process, in one request. "ratio" is our median frame's wall time over
// the peer's; "cpu_ratio" the same in processor time, no thread of one side
// counted in the other's (SideTimes.h), the figure to trust where the thread
// counts differ or the machine is loaded. Before timing, the two frames are
// compared and the row is dropped when they are not the same scene.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FrameAgreement.h"
#include "FrameBlocks.h"
#include "PeerRow.h"
#include "LlvmpipePeer.h"
#include "Peer3DOurSide.h"
#include "Peer3DScene.h"
#ifdef LUMIVA_HAVE_IRRLICHT
#include "IrrlichtPeer.h"
#endif

namespace {

using peer3d::Scene;

// A peer renderer as the benchmark drives it.
class Peer {
public:
    virtual ~Peer() = default;
    // Finished frames back to back, each with the time the peer's own
    // threads took; none when the peer cannot draw that part of a frame.
    virtual std::vector<SideTimes> Draw(int frames, peer3d::Stage stage) = 0;
    virtual std::vector<uint32_t> Frame() = 0;
};

// What opening a peer leaves: the peer, or why there is none; and its
// set-up as the row's label shows it.
struct OpenedPeer {
    std::unique_ptr<Peer> peer;
    std::string why, setup;
    int threads = 1;
};

#ifdef LUMIVA_HAVE_IRRLICHT
class IrrlichtSide final : public Peer {
public:
    bool Open(const Scene& scene, std::string& why) { return peer_.Open(scene, why); }
    std::vector<SideTimes> Draw(int frames, peer3d::Stage stage) override {
        if (stage != peer3d::Stage::kWhole) return {};
        return CallingThreadFrames([&] { peer_.Draw(); }, frames);
    }
    std::vector<uint32_t> Frame() override { return peer_.Frame(); }

private:
    peer3d::IrrlichtPeer peer_;
};
#endif

OpenedPeer OpenIrrlicht(const Scene& scene) {
    OpenedPeer out;
#ifdef LUMIVA_HAVE_IRRLICHT
    auto side = std::make_unique<IrrlichtSide>();
    if (side->Open(scene, out.why)) out.peer = std::move(side);
    out.setup = "Irrlicht burning video, 1 thread";
#else
    (void)scene;
    out.why = "Irrlicht is not installed (Debian's libirrlicht-dev)";
#endif
    return out;
}

#ifdef LUMIVA_LLVMPIPE_PEER_FILE
class LlvmpipeSide final : public Peer {
public:
    peer3d::LlvmpipePeer peer;
    std::vector<SideTimes> Draw(int frames, peer3d::Stage stage) override {
        std::vector<SideTimes> out;
        for (const peer3d::llvmpipe::DrawTimes& times : peer.Draw(frames, stage))
            out.push_back(SideTimes{times.wallMs, times.cpuMs, times.faults});
        return out;
    }
    std::vector<uint32_t> Frame() override { return peer.Frame(); }
};
#endif

// LP_NUM_THREADS=0 rasterizes on the thread that draws; n > 0 starts n
// rasterizer threads beside it.
OpenedPeer OpenLlvmpipe(int lpThreads) {
    OpenedPeer out;
#ifdef LUMIVA_LLVMPIPE_PEER_FILE
    auto side = std::make_unique<LlvmpipeSide>();
    if (!side->peer.Open(LUMIVA_LLVMPIPE_PEER_FILE, lpThreads, out.why)) return out;
    const int started = side->peer.RasterThreads();
    if (started != lpThreads) {
        out.why = "LP_NUM_THREADS=" + std::to_string(lpThreads) + " started " + std::to_string(started) +
                  " rasterizer threads";
        return out;
    }
    out.setup = side->peer.Renderer() + ", LP_NUM_THREADS=" + std::to_string(lpThreads) +
                (lpThreads ? ": the drawing thread and " + std::to_string(lpThreads) + " rasterizer threads"
                           : ": the drawing thread rasterizes") +
                ", heap kept between frames";
    out.threads = lpThreads ? lpThreads + 1 : 1;
    out.peer = std::move(side);
#else
    (void)lpThreads;
    out.why = "OSMesa is not installed (Debian's libosmesa6-dev)";
#endif
    return out;
}

std::string OurSetup(const Scene& scene, int threads) {
    return "ours " + std::to_string(threads) + " raster threads; " + std::to_string(peer3d::kWidth) + "x" +
           std::to_string(peer3d::kHeight) + ", " + std::to_string(scene.meshes.size()) + " meshes, " +
           std::to_string(peer3d::Triangles(scene)) + " triangles, texture " + std::to_string(peer3d::kTextureSize) +
           "^2";
}

// The benchmark library runs a row's function more than once; its
// set-up is said the first time.
void SayOnce(const std::string& line) {
    static std::set<std::string> said;
    if (said.insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
}

// Each side drawing `stage` of its frame in blocks; no peer, no blocks.
DrawFrames OurBlocks(peer3d::OurSide& ours, peer3d::Stage stage) {
    return [&ours, stage](int frames) { return OurFrames([&] { ours.Draw(stage); }, frames); };
}

DrawFrames PeerBlocks(Peer* peer, peer3d::Stage stage) {
    if (!peer) return {};
    return [peer, stage](int frames) { return peer->Draw(frames, stage); };
}

// A row's two sides, once our frame and the peer's are found to be the
// same scene: the peer is null when it cannot run here, and the label says
// why.
struct Sides {
    std::unique_ptr<peer3d::OurSide> ours;
    OpenedPeer peer;
    std::string title;  // who draws on how many threads
};

// Our side on `ourThreads` raster threads and the peer, their frames
// compared. False when the row cannot run (the state says why).
bool OpenSides(benchmark::State& state, const std::string& name, int ourThreads,
               const std::function<OpenedPeer(const Scene&)>& open, D3DFORMAT depth, Sides& sides) {
    const Scene& scene = peer3d::TheScene();
    sides.ours = std::make_unique<peer3d::OurSide>(scene, depth);
    peer3d::OurSide& ours = *sides.ours;
    if (!ours.Open()) return state.SkipWithError("our device refused the scene"), false;
    // After the shell: building it resets the device's settings.
    std::string wrong = SetOurThreads(ourThreads);
    ours.Draw();
    if (wrong.empty()) wrong = CheckOurWorkers(ourThreads);
    const std::vector<uint32_t> ourFrame = ours.Frame();
    if (wrong.empty() && ourFrame.size() != size_t(peer3d::kWidth) * peer3d::kHeight) wrong = "our frame is not 800x600";
    if (!wrong.empty()) return state.SkipWithError(wrong.c_str()), false;
    peer3d::SaveFrame(ourFrame, "peer3d-ours.png");
    state.counters["our_threads"] = ourThreads;
    sides.title = "Peer3D: " + name + ", ours on " + std::to_string(ourThreads) + " threads";
    sides.peer = open(scene);
    OpenedPeer& peer = sides.peer;
    if (!peer.peer) {
        SayOnce("Peer3D: " + name + " skipped: " + peer.why);
        state.SetLabel(OurSetup(scene, ourThreads) + "; " + name + " skipped: " + peer.why);
        return true;
    }
    peer.peer->Draw(1, peer3d::Stage::kWhole);
    const std::vector<uint32_t> peerFrame = peer.peer->Frame();
    peer3d::SaveFrame(peerFrame, ("peer3d-" + name + ".png").c_str());
    const peer3d::Agreement agreement = peer3d::Compare(ourFrame, peerFrame);
    SayOnce("Peer3D: ours (" + std::to_string(ourThreads) + " threads) and " + name + " (" + peer.setup +
            ") agree: " + peer3d::Describe(agreement));
    if (!peer3d::SameScene(agreement))
        return state.SkipWithError(("the two renderers drew different scenes: " + peer3d::Describe(agreement)).c_str()),
               false;
    state.counters["coverage_agree"] = agreement.coverage;
    state.counters["channel_diff"] = agreement.colour;
    state.counters["differing_pixels"] = double(agreement.differing);
    state.counters["peer_threads"] = peer.threads;
    state.SetLabel(OurSetup(scene, ourThreads) + "; " + peer.setup + "; blocks of " +
                   std::to_string(kFramesPerBlock) + " frames, median frame");
    sides.title += ", " + name + " on " + std::to_string(peer.threads);
    return true;
}

// Our frame against the peer's, then the timed blocks. Without the peer,
// our side is timed alone and the label says why.
void RunPeer3D(benchmark::State& state, const std::string& name, int ourThreads,
               const std::function<OpenedPeer(const Scene&)>& open, D3DFORMAT depth = D3DFMT_UNKNOWN) {
    Sides sides;
    if (!OpenSides(state, name, ourThreads, open, depth, sides)) return;
    TimeSides(state, sides.title, OurBlocks(*sides.ours, peer3d::Stage::kWhole), name,
              PeerBlocks(sides.peer.peer.get(), peer3d::Stage::kWhole));
}

void BM_Peer3DOursVsIrrlicht(benchmark::State& state) {
    RunPeer3D(state, "irrlicht", int(state.range(0)), OpenIrrlicht);
}

// The same with a 16-bit depth buffer in place of the shell's D24S8.
void BM_Peer3DOursVsIrrlichtD16(benchmark::State& state) {
    RunPeer3D(state, "irrlicht", int(state.range(0)), OpenIrrlicht, D3DFMT_D16);
}

void BM_Peer3DOursVsLlvmpipe(benchmark::State& state) {
    const int lpThreads = int(state.range(1));
    RunPeer3D(state, "llvmpipe", int(state.range(0)), [lpThreads](const Scene&) { return OpenLlvmpipe(lpThreads); });
}

// Where each side's frame goes: the whole frame, the frame with nothing
// cleared or shaded (Peer3DScene.h's Stage), and the clear alone, each
// timed as the rows above time whole frames. The pixels' share is the
// whole frame less the other two.
void BM_Peer3DStagesVsLlvmpipe(benchmark::State& state) {
    const int lpThreads = int(state.range(1));
    Sides sides;
    if (!OpenSides(state, "llvmpipe", int(state.range(0)), [lpThreads](const Scene&) { return OpenLlvmpipe(lpThreads); },
                   D3DFMT_UNKNOWN, sides))
        return;
    if (!sides.peer.peer) return state.SkipWithError(("llvmpipe skipped: " + sides.peer.why).c_str());
    const char* const names[] = {"whole", "no_pixels", "clear"};
    BlockClock clocks[std::size(peer3d::kStages)];
    std::string wrong;
    for (auto _ : state)
        for (size_t i = 0; i < std::size(peer3d::kStages); ++i) {
            const std::string stageWrong =
                TimeBlocks(clocks[i], sides.title + ", " + names[i], OurBlocks(*sides.ours, peer3d::kStages[i]),
                           "llvmpipe", PeerBlocks(sides.peer.peer.get(), peer3d::kStages[i]));
            if (wrong.empty() && !stageWrong.empty()) wrong = names[i] + (": " + stageWrong);
        }
    lumiva::d3d9::SetRasterThreadCount(0);
    if (!wrong.empty()) return state.SkipWithError(wrong.c_str());
    for (size_t i = 0; i < std::size(peer3d::kStages); ++i) {
        const std::string stage = names[i];
        const SideTimes ours = clocks[i].OursMedian(), theirs = clocks[i].PeerMedian();
        state.counters[stage + "_ours_ms"] = ours.wallMs;
        state.counters[stage + "_ours_cpu_ms"] = ours.cpuMs;
        state.counters[stage + "_llvmpipe_ms"] = theirs.wallMs;
        state.counters[stage + "_llvmpipe_cpu_ms"] = theirs.cpuMs;
        state.counters[stage + "_ours_faults"] = clocks[i].OursFaults();
        state.counters[stage + "_llvmpipe_faults"] = clocks[i].PeerFaults();
    }
}

}  // namespace

// Irrlicht draws on one thread; ours on one, then on eight.
// Each row times its own blocks: one run of it is the whole row.
BENCHMARK(BM_Peer3DOursVsIrrlicht)->ArgName("threads")->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer3DOursVsIrrlichtD16)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// llvmpipe on its drawing thread against ours on one; eight rasterizer
// threads against our eight.
BENCHMARK(BM_Peer3DOursVsLlvmpipe)
    ->ArgNames({"threads", "lp_threads"})
    ->Args({1, 0})
    ->Args({8, 8})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer3DStagesVsLlvmpipe)
    ->ArgNames({"threads", "lp_threads"})
    ->Args({1, 0})
    ->Args({8, 8})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
