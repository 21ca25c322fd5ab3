// The soak's last part: the host gives the shell back from inside each
// callback the module makes (the text picture handler, a node's unregister
// callback during ReleaseModel, the place host's OnDeviceRestored during a
// device recovery, PaintObject during the place's paint). The node's
// callback first gives back the model's child and its effect node, which
// the release in progress still walks. Each release
// completes when the call that reached the host returns; what the shell
// left (a model, an effect node) goes back through the next shell. The
// PaintObject run ends the process with the whole scene and the place
// alive: nothing may crash or be given back twice at exit.
#include <windows.h>
#include <d3d9.h>

#include <cstdio>
#include <string>
#include <utility>

#include "d3d9/Control.h"
#include "host/ClientScene.h"
#include "host/ClientScreen.h"
#include "host/DemoPlaceHost.h"
#include "host/SceneSampleData.h"
#include "lumiva/IK3DEffectNode.h"
#include "lumiva/IKDrawShell.h"
#include "lumiva/IScenePlace.h"
#include "lumiva/TextHostRecords.h"
#include "scene/KModelProxy.h"
#include "shell/ModuleExports.h"
#include "shellcore/ShellGlobals.h"
#include "soak/SceneSoak.h"
#include "win32/Control.h"

namespace {

namespace d3d = lumiva::d3d9;

constexpr int kWidth = 800, kHeight = 600;
constexpr int kBitmapFontId = 12;  // the client screen's bitmap font
constexpr int32_t kHostObjectKind = 3, kHostObjectFlags = 2;

IKDrawShell* g_releasing = nullptr;
// Other objects a node callback gives back before the shell.
KModelProxy* g_otherModel = nullptr;
IK3DEffectNode* g_otherEffect = nullptr;

// What the host holds when the process ends, where the leak checker sees it:
// once the shell went the host cannot give it back.
struct KeptScene {
    ClientScreen* hud = nullptr;
    ClientScene* scene = nullptr;
    KSceneObject* object = nullptr;
};
KeptScene g_kept;

void ReleaseTheShell() {
    if (g_releasing) g_releasing->Release();
}

class ReleasingPictures final : public ITextImageHandler {
public:
    int32_t GetPictureSize(uint16_t, int32_t* width, int32_t* height) override {
        *width = *height = 8;
        ReleaseTheShell();
        return 0;
    }
    int32_t DrawPicture(uint16_t, int32_t, int32_t, uint32_t) override { return 0; }
    int32_t DrawPictureF(uint16_t, float, float, uint32_t) override { return 0; }
};

bool ReleasingNodeCallback(IK3DSceneNode*) {
    if (g_releasing && g_otherModel) g_releasing->ReleaseModel(std::exchange(g_otherModel, nullptr));
    if (g_releasing && g_otherEffect) g_releasing->ReleaseEffectNode(std::exchange(g_otherEffect, nullptr));
    ReleaseTheShell();
    return true;
}

// A place host that gives the shell back when the place restores its
// device objects or paints an object; the loader's calls find nothing.
class ReleasingPlaceHost final : public IScenePlaceHost {
public:
    void Unused0() override {}
    bool IsPlayerObject(int32_t kind, int32_t id) override {
        return kind == DemoPlaceHost::kPlayerKind && id == DemoPlaceHost::kPlayerId;
    }
    KModelProxy* GetLinkedModel(int32_t, int32_t) override { return nullptr; }
    int32_t FindRegionId(int32_t, uint32_t) override { return -1; }
    void AttachRegion(int32_t, int32_t, KSceneRegion*) override {}
    void DetachRegion(int32_t, int32_t) override {}
    KModelProxy* FindObjectModel(int32_t, int32_t, int32_t) override { return nullptr; }
    void SetPerspective(int32_t) override {}
    void GetObjectLight(int32_t, int32_t, KHostObjectLight*) override {}
    void PaintObject(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {
        ++paints;
        ReleaseTheShell();
    }
    void PaintMapIcons(KMapIconRecord*, int32_t) override {}
    int32_t QueryMiniMap(int32_t) override { return 0; }
    void PassMiniMapValue(int32_t) override {}
    void Unused13() override {}
    void NotifyModelMove(KModelProxy*) override {}
    void OnDeviceRestored() override { ReleaseTheShell(); }
    int paints = 0;
};

enum class Callback { PictureHandler, UnregisterNode, DeviceRestored, Count };
const char* const kCallbackNames[] = {"the text picture handler", "a node's unregister callback",
                                      "the place host's OnDeviceRestored"};

IKDrawShell* CreateShell() {
    IKDrawShell* shell = CreateLumivaShell4();
    if (shell && !shell->Create(kWidth, kHeight, 0, 0, 0)) {
        shell->Release();
        return nullptr;
    }
    return shell;
}

// What a shell released from a callback left: a model and an effect node,
// given back through the next shell.
struct Left {
    KModelProxy* model = nullptr;
    IK3DEffectNode* effect = nullptr;
};

void GiveBack(IKDrawShell* shell, Left& left) {
    if (left.model) shell->ReleaseModel(left.model);
    if (left.effect) shell->ReleaseEffectNode(left.effect);
    left = Left{};
}

// Calls the shell so that `callback` reaches the host, which releases it.
void Trigger(Callback callback, IKDrawShell* shell, KModelProxy* model, ReleasingPictures& pictures,
             ReleasingPlaceHost& host) {
    switch (callback) {
        case Callback::PictureHandler: {
            shell->SetTextImageHandler(&pictures);
            KTextRect box{};
            box.x = 20, box.y = 20, box.z = kScreenZ, box.maxLines = 2, box.colour = 0xFFFFFFFFu;
            const std::string text("ab\x06\x01\x00" "c", 6);
            shell->BeginFrame(0, 0, nullptr);
            shell->OutputTextInRect(kBitmapFontId, &box, text.data(), int(text.size()), 200);
            break;
        }
        case Callback::UnregisterNode:
            g_otherModel = shell->CreateModel(scene_data::kWalker);
            if (g_otherModel) model->AttachChild(g_otherModel, nullptr, nullptr);
            g_SetUnregisterNodeFn(ReleasingNodeCallback);
            model->SetEnabled(1);
            shell->ReleaseModel(model);
            g_SetUnregisterNodeFn(nullptr);
            break;
        default: {
            auto* place = static_cast<IScenePlace*>(CreateScenePlaceC());
            place->SetHost(&host);
            d3d::SetCooperativeLevel(D3DERR_DEVICENOTRESET);
            shell->BeginFrame(0, 0, nullptr);
            place->SetHost(nullptr);
            break;
        }
    }
}

}  // namespace

void SceneCallbackReleases(const SceneSoakWorld& world, const std::string& data) {
    world.start();
    ReleasingPictures pictures;
    ReleasingPlaceHost host;
    Left left;
    for (int c = 0; c < int(Callback::Count); ++c) {
        const auto callback = Callback(c);
        IKDrawShell* shell = CreateShell();
        if (!shell) return world.fail("the shell is not created without faults");
        GiveBack(shell, left);
        ClientScreen hud(shell, kWidth, kHeight);
        if (!hud.Load(data)) return world.fail("the client screen does not load");
        for (int frame = 0; frame < 3; ++frame) hud.DrawFrame(frame);
        KModelProxy* model = shell->CreateModel(scene_data::kWalker);
        IK3DEffectNode* effect = shell->CreateEffectNode(scene_data::kBurstEffect, 0);
        if (callback == Callback::UnregisterNode) g_otherEffect = effect;
        g_releasing = shell;
        Trigger(callback, shell, model, pictures, host);
        g_releasing = nullptr;
        if (g_pDrawShell)
            world.fail(std::string("the shell was not released from ") + kCallbackNames[c]);
        if (!d3d::OverReleases().empty())
            world.fail(std::string("device objects released twice after a release from ") + kCallbackNames[c]);
        d3d::SetCooperativeLevel(D3D_OK);
        const bool nodeCallback = callback == Callback::UnregisterNode;
        left = Left{nodeCallback ? nullptr : model, nodeCallback ? nullptr : effect};
    }
    // The last shell gives back what the one before left.
    IKDrawShell* shell = CreateShell();
    if (!shell) return world.fail("the shell is not created without faults");
    GiveBack(shell, left);
    shell->Release();
    world.expectNothingLeft("releases from callbacks", 0);
    std::printf("lumiva-soak: the shell released from %d kinds of callback\n", int(Callback::Count));
}

void SceneEndsAliveAfterPaintObjectRelease(const SceneSoakWorld& world, const std::string& data) {
    world.start();
    IKDrawShell* shell = CreateShell();
    if (!shell) return world.fail("the shell is not created without faults");
    auto* place = static_cast<IScenePlace*>(CreateScenePlaceC());
    g_kept.hud = new ClientScreen(shell, kWidth, kHeight);
    g_kept.scene = new ClientScene(shell, place, *g_kept.hud);
    if (!g_kept.hud->Load(data) || !g_kept.scene->Load()) return world.fail("the scene does not load");
    for (int frame = 0; frame < 4; ++frame) g_kept.scene->DrawFrame(frame, 0);
    static ReleasingPlaceHost host;
    place->SetHost(&host);
    // An object of the host where the view is, painted in pass 2.
    const WalkPoint at = FocusAt(3);
    g_kept.object = place->AddObject(kHostObjectKind, 1, at.x, at.y + 40, 0, kHostObjectFlags);
    g_releasing = shell;
    shell->BeginFrame(0, 0, nullptr);
    place->Paint();
    g_releasing = nullptr;
    if (host.paints == 0) world.fail("the place painted no object of the host");
    if (g_pDrawShell) world.fail("the shell was not released from PaintObject");
    if (!d3d::OverReleases().empty()) world.fail("device objects released twice after a release from PaintObject");
    std::printf("lumiva-soak: the shell released from PaintObject; the scene and the place stay alive to the end\n");
}
