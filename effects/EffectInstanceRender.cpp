// How an effect instance draws: every element textured (bit 0 of the
// flags) and as a wireframe in its wire colour (bit 1), with the device's
// blend, stage-0, depth and filter states put back after.
#include <cstdlib>
#include <iterator>

#include "effects/ElementModelSeam.h"
#include "effects/K3DEffectInstance.h"
#include "scene/KFrameTimer.h"
#include "shellcore/D3DDevice.h"

namespace {

constexpr DWORD kWireFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;  // 0x42; the vertices keep their stride
static_assert(kWireFvf == 0x42);

// The states saved before Render and restored after it. They match what SetRenderStates sets, one
// for one.
constexpr KFxStateRef kRenderStates[] = {
    {KFxStateKind::Render, D3DRS_SRCBLEND},         {KFxStateKind::Render, D3DRS_DESTBLEND},
    {KFxStateKind::Render, D3DRS_ALPHABLENDENABLE}, {KFxStateKind::Render, D3DRS_ZENABLE},
    {KFxStateKind::Render, D3DRS_ZWRITEENABLE},     {KFxStateKind::Stage0, D3DTSS_COLORARG1},
    {KFxStateKind::Stage0, D3DTSS_COLORARG2},       {KFxStateKind::Stage0, D3DTSS_COLOROP},
    {KFxStateKind::Stage0, D3DTSS_ALPHAARG1},       {KFxStateKind::Stage0, D3DTSS_ALPHAARG2},
    {KFxStateKind::Stage0, D3DTSS_ALPHAOP},         {KFxStateKind::Sampler0, D3DSAMP_MAGFILTER},
    {KFxStateKind::Sampler0, D3DSAMP_MINFILTER},
};

// Sets alpha blending over what is already drawn, with depth tested but not written. Stage 0
// multiplies texture by diffuse for both colour and alpha, with linear filtering.
void SetRenderStates(IDirect3DDevice9* device) {
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
}

// Modes 1, 2 and 4 wrap and 3 mirrors; any other mode leaves the address mode the previous element
// set.
void SetAddressing(IDirect3DDevice9* device, int mappingMode) {
    DWORD address = 0;
    if (mappingMode == 1 || mappingMode == 2 || mappingMode == 4)
        address = D3DTADDRESS_WRAP;
    else if (mappingMode == 3)
        address = D3DTADDRESS_MIRROR;
    else
        return;
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
}

// A wireframe shows its vertices' colour; the texture factor of the
// textured pass would hide it.
void SetWireStage(IDirect3DDevice9* device) {
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Colour is the diffuse alone; the alpha stage is left as SetRenderStates set it.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
}

DWORD RandomOpaqueColor() {
    // Each channel is rand() % 255, so 0 to 254, with alpha fully opaque.
    const DWORD red = DWORD(rand() % 255);
    const DWORD green = DWORD(rand() % 255);
    const DWORD blue = DWORD(rand() % 255);
    return 0xFF000000 | red << 16 | green << 8 | blue;
}

}  // namespace

void K3DEffectInstance::Render(int time, DWORD flags) {
    IDirect3DDevice9* device = g_D3DDevice.device;
    // Returns without touching the device when there is no set or no device.
    if (!m_set || !device) return;
    // States are read before anything changes them and put back after every element has drawn, in
    // index order.
    const KFxSavedStates saved(device, kRenderStates, int(std::size(kRenderStates)));
    SetRenderStates(device);
    for (int i = 0; i < m_set->ElementCount(); ++i) DrawElement(i, time, flags);
    saved.Restore();
}

DWORD K3DEffectInstance::WireColorOf(const K3DEffectElement& element, const KSampledElement& sampled) const {
    if (element.selected) return m_selectedWireColor;
    // Selection wins over hiding: a sampled colour of 0x00FFFFFF has alpha 0 and gets the hidden
    // colour unless the element is selected.
    if ((sampled.color >> 24) == 0 || sampled.visible == 0) return m_hiddenWireColor;
    return m_wireColor;
}

