// Loading a map: the map list resolves an id to a folder under "\Maps",
// the folder's ".wor" settings give the lights and switches, and the place
// gets its region pool, ground and scene pictures ready for the regions to
// stream in.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lumiva/basrel/DebugLog.h"
#include "lumiva/basrel/KIniFile.h"
#include "place/PakPreload.h"
#include "place/RegionPack.h"
#include "place/RegionPrescan.h"
#include "place/ScenePlace.h"
#include "shellcore/ShellGlobals.h"
#include "shellcore/ShellServices.h"

namespace {

constexpr const char* kMapsRoot = "\\Maps";
constexpr size_t kMapListValueSize = 128;

// Modes 0, 1 and 2 pick the section of MapList.ini; any other mode gets null, which LoadMapList
// treats as a failure.
const char* MapListSection(int32_t mode) {
    switch (mode) {
        case 0: return "List";
        case 1: return "MissionMapList";
        case 2: return "PrivateMapList";
        default: return nullptr;
    }
}

bool LoadWor(KIniFile& ini, const char* folder) {
    char path[MAX_PATH];
    // snprintf returns the length it wanted, so a result at or past the buffer size means the path
    // was cut, and a cut path is not loaded.
    if (std::snprintf(path, sizeof path, "%s.wor", folder) >= int(sizeof path)) return false;
    return ini.Load(path) != 0;
}

// A [LIGHT] value as (A, R, G, B); the default when the key is missing.
struct LightValue {
    int a, r, g, b;
};

// The rect is pre-filled with the fallback, and its four fields carry the value in order: left is
// A, top is R, right is G, bottom is B.
LightValue ReadLight(const KIniFile& wor, const char* key, LightValue fallback) {
    RECT rect{fallback.a, fallback.r, fallback.g, fallback.b};
    wor.GetRect("LIGHT", key, &rect);
    return {int(rect.left), int(rect.top), int(rect.right), int(rect.bottom)};
}

constexpr LightValue kDefaultSceneLight{255, 10, 15, 35};
constexpr LightValue kDefaultPlayerLight{255, 255, 255, 255};
constexpr LightValue kDefaultInDoor{255, 64, 64, 64};
struct DayLightKey {
    const char* key;
    LightValue fallback;
};
// Entry i gives the key and fallback for day-light slot i in ReadLightSettings.
constexpr DayLightKey kDayLightKeys[KDayLightTable::kDayColours] = {
    {"MidLight", {255, 10, 15, 35}}, {"Dawn", {255, 22, 28, 55}}, {"Morning", {255, 55, 49, 57}},
    {"Forenoon", {255, 68, 64, 60}}, {"Noon", {255, 93, 88, 85}}, {"Dusk", {255, 100, 74, 35}},
    {"Evening", {255, 35, 47, 60}},
};

// CreateGroundPictures halves the UI scale until it is no longer above the smallest value and
// gives up there; a scale above the largest is never used as it stands.
constexpr float kSmallestUiScale = 0.125f;
constexpr float kLargestUiScale = 16.0f;
constexpr int kGroundPictureSide = 512;

}  // namespace

// The key is mapId in mode 0 and subId otherwise. Example: value "Town\Inn" with no "_name" key
// gives name "Inn" and, if "\Maps\Town\Inn.wor" loads, folder "\Maps\Town\Inn". The name is
// written before the folder checks, so a failing call can still set it while the folder stays
// empty.
bool KScenePlace::LoadMapList(int32_t mapId, char* name, size_t nameSize, char* folder, size_t folderSize,
                              int32_t mode, int32_t subId) {
    if (folderSize) folder[0] = 0;
    const char* section = MapListSection(mode);
    if (!section) return false;
    KIniFile list;
    if (!list.Load("\\settings\\MapList.ini")) return false;
    char key[32];
    std::snprintf(key, sizeof key, "%d", mode == 0 ? mapId : subId);
    char value[kMapListValueSize + 1] = {};
    // A missing key reads as the empty default, so an absent entry and an empty one both fail.
    if (!list.GetString(section, key, "", value, sizeof value) || !value[0]) return false;

    char nameKey[48];
    std::snprintf(nameKey, sizeof nameKey, "%s_name", key);
    char mapName[kMapListValueSize + 1] = {};
    if (!list.GetString(section, nameKey, "", mapName, sizeof mapName)) {
        const char* slash = std::strrchr(value, '\\');
        std::snprintf(mapName, sizeof mapName, "%s", slash ? slash + 1 : value);
    }
    if (nameSize) std::snprintf(name, nameSize, "%s", mapName);

    // The folder is the settings path less ".wor"; one that does not fit
    // is refused rather than cut to a different folder.
    char path[MAX_PATH];
    const int length = std::snprintf(path, sizeof path, "%s\\%s", kMapsRoot, value);
    // The length must leave room for the terminator in both the caller's buffer and path.
    if (length < 0 || size_t(length) >= folderSize || size_t(length) >= sizeof path) return false;
    KIniFile wor;
    if (!LoadWor(wor, path)) return false;
    // The folder is written, terminator included, only after its settings have loaded.
    std::memcpy(folder, path, size_t(length) + 1);
    return true;
}

