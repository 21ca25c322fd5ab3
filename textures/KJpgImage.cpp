/*
 * Holds a picture as a single tile. LoadJpeg decodes a JPEG to 16-bit pixels and copies or widens
 * them into a system-memory texture, then uploads it to a default-pool render-target texture. The
 * system copy outlives a device reset, so RestoreDeviceObjects can rebuild the device texture and
 * upload it again. Create makes blank pictures the same way, and LockPixels and UnlockPixels let
 * callers edit the system copy and push it to the device.
 */
#include "textures/KJpgImage.h"

#include <cstring>

#include "DebugLog.h"
#include "JpegImage.h"
#include "shellcore/ColorConversion.h"
#include "shellcore/ComRelease.h"
#include "textures/PictureServices.h"
#include "textures/TextureMemoryPolicy.h"
#include "textures/TextureSize.h"

namespace {

// The decoder's 16-bit layout that matches what lands in the texture: 32-bit
// textures are filled through the shell's Color565To8888, 16-bit ones copied as they are.
int JpegMaskFor(D3DFORMAT format) {
    return format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5 ? JPEG_MASK_555 : JPEG_MASK_565;
}

bool IsFourBytesPerPixel(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8; }

// Source rows are packed nWidth pixels apart, while destination rows step by the lock's pitch. A
// 16-bit row copies nWidth*2 bytes unchanged.
void CopyPixelRows(const QivImageContent* image, const D3DLOCKED_RECT& locked, D3DFORMAT format) {
    const uint16_t* source = image->Pixels();
    auto* row = static_cast<uint8_t*>(locked.pBits);
    for (int y = 0; y < image->nHeight; ++y, source += image->nWidth, row += locked.Pitch) {
        if (IsFourBytesPerPixel(format)) {
            auto* out = reinterpret_cast<D3DCOLOR*>(row);
            for (int x = 0; x < image->nWidth; ++x) out[x] = Rgb565ToArgb(source[x]);
        } else {
            std::memcpy(row, source, size_t(image->nWidth) * 2);
        }
    }
}

}  // namespace

KJpgImage::KJpgImage() {
    m_type = kImageJpeg;
    Reset();
}

KJpgImage::~KJpgImage() { Close(); }

void KJpgImage::Reset() {
    ResetCounters();
    m_frame = KSprFrame{};
    m_systemCopy = nullptr;
    m_format = D3DFMT_UNKNOWN;
}

bool KJpgImage::Open(const char* name, int type) {
    if (!name || !*name || type != kImageJpeg) return false;
    // Closes first, so reopening drops the previous textures.
    Close();
    m_type = type;
    return LoadJpeg(name);
}

void KJpgImage::Close() {
    ReleaseTextures();
    Reset();
}

void KJpgImage::ReleaseTextures() {
    ReleaseAndNull(m_frame.tiles[0].texture);
    ReleaseAndNull(m_systemCopy);
}

// A rounded side of 0 is what LoadJpeg reports as larger than a texture.
void KJpgImage::SetSingleTile(int width, int height) {
    m_width = width;
    m_height = height;
    m_frame.tileCount = 1;
    m_frame.width = width;
    m_frame.height = height;
    KSprTile& tile = m_frame.tiles[0];
    tile.textureWidth = RoundUpTextureSize(width);
    tile.textureHeight = RoundUpTextureSize(height);
    tile.x = 0;
    tile.y = 0;
    tile.width = width;
    tile.height = height;
}

bool KJpgImage::CreateDefaultTexture(D3DFORMAT format) {
    IDirect3DDevice9* device = picture_services::Device();
    if (!device) return false;
    KSprTile& tile = m_frame.tiles[0];
    uint32_t cost = 0;
    // The cost is the drop in available texture memory across the create, or 0 if that memory did
    // not fall.
    HRESULT hr = CreatePictureTexture([&] {
        UINT before = device->GetAvailableTextureMem();
        HRESULT result = device->CreateTexture(UINT(tile.textureWidth), UINT(tile.textureHeight), 1,
                                               D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &tile.texture, nullptr);
        UINT after = device->GetAvailableTextureMem();
        cost = before > after ? before - after : 0;
        return result;
    });
    if (FAILED(hr)) {
        tile.texture = nullptr;
        return false;
    }
    m_cost = cost;
    return true;
}

// Copies the default texture's size and format, so it needs CreateDefaultTexture to have succeeded
// first. Its format becomes m_format, which CopyPixelRows uses.
bool KJpgImage::CreateSystemCopy() {
    IDirect3DDevice9* device = picture_services::Device();
    D3DSURFACE_DESC desc{};
    if (!device || FAILED(m_frame.tiles[0].texture->GetLevelDesc(0, &desc))) return false;
    HRESULT hr = CreatePictureTexture([&] {
        return device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &m_systemCopy,
                                     nullptr);
    });
    if (FAILED(hr)) {
        m_systemCopy = nullptr;
        return false;
    }
    m_format = desc.Format;
    return true;
}

