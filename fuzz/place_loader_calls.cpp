// A host that calls the scene place from the calls the region loader
// thread makes to it (FindRegionId, AttachRegion and the region-loaded
// callback) while its own thread loads, moves, frames, unloads, swaps the
// host and releases. From the loader thread the host makes place calls the
// input picks: the allowed ones are checked for what they give, the
// refused ones for the result of a refusal. The loader and pak preload
// threads run as they do for a host; ThreadSanitizer and AddressSanitizer
// see what the calls would race or free.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "MapGenerator.h"
#include "MapWriter.h"
#include "lumiva/IScenePlace.h"
#include "lumiva/IScenePlaceHost.h"
#include "place/RegionPack.h"
#include "place/SceneRegion.h"
#include "shell/KDrawShell.h"
#include "shell/ModuleExports.h"
#include "support/FuzzShell.h"
#include "support/FuzzTarget.h"
#include "support/HostileInput.h"

using namespace lumiva::fuzz;

namespace {

constexpr int32_t kMapId = 2;
constexpr const char* kFolder = "\\Maps\\fuzzloader";
constexpr int32_t kLeft = 10, kTop = 10;
constexpr int kMostHostCalls = 32;
constexpr size_t kMostLoaderCalls = 64;
constexpr float kSmallUiScale = 0.125f;

void Check(bool ok) {
    if (!ok) std::abort();
}

IScenePlace* Place() {
    static IScenePlace* place = [] {
        auto* made = static_cast<IScenePlace*>(CreateScenePlaceC());
        Check(made != nullptr);
        return made;
    }();
    return place;
}

// The generated map once; the map list at every input, since other
// targets write their own list (the calls target's map stays listed).
void WriteMap() {
    static const bool written = [] {
        GeneratedMapFields map;
        map.folder = kFolder;
        map.left = kLeft, map.top = kTop, map.width = 3, map.height = 3;
        map.tiles = 4, map.groundRecords = 2, map.objects = 6, map.lights = 1;
        map.pack = true;
        map.mapId = kMapId;
        return WriteGeneratedMap(ScratchRoot(), map);
    }();
    Check(written);
    Check(WriteDataText(ScratchRoot(), kMapListPath,
                        WriteMapList({{"List", 1, "fuzzcalls", std::nullopt}, {"List", kMapId, "fuzzloader", std::nullopt}})));
}

// The calls the loader thread's callbacks make, read from the input before
// the threads run. Lives for the process: a region-loaded callback may
// still be on its way when an input ends.
struct LoaderScript {
    std::mutex mutex;
    std::vector<uint8_t> ops;
    size_t next = 0;

    void Set(std::vector<uint8_t> script) {
        std::lock_guard lock(mutex);
        ops = std::move(script);
        next = 0;
    }
    bool Next(uint8_t* op) {
        std::lock_guard lock(mutex);
        if (next >= ops.size()) return false;
        *op = ops[next++];
        return true;
    }
};

LoaderScript& Script() {
    static LoaderScript* script = new LoaderScript;
    return *script;
}

void AllowedCall(uint8_t op, int32_t rx, int32_t ry) {
    IScenePlace* place = Place();
    switch (op % 7) {
        case 0: {
            const int32_t id = place->GetMapId();
            Check(id == kMapId || id == -1);
            break;
        }
        case 1: {
            int32_t x = 1, y = 1;
            place->GetRegionOrigin(rx, ry, &x, &y);
            Check(x == RegionOriginX(rx) && y == RegionOriginY(ry));
            break;
        }
        case 2: Check(place->GetMapExtraA() == 0 && place->GetMapExtraB() == 0); break;
        case 3: Check(place->IsPlaceReady() == 1 && place->GetShell() != nullptr); break;
        case 4: place->NoOp64(rx); break;
        case 5:
            if (KMemFile* file = place->OpenRegionData(rx + op / 7 % 3 - 1, ry + op / 21 % 3 - 1)) {
                std::vector<uint8_t> bytes(file->Size());
                Check(file->Seek(0, 0) == 0 && file->Read(bytes.data(), uint32_t(bytes.size())) == bytes.size());
            }
            break;
        default: break;  // the region-loaded callback is set again below
    }
}

void RefusedCall(uint8_t op, int32_t rx, int32_t ry) {
    IScenePlace* place = Place();
    const int32_t x = RegionOriginX(rx) + 40, y = RegionOriginY(ry) + 40;
    switch (op % 13) {
        case 0: Check(!place->LoadMap(kMapId, 0, 0)); break;
        case 1: place->UnloadMap(); break;
        case 2: place->UpdateFrame(); break;
        case 3: place->SetFocus(x, y, 0); break;
        case 4: Check(place->AddObject(6, 1, x, y, 0, 1) == nullptr); break;
        case 5: Check(place->GetObstacle(x, y) == 0 && !place->IsRegionClear(rx, ry)); break;
        case 6: place->Release(); break;
        case 7: place->SetHost(nullptr); break;
        case 8: {
            KSceneObject* none = nullptr;
            Check(place->UpdateObject(6, 1, x, y, 0, &none, 1, 0) == nullptr && none == nullptr);
            break;
        }
        case 9: {
            int32_t fx = 5, fy = 5, fz = 5;
            place->GetFocus(&fx, &fy, &fz);
            Check(fx == 5 && fy == 5 && fz == 5);
            break;
        }
        case 10: Check(!place->Init(nullptr)); break;
        case 11: place->ResetObjects(); break;
        default:
            place->Paint();
            place->SetWeather(1);
            break;
    }
}

void RegionLoaded(int32_t rx, int32_t ry);

// One scripted call from the loader thread.
void LoaderCall(int32_t rx, int32_t ry) {
    uint8_t op = 0;
    if (!Script().Next(&op)) return;
    if (op & 1) {
        AllowedCall(op >> 1, rx, ry);
        if ((op >> 1) % 7 == 6) Place()->SetRegionLoadedCallback(RegionLoaded);
    } else {
        RefusedCall(op >> 1, rx, ry);
    }
}

void RegionLoaded(int32_t rx, int32_t ry) { LoaderCall(rx, ry); }

class LoaderCallingHost final : public IScenePlaceHost {
public:
    explicit LoaderCallingHost(bool answersIds) : m_answersIds(answersIds) {}

