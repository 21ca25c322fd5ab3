/*
 * Draws sprite-frame tiles and JPEG pictures as textured screen quads in the shell's shared
 * dynamic vertex buffer, using the pre-transformed vertex format 0x144 (XYZRHW, DIFFUSE, TEX1).
 * Each public renderer checks the frame, the device and the screen bounds, then locks room for up
 * to four tiles of four vertices. It writes each tile as a TileQuad through WriteQuad and hands
 * the tile loop to DrawTiles. A StatePlan per renderer picks which sampler filters, alpha states
 * and blend enable are set around the draws, and which of them are put back. The cropped geometry
 * lives in CroppedFrameQuads and PictureCroppedQuad, so it can be built without drawing.
 */
#include "draw2d/render/ScreenPictureRenderers.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <algorithm>
#include <cmath>

#include "basrel/HostIntegers.h"
#include "draw2d/render/PictureTint.h"
#include "draw2d/render/TileQuad.h"
#include "draw2d/render/VertexLock.h"
#include "shellcore/D3DShell.h"
#include "shellcore/ScreenVertex.h"
#include "shellcore/ShellServices.h"
#include "textures/KJpgImage.h"
#include "textures/KSprImage.h"

namespace {

// Four tiles at most, each a strip of four vertices.
constexpr int kFrameVertices = 16;

// Each public renderer fills one of these; DrawTiles reads it to decide what to set before the
// tile draws and what to restore after them.
struct StatePlan {
    bool setFilters;
    D3DTEXTUREFILTERTYPE filter;
    bool alpha;            // set the six alpha states
    bool giveBackBlend;    // put ALPHABLENDENABLE back afterwards
    bool brightenMode3;    // MODULATE2X around each draw in blend mode 3
};

// True when any part of the width x height box at (x, y) may overlap the screen. For example, x =
// -50 with width 40 ends at -10, so the box is off screen. Edges that only touch the screen still
// count as on screen.
bool OnScreen(float x, float y, int width, int height) {
    return x + float(width) >= 0.0f && x <= float(g_ScreenWidth) && y + float(height) >= 0.0f &&
           y <= float(g_ScreenHeight);
}

// False for a null picture or for a frame index at or past the frame count.
bool HasFrame(KSprImage* picture, uint32_t frame) {
    return picture && frame < uint32_t(picture->GetFrameCount());
}

// The screen corners are left at zero for the caller to fill. u1 and v1 are the share of the
// texture the tile covers: a 100-pixel tile in a 128-pixel texture gives u1 = 0.78125. A zero
// texture size gives 0 rather than a division.
TileQuad WholeTile(KSprImage* picture, int frame, int tile) {
    TileQuad q{};
    const float tw = picture->GetTileTextureWidth(frame, tile), th = picture->GetTileTextureHeight(frame, tile);
    q.u1 = tw > 0 ? picture->GetTileWidth(frame, tile) / tw : 0.0f;
    q.v1 = th > 0 ? picture->GetTileHeight(frame, tile) / th : 0.0f;
    return q;
}

// Steps 7 to 10 shared by the sprite renderers.
void DrawTiles(KVertexLock& lock, KSprImage* picture, int frame, const bool* hidden, int tiles, int blendMode,
               DWORD colour, const StatePlan& plan) {
    // The buffer is unlocked here, so every vertex must already be written before this call.
    lock.BindStream();
    IDirect3DDevice9* device = lock.Device();
    DWORD mag = 0, min = 0, blend = 0;
    // The current filters are read before they are set, so the pair can be put back after the
    // loop.
    if (plan.setFilters) {
        device->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag);
        device->GetSamplerState(0, D3DSAMP_MINFILTER, &min);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, plan.filter);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, plan.filter);
    }
    if (plan.giveBackBlend) device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    if (plan.alpha) SetAlphaStates(device);
    (void)colour;
    // Tile j's strip starts at vertex 4j of the locked range. A tile with no texture, or one
    // marked hidden, is skipped without shifting the others.
    for (int j = 0; j < tiles; ++j) {
        IDirect3DTexture9* texture = picture->GetTileTexture(frame, j);
        if (!texture || hidden[j]) continue;
        device->SetTexture(0, texture);
        // Blend mode 3 doubles texture times diffuse for this one draw, then MODULATE is set back
        // so the next tile starts from the usual stage.
        const bool brighten = plan.brightenMode3 && blendMode == 3;
        if (brighten) device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, lock.First() + UINT(4 * j), 2);
        if (brighten) device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    }
    if (plan.setFilters) {
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, mag);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, min);
    }
    if (plan.giveBackBlend) device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
}

