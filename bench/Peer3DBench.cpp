// A host's 3D frame against peers: the peer scene (50 textured, lit,
// depth-tested meshes of 500 triangles at 800 x 600) drawn by our device
// through the shell, as a host draws its meshes, and by a peer renderer in
// the same run, in turn: Irrlicht's "burning" software renderer (one
// thread) and Mesa's llvmpipe through OSMesa (in its own process, with
// LP_NUM_THREADS set). Each side's frame is finished when its time stops:
// ours ends its scene, so the frame's kept draws land inside the timing;
// llvmpipe's returns from glFinish. Neither presents.
//
// Each row's argument is our raster thread count, and the label says every
// side's threads. "ratio" is our wall time over the peer's; "cpu_ratio" the
// same in processor time, no thread of one side counted in the other's
// (SideTimes.h), the figure to trust where the thread counts differ or the
// machine is loaded. Before timing, the two frames are compared and the
// row is dropped when they are not the same scene.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FrameAgreement.h"
#include "LlvmpipePeer.h"
#include "Peer3DOurSide.h"
#include "Peer3DScene.h"
#include "SideTimes.h"
#ifdef LUMIVA_HAVE_IRRLICHT
#include "IrrlichtPeer.h"
#endif

namespace {

using peer3d::Scene;

// A peer renderer as the benchmark drives it.
class Peer {
public:
    virtual ~Peer() = default;
    // One finished frame, with the time the peer's own threads took.
    virtual SideTimes Draw() = 0;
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
    SideTimes Draw() override {
        return OnCallingThread([&] { peer_.Draw(); });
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
    SideTimes Draw() override {
        const peer3d::llvmpipe::DrawTimes times = peer.Draw();
        return SideTimes{times.wallMs, times.cpuMs};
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
                           : ": the drawing thread rasterizes");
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

// Our frame against the peer's, then the timed rounds. Without the peer,
// our side is timed alone and the label says why.
void RunPeer3D(benchmark::State& state, const std::string& name, int ourThreads,
               const std::function<OpenedPeer(const Scene&)>& open, D3DFORMAT depth = D3DFMT_UNKNOWN) {
    const Scene& scene = peer3d::TheScene();
    peer3d::OurSide ours(scene, depth);
    if (!ours.Open()) return state.SkipWithError("our device refused the scene");
    // After the shell: building it resets the device's settings.
    std::string wrong = SetOurThreads(ourThreads);
    ours.Draw();
    if (wrong.empty()) wrong = CheckOurWorkers(ourThreads);
    const std::vector<uint32_t> ourFrame = ours.Frame();
    if (wrong.empty() && ourFrame.size() != size_t(peer3d::kWidth) * peer3d::kHeight) wrong = "our frame is not 800x600";
    if (!wrong.empty()) return state.SkipWithError(wrong.c_str());
    peer3d::SaveFrame(ourFrame, "peer3d-ours.png");
    state.counters["our_threads"] = ourThreads;
    OpenedPeer peer = open(scene);
    if (!peer.peer) {
        SayOnce("Peer3D: " + name + " skipped: " + peer.why);
        SideClock clock;
        for (auto _ : state) clock.Round([&] { ours.Draw(); }, [] { return SideTimes{}; });
        clock.Report(state, name);
        state.SetLabel(OurSetup(scene, ourThreads) + "; " + name + " skipped: " + peer.why);
        return lumiva::d3d9::SetRasterThreadCount(0);
    }
    peer.peer->Draw();
    const std::vector<uint32_t> peerFrame = peer.peer->Frame();
    peer3d::SaveFrame(peerFrame, ("peer3d-" + name + ".png").c_str());
    const peer3d::Agreement agreement = peer3d::Compare(ourFrame, peerFrame);
    SayOnce("Peer3D: ours (" + std::to_string(ourThreads) + " threads) and " + name + " (" + peer.setup +
            ") agree: " + peer3d::Describe(agreement));
    if (!peer3d::SameScene(agreement)) return state.SkipWithError(("the two renderers drew different scenes: " +
                                                                   peer3d::Describe(agreement)).c_str());
    state.counters["coverage_agree"] = agreement.coverage;
    state.counters["channel_diff"] = agreement.colour;
    state.counters["differing_pixels"] = double(agreement.differing);
    state.counters["peer_threads"] = peer.threads;
    state.SetLabel(OurSetup(scene, ourThreads) + "; " + peer.setup);
    SideClock clock;
    for (auto _ : state) clock.Round([&] { ours.Draw(); }, [&] { return peer.peer->Draw(); });
    clock.Report(state, name);
    lumiva::d3d9::SetRasterThreadCount(0);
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

}  // namespace

// Irrlicht draws on one thread; ours on one, then on eight.
BENCHMARK(BM_Peer3DOursVsIrrlicht)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer3DOursVsIrrlichtD16)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
// llvmpipe on its drawing thread against ours on one; eight rasterizer
// threads against our eight.
BENCHMARK(BM_Peer3DOursVsLlvmpipe)
    ->ArgNames({"threads", "lp_threads"})
    ->Args({1, 0})
    ->Args({8, 8})
    ->Unit(benchmark::kMillisecond);