    void Unused0() override {}
    bool IsPlayerObject(int32_t, int32_t) override { return false; }
    KModelProxy* GetLinkedModel(int32_t, int32_t) override { return nullptr; }
    int32_t FindRegionId(int32_t, uint32_t key) override {
        LoaderCall(int32_t(key & 0xFFFF), int32_t(key >> 16));
        return m_answersIds ? int32_t(key % 1000) : -1;
    }
    void AttachRegion(int32_t, int32_t, KSceneRegion* region) override {
        int32_t rx = 0, ry = 0;
        region->GetRegionIndices(&rx, &ry);
        LoaderCall(rx, ry);
    }
    void DetachRegion(int32_t, int32_t) override {}
    KModelProxy* FindObjectModel(int32_t, int32_t, int32_t) override { return nullptr; }
    void SetPerspective(int32_t) override {}
    void GetObjectLight(int32_t, int32_t, KHostObjectLight*) override {}
    void PaintObject(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void PaintMapIcons(KMapIconRecord*, int32_t) override {}
    int32_t QueryMiniMap(int32_t value) override { return value; }
    void PassMiniMapValue(int32_t) override {}
    void Unused13() override {}
    void NotifyModelMove(KModelProxy*) override {}
    void OnDeviceRestored() override {}

private:
    bool m_answersIds;
};

class Input : public HostileInput {
public:
    using HostileInput::HostileInput;
    int32_t X() { return (kLeft - 1) * 512 + int32_t(Value<uint16_t>() % 2560); }
    int32_t Y() { return (kTop - 1) * 1024 + int32_t(Value<uint16_t>() % 5120); }
};

// The host's own thread.
void HostCall(Input& in, LoaderCallingHost* hosts[2], int& current) {
    IScenePlace* place = Place();
    switch (in.Byte() % 9) {
        case 0: place->LoadMap(kMapId, 0, 0); break;
        case 1:
        case 2: place->SetFocus(in.X(), in.Y(), 0); break;
        case 3: place->UpdateFrame(); break;
        case 4: place->UnloadMap(); break;
        case 5:
            // The host it replaces is not called after SetHost returns.
            current ^= 1;
            place->SetHost(hosts[current]);
            break;
        case 6:
            if (KMemFile* file = place->OpenRegionData(kLeft + in.Byte() % 4, kTop + in.Byte() % 4))
                Check(file->Seek(0, 2) == file->Size());
            break;
        case 7: place->SetRegionLoadedCallback(in.Byte() & 1 ? RegionLoaded : nullptr); break;
        default:
            place->Release();
            place->Init(nullptr);
            break;
    }
}

}  // namespace

LUMIVA_FUZZ_SEEDS(place_loader_calls) {
    // Loader script length and ops (odd: allowed, even: refused), then the
    // host's calls: load, focus, frames, a host swap, a far move.
    Bytes calls = {24};
    for (uint8_t op = 0; op < 24; ++op) calls.push_back(uint8_t(op * 11 + 1));
    for (uint8_t step : {1, 0, 1, 0x10, 0x04, 0x20, 0x08, 3, 5, 3, 6, 1, 2, 0x90, 0x01, 0xA0, 0x02, 3, 7, 1, 3, 4})
        calls.push_back(step);
    Bytes refused = {13};
    for (uint8_t op = 0; op < 13; ++op) refused.push_back(uint8_t(op * 2));
    for (uint8_t step : {0, 0, 1, 0x10, 0x04, 0x20, 0x08, 3, 3, 8, 0, 1, 0x00, 0x40, 0x00, 0x40, 3})
        refused.push_back(step);
    return {{"allowed-and-refused", calls}, {"refused-and-release", refused}, {"empty", Bytes{}}};
}

LUMIVA_FUZZ_TARGET(place_loader_calls, data, size) {
    ShellScope scope;
    WriteMap();
    Input in(data, size);
    Script().Set(in.Bytes(std::min<size_t>(in.Byte(), kMostLoaderCalls)));
    const bool answersIds = !(in.Byte() & 0x80);
    LoaderCallingHost first(answersIds), second(answersIds);
    LoaderCallingHost* hosts[2] = {&first, &second};
    int current = 0;
    scope.Shell()->SetUiScale(kSmallUiScale);
    IScenePlace* place = Place();
    place->Init(nullptr);
    place->SetHost(hosts[current]);
    place->SetViewSize(64, 48);
    place->SetRegionLoadedCallback(RegionLoaded);
    for (int calls = 0; calls < kMostHostCalls && !in.Empty(); ++calls) HostCall(in, hosts, current);
    place->SetRegionLoadedCallback(nullptr);
    place->UnloadMap();
    // Returns once no loader call to either host runs: both may go.
    place->SetHost(nullptr);
}
