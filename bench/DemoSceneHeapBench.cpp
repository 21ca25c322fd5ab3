// The demo's whole client scene, a frame on 1 and 8 raster threads, drawn
// with the allocator as it is and with one that gives large blocks back to
// the system (kGivesBlocksBack: what a host gets that sets malloc's trim or
// mmap threshold). A frame that made and freed large blocks would pay a
// fresh mapping, faulted in page by page, for each under the second. The
// row prints both sides' median frame in wall and in processor time (the
// raster workers' included), their ratios (giving back over as is) and each
// side's page faults a frame, and fails when the wall-time ratio is off 1 by
// more than kMostApart either way.
//
// The tunable is read once, when a process starts, so each side draws in
// child processes of this program: kRounds of each in turn, as is first.
// One process's frames differ from another's by up to a half on a shared
// machine (14.9 to 23.7 ms on one thread at a load of 7: where its memory
// and threads land), far more than the allocator makes them differ, so a
// side's figure is the median of its children's median frames, and both
// sides are children: this process's frames would be one more sample of
// that spread. Each child draws kSceneWarmFrames untimed (more than a lap
// of the scene's walk, so every region it reaches is held), then
// kCountedFrames.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ClientScene.h"
#include "ClientScreen.h"
#include "DemoBenchShell.h"
#include "FrameBlocks.h"
#include "d3d9/Control.h"
#include "lumiva/IScenePlace.h"
#include "win32/Control.h"

extern char** environ;

namespace {

constexpr char kGivesBlocksBack[] = "GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456";
// Set in the child's environment: "<threads> <file for its figures>".
constexpr char kChildVariable[] = "LUMIVA_FRAME_HEAP_CHILD";
constexpr char kChildBenchmark[] = "BM_DemoSceneFrameHeapChild";
constexpr int kSceneWarmFrames = 72;
constexpr int kCountedFrames = 60;
constexpr int kRounds = 5;
constexpr double kMostApart = 0.10;
constexpr uint64_t kClockStartMs = 100000;
constexpr uint64_t kFrameStepMs = 33;

struct SideFigures {
    SideTimes median;
    double faultsAFrame = 0;
};

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The module's clock is the manual one while a child draws, stepped as the
// demo's --step-ms steps it, and each frame waits for the place's loader:
// every child draws the same frames, however fast its process runs.
struct SteppedClock {
    SteppedClock() { lumiva::win32::InstallManualClock(kClockStartMs); }
    ~SteppedClock() { lumiva::win32::UseSystemClock(); }
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;
};

// The demo's scene on its own shell; frames go on from one Draw to the next.
class SceneFrames {
public:
    SceneFrames() : screen_(bench_.shell, 800, 600), scene_(bench_.shell, Place(bench_.shell), screen_) {}
    ~SceneFrames() { scene_.Release(); }
    SceneFrames(const SceneFrames&) = delete;
    SceneFrames& operator=(const SceneFrames&) = delete;

    // Empty, or why the scene cannot be drawn on `threads` raster threads.
    std::string Open(int threads) {
        if (!bench_.shell) return "shell Create failed";
        if (!screen_.Load(DemoSampleDataFolder()) || !scene_.Load()) return "scene data missing";
        scene_.WaitForRegionsEachFrame();
        const std::string wrong = SetOurThreads(threads);
        if (!wrong.empty()) return wrong;
        for (int k = 0; k < kSceneWarmFrames; ++k) DrawOne();
        if (scene_.RegionsMissed()) return "the place's regions did not come";
        return CheckOurWorkers(threads);
    }

    // `frames` frames' wall and processor times (the raster workers'
    // included), appended to `times`; the page faults they took.
    long Draw(int frames, std::vector<SideTimes>& times) {
        const long faults = MinorFaults();
        const std::vector<SideTimes> drawn = OurFrames([this] { DrawOne(); }, frames);
        times.insert(times.end(), drawn.begin(), drawn.end());
        return MinorFaults() - faults;
    }

private:
    void DrawOne() {
        lumiva::win32::AdvanceClock(kFrameStepMs);
        scene_.DrawFrame(frame_++, 0);
    }

    static IScenePlace* Place(IKDrawShell* shell) {
        return shell ? static_cast<IScenePlace*>(CreateScenePlaceC()) : nullptr;
    }

