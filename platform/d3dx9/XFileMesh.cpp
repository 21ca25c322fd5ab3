// D3DXLoadMeshFromX: the meshes of a text .X file merged into one mesh.
// Polygons become fans of triangles from their first corner; a vertex whose
// corners name different normals is split, the first normal keeping the
// vertex's number and each other one getting a copy at the end of its
// mesh's vertices. The result has positions, normals when any mesh has them,
// a diffuse colour when any mesh has vertex colours (white where a mesh has
// none) and one texture set when any mesh has coordinates (zero where a mesh
// has none). Each mesh is moved by the frame matrices read before it. A
// mesh without a material list gets D3DX's default material: diffuse and
// specular grey 0.5, every alpha 0, ambient and emissive black, power 0.
// (Materials read from a file have ambient, specular and emissive alpha
// 1.) Meshes of more than 65535 vertices get
// 32-bit indices.
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "../../include/lumiva/basrel/DebugLog.h"
#include "../../include/lumiva/basrel/KPakFile.h"
#include "AllocationGuard.h"
#include "MeshObject.h"
#include "XFileParse.h"

namespace d3dx {
namespace {

// Largest file D3DXLoadMeshFromXA reads: 64 << 20 bytes, which is 64 MiB.
constexpr uint32_t kMaxFileBytes = 64u << 20;
// Marks a position whose normal has not been seen yet, and means no normal when a vertex is
// written.
constexpr DWORD kNone = 0xFFFFFFFF;

// The merged vertices, indices and attributes; each face attribute indexes into materials.
struct MergedMesh {
    MeshContent content;
    std::vector<XMaterial> materials;
};

// Sets diffuse, ambient and specular only; the other fields keep what XMaterial's default
// construction gives them.
XMaterial DefaultMaterial() {
    XMaterial grey;
    grey.material.Diffuse = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0.0f};
    grey.material.Ambient = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    grey.material.Specular = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0.0f};
    return grey;
}

// Copies the floats' bytes as they lie in memory, in host byte order.
void AppendFloats(std::vector<uint8_t>& out, const float* values, size_t count) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(values);
    out.insert(out.end(), bytes, bytes + count * sizeof(float));
}

// Build it from a scene, call Merge once, then take Result. It keeps a reference to the scene, so
// the scene must outlive it.
class MeshMerger {
public:
    // Every mesh is scanned before any vertex is written, so all vertices share one layout even
    // when meshes differ.
    explicit MeshMerger(const XScene& scene) : m_scene(scene) {
        for (const XMeshData& mesh : scene.meshes) {
            m_normals = m_normals || mesh.hasNormals;
            m_colours = m_colours || mesh.hasColours;
            m_texcoords = m_texcoords || mesh.hasTexcoords;
        }
        m_out.content.fvf = D3DFVF_XYZ | (m_normals ? D3DFVF_NORMAL : 0) | (m_colours ? D3DFVF_DIFFUSE : 0) |
                            (m_texcoords ? D3DFVF_TEX1 : 0);
        // Example: XYZ, NORMAL, DIFFUSE and TEX1 give 12 + 12 + 4 + 8 = 36 bytes.
        m_out.content.stride = D3DXGetFVFVertexSize(m_out.content.fvf);
    }

    // Empty on success, else why the meshes do not fit one mesh.
    std::string Merge() {
        for (const XMeshData& mesh : m_scene.meshes) {
            // These are recorded before this mesh adds anything, so its corners and face
            // attributes are offset past the meshes merged before it.
            const DWORD firstVertex = m_out.content.VertexCount();
            const DWORD firstMaterial = DWORD(m_out.materials.size());
            const std::vector<DWORD> corners = CornerVertices(mesh, firstVertex);
            AddTriangles(mesh, corners, firstMaterial);
            // A mesh without materials still adds one default entry, so the attribute
            // firstMaterial + 0 that its faces get exists.
            if (mesh.hasMaterials)
                m_out.materials.insert(m_out.materials.end(), mesh.materials.begin(), mesh.materials.end());
            else
                m_out.materials.push_back(DefaultMaterial());
            // Checked after each mesh: the vertex bytes and the faces' 32-bit index bytes must
            // each stay within INT_MAX.
            if (uint64_t(m_out.content.VertexCount()) * m_out.content.stride > INT_MAX ||
                uint64_t(m_out.content.FaceCount()) * 3 * 4 > INT_MAX)
                return "too many vertices or faces for one mesh";
        }
        return {};
    }