bool KJpgImage::Upload() {
    IDirect3DDevice9* device = picture_services::Device();
    if (!device || !m_systemCopy || !m_frame.tiles[0].texture) return false;
    // UpdateTexture copies the copy's dirty regions to the device texture.
    return SUCCEEDED(device->UpdateTexture(m_systemCopy, m_frame.tiles[0].texture));
}

bool KJpgImage::LoadJpeg(const char* name) {
    D3DFORMAT format = picture_services::PictureTextureFormat();
    QivImageContent* image = get_jpg_image(name, JpegMaskFor(format));
    if (!image) return false;

    bool loaded = false;
    D3DLOCKED_RECT locked{};
    SetSingleTile(image->nWidth, image->nHeight);
    if (m_frame.tiles[0].textureWidth == 0 || m_frame.tiles[0].textureHeight == 0) {
        g_DebugLog("[Pictures]%s: %dx%d is larger than a texture", name, image->nWidth, image->nHeight);
    } else if (CreateDefaultTexture(format) && CreateSystemCopy() &&
               SUCCEEDED(m_systemCopy->LockRect(0, &locked, nullptr, D3DLOCK_NOSYSLOCK))) {
        CopyPixelRows(image, locked, m_format);
        m_systemCopy->UnlockRect(0);
        loaded = Upload();
    }
    // The decoded image is released on every path, and any failure closes the picture.
    release_image(image);
    if (!loaded) Close();
    return loaded;
}

bool KJpgImage::Create(const char* name, int width, int height, int type, bool withSystemCopy) {
    if (!name || !*name || width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide) return false;
    D3DFORMAT format;
    if (type == kImageJpeg)
        format = picture_services::PictureTextureFormat();
    else if (type == kImageBlank32)
        format = D3DFMT_A8R8G8B8;
    else
        return false;

    Close();
    m_type = type;
    SetSingleTile(width, height);
    // Set here because without a system copy nothing else records the format that
    // RestoreDeviceObjects recreates with.
    m_format = format;
    if (!CreateDefaultTexture(format) || (withSystemCopy && !CreateSystemCopy())) {
        Close();
        return false;
    }
    return true;
}

bool KJpgImage::InvalidateDeviceObjects() {
    // Only the default-pool texture is released; the system copy survives a device reset.
    ReleaseAndNull(m_frame.tiles[0].texture);
    m_cost = 0;
    return true;
}

bool KJpgImage::RestoreDeviceObjects() {
    // Recreates the texture only for a picture set up as one tile.
    if (!m_frame.tiles[0].texture && m_frame.tileCount == 1 && !CreateDefaultTexture(m_format)) return false;
    // A blank picture made without a copy has nothing to refill it from.
    if (!m_systemCopy) return true;
    // Marks the whole copy dirty so Upload sends every pixel.
    m_systemCopy->AddDirtyRect(nullptr);
    return Upload();
}

bool KJpgImage::Trim() {
    Close();
    // Returning false tells TrimIdle to erase the entry.
    return false;
}

// Binds the texture as the render target, clears it to zero and restores the previous target.
// GetSurfaceLevel and GetRenderTarget each add a reference, which is released here. The system
// copy keeps its pixels, so a later restore uploads those.
bool KJpgImage::ClearTexture() {
    IDirect3DDevice9* device = picture_services::Device();
    IDirect3DTexture9* texture = m_frame.tiles[0].texture;
    if (!device || !texture) return false;
    IDirect3DSurface9* target = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &target))) return false;
    IDirect3DSurface9* previous = nullptr;
    device->GetRenderTarget(0, &previous);
    bool cleared = SUCCEEDED(device->SetRenderTarget(0, target)) &&
                   SUCCEEDED(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
    if (previous) {
        device->SetRenderTarget(0, previous);
        previous->Release();
    }
    target->Release();
    return cleared;
}

// Locks the system copy only; UnlockPixels must follow to unlock it and upload the changes.
bool KJpgImage::LockPixels(void** bits, int* pitch) {
    if (!m_systemCopy) return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(m_systemCopy->LockRect(0, &locked, nullptr, D3DLOCK_NOSYSLOCK))) return false;
    *bits = locked.pBits;
    *pitch = locked.Pitch;
    return true;
}

bool KJpgImage::UnlockPixels() {
    if (!m_systemCopy || FAILED(m_systemCopy->UnlockRect(0))) return false;
    return Upload();
}
