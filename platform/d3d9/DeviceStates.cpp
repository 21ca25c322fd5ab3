// Pipeline state: every Set stores what a Get returns; out-of-range states,
// stages and indices and null pointers are refused.
#include <algorithm>
#include <bitset>

#include "d3d9/Buffers.h"
#include "d3d9/Device.h"
#include "d3d9/Recorder.h"
#include "d3d9/ShaderObjects.h"
#include "d3d9/Surface.h"
#include "d3d9/Texture.h"
#include "d3dx9/VertexFormat.h"

namespace lumiva::d3d9 {
namespace {

// The furthest a viewport may reach, in pixels.
constexpr uint64_t kViewportLimit = 16384;

// Built once, on first use, by the static local's initialiser; afterwards each lookup is a single
// bit test. The listed values and three inclusive ranges mark the accepted states.
const std::bitset<kRenderStateCount>& KnownRenderStates() {
    static const std::bitset<kRenderStateCount> known = [] {
        std::bitset<kRenderStateCount> bits;
        const int states[] = {7, 8, 9, 14, 15, 16, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 34, 35, 36, 37, 38, 48,
                              52, 53, 54, 55, 56, 57, 58, 59, 60, 136, 137, 139, 140, 141, 142, 143, 145, 146, 147,
                              148, 151, 152, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 165, 166, 167, 168,
                              170, 171, 172, 173, 174, 175, 176};
        for (int state : states) bits.set(state);
        for (int state = D3DRS_WRAP0; state <= D3DRS_WRAP7; ++state) bits.set(state);
        for (int state = D3DRS_MINTESSELLATIONLEVEL; state <= D3DRS_DEPTHBIAS; ++state) bits.set(state);
        for (int state = D3DRS_WRAP8; state <= D3DRS_BLENDOPALPHA; ++state) bits.set(state);
        return bits;
    }();
    return known;
}

bool IsKnownRenderState(D3DRENDERSTATETYPE state) {
    // The bound check must come first: std::bitset::test throws std::out_of_range at or past
    // kRenderStateCount, so such values are refused instead.
    return static_cast<DWORD>(state) < kRenderStateCount && KnownRenderStates().test(state);
}

bool IsKnownStageState(D3DTEXTURESTAGESTATETYPE type) {
    const DWORD t = type;
    // Accepted types are one contiguous run from D3DTSS_COLOROP to D3DTSS_TEXCOORDINDEX plus seven
    // single types. Every other value, including those between the singles, is refused.
    return (t >= D3DTSS_COLOROP && t <= D3DTSS_TEXCOORDINDEX) || t == D3DTSS_BUMPENVLSCALE ||
           t == D3DTSS_BUMPENVLOFFSET || t == D3DTSS_TEXTURETRANSFORMFLAGS || t == D3DTSS_COLORARG0 ||
           t == D3DTSS_ALPHAARG0 || t == D3DTSS_RESULTARG || t == D3DTSS_CONSTANT;
}

bool IsKnownSamplerState(D3DSAMPLERSTATETYPE type) {
    // The range is inclusive, so D3DSAMP_DMAPOFFSET itself is accepted.
    return type >= D3DSAMP_ADDRESSU && type <= D3DSAMP_DMAPOFFSET;
}

// Row-by-column product: out[r][c] is the sum over k of a[r][k] * b[k][c]. Operand order matters,
// since Multiply(a, b) generally differs from Multiply(b, a).
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    return out;
}

// The matrix args of a recorded call: the state, then the 16 floats.
HRESULT RecordMatrix(const char* name, D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m, HRESULT result) {
    // With recording off, the result passes straight through without building the 17 arguments.
    if (!IsRecordingCalls()) return result;
    // A null matrix records the state and a single 0 in place of the floats.
    if (!m) return RecordCall(name, {static_cast<uint64_t>(state), 0}, result);
    // The 16 floats are read contiguously from _11 in row order, through _44.
    const float* f = &m->_11;
    return RecordCall(name,
                      {static_cast<uint64_t>(state), FloatArg(f[0]), FloatArg(f[1]), FloatArg(f[2]), FloatArg(f[3]),
                       FloatArg(f[4]), FloatArg(f[5]), FloatArg(f[6]), FloatArg(f[7]), FloatArg(f[8]),
                       FloatArg(f[9]), FloatArg(f[10]), FloatArg(f[11]), FloatArg(f[12]), FloatArg(f[13]),
                       FloatArg(f[14]), FloatArg(f[15])},
                      result);
}

}  // namespace

