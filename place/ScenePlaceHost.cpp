/*
 * Keeps the single host pointer with a generation count so that replacing the host can wait for
 * loader calls still using the old one. Each KLoaderHostCall takes the host and the current
 * generation under the mutex and counts itself in running under that generation; its destructor
 * uncounts it and wakes any waiter. SetScenePlaceHost stores the new host, raises the generation
 * and waits until no call from an older generation remains, unless its own thread holds a loader
 * call.
 */
#include "place/ScenePlaceHost.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

struct HostSlot {
    std::mutex mutex;
    std::condition_variable callEnded;
    std::atomic<IScenePlaceHost*> host{nullptr};
    // Raised by every SetScenePlaceHost; the loader calls running, by the
    // generation of the host they hold. Under mutex.
    uint64_t generation = 0;
    std::map<uint64_t, int> running;
    std::function<void()> waitHook;
};

HostSlot& Slot() {
    static HostSlot slot;
    return slot;
}

thread_local int t_loaderCalls = 0;

}  // namespace

IScenePlaceHost* ScenePlaceHost() { return Slot().host.load(); }

void SetScenePlaceHost(IScenePlaceHost* host) {
    HostSlot& slot = Slot();
    std::unique_lock lock(slot.mutex);
    slot.host.store(host);
    const uint64_t now = ++slot.generation;
    if (t_loaderCalls > 0) return;
    // running is ordered by generation, so begin() is the oldest call; calls started after the
    // swap carry generation now and never hold up the wait.
    auto olderCallRuns = [&slot, now] { return !slot.running.empty() && slot.running.begin()->first < now; };
    if (!olderCallRuns()) return;
    if (std::function<void()> hook = slot.waitHook) {
        lock.unlock();
        hook();
        lock.lock();
    }
    slot.callEnded.wait(lock, [&] { return !olderCallRuns(); });
}

KLoaderHostCall::KLoaderHostCall() {
    HostSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    m_host = slot.host.load();
    m_generation = slot.generation;
    ++slot.running[m_generation];
    ++t_loaderCalls;
}

KLoaderHostCall::~KLoaderHostCall() {
    HostSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    --t_loaderCalls;
    auto running = slot.running.find(m_generation);
    if (--running->second == 0) slot.running.erase(running);
    slot.callEnded.notify_all();
}

void SetHostSwapWaitHook(std::function<void()> hook) {
    std::lock_guard lock(Slot().mutex);
    Slot().waitHook = std::move(hook);
}
