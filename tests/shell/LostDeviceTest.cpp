// Lost-device handling in the frame loop: nothing is drawn while the device
// is lost; a device that can be reset gets invalidate, mode change and
// restore in that order, without leaks; failed steps are retried.
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "shell/LoggedPartCalls.h"
#include "support/CallLogFixture.h"
#include "shellcore/ShellGlobals.h"
#include "win32/Control.h"

namespace shell_test {
namespace {

// DrawCalls keeps only the recorded device calls that show a frame being drawn or the device being
// reset, so an empty list means the frame was skipped.
class LostDevice : public WithCallLog<FrameTest> {
protected:
    std::vector<std::string> DrawCalls() const {
        return CallNames({"Clear", "BeginScene", "EndScene", "Present", "Reset"});
    }
};

TEST_F(LostDevice, LostDeviceSkipsTheWholeFrame) {
    Start();
    // The fake device now reports D3DERR_DEVICELOST, which BeginFrame has to notice before it
    // draws.
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DEVICELOST);
    m_frameShell->BeginFrame(0, 0xFF0000FF, nullptr);
    EXPECT_TRUE(m_frameShell->deviceLost);
    // The frame counter still moves while the frame is skipped: one increment reads back as 1.
    m_frameShell->IncrementFrameCounter();
    m_frameShell->EndFrame();
    EXPECT_EQ(m_frameShell->GetLastFrameCounter(), 1);
    EXPECT_TRUE(DrawCalls().empty());
    // Drawing operations refuse while lost.
    m_frameShell->SetAlphaMode(0, 1, 5);
    EXPECT_TRUE(lumiva::d3d9::RecordedCallsNamed("SetRenderState").empty());
    // Still lost on the next frame: still nothing.
    Frame(10);
    EXPECT_TRUE(DrawCalls().empty());
}

// Three kinds of default-pool object are made before the loss: a screen target, a dynamic vertex
// buffer and the off-screen texture. The reset has to release all of them, and the live count is
// kept to check the remade set later.
TEST_F(LostDevice, ResetInvalidatesChangesTheModeAndRestoresInOrderWithoutLeaks) {
    Start();
    m_frameShell->SetOption(2, 1);  // screen target
    Frame(10);
    int first = 0;
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_NE(m_frameShell->LockDynamicVertices(4, 28, &first, &buffer), nullptr);
    m_frameShell->UnlockDynamicVertices();
    ASSERT_TRUE(m_frameShell->PrepareOffscreenView(nullptr, 0, 64, 64));
    m_frameShell->RenderOffscreenView(nullptr, 0, 0, 0);
    const UINT live = lumiva::d3d9::LiveResourceCount();

    // The first Frame runs while the device is lost, so nothing happens. Once the device is
    // resettable, recording and the log are cleared so the checks below see only the frame that
    // does the reset.
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DEVICELOST);
    Frame(10);
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    lumiva::d3d9::ClearRecording();
    logged::CallLog().clear();
    LeaveAgedModel();
    Frame(10);
    EXPECT_FALSE(m_frameShell->deviceLost);
    EXPECT_TRUE(ModelAged());
    // The shell's own objects are released and the texture manager invalidated before the reset.
    // Ribbon buffers are remade and textures restored after it.
    EXPECT_TRUE(InOrder(logged::CallLog(),
                        {"ReleaseRibbons", "TextureManager::InvalidateDeviceObjects", "RecreateRibbonBuffers",
                         "TextureManager::RestoreDeviceObjects"}));
    // Reset comes first. A Clear, BeginScene and EndScene run before the frame's own BeginScene,
    // Clear, EndScene and Present.
    EXPECT_EQ(DrawCalls(), (std::vector<std::string>{"Reset", "Clear", "BeginScene", "EndScene", "BeginScene", "Clear",
                                                     "EndScene", "Present"}));
    ASSERT_NE(m_frameShell->screenTarget, nullptr);
    // Both of these are dropped by the reset and stay null until a call asks for them again.
    EXPECT_EQ(m_frameShell->offscreenTexture, nullptr);  // made again by the next pass
    EXPECT_EQ(m_frameShell->dynamicVertexBuffer, nullptr);
    EXPECT_TRUE(lumiva::d3d9::OverReleases().empty());
    EXPECT_EQ(BackBuffer().At(400, 300), 0xFF666666u);
    // The same objects made again: nothing was left behind.
    ASSERT_NE(m_frameShell->LockDynamicVertices(4, 28, &first, &buffer), nullptr);
    m_frameShell->UnlockDynamicVertices();
    ASSERT_TRUE(m_frameShell->PrepareOffscreenView(nullptr, 0, 64, 64));
    m_frameShell->RenderOffscreenView(nullptr, 0, 0, 0);
    // Remaking both objects brings the live count back to what it was before the loss, so the
    // reset freed every old one.
    EXPECT_EQ(lumiva::d3d9::LiveResourceCount(), live);
}

