// The software IDirect3DDevice9. Its operations are spread over files by
// concern: Device.cpp (lifetime, children, swap chain, small queries),
// DeviceStates.cpp, DeviceResources.cpp, DeviceTargets.cpp (render targets,
// clears and copies), DeviceDraw.cpp, DevicePresent.cpp (present, reset,
// cooperative level, gamma).
#pragma once

#include <cstring>
#include <memory>
#include <set>

#include "d3d9/ComObject.h"
#include "d3d9/DrawPipeline.h"
#include "d3d9/State.h"

namespace lumiva::d3d9 {

class Direct3D;
class Surface;

// The software device. It is both the COM interface and an ObjectBase, so its AddRef and Release
// follow the shared counting rules of ComObject.h. Child objects register through AttachChild and
// DetachChild, and each draw-relevant change moves StateGeneration. On the last Release,
// OnFinalRelease tears the device down, but the shell reaches the registry only after the last
// child has detached.
class Device final : public IDirect3DDevice9, public ObjectBase {
public:
    // Validated parameters; see Direct3D::CreateDevice.
    Device(Direct3D* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
           const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS9& caps);
    // Runs when the registry frees the retired shell, and unregisters the device once more.
    ~Device() override;

    // Fills in the defaults the platform derives (window size, desktop
    // format, one back buffer) and refuses what it cannot honour.
    static HRESULT CompleteParameters(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                      D3DPRESENT_PARAMETERS* parameters);

    // --- IUnknown ---
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    // Both use the public count of ObjectBase. When it reaches zero with no binding references
    // left, final release runs; a call on a dead device is reported as an over-release and answers
    // 0.
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefObject(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseObject(); }