// --- Render, stage and sampler states ---

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // A refused state leaves every stored value untouched; both outcomes are recorded with the
    // state and value.
    if (!IsKnownRenderState(state)) return RecordCall("SetRenderState", {static_cast<uint64_t>(state), value}, D3DERR_INVALIDCALL);
    Change(state_.renderStates[state], value);
    return RecordCall("SetRenderState", {static_cast<uint64_t>(state), value}, D3D_OK);
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    // On refusal the output is not written, and the record carries only the state.
    if (!value || !IsKnownRenderState(state))
        return RecordCall("GetRenderState", {static_cast<uint64_t>(state)}, D3DERR_INVALIDCALL);
    *value = state_.renderStates[state];
    return RecordCall("GetRenderState", {static_cast<uint64_t>(state), *value}, D3D_OK);
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // The argument list is built once and reused for both the refused and the accepted record.
    const std::initializer_list<uint64_t> args = {stage, static_cast<uint64_t>(type), value};
    // The type indexes stageStates directly, so only known types reach the array, and stage must
    // be below kTextureStageCount.
    if (stage >= kTextureStageCount || !IsKnownStageState(type))
        return RecordCall("SetTextureStageState", args, D3DERR_INVALIDCALL);
    Change(state_.stageStates[stage][type], value);
    return RecordCall("SetTextureStageState", args, D3D_OK);
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= kTextureStageCount || !IsKnownStageState(type))
        return RecordCall("GetTextureStageState", {stage, static_cast<uint64_t>(type)}, D3DERR_INVALIDCALL);
    *value = state_.stageStates[stage][type];
    return RecordCall("GetTextureStageState", {stage, static_cast<uint64_t>(type), *value}, D3D_OK);
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    const std::initializer_list<uint64_t> args = {sampler, static_cast<uint64_t>(type), value};
    // Same pattern as stage states: sampler must be below kSamplerCount and the type inside the
    // known range before the array is indexed.
    if (sampler >= kSamplerCount || !IsKnownSamplerState(type))
        return RecordCall("SetSamplerState", args, D3DERR_INVALIDCALL);
    Change(state_.samplerStates[sampler][type], value);
    return RecordCall("SetSamplerState", args, D3D_OK);
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= kSamplerCount || !IsKnownSamplerState(type))
        return RecordCall("GetSamplerState", {sampler, static_cast<uint64_t>(type)}, D3DERR_INVALIDCALL);
    *value = state_.samplerStates[sampler][type];
    return RecordCall("GetSamplerState", {sampler, static_cast<uint64_t>(type), *value}, D3D_OK);
}

// --- Transforms ---

static D3DMATRIX* TransformSlot(DeviceState& state, D3DTRANSFORMSTATETYPE type) {
    const DWORD t = type;
    // Maps a transform type to its stored matrix: view, projection, texture 0 to 7, and world
    // matrices from 256 upward. Anything else yields null, which callers refuse. Example: 258
    // selects worldMatrices[2], while 256 + kWorldMatrixCount is refused.
    if (t == D3DTS_VIEW) return &state.view;
    if (t == D3DTS_PROJECTION) return &state.projection;
    if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) return &state.textureMatrices[t - D3DTS_TEXTURE0];
    if (t >= 256 && t < 256 + kWorldMatrixCount) return &state.worldMatrices[t - 256];
    return nullptr;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = TransformSlot(state_, type);
    // Refused calls still record the full matrix when one was passed.
    if (!slot || !matrix) return RecordMatrix("SetTransform", type, matrix, D3DERR_INVALIDCALL);
    Change(*slot, *matrix);
    return RecordMatrix("SetTransform", type, matrix, D3D_OK);
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
    D3DMATRIX* slot = TransformSlot(state_, type);
    // Only the type is recorded, not the matrix handed back.
    if (!slot || !matrix) return RecordCall("GetTransform", {static_cast<uint64_t>(type)}, D3DERR_INVALIDCALL);
    *matrix = *slot;
    return RecordCall("GetTransform", {static_cast<uint64_t>(type)}, D3D_OK);
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = TransformSlot(state_, type);
    if (!slot || !matrix) return RecordMatrix("MultiplyTransform", type, matrix, D3DERR_INVALIDCALL);
    // The passed matrix is the left operand, so the slot becomes matrix × old; an identity slot
    // simply takes the passed matrix.
    Change(*slot, Multiply(*matrix, *slot));
    return RecordMatrix("MultiplyTransform", type, matrix, D3D_OK);
}

