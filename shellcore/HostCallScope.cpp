#include "shellcore/HostCallScope.h"

#include <deque>

namespace {

struct PendingRelease {
    void* handle;
    DeferredRelease release;
};

// Per thread: the interface is the host's thread's, but the place's loader
// thread reaches the host too, and its calls must not wait for the host's.
thread_local int t_depth = 0;

std::deque<PendingRelease>& Pending() {
    thread_local std::deque<PendingRelease> pending;
    return pending;
}

}  // namespace

KHostCallScope::KHostCallScope() { ++t_depth; }

// The releases run while the outermost scope is still open, so what their
// own callbacks give back joins the queue instead of running inside them.
KHostCallScope::~KHostCallScope() {
    if (t_depth == 1) {
        std::deque<PendingRelease>& pending = Pending();
        while (!pending.empty()) {
            const PendingRelease next = pending.front();
            pending.pop_front();
            next.release(next.handle);
        }
    }
    --t_depth;
}

bool InHostCallScope() { return t_depth > 0; }

void DeferRelease(void* handle, DeferredRelease release) { Pending().push_back({handle, release}); }

size_t PendingReleases(const void* handle) {
    size_t count = 0;
    for (const PendingRelease& pending : Pending()) count += pending.handle == handle ? 1 : 0;
    return count;
}
