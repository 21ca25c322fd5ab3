// A shape model's draw: the depth quad, then the handed-over instance moved
// on by the time since its start, animated and drawn at detail 0 in the
// model's world.
#include <mmsystem.h>

#include "shape/KShapeInstance.h"
#include "shape/KShapeModel.h"
#include "shape/ShapeDrawParams.h"
#include "shellcore/ClientSettings.h"
#include "shellcore/ShellGlobals.h"
#include "shellcore/ShellServices.h"

namespace {

constexpr int32_t kQuadLimit = 512;  // widths and heights outside 0..512 draw 512
// The z given to every corner of the depth quad.
constexpr float kQuadDepth = 0.06f;
// timeGetTime counts milliseconds, so the default turns the elapsed time into seconds.
constexpr int32_t kDefaultDivisor = 1000;

struct KDepthQuadVertex {
    float x, y, z;
    D3DCOLOR colour;
};
// The stride passed to the lock and to SetStreamSource is sizeof, and XYZ plus DIFFUSE needs 16
// bytes with no padding.
static_assert(sizeof(KDepthQuadVertex) == 16);
constexpr DWORD kDepthQuadFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Values outside 0..512 are clamped to 512 before halving: 600 gives 256, -5 gives 256 and 100
// gives 50.
float HalfExtent(int32_t extent) { return float(extent < 0 || extent > kQuadLimit ? kQuadLimit : extent) * 0.5f; }

}  // namespace

HRESULT KShapeModel::Render(KMaterial*, float, IDirect3DBaseTexture9*, BYTE) {
    if (quadSwitch) DrawDepthQuad();
    HRESULT result = E_FAIL;
    if (instance && device) {
        DrawInstance();
        result = 0;
    }
    // The instance is cleared on each call, so each draw needs a fresh HandOver; without one,
    // Render returns E_FAIL.
    instance = nullptr;
    // Every exit: the depth quad leaves its blending on.
    if (KShellServices* shell = ShellServices()) shell->SetDefaultRenderStates();
    return result;
}

void KShapeModel::DrawInstance() {
    D3DMATRIX world;
    device->GetTransform(D3DTS_WORLD, &world);
    g_ShapeDrawParams.world = world;
    g_ShapeDrawParams.scale[0] = scale.x;
    g_ShapeDrawParams.scale[1] = scale.y;
    g_ShapeDrawParams.scale[2] = scale.z;
    // The fix is written back to divisor, so later draws keep it.
    if (divisor < 1) divisor = kDefaultDivisor;
    // Unsigned subtraction gives the right elapsed time across timer wrap.
    const DWORD elapsed = timeGetTime() - startTime;
    instance->AdvanceTime(float(elapsed) / float(divisor));
    instance->Animate();
    instance->RenderDetail(0, nullptr, nullptr);
    // Puts back the world transform that was read on entry.
    device->SetTransform(D3DTS_WORLD, &world);
}

void KShapeModel::DrawDepthQuad() {
    KShellServices* shell = ShellServices();
    IDirect3DDevice9* target = shell ? shell->GetDevice() : nullptr;
    if (!target) return;
    int first = 0;
    IDirect3DVertexBuffer9* buffer = nullptr;
    // `first` receives the index of the first locked vertex, which DrawPrimitive uses.
    auto* v = static_cast<KDepthQuadVertex*>(shell->LockDynamicVertices(4, sizeof(KDepthQuadVertex), &first, &buffer));
    if (!v) return;
    const float w = HalfExtent(quadWidth), h = HalfExtent(quadHeight);
    const float x = float(quadCentreX), y = float(quadCentreY);
    v[0] = {x - w, y - h, kQuadDepth, 0x00FF0000u};
    v[1] = {x + w, y - h, kQuadDepth, 0x0000FF00u};
    v[2] = {x - w, y + h, kQuadDepth, 0x000000FFu};
    v[3] = {x + w, y + h, kQuadDepth, 0x000000FFu};
    shell->UnlockDynamicVertices();
    target->SetStreamSource(0, buffer, 0, sizeof(KDepthQuadVertex));
    target->SetFVF(kDepthQuadFvf);
    target->SetRenderState(D3DRS_ZENABLE, TRUE);
    target->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    if (g_ShowDebugInfo) {
        // With debug info on, the quad's colours are drawn over everything and no blend is set
        // here.
        target->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    } else {
        // Depth only: the colour stays as it was.
        target->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // ZERO/ONE keeps the destination colour, so only depth is written.
        target->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        target->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
    // Four strip vertices make two triangles.
    target->DrawPrimitive(D3DPT_TRIANGLESTRIP, UINT(first), 2);
}
