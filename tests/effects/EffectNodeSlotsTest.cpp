// The shell's effect node and effect instance slots: what they make, the
// sets they share through the cache, the live-node count, nodes released
// as another node's attachment, and nodes drawn through node records.
#include <gtest/gtest.h>

#include "lumiva/PrimitiveRecords.h"
#include "effects/EffectNodeFixture.h"
#include "effects/K3DEffectSetCache.h"
#include "shellcore/ShellGlobals.h"

namespace effect_node_test {
namespace {

// Each test starts with one effect file written at fx/a.a3e, which is the file Create loads by
// default. The test writes the path with '/' and asks for it with '\\'.
class EffectNodeSlotsTest : public EffectNodeTest {
protected:
    void SetUp() override {
        EffectNodeTest::SetUp();
        WriteEffect("fx/a.a3e", OneElement(2, 4, 4));
    }
    // Create passes the name straight to the shell's CreateEffectNode, always with the second
    // argument 77, and returns null when no node is made.
    IK3DEffectNode* Create(const char* name = "fx\\a.a3e") { return m_shell->CreateEffectNode(name, 77); }
    // SetOf reaches the set through the scene node behind the effect node. The dynamic_cast gives
    // null for any other scene node type, and Set() is then called on null, so use SetOf only on
    // nodes Create returned.
    static K3DEffectSet* SetOf(IK3DEffectNode* node) {
        return dynamic_cast<K3DEffectNode*>(SceneNodeOfEffect(node))->Set();
    }
};

TEST_F(EffectNodeSlotsTest, NodesOnOneFileShareItsSetUntilTheLastIsReleased) {
    IK3DEffectNode* first = Create();
    IK3DEffectNode* second = Create();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    K3DEffectSet* set = SetOf(first);
    EXPECT_EQ(SetOf(second), set);
    EXPECT_EQ(set->UserCount(), 2);
    EXPECT_EQ(EffectSetCache().Size(), 1u);
    EXPECT_EQ(g_LiveEffectNodes, 2);
    // Releasing one of the two nodes only lowers the set's user count from 2 to 1. The cache entry
    // stays because the second node still holds the set.
    m_shell->ReleaseEffectNode(first);
    EXPECT_EQ(set->UserCount(), 1);
    EXPECT_EQ(EffectSetCache().Size(), 1u);
    EXPECT_EQ(g_LiveEffectNodes, 1);
    // The last release empties the cache, so the set is gone and the pointer in set must not be
    // used after this line.
    m_shell->ReleaseEffectNode(second);
    EXPECT_EQ(EffectSetCache().Size(), 0u);
    EXPECT_EQ(g_LiveEffectNodes, 0);
}

TEST_F(EffectNodeSlotsTest, NamesThatGiveNoSetGiveNoNode) {
    // A null name, an empty name, a missing file, and a name that differs in case and has a
    // trailing space all give no node. Unlike an instance, a node never gets an empty set of its
    // own.
    for (const char* name : {static_cast<const char*>(nullptr), "", "fx\\missing.a3e", "FX\\A.A3E "}) {
        EXPECT_EQ(Create(name), nullptr) << (name ? name : "null");
    }
    EXPECT_EQ(g_LiveEffectNodes, 0);
    EXPECT_EQ(EffectSetCache().Size(), 0u);
    // Releasing a null node is accepted and leaves the live count at zero.
    m_shell->ReleaseEffectNode(nullptr);
    EXPECT_EQ(g_LiveEffectNodes, 0);
}

TEST_F(EffectNodeSlotsTest, ANodeHeldAsAnAttachmentIsReleasedWhenReplacedOrWithItsHolder) {
    IK3DEffectNode* holder = Create();
    IK3DEffectNode* first = Create();
    IK3DEffectNode* second = Create();
    K3DEffectSet* set = SetOf(holder);
    K3DSceneNode* holderNode = SceneNodeOfEffect(holder);
    // Attaching the first node makes the holder's scene node keep it as its effect node.
    holderNode->SetEffectNode(first);
    EXPECT_EQ(holderNode->GetEffectNode(), first);
    // Replacing the attachment releases the old one through the shell. The live count falls from 3
    // to 2, and the set's users fall from 3 to 2 along with it.
    holderNode->SetEffectNode(second);
    EXPECT_EQ(g_LiveEffectNodes, 2) << "the first went back through the shell";
    EXPECT_EQ(set->UserCount(), 2);
    // Releasing the holder also releases its attachment, so both counts reach zero and the cache
    // entry goes, though the attached node is never released directly.
    m_shell->ReleaseEffectNode(holder);
    EXPECT_EQ(g_LiveEffectNodes, 0);
    EXPECT_EQ(EffectSetCache().Size(), 0u);
}

TEST_F(EffectNodeSlotsTest, AnAttachedEffectIsPlacedAndDrawnByItsHoldersWalk) {
    IK3DEffectNode* holder = Create();
    IK3DEffectNode* attached = Create();
    K3DSceneNode* holderNode = SceneNodeOfEffect(holder);
    // The holder is positioned before the attachment is set, so the attachment has no position of
    // its own to give.
    holder->SetPosition(3, 4, 5, 0);
    holderNode->SetEffectNode(attached);
    Record();
    // One UpdateTree on the holder walks the holder and then the attachment. The attachment ends
    // up at the holder's (3, 4, 5).
    EXPECT_TRUE(holderNode->UpdateTree(0));
    EXPECT_EQ(Draws().size(), 2u) << "the holder, then its attachment";
    float x = 0, y = 0, z = 0;
    SceneNodeOfEffect(attached)->GetPosition(&x, &y, &z, 0, 1);
    EXPECT_EQ(D3DXVECTOR3(x, y, z), D3DXVECTOR3(3, 4, 5));
    // Only the holder is released here, because releasing it takes the attachment with it.
    m_shell->ReleaseEffectNode(holder);
    EXPECT_EQ(g_LiveEffectNodes, 0);
}

TEST_F(EffectNodeSlotsTest, AnEnabledNodeLeavesTheHostsListWhenReleased) {
    // The vector is static so the captureless lambdas can reach it. It is cleared first because a
    // static survives from one run of the test to the next.
    static std::vector<IK3DSceneNode*> registered;
    registered.clear();
    g_SetRegisterNodeFn([](IK3DSceneNode* node) {
        registered.push_back(node);
        return true;
    });
    g_SetUnregisterNodeFn([](IK3DSceneNode* node) {
        std::erase(registered, node);
        return true;
    });
    IK3DEffectNode* node = Create();
    // Enabling the node goes through the register hook, which puts it in the host's list.
    node->SetEnabled(1);
    EXPECT_EQ(registered.size(), 1u);
    // Releasing the enabled node goes through the unregister hook before the node is gone.
    m_shell->ReleaseEffectNode(node);
    EXPECT_TRUE(registered.empty());
    // Both hooks are reset to null so later tests do not call into this test's lambdas.
    g_SetRegisterNodeFn(nullptr);
    g_SetUnregisterNodeFn(nullptr);
}

TEST_F(EffectNodeSlotsTest, NodeRecordsDrawTheirNodesWithCullingOff) {
    IK3DEffectNode* node = Create();
    // Both records start zeroed, and only the second gets a node. Two records give a single draw,
    // so the record with a null node draws nothing.
    KPrimNode records[2] = {};
    records[1].node = node;
    // Culling is set to counter-clockwise first, so the assertion below can only pass if the draw
    // itself turns culling off.
    Device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    Record();
    m_shell->DrawPrimitives(2, records, PRIM_EFFECT_NODES, 1, 0, -1, -1.0f);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].state->RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    // Once over, the record draws nothing.
    lumiva::win32::AdvanceClock(1001);
    Record();
    m_shell->DrawPrimitives(2, records, PRIM_EFFECT_NODES, 1, 0, -1, -1.0f);
    EXPECT_TRUE(Draws().empty());
    m_shell->ReleaseEffectNode(node);
}

TEST_F(EffectNodeSlotsTest, InstancesHoldTheSetBesideNodes) {
    // An instance made from the same file takes the very set a node made from that file holds.
    K3DEffectInstance* instance = m_shell->CreateEffectInstance("fx\\a.a3e");
    IK3DEffectNode* node = Create();
    ASSERT_TRUE(instance && node);
    K3DEffectSet* set = instance->GetEffectSet();
    EXPECT_EQ(SetOf(node), set);
    // The evaluator an instance hands out is its set, seen through the set's I3DEffectEvaluator
    // base.
    EXPECT_EQ(instance->GetEvaluator(), static_cast<I3DEffectEvaluator*>(set));
    EXPECT_EQ(set->UserCount(), 2);
    // Releasing the instance removes one user only, and the node keeps the set alive.
    m_shell->ReleaseEffectInstance(instance);
    EXPECT_EQ(set->UserCount(), 1);
    m_shell->ReleaseEffectNode(node);
    EXPECT_EQ(EffectSetCache().Size(), 0u);
    // A missing file gives no instance, while a null or empty name does give one.
    EXPECT_EQ(m_shell->CreateEffectInstance("fx\\missing.a3e"), nullptr);
    m_shell->ReleaseEffectInstance(nullptr);
}

TEST_F(EffectNodeSlotsTest, AnInstanceWithoutANameGetsAnEmptySetOfItsOwn) {
    // Both a null name and an empty name give an instance with its own empty set, and neither set
    // goes into the cache.
    K3DEffectInstance* first = m_shell->CreateEffectInstance(nullptr);
    K3DEffectInstance* second = m_shell->CreateEffectInstance("");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->GetEffectSet(), second->GetEffectSet());
    EXPECT_EQ(first->GetEffectSet()->ElementCount(), 0);
    EXPECT_EQ(EffectSetCache().Size(), 0u);
    // An editor fills it and draws it; the set goes with the instance.
    first->GetEffectSet()->AddElement(nullptr, nullptr, 2);
    Record();
    // The one added element gives exactly one draw.
    first->Render(0, kEffectRenderTextured);
    EXPECT_EQ(Draws().size(), 1u);
    // For this ray the pick gives -1.
    EXPECT_EQ(first->PickByRay(0, 0, 1, 1, 0, 2, 2), -1);
    // Releasing the instance also takes its uncached set.
    m_shell->ReleaseEffectInstance(first);
    m_shell->ReleaseEffectInstance(second);
}

}  // namespace
}  // namespace effect_node_test