    MergedMesh& Result() { return m_out; }

private:
    // The mesh's vertices (split by normal) appended to the output; the
    // output vertex of each corner.
    std::vector<DWORD> CornerVertices(const XMeshData& mesh, DWORD firstVertex) {
        // By default a corner uses its position's vertex, shifted by firstVertex.
        std::vector<DWORD> corners(mesh.faceIndices.size());
        // Holds the first normal met for each position; that normal keeps the position's own
        // vertex.
        std::vector<DWORD> normalOf(mesh.positions.size(), kNone);
        std::unordered_map<uint64_t, DWORD> copies;  // position << 32 | normal -> output vertex
        std::vector<std::pair<DWORD, DWORD>> extra;  // position, normal of each copy
        for (size_t c = 0; c < corners.size(); ++c) {
            const DWORD position = mesh.faceIndices[c];
            corners[c] = firstVertex + position;
            if (!mesh.hasNormals) continue;
            const DWORD normal = mesh.normalIndices[c];
            if (normalOf[position] == kNone) normalOf[position] = normal;
            // A corner whose normal matches the first one seen shares the vertex.
            if (normalOf[position] == normal) continue;
            // Each (position, normal) pair gets one copy, so repeated pairs reuse it.
            const uint64_t key = (uint64_t(position) << 32) | normal;
            auto [found, added] =
                copies.try_emplace(key, firstVertex + DWORD(mesh.positions.size() + extra.size()));
            if (added) extra.emplace_back(position, normal);
            corners[c] = found->second;
        }
        // Every position is written, even one no corner uses; that one gets kNone and so a zero
        // normal.
        for (DWORD p = 0; p < mesh.positions.size(); ++p) AddVertex(mesh, p, normalOf[p]);
        // Written in the same order that numbered them at the try_emplace above, so the corner
        // numbers match.
        for (const auto& [position, normal] : extra) AddVertex(mesh, position, normal);
        return corners;
    }

    // Position, normal, diffuse colour, texture coordinates: FVF order.
    void AddVertex(const XMeshData& mesh, DWORD position, DWORD normal) {
        std::vector<uint8_t>& out = m_out.content.vertices;
        D3DXVECTOR3 place;
        // Positions go through the full frame matrix, including the divide by w.
        D3DXVec3TransformCoord(&place, &mesh.positions[position], &mesh.transform);
        AppendFloats(out, &place.x, 3);
        if (m_normals) {
            D3DXVECTOR3 turned(0.0f, 0.0f, 0.0f);
            // The normal is zero when this mesh has none, or when no corner named one for this
            // position.
            if (mesh.hasNormals && normal != kNone) turned = TurnNormal(mesh.normals[normal], mesh.transform);
            AppendFloats(out, &turned.x, 3);
        }
        if (m_colours) {
            // Meshes without colours get opaque white, 0xFFFFFFFF.
            const D3DCOLOR colour = mesh.hasColours ? mesh.colours[position] : 0xFFFFFFFF;
            const auto* bytes = reinterpret_cast<const uint8_t*>(&colour);
            out.insert(out.end(), bytes, bytes + sizeof colour);
        }
        if (m_texcoords) {
            const D3DXVECTOR2 uv = mesh.hasTexcoords ? mesh.texcoords[position] : D3DXVECTOR2(0.0f, 0.0f);
            AppendFloats(out, &uv.x, 2);
        }
    }

    // Normals follow the inverse transpose of the frames' matrix, kept unit.
    static D3DXVECTOR3 TurnNormal(const D3DXVECTOR3& normal, const D3DXMATRIX& transform) {
        // The identity matrix and a singular matrix both leave the normal unchanged.
        if (D3DXMatrixIsIdentity(&transform)) return normal;
        D3DXMATRIX inverse, inverseTranspose;
        if (!D3DXMatrixInverse(&inverse, nullptr, &transform)) return normal;
        D3DXMatrixTranspose(&inverseTranspose, &inverse);
        D3DXVECTOR3 turned, unit;
        D3DXVec3TransformNormal(&turned, &normal, &inverseTranspose);
        // A zero-length result is returned as it is rather than normalized.
        return D3DXVec3Length(&turned) > 0.0f ? *D3DXVec3Normalize(&unit, &turned) : turned;
    }