// A picture element's frame follows the time at its animation speed from
// its frame offset, or spreads over the set's duration without a speed.
void K3DEffectInstance::SetTextureOrModelTime(IDirect3DDevice9* device, K3DEffectElement& element, int time) {
    const float duration = float(m_set->Duration());
    const float animSpeed = element.record.animSpeed;
    // With a frame timer and a positive speed, the timer is seeked and the frame is taken at the
    // element's frame offset. With no speed, the frame is the timer's count scaled by FractionOf
    // of time and the set's duration.
    if (KFrameTimer* timer = element.FrameTimer()) {
        int frame = 0;
        if (animSpeed > 0.0f) {
            timer->SeekTime(time, animSpeed);
            frame = timer->GetFrameAt(element.record.frameOffset);
        } else {
            frame = timer->GetScaledCount(FractionOf(float(time), duration));
        }
        device->SetTexture(0, ElementFrameTexture(element, frame, 0));
        return;
    }
    KModelProxy* model = element.Type() == 6 ? element.Model() : nullptr;
    // A model takes its animation mode from the first segment count and is unpaused. Its position
    // is FractionOf of time times speed and its own length, or of time and the set's duration when
    // there is no speed.
    if (model) {
        element_model::SetAnimationMode(model, element.record.segments[0]);
        element_model::SetPaused(model, 0);
        const float position = animSpeed > 0.0f
                                   ? FractionOf(float(time) * animSpeed, element_model::GetAnimationLength(model))
                                   : FractionOf(float(time), duration);
        element_model::SetAnimationPosition(model, position);
        return;
    }
    // Neither a picture nor a model: the element draws untextured.
    device->SetTexture(0, nullptr);
}

void K3DEffectInstance::DrawStripsPasses(IDirect3DDevice9* device, const K3DEffectElement& element, Placed& placed,
                                         DWORD flags) {
    // The textured pass runs first, with the vertices' own colours; the wire pass below then
    // overwrites those colours in place.
    if ((flags & kEffectRenderTextured) && placed.sampled.visible != 0) {
        device->SetFVF(kEffectVertexFvf);
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        DrawElementStrips(device, element, placed.geometry);
    }
    if (!(flags & kEffectRenderWireframe) || !placed.geometry.count) return;
    const DWORD wire = WireColorOf(element, placed.sampled);
    for (int i = 0; i < placed.geometry.count; ++i) placed.geometry.vertices[size_t(i)].color = wire;
    DWORD destBlend = 0;
    // DrawElement may have set an additive dest blend. The wire pass uses inverse source alpha and
    // puts the element's blend back afterwards.
    device->GetRenderState(D3DRS_DESTBLEND, &destBlend);
    device->SetFVF(kWireFvf);
    SetWireStage(device);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawElementStrips(device, element, placed.geometry);
    device->SetRenderState(D3DRS_DESTBLEND, destBlend);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}

// The model's outline shows in the wireframe pass, in random colours while
// the element is selected; the model itself draws whatever the flags and
// its Visible track say.
void K3DEffectInstance::DrawModelPasses(IDirect3DDevice9* device, const K3DEffectElement& element, Placed& placed,
                                        DWORD flags) {
    KModelProxy* model = element.Model();
    if ((flags & kEffectRenderWireframe) && placed.geometry.count) {
        device->SetFVF(kEffectVertexFvf);
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        SetWireStage(device);
        if (element.selected)
            for (int i = 0; i < placed.geometry.count; ++i)
                placed.geometry.vertices[size_t(i)].color = RandomOpaqueColor();
        // Eight strip triangles read ten vertices, the same eight triangles PickElement tests for
        // a model.
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 8, placed.geometry.vertices.get(), sizeof(K3DEffectVertex));
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    }
    const DWORD color = placed.sampled.color;
    element_model::SetColor(model, color);
    // Alpha is the colour's top byte over 255: 0x80 gives about 0.502. Colour, alpha and blend
    // reach the model whatever the flags are.
    element_model::SetAlpha(model, float(double(color >> 24) / 255.0));
    element_model::SetGlobalFlag(model, m_set->GetAdditiveBlend());
    element_model::UpdateSceneNode(model, 0);
}

// Blend, texture factor, world, addressing and time are set for each element before its passes.
// Type 5 keeps whatever world is current, both before and after; type 6 skips addressing and draws
// only when it has a model.
void K3DEffectInstance::DrawElement(int index, int time, DWORD flags) {
    K3DEffectElement* element = m_set->GetElement(index);
    if (!element) return;
    const int type = element->Type();
    IDirect3DDevice9* device = g_D3DDevice.device;
    Placed placed = UpdateElementState(index, time, false);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    // A set with additive blend adds onto what is already drawn; any other set uses alpha
    // blending.
    device->SetRenderState(D3DRS_DESTBLEND, m_set->GetAdditiveBlend() ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    // The element's sampled colour and brightness become the texture factor for its passes.
    SetTextureFactorStage(device, ElementTextureFactor(placed.sampled.color, element->record.brightness));
    if (type != 5) device->SetTransform(D3DTS_WORLD, &placed.m);
    if (type != 6) SetAddressing(device, element->record.mappingMode);
    SetTextureOrModelTime(device, *element, time);
    if (type == 6) {
        if (element->Model()) DrawModelPasses(device, *element, placed, flags);
    } else {
        DrawStripsPasses(device, *element, placed, flags);
    }
    if (type != 5) device->SetTransform(D3DTS_WORLD, &placed.savedWorld);
}
