/*
 * Runs each model test on a real Direct3D 9 HAL device created on a popup window of kTargetSize by
 * kTargetSize pixels, with the manual clock started at kClockStartMs and the texture manager bound
 * to that device. SetUp creates these in order, and the destructor takes them down in the reverse
 * order. The helpers write data files under module-style paths, build DXT5 textures and material
 * files, draw into the back buffer and read single pixels back. They also read device states and
 * filter the recorded device calls, so tests can check both what was drawn and how it was drawn.
 */
#include "ModelFixture.h"

#include <algorithm>

#include "DxtBlocks.h"
#include "MaterialFileWriter.h"
#include "SprWriter.h"
#include "lumiva/basrel/DebugLog.h"
#include "scene/KMaterial.h"
#include "scene/KModelManager.h"
#include "shellcore/D3DDevice.h"
#include "support/WindowedDevice.h"
#include "textures/TextureManager.h"
#include "win32/Control.h"

namespace model_test {

void ModelTest::SetUp() {
    ShellFixture::SetUp();
    ConfigureAdapters();
    ResetTextureManagerForTests();
    lumiva::win32::InstallManualClock(kClockStartMs);
    basrel::SetDebugLogToFile(false);
    g_AdditiveBlend = 0;
    m_targetWindow = CreateWindowExA(0, "ModelTest", "ModelTest", WS_POPUP | WS_VISIBLE, 0, 0, kTargetSize,
                                     kTargetSize, nullptr, nullptr, nullptr, nullptr);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
    // The depth buffer is needed because BeginDraw clears both the target and the Z buffer.
    D3DPRESENT_PARAMETERS pp = WindowedTestParametersWithDepth(m_targetWindow, kTargetSize, kTargetSize);
    ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_targetWindow,
                                  creationFlags, &pp, &device),
              D3D_OK);
    ASSERT_TRUE(g_pTextureManager->Init(device, 1, 0));
    // The global wrapper now shares the test's device; the destructor nulls it before the device
    // is released.
    g_D3DDevice.device = device;
}

ModelTest::~ModelTest() {
    // Recording and the buffer-lock setting are process-wide, so they are put back before the next
    // test starts.
    lumiva::d3d9::EnableRecording(false);
    lumiva::d3d9::FailBufferLockAt(0, 0);
    ResetModelManagerForTests();
    g_AdditiveBlend = 0;
    ResetTextureManagerForTests();
    // The device is the test's: the wrapper must not release it.
    g_D3DDevice.device = nullptr;
    // Unbinding the stream, the indices and textures on stages 0 to 7 drops the references the
    // device holds to those resources. The expected count of 0 then shows that the test's own
    // reference was the last one, and any leaked reference shows up as a non-zero count.
    if (device) {
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        for (DWORD s = 0; s < 8; ++s) device->SetTexture(s, nullptr);
        EXPECT_EQ(device->Release(), 0u);
    }
    if (m_d3d) m_d3d->Release();
    DestroyWindow(m_targetWindow);
    ShellFixture::TearDown();
}

// Module paths use backslashes and a leading separator, while WriteDataFile takes a relative path.
// For example, "\\model\\a.mesh" becomes "model/a.mesh".
void ModelTest::WriteModuleFile(const std::string& modulePath, const std::vector<uint8_t>& bytes) {
    std::string relative = modulePath;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
    WriteDataFile(relative, bytes);
}

std::vector<uint8_t> ModelTest::Dds(const std::vector<uint32_t>& argb, int width, int height) {
    // Width and height are narrowed to 16 bits for the header, while the encoder receives them as
    // ints.
    std::vector<uint8_t> file = MakeDxt5DdsHeader(uint16_t(width), uint16_t(height));
    const std::vector<uint8_t> blocks = EncodeDxt5(argb.data(), width, height);
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}

