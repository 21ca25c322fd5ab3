// The off-screen model view: its texture, the target and transforms it
// takes and gives back, the pasted quad, and the refused passes.
#include <gtest/gtest.h>

#include <cstring>

#include "FrameFixture.h"
#include "win32/Control.h"
#include "shell/LoggedPartCalls.h"
#include "support/CallLogFixture.h"
#include "shellcore/VideoPolicy.h"

namespace shell_test {
namespace {

// Each test starts with every model reported as having a mesh. Records builds the host's model
// records, and RenderTarget and Transform read back device state to compare.
class OffscreenView : public WithCallLog<FrameTest> {
protected:
    // The records hold made-up handles: every one counts as having a mesh
    // unless a test says otherwise.
    void SetUp() override {
        WithCallLog::SetUp();
        logged::TestAnswers().modelHasMesh = [](KModelProxy*) { return true; };
    }
    // KPrimModel records: the handle at byte 24 of 32.
    static std::vector<uint8_t> Records(std::initializer_list<uintptr_t> handles) {
        std::vector<uint8_t> bytes(handles.size() * 32);
        size_t i = 0;
        for (uintptr_t handle : handles) {
            KModelProxy* model = reinterpret_cast<KModelProxy*>(handle);
            std::memcpy(bytes.data() + i++ * 32 + 24, &model, sizeof model);
        }
        return bytes;
    }
    IDirect3DSurface9* RenderTarget() const {
        // The reference added by GetRenderTarget is released at once, so the pointer returned is
        // used only to compare identity.
        IDirect3DSurface9* target = nullptr;
        m_device->GetRenderTarget(0, &target);
        target->Release();
        return target;
    }
    D3DMATRIX Transform(D3DTRANSFORMSTATETYPE type) const {
        D3DMATRIX m{};
        m_device->GetTransform(type, &m);
        return m;
    }
    static bool Same(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

TEST_F(OffscreenView, TextureIsMadeOnceForASizeAndAgainForANewOne) {
    Start();
    ASSERT_TRUE(m_frameShell->PrepareOffscreenView(nullptr, 0, 64, 48));
    IDirect3DTexture9* texture = m_frameShell->offscreenTexture;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    // A 64 by 48 request gets a 128 by 128 default-pool render-target texture in the shell's
    // render texture format.
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(desc.Height, 128u);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(desc.Format, g_RenderTextureFormat);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    m_frameShell->RenderOffscreenView(nullptr, 0, 0, 0);
    const UINT created = lumiva::d3d9::ResourceCreationCount();
    // The same size again makes no new resource.
    ASSERT_TRUE(m_frameShell->PrepareOffscreenView(nullptr, 0, 64, 48));
    EXPECT_EQ(lumiva::d3d9::ResourceCreationCount(), created);
    m_frameShell->RenderOffscreenView(nullptr, 0, 0, 0);
    // 100 by 100 also fits in 128, but a changed request still makes a new texture and records the
    // new width.
    ASSERT_TRUE(m_frameShell->PrepareOffscreenView(nullptr, 0, 100, 100));
    EXPECT_GT(lumiva::d3d9::ResourceCreationCount(), created);
    m_frameShell->offscreenTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(m_frameShell->offscreenWidth, 100);
    m_frameShell->RenderOffscreenView(nullptr, 0, 0, 0);
}

TEST_F(OffscreenView, PassDrawsIntoTheTextureAndPastesItWithAlphaTest) {
    Start();
    m_frameShell->BeginFrame(0, 0xFF0000FF, nullptr);
    IDirect3DSurface9* back = RenderTarget();
    const D3DMATRIX view = Transform(D3DTS_VIEW), projection = Transform(D3DTS_PROJECTION);
    logged::CallLog().clear();
    const std::vector<uint8_t> records = Records({0x10, 0x20});
    // Prepare moves rendering into the off-screen texture with its own view. A red 40 by 40 square
    // is then cleared in its corner.
    ASSERT_TRUE(m_frameShell->PrepareOffscreenView(const_cast<uint8_t*>(records.data()), 2, 64, 64));
    EXPECT_NE(RenderTarget(), back);
    EXPECT_FALSE(Same(Transform(D3DTS_VIEW), view));
    const D3DRECT red{0, 0, 40, 40};
    m_device->Clear(1, &red, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    lumiva::d3d9::ClearRecording();
    // Render pastes the texture at (100, 100) with one DrawPrimitiveUP and gives back the saved
    // target, view and projection. Both records enter, then both leave.
    m_frameShell->RenderOffscreenView(const_cast<uint8_t*>(records.data()), 2, 100, 100);
    EXPECT_EQ(RenderTarget(), back);
    EXPECT_TRUE(Same(Transform(D3DTS_VIEW), view));
    EXPECT_TRUE(Same(Transform(D3DTS_PROJECTION), projection));
    EXPECT_EQ(logged::CallLog(), (std::vector<std::string>{"KMesh::EnterOffscreen", "KMesh::EnterOffscreen",
                                                              "KMesh::LeaveOffscreen", "KMesh::LeaveOffscreen"}));
    const auto draws = lumiva::d3d9::RecordedCallsNamed("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    const lumiva::d3d9::Image image = BackBuffer();
    // (105, 105) falls 5 pixels into the red square. (95, 95) lies outside the quad and keeps the
    // blue clear colour.
    EXPECT_EQ(image.At(105, 105), 0xFFFF0000u);
    EXPECT_EQ(image.At(150, 150), 0xFF0000FFu);  // alpha 0 fails the alpha test
    EXPECT_EQ(image.At(95, 95), 0xFF0000FFu);
    DWORD value = 0;
    // The paste leaves the alpha reference at 10 and depth testing off.
    m_device->GetRenderState(D3DRS_ALPHAREF, &value);
    EXPECT_EQ(value, 10u);
    m_device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    m_frameShell->EndFrame();
}

TEST_F(OffscreenView, RecordWithoutAMeshRefusesThePassAndSwitchesNothing) {
    Start();
    Frame(10);
    IDirect3DSurface9* back = RenderTarget();
    const D3DMATRIX view = Transform(D3DTS_VIEW);
    // Only the record with handle 0x20 lacks a mesh, and that alone is enough to refuse the whole
    // pass.
    logged::TestAnswers().modelHasMesh = [](KModelProxy* model) {
        return model != reinterpret_cast<KModelProxy*>(uintptr_t{0x20});
    };
    logged::CallLog().clear();
    const std::vector<uint8_t> records = Records({0x10, 0x20});
    EXPECT_FALSE(m_frameShell->PrepareOffscreenView(const_cast<uint8_t*>(records.data()), 2, 64, 64));
    EXPECT_EQ(RenderTarget(), back);
    EXPECT_TRUE(Same(Transform(D3DTS_VIEW), view));
    // Prepare refuses before touching anything: the target, the view and the call log are
    // unchanged.
    EXPECT_TRUE(logged::CallLog().empty());
    lumiva::d3d9::ClearRecording();
    // Render after a refused Prepare makes no device call and releases nothing twice.
    m_frameShell->RenderOffscreenView(const_cast<uint8_t*>(records.data()), 2, 0, 0);
    EXPECT_TRUE(lumiva::d3d9::RecordedCalls().empty());
    EXPECT_TRUE(lumiva::d3d9::OverReleases().empty());
}

TEST_F(OffscreenView, OutOfMemoryPurgesIdlePicturesAndASuccessfulRetryCounts) {
    Start();
    ASSERT_NE(CachePicture("idle.jpg"), nullptr);
    // Advancing the clock by 30000 ms makes the cached picture idle. The first creation then
    // fails, and the retry after the purge succeeds, so Prepare still reports success.
    lumiva::win32::AdvanceClock(30000);
    lumiva::d3d9::FailCreationAt(1);
    EXPECT_TRUE(m_frameShell->PrepareOffscreenView(nullptr, 0, 64, 64));
    EXPECT_FALSE(IsCached("idle.jpg")) << "the out-of-memory retry purges idle pictures first";
    m_frameShell->RenderOffscreenView(nullptr, 0, 0, 0);
    // When the creation fails again on the retry, Prepare gives false and keeps no texture.
    lumiva::d3d9::FailCreationAt(1, D3DERR_OUTOFVIDEOMEMORY, 2);
    EXPECT_FALSE(m_frameShell->PrepareOffscreenView(nullptr, 0, 32, 32));
    EXPECT_EQ(m_frameShell->offscreenTexture, nullptr);
}

TEST_F(OffscreenView, RepeatedPreparesKeepOneReferenceToTheSavedTarget) {
    Start();
    Frame(10);
    const UINT live = lumiva::d3d9::LiveResourceCount();
    IDirect3DSurface9* back = RenderTarget();
    ASSERT_TRUE(m_frameShell->PrepareOffscreenView(nullptr, 0, 64, 64));
    // A second Prepare must not take a second reference to the saved back buffer. One Render
    // restores it, and a second Render has nothing to paste.
    ASSERT_TRUE(m_frameShell->PrepareOffscreenView(nullptr, 0, 64, 64));
    m_frameShell->RenderOffscreenView(nullptr, 0, 0, 0);
    EXPECT_EQ(RenderTarget(), back);
    m_frameShell->RenderOffscreenView(nullptr, 0, 0, 0);  // no second paste
    m_frameShell->ReleaseOffscreenView();
    // The live count after ReleaseOffscreenView matches the count from before the first Prepare.
    EXPECT_EQ(lumiva::d3d9::LiveResourceCount(), live);
    EXPECT_TRUE(lumiva::d3d9::OverReleases().empty());
}

}  // namespace
}  // namespace shell_test
