#include "d3d9/raster/primitive/RasterWorkers.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace raster {

namespace {

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Pauses a waiting thread spins before it sleeps on the condition
// variable, by what it waits for. A worker with nothing announced spins
// only a few microseconds: a frame's runs come in bursts, and between
// frames its spinning takes processors the host's own threads want. After
// a run that another follows at once, and after a warm-up, the next run is
// due within some tens of microseconds, less than a sleep and its wake-up
// cost. The caller waiting for its run's last bands spins longest: that
// costs no other thread and spares the end of every run a wake-up.
constexpr WorkerSpins kDefaultSpins = {1 << 8, 1 << 12, 1 << 12, 1 << 15};

std::atomic<int> g_spinPauses[4] = {kDefaultSpins.idle, kDefaultSpins.soon, kDefaultSpins.warmed,
                                     kDefaultSpins.caller};
std::mutex g_hookMutex;
BandOrderHook g_bandOrder;
WorkerSleepHook g_sleepHook;

enum SpinKind { kIdleSpin, kSoonSpin, kWarmedSpin, kCallerSpin };

int SpinPauses(SpinKind kind) { return g_spinPauses[kind].load(std::memory_order_relaxed); }

// Tells a test's hook that a thread goes to sleep or has woken; the hook
// is read under its lock, which only the sleeping path pays for.
void NoteSleep(Sleeper who, bool asleep, uint64_t post) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    if (g_sleepHook) g_sleepHook(who, asleep, post);
}

int64_t ThreadCpuNanoseconds(clockid_t clock) {
    timespec used{};
    if (clock_gettime(clock, &used) != 0) return 0;
    return int64_t(used.tv_sec) * 1000000000 + used.tv_nsec;
}

// One set of bands at a time. The run's band count and next band share one
// word, so a worker claims a band of whichever run is current and reads
// the job only after the claim: a worker that wakes late never runs a job
// that has returned. Each post says how long the workers spin for the next
// one before they sleep; `posted_` is the generation they sleep on, so a
// post made while a worker is on its way to sleep is never missed.
class WorkerPool {
public:
    ~WorkerPool() { Stop(); }

    // The pool keeps `poolThreads` - 1 workers whatever a run uses: a run
    // of few bands wakes fewer of them rather than making the pool again.
    void Run(int poolThreads, int threads, int bands, BandJob job, NextRun next) {
        std::lock_guard<std::mutex> runLock(runMutex_);  // one draw's bands at a time
        EnsureWorkers(poolThreads - 1);
        JudgeWarm();
        job_ = &job;
        unfinished_.store(bands, std::memory_order_relaxed);
        ticket_.store(uint64_t(uint32_t(bands)) << 32, std::memory_order_release);
        Post(next == NextRun::kSoon ? kSoonSpin : kIdleSpin, threads - 1);
        TakeBands();
        WaitUntilFinished();
    }

    // Sleeping workers are woken to spin for a run that is coming: their
    // wake-up then overlaps the caller's work instead of delaying the run.
    // Nothing happens while a run is under way (its workers are awake).
    void Warm(int threads) {
        std::unique_lock<std::mutex> runLock(runMutex_, std::try_to_lock);
        if (!runLock.owns_lock()) return;
        EnsureWorkers(threads - 1);
        if (warmsToSkip_ > 0) {
            --warmsToSkip_;
            return;
        }
        warmOutlived_.store(false, std::memory_order_relaxed);
        warmed_ = true;
        Post(kWarmedSpin, threads - 1);  // without bands: the workers claim nothing and wait again
    }

    uint64_t Posts() const { return posted_.load(std::memory_order_seq_cst); }

