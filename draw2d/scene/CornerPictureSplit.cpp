/*
 * Draws a sprite frame's tiles onto a quad given by four 3D corners, cutting each tile into
 * triangle strips lit from the shell's light grid. DrawPictureOnCornersSplit reads the frame's
 * tiles and passes them to DrawTilesOnCornersSplit. That function builds each tile's quad with
 * BuildCornerTileQuad, splits it with SplitQuadIntoStrip into one scratch array, uploads the whole
 * run once with UploadStrips, then issues one strip draw per tile. The counts array ties the
 * cutting loop to the drawing loop, which walks the uploaded run by the same counts.
 */
#include "draw2d/scene/CornerPicture.h"
#include "draw2d/scene/QuadStrip.h"
#include "draw2d/scene/StageStates.h"
#include "shellcore/ShellServices.h"
#include "textures/KSprImage.h"

void DrawTilesOnCornersSplit(KShellServices& shell, const float* corners, const KFrameTilesView& tiles, DWORD colour,
                             DWORD blendMode, const int32_t* clip) {
    IDirect3DDevice9* device = shell.GetDevice();
    if (!device || !corners || tiles.frameWidth == 0 || tiles.frameHeight == 0) return;
    if (!CornersOnScreen(shell, corners)) return;
    // Only blend mode 5 carries the caller's colour into the strips, where it is modulated with
    // the grid colour; any other mode passes opaque white, which LightVertexByGrid takes as "use
    // the grid colour unchanged".
    const DWORD stripColour = blendMode == 5 ? colour : kOpaqueWhite;

    // The strips are cut first so the run taken is what they need: four
    // tiles at full capacity would not fit the shared buffer.
    constexpr size_t kStripBytes = sizeof(KSceneVertex) * kStripCapacity * KFrameTilesView::kMaxTiles;
    auto* strips = static_cast<KSceneVertex*>(shell.DrawScratch(kStripBytes));
    if (!strips) return;
    // counts[j] stays 0 for a tile that BuildCornerTileQuad rejects, so the drawing loop moves
    // past it without advancing.
    int counts[KFrameTilesView::kMaxTiles] = {};
    int total = 0;
    for (int j = 0; j < tiles.tileCount; ++j) {
        KCornerTileQuad q;
        if (!BuildCornerTileQuad(corners, tiles, j, clip, KCornerSpan::Frame, &q)) continue;
        // The vertex order TL, TR, BR, BL is the order in which SplitQuadIntoStrip reads q[0] to
        // q[3].
        const KSceneVertex quad[4] = {{q.topLeft.x, q.topLeft.y, q.topLeft.z, stripColour, q.uL, q.vT},
                                      {q.topRight.x, q.topRight.y, q.topRight.z, stripColour, q.uR, q.vT},
                                      {q.bottomRight.x, q.bottomRight.y, q.bottomRight.z, stripColour, q.uR, q.vB},
                                      {q.bottomLeft.x, q.bottomLeft.y, q.bottomLeft.z, stripColour, q.uL, q.vB}};
        // Each strip is written directly after the ones before it. A strip that overflowed its
        // kStripCapacity returns 0 and adds nothing, so total stays within the scratch size.
        counts[j] = SplitQuadIntoStrip(shell, quad, strips + total, kStripCapacity, stripColour);
        total += counts[j];
    }
    if (total == 0) return;
    int first = 0;
    if (!UploadStrips(shell, device, strips, total, &first)) return;

    SetSampler0Filters(device, D3DTEXF_LINEAR);
    // MODULATE4X multiplies the texture by the lit vertex colour and scales the result by four.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE4X);
    int start = first;
    for (int j = 0; j < tiles.tileCount; ++j) {
        const int count = counts[j];
        if (count > 2 && tiles.tiles[j].texture) {
            device->SetTexture(0, tiles.tiles[j].texture);
            if (blendMode == 3) device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
            // A strip of n vertices holds n-2 triangles, which is why strips of two or fewer
            // vertices are not drawn.
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, static_cast<UINT>(start), static_cast<UINT>(count - 2));
        }
        // start advances even for an undrawn tile, because that tile's vertices still sit in the
        // uploaded run.
        start += count;
    }
    SetSampler0Filters(device, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

void DrawPictureOnCornersSplit(KShellServices& shell, const float* corners, int frame, KSprImage* image, DWORD colour,
                               DWORD blendMode, const int32_t* clip) {
    KFrameTilesView tiles;
    // A null image, or a frame that ReadFrameTiles cannot read, draws nothing.
    if (!image || !ReadFrameTiles(*image, frame, &tiles)) return;
    DrawTilesOnCornersSplit(shell, corners, tiles, colour, blendMode, clip);
}
