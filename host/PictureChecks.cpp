/*
 * Checks before any frame is drawn that each named picture opens through the shell's image cache
 * and each named file becomes a Direct3D texture. TexturesLoad runs TextureLoads once per name.
 * Both loops stop at the first failure, print its name to stderr and return false, so later
 * entries are not tried.
 */
#include "PictureChecks.h"

#include <d3dx9.h>

#include <cstdint>
#include <cstdio>

#include "lumiva/IKDrawShell.h"
#include "lumiva/basrel/KPakFile.h"

namespace {

// Larger than any texture of the demo's data.
constexpr uint32_t kMaxTextureBytes = 64u << 20;

}  // namespace

bool PicturesLoad(IKDrawShell* shell, const std::vector<NeededPicture>& pictures) {
    for (const NeededPicture& picture : pictures) {
        // Seven zeroed slots for GetImageInfo to fill; only its result decides the check, and the
        // slots are never read.
        int16_t info[7] = {};
        if (shell->GetImageInfo(picture.name.c_str(), info, picture.type)) continue;
        std::fprintf(stderr,
                     "lumiva-demo: the picture %s does not load: it is damaged or missing (the data folder's "
                     "Logs/Debug.log says why)\n",
                     picture.name.c_str());
        return false;
    }
    return true;
}

bool TextureLoads(IKDrawShell* shell, const char* name) {
    std::vector<uint8_t> bytes;
    IDirect3DDevice9* device = shell->GetDevice();
    // Without a device there is nothing to create a texture on. The read is capped at 64 << 20 =
    // 67,108,864 bytes.
    if (!device || !ReadWholeFile(name, kMaxTextureBytes, bytes)) return false;
    IDirect3DTexture9* texture = nullptr;
    // The texture is built only to show that the bytes decode on this device. It is released at
    // once, so the check holds nothing afterwards.
    if (FAILED(D3DXCreateTextureFromFileInMemory(device, bytes.data(), UINT(bytes.size()), &texture))) return false;
    texture->Release();
    return true;
}

bool TexturesLoad(IKDrawShell* shell, const std::vector<const char*>& names) {
    for (const char* name : names) {
        if (TextureLoads(shell, name)) continue;
        std::fprintf(stderr,
                     "lumiva-demo: the texture %s does not load: it is damaged or missing (the data folder's "
                     "Logs/Debug.log says why)\n",
                     name);
        return false;
    }
    return true;
}