// --- Viewport, material, lights, clipping ---

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
    // A null viewport is recorded as a single 0 argument.
    if (!viewport) return RecordCall("SetViewport", {0}, D3DERR_INVALIDCALL);
    const auto& v = *viewport;
    const std::initializer_list<uint64_t> args = {v.X, v.Y, v.Width, v.Height, FloatArg(v.MinZ), FloatArg(v.MaxZ)};
    // The rectangle may reach past the target, which the raster clips to; it
    // must start on the target and stay within the screen coordinates the
    // raster can hold.
    const Surface* target = AsSurface(state_.renderTarget);
    // The sums are taken in 64 bits so X + Width cannot wrap. X = 100 with Width 16300 gives right
    // 16400, above kViewportLimit, and is refused.
    const uint64_t right = static_cast<uint64_t>(v.X) + v.Width;
    const uint64_t bottom = static_cast<uint64_t>(v.Y) + v.Height;
    // A render target must be bound. The negated range tests also refuse NaN depths, because every
    // comparison with NaN is false.
    if (v.Width == 0 || v.Height == 0 || !target || v.X >= target->Width() || v.Y >= target->Height() ||
        right > kViewportLimit || bottom > kViewportLimit || !(v.MinZ >= 0.0f && v.MinZ <= 1.0f) ||
        !(v.MaxZ >= 0.0f && v.MaxZ <= 1.0f))
        return RecordCall("SetViewport", args, D3DERR_INVALIDCALL);
    Change(state_.viewport, v);
    return RecordCall("SetViewport", args, D3D_OK);
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
    // A null material records 0; on success the pointer value is recorded, not the material's
    // contents.
    if (!material) return RecordCall("SetMaterial", {0}, D3DERR_INVALIDCALL);
    Change(state_.material, *material);
    return RecordCall("SetMaterial", {PointerArg(material)}, D3D_OK);
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    // Only types from D3DLIGHT_POINT through D3DLIGHT_DIRECTIONAL pass. The index has no upper
    // bound because lights are kept by key.
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return RecordCall("SetLight", {index}, D3DERR_INVALIDCALL);
    // A new index is inserted disabled. For an existing index only the light data changes, and its
    // enabled flag is kept.
    auto [slot, added] = state_.lights.try_emplace(index, LightSlot{*light, FALSE});
    if (!added) Change(slot->second.light, *light);
    return RecordCall("SetLight", {index, static_cast<uint64_t>(light->Type)}, D3D_OK);
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
    auto found = state_.lights.find(index);
    // An index never passed to SetLight or LightEnable has no slot, so the call fails.
    if (!light || found == state_.lights.end()) return D3DERR_INVALIDCALL;
    *light = found->second.light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    auto found = state_.lights.find(index);
    if (found == state_.lights.end()) {
        // Enabling a light never set gives it the platform's default: white,
        // directional, pointing along +z.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
        // The default light is inserted disabled and the flag is set below. Enabling or disabling
        // an unknown index therefore both create a slot.
        found = state_.lights.emplace(index, LightSlot{light, FALSE}).first;
    }
    // Any nonzero BOOL is stored as TRUE.
    Change(found->second.enabled, enable ? TRUE : FALSE);
    return RecordCall("LightEnable", {index, static_cast<uint64_t>(enable)}, D3D_OK);
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
    auto found = state_.lights.find(index);
    if (!enable || found == state_.lights.end()) return D3DERR_INVALIDCALL;
    *enable = found->second.enabled;
    return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, const float* plane) {
    // Four floats are copied per plane. A null pointer or an index at or past kClipPlaneCount
    // fails without being recorded.
    if (!plane || index >= kClipPlaneCount) return D3DERR_INVALIDCALL;
    std::copy(plane, plane + 4, state_.clipPlanes[index].begin());
    return RecordCall("SetClipPlane", {index}, D3D_OK);
}