// The map list and the current picture must both succeed before m_mapId changes;
// LoadCurrentMapPicture copies the old m_mapId into m_shownMapId, so both ids are set again right
// after.
bool KScenePlace::LoadMap(int32_t mapId, int32_t mode, int32_t subId) {
    if (RefusedOnLoaderThread("LoadMap")) return false;
    if (!m_inited) return false;
    UnloadMap();
    if (!LoadMapList(mapId, m_name, sizeof m_name, m_folder, sizeof m_folder, mode, subId) ||
        !LoadCurrentMapPicture()) {
        ClearLoadedMap();
        return false;
    }
    m_mapId = mapId;
    m_shownMapId = mapId;
    // LoadMapSettings clears the map itself on failure, so this returns straight away.
    if (!LoadMapSettings()) return false;
    char packPath[MAX_PATH];
    // The region pack sits beside the folder: "\Maps\Town\Inn" gives "\Maps\Town\Inn_c.dat".
    std::snprintf(packPath, sizeof packPath, "%s_c.dat", m_folder);
    InstallRegionPack(LoadRegionPack(packPath));
    FinishMapLoad();
    PrescanRegions(m_folder);
    StartPakPreloadThread();
    return true;
}

// Loads a folder directly, without the map list: m_mapId is not changed here, and no region pack,
// prescan or preload thread is started.
bool KScenePlace::LoadMapFromFolder(const char* folder) {
    if (RefusedOnLoaderThread("LoadMapFromFolder")) return false;
    if (!m_inited) return false;
    UnloadMap();
    // A longer folder would be cut to one that names another map.
    if (!folder || !folder[0] || std::strlen(folder) >= sizeof m_folder) return false;
    std::memcpy(m_folder, folder, std::strlen(folder) + 1);
    if (!LoadCurrentMapPicture()) {
        ClearLoadedMap();
        return false;
    }
    if (!LoadMapSettings()) return false;
    FinishMapLoad();
    return true;
}

// The ".wor" keys, the pool reset and the pictures. A failure leaves no map.
bool KScenePlace::LoadMapSettings() {
    KIniFile wor;
    // The load result is not checked: a missing .wor is not a failure, and the reads go on against
    // the unloaded ini.
    LoadWor(wor, m_folder);
    ReadWorSettings(wor);
    ResetRegionPool();
    if (!CreateGroundPictures()) {
        ClearLoadedMap();
        return false;
    }
    CreateScenePicture();
    return true;
}

void KScenePlace::FinishMapLoad() {
    LoadScrollSettings();
    MarkMapLoaded();
}

void KScenePlace::ReadWorSettings(const KIniFile& wor) {
    int inDoor = 0, isLight = 0;
    wor.GetInteger("MAIN", "IsInDoor", 0, &inDoor);
    m_inDoor = inDoor != 0;
    m_tree.SetIndoor(m_inDoor);
    wor.GetInteger("MAIN", "IsLight", 0, &isLight);
    // Only a positive IsLight turns on both the shell option and the light grid; zero or a
    // negative value turns both off.
    if (KShellServices* shell = ShellServices()) shell->SetOption(0, isLight > 0 ? 1 : 0);
    EnableLightGrid(isLight > 0);
    ReadLightSettings(wor);
    wor.GetInteger("MAIN", "ModelLight", 0, &m_modelLight);
    // Perspective defaults to 1, the other keys to 0.
    wor.GetInteger("MAIN", "Perspective", 1, &m_perspective);
}

void KScenePlace::ReadLightSettings(const KIniFile& wor) {
    // Indoors only the InDoor light is read, into slot -1; the scene, player and day lights are
    // skipped, so m_playerLight keeps whatever value it had.
    if (m_inDoor) {
        const LightValue inDoor = ReadLight(wor, "InDoor", kDefaultInDoor);
        SetDayLightColor(-1, uint8_t(inDoor.r), uint8_t(inDoor.g), uint8_t(inDoor.b));
        return;
    }
    const LightValue scene = ReadLight(wor, "SceneLight", kDefaultSceneLight);
    SetDayLightColor(KDayLightTable::kSceneEntry, uint8_t(scene.r), uint8_t(scene.g), uint8_t(scene.b));
    const LightValue player = ReadLight(wor, "PlayerLight", kDefaultPlayerLight);
    // Packs A into the top byte and R, G, B into the lower three: {255, 10, 15, 35} gives
    // 0xFF0A0F23, and the default player light gives 0xFFFFFFFF.
    m_playerLight = uint32_t(player.a) << 24 | uint32_t(player.r & 0xFF) << 16 | uint32_t(player.g & 0xFF) << 8 |
                    uint32_t(player.b & 0xFF);
    m_tree.SetPlayerLightColour(m_playerLight);
    for (int i = 0; i < KDayLightTable::kDayColours; ++i) {
        const LightValue day = ReadLight(wor, kDayLightKeys[i].key, kDayLightKeys[i].fallback);
        SetDayLightColor(i, uint8_t(day.r), uint8_t(day.g), uint8_t(day.b));
    }
}

