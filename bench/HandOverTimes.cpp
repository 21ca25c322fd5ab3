/*
 * Measures, for each pair of the given processors, how long one thread's write takes to be seen by
 * a thread on the other processor. HandOverTimes saves the calling thread's affinity, then for
 * each pair calls HandOverNs, which pins the caller to one processor and a new partner thread to
 * the other and bounces a counter between them, and keeps the least of kTries runs. It then
 * restores the caller's affinity and sorts the pairs fastest first. One failed pin empties the
 * whole result. Described turns the sorted list into one line.
 */
#include "HandOverTimes.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace peer3d {

namespace {

// Each round trip is two hand-overs, so a run times 20,000 of them.
constexpr int kRoundTrips = 10000;
constexpr int kTries = 3;  // the least of these: a try the host interrupted is slower

// Moves the calling thread onto `cpu` alone; false when the system refuses.
bool Pin(int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
}

// The counter steps through distinct values: in round i the caller writes 2i+1, the partner waits
// for it and writes 2i+2, and the caller waits for that, so no wait can match a value left from an
// earlier round. With 10,000 round trips taking 1 ms in all, the result is 1,000,000 ns / 20,000 =
// 50 ns.
double HandOverNs(int a, int b) {
    alignas(64) std::atomic<int> flag{0};
    std::atomic<bool> pinned{true};
    std::thread partner([&] {
        if (!Pin(b)) pinned = false;
        for (int i = 0; i < kRoundTrips; ++i) {
            while (flag.load(std::memory_order_acquire) != 2 * i + 1) {
            }
            flag.store(2 * i + 2, std::memory_order_release);
        }
    });
    if (!Pin(a)) pinned = false;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRoundTrips; ++i) {
        flag.store(2 * i + 1, std::memory_order_release);
        while (flag.load(std::memory_order_acquire) != 2 * i + 2) {
        }
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    partner.join();
    // -1 when either thread could not be pinned, which stops every loop in HandOverTimes.
    return pinned ? ns / (2.0 * kRoundTrips) : -1.0;
}

}  // namespace

std::vector<HandOver> HandOverTimes(const std::vector<int>& processors) {
    cpu_set_t before;
    // HandOverNs pins the calling thread as well, so its affinity is kept here and put back once
    // every pair has run.
    if (pthread_getaffinity_np(pthread_self(), sizeof before, &before) != 0) return {};
    std::vector<HandOver> out;
    bool pinned = true;
    for (size_t i = 0; i < processors.size() && pinned; ++i)
        for (size_t j = i + 1; j < processors.size() && pinned; ++j) {
            // 1e300 only seeds the minimum: the first try's time always replaces it.
            HandOver pair{processors[i], processors[j], 1e300};
            for (int t = 0; t < kTries && pinned; ++t) {
                const double ns = HandOverNs(pair.a, pair.b);
                // A failed try still pushes its pair, but the list is dropped below.
                pinned = ns >= 0;
                pair.ns = std::min(pair.ns, ns);
            }
            out.push_back(pair);
        }
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
    if (!pinned) return {};
    // Stable, so pairs with equal times stay in the order of `processors`.
    std::stable_sort(out.begin(), out.end(), [](const HandOver& x, const HandOver& y) { return x.ns < y.ns; });
    return out;
}

std::string Described(const std::vector<HandOver>& pairs) {
    std::string out;
    for (const HandOver& p : pairs) {
        char text[48];
        // For example "0-1 40, 0-2 118": the separator goes before every entry but the first.
        std::snprintf(text, sizeof text, "%s%d-%d %.0f", out.empty() ? "" : ", ", p.a, p.b, p.ns);
        out += text;
    }
    return out;
}

}  // namespace peer3d
