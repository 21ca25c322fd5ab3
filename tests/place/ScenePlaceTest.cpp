// The scene place's interface and life cycle: slot order, the export, Init
// and Release with the loader thread, and the operations the place answers
// itself or hands to its mini-map and weather.
#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__; this
// macro lets one test below cover both.
#define LUMIVA_HAS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LUMIVA_HAS_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>

#include <cstring>
#include <limits>
#include <iterator>
#include <string>

#include "ScenePlaceFixture.h"
#include "lumiva/basrel/KIniFile.h"
#include "place/PakPreload.h"
#include "place/PlaceClocks.h"
#include "place/RegionLoaderHooks.h"
#include "place/ScenePlaceHost.h"
#include "place/Weather.h"
#include "scene/K3DSceneNode.h"
#include "shell/ModuleExports.h"
#include "shellcore/ShellGlobals.h"
#include "support/QuietPlaceHost.h"
#include "support/VirtualSlot.h"
#include "win32/Control.h"

namespace place_test {
namespace {

using test_support::SlotOf;

// SlotOf gives an operation's virtual-table index. Entry i of this list must sit in slot i + 2, so
// every operation keeps its place; the last three entries are KScenePlace's own.
TEST(ScenePlaceSlots, OperationsFollowTheDestructorInOrder) {
    // The destructor takes the first two entries of the table.
    const long slots[] = {
        SlotOf(&IScenePlace::GetShell),           SlotOf(&IScenePlace::Init),
        SlotOf(&IScenePlace::Release),            SlotOf(&IScenePlace::LoadMapFromFolder),
        SlotOf(&IScenePlace::LoadMap),            SlotOf(&IScenePlace::UnloadMap),
        SlotOf(&IScenePlace::Paint),              SlotOf(&IScenePlace::PaintGround),
        SlotOf(&IScenePlace::PaintObjects),       SlotOf(&IScenePlace::SetFocus),
        SlotOf(&IScenePlace::GetFocus),           SlotOf(&IScenePlace::PassToHostMiniMap),
        SlotOf(&IScenePlace::AddObject),          SlotOf(&IScenePlace::UpdateObject),
        SlotOf(&IScenePlace::RemoveObject),       SlotOf(&IScenePlace::UpdateFrame),
        SlotOf(&IScenePlace::SetViewSize),        SlotOf(&IScenePlace::ScaleToWorldY),
        SlotOf(&IScenePlace::ScreenToWorld),      SlotOf(&IScenePlace::GetRegionOrigin),
        SlotOf(&IScenePlace::GetObstacle),        SlotOf(&IScenePlace::GetCell),
        SlotOf(&IScenePlace::GetCellExtra),       SlotOf(&IScenePlace::GetObstacleEx),
        SlotOf(&IScenePlace::IsRegionClear),      SlotOf(&IScenePlace::SetCellObstacle),
        SlotOf(&IScenePlace::ClearCell),          SlotOf(&IScenePlace::GetOriginalCell),
        SlotOf(&IScenePlace::RestoreRegionCells), SlotOf(&IScenePlace::UnregisterActiveRegions),
        SlotOf(&IScenePlace::ResetObjects),       SlotOf(&IScenePlace::InvalidateGround),
        SlotOf(&IScenePlace::SetRegionLoadedCallback), SlotOf(&IScenePlace::SelectRegionObject),
        SlotOf(&IScenePlace::ClearRegionObjectSelection), SlotOf(&IScenePlace::GetMapInfo),
        SlotOf(&IScenePlace::SetAmbientColor),    SlotOf(&IScenePlace::SetTimeOfDay),
        SlotOf(&IScenePlace::SetDayLightColor),   SlotOf(&IScenePlace::EnableObjectLights),
        SlotOf(&IScenePlace::EnableLightGrid),    SlotOf(&IScenePlace::SetWeather),
        SlotOf(&IScenePlace::GetMiniMapView),     SlotOf(&IScenePlace::GetMapDesc),
        SlotOf(&IScenePlace::GetMiniMapBounds),   SlotOf(&IScenePlace::ShowMiniMap),
        SlotOf(&IScenePlace::SetFocusOffset),     SlotOf(&IScenePlace::PaintMiniMap),
        SlotOf(&IScenePlace::FreezeFocus),        SlotOf(&IScenePlace::EnableWeather),
        SlotOf(&IScenePlace::LoadMapPicture),     SlotOf(&IScenePlace::LoadCurrentMapPicture),
        SlotOf(&IScenePlace::GetMapId),           SlotOf(&IScenePlace::GetMapExtraA),
        SlotOf(&IScenePlace::GetMapExtraB),       SlotOf(&IScenePlace::SetMiniMapCentre),
        SlotOf(&IScenePlace::IsShowingOtherMap),  SlotOf(&IScenePlace::GetModelLight),
        SlotOf(&IScenePlace::CommitViewCenter),   SlotOf(&IScenePlace::QueryHostMiniMap),
        SlotOf(&IScenePlace::SetPlaceState),      SlotOf(&IScenePlace::RestartPlaceStateTime),
        SlotOf(&IScenePlace::GetPlaceState),      SlotOf(&IScenePlace::NoOp64),
        SlotOf(&IScenePlace::SetWeatherClock),    SlotOf(&IScenePlace::SetObjectPaintPoint),
        SlotOf(&IScenePlace::SetHost),            SlotOf(&IScenePlace::CreateModel),
        SlotOf(&IScenePlace::ReleaseModel),       SlotOf(&IScenePlace::CreateEffectNode),
        SlotOf(&IScenePlace::ReleaseEffectNode),  SlotOf(&IScenePlace::IsPlaceReady),
        SlotOf(&IScenePlace::RegisterModel),      SlotOf(&IScenePlace::UnregisterModel),
        SlotOf(&IScenePlace::SetPlaceWord),       SlotOf(&IScenePlace::GetPlaceWord),
        SlotOf(&IScenePlace::GetObjectModel),     SlotOf(&IScenePlace::GetMiniMapOrigin),
        SlotOf(&IScenePlace::OpenRegionData),     SlotOf(&IScenePlace::ShowMapPicture),
        SlotOf(&KScenePlace::RegisterNode),       SlotOf(&KScenePlace::UnregisterNode),
        SlotOf(&KScenePlace::EraseNode),
    };
    // Adding or removing an entry without changing the count stops the build.
    static_assert(std::size(slots) == 83);
    // Failures name the operation counted from 1, not its slot.
    for (long i = 0; i < long(std::size(slots)); ++i) EXPECT_EQ(slots[i], i + 2) << "operation " << i + 1;
}

// Notes the model questions it is asked.
class ModelHost final : public test_support::QuietPlaceHost {
public:
    // calls counts questions; kind, id and three keep the last question's arguments.
    int calls = 0;
    int32_t kind = 0, id = 0, three = 0;
    KModelProxy* FindObjectModel(int32_t k, int32_t i, int32_t t) override {
        ++calls;
        kind = k;
        id = i;
        three = t;
        // A fixed non-null value that the test only compares with null.
        return reinterpret_cast<KModelProxy*>(uintptr_t(0x1000));
    }
};

using ScenePlaceThreadTest = ScenePlaceTest;

// The host below never releases the shell: what it holds at exit is the
// host's leak, not the module's.
void KeepLeaksOfAnUnreleasedShell() {
#if defined(__SANITIZE_ADDRESS__) || defined(LUMIVA_HAS_ASAN)
    // Present only in sanitizer builds; elsewhere the function does nothing.
    __lsan_disable();
#endif
}

// The export returns null while no draw shell exists. Once one does, every call gives the same
// place, and GetShell gives that shell.
TEST_F(ScenePlaceThreadTest, TheExportGivesThePlaceOnceTheShellExists) {
    KDrawShell* shell = g_pDrawShell;
    g_pDrawShell = nullptr;
    EXPECT_EQ(CreateScenePlaceC(), nullptr);
    // The shell is put back before the next calls, so the fixture still owns a valid global.
    g_pDrawShell = shell;
    void* first = CreateScenePlaceC();
    EXPECT_EQ(first, static_cast<IScenePlace*>(&Place()));
    EXPECT_EQ(CreateScenePlaceC(), first);
    EXPECT_EQ(static_cast<IScenePlace*>(first)->GetShell(), static_cast<IKDrawShell*>(shell));
}

// Release before Init undoes nothing. Init starts one loader thread, and a second Init keeps the
// same handle. Release ends the thread and clears both the handle and the inited state, after
// which Init can start a new loader.
TEST_F(ScenePlaceThreadTest, InitStartsOneLoaderAndReleaseEndsIt) {
    Place().Release();  // not inited: nothing to undo
    EXPECT_FALSE(Place().IsInited());
    ASSERT_TRUE(Place().Init(nullptr));
    const HANDLE thread = Place().LoaderThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(Place().Init(nullptr));
    EXPECT_EQ(Place().LoaderThread(), thread);
    // The loader sleeps in its one-second wait; Release wakes and ends it.
    Place().Release();
    EXPECT_FALSE(Place().IsInited());
    EXPECT_EQ(Place().LoaderThread(), nullptr);
    ASSERT_TRUE(Place().Init(nullptr));  // and a new life after it
    EXPECT_NE(Place().LoaderThread(), nullptr);
}

// A host that never calls Release: at module unload the loader and the pak
// preload thread are stopped before the objects they use are destroyed.
TEST_F(ScenePlaceThreadTest, ThreadsLeftRunningStopAtModuleUnload) {
    // The threadsafe style re-runs the test binary for the child instead of forking a process that
    // already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteEastMap();
    // The child loads a map, moves the focus so the loader has work, then calls std::exit so
    // static teardown runs. Passing needs exit code 0 and the hook's line on stderr. A failed load
    // uses _Exit(3), which skips teardown and fails the check.
    EXPECT_EXIT(
        {
            SetPakPreloadHook([](PakPreloadStep step, const char*) {
                // Printed only when the preload thread reaches its Stopping step during unload.
                if (step == PakPreloadStep::Stopping) std::fputs("preload thread stopped\n", stderr);
            });
            HoldRegionLoader(false);
            if (!InitAndLoad()) std::_Exit(3);
            Place().SetFocus(600, 1100, 0);  // the loader reads while the module unloads
            KeepLeaksOfAnUnreleasedShell();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "preload thread stopped");
}

// A 200-character TrapImage is cut to fit fileName with room for its terminator. Init gives the
// trap alpha 155 and image type 0.
TEST_F(ScenePlaceThreadTest, TheTrapImageIsCutToItsRecord) {
    const std::string longName(200, 't');
    WriteDataFile("trap.ini", "[Main]\nTrapImage=" + longName + "\n");
    KIniFile ini;
    ASSERT_TRUE(ini.Load("\\trap.ini"));
    ASSERT_TRUE(Place().Init(&ini));
    const KPrimPicture& trap = Place().TrapPicture();
    EXPECT_EQ(std::string(trap.fileName), longName.substr(0, sizeof trap.fileName - 1));
    EXPECT_EQ(trap.alpha, 155);
    EXPECT_EQ(trap.imageType, 0);
}

// SetHost also makes the object the scene place host. Ids of 0 or below give null without asking
// it. A positive id is passed on with its kind and 3 as the third argument.
TEST_F(ScenePlaceTest, ObjectModelsComeFromTheHostForPositiveIds) {
    ModelHost host;
    Place().SetHost(&host);
    EXPECT_EQ(ScenePlaceHost(), &host);
    EXPECT_EQ(Place().GetObjectModel(2, 0), nullptr);
    EXPECT_EQ(Place().GetObjectModel(2, -5), nullptr);
    EXPECT_EQ(host.calls, 0);
    EXPECT_NE(Place().GetObjectModel(2, 9), nullptr);
    EXPECT_EQ(host.calls, 1);
    EXPECT_EQ(host.kind, 2);
    EXPECT_EQ(host.id, 9);
    EXPECT_EQ(host.three, 3);
}

// Without a map the id is -1, both extras are 0 and the place reports ready. The region origin is
// 512 per x and 1024 per y, so (3, 5) gives (1536, 5120).
TEST_F(ScenePlaceTest, SmallSlotsAnswerThemselves) {
    EXPECT_EQ(Place().GetMapId(), -1);
    EXPECT_EQ(Place().GetMapExtraA(), 0);
    EXPECT_EQ(Place().GetMapExtraB(), 0);
    EXPECT_EQ(Place().IsPlaceReady(), 1);
    Place().SetPlaceWord(42);
    EXPECT_EQ(Place().GetPlaceWord(), 42);
    int32_t x = 1, y = 1;
    Place().GetRegionOrigin(3, 5, &x, &y);
    EXPECT_EQ(x, 3 * 512);
    EXPECT_EQ(y, 5 * 1024);
    EXPECT_EQ(Place().SetWeatherClock(777), 777u);

    lumiva::win32::AdvanceClock(500);
    // Each clock advance is followed by RefreshPlaceClock so PlaceClock sees the manual clock.
    RefreshPlaceClock();
    Place().SetPlaceState(6);
    const uint32_t start = PlaceClock();
    lumiva::win32::AdvanceClock(250);
    RefreshPlaceClock();
    uint32_t seen = 0;
    // GetPlaceState returns the state and the clock from when it was set, not the current clock.
    EXPECT_EQ(Place().GetPlaceState(&seen), 6);
    EXPECT_EQ(seen, start);
    // Re-stamps the state's start with the current clock, 250 later.
    Place().RestartPlaceStateTime();
    EXPECT_EQ(Place().GetPlaceState(&seen), 6);
    EXPECT_EQ(seen, start + 250);
}

TEST_F(ScenePlaceTest, MapDescIsEmptyWithoutAMap) {
    // A null desc returns false. Otherwise every field is written, which the 0x5A fill below
    // shows.
    EXPECT_FALSE(Place().GetMapDesc(nullptr));
    KMapDesc desc;
    std::memset(&desc, 0x5A, sizeof desc);
    ASSERT_TRUE(Place().GetMapDesc(&desc));
    EXPECT_EQ(desc.mapId, -1);
    EXPECT_EQ(desc.extraA, 0);
    EXPECT_EQ(desc.folder[0], 0);
    EXPECT_EQ(desc.name[0], 0);
    // Outside the active window every position is blocked.
    EXPECT_EQ(Place().GetObstacle(100, 100), 1u);
    EXPECT_EQ(Place().GetCellExtra(100, 100), 0u);
}

// 255 has nothing to stop, and 300 has no section so its weather is not kept. A second
// SetWeather(3) keeps the running weather. Turning weather off asks that weather to stop and
// clears the switch.
TEST_F(ScenePlaceTest, WeatherStartsStopsAndFollowsItsSwitch) {
    WeatherSection rain;
    rain.id = 3;
    WriteDataFile("settings/Weather/Weather.ini", WriteWeatherIni({rain}));
    Place().SetWeather(255);  // nothing to stop
    EXPECT_EQ(Place().CurrentWeather(), nullptr);
    Place().SetWeather(300);  // not loadable: made and dropped again
    EXPECT_EQ(Place().CurrentWeather(), nullptr);
    Place().SetWeather(3);
    KWeather* weather = Place().CurrentWeather();
    ASSERT_NE(weather, nullptr);
    Place().SetWeather(3);  // one weather at a time
    EXPECT_EQ(Place().CurrentWeather(), weather);
    EXPECT_FALSE(weather->IsStopping());
    Place().EnableWeather(false);  // asks the current weather to stop
    EXPECT_TRUE(weather->IsStopping());
    EXPECT_FALSE(Place().WeatherEnabled());
}

// While weather is switched off, SetWeather starts nothing; after switching it back on, the same
// id starts.
TEST_F(ScenePlaceTest, DisabledWeatherStartsNothing) {
    WeatherSection rain;
    rain.id = 3;
    WriteDataFile("settings/Weather/Weather.ini", WriteWeatherIni({rain}));
    Place().EnableWeather(false);
    Place().SetWeather(3);
    EXPECT_EQ(Place().CurrentWeather(), nullptr);
    Place().EnableWeather(true);
    Place().SetWeather(3);
    EXPECT_NE(Place().CurrentWeather(), nullptr);
}

TEST_F(ScenePlaceTest, DayLightColoursAndTimeOfDay) {
    const KDayLightTable defaults;
    // Index -1 sets entries 0 to 6 and leaves entry 7 at its default.
    Place().SetDayLightColor(-1, 1, 2, 3);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Place().DayLight().entries[i].b, 3) << i;
    EXPECT_EQ(Place().DayLight().entries[7].r, defaults.entries[7].r);
    Place().SetDayLightColor(7, 0x12, 0x34, 0x56);
    // Entry 7 is the ambient, packed as 0xFF with red, green and blue.
    EXPECT_EQ(Place().AmbientFromDayLight(), 0xFF123456u);
    Place().SetDayLightColor(8, 9, 9, 9);  // not an entry
    EXPECT_EQ(Place().AmbientFromDayLight(), 0xFF123456u);
    // 150000 is read as 1500 minutes; past the day's 1440, it wraps to 60.
    Place().SetTimeOfDay(150000);  // 1500 minutes: past a day
    EXPECT_EQ(Place().TimeOfDay(), 60);
}

}  // namespace
}  // namespace place_test