HRESULT Device::GetClipPlane(DWORD index, float* plane) {
    if (!plane || index >= kClipPlaneCount) return D3DERR_INVALIDCALL;
    std::copy(state_.clipPlanes[index].begin(), state_.clipPlanes[index].end(), plane);
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    // The rectangle is stored as given. Each edge is recorded sign-extended, so -1 appears as all
    // ones.
    Change(state_.scissorRect, *rect);
    return RecordCall("SetScissorRect",
                      {static_cast<uint64_t>(rect->left), static_cast<uint64_t>(rect->top),
                       static_cast<uint64_t>(rect->right), static_cast<uint64_t>(rect->bottom)},
                      D3D_OK);
}

HRESULT Device::GetScissorRect(RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = state_.scissorRect;
    return D3D_OK;
}

// --- Textures ---

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    const std::initializer_list<uint64_t> args = {stage, PointerArg(texture)};
    // The stage bound here is kSamplerCount, the same bound the sampler states use.
    if (stage >= kSamplerCount) return RecordCall("SetTexture", args, D3DERR_INVALIDCALL);
    if (texture) {
        // Checks run before binding, so a dead or non-samplable texture leaves the stage's current
        // binding as it was. A null texture skips them and unbinds.
        const Texture* t = AsTexture(texture);
        // Only textures the device can sample: not system memory or scratch.
        if (t->IsDead() || t->Pool() == D3DPOOL_SYSTEMMEM || t->Pool() == D3DPOOL_SCRATCH)
            return RecordCall("SetTexture", args, D3DERR_INVALIDCALL);
    }
    BindState(state_.textures[stage], texture);
    return RecordCall("SetTexture", args, D3D_OK);
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (!texture || stage >= kSamplerCount) return D3DERR_INVALIDCALL;
    // The record carries the pointer just handed out, not the one passed in.
    HandOut(texture, state_.textures[stage]);
    return RecordCall("GetTexture", {stage, PointerArg(*texture)}, D3D_OK);
}

// --- Vertex input ---

namespace {

// The elements of a format as the device describes it: D3DX's, and for
// XYZB5 without a last-beta flag, which D3DX refuses, four weights and the
// fifth beta as float blend indices.
bool DescribeDeviceFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& elements) {
    UINT stride = 0;
    const DWORD lastBeta = D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR;
    // Any other position type, or XYZB5 that already names its last beta, goes straight to D3DX.
    if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZB5 || (fvf & lastBeta))
        return d3dx::DescribeFvf(fvf, elements, stride);
    // Described as though the last beta were a D3DCOLOR, then the blend-indices element is retyped
    // to FLOAT1. Both are four bytes, so every later offset stays where D3DX put it.
    if (!d3dx::DescribeFvf(fvf | D3DFVF_LASTBETA_D3DCOLOR, elements, stride)) return false;
    for (D3DVERTEXELEMENT9& e : elements)
        if (e.Usage == D3DDECLUSAGE_BLENDINDICES) e.Type = D3DDECLTYPE_FLOAT1;  // four bytes as the colour was
    return true;
}

}  // namespace

// The format and the declaration describe one vertex layout: SetFVF unbinds
// the declaration object (GetVertexDeclaration then describes the format)
// and a declaration brings the format it equals, or none; a declaration
// without a position (POSITION or POSITIONT) has none. SetFVF(0) changes
// nothing.
HRESULT Device::SetFVF(DWORD fvf) {
    // Zero is recorded as success but leaves both the stored format and any bound declaration in
    // place.
    if (fvf == 0) return RecordCall("SetFVF", {fvf}, D3D_OK);
    Change(state_.fvf, fvf);
    // With no declaration bound, GetVertexDeclaration builds one from this format.
    BindState<IDirect3DVertexDeclaration9>(state_.declaration, nullptr);
    return RecordCall("SetFVF", {fvf}, D3D_OK);
}

