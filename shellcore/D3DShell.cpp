/*
 * Creates the Direct3D object, records the default adapter's desktop mode, and builds a catalogue
 * per adapter. Each adapter's modes of at least 640 x 480 are gathered under three adapter
 * formats, without duplicates, and sorted. Then, for each of HAL and REF that reports caps, the
 * device keeps the modes whose format CheckDeviceType accepts, plus a flag for whether it accepts
 * the desktop format. FindDevice and FindDisplayMode search this catalogue using the screen
 * globals defined here, and return pointers into the adapters vector. Those pointers stop being
 * valid at the next Create or Release.
 */
#include "shellcore/D3DShell.h"

#include <algorithm>
#include <cstring>

// Its destructor calls Release during static destruction.
KD3DShell g_D3DShell;

int g_ScreenWidth = 800;
int g_ScreenHeight = 600;
int g_Windowed = 1;
HWND g_MainWindow = nullptr;

// Restores the same values as the initializers above; the two must change together.
void ResetScreenSettingsForTests() {
    g_ScreenWidth = 800;
    g_ScreenHeight = 600;
    g_Windowed = 1;
    g_MainWindow = nullptr;
}

namespace {

// Modes below either bound, 640 x 400 for one, are dropped.
constexpr UINT kMinModeWidth = 640;
constexpr UINT kMinModeHeight = 480;

// Adapter formats whose modes are catalogued, in the order they are asked for.
constexpr D3DFORMAT kAdapterFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};

struct KDeviceKind {
    D3DDEVTYPE type;
    const char* name;
};
// Tried in this order, so within an adapter's Devices a HAL entry comes before a REF entry.
constexpr KDeviceKind kDeviceKinds[] = {{D3DDEVTYPE_HAL, "HAL"}, {D3DDEVTYPE_REF, "REF"}};

// Matches on size and format only, so the first mode enumerated for a size and format stands for
// all its refresh rates.
bool HasMode(const std::vector<KD3DModeInfo>& modes, const D3DDISPLAYMODE& mode) {
    for (const KD3DModeInfo& m : modes)
        if (m.Width == mode.Width && m.Height == mode.Height && m.Format == mode.Format) return true;
    return false;
}

// Keeps first-seen order and ignores duplicates, so the first format added stays at the front.
void AddFormat(std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
    if (std::find(formats.begin(), formats.end(), format) == formats.end()) formats.push_back(format);
}

bool IsSixteenBit(D3DFORMAT f) { return f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5; }
// A8R8G8B8 is not in this set, so a full-screen search at 24 or 32 bits never returns an A8R8G8B8
// mode.
bool IsShellThirtyTwoBit(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R8G8B8; }

// Windowed, only the desktop format fits, whatever `bits` is. Full screen, a `bits` other than 16,
// 24 or 32, 8 for example, accepts any format.
bool ModeFitsDepth(const KD3DModeInfo& mode, int bits, bool windowed, D3DFORMAT desktopFormat) {
    if (windowed) return mode.Format == desktopFormat;
    if (bits == 16) return IsSixteenBit(mode.Format);
    if (bits == 24 || bits == 32) return IsShellThirtyTwoBit(mode.Format);
    return true;
}

}  // namespace

KD3DShell::KD3DShell() : d3d(nullptr), desktopMode{} {}

KD3DShell::~KD3DShell() { Release(); }

// Releasing first means a second Create starts from an empty catalogue. Each failure releases
// again, leaving d3d null and no adapters.
bool KD3DShell::Create() {
    Release();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return false;
    if (FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktopMode)) || !EnumerateAdapters()) {
        Release();
        return false;
    }
    return true;
}

// Can be called repeatedly: a second call finds d3d null and an empty list.
void KD3DShell::Release() {
    if (d3d) {
        d3d->Release();
        d3d = nullptr;
    }
    adapters.clear();
}

// Each adapter adds one entry even when it has no usable device, so only a system with no adapters
// returns false.
bool KD3DShell::EnumerateAdapters() {
    if (!d3d) return false;
    adapters.clear();
    const UINT count = d3d->GetAdapterCount();
    for (UINT a = 0; a < count; ++a) EnumerateAdapter(a);
    return !adapters.empty();
}

