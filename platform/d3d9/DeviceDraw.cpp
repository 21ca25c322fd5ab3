// Scenes and draw calls: validation, recording, and the hand-off to the
// rasterizer (DrawPipeline.h).
#include <algorithm>
#include <cstring>

#include "d3d9/Buffers.h"
#include "d3d9/Device.h"
#include "d3d9/Recorder.h"
#include "d3d9/Registry.h"
#include "d3d9/ShaderObjects.h"
#include "d3d9/Surface.h"
#include "d3d9/raster/DeviceAdapter.h"

namespace lumiva::d3d9 {
namespace {

// Vertices (or indices) that `count` primitives of `type` consume; 0 for an
// unknown type.
uint64_t VerticesFor(D3DPRIMITIVETYPE type, uint64_t count) {
    // The count of vertices comes from the primitive topology: four primitives need 12 vertices as
    // a triangle list, 8 as a line list, 5 as a line strip and 6 as a strip or fan. Callers read
    // the 0 for an unknown type as invalid; a call with a type argument of 1 returns nonzero
    // exactly when the type is known.
    switch (type) {
        case D3DPT_POINTLIST: return count;
        case D3DPT_LINELIST: return count * 2;
        case D3DPT_LINESTRIP: return count + 1;
        case D3DPT_TRIANGLELIST: return count * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return count + 2;
        default: return 0;
    }
}

// Every format other than D3DFMT_INDEX32 is read as 16-bit indices.
UINT IndexSize(D3DFORMAT format) { return format == D3DFMT_INDEX32 ? 4 : 2; }

// The lowest and highest stream vertex that `count` indices name once
// `base` is added; false when one lies before the stream's first vertex.
bool IndexedVertexRange(const BYTE* indices, UINT count, D3DFORMAT format, INT base, uint64_t* lowest,
                        uint64_t* highest) {
    // The indices are scanned as unsigned values, and the base is added once, in 64 bits, after
    // the scan. For example, indices {5, 2, 9} with base -2 give lowest 0 and highest 7; with base
    // -3 the first vertex is -1 and the call fails.
    const UINT size = IndexSize(format);
    uint32_t smallest = UINT32_MAX, largest = 0;
    for (UINT i = 0; i < count; ++i) {
        uint32_t index = 0;
        if (size == 4) {
            // memcpy reads each index from a byte pointer, so index data needs no alignment.
            std::memcpy(&index, indices + static_cast<size_t>(i) * 4, 4);
        } else {
            uint16_t word = 0;
            std::memcpy(&word, indices + static_cast<size_t>(i) * 2, 2);
            index = word;
        }
        smallest = std::min(smallest, index);
        largest = std::max(largest, index);
    }
    const int64_t first = static_cast<int64_t>(base) + smallest;
    // With no indices, smallest is still UINT32_MAX and the range would be meaningless, so an
    // empty count fails here rather than before the loop.
    if (count == 0 || first < 0) return false;
    *lowest = static_cast<uint64_t>(first);
    *highest = static_cast<uint64_t>(static_cast<int64_t>(base) + largest);
    return true;
}

// The largest blend index of the draw's vertices, from the buffer's cache
// when the same range was read before through the same layout. Vertices in
// user memory, or in a buffer locked now, are read every time.
int LargestBlendIndex(const DeviceState& state, const DrawCall& call, const raster::BlendIndexSource& source,
                      uint32_t first, uint32_t count, int matrices) {
    // The cache key holds the stream offset and stride, the element's offset and type, the vertex
    // range and the matrix count, so a change to any of them is a cache miss.
    const StreamBinding& binding = state.streams[source.stream];
    const VertexBuffer* buffer = call.userMemory ? nullptr : AsVertexBuffer(binding.buffer);
    if (!buffer || buffer->Memory().LockCount() > 0)
        return raster::LargestBlendIndex(call, source, first, count, matrices);
    const BlendIndexQuery query{binding.offset, binding.stride, source.offset, source.type, first, count, matrices};
    // -1 is only a start value; Find sets it on a hit and the scan result replaces it on a miss.
    int largest = -1;
    if (buffer->BlendIndices().Find(query, &largest)) return largest;
    largest = raster::LargestBlendIndex(call, source, first, count, matrices);
    // The scanned result is stored under the same query, so a repeat of this draw on the unlocked
    // buffer skips the scan.
    buffer->BlendIndices().Keep(query, largest);
    return largest;
}

}  // namespace

HRESULT Device::BeginScene() {
    // A nested BeginScene is recorded with its error and leaves the scene open.
    if (inScene_) return RecordCall("BeginScene", {}, D3DERR_INVALIDCALL);
    inScene_ = true;
    return RecordCall("BeginScene", {}, D3D_OK);
}

HRESULT Device::EndScene() {
    if (!inScene_) return RecordCall("EndScene", {}, D3DERR_INVALIDCALL);
    // The scene is closed before the flush, so draws flushed here see no open scene.
    inScene_ = false;
    // The flush happens before the call is recorded, so pending draws reach the targets within
    // EndScene.
    FlushDraws();
    return RecordCall("EndScene", {}, D3D_OK);
}

HRESULT Device::CheckDrawable(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT* vertexCount) const {
    const uint64_t vertices = VerticesFor(type, primitiveCount);
    // The unknown-type check comes first, and a draw needs an open scene and a bound render
    // target.
    if (vertices == 0 || !inScene_ || !state_.renderTarget) return D3DERR_INVALIDCALL;
    // The vertex count is held in 64 bits, so a huge primitive count is rejected here instead of
    // wrapping when it is narrowed to UINT.
    if (primitiveCount > caps_.MaxPrimitiveCount || vertices > UINT_MAX) return D3DERR_INVALIDCALL;
    // A draw needs a vertex layout: either an FVF code or a declaration.
    if (state_.fvf == 0 && !state_.declaration) return D3DERR_INVALIDCALL;
    *vertexCount = static_cast<UINT>(vertices);
    return D3D_OK;
}

// Fills the streams the vertex format reads and checks that every vertex
// below `vertexEnd` lies inside each of them.
HRESULT Device::ResolveVertexStreams(DrawCall& call, uint64_t vertexEnd) const {
    // Marks each stream the layout reads, so streams it never reads may stay unbound.
    bool used[kStreamCount] = {};
    if (state_.declaration) {
        call.declaration = &AsVertexDeclaration(state_.declaration)->Elements();
        for (const D3DVERTEXELEMENT9& element : *call.declaration) used[element.Stream] = true;
    } else {
        // An FVF layout reads stream 0 alone.
        used[0] = true;
    }
    // A bound declaration overrides the FVF, and the call carries fvf 0 to signal that.
    call.fvf = state_.declaration ? 0 : state_.fvf;
    for (UINT s = 0; s < kStreamCount; ++s) {
        if (!used[s]) continue;
        const StreamBinding& binding = state_.streams[s];
        // Any stream the layout reads must be bound with a nonzero stride, because the division
        // below needs it.
        if (!binding.buffer || binding.stride == 0) return D3DERR_INVALIDCALL;
        const BufferMemory& memory = AsVertexBuffer(binding.buffer)->Memory();
        const uint64_t available = memory.Length() - binding.offset;
        // vertexEnd * stride > available, without the product overflowing.
        if (vertexEnd > available / binding.stride) return D3DERR_INVALIDCALL;
        // Besides the data at the binding's offset and the bytes left from there, the stream keeps
        // the buffer's base pointer.
        call.streams[s] = StreamData{memory.Data() + binding.offset, static_cast<UINT>(available), binding.stride,
                                     memory.Data()};
    }
    return D3D_OK;
}

// Software processing on a mixed device reads only buffers made for it.
bool Device::SoftwareBuffers(const DrawCall& call) const {
    // User memory is accepted here regardless of buffer usage flags.
    if (call.userMemory) return true;
    for (UINT s = 0; s < kStreamCount; ++s) {
        // A null data pointer marks a stream that ResolveVertexStreams left unfilled because the
        // layout does not read it.
        if (!call.streams[s].data) continue;
        if (!(AsVertexBuffer(state_.streams[s].buffer)->Usage() & D3DUSAGE_SOFTWAREPROCESSING)) return false;
    }
    // Indexed buffer draws also need their index buffer to carry the software-processing usage
    // flag.
    return !call.indexed || (AsIndexBuffer(state_.indices)->Usage() & D3DUSAGE_SOFTWAREPROCESSING);
}

// The limits of the processing mode the draw runs in: in hardware the
// caps' blend matrices, blend index and shader constants; in software four
// matrices, indices 0 to 255 and the whole constant file.
HRESULT Device::CheckVertexProcessing(DrawCall& call, uint64_t firstVertex, uint64_t vertexCount) const {
    const bool software = state_.softwareVertexProcessing;
    // Whatever the mode or blend state, the constant count is set before any early return.
    call.vertexShaderConstants = software ? kVertexShaderFloatConstants
                                          : std::min<UINT>(caps_.MaxVertexShaderConst, kVertexShaderFloatConstants);
    // Only a mixed-processing device in software mode checks buffer usage.
    if (software && (behaviorFlags_ & D3DCREATE_MIXED_VERTEXPROCESSING) && !SoftwareBuffers(call))
        return D3DERR_INVALIDCALL;
    // Under a vertex shader, the fixed-function blend limits below do not apply.
    if (state_.vertexShader) return D3D_OK;
    const DWORD blend = state_.renderStates[D3DRS_VERTEXBLEND];
    // Matrix count per vertex: D3DVBF_1WEIGHTS to D3DVBF_3WEIGHTS give 2 to 4, D3DVBF_0WEIGHTS
    // gives 1, and any other value, such as disable or tweening, gives 0.
    const int matrices = blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS ? int(blend) + 1
                         : blend == D3DVBF_0WEIGHTS                           ? 1
                                                                              : 0;
    if (matrices == 0) return D3D_OK;
    const bool indexed = state_.renderStates[D3DRS_INDEXEDVERTEXBLENDENABLE] != 0;
    const UINT maxMatrices = software ? 4 : caps_.MaxVertexBlendMatrices;
    const UINT maxIndex = software ? 255 : caps_.MaxVertexBlendMatrixIndex;
    // A single matrix is never counted as over the limit.
    const bool overMatrices = matrices > 1 && UINT(matrices) > maxMatrices;
    // This exit comes before any vertex data is read: it applies when the matrix count fits and
    // either blending is not indexed or the limit already covers every possible index.
    if (!overMatrices && (!indexed || maxIndex >= 255)) return D3D_OK;
    // Limits bind only vertices that are transformed.
    const raster::BlendIndexSource source = raster::FindBlendIndices(call);
    if (!source.transformed) return D3D_OK;
    // Past the exit, either the matrix count is over or blending is indexed with a limit below
    // 255.
    if (overMatrices) return D3DERR_INVALIDCALL;
    // Indexed blending needs a nonzero index limit and blend indices in the layout.
    if (maxIndex == 0 || !source.hasIndices) return D3DERR_INVALIDCALL;
    // For example, a limit of 37 with a largest index of 40 in the range rejects the draw.
    const int largest = LargestBlendIndex(state_, call, source, static_cast<uint32_t>(firstVertex),
                                          static_cast<uint32_t>(vertexCount), matrices);
    return largest > int(maxIndex) ? D3DERR_INVALIDCALL : D3D_OK;
}

void Device::SubmitDraw(const char* name, std::initializer_list<uint64_t> args, const DrawCall& call) {
    // Each draw that passes validation is recorded as D3D_OK, even when it is not rasterized
    // below.
    RecordDraw(name, args, D3D_OK, state_);
    // A lost device, or one whose registry disables rasterizing, keeps the recording but skips the
    // pixels.
    if (IsLost() || Registry::Get().noRaster) return;
    Surface* depth = AsSurface(state_.depthStencil);
    // The depth target is optional; without one the rasterizer gets a null depth surface.
    DrawTargets targets{&AsSurface(state_.renderTarget)->Pixels(), depth ? &depth->Pixels() : nullptr};
    RasterizeDraw(state_, stateGeneration_, call, targets, inScene_, *drawCache_);
}

// User-memory draws supply stream 0 only: a declaration that reads another
// stream would read nothing there.
bool Device::DeclarationReadsStreamZeroOnly() const {
    // An FVF layout reads stream 0 only.
    if (!state_.declaration) return true;
    for (const D3DVERTEXELEMENT9& element : AsVertexDeclaration(state_.declaration)->Elements())
        if (element.Stream != 0) return false;
    return true;
}

// Vertices from user memory are stream 0 alone, read through the bound
// format; the platform unbinds stream 0 after such a draw.
HRESULT Device::SubmitUserMemoryDraw(const char* name, std::initializer_list<uint64_t> args, DrawCall& call,
                                     const StreamData& vertices, uint64_t firstVertex, uint64_t vertexCount) {
    call.userMemory = true;
    // The layout is resolved as in ResolveVertexStreams, but without checking buffer bindings,
    // since stream 0 comes from the caller.
    call.fvf = state_.declaration ? 0 : state_.fvf;
    if (state_.declaration) call.declaration = &AsVertexDeclaration(state_.declaration)->Elements();
    call.streams[0] = vertices;
    // On failure the call returns here, so the stream 0 binding is left as it was.
    const HRESULT hr = CheckVertexProcessing(call, firstVertex, vertexCount);
    if (FAILED(hr)) return RecordCall(name, args, hr);
    SubmitDraw(name, args, call);
    // Stream 0 is cleared only after a successful submit.
    Bind<IDirect3DVertexBuffer9>(state_.streams[0].buffer, nullptr);
    state_.streams[0].offset = 0;
    state_.streams[0].stride = 0;
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    const std::initializer_list<uint64_t> args = {static_cast<uint64_t>(type), startVertex, primitiveCount};
    // With a known type, zero primitives succeed and draw nothing, even outside a scene; with an
    // unknown type, zero falls through to CheckDrawable and fails.
    if (primitiveCount == 0 && VerticesFor(type, 1)) return RecordCall("DrawPrimitive", args, D3D_OK);
    DrawCall call;
    HRESULT hr = CheckDrawable(type, primitiveCount, &call.vertexCount);
    // The stream bound is one past the last vertex: start 10 with two list triangles reads
    // vertices 10 to 15, so the bound is 16.
    if (SUCCEEDED(hr)) hr = ResolveVertexStreams(call, static_cast<uint64_t>(startVertex) + call.vertexCount);
    if (SUCCEEDED(hr)) hr = CheckVertexProcessing(call, startVertex, call.vertexCount);
    if (FAILED(hr)) return RecordCall("DrawPrimitive", args, hr);
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.startVertex = startVertex;
    SubmitDraw("DrawPrimitive", args, call);
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                     UINT numVertices, UINT startIndex, UINT primitiveCount) {
    const std::initializer_list<uint64_t> args = {static_cast<uint64_t>(type),
                                                  static_cast<uint64_t>(static_cast<int64_t>(baseVertexIndex)),
                                                  minVertexIndex, numVertices, startIndex, primitiveCount};
    if (primitiveCount == 0 && VerticesFor(type, 1)) return RecordCall("DrawIndexedPrimitive", args, D3D_OK);
    // MinVertexIndex and NumVertices are the caller's hints: the draw is
    // bound by the vertices its indices name.
    DrawCall call;
    // For indexed draws, call.vertexCount is the number of indices read.
    HRESULT hr = CheckDrawable(type, primitiveCount, &call.vertexCount);
    // The index buffer is checked only after CheckDrawable passes, and a zero numVertices hint is
    // rejected.
    if (SUCCEEDED(hr) && (!state_.indices || numVertices == 0)) hr = D3DERR_INVALIDCALL;
    if (FAILED(hr)) return RecordCall("DrawIndexedPrimitive", args, hr);
    const IndexBuffer* indices = AsIndexBuffer(state_.indices);
    const UINT indexSize = IndexSize(indices->Format());
    // For example, startIndex 6 with 12 16-bit indices needs 36 bytes in the index buffer.
    if ((static_cast<uint64_t>(startIndex) + call.vertexCount) * indexSize > indices->Memory().Length())
        return RecordCall("DrawIndexedPrimitive", args, D3DERR_INVALIDCALL);
    const BYTE* firstIndex = indices->Memory().Data() + static_cast<size_t>(startIndex) * indexSize;
    uint64_t lowest = 0, highest = 0;
    // The actual vertex range comes from scanning the indices, not from the minVertexIndex and
    // numVertices hints.
    if (!IndexedVertexRange(firstIndex, call.vertexCount, indices->Format(), baseVertexIndex, &lowest, &highest))
        return RecordCall("DrawIndexedPrimitive", args, D3DERR_INVALIDCALL);
    // Streams must hold every vertex up to the highest index named.
    hr = ResolveVertexStreams(call, highest + 1);
    call.indexed = true;
    // Only the vertices the indices name are checked for blend indices.
    if (SUCCEEDED(hr)) hr = CheckVertexProcessing(call, lowest, highest - lowest + 1);
    if (FAILED(hr)) return RecordCall("DrawIndexedPrimitive", args, hr);
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.baseVertexIndex = baseVertexIndex;
    call.minVertexIndex = minVertexIndex;
    call.numVertices = numVertices;
    call.indices = firstIndex;
    // The base pointer is kept alongside the pointer to the first index used.
    call.indexBuffer = indices->Memory().Data();
    call.indexFormat = indices->Format();
    SubmitDraw("DrawIndexedPrimitive", args, call);
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                UINT vertexStride) {
    const std::initializer_list<uint64_t> args = {static_cast<uint64_t>(type), primitiveCount, PointerArg(vertexData),
                                                  vertexStride};
    if (primitiveCount == 0 && VerticesFor(type, 1)) return RecordCall("DrawPrimitiveUP", args, D3D_OK);
    DrawCall call;
    HRESULT hr = CheckDrawable(type, primitiveCount, &call.vertexCount);
    // Every layout check runs only after CheckDrawable succeeds.
    if (SUCCEEDED(hr) && (!vertexData || vertexStride == 0 || !DeclarationReadsStreamZeroOnly()))
        hr = D3DERR_INVALIDCALL;
    if (FAILED(hr)) return RecordCall("DrawPrimitiveUP", args, hr);
    // Computed in 64 bits so the length fits the StreamData UINT only when this check passes.
    const uint64_t bytes = static_cast<uint64_t>(call.vertexCount) * vertexStride;
    if (bytes > UINT_MAX) return RecordCall("DrawPrimitiveUP", args, D3DERR_INVALIDCALL);
    call.type = type;
    call.primitiveCount = primitiveCount;
    // Vertices are read from the pointer's start, so the blend-index range is 0 to vertexCount.
    return SubmitUserMemoryDraw("DrawPrimitiveUP", args, call,
                                StreamData{static_cast<const BYTE*>(vertexData), static_cast<UINT>(bytes), vertexStride},
                                0, call.vertexCount);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                       UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                       const void* vertexData, UINT vertexStride) {
    const std::initializer_list<uint64_t> args = {static_cast<uint64_t>(type), minVertexIndex, numVertices,
                                                  primitiveCount, PointerArg(indexData),
                                                  static_cast<uint64_t>(indexFormat), PointerArg(vertexData),
                                                  vertexStride};
    if (primitiveCount == 0 && VerticesFor(type, 1)) return RecordCall("DrawIndexedPrimitiveUP", args, D3D_OK);
    DrawCall call;
    HRESULT hr = CheckDrawable(type, primitiveCount, &call.vertexCount);
    if (SUCCEEDED(hr) && (!vertexData || !indexData || vertexStride == 0 || numVertices == 0 ||
                          (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) ||
                          !DeclarationReadsStreamZeroOnly()))
        hr = D3DERR_INVALIDCALL;
    // The vertex bytes come from the caller's hints, since these indices are not scanned:
    // minVertexIndex 4 with 10 vertices of stride 24 gives 336 bytes.
    const uint64_t bytes = (static_cast<uint64_t>(minVertexIndex) + numVertices) * vertexStride;
    // The size check applies only to calls that passed the earlier checks.
    if (SUCCEEDED(hr) && bytes > UINT_MAX) hr = D3DERR_INVALIDCALL;
    if (FAILED(hr)) return RecordCall("DrawIndexedPrimitiveUP", args, hr);
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.indexed = true;
    call.minVertexIndex = minVertexIndex;
    call.numVertices = numVertices;
    call.indices = static_cast<const BYTE*>(indexData);
    call.indexFormat = indexFormat;
    hr = SubmitUserMemoryDraw("DrawIndexedPrimitiveUP", args, call,
                              StreamData{static_cast<const BYTE*>(vertexData), static_cast<UINT>(bytes), vertexStride},
                              minVertexIndex, numVertices);
    // As with stream 0, the index buffer binding is cleared only when the draw succeeds.
    if (SUCCEEDED(hr)) Bind<IDirect3DIndexBuffer9>(state_.indices, nullptr);
    return hr;
}

HRESULT Device::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*, DWORD) {
    // Every call fails, and is recorded without its arguments.
    return RecordCall("ProcessVertices", {}, D3DERR_INVALIDCALL);
}

}  // namespace lumiva::d3d9