    // Each polygon of n corners becomes n - 2 triangles (0, k, k+1): corners a, b, c, d give abc
    // and acd. Faces of fewer than 3 corners add nothing but still advance first.
    void AddTriangles(const XMeshData& mesh, const std::vector<DWORD>& corners, DWORD firstMaterial) {
        size_t first = 0;
        for (size_t f = 0; f < mesh.faceSizes.size(); ++f) {
            const DWORD attribute = firstMaterial + (mesh.hasMaterials ? mesh.faceMaterials[f] : 0);
            for (DWORD k = 1; k + 1 < mesh.faceSizes[f]; ++k) {
                m_out.content.indices.push_back(corners[first]);
                m_out.content.indices.push_back(corners[first + k]);
                m_out.content.indices.push_back(corners[first + k + 1]);
                m_out.content.attributes.push_back(attribute);
            }
            first += mesh.faceSizes[f];
        }
    }

    const XScene& m_scene;
    bool m_normals = false;
    bool m_colours = false;
    bool m_texcoords = false;
    MergedMesh m_out;
};

// D3DXMATERIAL records followed by their texture names.
HRESULT MaterialBuffer(const std::vector<XMaterial>& materials, ID3DXBuffer** out) {
    size_t bytes = materials.size() * sizeof(D3DXMATERIAL);
    for (const XMaterial& m : materials) bytes += m.texture.empty() ? 0 : m.texture.size() + 1;
    // The buffer size is passed as a DWORD, so larger totals are refused here.
    if (bytes > INT_MAX) return E_OUTOFMEMORY;
    HRESULT hr = D3DXCreateBuffer(DWORD(bytes), out);
    if (FAILED(hr)) return hr;
    auto* records = static_cast<D3DXMATERIAL*>((*out)->GetBufferPointer());
    // The names begin right after the last record.
    char* names = reinterpret_cast<char*>(records + materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        records[i].MatD3D = materials[i].material;
        records[i].pTextureFilename = nullptr;
        if (materials[i].texture.empty()) continue;
        std::memcpy(names, materials[i].texture.c_str(), materials[i].texture.size() + 1);
        records[i].pTextureFilename = names;
        names += materials[i].texture.size() + 1;
    }
    return D3D_OK;
}

// The caller's output pointers; only mesh is required, and any of the others may be null.
struct LoadOutputs {
    ID3DXBuffer** adjacency;
    ID3DXBuffer** materials;
    ID3DXBuffer** effectInstances;
    DWORD* numMaterials;
    ID3DXMesh** mesh;
};

// Everything is created first, and the outputs are written only if all of it succeeded; on a
// failure each object made so far is released and no output is touched.
HRESULT BuildOutputs(MergedMesh& merged, DWORD options, IDirect3DDevice9* device, const LoadOutputs& out) {
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    ID3DXBuffer* effects = nullptr;
    Mesh* mesh = nullptr;
    const DWORD count = DWORD(merged.materials.size());
    HRESULT hr = Mesh::CreateFrom(merged.content, options, device, {}, &mesh);
    // Three DWORDs per face, one for each edge's neighbour.
    if (SUCCEEDED(hr) && out.adjacency) hr = D3DXCreateBuffer(mesh->GetNumFaces() * 3 * sizeof(DWORD), &adjacency);
    if (SUCCEEDED(hr) && adjacency) {
        // The point representatives are computed with a tolerance of 0.0f.
        const std::vector<DWORD> reps = PointRepresentatives(merged.content, 0.0f);
        AdjacencyFromRepresentatives(merged.content, reps.data(), static_cast<DWORD*>(adjacency->GetBufferPointer()));
    }
    if (SUCCEEDED(hr) && out.materials) hr = MaterialBuffer(merged.materials, &materials);
    // No effects are read: one empty instance per material.
    if (SUCCEEDED(hr) && out.effectInstances) hr = D3DXCreateBuffer(count * sizeof(D3DXEFFECTINSTANCE), &effects);
    if (FAILED(hr)) {
        for (IUnknown* made : std::initializer_list<IUnknown*>{adjacency, materials, effects, mesh})
            if (made) made->Release();
        return hr;
    }
    if (out.adjacency) *out.adjacency = adjacency;
    if (out.materials) *out.materials = materials;
    if (out.effectInstances) *out.effectInstances = effects;
    // The count is the length of the merged material list, whether or not the material buffer was
    // asked for.
    if (out.numMaterials) *out.numMaterials = count;
    *out.mesh = mesh;
    return D3D_OK;
}