    // Workers that were stopped left their time behind, so the sum only grows.
    WorkerCpuTime CpuTime() {
        std::lock_guard<std::mutex> runLock(runMutex_);  // the workers stay as they are
        WorkerCpuTime out;
        out.nanoseconds = retiredCpuNs_.load(std::memory_order_relaxed);
        for (std::thread& t : workers_) {
            clockid_t clock;
            if (pthread_getcpuclockid(t.native_handle(), &clock) != 0) continue;
            ++out.workers;
            out.nanoseconds += ThreadCpuNanoseconds(clock);
        }
        return out;
    }


private:
    // Before a run: did the warm-up before it, if any, find its workers
    // asleep again? (A worker spinning when the run is posted never reports
    // its warmed spin outlived.)
    void JudgeWarm() {
        if (!warmed_) return;
        warmed_ = false;
        warmsOutlived_ = warmOutlived_.exchange(false, std::memory_order_relaxed) ? warmsOutlived_ + 1 : 0;
        if (warmsOutlived_ < kWarmsOutlivedBeforeSkipping) return;
        warmsOutlived_ = 0;
        warmsToSkip_ = kWarmsSkipped;
    }

    // Spinning workers see the post at once; `wanted` sleeping ones are
    // woken. One left asleep wakes at a later post (its generation has
    // passed by then), so none ever sleeps through work it is needed for.
    void Post(SpinKind spinAfter, int wanted) {
        spinAfter_.store(spinAfter, std::memory_order_relaxed);
        posted_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (wanted >= int(workers_.size())) return wake_.notify_all();
        for (int i = 0; i < wanted; ++i) wake_.notify_one();
    }

    void EnsureWorkers(int wanted) {
        if (int(workers_.size()) == wanted) return;
        Stop();
        stopping_.store(false, std::memory_order_relaxed);
        warmed_ = false;  // new workers, a new record of warm-ups
        warmsOutlived_ = warmsToSkip_ = 0;
        const uint64_t posted = posted_.load(std::memory_order_relaxed);
        for (int i = 0; i < wanted; ++i)
            workers_.emplace_back([this, posted] {
                WorkerLoop(posted);
                retiredCpuNs_.fetch_add(ThreadCpuNanoseconds(CLOCK_THREAD_CPUTIME_ID), std::memory_order_relaxed);
            });
    }

    void Stop() {
        stopping_.store(true, std::memory_order_seq_cst);
        posted_.fetch_add(1, std::memory_order_seq_cst);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            wake_.notify_all();
        }
        for (std::thread& t : workers_) t.join();
        workers_.clear();
    }

    void WorkerLoop(uint64_t seen) {
        for (;;) {
            // The spin the latest post asked for; one made meanwhile is seen
            // at the first look below.
            seen = AwaitPost(seen, SpinKind(spinAfter_.load(std::memory_order_relaxed)));
            if (stopping_.load(std::memory_order_acquire)) return;
            TakeBands();
        }
    }

    uint64_t AwaitPost(uint64_t seen, SpinKind spin) {
        for (int i = SpinPauses(spin); i > 0; --i) {
            const uint64_t now = posted_.load(std::memory_order_acquire);
            if (now != seen) return now;
            CpuRelax();
        }
        // Told before the sleep, so that the next run, which wakes it, knows.
        if (spin == kWarmedSpin) warmOutlived_.store(true, std::memory_order_relaxed);
        NoteSleep(Sleeper::kWorker, true, seen);
        uint64_t now;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            wake_.wait(lock, [&] { return (now = posted_.load(std::memory_order_seq_cst)) != seen; });
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
        }
        NoteSleep(Sleeper::kWorker, false, now);
        return now;
    }

    bool ClaimBand(int& band) {
        uint64_t ticket = ticket_.load(std::memory_order_acquire);
        for (;;) {
            const uint32_t bands = uint32_t(ticket >> 32), next = uint32_t(ticket);
            if (next >= bands) return false;
            if (ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel,
                                              std::memory_order_acquire)) {
                band = int(next);
                return true;
            }
        }
    }

    void TakeBands() {
        for (int band; ClaimBand(band);) {
            (*job_)(band);
            if (unfinished_.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
                callerSleeping_.load(std::memory_order_seq_cst)) {
                std::lock_guard<std::mutex> lock(mutex_);
                done_.notify_all();
            }
        }
    }

    void WaitUntilFinished() {
        for (int i = SpinPauses(kCallerSpin); i > 0; --i) {
            if (unfinished_.load(std::memory_order_acquire) == 0) return;
            CpuRelax();
        }
        NoteSleep(Sleeper::kCaller, true, 0);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            callerSleeping_.store(true, std::memory_order_seq_cst);
            done_.wait(lock, [&] { return unfinished_.load(std::memory_order_seq_cst) == 0; });
            callerSleeping_.store(false, std::memory_order_relaxed);
        }
        NoteSleep(Sleeper::kCaller, false, 0);
    }

    std::mutex runMutex_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    const BandJob* job_ = nullptr;  // written before a run is posted, read after a claim
    std::atomic<uint64_t> ticket_{0};  // band count << 32 | next band
    std::atomic<int> unfinished_{0};
    std::atomic<uint64_t> posted_{0};
    std::atomic<int> spinAfter_{kIdleSpin};  // the SpinKind the latest post asked for
    std::atomic<int> sleepers_{0};
    std::atomic<bool> callerSleeping_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int64_t> retiredCpuNs_{0};
    // Warm-ups, under runMutex_: one posted since the last run; outlived
    // ones in a row; calls still to skip.
    bool warmed_ = false;
    int warmsOutlived_ = 0, warmsToSkip_ = 0;
    std::atomic<bool> warmOutlived_{false};  // a worker slept after the latest warm-up's spin
};

