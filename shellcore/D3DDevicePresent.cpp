// Present parameters, the depth-format search and "Logs\D3DPP.log".
#include <cstdio>
#include <cstring>

#include "lumiva/basrel/DataRoot.h"
#include "shellcore/D3DDevice.h"

namespace {

// One row of the fallback table: the requested depth and stencil bits, the format probed for that
// request, and the pair to try when the probe refuses it.
struct KDepthStep {
    int depth;
    int stencil;
    D3DFORMAT tested;
    int nextDepth;  // 0: the chain ends
    int nextStencil;
};

// Rows are found by their (depth, stencil) pair, so only pairs listed here can start a search. A
// request for (32, 8) probes D24S8, then D24X4S4 via (32, 4), then D24S8 and D24X4S4 again via
// (24, 8) and (24, 4), then D24X8, D15S1 twice and D16 last. That is eight probes before the chain
// ends, within the twelve-step cap.
constexpr KDepthStep kDepthSteps[] = {
    {32, 0, D3DFMT_D32, 24, 8},     {32, 1, D3DFMT_D24S8, 32, 4}, {32, 4, D3DFMT_D24X4S4, 24, 8},
    {32, 8, D3DFMT_D24S8, 32, 4},   {24, 0, D3DFMT_D24X8, 16, 8}, {24, 1, D3DFMT_D24S8, 24, 4},
    {24, 4, D3DFMT_D24X4S4, 24, 0}, {24, 8, D3DFMT_D24S8, 24, 4}, {16, 0, D3DFMT_D16, 0, 0},
    {16, 1, D3DFMT_D15S1, 16, 4},   {16, 4, D3DFMT_D15S1, 16, 0}, {16, 8, D3DFMT_D15S1, 16, 4},
};

// Linear search for the first row with the pair. A pair not in the table gives null, and
// ChooseDepthFormatWith then returns D3DFMT_UNKNOWN without calling `accepts` at all.
const KDepthStep* FindDepthStep(int depth, int stencil) {
    for (const KDepthStep& step : kDepthSteps)
        if (step.depth == depth && step.stencil == stencil) return &step;
    return nullptr;
}

// Filled by FormatPresentParamsLog in this order, depth format first. The "%ud" conversion prints
// the unsigned interval followed by a literal 'd'.
constexpr char kPresentLogFormat[] =
    "D3DPP:\t\t\t\t\t\t\tnDepth format:%d\n"
    "\t\t\t\t\t\tBack buffer count:%d\n"
    "\t\t\t\t\t\tBack buffer format:%d\n"
    "\t\t\t\t\t\tBack buffer height:%d\n"
    "\t\t\t\t\t\tBack buffer widthL:%d\n"
    "\t\t\t\t\t\tUse depth buffer:%d\n"
    "\t\t\t\t\t\tFlag:%d\n"
    "\t\t\t\t\t\tFullscreen present interval:%ud\n"
    "\t\t\t\t\t\tFullscreen refresh rate:%d\n"
    "\t\t\t\t\t\tMultisample type:%d\n"
    "\t\t\t\t\t\tSwap effect:%d\n"
    "\t\t\t\t\t\tWindow mode:%d\n";

}  // namespace

// The "w" mode truncates, so the file holds only this call's text. A path that cannot be resolved
// for writing also skips the file silently.
void WritePresentParamsLog(const D3DPRESENT_PARAMETERS& params) {
    const std::string text = FormatPresentParamsLog(params);
    std::string hostPath;
    if (!basrel::ResolveForWriting("Logs\\D3DPP.log", hostPath)) return;
    FILE* file = std::fopen(hostPath.c_str(), "w");
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

D3DFORMAT ChooseDepthFormatWith(int depthBits, int stencilBits, const std::function<bool(D3DFORMAT)>& accepts) {
    const KDepthStep* step = FindDepthStep(depthBits, stencilBits);
    // The chain always moves to fewer bits, so it ends; the cap guards the table.
    for (size_t guard = 0; step && guard < std::size(kDepthSteps); ++guard) {
        // The first probe that succeeds wins, so the table order is the order of preference.
        if (accepts(step->tested)) return step->tested;
        // A row whose next pair is not listed also ends the chain, through FindDepthStep's null.
        step = step->nextDepth ? FindDepthStep(step->nextDepth, step->nextStencil) : nullptr;
    }
    return D3DFMT_UNKNOWN;
}

// Only these four formats report stencil bits. D16, D24X8 and D32 return false, and so does
// D3DFMT_UNKNOWN.
bool DepthFormatHasStencil(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D15S1:
        case D3DFMT_D24S8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D24FS8:
            return true;
        default:
            return false;
    }
}

