/*
 * Gives the text renderer what it needs from the draw shell held in m_shell: the device-lost flag,
 * spark colours, the text image handler and the shell's screen projection. It also reaches the
 * global device directly, to fetch it and to draw lines. World coordinates can be shifted by the
 * shell's world offset before they are projected or used as host integers.
 */
#include "shell/ShellTextServices.h"

#include "basrel/HostIntegers.h"
#include "shellcore/D3DDevice.h"
#include "shell/KDrawShell.h"

bool KShellTextServices::IsDeviceLost() { return m_shell.deviceLost != 0; }

IDirect3DDevice9* KShellTextServices::Device() { return g_D3DDevice.device; }

void KShellTextServices::ProjectScenePoint(float x, float y, float z, float* screenX, float* screenY, float* screenZ,
                                           bool withWorldOffset) {
    D3DXVECTOR3 point(x, y, z);
    if (withWorldOffset && m_shell.worldOffsetSet)
        point += D3DXVECTOR3(m_shell.worldOffset[0], m_shell.worldOffset[1], m_shell.worldOffset[2]);
    const D3DXVECTOR3 screen = m_shell.ProjectToScreen(point);
    // Each null output pointer simply skips its axis.
    if (screenX) *screenX = screen.x;
    if (screenY) *screenY = screen.y;
    if (screenZ) *screenZ = screen.z;
}

void KShellTextServices::WorldOffsetCorrection(int32_t* x, int32_t* y) {
    // Without a world offset both values stay as they are. Otherwise each offset is truncated to
    // an integer and added with host_int's saturating add.
    if (!m_shell.worldOffsetSet) return;
    if (x) *x = host_int::Add(*x, host_int::Truncate(m_shell.worldOffset[0]));
    if (y) *y = host_int::Add(*y, host_int::Truncate(m_shell.worldOffset[1]));
}

uint32_t KShellTextServices::GetSparkColor(int sparkId) { return m_shell.GetSparkColor(sparkId); }

ITextImageHandler* KShellTextServices::TextImageHandler() { return m_shell.textImageHandler; }

void KShellTextServices::DrawScreenLine(float x0, float y0, float x1, float y1, uint32_t colour) {
    DrawScreenLineOn(g_D3DDevice.device, x0, y0, x1, y1, colour);
}