namespace place_test {
namespace {

// A node registered twice is held once. Unregistering an absent node or registering a null model
// changes nothing. Release empties the list.
TEST_F(ScenePlaceThreadTest, NodesRegisterOnceAndGoWithRelease) {
    ASSERT_TRUE(Place().Init(nullptr));
    K3DSceneNode a(10, 20, 0, 0), b(30, 40, 0, 0);
    Place().RegisterNode(&a);
    Place().RegisterNode(&a);
    Place().RegisterNode(&b);
    EXPECT_EQ(Place().RegisteredNodes().size(), 2u);
    Place().UnregisterNode(&a);
    Place().UnregisterNode(&a);  // not in the list any more
    ASSERT_EQ(Place().RegisteredNodes().size(), 1u);
    EXPECT_EQ(Place().RegisteredNodes().front(), &b);
    Place().RegisterModel(nullptr);
    EXPECT_EQ(Place().RegisteredNodes().size(), 1u);
    Place().Release();
    EXPECT_TRUE(Place().RegisteredNodes().empty());
}

// A node's position is the host's float: it is checked before it becomes
// a place position. Far away makes no object; not a number counts as 0.
TEST_F(ScenePlaceThreadTest, NodesAnywhereRegisterWithoutFault) {
    ASSERT_TRUE(Place().Init(nullptr));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // far lies past any place position and makes no tree object; lost has NaN coordinates, is read
    // as 0 and makes one.
    K3DSceneNode far(1e30f, -1e30f, inf, 0), lost(nan, nan, nan, 0);
    Place().RegisterNode(&far);
    Place().RegisterNode(&lost);
    EXPECT_EQ(Place().RegisteredNodes().size(), 2u);
    int items = 0;
    // The counter reaches the capture-free callback through the void pointer.
    Place().ObjectTree().WalkItems(&items, [](void* count, KScenePoint*) { ++*static_cast<int*>(count); });
    EXPECT_EQ(items, 1);
}

// With no map picture the call returns false but still fills the view: units 16 by 32, the set
// offsets and an ordered rectangle. A null view returns false.
TEST_F(ScenePlaceTest, TheMiniMapViewFollowsTheFrozenFocus) {
    Place().SetFocusOffset(5, 6);
    KMiniMapView view{};
    EXPECT_FALSE(Place().GetMiniMapView(&view));  // no picture
    EXPECT_EQ(view.unitsX, 16);
    EXPECT_EQ(view.unitsY, 32);
    EXPECT_EQ(view.offsetX, 5);
    EXPECT_EQ(view.offsetY, 6);
    EXPECT_LE(view.rect[0], view.rect[2]);
    EXPECT_LE(view.rect[1], view.rect[3]);
    EXPECT_FALSE(Place().GetMiniMapView(nullptr));
}

// While frozen, an offset that carries the focus across the int range
// comes back as the offset given.
TEST_F(ScenePlaceTest, TheFrozenOffsetComesBackAcrossTheIntRange) {
    WriteEastMap();
    ASSERT_TRUE(InitAndLoad());
    // low + (-754) would be INT32_MIN - 1, one below the int range.
    const int32_t low = std::numeric_limits<int32_t>::min() + 753;
    Place().SetFocus(low, low, 0);
    Place().FreezeFocus(true);
    Place().SetFocusOffset(-754, -754);
    KMiniMapView view{};
    Place().GetMiniMapView(&view);
    EXPECT_EQ(view.focusX, low);
    EXPECT_EQ(view.offsetX, -754);
    EXPECT_EQ(view.offsetY, -754);
}

}  // namespace
}  // namespace place_test

namespace place_test {
namespace {

// A frame takes the ambient from day light entry 7. A weather that is still running lasts through
// a frame. After SetWeather(255), frames run until the weather is gone, capped at 500 so a weather
// that never ends cannot hang the test.
TEST_F(ScenePlaceTest, FramesSetTheAmbientAndEndFinishedWeather) {
    Place().SetDayLightColor(7, 0x10, 0x20, 0x30);
    Place().UpdateFrame();
    EXPECT_EQ(Place().AmbientColour(), 0xFF102030u);
    WeatherSection rain;
    rain.id = 3;
    WriteDataFile("settings/Weather/Weather.ini", WriteWeatherIni({rain}));
    Place().SetWeather(3);
    ASSERT_NE(Place().CurrentWeather(), nullptr);
    Place().UpdateFrame();
    EXPECT_NE(Place().CurrentWeather(), nullptr);
    Place().SetWeather(255);
    int frames = 0;
    while (Place().CurrentWeather() && frames < 500) {
        Place().UpdateFrame();
        ++frames;
    }
    EXPECT_EQ(Place().CurrentWeather(), nullptr);
    EXPECT_GE(frames, 2);  // finishes in one frame, goes in the next
}

}  // namespace
}  // namespace place_test
