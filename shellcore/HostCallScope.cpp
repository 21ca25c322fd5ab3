#include "shellcore/HostCallScope.h"

#include <deque>

namespace {

struct PendingRelease {
    void* handle;
    DeferredRelease release;
};

// Per thread: the interface is the host's thread's, but the place's loader
// thread reaches the host too, and its calls must not wait for the host's.
// Plain values only: a thread-local with a destructor would keep the module
// loaded after the host's dlclose for as long as the thread lives. The
// queue lives while the outermost scope runs its releases.
thread_local int t_depth = 0;
thread_local std::deque<PendingRelease>* t_pending = nullptr;

void RunPendingReleases() {
    if (!t_pending) return;
    while (!t_pending->empty()) {
        const PendingRelease next = t_pending->front();
        t_pending->pop_front();
        next.release(next.handle);
    }
    delete t_pending;
    t_pending = nullptr;
}

}  // namespace

KHostCallScope::KHostCallScope() { ++t_depth; }

// The releases run while the outermost scope is still open, so what their
// own callbacks give back joins the queue instead of running inside them.
KHostCallScope::~KHostCallScope() {
    if (t_depth == 1) RunPendingReleases();
    --t_depth;
}

bool InHostCallScope() { return t_depth > 0; }

void DeferRelease(void* handle, DeferredRelease release) {
    if (!t_pending) t_pending = new std::deque<PendingRelease>;
    t_pending->push_back({handle, release});
}

size_t PendingReleases(const void* handle) {
    size_t count = 0;
    if (t_pending)
        for (const PendingRelease& pending : *t_pending) count += pending.handle == handle ? 1 : 0;
    return count;
}
