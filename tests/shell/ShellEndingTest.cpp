// The shell's end while things still run: a Release the host makes from
// inside the shell's own calls (a place host's OnDeviceRestored during a
// device recovery, the text picture handler during a layout, a node's
// unregister callback during ReleaseModel), a model handle given back
// again from its own unregister callback, and a second shell whose
// factories run before its Create, after the first shell went.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsfFontWriter.h"
#include "DrawShellFixture.h"
#include "MaterialFileWriter.h"
#include "MeshFileWriter.h"
#include "d3d9/Control.h"
#include "lumiva/IK3DSceneNode.h"
#include "lumiva/IScenePlace.h"
#include "lumiva/TextHostRecords.h"
#include "scene/KModelProxy.h"
#include "scene/NodeRegistration.h"
#include "support/QuietPlaceHost.h"

namespace shell_test {
namespace {

class ShellEnding : public DrawShellTest {
protected:
    // A shell the test gives back itself: the fixture forgets it.
    KDrawShell* Detached() {
        KDrawShell* shell = m_shell;
        m_shell = nullptr;
        return shell;
    }
    void ExpectDeviceGone() {
        EXPECT_EQ(g_pDrawShell, nullptr);
        EXPECT_EQ(lumiva::d3d9::LiveDeviceCount(), 0u);
        EXPECT_TRUE(lumiva::d3d9::OverReleases().empty());
    }
};

class ReleasingPlaceHost final : public test_support::QuietPlaceHost {
public:
    void OnDeviceRestored() override {
        ++restored;
        if (shell) shell->Release();
        shellInside = g_pDrawShell;
    }
    IKDrawShell* shell = nullptr;
    KDrawShell* shellInside = nullptr;
    int restored = 0;
};

// BeginFrame recovers the device, the place's host hears of it and gives
// the shell back; the frame's start goes on with the shell it began with.
TEST_F(ShellEnding, AReleaseFromOnDeviceRestoredCompletesWhenBeginFrameReturns) {
    KDrawShell* shell = MakeCreatedShell();
    auto* place = static_cast<IScenePlace*>(CreateScenePlaceC());
    ASSERT_NE(place, nullptr);
    ReleasingPlaceHost host;
    host.shell = shell;
    place->SetHost(&host);
    lumiva::d3d9::SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    shell->BeginFrame(0, 0xFF000000u, nullptr);
    Detached();
    place->SetHost(nullptr);
    EXPECT_EQ(host.restored, 1);
    EXPECT_EQ(host.shellInside, shell) << "still there while BeginFrame runs";
    ExpectDeviceGone();
}

class ReleasingPictures final : public ITextImageHandler {
public:
    int32_t GetPictureSize(uint16_t, int32_t* width, int32_t* height) override {
        *width = 8;
        *height = 8;
        Act();
        return 0;
    }
    int32_t DrawPicture(uint16_t, int32_t, int32_t, uint32_t) override { return Act(); }
    int32_t DrawPictureF(uint16_t, float, float, uint32_t) override { return Act(); }
    int32_t Act() {
        ++calls;
        if (action) action();
        return 0;
    }
    std::function<void()> action;
    int calls = 0;
};

class TextEnding : public ShellEnding {
protected:
    void SetUp() override {
        ShellEnding::SetUp();
        AsfFontSpec spec;
        spec.cellWidth = spec.cellHeight = 12;
        for (int i = 0; i < 8; ++i) spec.glyphs.emplace_back(size_t(144), uint8_t(i % 7 + 1));
        WriteDataFile("font/a.asf", WriteAsfFont(spec));
        shell = MakeCreatedShell();
        ASSERT_TRUE(shell->CreateFont("\\font\\a.asf", 0, kId));
        shell->SetTextImageHandler(&pictures);
        record.x = 10;
        record.y = 20;
        record.z = kScreenZ;
        record.maxLines = 4;
        record.colour = 0xFFFFFFFFu;
    }
    // Two letters, picture 5, a letter; into a box or as one line.
    int Output(int form) {
        const std::string text("ab\x06\x05\x00" "c", 6);
        const int length = int(text.size());
        shell->BeginFrame(0, 0xFF000000u, nullptr);
        int result = 0;
        if (form == 0) result = shell->OutputTextInRect(kId, &record, text.data(), length, 200);
        if (form == 1) result = shell->OutputTextInRectEx(kId, &record, text.data(), length, 200);
        if (form == 2) result = shell->HitTestText(30, 25, kId, &record, text.data(), length, 200);
        return result;
    }

