/*
 * Makes and fills the host's mesh: Create sizes the default-pool buffers, SetVertices and
 * SetIndices copy the caller's data into them and keep a copy, and Render draws one indexed
 * triangle list. A refused setter leaves its count at zero, so Render draws nothing until a good
 * fill. Release zeroes the capacities, so a later RestoreBuffers does nothing; after
 * ReleaseBuffers it makes the buffers again at the old capacities and refills them from the kept
 * copies.
 */
#include "effects/KStaticMesh.h"

#include <d3dx9tex.h>

#include <cmath>
#include <cstring>

#include "effects/EffectDeviceObjects.h"
#include "shellcore/ComRelease.h"
#include "shellcore/DamagedFileNames.h"

namespace {

// The box's extent on one axis, truncated toward zero and made non-negative.
float WholeExtent(float minimum, float maximum) { return std::fabs(std::trunc(maximum - minimum)); }

// An empty copy counts as written without a buffer, which lets an empty mesh restore; the setters'
// capacity checks keep the locked size inside the buffer.
template <class Buffer>
bool Fill(Buffer* buffer, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return true;
    if (!buffer) return false;
    void* target = nullptr;
    if (FAILED(buffer->Lock(0, UINT(bytes.size()), &target, 0))) return false;
    std::memcpy(target, bytes.data(), bytes.size());
    buffer->Unlock();
    return true;
}

}  // namespace

KStaticMesh::KStaticMesh() {
    // The address may be a dead handle's that was refused before.
    RefusedHandles().Forget(this);
    TrackDeviceObjects(this);
}

KStaticMesh::~KStaticMesh() {
    RefusedHandles().Forget(this);
    Release();
    ForgetDeviceObjects(this);
}

// Returns 0 on success; after a vertex-buffer failure the index buffer just made stays until
// ReleaseBuffers or Release.
HRESULT KStaticMesh::CreateBuffers() {
    // The index buffer has room for twice the capacity in 16-bit indices.
    if (FAILED(device->CreateIndexBuffer(indexCapacity * 4, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indexBuffer,
                                         nullptr))) {
        indexBuffer = nullptr;
        return E_FAIL;
    }
    if (FAILED(device->CreateVertexBuffer(vertexCapacity * sizeof(KMeshVertex), 0, kMeshVertexFvf,
                                          D3DPOOL_DEFAULT, &vertexBuffer, nullptr))) {
        vertexBuffer = nullptr;
        return E_FAIL;
    }
    return 0;
}

HRESULT KStaticMesh::Create(IDirect3DDevice9* newDevice, int32_t vertices, int32_t indices) {
    Release();
    // Release has already run, so a call without a device also empties the mesh.
    if (!newDevice) return 1;
    constexpr int64_t kLargest = 0xFFFFFFFF;
    // The products are taken in 64 bits so the check cannot wrap itself; 0x40000000 indices need
    // 0x100000000 bytes and are refused.
    if (vertices < 0 || indices < 0 || int64_t{vertices} * 20 > kLargest || int64_t{indices} * 4 > kLargest)
        return E_FAIL;
    device = newDevice;
    vertexCapacity = uint32_t(vertices);
    indexCapacity = uint32_t(indices);
    return CreateBuffers();
}

// A count at or above the capacity is refused, like a missing pointer.
bool KStaticMesh::SetVertices(const void* vertices, uint32_t byteCount) {
    // A trailing partial vertex in byteCount is dropped.
    const uint32_t n = byteCount / sizeof(KMeshVertex);
    // Zeroed first, so every refusal below leaves the mesh drawing nothing.
    vertexCount = 0;
    if (!vertices || n >= vertexCapacity || !vertexBuffer) return false;
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    // This copy is what RestoreBuffers writes back after a device reset.
    m_lastVertices.assign(bytes, bytes + size_t{n} * sizeof(KMeshVertex));
    if (!Fill(vertexBuffer, m_lastVertices)) return false;
    vertexCount = n;
    // The first three floats of each caller vertex are taken as its position; with no vertices the
    // old box stays.
    if (n) D3DXComputeBoundingBox(static_cast<const D3DXVECTOR3*>(vertices), n, sizeof(KMeshVertex), &boxMin, &boxMax);
    return true;
}

bool KStaticMesh::SetIndices(const void* indices, uint32_t byteCount) {
    const uint32_t n = byteCount / sizeof(WORD);
    triangleCount = 0;
    if (!indices || n >= indexCapacity || !indexBuffer) return false;
    const auto* bytes = static_cast<const uint8_t*>(indices);
    m_lastIndices.assign(bytes, bytes + size_t{n} * sizeof(WORD));
    if (!Fill(indexBuffer, m_lastIndices)) return false;
    // Leftover indices make no triangle: 10 indices give 3.
    triangleCount = n / 3;
    return true;
}

bool KStaticMesh::SetTexture(const void* image, int32_t byteSize) {
    // The old texture goes first, so a failed call leaves the mesh untextured.
    ReleaseAndNull(texture);
    if (!image || byteSize <= 0 || !device) return false;
    if (FAILED(D3DXCreateTextureFromFileInMemory(device, image, UINT(byteSize), &texture))) {
        texture = nullptr;
        return false;
    }
    return true;
}

void KStaticMesh::Render() {
    if (!vertexCount || !triangleCount || !device || !vertexBuffer || !indexBuffer) return;
    // Without a texture, stage 0 keeps whatever texture the device last had.
    if (texture) device->SetTexture(0, texture);
    device->SetStreamSource(0, vertexBuffer, 0, sizeof(KMeshVertex));
    device->SetIndices(indexBuffer);
    device->SetFVF(kMeshVertexFvf);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, triangleCount);
}

// Example: min -1.5 and max 2.2 give 3.7, truncated to 3.
float KStaticMesh::GetSizeX() const { return WholeExtent(boxMin.x, boxMax.x); }
float KStaticMesh::GetSizeY() const { return WholeExtent(boxMin.y, boxMax.y); }
float KStaticMesh::GetSizeZ() const { return WholeExtent(boxMin.z, boxMax.z); }

void KStaticMesh::ReleaseBuffers() {
    ReleaseAndNull(vertexBuffer);
    ReleaseAndNull(indexBuffer);
}

void KStaticMesh::Release() {
    ReleaseBuffers();
    ReleaseAndNull(texture);
    vertexCapacity = indexCapacity = vertexCount = triangleCount = 0;
    m_lastVertices.clear();
    m_lastIndices.clear();
}

void KStaticMesh::DetachDevice() {
    Release();
    device = nullptr;
}

// A mesh that cannot get its buffers back draws nothing until it is filled
// again.
void KStaticMesh::RestoreBuffers() {
    // Nothing is made while either buffer still exists, or once Release has zeroed both
    // capacities.
    if (!device || vertexBuffer || indexBuffer || (!vertexCapacity && !indexCapacity)) return;
    if (FAILED(CreateBuffers())) {
        ReleaseBuffers();
        vertexCount = triangleCount = 0;
        return;
    }
    if (vertexCount && !Fill(vertexBuffer, m_lastVertices)) vertexCount = 0;
    if (triangleCount && !Fill(indexBuffer, m_lastIndices)) triangleCount = 0;
}
