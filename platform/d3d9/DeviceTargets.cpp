// Render targets and depth buffers, clears, and the copies between surfaces
// and textures.
#include <algorithm>

#include "d3d9/Device.h"
#include "d3d9/Recorder.h"
#include "d3d9/Registry.h"
#include "d3d9/Surface.h"
#include "d3d9/SurfaceCopy.h"
#include "d3d9/Texture.h"
#include "d3d9/raster/primitive/RasterWorkers.h"

namespace lumiva::d3d9 {
namespace {

// The rectangle over the whole surface. Clears and copies clip to it, and SetRenderTarget resets
// the scissor to it.
RECT WholeRect(const Surface& surface) {
    return RECT{0, 0, static_cast<LONG>(surface.Width()), static_cast<LONG>(surface.Height())};
}

// Block-format rectangles grow to whole blocks, clamped to the image.
RECT AlignToBlocks(RECT r, const PixelBuffer& pixels) {
    if (!IsBlockFormat(pixels.format)) return r;
    // Masking with ~3 rounds left and top down to a multiple of 4, and (x + 3) & ~3 rounds right
    // and bottom up. For example, {5, 2, 9, 7} on a 10x10 DXT image becomes {4, 0, 10, 8}, with
    // right clamped from 12 to the width.
    r.left &= ~3;
    r.top &= ~3;
    r.right = std::min<LONG>((r.right + 3) & ~3, static_cast<LONG>(pixels.width));
    r.bottom = std::min<LONG>((r.bottom + 3) & ~3, static_cast<LONG>(pixels.height));
    return r;
}

// For a block format each edge must fall on a 4-pixel boundary, except that right and bottom may
// instead equal the image's edge, which covers sizes that are not multiples of 4. Non-block
// formats always pass.
bool BlockAligned(const RECT& r, const PixelBuffer& pixels) {
    if (!IsBlockFormat(pixels.format)) return true;
    return r.left % 4 == 0 && r.top % 4 == 0 && (r.right % 4 == 0 || static_cast<UINT>(r.right) == pixels.width) &&
           (r.bottom % 4 == 0 || static_cast<UINT>(r.bottom) == pixels.height);
}

}  // namespace

// --- Render targets ---

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget) {
    FlushDraws();  // kept draws land before this reads or changes pixels or targets
    const std::initializer_list<uint64_t> args = {index, PointerArg(renderTarget)};
    Surface* surface = AsSurface(renderTarget);
    // The index must be below the device's simultaneous-target count, counted as at least 1.
    // Target 0 cannot be unbound with null.
    if (index >= std::max<DWORD>(1, caps_.NumSimultaneousRTs) || (index == 0 && !surface))
        return RecordCall("SetRenderTarget", args, D3DERR_INVALIDCALL);
    if (surface && (surface->IsDead() || !surface->IsRenderTargetCapable()))
        return RecordCall("SetRenderTarget", args, D3DERR_INVALIDCALL);
    // Only target 0 is ever bound, so an index above 0 that passed the checks above still fails
    // here.
    if (index > 0) return RecordCall("SetRenderTarget", args, D3DERR_INVALIDCALL);
    // What was drawn into the old target counts as written to it.
    if (Surface* old = AsSurface(state_.renderTarget)) old->NoteWrite();
    BindState(state_.renderTarget, renderTarget);
    // The viewport and scissor follow the new target.
    SetFullViewport(surface);
    // *surface is not null here, because index is 0 and index 0 without a surface was rejected
    // above.
    state_.scissorRect = WholeRect(*surface);
    return RecordCall("SetRenderTarget", args, D3D_OK);
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget) {
    if (!renderTarget) return D3DERR_INVALIDCALL;
    *renderTarget = nullptr;
    // The output is already null here, so every failure below leaves it null.
    if (index >= std::max<DWORD>(1, caps_.NumSimultaneousRTs)) return D3DERR_INVALIDCALL;
    // Because only target 0 is bound, an in-range index above 0 reports not found rather than
    // invalid.
    if (index > 0 || !state_.renderTarget) return D3DERR_NOTFOUND;
    *renderTarget = state_.renderTarget;
    (*renderTarget)->AddRef();
    // The returned pointer carries its own reference, which the caller releases.
    return RecordCall("GetRenderTarget", {index, PointerArg(*renderTarget)}, D3D_OK);
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* depthStencil) {
    FlushDraws();
    Surface* surface = AsSurface(depthStencil);
    // A null surface passes and unbinds the depth buffer. A non-null one must be live and have
    // been made as a depth-stencil surface.
    if (surface && (surface->IsDead() || surface->Role() != SurfaceRole::DepthStencil))
        return RecordCall("SetDepthStencilSurface", {PointerArg(depthStencil)}, D3DERR_INVALIDCALL);
    BindState(state_.depthStencil, depthStencil);
    return RecordCall("SetDepthStencilSurface", {PointerArg(depthStencil)}, D3D_OK);
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** depthStencil) {
    // Success is not recorded here. When nothing is bound, the output holds null and the call
    // reports not found.
    if (!depthStencil) return D3DERR_INVALIDCALL;
    *depthStencil = state_.depthStencil;
    if (!*depthStencil) return D3DERR_NOTFOUND;
    (*depthStencil)->AddRef();
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** result) {
    if (!result) return D3DERR_INVALIDCALL;
    *result = nullptr;
    // Only swap chain 0 and mono buffers are accepted. Every in-range back-buffer index returns
    // the same surface, backBuffer_, with a new reference.
    if (swapChain != 0 || backBuffer >= parameters_.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    *result = backBuffer_;
    backBuffer_->AddRef();
    return RecordCall("GetBackBuffer", {swapChain, backBuffer, PointerArg(*result)}, D3D_OK);
}

// --- Clear ---

namespace {

// Rows a clear's band holds at least: fewer would cost the workers more in
// hand-offs than in stores.
constexpr LONG kClearBandRows = 16;

// The area in pixels, 0 when either side is empty or inverted. The sides are widened to 64 bits
// before they are multiplied.
int64_t RectPixels(const RECT& r) {
    return std::max<int64_t>(0, int64_t(r.right) - r.left) * std::max<int64_t>(0, int64_t(r.bottom) - r.top);
}

// `clear` over `region`, a large one in bands of rows that the raster
// workers fill side by side: each band writes only its own rows, so the
// bytes are the same whoever fills it.
template <class Clear>
void ClearInBands(const RECT& region, const Clear& clear) {
    const int64_t rows = int64_t(region.bottom) - region.top, columns = int64_t(region.right) - region.left;
    const int threads = raster::RasterThreads();
    // Small work runs on the caller: fewer than two bands' worth of rows, no columns, a single
    // raster thread, or fewer pixels than the threading threshold.
    if (rows < 2 * kClearBandRows || columns <= 0 || threads <= 1 || rows * columns < raster::ThreadedPixels())
        return clear(region);
    // Each band gets at least kClearBandRows rows, and there are at most four bands per thread.
    // For example, 1000 rows on 8 threads gives min(62, 32) = 32 bands.
    const int bands = int(std::min<int64_t>(rows / kClearBandRows, 4 * int64_t(threads)));
    raster::RunBands(
        bands,
        [&](int band) {
            RECT part = region;
            // Splitting at rows * band / bands makes contiguous bands that cover each row once.
            // With 100 rows in 3 bands the tops are 0, 33 and 66, and the last bottom is 100.
            part.top = LONG(region.top + rows * band / bands);
            part.bottom = LONG(region.top + rows * (band + 1) / bands);
            clear(part);
        },
        threads);
}

}  // namespace

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    const std::initializer_list<uint64_t> args = {count, PointerArg(rects), flags, color, FloatArg(z), stencil};
    const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // Rejects no flags, unknown flags, a count without an array, and depth outside [0, 1]. Writing
    // the test as !(z >= 0 && z <= 1) makes a NaN z fail as well.
    if (!flags || (flags & ~known) || (count && !rects) || !(z >= 0.0f && z <= 1.0f))
        return RecordCall("Clear", args, D3DERR_INVALIDCALL);
    Surface* depth = AsSurface(state_.depthStencil);
    // A depth or stencil clear needs a bound depth-stencil surface. This check also guarantees
    // that depth is non-null for the stencil-format check that follows.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth) return RecordCall("Clear", args, D3DERR_INVALIDCALL);
    if ((flags & D3DCLEAR_STENCIL) && !FormatHasStencil(depth->Format()))
        return RecordCall("Clear", args, D3DERR_INVALIDCALL);
    Surface* target = AsSurface(state_.renderTarget);
    const D3DVIEWPORT9& v = state_.viewport;
    // The clear area starts as the viewport and is cut by the scissor rectangle when the scissor
    // test is on.
    RECT area{static_cast<LONG>(v.X), static_cast<LONG>(v.Y), static_cast<LONG>(v.X + v.Width),
              static_cast<LONG>(v.Y + v.Height)};
    if (state_.renderStates[D3DRS_SCISSORTESTENABLE]) IntersectRects(area, state_.scissorRect, &area);
    // On a lost device, or with the no-raster switch on, keep is false, so pending draws are
    // flushed and the clear then succeeds without writing a pixel.
    const bool lostOrNoRaster = IsLost() || Registry::Get().noRaster;
    // A large clear in a scene waits for the frame's strips; kept draws
    // land before it, and everything else before a clear written now.
    const bool keep = !lostOrNoRaster && KeepsClear(*drawCache_, inScene_, RectPixels(area));
    if (!keep || KeepsDraws(*drawCache_)) FlushDraws();
    if (lostOrNoRaster) return RecordCall("Clear", args, D3D_OK);

    // Clears one rectangle that is already clipped to the clear area. Target and depth are each
    // clipped to their own surface, so buffers of different sizes are each cleared only where they
    // exist.
    auto clearOne = [&](const RECT& region) {
        // The buffers are handed out here, on the caller: that counts their
        // write once, and the bands only fill.
        RECT targetArea{}, depthArea{};
        PixelBuffer* targetPixels = nullptr;
        PixelBuffer* depthPixels = nullptr;
        if ((flags & D3DCLEAR_TARGET) && IntersectRects(region, WholeRect(*target), &targetArea))
            targetPixels = &target->Pixels();
        if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && IntersectRects(region, WholeRect(*depth), &depthArea))
            depthPixels = &depth->Pixels();
        // fill copies the buffer pointers, areas and clear values by value, so it stays usable
        // when the cache keeps it and runs it later on a raster thread.
        const auto fill = [=](const RECT& band) {
            RECT part;
            if (targetPixels && IntersectRects(band, targetArea, &part)) FillColor(*targetPixels, part, color);
            if (depthPixels && IntersectRects(band, depthArea, &part))
                FillDepthStencil(*depthPixels, part, flags & D3DCLEAR_ZBUFFER, z, flags & D3DCLEAR_STENCIL, stencil);
        };
        // An unkept clear is filled now, in bands if it is large. A kept one hands the cache its
        // row span and the buffers' bytes, and the cache later calls back with row ranges that are
        // filled within this rectangle's columns.
        if (!keep) return ClearInBands(region, fill);
        KeepClear(*drawCache_, region.top, region.bottom, RectPixels(region),
                  targetPixels ? targetPixels->bytes.data() : nullptr, depthPixels ? depthPixels->bytes.data() : nullptr,
                  [fill, region](int32_t top, int32_t bottom) {
                      RECT rows = region;
                      rows.top = top;
                      rows.bottom = bottom;
                      fill(rows);
                  });
    };
    // A count of 0 clears the whole area. Otherwise each rect is clipped to the area, empty
    // results are skipped, and overlapping rects are each filled.
    if (count == 0) {
        clearOne(area);
    } else {
        for (DWORD i = 0; i < count; ++i) {
            RECT r{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}, clipped;
            if (IntersectRects(r, area, &clipped)) clearOne(clipped);
        }
    }
    return RecordCall("Clear", args, D3D_OK);
}