    static constexpr int kId = 12;
    KDrawShell* shell = nullptr;
    ReleasingPictures pictures;
    KTextRect record{};
};

// The handler releases the font being drawn, or puts another under its id:
// the text in progress finishes with the font it began with.
TEST_F(TextEnding, TheFontReleasedOrReplacedByThePictureHandlerLastsTheText) {
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        pictures.calls = 0;
        pictures.action = [this] { shell->ReleaseFont(kId); };
        Output(form);
        EXPECT_GT(pictures.calls, 0);
        EXPECT_EQ(shell->fonts.FindFont(kId), nullptr);
        pictures.action = [this] {
            shell->ReleaseFont(kId);
            shell->CreateFont("\\font\\a.asf", 0, kId);
        };
        ASSERT_TRUE(shell->CreateFont("\\font\\a.asf", 0, kId));
        Output(form);
        EXPECT_NE(shell->fonts.FindFont(kId), nullptr);
        shell->EndFrame();
    }
}

// The shell given back from the handler stays until the text call returns.
TEST_F(TextEnding, AReleaseFromThePictureHandlerCompletesWhenTheTextCallReturns) {
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        KDrawShell* inside = nullptr;
        pictures.action = [&] {
            shell->Release();
            inside = g_pDrawShell;
        };
        Output(form);
        EXPECT_EQ(inside, shell);
        Detached();
        ExpectDeviceGone();
        if (form < 2) {
            shell = MakeCreatedShell();
            ASSERT_TRUE(shell->CreateFont("\\font\\a.asf", 0, kId));
            shell->SetTextImageHandler(&pictures);
        }
    }
}

KDrawShell* g_releasingShell = nullptr;
KModelProxy* g_releasedModel = nullptr;
int g_unregistered = 0;
bool g_innerRelease = true;
bool g_releaseShellToo = false;

bool Registered(IK3DSceneNode*) { return true; }
bool Unregistered(IK3DSceneNode*) {
    ++g_unregistered;
    if (g_releasedModel) g_innerRelease = g_releasingShell->ReleaseModel(g_releasedModel);
    if (g_releaseShellToo) g_releasingShell->Release();
    return true;
}

// ReleaseModel disables the model; the host's unregister callback gives
// the same handle back, and may give the shell back too.
TEST_F(ShellEnding, AModelGivenBackFromItsOwnUnregisterCallbackIsReleasedOnce) {
    for (bool releaseShell : {false, true}) {
        SCOPED_TRACE(releaseShell);
        KDrawShell* shell = MakeCreatedShell();
        g_SetRegisterNodeFn(Registered);
        g_SetUnregisterNodeFn(Unregistered);
        KModelProxy* model = shell->CreateModel("");
        ASSERT_NE(model, nullptr);
        model->SetEnabled(1);
        g_releasingShell = shell;
        g_releasedModel = model;
        g_unregistered = 0;
        g_releaseShellToo = releaseShell;
        TakeLog();
        EXPECT_TRUE(shell->ReleaseModel(model));
        EXPECT_EQ(g_unregistered, 1);
        EXPECT_FALSE(g_innerRelease);
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"[Scene]ReleaseModel: the model is being released"});
        EXPECT_FALSE(LiveObjects<KModelProxy>().Holds(model));
        g_releasedModel = nullptr;
        g_SetUnregisterNodeFn(nullptr);
        if (releaseShell) {
            Detached();
            ExpectDeviceGone();
        } else {
            ReleaseShell();
        }
    }
}

// The first shell's device is gone with it: a second shell's CreateModel
// before its Create builds nothing on it, and after its Create the model
// is made on the second device.
TEST_F(ShellEnding, ModelsOfASecondShellBeforeItsCreateAreNotBuiltOnTheFirstDevice) {
    meshfile::File mesh;
    mesh.blocks.push_back(meshfile::GridBlock(2, 1));
    WriteDataFile("model/box.mesh", meshfile::Write(mesh));
    WriteDataFile("model/box.mtl", mtlfile::Write(mtlfile::OneTextureFile("art\\colour.dds")));

    KDrawShell* first = MakeCreatedShell();
    KModelProxy* kept = first->CreateModel("\\model\\box");
    ASSERT_NE(kept, nullptr);
    ReleaseShell();
    // The model the host kept holds its buffers, and they their device.
    const UINT keptResources = lumiva::d3d9::LiveResourceCount();

    KDrawShell* second = MakeShell();
    EXPECT_EQ(second->CreateModel("\\model\\box"), nullptr);
    EXPECT_EQ(lumiva::d3d9::LiveResourceCount(), keptResources);
    EXPECT_TRUE(lumiva::d3d9::OverReleases().empty());
    ASSERT_TRUE(second->Create(800, 600, 0, 0, 0));
    KModelProxy* made = second->CreateModel("\\model\\box");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->HasMesh());
    EXPECT_TRUE(second->ReleaseModel(made));
    EXPECT_TRUE(second->ReleaseModel(kept));
    ReleaseShell();
    ExpectDeviceGone();
}

}  // namespace
}  // namespace shell_test
