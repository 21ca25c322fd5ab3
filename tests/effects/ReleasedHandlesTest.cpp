// Effect handles a host gives back twice, or hands in after giving them
// back: the shell refuses each one it no longer holds, logs it and reads
// nothing of it; and beam files whose shake is no number.
#include <cmath>

#include "A3eWriter.h"
#include "JpegWriter.h"
#include "effects/BeamFixture.h"
#include "effects/KChannelMagic.h"
#include "effects/KLightningCache.h"
#include "effects/KLightningSet.h"
#include "effects/KParticleSystem.h"
#include "effects/KStaticMesh.h"
#include "lumiva/IK3DEffectNode.h"
#include "lumiva/PrimitiveRecords.h"
#include "scene/K3DSceneNode.h"
#include "shell/KDrawShell.h"
#include "win32/Control.h"

namespace beam_test {
namespace {

class ReleasedHandles : public BeamTest {
protected:
    void SetUp() override {
        BeamTest::SetUp();
        WriteModuleFile("fx\\glow.a3e", a3e::WriteA3e(a3e::File{}));
        WriteLightning("fx\\a.ini", beamini::Lightning{});
        beamini::LightningSet set;
        set.files = {"fx\\a.ini"};
        WriteModuleFile("fx\\set.ini", beamini::WriteLightningSet(set));
        TakeLog();
    }
    // One log line naming the slot since the last call.
    void ExpectOneRefusal(const std::string& slot) {
        int lines = 0;
        for (const std::string& line : TakeLog())
            if (line.find(slot) != std::string::npos) ++lines;
        EXPECT_EQ(lines, 1) << slot;
    }
};

// Each second release would have deleted freed memory again.
TEST_F(ReleasedHandles, ASecondReleaseOfEachKindIsRefusedAndLogged) {
    IK3DEffectNode* node = m_shell->CreateEffectNode("fx\\glow.a3e", 0);
    K3DEffectInstance* instance = m_shell->CreateEffectInstance("fx\\glow.a3e");
    KLightningSet* set = m_shell->CreateLightningSet("fx\\set.ini");
    KChannelMagic* beam = m_shell->CreateChannelMagic();
    KParticleSystem* particles = m_shell->CreateParticleSystem(0);
    ASSERT_TRUE(node && instance && set && beam && particles);
    KParticleSystem* secondHolder = particles;

    m_shell->ReleaseEffectNode(node);
    m_shell->ReleaseEffectInstance(instance);
    m_shell->ReleaseLightningSet(set);
    m_shell->ReleaseChannelMagic(beam);
    m_shell->ReleaseParticleSystem(&particles);
    EXPECT_EQ(particles, nullptr);
    EXPECT_TRUE(TakeLog().empty());

    m_shell->ReleaseEffectNode(node);
    ExpectOneRefusal("ReleaseEffectNode");
    m_shell->ReleaseEffectInstance(instance);
    ExpectOneRefusal("ReleaseEffectInstance");
    m_shell->ReleaseLightningSet(set);
    ExpectOneRefusal("ReleaseLightningSet");
    m_shell->ReleaseChannelMagic(beam);
    ExpectOneRefusal("ReleaseChannelMagic");
    m_shell->ReleaseParticleSystem(&secondHolder);
    ExpectOneRefusal("ReleaseParticleSystem");

    // Null stays quietly ignored.
    m_shell->ReleaseEffectNode(nullptr);
    m_shell->ReleaseEffectInstance(nullptr);
    m_shell->ReleaseLightningSet(nullptr);
    m_shell->ReleaseChannelMagic(nullptr);
    m_shell->ReleaseParticleSystem(&particles);
    EXPECT_TRUE(TakeLog().empty());
}

// Records naming released effect nodes and lightning sets draw nothing.
TEST_F(ReleasedHandles, RecordsOfReleasedEffectsDrawNothing) {
    IK3DEffectNode* node = m_shell->CreateEffectNode("fx\\glow.a3e", 0);
    KLightningSet* set = m_shell->CreateLightningSet("fx\\set.ini");
    ASSERT_TRUE(node && set);
    m_shell->ReleaseEffectNode(node);
    m_shell->ReleaseLightningSet(set);
    BeginDraw();
    Record();
    KPrimNode nodeRecord{};
    nodeRecord.node = node;
    m_shell->DrawPrimitives(1, &nodeRecord, PRIM_EFFECT_NODES, 0, 0, -1, -1.0f);
    KPrimEffect setRecord{};
    setRecord.effect = set;
    m_shell->DrawPrimitives(1, &setRecord, PRIM_LIGHTNING_SETS, 0, 0, -1, -1.0f);
    EXPECT_TRUE(Calls("DrawPrimitiveUP").empty());

    // Nor is a released node hung on another as its attachment.
    IK3DEffectNode* holder = m_shell->CreateEffectNode("fx\\glow.a3e", 0);
    ASSERT_NE(holder, nullptr);
    K3DSceneNode* holderNode = SceneNodeOfEffect(holder);
    ASSERT_NE(holderNode, nullptr);
    holderNode->SetEffectNode(node);
    EXPECT_EQ(holderNode->GetEffectNode(), nullptr);
    m_shell->ReleaseEffectNode(holder);
}

// A shake the file gives as no number or infinite is not kept; a huge one
// saturates instead of overflowing the jitter's range.
TEST_F(ReleasedHandles, BeamShakeFromTheFileStaysANumber) {
    for (const char* shake : {"nan", "inf", "-inf", "2147483647", "1e30"}) {
        WriteModuleFile("fx\\shake.ini",
                        std::string("[ChannelMagic]\nSegment=4\nRefreshTime=1\nWidth=8\nShake=") + shake + "\n");
        KChannelMagic* beam = m_shell->CreateChannelMagic();
        beam->Load("fx\\shake.ini");
        EXPECT_TRUE(std::isfinite(beam->shake)) << shake;
        beam->SetEndPoints(0, 0, 10, 100, 0, 10);
        lumiva::win32::AdvanceClock(1000);
        BeginDraw();
        beam->Render();
        ASSERT_FALSE(beam->Strip().empty()) << shake;
        for (const KSceneVertex& v : beam->Strip()) EXPECT_TRUE(std::isfinite(v.z)) << shake;
        m_shell->ReleaseChannelMagic(beam);
    }
}


// Lightning definitions go with the shell's Release (their textures are of
// its device) while the sets and the host's handles survive into the next
// shell: a definition handed in is refused and logged, a set draws nothing
// and gives nothing back twice.
TEST_F(ReleasedHandles, LightningOfAReleasedShellIsRefusedByTheNextShell) {
    KLightning* lightning = m_shell->LoadLightning("fx\\a.ini");
    KLightningSet* set = m_shell->CreateLightningSet("fx\\set.ini");
    ASSERT_TRUE(lightning && set);
    ReleaseShell();
    MakeCreatedShell();
    TakeLog();
    KPrimEffect record{};
    m_shell->BeginFrame(0, 0xFF000000u, nullptr);
    record.effect = lightning;
    m_shell->DrawPrimitives(1, &record, PRIM_LIGHTNING, 0, 0, -1, -1.0f);
    ExpectOneRefusal("not a lightning of this module");
    record.effect = set;
    lumiva::d3d9::ClearRecording();
    lumiva::d3d9::EnableRecording(true);
    m_shell->DrawPrimitives(1, &record, PRIM_LIGHTNING_SETS, 0, 0, -1, -1.0f);
    set->SetStart(0, 0, 0);
    set->SetEnd(10, 10, 0);
    lumiva::d3d9::EnableRecording(false);
    EXPECT_TRUE(Calls("DrawPrimitiveUP").empty() && Calls("DrawPrimitive").empty());
    m_shell->EndFrame();
    m_shell->ReleaseLightningSet(set);
    EXPECT_EQ(LightningCache().LiveCount(), 0u);
    // The same file loads afresh for the new device.
    KLightning* again = m_shell->LoadLightning("fx\\a.ini");
    ASSERT_NE(again, nullptr);
    m_shell->UnloadLightning("fx\\a.ini");
    EXPECT_EQ(LightningCache().LiveCount(), 0u);
}

// A grey square static mesh on the shell's device.
KStaticMesh* FilledStaticMesh(KDrawShell* shell) {
    KStaticMesh* mesh = shell->CreateStaticMesh(8, 8);
    if (!mesh) return nullptr;
    const KMeshVertex v[4] = {{-20, 0, 0, 0, 1}, {-20, 40, 0, 0, 0}, {20, 40, 0, 1, 0}, {20, 0, 0, 1, 1}};
    const WORD indices[6] = {0, 2, 1, 0, 3, 2};
    const std::vector<uint8_t> jpeg = EncodeJpeg(std::vector<uint8_t>(16 * 16 * 3, 0x80), 16, 16);
    const bool filled = mesh->SetTexture(jpeg.data(), int32_t(jpeg.size())) && mesh->SetVertices(v, sizeof v) &&
                        mesh->SetIndices(indices, sizeof indices);
    EXPECT_TRUE(filled);
    return mesh;
}

// What went with a released shell, or was given back, reaches a slot of
// the next shell: each is refused with one log line, and nothing of it is
// drawn (no draw call, the cleared target untouched).
TEST_F(ReleasedHandles, WhatWentWithAReleasedShellIsRefusedByTheNextShell) {
    struct Case {
        const char* what;
        int type;
        const char* refusal;
    };
    const Case cases[] = {
        {"lightning definition", PRIM_LIGHTNING, "not a lightning of this module"},
        {"static mesh of the released shell", PRIM_TURNING_MESH, "a static mesh not of this shell's device"},
        {"static mesh the host deleted", PRIM_TURNING_MESH, "not a static mesh of this module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* handle = nullptr;
        if (c.type == PRIM_LIGHTNING) handle = m_shell->LoadLightning("fx\\a.ini");
        KStaticMesh* mesh = c.type == PRIM_TURNING_MESH ? FilledStaticMesh(m_shell) : nullptr;
        if (mesh) handle = mesh;
        ASSERT_NE(handle, nullptr);
        if (c.refusal == std::string("not a static mesh of this module")) delete mesh;
        ReleaseShell();
        MakeCreatedShell();
        TakeLog();
        lumiva::d3d9::ClearRecording();
        lumiva::d3d9::EnableRecording(true);
        BeginDraw(0xFF102030);
        KPrimEffect effect{};
        effect.effect = handle;
        KPrimMesh turning{};
        turning.mesh = static_cast<KStaticMesh*>(handle);
        turning.x = turning.y = 0;
        turning.width = 800;
        turning.height = 600;
        void* record = c.type == PRIM_LIGHTNING ? static_cast<void*>(&effect) : static_cast<void*>(&turning);
        m_shell->DrawPrimitives(1, record, c.type, 0, 0, -1, -1.0f);
        lumiva::d3d9::EnableRecording(false);
        ExpectOneRefusal(c.refusal);
        EXPECT_TRUE(Calls("DrawPrimitive").empty() && Calls("DrawPrimitiveUP").empty() &&
                    Calls("DrawIndexedPrimitive").empty());
        EXPECT_EQ(PixelAt(0, 0), 0xFF102030u);
        Device()->EndScene();
        m_sceneOpen = false;
        if (c.refusal != std::string("not a static mesh of this module")) delete mesh;
    }
}

// The shell's device goes at its Release even while the host keeps a
// particle system and a static mesh that drew on it; the particle system
// outlives the shell and draws on the next shell's device, in buffers of
// that device.
TEST_F(ReleasedHandles, KeptParticlesAndStaticMeshesLetTheReleasedShellsDeviceGo) {
    KStaticMesh* mesh = FilledStaticMesh(m_shell);
    KParticleSystem* particles = m_shell->CreateParticleSystem(0);
    ASSERT_TRUE(mesh && particles);
    BeginDraw();
    for (int step = 0; step < 2; ++step) {
        lumiva::win32::AdvanceClock(100);
        particles->Render();
    }
    ASSERT_NE(particles->vertexBuffer, nullptr);
    Device()->EndScene();
    m_sceneOpen = false;
    ReleaseShell();
    EXPECT_EQ(lumiva::d3d9::LiveDeviceCount(), 0u);
    EXPECT_EQ(lumiva::d3d9::LiveResourceCount(), 0u);
    EXPECT_TRUE(lumiva::d3d9::OverReleases().empty());
    EXPECT_EQ(mesh->device, nullptr);
    EXPECT_FALSE(mesh->SetIndices(std::vector<WORD>(3).data(), 6)) << "an empty mesh stays empty";

    MakeCreatedShell();
    lumiva::d3d9::ClearRecording();
    lumiva::d3d9::EnableRecording(true);
    BeginDraw();
    lumiva::win32::AdvanceClock(100);
    particles->Render();
    lumiva::d3d9::EnableRecording(false);
    EXPECT_FALSE(Calls("DrawIndexedPrimitive").empty());
    ASSERT_NE(particles->vertexBuffer, nullptr);
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(particles->vertexBuffer->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, Device());
    owner->Release();
    m_shell->ReleaseParticleSystem(&particles);
    delete mesh;
}

}  // namespace
}  // namespace beam_test
