// D3DXCheckTextureRequirements and D3DXCreateTexture: fitting a request to
// what the device can make.
#include "TextureCreate.h"

#include <algorithm>

#include "PixelFormat.h"
#include "d3dx9tex.h"

namespace d3dx {
namespace {

// Smallest power of two not below n, stopping at 2^31 so the shift cannot wrap to zero: 300 gives
// 512, 256 stays 256, 0 and 1 give 1, and anything above 2^31 gives 2^31.
UINT NextPowerOfTwo(UINT n) {
    UINT p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

// One level per halving of the longer side, down to 1: 256 x 64 gives 9 (256, 128, 64, 32, 16, 8,
// 4, 2, 1), and 0 or 1 gives 1.
UINT FullChainLength(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT side = std::max(width, height); side > 1; side >>= 1) ++levels;
    return levels;
}

// A query that fails counts as a refusal. The format is checked against the display-mode format of
// swap chain 0, and only the render-target and dynamic bits of usage are passed on.
bool DeviceAccepts(IDirect3DDevice9* device, DWORD usage, D3DFORMAT format) {
    IDirect3D9* d3d = nullptr;
    if (FAILED(device->GetDirect3D(&d3d))) return false;
    D3DDEVICE_CREATION_PARAMETERS creation{};
    D3DDISPLAYMODE mode{};
    bool accepted =
        SUCCEEDED(device->GetCreationParameters(&creation)) && SUCCEEDED(device->GetDisplayMode(0, &mode)) &&
        SUCCEEDED(d3d->CheckDeviceFormat(creation.AdapterOrdinal, creation.DeviceType, mode.Format,
                                         usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC), D3DRTYPE_TEXTURE, format));
    // The reference GetDirect3D returned is released whether or not the later queries succeeded.
    d3d->Release();
    return accepted;
}

// The closest format the device takes: the request itself, else one that
// keeps alpha when the request had it.
D3DFORMAT ChooseFormat(IDirect3DDevice9* device, DWORD usage, D3DFORMAT wanted) {
    // An unnamed format is tried as A8R8G8B8 first, and so falls into the alpha list below if
    // refused.
    if (IsUnnamedFormat(wanted)) wanted = D3DFMT_A8R8G8B8;
    // The request is kept only when IsConvertibleFormat passes and the device accepts it;
    // otherwise the first accepted entry of one fixed list is taken.
    if (IsConvertibleFormat(wanted) && DeviceAccepts(device, usage, wanted)) return wanted;
    const D3DFORMAT withAlpha[] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5};
    const D3DFORMAT opaque[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
    // P8 goes to the alpha list as well.
    if (FormatHasAlpha(wanted) || wanted == D3DFMT_P8) {
        for (D3DFORMAT f : withAlpha)
            if (DeviceAccepts(device, usage, f)) return f;
    } else {
        // The 32-bit formats come before the 16-bit ones, so the widest format the device accepts
        // wins.
        for (D3DFORMAT f : opaque)
            if (DeviceAccepts(device, usage, f)) return f;
    }
    // Nothing in the list was accepted; FitTextureRequest turns this into D3DERR_NOTAVAILABLE.
    return D3DFMT_UNKNOWN;
}

}  // namespace

bool IsUnnamedFormat(D3DFORMAT format) {
    return format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE || format == D3DFORMAT(D3DX_DEFAULT);
}

// Steps run in order: format, block rounding, power of two, square, maximum sizes, then levels, so
// each step sees the sides the step before it left. The outputs are written only on success.
HRESULT FitTextureRequest(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* levels, DWORD usage,
                          D3DFORMAT* format) {
    D3DCAPS9 caps{};
    HRESULT hr = device->GetDeviceCaps(&caps);
    if (FAILED(hr)) return hr;

    // 0, D3DX_DEFAULT and D3DX_DEFAULT_NONPOW2 all become 256.
    UINT w = (*width == 0 || *width == D3DX_DEFAULT || *width == D3DX_DEFAULT_NONPOW2) ? 256 : *width;
    UINT h = (*height == 0 || *height == D3DX_DEFAULT || *height == D3DX_DEFAULT_NONPOW2) ? 256 : *height;
    D3DFORMAT f = ChooseFormat(device, usage, *format);
    if (f == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;

    // Compressed textures hold whole blocks.
    if (IsBlockCompressed(f)) w = (w + 3) & ~3u, h = (h + 3) & ~3u;
    // 0 stands for a full chain, and so do D3DX_DEFAULT and D3DX_FROM_FILE.
    UINT wantedLevels = (*levels == 0 || *levels == D3DX_DEFAULT || *levels == D3DX_FROM_FILE) ? 0 : *levels;
    bool pow2 = caps.TextureCaps & D3DPTEXTURECAPS_POW2;
    // Example: with POW2 and NONPOW2CONDITIONAL, 300 x 200 stays 300 x 200 when one level is asked
    // for, and becomes 512 x 256 when levels is 0.
    bool conditional = caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    // Non-power-of-two sizes are allowed without restriction, or (conditional)
    // for a single level.
    if (pow2 && !(conditional && wantedLevels == 1)) w = NextPowerOfTwo(w), h = NextPowerOfTwo(h);
    // Squaring comes after rounding, so 512 x 256 becomes 512 x 512.
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::max(w, h);
    // A maximum of 0 is read as no limit.
    if (caps.MaxTextureWidth) w = std::min<UINT>(w, caps.MaxTextureWidth);
    if (caps.MaxTextureHeight) h = std::min<UINT>(h, caps.MaxTextureHeight);

    // The chain is counted from the final sides: 512 x 512 gives 10.
    UINT chain = FullChainLength(w, h);
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) chain = 1;
    // A request longer than the chain is cut to it: 12 levels on 256 x 256 gives 9.
    UINT l = wantedLevels == 0 ? chain : std::min(wantedLevels, chain);

    *width = w;
    *height = h;
    *levels = l;
    *format = f;
    return S_OK;
}

}  // namespace d3dx

HRESULT D3DXCheckTextureRequirements(LPDIRECT3DDEVICE9 device, UINT* width, UINT* height, UINT* mipLevels, DWORD usage,
                                     D3DFORMAT* format, D3DPOOL) {
    // Only the device is required; a null output pointer makes its input the default, and its
    // result is dropped.
    if (!device) return D3DERR_INVALIDCALL;
    UINT w = width ? *width : D3DX_DEFAULT, h = height ? *height : D3DX_DEFAULT;
    UINT levels = mipLevels ? *mipLevels : D3DX_DEFAULT;
    D3DFORMAT f = format ? *format : D3DFMT_UNKNOWN;
    HRESULT hr = d3dx::FitTextureRequest(device, &w, &h, &levels, usage, &f);
    if (FAILED(hr)) return hr;
    if (width) *width = w;
    if (height) *height = h;
    if (mipLevels) *mipLevels = levels;
    if (format) *format = f;
    return S_OK;
}

HRESULT D3DXCreateTexture(LPDIRECT3DDEVICE9 device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, LPDIRECT3DTEXTURE9* texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // The by-value arguments are fitted in place, so CreateTexture gets the adjusted request, with
    // pool passed through unchanged.
    HRESULT hr = d3dx::FitTextureRequest(device, &width, &height, &mipLevels, usage, &format);
    if (FAILED(hr)) return hr;
    return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture, nullptr);
}
