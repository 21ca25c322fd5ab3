// Raster workers sleep when they have no work, so that between frames they
// leave the processors to the host's threads, and no run ever waits on a
// sleeping thread: each post wakes the sleepers, and the last band's end
// wakes a caller asleep on it. The sleeps are watched through the workers'
// hook, never through the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <d3d9.h>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "RasterTestKit.h"
#include "d3d9/Control.h"
#include "d3d9/Surface.h"
#include "d3d9/raster/primitive/RasterWorkers.h"
#include "support/SceneDevice.h"

namespace worker_sleep_thread_test {
namespace {

using raster::Sleeper;

constexpr int kThreads = 4;  // three workers and the caller

// What each thread last told the hook, and every wake-up since the watch
// began. Workers asleep before it began are not known until they wake.
class SleepWatch {
public:
    SleepWatch() {
        raster::SetWorkerSleepHookForTests(
            [this](Sleeper who, bool asleep, uint64_t post) { Note(who, asleep, post); });
    }
    ~SleepWatch() { raster::SetWorkerSleepHookForTests(nullptr); }
    SleepWatch(const SleepWatch&) = delete;
    SleepWatch& operator=(const SleepWatch&) = delete;

    // Until `count` workers sleep; a run of few bands wakes only some, so
    // others may sleep past an older post.
    void WaitForWorkersAsleep(int count) { WaitForAsleepPast(count, 0); }
    // Until `count` workers sleep past the latest post: none of them has a
    // wake-up on its way. Only the test's thread posts, so that post stays
    // the latest while this waits.
    void WaitForWorkersIdle(int count) { WaitForAsleepPast(count, raster::WorkerPostsForTests()); }
    void WaitForCallerAsleep() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return callerAsleep_; });
    }
    int WorkerWakes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return workerWakes_;
    }
    int CallerSleeps() {
        std::lock_guard<std::mutex> lock(mutex_);
        return callerSleeps_;
    }

private:
    struct State {
        bool asleep;
        uint64_t post;
    };

    void WaitForAsleepPast(int count, uint64_t post) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
            int asleep = 0;
            for (const auto& [id, state] : workers_) asleep += state.asleep && state.post >= post;
            return asleep == count;
        });
    }

    void Note(Sleeper who, bool asleep, uint64_t post) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (who == Sleeper::kCaller) {
            callerAsleep_ = asleep;
            callerSleeps_ += asleep;
        } else {
            workers_[std::this_thread::get_id()] = State{asleep, post};
            workerWakes_ += !asleep;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::thread::id, State> workers_;
    int workerWakes_ = 0, callerSleeps_ = 0;
    bool callerAsleep_ = false;
};

// Every wait sleeps at once: the sleeping paths on every run.
constexpr raster::WorkerSpins kNoSpins = {0, 0, 0, 0};

struct WorkersGuard {
    WorkersGuard() { raster::SetRasterThreads(kThreads); }
    ~WorkersGuard() {
        raster::SetWorkerSpinsForTests(nullptr);
        raster::SetRasterThreads(0);
    }
};

// Lets a band go on only when `count` bands have started, each on its own
// thread; a worker left asleep would hold the run for good.
class Rendezvous {
public:
    explicit Rendezvous(int count) : count_(count) {}
    void Arrive() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++arrived_;
        all_.notify_all();
        all_.wait(lock, [&] { return arrived_ >= count_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable all_;
    int count_, arrived_ = 0;
};

TEST(WorkerSleepThreadTest, SleepingWorkersWakeForEveryRun) {
    WorkersGuard guard;
    raster::SetWorkerSpinsForTests(&kNoSpins);
    SleepWatch watch;
    raster::RunBands(kThreads, [](int) {}, kThreads);  // starts the workers, or wakes those there were
    for (int run = 0; run < 50; ++run) {
        watch.WaitForWorkersAsleep(kThreads - 1);
        Rendezvous two(2);
        std::vector<int> taken(2, 0);
        raster::RunBands(
            2,
            [&](int band) {
                two.Arrive();
                ++taken[size_t(band)];
            },
            kThreads);
        ASSERT_EQ(taken, std::vector<int>({1, 1})) << "run " << run;
    }
}

// The caller sleeps for the last band a worker holds; that band's end must
// wake it.
TEST(WorkerSleepThreadTest, ACallerAsleepOnTheLastBandIsWokenWhenItEnds) {
    WorkersGuard guard;
    raster::SetWorkerSpinsForTests(&kNoSpins);
    SleepWatch watch;
    const std::thread::id caller = std::this_thread::get_id();
    for (int run = 0; run < 20; ++run) {
        std::mutex mutex;
        std::condition_variable started;
        bool workerStarted = false;
        const int sleepsBefore = watch.CallerSleeps();
        raster::RunBands(
            2,
            [&](int) {
                if (std::this_thread::get_id() == caller) {
                    // Holds the caller until a worker has a band, so that
                    // the caller runs out of bands first.
                    std::unique_lock<std::mutex> lock(mutex);
                    started.wait(lock, [&] { return workerStarted; });
                    return;
                }
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    workerStarted = true;
                }
                started.notify_all();
                watch.WaitForCallerAsleep();
            },
            kThreads);
        EXPECT_EQ(watch.CallerSleeps(), sleepsBefore + 1) << "run " << run;
    }
}

// A warm-up whose workers sleep again before the run comes wakes them for
// nothing; after kWarmsOutlivedBeforeSkipping of them in a row the next
// kWarmsSkipped warm-ups post nothing, and the one after posts again. Runs
// keep every band either way.
TEST(WorkerSleepThreadTest, WarmUpsThatTheWorkersOutliveAreSkippedForAWhile) {
    WorkersGuard guard;
    raster::SetWorkerSpinsForTests(&kNoSpins);  // a warmed worker sleeps again at once
    SleepWatch watch;
    const auto runAfterIdle = [&] {
        watch.WaitForWorkersIdle(kThreads - 1);
        std::vector<std::atomic<int>> taken(8);
        raster::RunBands(8, [&](int band) { taken[size_t(band)].fetch_add(1); }, kThreads);
        for (const std::atomic<int>& count : taken) ASSERT_EQ(count.load(), 1);
    };
    raster::RunBands(kThreads, [](int) {}, kThreads);  // starts the workers afresh
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int warm = 0; warm < raster::kWarmsOutlivedBeforeSkipping; ++warm) {
            const uint64_t posts = raster::WorkerPostsForTests();
            raster::WarmWorkers();
            ASSERT_EQ(raster::WorkerPostsForTests(), posts + 1) << "warm-up " << warm;
            runAfterIdle();
        }
        for (int skipped = 0; skipped < raster::kWarmsSkipped; ++skipped) {
            const uint64_t posts = raster::WorkerPostsForTests();
            raster::WarmWorkers();
            ASSERT_EQ(raster::WorkerPostsForTests(), posts) << "skipped warm-up " << skipped;
            runAfterIdle();
        }
    }
}

