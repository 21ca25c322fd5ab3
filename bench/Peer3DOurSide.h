// Our side of the 3D peer benchmark: the peer scene in the shell's device,
// drawn as a host draws its meshes.
#pragma once

#include <d3d9.h>

#include <cstring>
#include <vector>

#include "BenchShell.h"
#include "Peer3DScene.h"

namespace peer3d {

namespace our_side {

// The scene's 16 floats are copied straight into the row-major m[4][4], with no transpose, because
// the scene already stores row-vector matrices as D3D9 uses them.
inline D3DMATRIX Matrix(const float m[16]) {
    D3DMATRIX out;
    std::memcpy(out.m, m, sizeof out.m);
    return out;
}

inline D3DCOLORVALUE Value(const float rgb[3], float alpha) { return D3DCOLORVALUE{rgb[0], rgb[1], rgb[2], alpha}; }

// Each 0..1 channel is scaled to 0..255 and rounded by adding 0.5 before truncation, and alpha is
// forced to 0xFF; for example {0.2, 0.4, 1.0} gives 51.5→51, 102.5→102, 255.5→255, which is
// 0xFF3366FF.
inline D3DCOLOR Colour(const float rgb[3]) {
    const auto channel = [](float c) { return D3DCOLOR(c * 255.0f + 0.5f); };
    return 0xFF000000u | channel(rgb[0]) << 16 | channel(rgb[1]) << 8 | channel(rgb[2]);
}

}  // namespace our_side

// The scene in the shell's device: a vertex and an index buffer a mesh.
class OurSide {
public:
    // `depth` replaces the shell's depth buffer unless it is UNKNOWN.
    explicit OurSide(const Scene& scene, D3DFORMAT depth = D3DFMT_UNKNOWN)
        : shell_("peer3d"), scene_(scene), depth_(depth) {}
    // The texture, stream and indices are unbound before owned_ is released, so the device keeps
    // no binding to a released object. owned_ holds every object Open created, including those
    // made before a failed step, so a partly opened scene is released too.
    ~OurSide() {
        IDirect3DDevice9* device = shell_.shell->GetDevice();
        device->SetTexture(0, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        for (IUnknown* object : owned_) object->Release();
    }
    OurSide(const OurSide&) = delete;
    OurSide& operator=(const OurSide&) = delete;

    // Call this once, before Draw. It returns false at the first create or lock that fails and
    // leaves what it made so far to the destructor.
    bool Open() {
        IDirect3DDevice9* device = shell_.shell->GetDevice();
        if (depth_ != D3DFMT_UNKNOWN) {
            IDirect3DSurface9* depth = nullptr;
            if (FAILED(device->CreateDepthStencilSurface(kWidth, kHeight, depth_, D3DMULTISAMPLE_NONE, 0, TRUE, &depth,
                                                         nullptr)))
                return false;
            // The surface goes into owned_ before it is bound, so the destructor releases it.
            owned_.push_back(depth);
            device->SetDepthStencilSurface(depth);
        }
        if (FAILED(device->CreateTexture(kTextureSize, kTextureSize, 1, 0, D3DFMT_A8R8G8B8,
                                         D3DPOOL_MANAGED, &texture_, nullptr)))
            return false;
        owned_.push_back(texture_);
        D3DLOCKED_RECT locked{};
        if (FAILED(texture_->LockRect(0, &locked, nullptr, 0))) return false;
        // Rows are copied one by one because the locked pitch may be wider than a row's 64 × 4 =
        // 256 bytes, while the scene's texels are packed with no gap between rows.
        for (int y = 0; y < kTextureSize; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                        &scene_.texture[size_t(y) * kTextureSize], kTextureSize * 4);
        texture_->UnlockRect(0);
        for (const Mesh& mesh : scene_.meshes) {
            Buffers buffers{};
            const UINT vertexBytes = UINT(mesh.vertices.size() * sizeof(Vertex));
            // A 500-triangle mesh has 1500 sixteen-bit indices, which is 3000 bytes.
            const UINT indexBytes = UINT(mesh.indices.size() * sizeof(uint16_t));
            if (FAILED(device->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED,
                                                  &buffers.vertices, nullptr)))
                return false;
            owned_.push_back(buffers.vertices);
            if (FAILED(device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                 &buffers.indices, nullptr)))
                return false;
            owned_.push_back(buffers.indices);
            void* p = nullptr;
            // Offset and size 0 lock the whole buffer.
            if (FAILED(buffers.vertices->Lock(0, 0, &p, 0))) return false;
            std::memcpy(p, mesh.vertices.data(), vertexBytes);
            buffers.vertices->Unlock();
            if (FAILED(buffers.indices->Lock(0, 0, &p, 0))) return false;
            std::memcpy(p, mesh.indices.data(), indexBytes);
            buffers.indices->Unlock();
            buffers.vertexCount = UINT(mesh.vertices.size());
            // The draw takes a triangle count, for example 1500 / 3 = 500, with vertexCount as its
            // vertex range.
            buffers.triangles = UINT(mesh.indices.size() / 3);
            // The world matrix is converted once here, so each frame only passes the stored copy.
            buffers.world = our_side::Matrix(mesh.world);
            meshes_.push_back(buffers);
        }
        return true;
    }