// For each texture i it writes "\\model\\texture\\<stem><i>.dds" and adds one record whose single
// stage names "art\\<stem><i>.dds". A missing flags entry gives 0. For example, stem "t" with two
// textures and flags {5} gives records t0 with flags 5 and t1 with flags 0.
void ModelTest::LoadTexturedMaterial(KMaterial& material, const std::string& path, const std::string& stem,
                                     const std::vector<std::vector<uint8_t>>& textures,
                                     const std::vector<DWORD>& flags) {
    mtlfile::File file;
    for (size_t i = 0; i < textures.size(); ++i) {
        const std::string name = stem + std::to_string(i) + ".dds";
        WriteModuleFile("\\model\\texture\\" + name, textures[i]);
        mtlfile::Record record;
        record.flags = i < flags.size() ? flags[i] : 0;
        mtlfile::Stage stage;
        stage.textureName = "art\\" + name;
        record.stages = {stage};
        file.records.push_back(record);
    }
    WriteModuleFile(path, mtlfile::Write(file));
    material.SetDevice(device);
    ASSERT_EQ(material.Load(path.c_str()), 0);
}

std::vector<std::string> ModelTest::LogLinesNaming(const std::string& fileName) {
    std::vector<std::string> lines;
    for (const std::string& line : TakeLog())
        if (line.rfind("[Model]", 0) == 0 && line.find(fileName) != std::string::npos) lines.push_back(line);
    return lines;
}

void ModelTest::BeginDraw(D3DCOLOR background) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
    // With lighting off, the vertex colours reach the target unchanged by any light.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->BeginScene();
}

void ModelTest::EndDraw() { device->EndScene(); }

// Alpha is masked off, so a comparison with 0 means black whatever alpha the buffer holds.
D3DCOLOR ModelTest::Pixel(UINT x, UINT y) { return test_support::BackBufferImage(device).At(x, y) & 0x00FFFFFFu; }

void ModelTest::UseFlatCamera(float left, float right, float bottom, float top) {
    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    // With identity world and view, world x and y map straight onto the target. If the target is
    // 16 pixels wide, UseFlatCamera(-8, 8, -8, 8) puts one unit on each pixel, with x = -8 at
    // column 0.
    D3DXMatrixOrthoOffCenterLH(&projection, left, right, bottom, top, -10.0f, 10.0f);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

void ModelTest::DrawScreenQuad() {
    struct ScreenVertex {
        float x, y, z, rhw, u, v;
    };
    // Pre-transformed XYZRHW vertices cover the whole target in screen pixels. Their strip order
    // of top-left, top-right, bottom-left, bottom-right makes two triangles with uv running from 0
    // to 1.
    const float e = float(kTargetSize);
    const ScreenVertex quad[4] = {{0, 0, 0.5f, 1, 0, 0}, {e, 0, 0.5f, 1, 1, 0}, {0, e, 0.5f, 1, 0, 1}, {e, e, 0.5f, 1, 1, 1}};
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
}

DWORD ModelTest::RenderState(D3DRENDERSTATETYPE state) {
    // The value stays 0 if the device call fails.
    DWORD value = 0;
    device->GetRenderState(state, &value);
    return value;
}

DWORD ModelTest::StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state) {
    DWORD value = 0;
    device->GetTextureStageState(stage, state, &value);
    return value;
}

// Starting at index `from`, it keeps each recorded call whose name is in `names` and formats it as
// the name followed by its arguments in decimal. For example, a SetTexture call with arguments 0
// and 0 gives "SetTexture 0 0".
std::vector<std::string> CallsNamed(const std::vector<std::string>& names, size_t from) {
    std::vector<std::string> out;
    const auto& calls = lumiva::d3d9::RecordedCalls();
    for (size_t i = from; i < calls.size(); ++i) {
        if (std::find(names.begin(), names.end(), calls[i].name) == names.end()) continue;
        std::string text = calls[i].name;
        for (uint64_t a : calls[i].args) text += " " + std::to_string(a);
        out.push_back(text);
    }
    return out;
}

}  // namespace model_test
