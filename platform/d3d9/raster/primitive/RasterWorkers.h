// Worker threads for large draws and for a scene's kept draws (FrameBins.h,
// one band a strip of rows). A draw's primitives are binned into strips of
// rows; each strip runs the primitives that reach it in order, clipped to
// its rows, so each pixel sees the same writes in the same order whichever
// thread runs its strip and however many there are.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace raster {

// Threads that rasterize a large draw, the caller included. 1 draws on the
// caller alone, as before; 0 (the start) means the processor count.
void SetRasterThreads(int count);
int RasterThreads();

// Work that covers fewer pixels than this stays on the caller: waking the
// workers would cost more than the rows.
int64_t ThreadedPixels();
// For tests: a smaller bound lets small targets reach the workers; a
// negative one restores the default.
void SetThreadedPixelsForTests(int64_t pixels);

// A borrowed band job: calling it costs one indirect call and building it
// allocates nothing, unlike a std::function over a capturing lambda.
class BandJob {
public:
    // The callable must outlive the call it is handed to.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, BandJob>>>
    BandJob(F&& f)
        : object_(const_cast<void*>(static_cast<const void*>(&f))),
          call_([](void* o, int band) { (*static_cast<std::remove_reference_t<F>*>(o))(band); }) {}
    void operator()(int band) const { call_(object_, band); }

private:
    void* object_;
    void (*call_)(void*, int);
};

// Whether the caller starts another run right after this one, with little
// work of its own between: the workers then wait for it spinning rather
// than sleeping.
enum class NextRun { kLater, kSoon };

// Runs job(band) for every band in [0, bands), on the workers and the
// caller, and returns when all have finished. `threads` caps the sleeping
// workers woken for it (the caller included; workers still awake from the
// last run may join too); RasterThreads() caps it too, and 1 keeps the run
// on the caller.
void RunBands(int bands, BandJob job, int threads, NextRun next = NextRun::kLater);

// Bands are coming soon (a frame's draws are being kept): sleeping workers
// start spinning now, so that waking them does not delay the run. They go
// back to sleep if none comes within their spin. When that happened to
// kWarmsOutlivedBeforeSkipping warm-ups in a row (draws that take longer
// than the spin, as most frames' do), the next kWarmsSkipped calls do
// nothing: such a warm-up only spins and wakes the workers once more a
// frame, and the run still finds them asleep.
void WarmWorkers();
constexpr int kWarmsOutlivedBeforeSkipping = 3;
constexpr int kWarmsSkipped = 15;

// The pool's worker threads (the caller not included) and the processor
// time they have used since they started, for benchmarks that split a
// process's time between its renderers.
struct WorkerCpuTime {
    int workers = 0;
    int64_t nanoseconds = 0;
};
WorkerCpuTime WorkersCpuTime();

// For tests: when set, RunBands hands the caller the bands it would share
// with workers in the order the hook gives (a permutation of 0..bands-1)
// and uses no thread.
using BandOrderHook = std::function<std::vector<int>(int bands)>;
void SetBandOrderForTests(BandOrderHook hook);

// Pauses a thread spins for work before it sleeps: a worker with no run
// announced, after a run that another follows at once, after a warm-up,
// and the caller waiting for its run's last bands.
struct WorkerSpins {
    int idle, soon, warmed, caller;
};
// For tests: zeros make every wait sleep at once; null restores the defaults.
void SetWorkerSpinsForTests(const WorkerSpins* spins);

// For tests: called on a worker's thread as it goes to sleep (asleep true)
// and when its sleep ends (false), always in pairs, with the post it sleeps
// past and then the one it woke for (see WorkerPostsForTests); and so on
// the caller's thread around its sleep for the last bands of a run. It must
// not start runs.
enum class Sleeper { kWorker, kCaller };
using WorkerSleepHook = std::function<void(Sleeper who, bool asleep, uint64_t post)>;
void SetWorkerSleepHookForTests(WorkerSleepHook hook);
// For tests: how many times work or a warm-up was posted to the workers;
// a worker asleep past the latest post has nothing coming.
uint64_t WorkerPostsForTests();

}  // namespace raster
