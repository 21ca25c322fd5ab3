// A host gives back, from a node callback, an object the call that reached
// the callback still walks: the parent whose children it detaches, the
// child it links, an effect hung on a node. The object stays until the
// outermost call returns, then goes once; the call never reads freed memory
// (AddressSanitizer checks the walk).
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "A3eWriter.h"
#include "DrawShellFixture.h"
#include "effects/K3DEffectNode.h"
#include "lumiva/IK3DEffectNode.h"
#include "lumiva/IK3DSceneNode.h"
#include "scene/K3DSceneNode.h"
#include "scene/KModelProxy.h"
#include "scene/LiveHandles.h"
#include "scene/ModelShellSlots.h"
#include "scene/NodeRegistration.h"

namespace shell_test {
namespace {

// What the test's register and unregister callbacks do, once each.
std::function<void(IK3DSceneNode*)> g_onRegister;
std::function<void(IK3DSceneNode*)> g_onUnregister;

bool Registered(IK3DSceneNode* node) {
    if (auto act = std::exchange(g_onRegister, nullptr)) act(node);
    return true;
}
bool Unregistered(IK3DSceneNode* node) {
    if (auto act = std::exchange(g_onUnregister, nullptr)) act(node);
    return true;
}

class CallbackRelease : public DrawShellTest {
protected:
    void SetUp() override {
        DrawShellTest::SetUp();
        shell = MakeCreatedShell();
        g_SetRegisterNodeFn(Registered);
        g_SetUnregisterNodeFn(Unregistered);
    }
    void TearDown() override {
        g_onRegister = g_onUnregister = nullptr;
        g_SetRegisterNodeFn(nullptr);
        g_SetUnregisterNodeFn(nullptr);
        DrawShellTest::TearDown();
    }
    KModelProxy* EnabledModel() {
        KModelProxy* model = shell->CreateModel("");
        EXPECT_NE(model, nullptr);
        if (model) model->SetEnabled(1);
        return model;
    }
    static bool Live(KModelProxy* model) { return LiveObjects<KModelProxy>().Holds(model); }

    KDrawShell* shell = nullptr;
};

// The parent detaches its children; the child, free again, registers, and
// its callback gives the parent back (and, in the second row, the child
// too, and the parent a second time). The parent's walk goes on over live
// nodes; both go when Detach returns.
TEST_F(CallbackRelease, AParentGivenBackWhileItDetachesItsChildrenGoesWhenDetachReturns) {
    struct Row {
        const char* name;
        bool childToo;
        bool parentTwice;
    };
    for (const Row& row : {Row{"parent", false, false}, Row{"parent and child", true, false},
                           Row{"parent twice", false, true}}) {
        SCOPED_TRACE(row.name);
        KModelProxy* parent = EnabledModel();
        KModelProxy* child = EnabledModel();
        ASSERT_TRUE(parent && child);
        ASSERT_TRUE(parent->AttachChild(child, nullptr, nullptr));
        const LONG before = g_LiveModels;
        bool liveInside = false;
        g_onRegister = [&](IK3DSceneNode*) {
            EXPECT_TRUE(shell->ReleaseModel(parent));
            // More often than the host holds it: refused, so nothing waits
            // to reach whatever is made at its address after it goes.
            if (row.parentTwice) {
                EXPECT_FALSE(shell->ReleaseModel(parent));
            }
            if (row.childToo) {
                EXPECT_TRUE(shell->ReleaseModel(child));
            }
            liveInside = Live(parent) && Live(child);
        };
        EXPECT_TRUE(parent->Detach(nullptr));
        EXPECT_TRUE(liveInside) << "given back inside the call: still there until it returns";
        EXPECT_FALSE(Live(parent));
        EXPECT_EQ(Live(child), !row.childToo);
        EXPECT_EQ(g_LiveModels, before - (row.childToo ? 2 : 1));
        if (!row.childToo) {
            EXPECT_TRUE(shell->ReleaseModel(child));
        }
    }
}

// A child linked under a parent unregisters; its callback gives back the
// parent whose AttachChild runs, and the child. Both stay linked until the
// call returns, then go.
TEST_F(CallbackRelease, ModelsGivenBackWhileTheyAreLinkedGoWhenTheLinkReturns) {
    KModelProxy* parent = EnabledModel();
    KModelProxy* child = EnabledModel();
    ASSERT_TRUE(parent && child);
    const LONG before = g_LiveModels;
    g_onUnregister = [&](IK3DSceneNode*) {
        shell->ReleaseModel(child);
        shell->ReleaseModel(parent);
        EXPECT_TRUE(Live(parent) && Live(child));
    };
    EXPECT_TRUE(parent->AttachChild(child, nullptr, nullptr));
    EXPECT_FALSE(Live(parent));
    EXPECT_FALSE(Live(child));
    EXPECT_EQ(g_LiveModels, before - 2);
}

// An effect hung on a model is given back from the model's unregister
// callback while the model is given back: the model's own release lets it
// go first, and the host's waits and then finds it gone.
TEST_F(CallbackRelease, AnEffectOnAModelGivenBackFromTheModelsReleaseGoesOnce) {
    WriteDataFile("fx/glow.a3e", a3e::WriteA3e(a3e::File{}));
    KModelProxy* model = EnabledModel();
    ASSERT_NE(model, nullptr);
    IK3DEffectNode* effect = shell->CreateEffectNode("\\fx\\glow.a3e", 0);
    ASSERT_NE(effect, nullptr);
    model->GetSceneNode()->SetEffectNode(effect);
    const LONG effects = g_LiveEffectNodes;
    g_onUnregister = [&](IK3DSceneNode*) {
        shell->ReleaseEffectNode(effect);
        EXPECT_NE(SceneNodeOfEffect(effect), nullptr) << "still hung on the model being released";
    };
    EXPECT_TRUE(shell->ReleaseModel(model));
    EXPECT_EQ(SceneNodeOfEffect(effect), nullptr);
    EXPECT_EQ(g_LiveEffectNodes, effects - 1);
}

}  // namespace
}  // namespace shell_test
