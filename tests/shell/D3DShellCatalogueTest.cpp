// The holder's catalogue on scripted adapters: which modes are kept, their
// order, which device is chosen and which mode fits.
#include <gtest/gtest.h>

#include "FakeDirect3D9.h"
#include "ShellTestSupport.h"
#include "shellcore/D3DShell.h"

namespace {

using shell_test::FakeAdapter;
using shell_test::FakeDirect3D9;
using shell_test::Mode;

// Scripts a fake Direct3D with one or two adapters, runs the shell holder's EnumerateAdapters on
// it, and checks the catalogue it builds. That catalogue holds each adapter's devices, HAL before
// REF, and each device's modes after they are filtered, merged and sorted. FindDevice and
// FindDisplayMode are then checked against it under both values of g_Windowed; FindDisplayMode
// also reads g_ScreenWidth and g_ScreenHeight. Each search walks only what enumeration stored, so
// every test enumerates first. ModeKey and Keys reduce mode records to width, height and format,
// so whole lists can be compared and printed on failure.
struct ModeKey {
    UINT width, height;
    D3DFORMAT format;
    bool operator==(const ModeKey&) const = default;
};

// Refresh rate and every other field are dropped, so records that differ only there compare equal.
std::vector<ModeKey> Keys(const std::vector<KD3DModeInfo>& modes) {
    std::vector<ModeKey> keys;
    for (const KD3DModeInfo& m : modes) keys.push_back({m.Width, m.Height, m.Format});
    return keys;
}

// Lets gtest print a ModeKey on failure, with the format shown as its numeric D3DFORMAT code.
std::ostream& operator<<(std::ostream& out, const ModeKey& k) {
    return out << k.width << "x" << k.height << "/" << k.format;
}

// Four modes in two sizes and two formats, given out of order so that the sort shows. Both devices
// accept both formats, so every mode survives. Only the HAL gets hardware transform and lighting.
FakeAdapter StandardAdapter() {
    FakeAdapter a;
    a.modes = {Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_R5G6B5),
               Mode(1024, 768, D3DFMT_R5G6B5)};
    a.hal.caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    a.hal.displayFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    a.ref.displayFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    return a;
}

class D3DShellCatalogue : public shell_test::ShellTest {
protected:
    void Enumerate() {
        // EnumerateAdapters takes over one reference and the holder's Release drops it. Without
        // this AddRef the fake's own reference would be released away, which is why the count
        // reads 2 after enumeration.
        fake.AddRef();  // the holder releases its reference
        g_D3DShell.d3d = &fake;
        ASSERT_TRUE(g_D3DShell.EnumerateAdapters());
        // Copies adapter 0's scripted desktop mode into the holder's desktopMode, so the later
        // mode searches see the scripted desktop.
        fake.GetAdapterDisplayMode(0, &g_D3DShell.desktopMode);
    }
    // The HAL is the first device whenever one is present, as DeviceTypesInOrder shows. at()
    // throws rather than reading past a missing adapter or device.
    KD3DDeviceInfo& Hal(size_t adapter = 0) { return g_D3DShell.adapters.at(adapter).Devices.at(0); }

    FakeDirect3D9 fake;
};

TEST_F(D3DShellCatalogue, ModesBelowSixFortyByFourEightyAreDropped) {
    FakeAdapter a = StandardAdapter();
    // 640x480 is the boundary and is kept. Modes one pixel short in either dimension are dropped,
    // so each dimension is tested on its own, and so is 320x200.
    a.modes = {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(639, 480, D3DFMT_X8R8G8B8), Mode(640, 479, D3DFMT_X8R8G8B8),
               Mode(320, 200, D3DFMT_X8R8G8B8)};
    fake.adapters = {a};
    Enumerate();
    EXPECT_EQ(Keys(Hal().Modes), (std::vector<ModeKey>{{640, 480, D3DFMT_X8R8G8B8}}));
}

TEST_F(D3DShellCatalogue, RefreshRatesCollapseIntoOneRecord) {
    FakeAdapter a = StandardAdapter();
    // The three refresh rates of one size and format become one record. The R5G6B5 mode of the
    // same size stays separate, because the format is part of the key.
    a.modes = {Mode(800, 600, D3DFMT_X8R8G8B8, 60), Mode(800, 600, D3DFMT_X8R8G8B8, 75),
               Mode(800, 600, D3DFMT_X8R8G8B8, 85), Mode(800, 600, D3DFMT_R5G6B5, 60)};
    fake.adapters = {a};
    Enumerate();
    EXPECT_EQ(Keys(Hal().Modes), (std::vector<ModeKey>{{800, 600, D3DFMT_X8R8G8B8}, {800, 600, D3DFMT_R5G6B5}}));
}

