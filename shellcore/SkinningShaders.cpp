/*
 * Holds the vs.1.1 skinning program texts for one to four bone influences. KD3DDevice assembles
 * them into its skinShaders array, where slot k serves k+1 influences, and releases them again.
 * SkinningShaderSource takes the influence count, while GetSkinningShader takes the zero-based
 * slot.
 */
#include "shellcore/SkinningShaders.h"

#include <cstring>

#include <d3dx9.h>

#include "shellcore/ComRelease.h"
#include "shellcore/D3DDevice.h"

namespace {

// The bone index is scaled by c0.w into a0.x, and one 4x3 bone matrix is read from c5 plus that
// offset. w is set to 1 from c0.x before the view-projection in c1..c4, and no blend weight is
// declared.
const char kSkin1[] =
    "vs.1.1\n"
    "dcl_position v0\n"
    "dcl_blendindices v2\n"
    "dcl_texcoord v3\n"
    "mul r1, v2.zyxw, c0.wwww\n"
    "mov a0.x, r1.x\n"
    "m4x3 r0.xyz, v0, c[a0.x + 5]\n"
    "mov r0.w, c0.x\n"
    "m4x4 oPos, r0, c1\n"
    "mov oT0, v3\n";

// dp3 against c0.xzz, which is (1,0,0), picks v1.x, so the second bone gets 1 - x. For example, x
// = 0.7 gives the second bone 0.3.
const char kSkin2[] =
    "vs.1.1\n"
    "dcl_position v0\n"
    "dcl_blendweight v1\n"
    "dcl_blendindices v2\n"
    "dcl_texcoord v3\n"
    "mul r1, v2.zyxw, c0.wwww\n"
    "dp3 r2.w, v1, c0.xzz\n"
    "add r2.w, -r2.w, c0.x\n"
    "mov a0.x, r1.x\n"
    "m4x3 r0.xyz, v0, c[a0.x + 5]\n"
    "mul r0.xyz, r0.xyz, v1.xxx\n"
    "mov a0.x, r1.y\n"
    "m4x3 r3.xyz, v0, c[a0.x + 5]\n"
    "mad r0.xyz, r3.xyz, r2.www, r0.xyz\n"
    "mov r0.w, c0.x\n"
    "m4x4 oPos, r0, c1\n"
    "mov oT0, v3\n";

// dp3 against c0.xxz, which is (1,1,0), sums x and y, so the third bone gets 1 - (x + y).
const char kSkin3[] =
    "vs.1.1\n"
    "dcl_position v0\n"
    "dcl_blendweight v1\n"
    "dcl_blendindices v2\n"
    "dcl_texcoord v3\n"
    "mul r1, v2.zyxw, c0.wwww\n"
    "dp3 r2.w, v1, c0.xxz\n"
    "add r2.w, -r2.w, c0.x\n"
    "mov a0.x, r1.x\n"
    "m4x3 r0.xyz, v0, c[a0.x + 5]\n"
    "mul r0.xyz, r0.xyz, v1.xxx\n"
    "mov a0.x, r1.y\n"
    "m4x3 r3.xyz, v0, c[a0.x + 5]\n"
    "mad r0.xyz, r3.xyz, v1.yyy, r0.xyz\n"
    "mov a0.x, r1.z\n"
    "m4x3 r3.xyz, v0, c[a0.x + 5]\n"
    "mad r0.xyz, r3.xyz, r2.www, r0.xyz\n"
    "mov r0.w, c0.x\n"
    "m4x4 oPos, r0, c1\n"
    "mov oT0, v3\n";

// dp3 against c0.xxx sums x, y and z, so the fourth bone gets what remains. Each program reads one
// weight fewer than its influence count.
const char kSkin4[] =
    "vs.1.1\n"
    "dcl_position v0\n"
    "dcl_blendweight v1\n"
    "dcl_blendindices v2\n"
    "dcl_texcoord v3\n"
    "mul r1, v2.zyxw, c0.wwww\n"
    "dp3 r2.w, v1, c0.xxx\n"
    "add r2.w, -r2.w, c0.x\n"
    "mov a0.x, r1.x\n"
    "m4x3 r0.xyz, v0, c[a0.x + 5]\n"
    "mul r0.xyz, r0.xyz, v1.xxx\n"
    "mov a0.x, r1.y\n"
    "m4x3 r3.xyz, v0, c[a0.x + 5]\n"
    "mad r0.xyz, r3.xyz, v1.yyy, r0.xyz\n"
    "mov a0.x, r1.z\n"
    "m4x3 r3.xyz, v0, c[a0.x + 5]\n"
    "mad r0.xyz, r3.xyz, v1.zzz, r0.xyz\n"
    "mov a0.x, r1.w\n"
    "m4x3 r3.xyz, v0, c[a0.x + 5]\n"
    "mad r0.xyz, r3.xyz, r2.www, r0.xyz\n"
    "mov r0.w, c0.x\n"
    "m4x4 oPos, r0, c1\n"
    "mov oT0, v3\n";

// The order matters: the entry at k is the program for k+1 influences.
const char* const kSources[kSkinningShaderCount] = {kSkin1, kSkin2, kSkin3, kSkin4};

}  // namespace

const char* SkinningShaderSource(int influences) {
    if (influences < 1 || influences > kSkinningShaderCount) return nullptr;
    return kSources[influences - 1];
}

// A text that does not assemble leaves its handle null; the others are
// still made.
void KD3DDevice::CreateSkinningShaders() {
    for (int k = 0; k < kSkinningShaderCount; ++k) {
        // The slot is nulled first, so a text that fails to assemble leaves null rather than a
        // stale handle.
        skinShaders[k] = nullptr;
        const char* source = kSources[k];
        ID3DXBuffer* tokens = nullptr;
        // Assembled with no defines, no include handler and no flags, and assembler errors are not
        // collected.
        if (FAILED(D3DXAssembleShader(source, UINT(std::strlen(source)), nullptr, nullptr, 0, &tokens, nullptr)))
            continue;
        device->CreateVertexShader(static_cast<const DWORD*>(tokens->GetBufferPointer()), &skinShaders[k]);
        // The token buffer is released once the shader has been made from it.
        tokens->Release();
    }
}

void KD3DDevice::ReleaseSkinningShaders() {
    // Every slot goes through ReleaseAndNull, null ones included.
    for (IDirect3DVertexShader9*& shader : skinShaders) ReleaseAndNull(shader);
}

IDirect3DVertexShader9* KD3DDevice::GetSkinningShader(int n) const {
    // n is zero-based here, unlike the influence count that SkinningShaderSource takes.
    if (n < 0 || n >= kSkinningShaderCount) return nullptr;
    return skinShaders[n];
}