    // A frame as a host draws its 3D part: clear, frame states, then each
    // mesh's world transform, buffers and one indexed draw; or the part of
    // that `stage` says.
    void Draw(Stage stage = Stage::kWhole) {
        IDirect3DDevice9* device = shell_.shell->GetDevice();
        ScissorFor(device, stage);
        // Target and depth are cleared together, so the draw needs a depth surface, either the
        // shell's or the one Open set.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
        if (stage != Stage::kClearOnly) DrawMeshes(device);
        // Kept draws are rasterized when the scene ends; the shell keeps a
        // scene open between frames.
        device->EndScene();
        device->BeginScene();
    }

    // The back buffer is read through SurfaceImage, and alpha is forced to 0xFF so frames compare
    // by colour alone. The result is empty if the back buffer cannot be fetched.
    std::vector<uint32_t> Frame() {
        IDirect3DDevice9* device = shell_.shell->GetDevice();
        IDirect3DSurface9* back = nullptr;
        if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return {};
        const lumiva::d3d9::Image image = lumiva::d3d9::SurfaceImage(back);
        // GetBackBuffer adds a reference, which this releases.
        back->Release();
        std::vector<uint32_t> out;
        for (D3DCOLOR c : image.pixels) out.push_back(c | 0xFF000000u);
        return out;
    }

private:
    static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    // These pointers are not owned here: owned_ releases them.
    struct Buffers {
        IDirect3DVertexBuffer9* vertices;
        IDirect3DIndexBuffer9* indices;
        UINT vertexCount, triangles;
        D3DMATRIX world;
    };

    // The one-pixel scissor of Stage::kNoPixels, set only when the stage
    // changes, so a whole frame makes no call a host's would not.
    void ScissorFor(IDirect3DDevice9* device, Stage stage) {
        const bool scissor = stage == Stage::kNoPixels;
        // scissored_ starts false, so kWhole frames never touch the scissor and only a change of
        // stage costs calls.
        if (scissor == scissored_) return;
        scissored_ = scissor;
        const RECT corner{0, 0, 1, 1};
        device->SetScissorRect(&corner);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, scissor);
    }

    // Each mesh is bound and drawn in turn. The stride sizeof(Vertex), 8 floats or 32 bytes,
    // matches kFvf's position, normal and one texture coordinate pair.
    void DrawMeshes(IDirect3DDevice9* device) {
        SetFrameStates(device);
        device->SetFVF(kFvf);
        for (const Buffers& mesh : meshes_) {
            device->SetTransform(D3DTS_WORLD, &mesh.world);
            device->SetStreamSource(0, mesh.vertices, 0, sizeof(Vertex));
            device->SetIndices(mesh.indices);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh.vertexCount, 0, mesh.triangles);
        }
    }

    // Every frame state is set again on each frame rather than once, as a host does, so its cost
    // stays in each frame's time.
    void SetFrameStates(IDirect3DDevice9* device) {
        const D3DMATRIX view = our_side::Matrix(scene_.view), projection = our_side::Matrix(scene_.projection);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = our_side::Value(scene_.lightDiffuse, 1.0f);
        // The direction is the way the light travels, as the scene gives it.
        light.Direction = D3DVECTOR{scene_.lightDirection[0], scene_.lightDirection[1], scene_.lightDirection[2]};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        D3DMATERIAL9 material{};
        material.Diffuse = material.Ambient = our_side::Value(scene_.material, 1.0f);
        device->SetMaterial(&material);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        device->SetRenderState(D3DRS_AMBIENT, our_side::Colour(scene_.ambient));
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        // Counter-clockwise triangles are culled, keeping the clockwise front faces that the
        // scene's index lists use.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device->SetTexture(0, texture_);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        // The texel is modulated by the lit diffuse colour. Disabling stage 1 ends the cascade
        // after stage 0.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }

    BenchShell shell_;
    // This is a reference, so the scene must outlive this object.
    const Scene& scene_;
    D3DFORMAT depth_;
    IDirect3DTexture9* texture_ = nullptr;
    std::vector<Buffers> meshes_;
    std::vector<IUnknown*> owned_;
    // This mirrors the device's scissor test state as last set by ScissorFor.
    bool scissored_ = false;
};

}  // namespace peer3d
