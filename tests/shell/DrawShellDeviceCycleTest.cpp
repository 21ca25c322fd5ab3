// Lost-device recovery on the strict software device, shutdown without
// leaks, and the wait for the pak preload thread.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "DrawShellFixture.h"
#include "support/QuietPlaceHost.h"
#include "d3d9/Control.h"
#include "place/PakPreload.h"
#include "place/ScenePlaceHost.h"
#include "shellcore/D3DDevice.h"
#include "shell/LoggedPartCalls.h"
#include "support/CallLogFixture.h"
#include "shellcore/ShellGlobals.h"
#include "win32/Control.h"

namespace shell_test {
namespace {

// Drives a created draw shell on the scripted software device through device loss, reset, restore
// and release. At the end it checks that no resources or devices are live, nothing was released
// too often and no GDI+ session remains. Recover follows the frame loop's order: invalidate,
// change the display mode to reset the device, clear deviceLost, then restore. A failing step
// there leaves the device in place for another try. A second fixture runs Release against the pak
// preload thread on a manual clock, so the stop handshake over the run flag can be checked step by
// step without real waiting. The gamma test shows that Release puts savedGammaRamp back.
class DrawShellDeviceCycle : public WithCallLog<DrawShellTest> {
protected:
    // What the frame loop does once the device may be reset.
    bool Recover(KDrawShell* shell) {
        // Default-pool objects must be released before the reset inside ChangeDisplayMode.
        if (FAILED(shell->InvalidateDeviceObjects())) return false;
        // The third argument is the full-screen flag, the inverse of g_Windowed. The mode stays at
        // the current screen size.
        if (!shell->ChangeDisplayMode(g_ScreenWidth, g_ScreenHeight, g_Windowed ? 0 : 1, 0)) return false;
        // RestoreDeviceObjects refuses with E_FAIL while deviceLost is set, as the first test
        // shows, so the flag is cleared before the restore.
        shell->deviceLost = 0;
        return SUCCEEDED(shell->RestoreDeviceObjects());
    }
};

TEST_F(DrawShellDeviceCycle, CreateLoseResetReleaseLeaksNothing) {
    KDrawShell* shell = MakeCreatedShell();
    // Option 2 makes the screen target, a default-pool object that has to come back after the
    // reset.
    shell->SetOption(2, 1);
    ASSERT_NE(shell->screenTarget, nullptr);
    IDirect3DVertexBuffer9* quad = nullptr;
    // A default-pool vertex buffer is placed in the quad table. If invalidation failed to release
    // it, the live-resource check at the end would catch it.
    ASSERT_EQ(shell->GetDevice()->CreateVertexBuffer(80, 0, 0x102, D3DPOOL_DEFAULT, &quad, nullptr), D3D_OK);
    shell->quadTable[5] = quad;

    // DEVICENOTRESET means the device may now be reset. With deviceLost still set, the restore is
    // refused.
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    shell->deviceLost = 1;
    EXPECT_EQ(shell->RestoreDeviceObjects(), E_FAIL);
    ASSERT_TRUE(Recover(shell));
    EXPECT_EQ(shell->GetDevice()->TestCooperativeLevel(), D3D_OK);
    // Re-created after the reset: the screen target and the back buffer; the
    // host refills the quad table.
    EXPECT_NE(shell->screenTarget, nullptr);
    EXPECT_NE(shell->backBufferSurface, nullptr);
    // The quad entry was released and stays null until the host refills it.
    EXPECT_EQ(shell->quadTable[5], nullptr);
    EXPECT_EQ(shell->IsQuadTableReady(), 0);

    ReleaseShell();
    EXPECT_EQ(g_pDrawShell, nullptr);
    // Release leaves nothing alive in the fake device, releases nothing twice and ends the GDI+
    // session.
    EXPECT_EQ(lumiva::d3d9::LiveResourceCount(), 0u);
    EXPECT_EQ(lumiva::d3d9::LiveDeviceCount(), 0u);
    EXPECT_TRUE(lumiva::d3d9::OverReleases().empty());
    EXPECT_FALSE(GdiplusSessionActive());
}

TEST_F(DrawShellDeviceCycle, FailedResetKeepsTheDeviceForTheNextTry) {
    KDrawShell* shell = MakeCreatedShell();
    // DEVICELOST means a reset is not yet possible. Recover fails, but the device is kept for the
    // next attempt.
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DEVICELOST);
    EXPECT_FALSE(Recover(shell));
    EXPECT_TRUE(shell->HasDevice());
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    EXPECT_TRUE(Recover(shell));
    ReleaseShell();
    EXPECT_EQ(lumiva::d3d9::LiveDeviceCount(), 0u);
}

TEST_F(DrawShellDeviceCycle, GlowShortOfMemoryAtRestoreComesBackOnTheNextTry) {
    KDrawShell* shell = MakeCreatedShell();
    // The glow's target is the first thing a restore makes, its spot the second.
    for (UINT creation : {1u, 2u}) {
        SCOPED_TRACE(creation);
        ASSERT_EQ(shell->InvalidateDeviceObjects(), 0);
        // Only the nth creation fails. The first restore therefore stops at the glow, and the
        // second, with nothing failing, builds both glow objects, so a half-done restore does not
        // block the retry.
        lumiva::d3d9::FailCreationAt(creation);
        EXPECT_NE(shell->RestoreDeviceObjects(), 0);
        ASSERT_EQ(shell->RestoreDeviceObjects(), 0);
        EXPECT_NE(shell->lightGlow.target, nullptr);
        EXPECT_NE(shell->lightGlow.sprite, nullptr);
    }
}

TEST_F(DrawShellDeviceCycle, PartsFollowTheProtocolInOrder) {
    KDrawShell* shell = MakeCreatedShell();
    logged::CallLog().clear();
    ASSERT_EQ(shell->InvalidateDeviceObjects(), 0);
    // Ribbons are released before the texture manager is invalidated.
    EXPECT_EQ(logged::CallLog(),
              (std::vector<std::string>{"ReleaseRibbons", "TextureManager::InvalidateDeviceObjects"}));
    EXPECT_EQ(shell->lightGlow.target, nullptr);
    // A texture manager that fails its own restore makes the whole restore fail with E_FAIL.
    logged::TestAnswers().textureManagerRestore = false;
    EXPECT_EQ(shell->RestoreDeviceObjects(), E_FAIL);
}

struct CountingHost final : test_support::QuietPlaceHost {
    int restored = 0;
    void OnDeviceRestored() override { ++restored; }
};

TEST_F(DrawShellDeviceCycle, RestoreTellsTheScenePlaceHost) {
    KDrawShell* shell = MakeCreatedShell();
    CountingHost host;
    SetScenePlaceHost(&host);
    ASSERT_EQ(shell->RestoreDeviceObjects(), 0);
    EXPECT_EQ(host.restored, 1);
    // With no host the restore still succeeds and no one is told.
    SetScenePlaceHost(nullptr);
    ASSERT_EQ(shell->RestoreDeviceObjects(), 0);
    EXPECT_EQ(host.restored, 1);
}

TEST_F(DrawShellDeviceCycle, ReleaseWithoutPreloadThreadDoesNotWait) {
    lumiva::win32::InstallManualClock(1000);
    MakeCreatedShell();
    ReleaseShell();
    // The clock does not move, so Release does not wait when no thread was started, and the run
    // flag stays 0.
    EXPECT_EQ(lumiva::win32::ClockMilliseconds(), 1000u);
    EXPECT_EQ(PakPreloadRunFlag().load(), 0);
}

// The shell's Release with the place's pak preload thread running. The
// thread waits on the manual clock, so it moves only when the test says.
class DrawShellPreloadThreadTest : public DrawShellDeviceCycle {
protected:
    void SetUp() override {
        DrawShellDeviceCycle::SetUp();
        // The clock starts at 0, so any time Release spends waiting shows as elapsed milliseconds.
        lumiva::win32::InstallManualClock(0);
    }
    void TearDown() override {
        // Preload state is cleared before the shell fixture tears down, so the next test can start
        // a thread again.
        ResetPakPreloadForTests();
        DrawShellDeviceCycle::TearDown();
    }
};

TEST_F(DrawShellPreloadThreadTest, ReleaseSeesOneWritesZeroAndWaitsForTwo) {
    // The value -1 shows that the hook never reached Stopping.
    std::atomic<int32_t> flagWhenStopping{-1};
    SetPakPreloadHook([&](PakPreloadStep step, const char*) {
        if (step == PakPreloadStep::Stopping) flagWhenStopping = PakPreloadRunFlag().load();
    });
    MakeCreatedShell();
    ASSERT_TRUE(StartPakPreloadThread());
    EXPECT_EQ(PakPreloadRunFlag().load(), 1);
    ReleaseShell();
    // Release writes 0 to ask the thread to stop. The thread sees 0 on its way out and writes 2,
    // which is what Release waits for.
    EXPECT_EQ(flagWhenStopping.load(), 0);
    EXPECT_EQ(PakPreloadRunFlag().load(), 2);
    // Stopped for good: a later map load starts no second thread.
    EXPECT_FALSE(StartPakPreloadThread());
    // The thread answered at once, so Release used none of its timed wait.
    EXPECT_EQ(lumiva::win32::ClockMilliseconds(), 0u);
}

TEST_F(DrawShellPreloadThreadTest, ReleaseGivesUpOnAPreloadThreadThatNeverAnswers) {
    std::promise<void> took;
    std::promise<void> letGo;
    std::shared_future<void> goAhead = letGo.get_future().share();
    // Holds the thread inside the Took step until letGo, so it can neither see the stop request
    // nor answer it.
    SetPakPreloadHook([&, goAhead](PakPreloadStep step, const char*) {
        if (step != PakPreloadStep::Took) return;
        took.set_value();
        goAhead.wait();
    });
    MakeCreatedShell();
    ASSERT_TRUE(StartPakPreloadThread());
    // The thread must be parked in its idle wait before anything is queued.
    ASSERT_TRUE(lumiva::win32::WaitForBlockedWaiters(1));  // idle in its 1 ms wait
    QueuePakPreload("\\maps\\slow.jpg");
    // One millisecond wakes the thread to take the queued file.
    lumiva::win32::AdvanceClock(1);
    took.get_future().wait();  // stuck in its preload
    TakeLog();
    // The shell's wait is the only timed one now; its time runs out.
    std::thread clock([] {
        // Waits until Release's own timed wait is blocked, then jumps past its 5000 ms limit.
        if (lumiva::win32::WaitForBlockedWaiters(1)) lumiva::win32::AdvanceClock(5000);
    });
    ReleaseShell();
    clock.join();
    EXPECT_EQ(PakPreloadRunFlag().load(), 0);
    // The total is 1 ms for the wake-up plus the full 5000 ms timeout. The flag stays 0 because
    // the thread never wrote 2.
    EXPECT_EQ(lumiva::win32::ClockMilliseconds(), 5001u);
    EXPECT_TRUE(InOrder(RenderLines(), {"[D3DRender]Pak preload thread did not stop in 5000 ms."}));
    // Frees the stuck thread so it can end before TearDown resets the preload.
    letGo.set_value();
}

TEST_F(DrawShellDeviceCycle, ReleaseRestoresTheSavedGammaRamp) {
    KDrawShell* shell = MakeCreatedShell();
    IDirect3DDevice9* device = shell->GetDevice();
    // The extra reference keeps the device alive after ReleaseShell, so its ramp can still be
    // read.
    device->AddRef();
    shell->ApplyBrightness(100);
    D3DGAMMARAMP ramp{};
    device->GetGammaRamp(0, &ramp);
    // At brightness 100, entry 1 is 356. Entry 200 is held at 65535, the top of the 16-bit range,
    // because 200 * 356 would pass it.
    EXPECT_EQ(ramp.red[1], 356);
    EXPECT_EQ(ramp.red[200], 65535);
    shell->ApplyBrightness(101);  // ignored
    shell->ApplyBrightness(0);
    device->GetGammaRamp(0, &ramp);
    // At brightness 0 each entry steps by 156, so entry 255 is 156 * 255.
    EXPECT_EQ(ramp.green[255], 156 * 255);
    const D3DGAMMARAMP saved = shell->savedGammaRamp;
    ReleaseShell();
    device->GetGammaRamp(0, &ramp);
    // Release restores savedGammaRamp rather than an identity ramp.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(ramp.blue[i], saved.blue[i]) << i;
    device->Release();
}

}  // namespace
}  // namespace shell_test
