// The demo's whole client scene, drawn frame after frame once it has warmed
// up, asks the heap for no large block and for few blocks at all: what a
// frame needs (the raster's bins and runs, vertex and index staging, a
// draw's scratch) is kept from one frame to the next. A host that fixes
// malloc's trim or mmap threshold would otherwise pay a fresh mapping,
// faulted in page by page, for every large block of every frame.
//
// The module's clock is the manual one, stepped each frame, and each frame
// waits for the place's loader, so every run draws the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "ClientScene.h"
#include "ClientScreen.h"
#include "HeapCounter.h"
#include "SampleData.h"
#include "basrel/BasrelReset.h"
#include "d3d9/Control.h"
#include "lumiva/IKDrawShell.h"
#include "lumiva/IScenePlace.h"
#include "lumiva/basrel/DataRoot.h"
#include "lumiva/basrel/HostGlobals.h"
#include "place/PakPreload.h"
#include "shell/ModuleExports.h"
#include "support/ScratchFolder.h"
#include "win32/Control.h"

namespace steady_frame_heap_test {
namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr uint64_t kFrameMs = 33;
// More than a lap of the focus's walk (about 64 frames), so every region
// the walk reaches is held and every effect has started.
constexpr int kWarmFrames = 80;
constexpr int kCountedFrames = 24;
// Heap blocks a steady frame may ask for, every thread's together. A frame
// of this scene makes some hundreds of draws; what still allocates (about
// 140 blocks, 70 KB a frame: the host's own lists, a draw's light list, a
// kept clear's filler) is small and does not grow with the frame.
constexpr uint64_t kMostBlocksAFrame = 200;

struct SceneWorld {
    std::string root;
    HWND window = nullptr;
    IKDrawShell* shell = nullptr;

    bool Start() {
        root = MakeScratchFolder("frame-heap");
        if (root.empty() || !WriteSampleData(root)) return false;
        BasrelResetForTests();
        ResetPakPreloadForTests();
        lumiva::d3d9::ResetForTests();
        // The place's preload thread reads, a file every 5 ms of the clock,
        // every picture the map's regions name: copies kept for later
        // opens, not a frame's work, and how many fall into a frame
        // depends on when the thread runs.
        SetPakPreloadHook([](PakPreloadStep, const char*) { heap_counter::IgnoreThisThread(); });
        lumiva::win32::InstallManualClock(100000);
        lumiva::win32::SetDesktopSize(1056, 856);
        g_SetRootPath(root.c_str());
        window = CreateWindowExA(0, "LumivaTest", "frame heap", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                 nullptr, nullptr, nullptr);
        g_SetMainHWnd(window);
        shell = CreateLumivaShell4();
        return shell && shell->Create(kWidth, kHeight, 0, 0, 0);
    }

    ~SceneWorld() {
        if (shell) shell->Release();
        SetPakPreloadHook(nullptr);
        if (window) DestroyWindow(window);
        lumiva::d3d9::SetRasterThreadCount(0);
        std::error_code error;
        if (!root.empty()) std::filesystem::remove_all(root, error);
    }
};

std::string Sizes(const heap_counter::Counts& counts) {
    std::string out;
    std::vector<size_t> sizes = counts.largeSizes;
    std::sort(sizes.begin(), sizes.end());
    for (size_t size : sizes) out += std::to_string(size) + " ";
    return out;
}

class FrameHeapThreadTest : public ::testing::TestWithParam<int> {};

TEST_P(FrameHeapThreadTest, SteadyFramesOfTheDemoSceneAskForNoLargeBlockAndFewBlocks) {
    const int threads = GetParam();
    SceneWorld world;
    ASSERT_TRUE(world.Start());
    lumiva::d3d9::SetRasterThreadCount(threads);
    ASSERT_EQ(lumiva::d3d9::RasterThreadCount(), threads);
    ClientScreen screen(world.shell, kWidth, kHeight);
    ASSERT_TRUE(screen.Load(world.root));
    ClientScene scene(world.shell, static_cast<IScenePlace*>(CreateScenePlaceC()), screen);
    ASSERT_TRUE(scene.Load());
    scene.WaitForRegionsEachFrame();

    int frame = 0;
    const auto draw = [&] {
        lumiva::win32::AdvanceClock(kFrameMs);
        scene.DrawFrame(frame++, 0);
    };
    for (int k = 0; k < kWarmFrames; ++k) draw();
    heap_counter::Start();
    for (int k = 0; k < kCountedFrames; ++k) draw();
    const heap_counter::Counts counts = heap_counter::Stop();
    EXPECT_FALSE(scene.RegionsMissed());

    EXPECT_EQ(counts.largeBlocks, 0u) << "blocks of " << heap_counter::kLargeBlock << " bytes or more over "
                                      << kCountedFrames << " frames: " << Sizes(counts);
    const uint64_t perFrame = counts.blocks / kCountedFrames;
    EXPECT_LE(perFrame, kMostBlocksAFrame) << counts.bytes / kCountedFrames << " bytes a frame";
    scene.Release();
}

INSTANTIATE_TEST_SUITE_P(RasterThreads, FrameHeapThreadTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Threads";
                         });

}  // namespace
}  // namespace steady_frame_heap_test