TEST_F(D3DShellCatalogue, DeviceModesAreSortedAndLimitedToAcceptedFormats) {
    FakeAdapter a = StandardAdapter();
    a.modes.push_back(Mode(640, 480, D3DFMT_A8R8G8B8));
    // The HAL now accepts only X8R8G8B8 and A8R8G8B8, so its R5G6B5 modes go. The new A8R8G8B8
    // mode is kept for the HAL and dropped for REF, whose formats lack it.
    a.hal.displayFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};
    fake.adapters = {a};
    Enumerate();
    EXPECT_EQ(
        Keys(Hal().Modes),
        (std::vector<ModeKey>{{640, 480, D3DFMT_A8R8G8B8}, {800, 600, D3DFMT_X8R8G8B8}, {1024, 768, D3DFMT_X8R8G8B8}}));
    const KD3DDeviceInfo& ref = g_D3DShell.adapters[0].Devices.at(1);
    // The REF list shows the ordering: both X8R8G8B8 modes come before both R5G6B5 ones. Modes are
    // therefore grouped by format before size, not sorted by size alone.
    EXPECT_EQ(Keys(ref.Modes), (std::vector<ModeKey>{{800, 600, D3DFMT_X8R8G8B8},
                                                     {1024, 768, D3DFMT_X8R8G8B8},
                                                     {800, 600, D3DFMT_R5G6B5},
                                                     {1024, 768, D3DFMT_R5G6B5}}));
}

TEST_F(D3DShellCatalogue, DeviceTypesInOrderWithNamesCapsAndTnL) {
    FakeAdapter a = StandardAdapter();
    a.hal.caps.MaxTextureWidth = 2048;
    a.ref.caps.MaxTextureWidth = 4096;
    fake.adapters = {a};
    Enumerate();
    const auto& devices = g_D3DShell.adapters[0].Devices;
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].DeviceType, D3DDEVTYPE_HAL);
    EXPECT_STREQ(devices[0].Name, "HAL");
    EXPECT_EQ(devices[0].Caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(devices[1].DeviceType, D3DDEVTYPE_REF);
    EXPECT_STREQ(devices[1].Name, "REF");
    EXPECT_EQ(devices[1].Caps.MaxTextureWidth, 4096u);
    // HardwareTnL follows the device's caps. StandardAdapter sets D3DDEVCAPS_HWTRANSFORMANDLIGHT
    // on the HAL only.
    for (const KD3DModeInfo& m : devices[0].Modes) EXPECT_EQ(m.HardwareTnL, 1);
    for (const KD3DModeInfo& m : devices[1].Modes) EXPECT_EQ(m.HardwareTnL, 0);
    // The adapter identifier is stored too, here with the fake's default description.
    EXPECT_STREQ(g_D3DShell.adapters[0].Identifier.Description, "Test Adapter");
}

TEST_F(D3DShellCatalogue, NoAdaptersMeansFailure) {
    fake.AddRef();
    g_D3DShell.d3d = &fake;
    // An empty adapter list is a failure, not an empty catalogue.
    EXPECT_FALSE(g_D3DShell.EnumerateAdapters());
    // With no Direct3D object at all enumeration fails as well. The test gives back its own
    // AddRef, since the holder no longer points at the fake.
    g_D3DShell.d3d = nullptr;
    fake.Release();
    EXPECT_FALSE(g_D3DShell.EnumerateAdapters());
}

TEST_F(D3DShellCatalogue, ReleaseEmptiesTheCatalogueAndDropsTheReference) {
    fake.adapters = {StandardAdapter()};
    Enumerate();
    // One reference is the fixture's fake itself and one is the holder's. Release drops exactly
    // the holder's one, clears the pointer and empties the adapters.
    EXPECT_EQ(fake.references, 2u);
    g_D3DShell.Release();
    EXPECT_EQ(fake.references, 1u);
    EXPECT_EQ(g_D3DShell.d3d, nullptr);
    EXPECT_TRUE(g_D3DShell.adapters.empty());
}

TEST_F(D3DShellCatalogue, HalThatRejectsTheDesktopFormatFitsOnlyFullScreen) {
    FakeAdapter a = StandardAdapter();
    // The HAL accepts only R5G6B5, which is not the scripted desktop format, so it is marked as
    // not windowed.
    a.hal.displayFormats = {D3DFMT_R5G6B5};
    fake.adapters = {a};
    Enumerate();
    EXPECT_EQ(Hal().Windowed, 0u);
    KD3DAdapterInfo* adapter = nullptr;
    g_Windowed = 1;
    // The windowed search needs a HAL with Windowed set. With none it returns null and leaves the
    // out adapter untouched.
    EXPECT_EQ(g_D3DShell.FindDevice(&adapter), nullptr);
    EXPECT_EQ(adapter, nullptr);
    g_Windowed = 0;
    // Full screen ignores the Windowed mark and takes the same HAL, reporting adapter 0.
    EXPECT_EQ(g_D3DShell.FindDevice(&adapter), &Hal());
    EXPECT_EQ(adapter, &g_D3DShell.adapters[0]);
}

