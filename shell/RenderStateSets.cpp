// Fixed render-state sets the host switches between its own draws, and the
// two saved sets (billboards, blend and stage 0).
#include <iterator>

#include "shellcore/D3DDevice.h"
#include "shell/KDrawShell.h"

namespace {

// Selects which device getter and setter a KStateRef goes through; Sampler0 and Stage0 always
// address sampler 0 and texture stage 0.
enum class KStateKind { Render, Sampler0, Stage0 };

// The state's enum is kept as a raw DWORD so one table can mix render, sampler and stage states;
// ReadState and WriteState cast it back according to kind.
struct KStateRef {
    KStateKind kind;
    DWORD type;
};

// Starts from 0, so if the getter does not write the value, 0 is what gets saved and later written
// back.
DWORD ReadState(IDirect3DDevice9* device, const KStateRef& ref) {
    DWORD value = 0;
    switch (ref.kind) {
        case KStateKind::Render: device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(ref.type), &value); break;
        case KStateKind::Sampler0: device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(ref.type), &value); break;
        case KStateKind::Stage0:
            device->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(ref.type), &value);
            break;
    }
    return value;
}

void WriteState(IDirect3DDevice9* device, const KStateRef& ref, DWORD value) {
    switch (ref.kind) {
        case KStateKind::Render: device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(ref.type), value); break;
        case KStateKind::Sampler0: device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(ref.type), value); break;
        case KStateKind::Stage0:
            device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(ref.type), value);
            break;
    }
}

// Paired index by index with kBillboardValues. The static_assert checks only that the lengths
// match, so the order must be kept in step by hand. For example, entry 2 (ZENABLE) gets TRUE and
// entry 3 (ZWRITEENABLE) gets FALSE: depth is tested but not written.
constexpr KStateRef kBillboardStates[] = {
    {KStateKind::Render, D3DRS_CULLMODE},           {KStateKind::Render, D3DRS_LIGHTING},
    {KStateKind::Render, D3DRS_ZENABLE},            {KStateKind::Render, D3DRS_ZWRITEENABLE},
    {KStateKind::Render, D3DRS_ALPHABLENDENABLE},   {KStateKind::Render, D3DRS_SRCBLEND},
    {KStateKind::Render, D3DRS_DESTBLEND},          {KStateKind::Sampler0, D3DSAMP_ADDRESSU},
    {KStateKind::Sampler0, D3DSAMP_ADDRESSV},       {KStateKind::Sampler0, D3DSAMP_MINFILTER},
    {KStateKind::Sampler0, D3DSAMP_MAGFILTER},      {KStateKind::Sampler0, D3DSAMP_MIPFILTER},
};

constexpr DWORD kBillboardValues[] = {
    D3DCULL_NONE,         FALSE,       TRUE,         FALSE,           TRUE,            D3DBLEND_SRCALPHA,
    D3DBLEND_INVSRCALPHA, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR,
};

// Derived from the table, so the Begin and End loops follow any edit to it.
constexpr int kBillboardCount = static_cast<int>(std::size(kBillboardStates));
static_assert(std::size(kBillboardValues) == std::size(kBillboardStates));

// One module-wide set: a second Begin before End overwrites it.
DWORD g_BillboardSaved[kBillboardCount] = {};

// Indexed with the same i as the savedStates2 member in SaveRenderStates2 and
// RestoreRenderStates2. The table and the member must both stay kSavedStates2Count long.
constexpr KStateRef kStates2[kSavedStates2Count] = {
    {KStateKind::Render, D3DRS_CULLMODE},       {KStateKind::Render, D3DRS_SRCBLEND},
    {KStateKind::Render, D3DRS_DESTBLEND},      {KStateKind::Render, D3DRS_ALPHABLENDENABLE},
    {KStateKind::Stage0, D3DTSS_ALPHAOP},       {KStateKind::Stage0, D3DTSS_ALPHAARG1},
    {KStateKind::Stage0, D3DTSS_ALPHAARG2},     {KStateKind::Stage0, D3DTSS_COLOROP},
    {KStateKind::Stage0, D3DTSS_COLORARG1},     {KStateKind::Stage0, D3DTSS_COLORARG2},
    {KStateKind::Render, D3DRS_TEXTUREFACTOR},
};

}  // namespace

// Every state is read before any is written, so the saved values are the caller's and not the
// billboard set. The DWORD argument is not used.
void KDrawShell::BeginBillboardState(DWORD) {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return;
    for (int i = 0; i < kBillboardCount; ++i) g_BillboardSaved[i] = ReadState(device, kBillboardStates[i]);
    for (int i = 0; i < kBillboardCount; ++i) WriteState(device, kBillboardStates[i], kBillboardValues[i]);
}

// Before any Begin, the saved set holds the zeros it was initialised with, and those are what End
// writes.
void KDrawShell::EndBillboardState(DWORD) {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return;
    for (int i = 0; i < kBillboardCount; ++i) WriteState(device, kBillboardStates[i], g_BillboardSaved[i]);
}

// Among these setters, only this one also returns early while the device is lost. A pixel passes
// the alpha test when its alpha is greater than or equal to reference.
void KDrawShell::SetAlphaMode(DWORD blend, DWORD alphaTest, DWORD reference) {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (deviceLost || !device) return;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, alphaTest);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_ALPHAREF, reference);
}

// Nothing here saves the previous values. All three states it sets are among those
// SaveRenderStates2 records.
void KDrawShell::SetColorBlend() {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
}

// Saved into the shell's own member, unlike the module-wide billboard set. A second save
// overwrites the first.
void KDrawShell::SaveRenderStates2() {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return;
    for (int i = 0; i < kSavedStates2Count; ++i) savedStates2[i] = ReadState(device, kStates2[i]);
}

void KDrawShell::RestoreRenderStates2() {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return;
    for (int i = 0; i < kSavedStates2Count; ++i) WriteState(device, kStates2[i], savedStates2[i]);
}