    // --- IDirect3DDevice9 ---
    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
    UINT STDMETHODCALLTYPE GetAvailableTextureMem() override;
    HRESULT STDMETHODCALLTYPE EvictManagedResources() override;
    // Adds a reference on the Direct3D object, which the caller then owns.
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** d3d) override;
    // Copies the caps that were given at creation.
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    // Reports the adapter, device type, focus window and behaviour flags given at creation.
    HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    // The cursor calls do nothing: SetCursorProperties refuses with D3DERR_INVALIDCALL, and
    // ShowCursor always answers FALSE.
    HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface9* bitmap) override;
    void STDMETHODCALLTYPE SetCursorPosition(int x, int y, DWORD flags) override;
    BOOL STDMETHODCALLTYPE ShowCursor(BOOL show) override;
    HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                                        IDirect3DSwapChain9** swapChain) override;
    HRESULT STDMETHODCALLTYPE GetSwapChain(UINT swapChain, IDirect3DSwapChain9** result) override;
    // A single implicit swap chain; CreateAdditionalSwapChain and GetSwapChain answer
    // D3DERR_NOTAVAILABLE.
    UINT STDMETHODCALLTYPE GetNumberOfSwapChains() override { return 1; }
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT STDMETHODCALLTYPE Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                                      const RGNDATA* dirtyRegion) override;
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                            IDirect3DSurface9** result) override;
    // Only swap chain 0 exists, so any other index, or a null status, is refused.
    HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) override;
    HRESULT STDMETHODCALLTYPE SetDialogBoxMode(BOOL enable) override;
    void STDMETHODCALLTYPE SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
    void STDMETHODCALLTYPE GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) override;
    // Volume and cube textures are not offered: both creators null the out pointer and answer
    // D3DERR_NOTAVAILABLE.
    HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                                  D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                                  HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, IDirect3DCubeTexture9** texture,
                                                HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                 IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                                 D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable,
                                                 IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                        D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
                                                        BOOL discard, IDirect3DSurface9** surface,
                                                        HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                                            IDirect3DSurface9* destination, const POINT* destPoint) override;
    HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* source,
                                            IDirect3DBaseTexture9* destination) override;
    HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                                  IDirect3DSurface9* destination) override;
    HRESULT STDMETHODCALLTYPE GetFrontBufferData(UINT swapChain, IDirect3DSurface9* destination) override;
    HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                          IDirect3DSurface9* destination, const RECT* destRect,
                                          D3DTEXTUREFILTERTYPE filter) override;
    HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                          IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget) override;
    HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget) override;
    HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                    DWORD stencil) override;
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9* material) override;
    HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT STDMETHODCALLTYPE GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, BOOL enable) override;
    HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, const float* plane) override;
    HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD index, float* plane) override;
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    // State blocks are not offered: CreateStateBlock and BeginStateBlock answer
    // D3DERR_NOTAVAILABLE, and EndStateBlock answers D3DERR_INVALIDCALL.
    HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** stateBlock) override;
    HRESULT STDMETHODCALLTYPE BeginStateBlock() override;
    HRESULT STDMETHODCALLTYPE EndStateBlock(IDirect3DStateBlock9** stateBlock) override;
    HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS9* clipStatus) override;
    HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS9* clipStatus) override;
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* numPasses) override;
    // Palette entries are refused, while the current palette number is kept as given.
    HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries) override;
    HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT paletteNumber, PALETTEENTRY* entries) override;
    HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT paletteNumber) override;
    HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* paletteNumber) override;
    HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* rect) override;
    HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* rect) override;
    HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL software) override;
    BOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() override;
    HRESULT STDMETHODCALLTYPE SetNPatchMode(float segments) override;
    float STDMETHODCALLTYPE GetNPatchMode() override;
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                                   UINT numVertices, UINT startIndex,
                                                   UINT primitiveCount) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                              UINT vertexStride) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                                     UINT primitiveCount, const void* indexData,
                                                     D3DFORMAT indexFormat, const void* vertexData,
                                                     UINT vertexStride) override;
    HRESULT STDMETHODCALLTYPE ProcessVertices(UINT srcStartIndex, UINT destIndex, UINT vertexCount,
                                              IDirect3DVertexBuffer9* destBuffer,
                                              IDirect3DVertexDeclaration9* declaration, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                      IDirect3DVertexDeclaration9** declaration) override;
    HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) override;
    HRESULT STDMETHODCALLTYPE GetFVF(DWORD* fvf) override;
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                              UINT stride) override;
    HRESULT STDMETHODCALLTYPE GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                                              UINT* stride) override;
    HRESULT STDMETHODCALLTYPE SetStreamSourceFreq(UINT stream, UINT setting) override;
    HRESULT STDMETHODCALLTYPE GetStreamSourceFreq(UINT stream, UINT* setting) override;
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* indices) override;
    HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9** indices) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override;
    // All patch calls are refused with D3DERR_INVALIDCALL.
    HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT handle, const float* numSegs, const D3DRECTPATCH_INFO* info) override;
    HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT handle, const float* numSegs, const D3DTRIPATCH_INFO* info) override;
    HRESULT STDMETHODCALLTYPE DeletePatch(UINT handle) override;
    // Queries are not offered; the out pointer is nulled when one is given.
    HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

    // --- For the device's children and the registry ---
    void AttachChild(ObjectBase* child, D3DPOOL pool, bool countsForReset);
    // Both take the registry lock. A child counts toward LiveDefaultPoolResources only when
    // countsForReset is true, so the same flag must be passed at detach for the count to balance.
    void DetachChild(ObjectBase* child, D3DPOOL pool, bool countsForReset);
    // For tests, through SetCooperativeLevel: any value other than D3D_OK makes IsLost true.
    void SetCooperativeLevelForTests(HRESULT level) { cooperativeLevel_ = level; }
    // A reference into the live state, so it changes as later calls set state.
    const DeviceState& State() const { return state_; }
    // The completed presentation parameters, including the filled-in back buffer size, count and
    // format.
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return parameters_; }
    UINT Adapter() const { return adapter_; }
    // Children attached with countsForReset that have not yet detached.
    UINT LiveDefaultPoolResources() const { return liveDefaultPoolResources_; }
    // Moves with every change a draw compiles from; see RasterizeDraw.
    uint64_t StateGeneration() const { return stateGeneration_; }
    // Writes the pixels of the draws kept for the frame's strips: before
    // anything reads or changes a target, a texture or their memory.
    void FlushDraws();
    // FlushDraws at a frame's end (Present): frame storage long unneeded goes back.
    void EndDrawFrame();
    // The same when a kept draw reads or writes `memory` (a surface's bytes).
    void FlushDrawsUsing(const void* memory);
    // Before a vertex or index buffer's bytes change or go (see DrawPipeline.h).
    void BeforeBufferChange(const void* buffer);

protected:
    // Teardown once the count reaches zero. It writes the kept draws, drops the bindings and
    // swap-chain surfaces, leaves full-screen, unregisters the device and releases Direct3D.
    void OnFinalRelease() override;
    const char* InterfaceName() const override { return "IDirect3DDevice9"; }
    // Replaces the base's immediate retirement: the shell waits until the last child has detached,
    // and it is retired only once.
    void Retire() override;

