/*
 * Draws a sprite frame's tiles onto four corner points given in scene space, using the XYZ,
 * DIFFUSE, TEX1 vertex format. DrawTilesOnCorners checks that the corners are on screen and builds
 * each tile's clipped quad through BuildCornerTileQuad into one buffer lock. It then draws each
 * visible textured tile with linear filtering, a per-mode colour operation and an optional grey
 * tint. The three stage-0 alpha states are saved first and put back at the end. The two public
 * entry points differ only in the span they pass.
 */
#include "draw2d/scene/CornerPicture.h"

#include "basrel/HostIntegers.h"
#include "draw2d/scene/SceneVertex.h"
#include "draw2d/scene/StageStates.h"
#include "shellcore/ShellServices.h"
#include "textures/KSprImage.h"

namespace {

constexpr int kCornerVertexCount = 4 * KFrameTilesView::kMaxTiles;
constexpr DWORD kBlendKeepColour = 5;
constexpr DWORD kBlendAlphaOnly = 0;
constexpr DWORD kBlendBrightened = 3;

// blend is set for a translucent colour. Mode 5 keeps the colour; mode 0 keeps only its alpha with
// white RGB, so 0x80123456 becomes 0x80FFFFFF; other modes use opaque white. A global alpha below
// 1 replaces all of this and forces blending: 0.5 gives Truncate(127.5) = 127, that is 0x7FFFFFFF.
DWORD VertexColour(KShellServices& shell, DWORD colour, DWORD blendMode, bool* blend) {
    *blend = (colour >> 24) != 0xFF;
    DWORD out = kOpaqueWhite;
    if (blendMode == kBlendKeepColour) out = colour;
    if (blendMode == kBlendAlphaOnly) out = colour | 0x00FFFFFFu;
    if (shell.GlobalAlpha() < 1.0f) {
        out = (static_cast<DWORD>(host_int::Truncate(shell.GlobalAlpha() * 255.0f)) << 24) + 0x00FFFFFFu;
        *blend = true;
    }
    return out;
}

// The shell's active world offset is added to each corner's position.
KSceneVertex At(const D3DXVECTOR3& p, const float* offset, DWORD colour, float u, float v) {
    return {p.x + offset[0], p.y + offset[1], p.z + offset[2], colour, u, v};
}

void DrawTile(IDirect3DDevice9* device, UINT start, DWORD blendMode, float brightness) {
    // Mode 3 blends the stage's colour arguments by the texture factor's alpha 0xBB, then sets
    // MODULATE back.
    if (blendMode == kBlendBrightened) {
        device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xBB000000u);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, start, 2);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    } else if (DarkensPicture(brightness)) {
        // The saved tint puts the tinting states back after the one draw.
        KSavedTint saved(device);
        SetGreyTint(device, brightness);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, start, 2);
        saved.Restore();
    } else {
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, start, 2);
    }
}

}  // namespace

void DrawTilesOnCorners(KShellServices& shell, const float* corners, const KFrameTilesView& tiles, DWORD colour,
                        DWORD blendMode, const int32_t* clip, float brightness, KCornerSpan span) {
    IDirect3DDevice9* device = shell.GetDevice();
    if (!device || !corners || tiles.frameWidth == 0 || tiles.frameHeight == 0) return;
    if (!CornersOnScreen(shell, corners)) return;
    int first = 0;
    IDirect3DVertexBuffer9* buffer = nullptr;
    auto* out =
        static_cast<KSceneVertex*>(shell.LockDynamicVertices(kCornerVertexCount, sizeof(KSceneVertex), &first, &buffer));
    if (!out) return;

    DWORD alphaArg1 = 0, alphaArg2 = 0, alphaOp = 0;
    // These three alpha states are read before they are overwritten, so the end of the function
    // can restore them.
    device->GetTextureStageState(0, D3DTSS_ALPHAARG1, &alphaArg1);
    device->GetTextureStageState(0, D3DTSS_ALPHAARG2, &alphaArg2);
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    bool blend = false;
    const DWORD vertexColour = VertexColour(shell, colour, blendMode, &blend);
    if (blend) device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);

    const float none[3] = {0, 0, 0};
    const float* active = shell.ActiveWorldOffset();
    const float* offset = active ? active : none;
    bool visible[KFrameTilesView::kMaxTiles] = {};
    // Tile j takes vertices 4j to 4j+3. A tile whose quad cannot be built stays not visible, and
    // its slots are left unwritten.
    for (int j = 0; j < tiles.tileCount; ++j) {
        KCornerTileQuad q;
        if (!BuildCornerTileQuad(corners, tiles, j, clip, span, &q)) continue;
        visible[j] = true;
        KSceneVertex* slot = out + 4 * j;
        slot[0] = At(q.topLeft, offset, vertexColour, q.uL, q.vT);
        slot[1] = At(q.topRight, offset, vertexColour, q.uR, q.vT);
        slot[2] = At(q.bottomLeft, offset, vertexColour, q.uL, q.vB);
        slot[3] = At(q.bottomRight, offset, vertexColour, q.uR, q.vB);
    }
    // The buffer is unlocked before the stream is bound and drawn.
    shell.UnlockDynamicVertices();
    device->SetStreamSource(0, buffer, 0, sizeof(KSceneVertex));

    for (int j = 0; j < tiles.tileCount; ++j) {
        if (!visible[j] || !tiles.tiles[j].texture) continue;
        device->SetTexture(0, tiles.tiles[j].texture);
        // Linear filtering applies to this tile's draw only; POINT is set after it, not the
        // earlier filter.
        SetSampler0Filters(device, D3DTEXF_LINEAR);
        DrawTile(device, static_cast<UINT>(first + 4 * j), blendMode, brightness);
        SetSampler0Filters(device, D3DTEXF_POINT);
    }
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, alphaArg1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, alphaArg2);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
}

void DrawPictureOnCorners(KShellServices& shell, const float* corners, int frame, KSprImage* image, DWORD colour,
                          DWORD blendMode, const int32_t* clip, float brightness) {
    KFrameTilesView tiles;
    if (!image || !ReadFrameTiles(*image, frame, &tiles)) return;
    // Frame span; the Alt variant below passes the clip span instead.
    DrawTilesOnCorners(shell, corners, tiles, colour, blendMode, clip, brightness, KCornerSpan::Frame);
}

void DrawPictureOnCornersAlt(KShellServices& shell, const float* corners, int frame, KSprImage* image, DWORD colour,
                             DWORD blendMode, const int32_t* clip, float brightness) {
    KFrameTilesView tiles;
    if (!image || !ReadFrameTiles(*image, frame, &tiles)) return;
    DrawTilesOnCorners(shell, corners, tiles, colour, blendMode, clip, brightness, KCornerSpan::Clip);
}
