// Textures from image files in memory: size, levels and format from the
// request or the file, then each level filled from the file's own level
// when it has one of that size, or scaled from the level above.
#include "TextureFromFile.h"

#include <algorithm>

#include "AllocationGuard.h"
#include "Codecs.h"
#include "ColourKey.h"
#include "Resample.h"
#include "SurfaceLoad.h"
#include "TextureCreate.h"
#include "d3dx9tex.h"

namespace d3dx {
namespace {

UINT FromFileOr(UINT requested, UINT fromFile) {
    bool fromFileSize =
        requested == 0 || requested == D3DX_DEFAULT || requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE;
    return fromFileSize ? fromFile : requested;
}

// The format a file's pixels suggest when the caller names none.
D3DFORMAT FileFormat(const D3DXIMAGE_INFO& info) { return info.Format == D3DFMT_P8 ? D3DFMT_X8R8G8B8 : info.Format; }

class ReleaseOnExit {
public:
    explicit ReleaseOnExit(IUnknown* object) : m_object(object) {}
    ~ReleaseOnExit() {
        if (m_object) m_object->Release();
    }
    void Keep() { m_object = nullptr; }

private:
    IUnknown* m_object;
};

// A file level's stored bytes seen as a surface of width x height: its own
// sides, or a texture level's with the same grid of blocks.
SurfaceView StoredView(const DecodedImage& file, UINT level, UINT width, UINT height) {
    const std::vector<uint8_t>& stored = file.storedLevels[level];
    D3DFORMAT f = file.info.Format;
    return SurfaceView{f, const_cast<uint8_t*>(stored.data()), RowBytes(f, width), width, height};
}

// Whether a file level's stored blocks go into a texture level of other
// sides as they are, padding texels and all: the same format and grid of
// blocks, a picture of at least a block each way, and a load that asks for
// no filter, key or change of colour space. Otherwise the picture is its
// own texels only, filtered (or cropped) to the level like any other.
bool CopiesBlocksAcross(const DecodedImage& file, UINT level, const D3DSURFACE_DESC& desc, DWORD filter,
                        D3DCOLOR colourKey) {
    D3DFORMAT f = file.info.Format;
    if (level >= file.storedLevels.size() || level >= file.levels.size() || !IsBlockCompressed(f) ||
        desc.Format != f)
        return false;
    const ArgbImage& picture = file.levels[level];
    return picture.width >= 4 && picture.height >= 4 && RowBytes(f, picture.width) == RowBytes(f, desc.Width) &&
           RowCount(f, picture.height) == RowCount(f, desc.Height) && BaseFilter(filter) == D3DX_FILTER_NONE &&
           colourKey == 0 && !ChangesColourSpace(filter);
}

HRESULT FillLevelFromView(IDirect3DTexture9* texture, UINT level, const SurfaceView& view, DWORD filter,
                          D3DCOLOR colourKey) {
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = texture->GetSurfaceLevel(level, &surface);
    if (FAILED(hr)) return hr;
    hr = LoadSurfaceFromView(surface, nullptr, view, RECT{0, 0, LONG(view.width), LONG(view.height)}, filter,
                             colourKey);
    surface->Release();
    return hr;
}

HRESULT FillLevelFromImage(IDirect3DTexture9* texture, UINT level, const ArgbImage& image, D3DFORMAT imageFormat,
                           DWORD filter, D3DCOLOR colourKey) {
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = texture->GetSurfaceLevel(level, &surface);
    if (FAILED(hr)) return hr;
    hr = LoadSurfaceFromImage(surface, nullptr, image, imageFormat, filter, colourKey);
    surface->Release();
    return hr;
}

// What a level filled from the file's own level of its size, or from the
// file's top level, holds: the picture keyed, then scaled (or changed only
// by an SRGB flag at the same size) as the level was.
ArgbImage FilledFrom(const ArgbImage& picture, D3DFORMAT fileFormat, const D3DSURFACE_DESC& desc, DWORD filter,
                     D3DCOLOR colourKey) {
    ArgbImage keyed = picture;
    KeyOutTexels(&keyed, colourKey, fileFormat);
    return Resample(keyed, desc.Width, desc.Height, filter);
}

}  // namespace

HRESULT CreateTextureFromDecoded(IDirect3DDevice9* device, const DecodedImage& file, UINT width, UINT height,
                                 UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                 DWORD mipFilter, D3DCOLOR colourKey, IDirect3DTexture9** texture) {
    *texture = nullptr;
    UINT w = FromFileOr(width, file.info.Width), h = FromFileOr(height, file.info.Height);
    UINT levels = mipLevels == D3DX_FROM_FILE ? file.info.MipLevels : mipLevels;
    D3DFORMAT f = IsUnnamedFormat(format) ? FileFormat(file.info) : format;
    HRESULT hr = FitTextureRequest(device, &w, &h, &levels, usage, &f);
    if (FAILED(hr)) return hr;

    // The default pool cannot be written directly; fill a system-memory
    // twin and upload it.
    bool staged = pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC);
    IDirect3DTexture9* created = nullptr;
    hr = device->CreateTexture(w, h, levels, usage, f, pool, &created, nullptr);
    if (FAILED(hr)) return hr;
    ReleaseOnExit releaseCreated(created);
    IDirect3DTexture9* target = created;
    if (staged) {
        hr = device->CreateTexture(w, h, levels, 0, f, D3DPOOL_SYSTEMMEM, &target, nullptr);
        if (FAILED(hr)) return hr;
    }
    ReleaseOnExit releaseStaging(staged ? target : nullptr);