// A run that comes while the warmed workers still spin finds the warm-up
// useful: every warm-up posts.
TEST(WorkerSleepThreadTest, WarmUpsThatTheRunMeetsAreNeverSkipped) {
    WorkersGuard guard;
    // Warmed workers spin for seconds, so the run comes first; any other
    // wait sleeps at once.
    const raster::WorkerSpins longWarm = {0, 0, 1 << 30, 0};
    raster::SetWorkerSpinsForTests(&longWarm);
    SleepWatch watch;
    raster::RunBands(kThreads, [](int) {}, kThreads);
    for (int warm = 0; warm < 2 * (raster::kWarmsOutlivedBeforeSkipping + raster::kWarmsSkipped); ++warm) {
        watch.WaitForWorkersIdle(kThreads - 1);
        const uint64_t posts = raster::WorkerPostsForTests();
        raster::WarmWorkers();
        ASSERT_EQ(raster::WorkerPostsForTests(), posts + 1) << "warm-up " << warm;
        raster::RunBands(kThreads, [](int) {}, kThreads);
    }
}

// A frame through the device: the workers sleep after it, and the next
// frame's first kept draw wakes them before its draws are rasterized. The
// device's runs have two bands (two strips of rows), so it has two threads:
// every run wakes its one worker.
class FrameSleepThreadTest : public SceneDevice {
protected:
    static constexpr int kFrameThreads = 2;

    void SetUp() override {
        SceneDevice::SetUp();
        lumiva::d3d9::SetRasterThreadCount(kFrameThreads);
        raster::SetThreadedPixelsForTests(0);  // the small frame reaches the workers
        MakeDevice();  // inside a scene
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device_->SetFVF(rastertest::kScreenFvf);
    }

    void TearDown() override {
        SceneDevice::TearDown();
        raster::SetThreadedPixelsForTests(-1);
    }

    void DrawQuad(float x0, float x1, D3DCOLOR c) {
        const std::vector<rastertest::ScreenVtx> quad = {{x0, 0, 0.5f, 1, c, 0, 0},
                                                         {x1, 0, 0.5f, 1, c, 1, 0},
                                                         {x0, float(kSize), 0.5f, 1, c, 0, 1},
                                                         {x1, float(kSize), 0.5f, 1, c, 1, 1}};
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(quad[0])), D3D_OK);
    }

    // The back buffer's bytes as they are now: no lock, so kept draws stay kept.
    D3DCOLOR RawPixel(UINT x, UINT y) {
        IDirect3DSurface9* back = nullptr;
        device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        const std::vector<BYTE>& bytes = lumiva::d3d9::AsSurface(back)->Pixels().bytes;
        D3DCOLOR c;
        std::memcpy(&c, bytes.data() + (y * kSize + x) * 4, 4);
        back->Release();
        return c | 0xFF000000u;
    }
};

// With the workers' own spins: after a frame they go to sleep of
// themselves; the first kept draw of the next frame wakes them, the draws
// after it do not post, and the frame's pixels come at its end, from a run
// that wakes them again.
TEST_F(FrameSleepThreadTest, WorkersSleepBetweenFramesAndTheFirstKeptDrawWakesThem) {
    SleepWatch watch;
    DrawQuad(0, float(kSize), 0xFF0000FFu);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    watch.WaitForWorkersIdle(kFrameThreads - 1);

    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    const int asleep = watch.WorkerWakes();
    const uint64_t posts = raster::WorkerPostsForTests();
    DrawQuad(0, 16, 0xFFFF0000u);
    EXPECT_EQ(raster::WorkerPostsForTests(), posts + 1);
    watch.WaitForWorkersIdle(kFrameThreads - 1);
    EXPECT_EQ(watch.WorkerWakes(), asleep + kFrameThreads - 1);
    EXPECT_EQ(RawPixel(4, 4), 0xFF0000FFu);  // kept, not drawn yet
    const int warmed = watch.WorkerWakes();
    DrawQuad(16, 32, 0xFF00FF00u);
    EXPECT_EQ(raster::WorkerPostsForTests(), posts + 1);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(RawPixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(RawPixel(20, 4), 0xFF00FF00u);
    watch.WaitForWorkersIdle(kFrameThreads - 1);
    EXPECT_EQ(watch.WorkerWakes(), warmed + kFrameThreads - 1);
}

}  // namespace
}  // namespace worker_sleep_thread_test