HRESULT LoadMeshFromText(std::string_view file, const char* name, DWORD options, IDirect3DDevice9* device,
                         const LoadOutputs& out) {
    // Every step runs inside GuardAllocation, so the scene, the merged arrays and the outputs are
    // all built within it.
    return GuardAllocation([&]() -> HRESULT {
        XScene scene;
        std::string error = ParseXFile(file, scene);
        // The merger is built even when parsing failed, but Merge runs only on a clean parse.
        MeshMerger merger(scene);
        if (error.empty()) error = merger.Merge();
        if (!error.empty()) {
            g_DebugLog("[D3DX]%s: %s", name, error.c_str());
            return D3DXERR_INVALIDDATA;
        }
        // A file can parse and merge yet give no triangles, for example when every polygon has
        // fewer than 3 corners.
        if (merger.Result().content.FaceCount() == 0) {
            g_DebugLog("[D3DX]%s: no faces", name);
            return D3DXERR_LOADEDMESHHASNODATA;
        }
        return BuildOutputs(merger.Result(), options, device, out);
    });
}

HRESULT StartLoad(IDirect3DDevice9* device, const LoadOutputs& out) {
    // Outputs are cleared before any check, so a caller sees null in each one after any failure.
    for (ID3DXBuffer** buffer : {out.adjacency, out.materials, out.effectInstances})
        if (buffer) *buffer = nullptr;
    if (!out.mesh) return D3DERR_INVALIDCALL;
    *out.mesh = nullptr;
    // The device is checked after the outputs are cleared, so a null device still leaves them
    // null.
    return device ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace
}  // namespace d3dx

HRESULT D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD sizeOfMemory, DWORD options, LPDIRECT3DDEVICE9 device,
                                  LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, LPD3DXBUFFER* effectInstances,
                                  DWORD* numMaterials, LPD3DXMESH* mesh) {
    const d3dx::LoadOutputs out{adjacency, materials, effectInstances, numMaterials, mesh};
    HRESULT hr = d3dx::StartLoad(device, out);
    if (SUCCEEDED(hr) && !memory) hr = D3DERR_INVALIDCALL;
    if (FAILED(hr)) return hr;
    // Exactly sizeOfMemory bytes are read, so the text needs no terminator.
    const std::string_view file(static_cast<const char*>(memory), sizeOfMemory);
    return d3dx::LoadMeshFromText(file, "memory", options, device, out);
}

HRESULT D3DXLoadMeshFromXA(LPCSTR filename, DWORD options, LPDIRECT3DDEVICE9 device, LPD3DXBUFFER* adjacency,
                           LPD3DXBUFFER* materials, LPD3DXBUFFER* effectInstances, DWORD* numMaterials,
                           LPD3DXMESH* mesh) {
    const d3dx::LoadOutputs out{adjacency, materials, effectInstances, numMaterials, mesh};
    HRESULT hr = d3dx::StartLoad(device, out);
    if (SUCCEEDED(hr) && !filename) hr = D3DERR_INVALIDCALL;
    if (FAILED(hr)) return hr;
    std::vector<uint8_t> bytes;
    // The file is opened and read inside GuardAllocation, so a failed allocation while resizing is
    // caught there.
    hr = d3dx::GuardAllocation([&]() -> HRESULT {
        KPakFile file;
        if (!file.Open(filename)) return D3DERR_NOTFOUND;
        // The size is checked before resizing, so a larger file allocates nothing.
        if (file.Size() > d3dx::kMaxFileBytes) return D3DXERR_INVALIDDATA;
        bytes.resize(file.Size());
        // A short read is treated as bad data, just like an oversized file.
        if (file.Read(bytes.data(), file.Size()) != bytes.size()) return D3DXERR_INVALIDDATA;
        return D3D_OK;
    });
    // The pak layer logs a file it cannot open.
    if (hr == D3DXERR_INVALIDDATA) g_DebugLog("[D3DX]%s: larger than 64 MiB or read short", filename);
    if (FAILED(hr)) return hr;
    const std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The filename is the name used in the log messages.
    return d3dx::LoadMeshFromText(file, filename, options, device, out);
}