// Pool records take indices no real region has, so the first focus
// requests every region of its window.
void KScenePlace::ResetRegionPool() {
    m_centreX = -3;
    m_centreY = -3;
    m_moveX = m_moveY = 0;
    m_focusStale = true;
    // The counters above are set before the locks; the map stamp and the pool records change under
    // both, objects then table.
    PlaceLock objects(&m_objectsLock);
    PlaceLock table(&m_tableLock);
    ++m_mapStamp;
    m_requestedSinceLoad = false;
    for (int i = 0; i < kRegionPoolSize; ++i) {
        // Indices step 0 to -6 across, then one row down per seven records: record 0 gets (0, 0),
        // record 8 gets (-1, -1), record 13 gets (-6, -1).
        m_pool[i].SetRegionIndices(-(i % 7), -(i / 7));
        m_pool[i].state = kRegionRequested;
    }
    // None of them is loaded: a focus near the origin keeps some of these
    // records, which must then be read, not taken as loaded.
    m_requestIndex = 0;
}

int32_t KScenePlace::PictureImageType() const { return int32_t(g_PlaceMapTarget.imageType); }

bool KScenePlace::CreateGroundPictures() {
    KShellServices* shell = ShellServices();
    // No shell means nothing to create and counts as success; a first picture that already has a
    // name means the set exists, so a repeated call keeps it.
    if (!shell || m_ground[0].picture.fileName[0]) return true;
    const int32_t type = PictureImageType();
    for (;;) {
        shell->SetTextureRelease(-1);
        const float scale = shell->GetUiScale();
        // Checked before the conversion: the shell's scale is the host's.
        const bool sane = scale > 0.0f && scale <= kLargestUiScale;
        // Scale 1.5 gives sides of 768. An out-of-range scale makes no pictures and goes straight
        // to halving: 32 halves to 16, which the next round accepts if the shell then reports it.
        const int side = sane ? int(float(kGroundPictureSide) * scale) : 0;
        int made = 0;
        for (; sane && made < kGroundPictureCount; ++made) {
            KPlaceGroundPicture& ground = m_ground[made];
            std::snprintf(ground.picture.fileName, sizeof ground.picture.fileName, "_*PlaceGround*_#~%d~#_", made);
            ground.picture.blendMode = 1;
            ground.picture.imageType = int16_t(type);
            ground.picture.fileId = shell->CreateImage(ground.picture.fileName, side, side, type, 0);
            if (!ground.picture.fileId) break;
        }
        if (made == kGroundPictureCount) return true;
        // Any failed picture removes the whole set by name, and every slot is emptied so the check
        // at the top no longer sees a set.
        for (int i = 0; i < kGroundPictureCount; ++i) {
            char name[sizeof m_ground[i].picture.fileName];
            std::snprintf(name, sizeof name, "_*PlaceGround*_#~%d~#_", i);
            shell->RemoveImage(name);
            m_ground[i].picture.fileName[0] = 0;
            m_ground[i].picture.fileId = 0;
        }
        const float halved = scale / 2;
        shell->SetUiScale(halved);
        // Also ends for a scale that is not a number or infinite.
        if (!(halved > kSmallestUiScale) || !std::isfinite(halved)) {
            g_DebugLog("place: no ground pictures even at UI scale %g\n", double(halved));
            return false;
        }
    }
}

void KScenePlace::CreateScenePicture() {
    KPrimPicture& scene = m_scenePicture;
    // The b corner is the a corner moved 800 in x and 1200 in y, drawn from a 1024 by 1024 image.
    scene.ax = 53872;
    scene.ay = 97635;
    scene.az = 1;
    scene.bx = 53872 + 800;
    scene.by = 97635 + 1200;
    scene.bz = 1;
    scene.blendMode = 1;
    scene.imageType = int16_t(PictureImageType());
    std::snprintf(scene.fileName, sizeof scene.fileName, "%s", "_*PlaceScene*_");
    // Without a shell the picture record is still filled, but m_sceneImage is not set.
    if (ShellServices()) m_sceneImage = ShellServices()->CreateImage(scene.fileName, 1024, 1024, scene.imageType, 0);
}