constexpr int64_t kThreadedPixels = 1 << 16;

std::atomic<int> g_threads{0};
std::atomic<int64_t> g_threadedPixels{kThreadedPixels};

WorkerPool& Pool() {
    static WorkerPool pool;
    return pool;
}

// The processors this process may run on: a container or a pinned run
// offers fewer than the machine has, and more workers than those only wait.
int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1, int(std::thread::hardware_concurrency()));
}

}  // namespace

void SetRasterThreads(int count) { g_threads.store(std::max(0, count), std::memory_order_relaxed); }

int RasterThreads() {
    const int count = g_threads.load(std::memory_order_relaxed);
    if (count > 0) return count;
    // Asked once: the library reads it from the system on every call.
    static const int processors = UsableProcessors();
    return processors;
}

int64_t ThreadedPixels() { return g_threadedPixels.load(std::memory_order_relaxed); }

void SetThreadedPixelsForTests(int64_t pixels) {
    g_threadedPixels.store(pixels < 0 ? kThreadedPixels : pixels, std::memory_order_relaxed);
}

void SetBandOrderForTests(BandOrderHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_bandOrder = std::move(hook);
}

void SetWorkerSpinsForTests(const WorkerSpins* spins) {
    const WorkerSpins& chosen = spins ? *spins : kDefaultSpins;
    const int pauses[4] = {chosen.idle, chosen.soon, chosen.warmed, chosen.caller};
    for (int kind = 0; kind < 4; ++kind) g_spinPauses[kind].store(std::max(0, pauses[kind]), std::memory_order_relaxed);
}

void SetWorkerSleepHookForTests(WorkerSleepHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_sleepHook = std::move(hook);
}

uint64_t WorkerPostsForTests() { return Pool().Posts(); }

void WarmWorkers() {
    const int threads = RasterThreads();
    if (threads <= 1) return;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        if (g_bandOrder) return;  // the caller runs the bands itself
    }
    Pool().Warm(threads);
}

WorkerCpuTime WorkersCpuTime() { return Pool().CpuTime(); }

void RunBands(int bands, BandJob job, int threads, NextRun next) {
    threads = std::min({RasterThreads(), threads, bands});
    if (threads <= 1) {
        for (int band = 0; band < bands; ++band) job(band);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        if (g_bandOrder) {
            for (int band : g_bandOrder(bands)) job(band);
            return;
        }
    }
    Pool().Run(RasterThreads(), threads, bands, job, next);
}

}  // namespace raster