    // previous: what the level above now holds, keyed and scaled.
    ArgbImage previous;
    for (UINT level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc{};
        hr = target->GetLevelDesc(level, &desc);
        if (FAILED(hr)) return hr;
        bool sameSize = level < file.levels.size() && file.levels[level].width == desc.Width &&
                        file.levels[level].height == desc.Height;
        if (sameSize && level < file.storedLevels.size()) {
            const ArgbImage& own = file.levels[level];
            hr = FillLevelFromView(target, level, StoredView(file, level, own.width, own.height), filter,
                                   colourKey);
            previous = FilledFrom(own, file.info.Format, desc, filter, colourKey);
        } else if (CopiesBlocksAcross(file, level, desc, filter, colourKey)) {
            SurfaceView blocks = StoredView(file, level, desc.Width, desc.Height);
            hr = FillLevelFromView(target, level, blocks, filter, colourKey);
            previous = ReadRect(blocks, RECT{0, 0, LONG(desc.Width), LONG(desc.Height)});
        } else if (sameSize || level == 0) {
            const ArgbImage& own = file.levels[sameSize ? level : 0];
            hr = FillLevelFromImage(target, level, own, file.info.Format, filter, colourKey);
            previous = FilledFrom(own, file.info.Format, desc, filter, colourKey);
        } else {
            previous = Resample(previous, desc.Width, desc.Height, MipFilter(mipFilter));
            hr = FillLevelFromImage(target, level, previous, file.info.Format, MipFilter(mipFilter), 0);
        }
        if (FAILED(hr)) return hr;
    }
    if (staged) {
        hr = device->UpdateTexture(target, created);
        if (FAILED(hr)) return hr;
    }
    releaseCreated.Keep();
    *texture = created;
    return S_OK;
}

}  // namespace d3dx

HRESULT D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 device, LPCVOID srcData, UINT srcDataSize, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY*, LPDIRECT3DTEXTURE9* texture) {
    if (!device || !srcData || srcDataSize == 0 || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    return d3dx::GuardAllocation([&] {
        d3dx::DecodedImage file;
        HRESULT hr = d3dx::DecodeImageFile(srcData, srcDataSize, &file);
        if (FAILED(hr)) return hr;
        hr = d3dx::CreateTextureFromDecoded(device, file, width, height, mipLevels, usage, format, pool, filter,
                                            mipFilter, colorKey, texture);
        if (SUCCEEDED(hr) && srcInfo) *srcInfo = file.info;
        return hr;
    });
}

HRESULT D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 device, LPCVOID srcData, UINT srcDataSize,
                                          LPDIRECT3DTEXTURE9* texture) {
    return D3DXCreateTextureFromFileInMemoryEx(device, srcData, srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, texture);
}