// The off-screen pass leaves its texture bound to stage 0. The reset still has to succeed and
// present on the same frame.
TEST_F(LostDevice, TexturesLeftInAStageDoNotBlockTheReset) {
    Start();
    m_frameShell->BeginFrame(0, 0, nullptr);
    ASSERT_TRUE(m_frameShell->PrepareOffscreenView(nullptr, 0, 64, 64));
    m_frameShell->RenderOffscreenView(nullptr, 0, 0, 0);  // leaves its texture in stage 0
    m_frameShell->EndFrame();
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    lumiva::d3d9::ClearRecording();
    Frame(10);
    EXPECT_FALSE(m_frameShell->deviceLost);
    EXPECT_EQ(CallNames({"Reset", "Present"}), (std::vector<std::string>{"Reset", "Present"}));
}

TEST_F(LostDevice, FailedResetIsRetriedOnTheNextFrame) {
    Start();
    // A default-pool object the shell does not know makes the reset fail.
    IDirect3DTexture9* blocker = nullptr;
    // The test makes and holds a default-pool render-target texture outside the shell, and holds
    // it while the reset is tried.
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &blocker,
                                      nullptr),
              D3D_OK);
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    Frame(10);
    // A failed reset keeps the lost flag and the device and draws nothing. The next frame tries
    // again, and it succeeds once the blocker is released.
    EXPECT_TRUE(m_frameShell->deviceLost);
    EXPECT_TRUE(m_frameShell->HasDevice());
    EXPECT_EQ(CallNames({"Clear", "BeginScene", "Present"}), std::vector<std::string>{});
    blocker->Release();
    lumiva::d3d9::ClearRecording();
    Frame(10);
    EXPECT_FALSE(m_frameShell->deviceLost);
    EXPECT_EQ(CallNames({"Reset", "Present"}), (std::vector<std::string>{"Reset", "Present"}));
}

TEST_F(LostDevice, FailedRestoreKeepsTheLostStateAndIsRetried) {
    Start();
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    // With the restore failing after a successful Reset, the frame is not drawn and the shell
    // stays lost.
    logged::TestAnswers().textureManagerRestore = false;
    Frame(10);
    EXPECT_TRUE(m_frameShell->deviceLost);
    EXPECT_EQ(CallNames({"Reset", "Clear", "BeginScene", "Present"}), std::vector<std::string>{"Reset"});
    logged::TestAnswers().textureManagerRestore = true;
    lumiva::d3d9::ClearRecording();
    logged::CallLog().clear();
    Frame(10);
    EXPECT_FALSE(m_frameShell->deviceLost);
    // The device was already reset: only the restore runs again.
    EXPECT_EQ(CallNames({"Reset", "Present"}), std::vector<std::string>{"Present"});
    EXPECT_TRUE(InOrder(logged::CallLog(), {"TextureManager::RestoreDeviceObjects"}));
}

TEST_F(LostDevice, FailedInvalidateIsRetried) {
    Start();
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    logged::TestAnswers().textureManagerInvalidate = false;
    Frame(10);
    EXPECT_TRUE(m_frameShell->deviceLost);
    // Invalidate runs before Reset, so when it fails neither Reset nor Present is recorded. The
    // next frame tries again.
    EXPECT_TRUE(CallNames({"Reset", "Present"}).empty());
    logged::TestAnswers().textureManagerInvalidate = true;
    Frame(10);
    EXPECT_FALSE(m_frameShell->deviceLost);
}

TEST_F(LostDevice, UnknownFailureSkipsTheFrameInsteadOfLeavingASceneOpen) {
    Start();
    // An error that is neither lost nor not-reset also marks the device lost and opens no scene.
    // D3D_OK on a later frame clears the flag.
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DRIVERINTERNALERROR);
    Frame(10);
    EXPECT_TRUE(m_frameShell->deviceLost);
    EXPECT_TRUE(CallNames({"BeginScene", "Present"}).empty());
    lumiva::d3d9::SetCooperativeLevel(D3D_OK);
    lumiva::d3d9::ClearRecording();
    Frame(10);
    EXPECT_FALSE(m_frameShell->deviceLost);
    EXPECT_EQ(CallNames({"BeginScene", "EndScene", "Present"}),
              (std::vector<std::string>{"BeginScene", "EndScene", "Present"}));
}

TEST_F(LostDevice, NoDeviceNoFrame) {
    // The shell is made but never created, so it has no device. A frame then sets no frame time
    // and shows no message box.
    KDrawShell* shell = MakeShell();
    shell->BeginFrame(0, 0, nullptr);
    shell->EndFrame();
    EXPECT_EQ(g_FrameTime, 0u);
    EXPECT_TRUE(lumiva::win32::RecordedMessageBoxes().empty());
}

}  // namespace
}  // namespace shell_test