    SteppedClock clock_;  // before the shell, so the module reads no other clock
    DemoBenchShell bench_;
    ClientScreen screen_;
    ClientScene scene_;
    int frame_ = 0;
};

// The child's side: its figures written to the file its variable names.
void BM_DemoSceneFrameHeapChild(benchmark::State& state) {
    int threads = 0;
    char path[4096] = {};
    const char* value = std::getenv(kChildVariable);
    if (!value || std::sscanf(value, "%d %4095s", &threads, path) != 2) return state.SkipWithError("no child set-up");
    std::vector<SideTimes> times;
    long faults = 0;
    {
        SceneFrames frames;
        const std::string why = frames.Open(threads);
        if (!why.empty()) return state.SkipWithError(why.c_str());
        faults = frames.Draw(kCountedFrames, times);
    }
    lumiva::d3d9::SetRasterThreadCount(0);
    std::ofstream out(path);
    const SideTimes median = Median(times);
    out << median.wallMs << ' ' << median.cpuMs << ' ' << double(faults) / kCountedFrames << '\n';
    for (auto _ : state) {
    }
}

// Runs this program again as a child, with the allocator as it is or
// giving large blocks back; false, with the reason in `why`, when it did
// not give its figures.
bool ChildFigures(int threads, bool givesBack, SideFigures& figures, std::string& why) {
    const std::string path = BenchScratchFolder() + "/frame-heap-child-" + std::to_string(threads);
    std::vector<std::string> variables{std::string(kChildVariable) + "=" + std::to_string(threads) + " " + path};
    if (givesBack) variables.push_back(kGivesBlocksBack);
    for (char** v = environ; *v; ++v) {
        const std::string variable = *v;
        if (variable.rfind("GLIBC_TUNABLES=", 0) != 0 && variable.rfind(kChildVariable, 0) != 0)
            variables.push_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe", filter = std::string("--benchmark_filter=^") + kChildBenchmark;
    char* argv[] = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its table and context lines would break ours.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return why = "the child could not start", false;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return why = "the child failed", false;
    std::ifstream in(path);
    if (!(in >> figures.median.wallMs >> figures.median.cpuMs >> figures.faultsAFrame))
        return why = "the child gave no figures", false;
    return true;
}

// A side's children: the median of their median frames, their mean faults.
SideFigures Combined(const std::vector<SideFigures>& children) {
    std::vector<SideTimes> medians;
    SideFigures out;
    for (const SideFigures& child : children) {
        medians.push_back(child.median);
        out.faultsAFrame += child.faultsAFrame / double(children.size());
    }
    out.median = Median(medians);
    return out;
}

void DemoSceneFrameHeap(benchmark::State& state, int threads) {
    std::vector<SideFigures> asIs, givingBack;
    std::string why;
    for (auto _ : state) {
        for (int round = 0; round < kRounds && why.empty(); ++round) {
            SideFigures one;
            if (!ChildFigures(threads, false, one, why)) break;
            asIs.push_back(one);
            if (!ChildFigures(threads, true, one, why)) break;
            givingBack.push_back(one);
        }
    }
    if (!why.empty()) return state.SkipWithError(why.c_str());
    const SideFigures ours = Combined(asIs), back = Combined(givingBack);
    const double ratio = ours.median.wallMs > 0 ? back.median.wallMs / ours.median.wallMs : 0;
    const double cpuRatio = ours.median.cpuMs > 0 ? back.median.cpuMs / ours.median.cpuMs : 0;
    state.counters["as_is_ms"] = ours.median.wallMs;
    state.counters["as_is_cpu_ms"] = ours.median.cpuMs;
    state.counters["gives_back_ms"] = back.median.wallMs;
    state.counters["gives_back_cpu_ms"] = back.median.cpuMs;
    state.counters["ratio"] = ratio;
    state.counters["cpu_ratio"] = cpuRatio;
    state.counters["as_is_faults"] = ours.faultsAFrame;
    state.counters["gives_back_faults"] = back.faultsAFrame;
    char figures[400];
    std::snprintf(figures, sizeof figures,
                  "%d raster threads: %.2f ms (processor %.2f ms, %.0f page faults a frame) as is, %.2f ms (%.2f ms, "
                  "%.0f) with %s; ratio %.3f (processor %.3f)",
                  threads, ours.median.wallMs, ours.median.cpuMs, ours.faultsAFrame, back.median.wallMs,
                  back.median.cpuMs, back.faultsAFrame, kGivesBlocksBack, ratio, cpuRatio);
    state.SetLabel(figures);
    if (ratio < 1 - kMostApart || ratio > 1 + kMostApart)
        state.SkipWithError((std::string("giving blocks back is off by more than 10%: ") + figures).c_str());
}

void BM_DemoSceneFrameHeap(benchmark::State& state) { DemoSceneFrameHeap(state, int(state.range(0))); }

// The child's row exists only in the child.
const bool g_childRegistered = [] {
    if (std::getenv(kChildVariable))
        benchmark::RegisterBenchmark(kChildBenchmark, BM_DemoSceneFrameHeapChild)->Iterations(1);
    return true;
}();

}  // namespace

BENCHMARK(BM_DemoSceneFrameHeap)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);