HRESULT Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
    FlushDraws();
    Surface* s = AsSurface(surface);
    RECT area;
    // Only live, unlocked, default-pool surfaces that are offscreen plain or render-target
    // capable, and not block-compressed, can be filled. The rectangle must resolve inside the
    // surface.
    if (!s || s->IsDead() || s->Pool() != D3DPOOL_DEFAULT || s->IsLocked() ||
        !(s->Role() == SurfaceRole::OffscreenPlain || s->IsRenderTargetCapable()) || IsBlockFormat(s->Format()) ||
        !ResolveRect(rect, s->Width(), s->Height(), &area))
        return RecordCall("ColorFill", {PointerArg(surface), color}, D3DERR_INVALIDCALL);
    // Unlike Clear, this ignores the viewport and scissor, and it always fills on the calling
    // thread.
    FillColor(s->Pixels(), area, color);
    return RecordCall("ColorFill", {PointerArg(surface), color}, D3D_OK);
}

// --- Copies ---

HRESULT Device::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                              const POINT* destPoint) {
    FlushDraws();
    const std::initializer_list<uint64_t> args = {PointerArg(source), PointerArg(destination)};
    Surface* src = AsSurface(source);
    Surface* dst = AsSurface(destination);
    // Copies from a system-memory surface to a default-pool surface of the same format. Both must
    // be live and unlocked, and a depth-stencil destination is refused.
    if (!src || !dst || src->IsDead() || dst->IsDead() || src->Pool() != D3DPOOL_SYSTEMMEM ||
        dst->Pool() != D3DPOOL_DEFAULT || src->Format() != dst->Format() || src->IsLocked() || dst->IsLocked() ||
        dst->Role() == SurfaceRole::DepthStencil)
        return RecordCall("UpdateSurface", args, D3DERR_INVALIDCALL);
    RECT area;
    if (!ResolveRect(sourceRect, src->Width(), src->Height(), &area) || !BlockAligned(area, src->Pixels()))
        return RecordCall("UpdateSurface", args, D3DERR_INVALIDCALL);
    const POINT to = destPoint ? *destPoint : POINT{0, 0};
    // The placed rectangle has the source area's size at destPoint, which defaults to the origin.
    // It is checked against the destination's size and its block alignment, so an 8x8 DXT1 copy to
    // (2, 0) fails.
    RECT placed{to.x, to.y, to.x + (area.right - area.left), to.y + (area.bottom - area.top)};
    RECT check;
    if (!ResolveRect(&placed, dst->Width(), dst->Height(), &check) || !BlockAligned(placed, dst->Pixels()))
        return RecordCall("UpdateSurface", args, D3DERR_INVALIDCALL);
    CopyRect(src->Pixels(), area, dst->Pixels(), to);
    return RecordCall("UpdateSurface", args, D3D_OK);
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination) {
    FlushDraws();
    const std::initializer_list<uint64_t> args = {PointerArg(source), PointerArg(destination)};
    Texture* src = AsTexture(source);
    Texture* dst = AsTexture(destination);
    // The top-level sizes and formats must match. The source may have more levels than the
    // destination, and only the destination's levels are copied.
    if (!src || !dst || src->IsDead() || dst->IsDead() || src->Pool() != D3DPOOL_SYSTEMMEM ||
        dst->Pool() != D3DPOOL_DEFAULT || src->Format() != dst->Format() || src->Width() != dst->Width() ||
        src->Height() != dst->Height() || src->LevelCount() < dst->LevelCount())
        return RecordCall("UpdateTexture", args, D3DERR_INVALIDCALL);
    // Every level about to be copied must be unlocked in both textures. The whole check runs
    // before any copy, so a failure writes nothing.
    for (UINT level = 0; level < dst->LevelCount(); ++level)
        if (src->LevelSurface(level)->IsLocked() || dst->LevelSurface(level)->IsLocked())
            return RecordCall("UpdateTexture", args, D3DERR_INVALIDCALL);
    // Only what changed since the last upload goes across.
    if (!src->HasDirtyRegion()) return RecordCall("UpdateTexture", args, D3D_OK);
    const RECT dirty = src->DirtyRegion();
    for (UINT level = 0; level < dst->LevelCount(); ++level) {
        const PixelBuffer& from = src->Level(level);
        // Scales the top-level dirty rectangle to this level: left and top shift down, while right
        // and bottom shift up with rounding, to at least 1. For example, {3, 0, 10, 5} at level 2
        // gives {0, 0, 3, 2}, which is then clamped to the level's size and grown to whole blocks.
        RECT r{dirty.left >> level, dirty.top >> level, std::max<LONG>((dirty.right + (1 << level) - 1) >> level, 1),
               std::max<LONG>((dirty.bottom + (1 << level) - 1) >> level, 1)};
        r.right = std::min<LONG>(r.right, static_cast<LONG>(from.width));
        r.bottom = std::min<LONG>(r.bottom, static_cast<LONG>(from.height));
        r = AlignToBlocks(r, from);
        // Clamping can leave a small level with an empty rectangle, and that level is skipped.
        if (r.left >= r.right || r.top >= r.bottom) continue;
        CopyRect(from, r, dst->LevelSurface(level)->Pixels(), POINT{r.left, r.top});
    }
    // The dirty region is cleared only on this successful path, so a rejected call keeps it for
    // the next upload.
    src->ClearDirtyRegion();
    return RecordCall("UpdateTexture", args, D3D_OK);
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) {
    FlushDraws();
    const std::initializer_list<uint64_t> args = {PointerArg(renderTarget), PointerArg(destination)};
    Surface* src = AsSurface(renderTarget);
    Surface* dst = AsSurface(destination);
    // Copies the whole surface into a system-memory surface of the same format and size. The
    // source must be able to serve as a render target.
    if (!src || !dst || src->IsDead() || dst->IsDead() || !src->IsRenderTargetCapable() ||
        dst->Pool() != D3DPOOL_SYSTEMMEM || src->Format() != dst->Format() || src->Width() != dst->Width() ||
        src->Height() != dst->Height() || dst->IsLocked())
        return RecordCall("GetRenderTargetData", args, D3DERR_INVALIDCALL);
    if (!IsLost()) CopyRect(src->Pixels(), WholeRect(*src), dst->Pixels(), POINT{0, 0});
    // On a lost device nothing is copied, and the call reports device lost once validation has
    // passed.
    return RecordCall("GetRenderTargetData", args, IsLost() ? D3DERR_DEVICELOST : D3D_OK);
}

HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                            const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    FlushDraws();
    const std::initializer_list<uint64_t> args = {PointerArg(source), PointerArg(destination),
                                                  static_cast<uint64_t>(filter)};
    Surface* src = AsSurface(source);
    Surface* dst = AsSurface(destination);
    RECT from, to;
    // Both surfaces must be default pool, distinct, live, unlocked and not depth-stencil. The
    // destination must be render-target capable or offscreen plain and not block-compressed. Only
    // the none, point and linear filters pass.
    if (!src || !dst || src == dst || src->IsDead() || dst->IsDead() || src->Pool() != D3DPOOL_DEFAULT ||
        dst->Pool() != D3DPOOL_DEFAULT || src->IsLocked() || dst->IsLocked() ||
        src->Role() == SurfaceRole::DepthStencil || dst->Role() == SurfaceRole::DepthStencil ||
        !(dst->IsRenderTargetCapable() || dst->Role() == SurfaceRole::OffscreenPlain) || IsBlockFormat(dst->Format()) ||
        (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) ||
        !ResolveRect(sourceRect, src->Width(), src->Height(), &from) ||
        !ResolveRect(destRect, dst->Width(), dst->Height(), &to))
        return RecordCall("StretchRect", args, D3DERR_INVALIDCALL);
    // StretchCopy is not given the filter. A lost device skips the copy and still returns D3D_OK.
    if (!IsLost()) StretchCopy(src->Pixels(), from, dst->Pixels(), to);
    return RecordCall("StretchRect", args, D3D_OK);
}

}  // namespace lumiva::d3d9
