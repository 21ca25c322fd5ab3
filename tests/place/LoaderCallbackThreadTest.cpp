// What a host may do from the calls the region loader thread makes to it
// (FindRegionId, AttachRegion, the region-loaded callback): the few place
// operations that are safe beside the host's thread run, every other one
// is refused with a log line and changes nothing. SetHost waits for a
// loader call to the host it replaces. Each interleaving is set up through
// the loader's hooks and the hosts' own waits; a bounded wait only turns a
// deadlock into a failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FirstAttachHost.h"
#include "LoaderFixture.h"
#include "place/RegionPack.h"
#include "place/ScenePlaceHost.h"
#include "support/QuietPlaceHost.h"

namespace place_test::loader_callback_thread_test {
namespace {

constexpr auto kDeadlockBound = std::chrono::seconds(10);

GeneratedMapFields CallbackMap() {
    GeneratedMapFields map;
    map.folder = "\\Maps\\callbacks";
    map.left = map.top = 11;
    map.width = map.height = 3;
    map.tiles = 4, map.groundRecords = 2, map.objects = 6, map.lights = 1;
    map.pack = true;
    map.mapId = 3;
    return map;
}

class CountingHost final : public test_support::QuietPlaceHost {
public:
    int32_t FindRegionId(int32_t, uint32_t key) override { return int32_t(key & 0xFFFF); }
    void AttachRegion(int32_t, int32_t, KSceneRegion*) override { ++attached; }
    std::atomic<int> attached{0};
};

class LoaderCallbackThreadTest : public LoaderTest {
protected:
    void TearDown() override {
        SetHostSwapWaitHook({});
        probe.Remove();
        SetScenePlaceHost(nullptr);
        LoaderTest::TearDown();
    }
    std::vector<std::string> RefusalLines() {
        std::vector<std::string> lines;
        for (std::string& line : TakeLog())
            if (line.find("from the region loader thread is refused") != std::string::npos ||
                line.find("Release from a callback") != std::string::npos)
                lines.push_back(std::move(line));
        return lines;
    }
};

TEST_F(LoaderCallbackThreadTest, SetHostReturnsOnlyAfterTheLoadersCallToTheOldHost) {
    auto* old = new FirstAttachHost;
    Place().SetHost(old);
    ASSERT_TRUE(LoadGenerated(CallbackMap()));
    Place().SetFocus(X(12), Y(12), 0);
    old->WaitEntered();

    bool waited = false, endedWhenWaiting = true;
    SetHostSwapWaitHook([&] {
        waited = true;
        endedWhenWaiting = old->Ended();
        old->Let();
    });
    CountingHost fresh;
    Place().SetHost(&fresh);
    const bool endedWhenSet = old->Ended();
    SetHostSwapWaitHook({});
    old->Let();  // for a SetHost that did not wait
    probe.Drain(Place());
    EXPECT_TRUE(waited) << "SetHost returned while the loader was inside the old host";
    EXPECT_FALSE(endedWhenWaiting);
    EXPECT_TRUE(endedWhenSet);
    EXPECT_FALSE(old->timedOut);
    EXPECT_EQ(old->Attached(), 1);
    delete old;  // the host frees the old one at once
    // The regions after the swap went to the new host.
    EXPECT_GT(fresh.attached.load(), 0);
    ExpectSettledWindow(CallbackMap());
}

// SetHost from inside the loader's call is refused: it would wait for the
// call it is made from.
TEST_F(LoaderCallbackThreadTest, SetHostFromTheLoadersCallIsRefused) {
    FirstAttachHost host;
    CountingHost other;
    host.inside = [&](int32_t, int32_t) { Place().SetHost(&other); };
    Place().SetHost(&host);
    ASSERT_TRUE(LoadGenerated(CallbackMap()));
    Place().SetFocus(X(12), Y(12), 0);
    host.WaitEntered();
    host.Let();
    probe.Drain(Place());
    EXPECT_EQ(ScenePlaceHost(), &host);
    EXPECT_EQ(other.attached.load(), 0);
    EXPECT_EQ(RefusalLines(), std::vector<std::string>{"[Scene]SetHost from the region loader thread is refused"});
}

// One row an operation: the call made from AttachRegion, and for the
// allowed ones a check of what it gave.
struct CallbackCall {
    const char* name;
    bool allowed;
    std::function<bool(KScenePlace&, int32_t rx, int32_t ry)> call;  // false: the result is wrong
};

std::vector<CallbackCall> CallbackCalls() {
    static char name[32];
    static int32_t a = 7, b = 7, c = 7;
    return {
        {"GetMapId", true, [](KScenePlace& p, int32_t, int32_t) { return p.GetMapId() == CallbackMap().mapId; }},
        {"GetMapExtraA", true, [](KScenePlace& p, int32_t, int32_t) { return p.GetMapExtraA() == 0; }},
        {"GetMapExtraB", true, [](KScenePlace& p, int32_t, int32_t) { return p.GetMapExtraB() == 0; }},
        {"GetRegionOrigin", true,
         [](KScenePlace& p, int32_t rx, int32_t ry) {
             int32_t x = 0, y = 0;
             p.GetRegionOrigin(rx, ry, &x, &y);
             return x == rx * 512 && y == ry * 1024;
         }},
        {"IsPlaceReady", true, [](KScenePlace& p, int32_t, int32_t) { return p.IsPlaceReady() == 1; }},
        {"GetShell", true, [](KScenePlace& p, int32_t, int32_t) { return p.GetShell() != nullptr; }},
        {"NoOp64", true, [](KScenePlace& p, int32_t, int32_t) { return p.NoOp64(1), true; }},
        {"SetRegionLoadedCallback", true,
         [](KScenePlace& p, int32_t, int32_t) { return p.SetRegionLoadedCallback(RecordCallback), true; }},
        {"OpenRegionData", true,
         [](KScenePlace& p, int32_t rx, int32_t ry) {
             KMemFile* file = p.OpenRegionData(rx, ry);
             return file && file->Size() == GenerateRegionFile(CallbackMap(), rx, ry).size();
         }},
        {"UnloadMap", false, [](KScenePlace& p, int32_t, int32_t) { return p.UnloadMap(), true; }},
        {"UpdateFrame", false, [](KScenePlace& p, int32_t, int32_t) { return p.UpdateFrame(), true; }},
        {"LoadMap", false, [](KScenePlace& p, int32_t, int32_t) { return !p.LoadMap(CallbackMap().mapId, 0, 0); }},
        {"LoadMapFromFolder", false,
         [](KScenePlace& p, int32_t, int32_t) { return !p.LoadMapFromFolder(CallbackMap().folder.c_str()); }},
        {"SetFocus", false, [](KScenePlace& p, int32_t, int32_t) { return p.SetFocus(0, 0, 0), true; }},
        {"ResetObjects", false, [](KScenePlace& p, int32_t, int32_t) { return p.ResetObjects(), true; }},
        {"AddObject", false,
         [](KScenePlace& p, int32_t rx, int32_t ry) { return p.AddObject(6, 2, rx * 512, ry * 1024, 0, 1) == nullptr; }},
        {"Paint", false, [](KScenePlace& p, int32_t, int32_t) { return p.Paint(), true; }},
        {"SetWeather", false, [](KScenePlace& p, int32_t, int32_t) { return p.SetWeather(1), true; }},
        {"SelectRegionObject", false,
         [](KScenePlace& p, int32_t rx, int32_t ry) { return p.SelectRegionObject(rx, ry, 0), true; }},
        {"GetObstacle", false,
         [](KScenePlace& p, int32_t rx, int32_t ry) { return p.GetObstacle(rx * 512 + 40, ry * 1024 + 40) == 0; }},
        {"GetFocus", false,
         [](KScenePlace& p, int32_t, int32_t) {
             int32_t x = 7, y = 7, z = 7;
             p.GetFocus(&x, &y, &z);
             return x == 7 && y == 7 && z == 7;
         }},
        {"GetMapInfo", false,
         [](KScenePlace& p, int32_t, int32_t) {
             name[0] = 'x';
             p.GetMapInfo(name, &a, &b, &c);
             return name[0] == 'x' && a == 7;
         }},
        {"Init", false, [](KScenePlace& p, int32_t, int32_t) { return !p.Init(nullptr); }},
        {"Release", false, [](KScenePlace& p, int32_t, int32_t) { return p.Release(), true; }},
    };
}

TEST_F(LoaderCallbackThreadTest, ACallbackMakesTheSafeCallsAndTheRestAreRefused) {
    const std::vector<CallbackCall> calls = CallbackCalls();
    std::vector<bool> right(calls.size(), false);
    FirstAttachHost host;
    host.inside = [&](int32_t rx, int32_t ry) {
        for (size_t i = 0; i < calls.size(); ++i) right[i] = calls[i].call(Place(), rx, ry);
    };
    Place().SetHost(&host);
    const GeneratedMapFields map = CallbackMap();
    ASSERT_TRUE(LoadGenerated(map));
    TakeLog();
    Place().SetFocus(X(12), Y(12), 0);
    host.WaitEntered();
    host.Let();
    probe.Drain(Place());
    Place().UpdateFrame();

    std::vector<std::string> refusals;
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i].name);
        EXPECT_TRUE(right[i]);
        if (calls[i].allowed) continue;
        refusals.push_back(std::string(calls[i].name) == "Release"
                               ? "[Scene]Release from a callback of the place is ignored"
                               : std::string("[Scene]") + calls[i].name + " from the region loader thread is refused");
    }
    EXPECT_EQ(RefusalLines(), refusals);
    // Nothing of the refused calls happened.
    EXPECT_TRUE(Place().IsInited());
    EXPECT_EQ(Place().GetMapId(), map.mapId);
    EXPECT_EQ(Place().CentreX(), 12);
    EXPECT_EQ(Place().CentreY(), 12);
    EXPECT_EQ(Place().CurrentWeather(), nullptr);
    ExpectSettledWindow(map);
    // The loader thread's file went when its callbacks returned.
    EXPECT_EQ(Place().HeldRegionFiles(), 0u);
    EXPECT_EQ(LoadedRegionPackReferences(), 1);
    Place().UnloadMap();
    EXPECT_EQ(LiveRegionPacks(), 0);
}