// Probes against the stored mode's format; before any mode is stored it returns D3DFMT_UNKNOWN
// without probing.
D3DFORMAT KD3DDevice::ChooseDepthFormat(int depthBits, int stencilBits) {
    if (!displayMode) return D3DFMT_UNKNOWN;
    return ChooseDepthFormatFor(displayMode->Format, depthBits, stencilBits);
}

// Without the Direct3D object or the stored adapter and device info there is nothing to ask. The
// result is then D3DFMT_UNKNOWN, which also lands in the present parameters.
D3DFORMAT KD3DDevice::ChooseDepthFormatFor(D3DFORMAT modeFormat, int depthBits, int stencilBits) const {
    IDirect3D9* d3d = g_D3DShell.d3d;
    if (!d3d || !adapterInfo || !deviceInfo) return D3DFMT_UNKNOWN;
    const UINT adapter = adapterInfo->Ordinal;
    const D3DDEVTYPE type = deviceInfo->DeviceType;
    // Each probe asks CheckDeviceFormat for a depth-stencil surface on this adapter and device
    // type, against the mode format passed in.
    return ChooseDepthFormatWith(depthBits, stencilBits, [&](D3DFORMAT format) {
        return SUCCEEDED(
            d3d->CheckDeviceFormat(adapter, type, modeFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format));
    });
}

void KD3DDevice::BuildPresentParams(D3DPRESENT_PARAMETERS* params, const KD3DModeInfo* mode) {
    // Every field not set below, MultiSampleQuality among them, stays zero.
    std::memset(params, 0, sizeof(*params));
    params->BackBufferWidth = mode->Width;
    params->BackBufferHeight = mode->Height;
    params->BackBufferFormat = mode->Format;
    params->BackBufferCount = 1;
    params->MultiSampleType = D3DMULTISAMPLE_NONE;
    params->SwapEffect = g_Windowed ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
    params->hDeviceWindow = g_MainWindow;
    params->Windowed = g_Windowed ? TRUE : FALSE;
    params->EnableAutoDepthStencil = TRUE;
    // The probes ask about the mode being built: during a reset it is not
    // the stored one yet.
    const bool thirtyTwoBit = mode->Format == D3DFMT_A8R8G8B8 || mode->Format == D3DFMT_X8R8G8B8;
    // Only A8R8G8B8 and X8R8G8B8 start at (32, 8). Any other mode format, R5G6B5 for one, asks
    // (16, 0), whose only probe is D16; if that is refused the format is D3DFMT_UNKNOWN.
    params->AutoDepthStencilFormat =
        thirtyTwoBit ? ChooseDepthFormatFor(mode->Format, 32, 8) : ChooseDepthFormatFor(mode->Format, 16, 0);
    // D24S8 gives true, D16 gives false; the frame loop reads this to decide whether to clear the
    // stencil.
    depth32 = DepthFormatHasStencil(params->AutoDepthStencilFormat);
    params->Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    // Zero is D3DPRESENT_RATE_DEFAULT, leaving the refresh rate to the adapter.
    params->FullScreen_RefreshRateInHz = 0;
    params->PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
}

std::string FormatPresentParamsLog(const D3DPRESENT_PARAMETERS& p) {
    char text[1024];
    const int length = std::snprintf(
        text, sizeof(text), kPresentLogFormat, static_cast<int>(p.AutoDepthStencilFormat),
        static_cast<int>(p.BackBufferCount), static_cast<int>(p.BackBufferFormat), static_cast<int>(p.BackBufferHeight),
        static_cast<int>(p.BackBufferWidth), static_cast<int>(p.EnableAutoDepthStencil), static_cast<int>(p.Flags),
        static_cast<unsigned>(p.PresentationInterval), static_cast<int>(p.FullScreen_RefreshRateInHz),
        static_cast<int>(p.MultiSampleType), static_cast<int>(p.SwapEffect), static_cast<int>(p.Windowed));
    // A negative snprintf result means an encoding error; that yields an empty string.
    if (length <= 0) return std::string();
    // Text longer than the buffer is cut to 1023 characters, dropping the terminating null.
    return std::string(text,
                       static_cast<size_t>(length) < sizeof(text) ? static_cast<size_t>(length) : sizeof(text) - 1);
}