// Capped at 4 because the hidden arrays and the 16-vertex lock hold four tiles; a negative count
// becomes 0.
int TileCount(KSprImage* picture, int frame) { return std::clamp(picture->GetTileCount(frame), 0, 4); }

// The scaled renderers: the scaled tile, optionally grown by half a pixel
// on every side (grow) and cut by a clip rectangle (clip: top, left,
// bottom, right).
void DrawScaledTiles(KShellServices& shell, float x, float y, int width, int height, uint32_t frame, KSprImage* picture,
                     DWORD colour, int blendMode, float sx, float sy, float z, bool grow, const float* clip,
                     const StatePlan& plan) {
    if (!HasFrame(picture, frame)) return;
    IDirect3DDevice9* device = shell.GetDevice();
    if (!device) return;
    device->SetFVF(0x144);
    // A place or scale that is no number, or endless, is nowhere on screen.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(sx) || !std::isfinite(sy)) return;
    // The drawn size is the scaled size, truncated. Width 64 at sx 1.5 gives 96, but at sx 0.01 it
    // gives 0 and nothing is drawn.
    const int w = host_int::Truncate(float(width) * sx), h = host_int::Truncate(float(height) * sy);
    if (w == 0 || h == 0 || !OnScreen(x, y, w, h)) return;
    KVertexLock lock(shell, kFrameVertices, 0);
    if (!lock) return;
    const DWORD vertexColour = PictureVertexColour(colour, blendMode);
    const int f = int(frame), tiles = TileCount(picture, f);
    bool hidden[4] = {};
    // Grow widens each tile by half a pixel on every side. With x 10, tile x 32, tile width 32 and
    // sx 2, this gives x0 = 73.5 and x1 = 138.5.
    const float g = grow ? 0.5f : 0.0f;
    for (int j = 0; j < tiles; ++j) {
        TileQuad q = WholeTile(picture, f, j);
        const float tx = picture->GetTileX(f, j), ty = picture->GetTileY(f, j);
        const float tw = picture->GetTileWidth(f, j), th = picture->GetTileHeight(f, j);
        q.x0 = x + tx * sx - g, q.y0 = y + ty * sy - g;
        q.x1 = x + (tx + tw) * sx + g, q.y1 = y + (ty + th) * sy + g;
        // The clip arrives as top, left, bottom, right, so it is reordered into ClipQuad's left,
        // top, right, bottom.
        if (clip) ClipQuad(q, clip[1], clip[0], clip[3], clip[2]);
        hidden[j] = q.hidden;
        if (!q.hidden) WriteQuad(lock.Vertices() + 4 * j, q, z, vertexColour);
    }
    DrawTiles(lock, picture, f, hidden, tiles, blendMode, colour, plan);
}

}  // namespace