// The loaded map id read from AttachRegion after the host's thread
// unloaded the map. The loader learns of the unload through a relaxed
// flag, which orders nothing, so ThreadSanitizer sees a plain map id
// written by the one thread and read by the other every time.
TEST_F(LoaderCallbackThreadTest, TheMapIdIsReadWhileTheHostUnloads) {
    FirstAttachHost host;
    std::atomic<bool> unloaded{false};
    int32_t seen = 0;
    host.inside = [&](int32_t, int32_t) {
        const auto bound = std::chrono::steady_clock::now() + kDeadlockBound;
        while (!unloaded.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < bound)
            std::this_thread::yield();
        seen = Place().GetMapId();
    };
    Place().SetHost(&host);
    ASSERT_TRUE(LoadGenerated(CallbackMap()));
    Place().SetFocus(X(12), Y(12), 0);
    host.WaitEntered();
    Place().UnloadMap();
    unloaded.store(true, std::memory_order_relaxed);
    host.Let();
    probe.Drain(Place());
    EXPECT_TRUE(seen == CallbackMap().mapId || seen == -1) << seen;
    EXPECT_EQ(Place().GetMapId(), -1);
}

// A file opened from AttachRegion stays whole while the host's thread
// unloads the map: the loader's callback may still be reading it.
TEST_F(LoaderCallbackThreadTest, ACallbacksFileOutlivesAnUnloadOnTheHostsThread) {
    FirstAttachHost host;
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false, unloaded = false;
    size_t read = 0, size = 0;
    host.inside = [&](int32_t rx, int32_t ry) {
        KMemFile* file = Place().OpenRegionData(rx, ry);
        std::unique_lock lock(mutex);
        opened = true;
        changed.notify_all();
        if (!file) return;
        size = GenerateRegionFile(CallbackMap(), rx, ry).size();
        changed.wait_for(lock, kDeadlockBound, [&] { return unloaded; });
        std::vector<uint8_t> bytes(file->Size());
        file->Seek(0, 0);
        read = file->Read(bytes.data(), uint32_t(bytes.size()));
    };
    Place().SetHost(&host);
    ASSERT_TRUE(LoadGenerated(CallbackMap()));
    Place().SetFocus(X(12), Y(12), 0);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kDeadlockBound, [&] { return opened; }));
    }
    Place().UnloadMap();
    {
        std::lock_guard lock(mutex);
        unloaded = true;
        changed.notify_all();
    }
    host.Let();
    probe.Drain(Place());
    EXPECT_GT(size, 0u);
    EXPECT_EQ(read, size);
    // The pack went with the file, once the callback returned.
    EXPECT_EQ(Place().HeldRegionFiles(), 0u);
    EXPECT_EQ(LiveRegionPacks(), 0);
}

// Each calling thread holds its own file: one thread's call does not take
// away the file another is reading.
TEST_F(LoaderCallbackThreadTest, EachThreadHoldsItsOwnRegionFile) {
    HoldRegionLoader(true);
    ASSERT_TRUE(LoadGenerated(CallbackMap()));
    KMemFile* mine = Place().OpenRegionData(11, 11);
    ASSERT_NE(mine, nullptr);
    uint32_t theirSize = 0;
    std::thread([&] {
        KMemFile* theirs = Place().OpenRegionData(13, 13);
        if (theirs) theirSize = theirs->Size();
    }).join();
    EXPECT_EQ(theirSize, GenerateRegionFile(CallbackMap(), 13, 13).size());
    EXPECT_EQ(Place().HeldRegionFiles(), 2u);
    EXPECT_EQ(LoadedRegionPackReferences(), 3);
    uint8_t first = 0;
    EXPECT_EQ(mine->Seek(0, 0), 0u);
    EXPECT_EQ(mine->Read(&first, 1), 1u);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(mine->Size(), GenerateRegionFile(CallbackMap(), 11, 11).size());
}

}  // namespace
}  // namespace place_test::loader_callback_thread_test