TEST_F(D3DShellCatalogue, ReferenceDevicesAreNeverChosen) {
    FakeAdapter a = StandardAdapter();
    // Without a HAL, REF is the only device and is windowed-capable. FindDevice still returns null
    // in both modes, so only HAL devices are candidates.
    a.hal.present = false;
    fake.adapters = {a};
    Enumerate();
    const auto& devices = g_D3DShell.adapters[0].Devices;
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(devices[0].Windowed, 1u);
    for (int windowed : {1, 0}) {
        g_Windowed = windowed;
        KD3DAdapterInfo* adapter = nullptr;
        EXPECT_EQ(g_D3DShell.FindDevice(&adapter), nullptr) << windowed;
    }
}

TEST_F(D3DShellCatalogue, FullScreenTakesAnyHalEvenWithoutWindowedSupport) {
    FakeAdapter a = StandardAdapter();
    // With no accepted display formats the HAL keeps no modes and is not windowed.
    a.hal.displayFormats.clear();
    fake.adapters = {a};
    Enumerate();
    g_Windowed = 0;
    KD3DAdapterInfo* adapter = nullptr;
    EXPECT_EQ(g_D3DShell.FindDevice(&adapter), &Hal());
    // It has no modes, so the mode search is what fails.
    EXPECT_EQ(g_D3DShell.FindDisplayMode(&Hal(), 32), nullptr);
}

TEST_F(D3DShellCatalogue, FirstFittingAdapterWins) {
    FakeAdapter first = StandardAdapter();
    // The first adapter cannot window, so the windowed search moves on to the second one, which
    // has ordinal 1.
    first.hal.displayFormats = {D3DFMT_R5G6B5};
    FakeAdapter second = StandardAdapter();
    second.description = "Second";
    fake.adapters = {first, second};
    Enumerate();
    KD3DAdapterInfo* adapter = nullptr;
    g_Windowed = 1;
    EXPECT_EQ(g_D3DShell.FindDevice(&adapter), &Hal(1));
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->Ordinal, 1u);
    EXPECT_STREQ(adapter->Identifier.Description, "Second");
}

TEST_F(D3DShellCatalogue, DisplayModeByScreenSizeAndDepth) {
    fake.adapters = {StandardAdapter()};
    Enumerate();
    // In full screen the mode is matched on g_ScreenWidth and g_ScreenHeight, and the format is
    // chosen from the requested depth.
    g_Windowed = 0;
    // A depth of 16 picks R5G6B5, while 24, 32 and even 8 pick X8R8G8B8. 640x480 is not among
    // StandardAdapter's modes, so it is not found rather than swapped for a nearby size.
    const struct {
        int width, height, bits;
        bool found;
        D3DFORMAT format;
    } cases[] = {
        {800, 600, 32, true, D3DFMT_X8R8G8B8}, {800, 600, 24, true, D3DFMT_X8R8G8B8},
        {800, 600, 16, true, D3DFMT_R5G6B5},   {1024, 768, 16, true, D3DFMT_R5G6B5},
        {1024, 768, 8, true, D3DFMT_X8R8G8B8}, {640, 480, 32, false, D3DFMT_UNKNOWN},
    };
    for (const auto& c : cases) {
        g_ScreenWidth = c.width;
        g_ScreenHeight = c.height;
        const KD3DModeInfo* mode = g_D3DShell.FindDisplayMode(&Hal(), c.bits);
        ASSERT_EQ(mode != nullptr, c.found) << c.width << "x" << c.height << "@" << c.bits;
        if (!mode) continue;
        EXPECT_EQ(mode->Format, c.format) << c.width << "x" << c.height << "@" << c.bits;
        EXPECT_EQ(mode->Width, static_cast<UINT>(c.width));
    }
    // A null device yields null.
    EXPECT_EQ(g_D3DShell.FindDisplayMode(nullptr, 32), nullptr);
}

TEST_F(D3DShellCatalogue, WindowedOnASixteenBitDesktopTakesTheDesktopFormat) {
    FakeAdapter a = StandardAdapter();
    // With an R5G6B5 desktop, a windowed search gets R5G6B5 for every requested depth, even 32.
    a.desktop = Mode(1024, 768, D3DFMT_R5G6B5);
    fake.adapters = {a};
    Enumerate();
    g_Windowed = 1;
    for (int bits : {16, 24, 32}) {
        const KD3DModeInfo* mode = g_D3DShell.FindDisplayMode(&Hal(), bits);
        ASSERT_NE(mode, nullptr) << bits;
        EXPECT_EQ(mode->Format, D3DFMT_R5G6B5) << bits;
    }
}

TEST_F(D3DShellCatalogue, WindowedIsCapableOnlyWithTheCurrentFormat) {
    FakeAdapter a = StandardAdapter();
    a.desktop = Mode(1024, 768, D3DFMT_R5G6B5);
    // Windowed capability is judged per device against the desktop format. The HAL, limited to
    // X8R8G8B8, loses it, while REF, which accepts R5G6B5, keeps it.
    a.hal.displayFormats = {D3DFMT_X8R8G8B8};
    fake.adapters = {a};
    Enumerate();
    EXPECT_EQ(Hal().Windowed, 0u);
    EXPECT_EQ(g_D3DShell.adapters[0].Devices[1].Windowed, 1u);
}

}  // namespace