// Alpha becomes texture alpha times diffuse alpha, blended source alpha over inverse source alpha.
// These states stay set after the call returns.
void SetAlphaStates(IDirect3DDevice9* device) {
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void DrawFrameRotated(KShellServices& shell, float x, float y, int width, int height, uint32_t frame, KSprImage* picture,
                      DWORD colour, int blendMode, float angle, int pivotX, int pivotY) {
    if (!HasFrame(picture, frame)) return;
    IDirect3DDevice9* device = shell.GetDevice();
    if (!device) return;
    device->SetFVF(0x144);
    if (width == 0 || height == 0 || !OnScreen(x, y, width, height)) return;
    KVertexLock lock(shell, kFrameVertices, 0);
    if (!lock) return;
    const DWORD vertexColour = PictureVertexColour(colour, blendMode);
    // The pivot is in screen space. Under D3DX's row-vector order the matrix moves the pivot to
    // the origin, turns by angle radians about z, then moves it back less half a pixel.
    const float px = x + float(pivotX), py = y + float(pivotY);
    D3DXMATRIX toPivot, turn, back, m;
    D3DXMatrixTranslation(&toPivot, -px, -py, 0.0f);
    D3DXMatrixRotationZ(&turn, angle);
    D3DXMatrixTranslation(&back, px - 0.5f, py - 0.5f, 0.0f);
    m = toPivot * turn * back;
    const int f = int(frame), tiles = TileCount(picture, f);
    bool hidden[4] = {};
    for (int j = 0; j < tiles; ++j) {
        TileQuad q = WholeTile(picture, f, j);
        // Tiles are laid out unscaled at the picture's own tile offsets; width and height only
        // feed the on-screen test.
        q.x0 = x + picture->GetTileX(f, j), q.y0 = y + picture->GetTileY(f, j);
        q.x1 = q.x0 + picture->GetTileWidth(f, j), q.y1 = q.y0 + picture->GetTileHeight(f, j);
        KScreenVertex* v = lock.Vertices() + 4 * j;
        WriteQuad(v, q, 0.0f, vertexColour);
        for (int i = 0; i < 4; ++i) {
            D3DXVECTOR4 corner(v[i].x, v[i].y, 0.0f, 1.0f), out;
            D3DXVec4Transform(&out, &corner, &m);
            // Translation and z rotation leave w at 1, and that w becomes rhw.
            v[i].x = out.x, v[i].y = out.y, v[i].z = out.z, v[i].rhw = out.w;
        }
    }
    // Alpha states are set only for a translucent colour. Colour 0x80FFFFFF has alpha 0x80 and
    // blends; any 0xFFxxxxxx colour does not.
    const StatePlan plan{true, D3DTEXF_LINEAR, (colour >> 24) != 0xFF, false, true};
    DrawTiles(lock, picture, f, hidden, tiles, blendMode, colour, plan);
}

void DrawFrameScaled(KShellServices& shell, int x, int y, int width, int height, uint32_t frame, KSprImage* picture,
                     DWORD colour, int blendMode, float scaleX, float scaleY) {
    const StatePlan plan{true, D3DTEXF_LINEAR, (colour >> 24) != 0xFF, false, true};
    DrawScaledTiles(shell, float(x), float(y), width, height, frame, picture, colour, blendMode, scaleX, scaleY, 0.0f,
                    true, nullptr, plan);
}

void DrawFrameScaledPoint(KShellServices& shell, float x, float y, int width, int height, uint32_t frame,
                          KSprImage* picture, DWORD colour, int blendMode, float scaleX, float scaleY) {
    // Point filtering is used, the alpha states are always set, and ALPHABLENDENABLE is restored
    // afterwards.
    const StatePlan plan{true, D3DTEXF_POINT, true, true, true};
    DrawScaledTiles(shell, x, y, width, height, frame, picture, colour, blendMode, scaleX, scaleY, 0.0f, true, nullptr,
                    plan);
}

void DrawFrameClipped(KShellServices& shell, float x, float y, int width, int height, uint32_t frame, KSprImage* picture,
                      DWORD colour, int blendMode, float scaleX, float scaleY, const float* clip) {
    // Without a clip rectangle nothing is drawn. The tiles go at z 100 and are not grown.
    if (!clip) return;
    const StatePlan plan{true, D3DTEXF_POINT, true, true, true};
    DrawScaledTiles(shell, x, y, width, height, frame, picture, colour, blendMode, scaleX, scaleY, 100.0f, false, clip,
                    plan);
}

bool CroppedFrameQuads(const KSprFrameView& frame, int x, int y, int width, int height, const int32_t* crop,
                       TileQuad* quads, int* tiles) {
    const float frameWidth = frame.width, frameHeight = frame.height;
    if (width == 0 || height == 0 || frameWidth == 0 || frameHeight == 0 || !OnScreen(float(x), float(y), width, height))
        return false;
    // A frame drawn at its own size scales by exactly 1.
    const float sx = width == frame.width ? 1.0f : float(width) / frameWidth;
    const float sy = height == frame.height ? 1.0f : float(height) / frameHeight;
    *tiles = std::clamp(frame.tileCount, 0, 4);
    for (int j = 0; j < *tiles; ++j) {
        const KSprTileView& tile = frame.tiles[j];
        TileQuad& q = quads[j];
        q = WholeTileQuad(tile);
        const float tx = tile.x, ty = tile.y, tw = tile.width, th = tile.height;
        // Both edges move by -0.5, unlike the grown scaled tiles, so each quad keeps its scaled
        // width.
        q.x0 = float(x) + tx * sx - 0.5f, q.x1 = float(x) + (tx + tw) * sx - 0.5f;
        q.y0 = float(y) + ty * sy - 0.5f, q.y1 = float(y) + (ty + th) * sy - 0.5f;
        // crop must hold four values. A crop that misses the tile marks it hidden.
        ClipQuad(q, float(crop[0]), float(crop[1]), float(crop[2]), float(crop[3]));
    }
    return true;
}

void DrawFrameCropped(KShellServices& shell, int x, int y, int width, int height, uint32_t frame, KSprImage* picture,
                      const int32_t* crop, DWORD colour, int blendMode) {
    KSprFrameView view;
    if (!HasFrame(picture, frame) || !crop || !picture->GetFrameView(int(frame), &view)) return;
    IDirect3DDevice9* device = shell.GetDevice();
    if (!device) return;
    device->SetFVF(0x144);
    TileQuad quads[4];
    int tiles = 0;
    if (!CroppedFrameQuads(view, x, y, width, height, crop, quads, &tiles)) return;
    KVertexLock lock(shell, kFrameVertices, 0);
    if (!lock) return;
    // Only blend mode 5 tints with the colour; every other mode draws the texture under opaque
    // white.
    const DWORD vertexColour = blendMode == 5 ? colour : 0xFFFFFFFFu;
    bool hidden[4] = {};
    for (int j = 0; j < tiles; ++j) {
        hidden[j] = quads[j].hidden;
        if (!hidden[j]) WriteQuad(lock.Vertices() + 4 * j, quads[j], 100.0f, vertexColour);
    }
    // Blend mode 5 also sets linear filtering and restores it afterwards; no alpha states are
    // touched here.
    const StatePlan plan{blendMode == 5, D3DTEXF_LINEAR, false, false, false};
    DrawTiles(lock, picture, int(frame), hidden, tiles, blendMode, colour, plan);
}

bool PictureCroppedQuad(int x, int y, const KJpgImage& picture, const int32_t* source, TileQuad* quad) {
    // source is left, top, right, bottom in texture pixels. For example, {16, 8, 80, 40} gives a
    // 64 x 32 screen quad.
    const int w = host_int::Sub(source[2], source[0]), h = host_int::Sub(source[3], source[1]);
    if (w == 0 || h == 0 || !OnScreen(float(x), float(y), w, h)) return false;
    const KSprTile& tile = picture.GetFrame().tiles[0];
    // Texture coordinates divide source pixels by the texture size: with a 128-pixel texture, 16
    // and 80 give u 0.125 and 0.625. Only tile 0 of the frame is read.
    const float uScale = tile.textureWidth > 0 ? 1.0f / float(tile.textureWidth) : 0.0f;
    const float vScale = tile.textureHeight > 0 ? 1.0f / float(tile.textureHeight) : 0.0f;
    TileQuad& q = *quad;
    q = TileQuad{};
    // The 64-bit sum keeps x + w from overflowing int before the float conversion.
    q.x0 = float(x) - 0.5f, q.y0 = float(y) - 0.5f, q.x1 = float(int64_t{x} + w) - 0.5f, q.y1 = float(int64_t{y} + h) - 0.5f;
    q.u0 = float(source[0]) * uScale, q.u1 = float(source[2]) * uScale;
    q.v0 = float(source[1]) * vScale, q.v1 = float(source[3]) * vScale;
    return true;
}

void DrawPictureCropped(KShellServices& shell, int x, int y, KJpgImage* picture, const int32_t* source, int percent,
                        float brightness) {
    if (!picture || !source) return;
    IDirect3DDevice9* device = shell.GetDevice();
    if (!device) return;
    device->SetFVF(0x144);
    TileQuad q;
    if (!PictureCroppedQuad(x, y, *picture, source, &q)) return;
    KVertexLock lock(shell, 4, 0);
    if (!lock) return;
    WriteQuad(lock.Vertices(), q, 100.0f, 0xFFFFFFFF);
    lock.BindStream();
    IDirect3DTexture9* texture = picture->GetTexture();
    if (!texture) return;
    device->SetTexture(0, texture);
    // The tint wraps the one draw: Begin sets its stage states and End puts them back.
    KPictureTint tint(percent, brightness);
    tint.Begin(device);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, lock.First(), 2);
    tint.End(device);
}
