// A place host whose first AttachRegion, on the region loader thread, runs
// an action there and then keeps the loader inside the call until the test
// lets it go: the test acts as the host's own thread meanwhile. A bounded
// wait only turns a deadlock into a failure.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "place/SceneRegion.h"
#include "place/ScenePlaceHost.h"
#include "support/QuietPlaceHost.h"

namespace place_test {

// Runs `inside` on the loader thread in its first AttachRegion, then keeps
// the loader there until Let (bounded).
class FirstAttachHost final : public test_support::QuietPlaceHost {
public:
    static constexpr auto kBound = std::chrono::seconds(10);

    int32_t FindRegionId(int32_t, uint32_t key) override { return int32_t(key & 0xFFFF); }
    void AttachRegion(int32_t, int32_t, KSceneRegion* region) override {
        std::unique_lock lock(mutex);
        ++attached;
        if (entered) return;
        entered = true;
        region->GetRegionIndices(&rx, &ry);
        changed.notify_all();
        lock.unlock();
        if (inside) inside(rx, ry);
        lock.lock();
        if (!changed.wait_for(lock, kBound, [this] { return let; })) timedOut = true;
        ended = true;
    }
    void WaitEntered() {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kBound, [this] { return entered; }));
    }
    void Let() {
        std::lock_guard lock(mutex);
        let = true;
        changed.notify_all();
    }
    bool Ended() {
        std::lock_guard lock(mutex);
        return ended;
    }
    int Attached() {
        std::lock_guard lock(mutex);
        return attached;
    }

    std::function<void(int32_t rx, int32_t ry)> inside;
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, let = false, ended = false, timedOut = false;
    int attached = 0;
    int32_t rx = 0, ry = 0;
};

}  // namespace place_test