HRESULT Device::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.fvf;
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    BindState(state_.declaration, declaration);
    DWORD fvf = declaration ? d3dx::FvfOfElements(AsVertexDeclaration(declaration)->Elements()) : 0;
    // A declaration whose derived format has no position bits stores 0, for example one holding
    // only texture coordinates.
    if ((fvf & D3DFVF_POSITION_MASK) == 0) fvf = 0;
    Change(state_.fvf, fvf);
    return RecordCall("SetVertexDeclaration", {PointerArg(declaration)}, D3D_OK);
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    // If a declaration is bound, or no format is stored, whatever is bound is handed out; in the
    // second case that is null.
    if (state_.declaration || state_.fvf == 0) {
        HandOut(declaration, state_.declaration);
        return D3D_OK;
    }
    // Otherwise a new declaration object is built from the format on every call; it is not cached.
    std::vector<D3DVERTEXELEMENT9> elements;
    *declaration = nullptr;
    // The output is cleared first, so a format DescribeDeviceFvf rejects leaves null behind.
    if (!DescribeDeviceFvf(state_.fvf, elements)) return D3DERR_INVALIDCALL;
    *declaration = new VertexDeclaration(this, std::move(elements));
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    const std::initializer_list<uint64_t> args = {stream, PointerArg(buffer), offset, stride};
    if (stream >= kStreamCount) return RecordCall("SetStreamSource", args, D3DERR_INVALIDCALL);
    // The offset may equal the buffer's length but not exceed it: with 1024 bytes, 1024 is
    // accepted and 1025 refused. Stride is not checked.
    if (buffer && offset > AsVertexBuffer(buffer)->Memory().Length())
        return RecordCall("SetStreamSource", args, D3DERR_INVALIDCALL);
    Bind(state_.streams[stream].buffer, buffer);
    // Unbinding (a null buffer) keeps the stream's offset and stride.
    if (buffer) {
        state_.streams[stream].offset = offset;
        state_.streams[stream].stride = stride;
    }
    return RecordCall("SetStreamSource", args, D3D_OK);
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
    // All three outputs are required; if one is missing, none is written.
    if (stream >= kStreamCount || !buffer || !offset || !stride) return D3DERR_INVALIDCALL;
    HandOut(buffer, state_.streams[stream].buffer);
    *offset = state_.streams[stream].offset;
    *stride = state_.streams[stream].stride;
    return D3D_OK;
}

HRESULT Device::SetStreamSourceFreq(UINT stream, UINT setting) {
    if (stream >= kStreamCount) return D3DERR_INVALIDCALL;
    // The setting is stored as given, without checking its value.
    state_.streams[stream].frequency = setting;
    return RecordCall("SetStreamSourceFreq", {stream, setting}, D3D_OK);
}

HRESULT Device::GetStreamSourceFreq(UINT stream, UINT* setting) {
    if (stream >= kStreamCount || !setting) return D3DERR_INVALIDCALL;
    *setting = state_.streams[stream].frequency;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indices) {
    // A null buffer unbinds the indices.
    Bind(state_.indices, indices);
    return RecordCall("SetIndices", {PointerArg(indices)}, D3D_OK);
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indices) {
    if (!indices) return D3DERR_INVALIDCALL;
    HandOut(indices, state_.indices);
    return D3D_OK;
}

// --- Shaders and their constants (stored; executed by a later stage) ---

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
    BindState(state_.vertexShader, shader);
    return RecordCall("SetVertexShader", {PointerArg(shader)}, D3D_OK);
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    HandOut(shader, state_.vertexShader);
    return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
    BindState(state_.pixelShader, shader);
    return RecordCall("SetPixelShader", {PointerArg(shader)}, D3D_OK);
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    HandOut(shader, state_.pixelShader);
    return D3D_OK;
}

namespace {

// Copies count registers between the caller and a register file, refusing
// null data and ranges past the file's end.
template <class Registers, class Value>
HRESULT CopyIn(Registers& file, UINT start, const Value* data, UINT count, UINT width) {
    // The sum is widened so start + count cannot wrap: start 0xFFFFFFFF with count 2 is refused
    // instead of becoming 1. width is values per register. BOOL files take one value each; the
    // others read data[i * width + j].
    if (!data || static_cast<uint64_t>(start) + count > file.size()) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<typename Registers::value_type, BOOL>) {
            file[start + i] = data[i];
        } else {
            for (UINT j = 0; j < width; ++j) file[start + i][j] = data[i * width + j];
        }
    }
    return D3D_OK;
}