void KD3DShell::EnumerateAdapter(UINT ordinal) {
    KD3DAdapterInfo adapter{};
    adapter.Ordinal = ordinal;
    d3d->GetAdapterIdentifier(ordinal, 0, &adapter.Identifier);

    // The current display format leads the list: it decides whether a
    // device can run windowed.
    std::vector<D3DFORMAT> formats;
    for (D3DFORMAT adapterFormat : kAdapterFormats) {
        const UINT modeCount = d3d->GetAdapterModeCount(ordinal, adapterFormat);
        D3DDISPLAYMODE current{};
        // Queried on each of the three passes, but AddFormat keeps the current format once, at the
        // front.
        d3d->GetAdapterDisplayMode(ordinal, &current);
        AddFormat(formats, current.Format);
        for (UINT i = 0; i < modeCount; ++i) {
            D3DDISPLAYMODE mode{};
            if (FAILED(d3d->EnumAdapterModes(ordinal, adapterFormat, i, &mode))) continue;
            if (mode.Width < kMinModeWidth || mode.Height < kMinModeHeight) continue;
            if (HasMode(adapter.Modes, mode)) continue;
            AddFormat(formats, mode.Format);
            adapter.Modes.push_back({mode.Width, mode.Height, mode.Format, 0});
        }
    }
    // Sorted by format value, then width, then height. Device mode lists inherit this order, so
    // FindDisplayMode returns the smallest format value among the modes that fit.
    std::sort(adapter.Modes.begin(), adapter.Modes.end(), CompareDisplayModes);

    for (const KDeviceKind& kind : kDeviceKinds) {
        KD3DDeviceInfo device{};
        device.DeviceType = kind.type;
        // A device type the adapter does not have stays out of the catalogue,
        // or a full-screen search could choose it.
        if (FAILED(d3d->GetDeviceCaps(ordinal, kind.type, &device.Caps))) continue;
        device.Name = kind.name;
        // The same flag goes on every mode this device keeps.
        const bool hardwareTnL = (device.Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
        std::vector<D3DFORMAT> accepted;
        for (D3DFORMAT f : formats)
            if (SUCCEEDED(d3d->CheckDeviceType(ordinal, kind.type, f, f, FALSE))) accepted.push_back(f);
        for (const KD3DModeInfo& mode : adapter.Modes) {
            if (std::find(accepted.begin(), accepted.end(), mode.Format) == accepted.end()) continue;
            KD3DModeInfo kept = mode;
            kept.HardwareTnL = hardwareTnL ? 1 : 0;
            device.Modes.push_back(kept);
        }
        // `accepted` keeps the order of `formats`, so its front equals the desktop format only
        // when that format was accepted.
        device.Windowed = (!formats.empty() && !accepted.empty() && accepted.front() == formats.front()) ? 1 : 0;
        adapter.Devices.push_back(std::move(device));
    }
    adapters.push_back(std::move(adapter));
}

bool KD3DShell::CompareDisplayModes(const KD3DModeInfo& a, const KD3DModeInfo& b) {
    // Formats are compared as signed 32-bit values.
    if (a.Format != b.Format) return static_cast<int32_t>(a.Format) < static_cast<int32_t>(b.Format);
    if (a.Width != b.Width) return a.Width < b.Width;
    return a.Height < b.Height;
}

// Adapters are searched in ordinal order. `adapter` may be null, and it is written only when a
// device is found.
KD3DDeviceInfo* KD3DShell::FindDevice(KD3DAdapterInfo** adapter) {
    for (KD3DAdapterInfo& a : adapters) {
        for (KD3DDeviceInfo& d : a.Devices) {
            if (d.DeviceType != D3DDEVTYPE_HAL) continue;
            if (g_Windowed && !d.Windowed) continue;
            if (adapter) *adapter = &a;
            return &d;
        }
    }
    return nullptr;
}

KD3DModeInfo* KD3DShell::FindDisplayMode(KD3DDeviceInfo* device, int bits) {
    if (!device) return nullptr;
    for (KD3DModeInfo& mode : device->Modes) {
        // Only the exact screen size matches, with no nearest-size fallback.
        if (mode.Width != static_cast<UINT>(g_ScreenWidth) || mode.Height != static_cast<UINT>(g_ScreenHeight))
            continue;
        if (ModeFitsDepth(mode, bits, g_Windowed != 0, desktopMode.Format)) return &mode;
    }
    return nullptr;
}

// 100 becomes 128, and 0 or 1 become 8. 1024 stays 1024, while 1025 and -1 give 0.
int KD3DShell::RoundUpTextureSize(int n) {
    if (n < 0 || n > 1024) return 0;
    int size = 8;
    while (size < n) size <<= 1;
    return size;
}