private:
    // Creates the back buffer and, when asked for, the depth-stencil, each held through the
    // device's own reference.
    HRESULT CreateSwapChainSurfaces();
    void ReleaseSwapChainSurfaces();
    void ReleaseBindings();
    // Used at creation. It releases the bindings, writes the defaults, binds the swap-chain
    // surfaces and sets the viewport and scissor to the whole back buffer.
    void ApplyDefaultState();
    // Covers the whole surface, with depth from 0 to 1.
    void SetFullViewport(const Surface* target);
    // D3DZB_TRUE with an automatic depth-stencil, otherwise D3DZB_FALSE.
    DWORD DefaultZEnable() const;
    // Lost whenever the cooperative level is anything but D3D_OK.
    bool IsLost() const { return cooperativeLevel_ != D3D_OK; }
    // The generation only grows; each step means that state a draw compiles from may differ.
    void StateChanged() { ++stateGeneration_; }
    // Stores `value` in `slot`; a different value moves the state generation.
    template <class T>
    void Change(T& slot, const T& value) {
        // Equality is by raw bytes, padding included, not by operator==. An unchanged value leaves
        // the generation alone, while 0.0f replaced by -0.0f counts as a change.
        if (std::memcmp(&slot, &value, sizeof(T)) == 0) return;
        slot = value;
        StateChanged();
    }

    // Binds `object` into `slot`, holding a binding reference on it as the
    // platform does: it keeps the object alive while bound without showing
    // in the counts its AddRef and Release return. Streams and indices are
    // the draw's own: bindings a draw compiles from go through BindState.
    template <class T>
    void Bind(T*& slot, T* object) {
        // The new object gains its binding reference before the old one loses its own. Example:
        // rebinding an object whose public count is 0 into the same slot takes its bindings from 1
        // to 2 and back to 1; the reverse order would reach 0 and end it mid-call.
        if (ObjectBase* bound = BoundObject(object)) bound->AddBindingRef();
        ObjectBase* previous = BoundObject(slot);
        slot = object;
        if (previous) previous->ReleaseBindingRef();
    }
    // The device's own object behind an interface (null for null).
    template <class T>
    static ObjectBase* BoundObject(T* object) {
        // dynamic_cast crosses from the COM interface to ObjectBase. An object not derived from
        // ObjectBase gives null, so it is stored in the slot without any binding reference.
        return object ? dynamic_cast<ObjectBase*>(object) : nullptr;
    }
    template <class T>
    void BindState(T*& slot, T* object) {
        // Moves the generation only when the pointer differs; rebinding the same object still
        // passes through Bind but leaves the generation alone.
        if (slot != object) StateChanged();
        Bind(slot, object);
    }
    // Hands a bound object out with a reference the caller now owns.
    template <class T>
    static void HandOut(T** out, T* bound) {
        *out = bound;
        // `out` must be non-null; a null slot hands out null and takes no reference.
        if (bound) bound->AddRef();
    }

    // Draw plumbing (DeviceDraw.cpp).
    HRESULT CheckDrawable(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT* vertexCount) const;
    HRESULT ResolveVertexStreams(DrawCall& call, uint64_t vertexEnd) const;
    void SubmitDraw(const char* name, std::initializer_list<uint64_t> args, const DrawCall& call);
    bool DeclarationReadsStreamZeroOnly() const;
    HRESULT CheckVertexProcessing(DrawCall& call, uint64_t firstVertex, uint64_t vertexCount) const;
    bool SoftwareBuffers(const DrawCall& call) const;
    HRESULT SubmitUserMemoryDraw(const char* name, std::initializer_list<uint64_t> args, DrawCall& call,
                                 const StreamData& vertices, uint64_t firstVertex, uint64_t vertexCount);

    // Present plumbing (DevicePresent.cpp).
    HWND PresentWindow(HWND overrideWindow) const;

    // Holds the reference the constructor took, given back in OnFinalRelease.
    Direct3D* d3d_;
    UINT adapter_;
    D3DDEVTYPE type_;
    HWND focusWindow_;
    DWORD behaviorFlags_;
    // The parameters as completed by CompleteParameters before construction.
    D3DPRESENT_PARAMETERS parameters_;
    // A copy made at creation, which GetDeviceCaps returns unchanged.
    D3DCAPS9 caps_;

    // Objects in its binding slots are held by the binding references that Bind takes.
    DeviceState state_;
    // Starts at 1 and only grows, through StateChanged; a caller compares it with a generation it
    // saw earlier to tell whether the state may have moved.
    uint64_t stateGeneration_ = 1;
    // Created in the constructor and owned here; the draw-forwarding methods pass it to the
    // raster.
    std::unique_ptr<raster::DeviceDrawCache> drawCache_;
    // The device's own references to its swap-chain surfaces, which the default state also binds
    // as target and depth-stencil. autoDepthStencil_ stays null without an automatic
    // depth-stencil.
    Surface* backBuffer_ = nullptr;
    Surface* autoDepthStencil_ = nullptr;
    // D3D_OK unless tests set another level.
    HRESULT cooperativeLevel_ = D3D_OK;
    bool inScene_ = false;
    BOOL dialogBoxMode_ = FALSE;
    // Set to an identity ramp in the constructor.
    D3DGAMMARAMP gammaRamp_{};
    // Stored and returned by the texture-palette calls without any check.
    UINT currentPalette_ = 0xFFFF;
    // Holds only what SetClipStatus stored, and is zero until then.
    D3DCLIPSTATUS9 clipStatus_{};

    // A set, so each child appears once, and erase tells DetachChild whether the child was
    // attached at all.
    std::set<ObjectBase*> children_;
    // Raised and lowered alongside children_, but only for children flagged countsForReset.
    UINT liveDefaultPoolResources_ = 0;
    // Set at the end of OnFinalRelease; from then on, each DetachChild tries to retire the shell.
    bool finalReleaseDone_ = false;
    // Keeps the shell from going to the registry twice.
    bool retired_ = false;
};

// Static cast without a type check, valid only for a Device's own interface.
Device* AsDevice(IDirect3DDevice9* device);

}  // namespace lumiva::d3d9