template <class Registers, class Value>
HRESULT CopyOut(const Registers& file, UINT start, Value* data, UINT count, UINT width) {
    // Same bound as CopyIn, copying the other way, from the file into data.
    if (!data || static_cast<uint64_t>(start) + count > file.size()) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<typename Registers::value_type, BOOL>) {
            data[i] = file[start + i];
        } else {
            for (UINT j = 0; j < width; ++j) data[i * width + j] = file[start + i][j];
        }
    }
    return D3D_OK;
}

}  // namespace

HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    // Hardware processing has the caps' registers; software the whole file.
    if (!state_.softwareVertexProcessing && static_cast<uint64_t>(start) + count > caps_.MaxVertexShaderConst)
        return RecordCall("SetVertexShaderConstantF", {start, count}, D3DERR_INVALIDCALL);
    // The caps limit applies only in hardware mode. There, MaxVertexShaderConst 256 with start 250
    // and count 8 reaches 258 and is refused even if the file holds more. In software mode only
    // CopyIn's file-size check applies.
    return RecordCall("SetVertexShaderConstantF", {start, count},
                      CopyIn(state_.vertexFloatConstants, start, data, count, 4));
}
HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
    // Reads of constants are not recorded.
    return CopyOut(state_.vertexFloatConstants, start, data, count, 4);
}
HRESULT Device::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
    // Integer and boolean constants have no caps check, only the register file's size.
    return RecordCall("SetVertexShaderConstantI", {start, count},
                      CopyIn(state_.vertexIntConstants, start, data, count, 4));
}
HRESULT Device::GetVertexShaderConstantI(UINT start, int* data, UINT count) {
    return CopyOut(state_.vertexIntConstants, start, data, count, 4);
}
HRESULT Device::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
    return RecordCall("SetVertexShaderConstantB", {start, count},
                      CopyIn(state_.vertexBoolConstants, start, data, count, 1));
}
HRESULT Device::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) {
    return CopyOut(state_.vertexBoolConstants, start, data, count, 1);
}
HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    return RecordCall("SetPixelShaderConstantF", {start, count},
                      CopyIn(state_.pixelFloatConstants, start, data, count, 4));
}
HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
    return CopyOut(state_.pixelFloatConstants, start, data, count, 4);
}
HRESULT Device::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
    return RecordCall("SetPixelShaderConstantI", {start, count},
                      CopyIn(state_.pixelIntConstants, start, data, count, 4));
}
HRESULT Device::GetPixelShaderConstantI(UINT start, int* data, UINT count) {
    return CopyOut(state_.pixelIntConstants, start, data, count, 4);
}
HRESULT Device::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
    return RecordCall("SetPixelShaderConstantB", {start, count},
                      CopyIn(state_.pixelBoolConstants, start, data, count, 1));
}
HRESULT Device::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) {
    return CopyOut(state_.pixelBoolConstants, start, data, count, 1);
}

// --- Vertex processing mode ---

HRESULT Device::SetSoftwareVertexProcessing(BOOL software) {
    // Only a mixed device switches; the others stay what they were made.
    HRESULT result = D3D_OK;
    // A mixed device stores the flag. Any other device accepts only the mode it was created with,
    // so SetSoftwareVertexProcessing(TRUE) on a hardware device is refused and changes nothing.
    if (behaviorFlags_ & D3DCREATE_MIXED_VERTEXPROCESSING)
        state_.softwareVertexProcessing = software ? TRUE : FALSE;
    else if (static_cast<bool>(software) != static_cast<bool>(behaviorFlags_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING))
        result = D3DERR_INVALIDCALL;
    return RecordCall("SetSoftwareVertexProcessing", {static_cast<uint64_t>(software)}, result);
}

BOOL Device::GetSoftwareVertexProcessing() { return state_.softwareVertexProcessing; }

HRESULT Device::SetNPatchMode(float segments) {
    // Only negative counts are refused; zero is stored, and neither outcome is recorded.
    if (segments < 0.0f) return D3DERR_INVALIDCALL;
    state_.nPatchSegments = segments;
    return D3D_OK;
}

float Device::GetNPatchMode() { return state_.nPatchSegments; }

}  // namespace lumiva::d3d9
