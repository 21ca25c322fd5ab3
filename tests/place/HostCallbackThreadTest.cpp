// Release asked for by the host from inside the place's question about an
// object's light, while the region loader has a read to complete that
// needs the objects lock. The loader is held at that point through its
// hook, let go from inside the question, and the host's calls run on a
// thread of their own so that a deadlock ends in a failure after a bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "LoaderFixture.h"
#include "place/ScenePlaceHost.h"
#include "support/QuietPlaceHost.h"

namespace place_test {
namespace host_callback_thread_test {
namespace {

constexpr auto kDeadlockBound = std::chrono::seconds(20);

GeneratedMapFields SmallMap() {
    GeneratedMapFields map;
    map.folder = "\\Maps\\callbacks";
    map.left = map.top = 11;
    map.width = map.height = 5;
    map.objects = 4;
    return map;
}

// Runs its action at the first light question.
class ReleasingHost final : public test_support::QuietPlaceHost {
public:
    void GetObjectLight(int32_t, int32_t, KHostObjectLight* out) override {
        *out = KHostObjectLight{0, 0, 0, 0xFFFFFFFF, 64};
        if (!onLight) return;
        auto action = std::move(onLight);
        onLight = nullptr;
        action();
    }
    std::function<void()> onLight;
};

using HostCallbackThreadTest = LoaderTest;

TEST_F(HostCallbackThreadTest, ReleaseFromALightQuestionNeitherWaitsForTheLoaderNorEndsIt) {
    ReleasingHost host;
    SetScenePlaceHost(&host);
    struct Case {
        const char* name;
        std::function<KSceneObject*()> call;
    } cases[] = {
        {"AddObject", [this] { return Place().AddObject(3, 2, X(13) + 80, Y(13) + 80, 0, 2 | 8); }},
        {"the merge",
         [this] {
             Place().MergeRegionObjects();
             return static_cast<KSceneObject*>(nullptr);
         }},
    };
    bool written = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LoadGenerated(SmallMap(), !written));
        written = true;
        // The centre region's read lands and waits to be activated, which
        // takes the objects lock.
        probe.HoldAt(RegionLoaderStep::Kept);
        Place().SetFocus(X(13), Y(13), 0);
        EXPECT_EQ(probe.WaitHeld(), (RegionIndices{13, 13}));
        // A lit object, whose light the merge asks for again.
        KSceneObject* lit = Place().AddObject(3, 1, X(13) + 50, Y(13) + 50, 0, 2 | 8);
        ASSERT_NE(lit, nullptr);
        bool released = false;
        host.onLight = [this, &released] {
            probe.Let();
            Place().Release();
            released = !Place().IsInited();
        };
        auto call = std::async(std::launch::async, c.call);
        if (call.wait_for(kDeadlockBound) == std::future_status::timeout) {
            ADD_FAILURE() << "the host's thread waits for the loader, which waits for the objects lock";
            std::fflush(nullptr);
            std::_Exit(1);
        }
        KSceneObject* added = call.get();
        EXPECT_TRUE(host.onLight == nullptr) << "the light was not asked";
        EXPECT_FALSE(released) << "Release went ahead inside the place's own call";
        EXPECT_TRUE(Place().IsInited());
        probe.Drain(Place());
        Place().RemoveObject(0, 0, &added);
        Place().RemoveObject(0, 0, &lit);
    }
    // From outside every call the place releases, ending the loader.
    Place().Release();
    EXPECT_FALSE(Place().IsInited());
    EXPECT_EQ(Place().LoaderThread(), nullptr);
}

}  // namespace
}  // namespace host_callback_thread_test
}  // namespace place_test
