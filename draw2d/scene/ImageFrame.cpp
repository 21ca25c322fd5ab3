/*
 * Draws a sprite frame's tiles as pre-transformed screen quads into a target of a given size,
 * offset by x, y and scaled. Tiles are cut where they start before the target and where they pass
 * its far edge. DrawImageFrame reads the tiles and the target's size. DrawImageFrameTiles then
 * locks one dynamic run, writes tile j's quad into slot 4*j, unlocks it, and draws the written
 * slots with their textures. Because slots are fixed by tile index, a skipped tile leaves a gap
 * instead of moving later tiles.
 */
#include "draw2d/scene/ImageFrame.h"

#include <algorithm>
#include <cmath>

#include "basrel/HostIntegers.h"
#include "shellcore/ScreenVertex.h"
#include "shellcore/ShellServices.h"
#include "textures/KSprImage.h"

namespace {

// The run has room for four vertices per possible tile and is locked whole, whatever tileCount is.
constexpr int kFrameVertexCount = 4 * KFrameTilesView::kMaxTiles;

struct Cut {
    int start;     // where the quad begins in the target, 0 or more
    int length;    // pixels kept
    float window;  // texture coordinate at the start
};

// One axis: placement scaled, the part before the target cut off, the rest
// kept up to the target's far edge.
Cut CutAxis(int position, int tilePosition, int tileSize, int textureSize, float scale, int targetSize) {
    // The sum is computed in 64 bits before scaling. When begin is negative, the part before 0 is
    // cut from size, and the texture window starts at -begin over the scaled texture size. For
    // example, position -10, tile at 0, size 64, texture 64, scale 1 and target 100 give {0, 54,
    // 0.15625}. Likewise begin 80 with room 20 keeps length 20.
    const int begin = host_int::Truncate(static_cast<float>(int64_t{position} + tilePosition) * scale);
    int size = host_int::Truncate(static_cast<float>(tileSize) * scale);
    int room = targetSize;
    if (begin >= 0)
        room = host_int::Sub(room, begin);
    else
        size = host_int::Add(size, begin);
    const float window = begin < 0 ? -static_cast<float>(begin) / (static_cast<float>(textureSize) * scale) : 0.0f;
    return {std::max(begin, 0), std::min(size, room), window};
}

// A zero or non-finite scale would break the divisions that compute uR and vB.
bool UsableScale(float scale) { return scale != 0.0f && std::isfinite(scale); }

}  // namespace

void DrawImageFrameTiles(KShellServices& shell, const KFrameTilesView& tiles, int targetWidth, int targetHeight, int x,
                         int y, float scaleX, float scaleY) {
    IDirect3DDevice9* device = shell.GetDevice();
    if (!device) return;
    int first = 0;
    IDirect3DVertexBuffer9* buffer = nullptr;
    auto* out =
        static_cast<KScreenVertex*>(shell.LockDynamicVertices(kFrameVertexCount, sizeof(KScreenVertex), &first, &buffer));
    if (!out) return;
    // The drawing loop uses written to skip slots this call did not fill.
    bool written[KFrameTilesView::kMaxTiles] = {};
    for (int j = 0; j < tiles.tileCount; ++j) {
        const KTileView& tile = tiles.tiles[j];
        // No texture window without a texture size or a usable scale.
        if (tile.textureWidth == 0 || tile.textureHeight == 0) continue;
        if (!UsableScale(scaleX) || !UsableScale(scaleY)) continue;
        written[j] = true;
        const Cut cx = CutAxis(x, tile.x, tile.width, tile.textureWidth, scaleX, targetWidth);
        const Cut cy = CutAxis(y, tile.y, tile.height, tile.textureHeight, scaleY, targetHeight);
        const float uL = cx.window, vT = cy.window;
        // uR is the window start plus the kept pixels over the scaled texture size; for the cut
        // above, 54/64 + 0.15625 gives 1.0.
        const float uR = static_cast<float>(cx.length) / (tile.textureWidth * scaleX) + uL;
        const float vB = static_cast<float>(cy.length) / (tile.textureHeight * scaleY) + vT;
        // Shifting by half a pixel left and up puts texel centres on pixel centres under Direct3D
        // 9's rasterisation rules.
        const float left = static_cast<float>(cx.start) - 0.5f, top = static_cast<float>(cy.start) - 0.5f;
        const float right = left + static_cast<float>(cx.length), bottom = top + static_cast<float>(cy.length);
        KScreenVertex* slot = out + 4 * j;
        // The order TL, TR, BL, BR forms the quad's two triangles as a strip.
        slot[0] = {left, top, 0.0f, 1.0f, 0xFFFFFFFF, uL, vT};
        slot[1] = {right, top, 0.0f, 1.0f, 0xFFFFFFFF, uR, vT};
        slot[2] = {left, bottom, 0.0f, 1.0f, 0xFFFFFFFF, uL, vB};
        slot[3] = {right, bottom, 0.0f, 1.0f, 0xFFFFFFFF, uR, vB};
    }
    shell.UnlockDynamicVertices();
    device->SetStreamSource(0, buffer, 0, sizeof(KScreenVertex));
    // A tile without texture is skipped: the tiles after it still draw.
    for (int j = 0; j < tiles.tileCount; ++j) {
        if (!written[j] || !tiles.tiles[j].texture) continue;
        device->SetTexture(0, tiles.tiles[j].texture);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, static_cast<UINT>(first + 4 * j), 2);
    }
}

void DrawImageFrame(KShellServices& shell, KSprImage* image, int frame, KImageTexture* target, int x, int y, float scaleX,
                    float scaleY) {
    KFrameTilesView tiles;
    // A null image or target, or an unreadable frame, draws nothing.
    if (!image || !target || !ReadFrameTiles(*image, frame, &tiles)) return;
    DrawImageFrameTiles(shell, tiles, target->GetWidth(), target->GetHeight(), x, y, scaleX, scaleY);
}
