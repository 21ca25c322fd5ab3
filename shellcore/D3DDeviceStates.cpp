// Fixed device states, the viewport and the scene brackets.
#include "lumiva/basrel/DebugLog.h"
#include "lumiva/basrel/KStringMap.h"
#include "shellcore/D3DDevice.h"

namespace {

// Keys into g_cStringMap for BeginScene's no-device message box.
constexpr int kStatesNoDeviceText = 17;
constexpr int kNoDeviceCaption = 16;

struct KStateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// Applied in this order by SetDeviceRenderStates. The depth test and depth writes start off, and
// ZFUNC matters only once drawing code enables ZENABLE. Alpha blending starts on, with source
// alpha over inverse source alpha.
constexpr KStateValue kFixedRenderStates[] = {
    {D3DRS_FOGVERTEXMODE, 0},
    {D3DRS_FOGTABLEMODE, 0},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_MULTISAMPLEANTIALIAS, FALSE},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_ZENABLE, FALSE},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_DITHERENABLE, FALSE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_COLORVERTEX, FALSE},
    {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_CLIPPING, FALSE},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_AMBIENT, 0xFFFFFFFF},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL},
};

}  // namespace

// Nothing happens before a device exists, so these states reach the device only when this runs
// after creation.
void KD3DDevice::SetDeviceRenderStates() {
    if (!device) return;
    for (const KStateValue& s : kFixedRenderStates) device->SetRenderState(s.state, s.value);
    // Stage 0 multiplies the texture by the vertex diffuse colour, for colour and alpha alike.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Point sampling both ways, so texels are not blended when scaled.
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    // Disabling stage 1 ends the texture cascade, so only stage 0 feeds the output.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetTexture(0, nullptr);
}

// The arguments run left, right, top, bottom, while KViewportRect stores left, top, right, bottom.
// A call that changes only minZ or maxZ returns here and leaves the old depth range in force.
void KD3DDevice::SetViewportRect(int left, int right, int top, int bottom, float minZ, float maxZ) {
    if (left == viewportRect.left && right == viewportRect.right && top == viewportRect.top &&
        bottom == viewportRect.bottom)
        return;
    if (!device) {
        // Nothing stored: the same rectangle must still reach a later device.
        g_DebugLog("[D3DRender]IDirect3DDevice::SetCurrentViewport failed.");
        return;
    }
    viewportRect = {left, top, right, bottom};
    viewport.X = static_cast<DWORD>(left);
    viewport.Y = static_cast<DWORD>(top);
    // A rectangle from (0, 0) to (800, 600) gives Width 800 and Height 600.
    viewport.Width = static_cast<DWORD>(right - left);
    viewport.Height = static_cast<DWORD>(bottom - top);
    viewport.MinZ = minZ;
    viewport.MaxZ = maxZ;
    // The rectangle is stored before the call, so repeating the same rectangle after a failure
    // returns early without asking the device again.
    if (FAILED(device->SetViewport(&viewport))) g_DebugLog("[D3DRender]IDirect3DDevice::SetCurrentViewport failed.");
}

bool KD3DDevice::BeginScene() {
    if (!device) {
        MessageBoxA(nullptr, g_cStringMap.GetString(kStatesNoDeviceText), g_cStringMap.GetString(kNoDeviceCaption), MB_OK);
        // The runtime's exit(1); returns only under a test hook.
        ExitProcess(1);
        return false;
    }
    // A second BeginScene inside an open bracket is refused without reaching the device. inScene
    // turns true only after the device's BeginScene succeeds.
    if (inScene) return false;
    if (FAILED(device->BeginScene())) return false;
    inScene = true;
    return true;
}

bool KD3DDevice::EndScene() {
    if (!inScene || !device) return false;
    // Cleared before the device call, so a failed EndScene still closes the bracket and the next
    // BeginScene can proceed.
    inScene = false;
    return SUCCEEDED(device->EndScene());
}
