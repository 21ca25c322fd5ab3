// The scene place as the host sees it: a virtual destructor and 80
// operations in a fixed slot order (the host calls them by position).
// KScenePlace implements them and appends three of its own.
//
// CreateScenePlaceC hands it out once the shell exists. Order: SetHost,
// Init, LoadMap, the first SetFocus and CommitViewCenter; each frame
// SetFocus, UpdateFrame, then between the shell's BeginFrame and EndFrame
// Paint (and PaintMiniMap); UnloadMap and Release before the shell's
// Release. World units: a region is 512 x 1024, an
// obstacle cell 32 x 32, a mini-map pixel 16 x 32; a screen pixel is one
// unit across and two down.
//
// Every operation is called on the host's thread. The place's callbacks to
// the host on that thread may call any operation (Release excepted); those
// on the region loader thread may call only the few IScenePlaceHost.h
// lists, and the rest are refused there with a log line.
#pragma once

#include <cstdint>

class IKDrawShell;
class IK3DEffectNode;
class IScenePlaceHost;
class KIniFile;
class KMemFile;
class KModelProxy;
class KSceneObject;

// What GetMiniMapView fills.
struct KMiniMapView {
    int32_t unitsX;  // world units per mini-map pixel
    int32_t unitsY;
    int32_t rect[4];  // the map's world rectangle less the view's half sizes
    // The focus and SetFocusOffset's offset, world units (while frozen: the
    // frozen point and the focus's move from it).
    int32_t focusX;
    int32_t focusY;
    int32_t offsetX;
    int32_t offsetY;
};

// What GetMapDesc fills.
struct KMapDesc {
    // GetMapExtraA, GetMapExtraB and GetMapId.
    int32_t extraA;
    int32_t extraB;
    int32_t mapId;
    // The map's data-root folder ("\Maps\..." without ".wor") and name,
    // zero-terminated; empty without a map.
    char folder[80];
    char name[32];
};

// Region indices (world x / 512, y / 1024) of a region just read.
using RegionLoadedCallback = void (*)(int32_t regionX, int32_t regionY);

class IScenePlace {
public:
    // The place is the module's own object: the host never deletes it.
    /*  0 */ virtual ~IScenePlace() = default;
    // The drawing shell; null before CreateLumivaShell4 or after its Release.
    /*  1 */ virtual IKDrawShell* GetShell() = 0;
    // Once, before the first map: starts the region loader thread. `ini` (or
    // null) gives [Main] TrapImage. True when ready; again: true, no change.
    /*  2 */ virtual bool Init(KIniFile* ini) = 0;
    // Unloads the map, ends the loader thread and gives back the place's
    // pictures; before the shell's Release. Ignored inside the place's callbacks.
    /*  3 */ virtual void Release() = 0;
    // Loads the map whose settings are `folder` + ".wor" (a data-root path of
    // under 80 bytes). Needs Init; unloads the old map; false leaves no map.
    /*  4 */ virtual bool LoadMapFromFolder(const char* folder) = 0;
    // Loads a map from "\settings\MapList.ini": mode 0 [List] key mapId, 1
    // [MissionMapList] and 2 [PrivateMapList] key subId. As LoadMapFromFolder.
    /*  5 */ virtual bool LoadMap(int32_t mapId, int32_t mode, int32_t subId) = 0;
    // Drops the map and its regions. The host's objects leave the tree but
    // stay the host's: give each back with RemoveObject.
    /*  6 */ virtual void UnloadMap() = 0;
    // Once a frame between the shell's BeginFrame and EndFrame, after
    // UpdateFrame: PaintGround then PaintObjects. Nothing without a map.
    /*  7 */ virtual void Paint() = 0;
    // The background layers and the active regions' ground pictures.
    /*  8 */ virtual void PaintGround() = 0;
    // The objects in depth order (the host's through PaintObject in its
    // flags' passes), the front scroll layer, the weather; not from PaintObject.
    /*  9 */ virtual void PaintObjects() = 0;
    // The view's centre in world units (z ignored): moves the shell's view
    // and asks for the regions around it. Nothing without a map. The view
    // follows: it starts at (0, 0) and each BeginFrame (without a focus
    // model) moves it half the remaining distance (the shell's
    // SetViewCenter), so after the first SetFocus of a map, or a far jump,
    // call CommitViewCenter, or the first frames show what lies on the way.
    /* 10 */ virtual void SetFocus(int32_t x, int32_t y, int32_t z) = 0;
    // The focus SetFocus gave; *z = 0. Null pointers are skipped.
    /* 11 */ virtual void GetFocus(int32_t* x, int32_t* y, int32_t* z) = 0;
    // Hands v to the host's PassMiniMapValue while the mini-map has a
    // picture; returns v.
    /* 12 */ virtual int32_t PassToHostMiniMap(int32_t value) = 0;
    // Puts a host object into the scene at world (x, y) (drawn 6 units lower)
    // and height z. flags: bits 1, 2, 4 are the paint passes that call the host's
    // PaintObject; 8 asks GetObjectLight. Null when flags is 0 or (x, y) lies
    // outside the 3 x 3 regions around the focus; RemoveObject frees it. The
    // model the host answers FindObjectModel(kind, id, 3) with is placed
    // where the object stands, and moved with it: how a host shows a model
    // of the shell's CreateModel (see there).
    /* 13 */ virtual KSceneObject* AddObject(int32_t kind, int32_t id, int32_t x, int32_t y, int32_t z,
                                             int32_t flags) = 0;
    // Moves *object to (x, y) over moveTime ms (-1: 80); makes it when *object
    // is null; removes it and nulls *object when flags is 0 or it leaves reach.
    /* 14 */ virtual KSceneObject* UpdateObject(int32_t kind, int32_t id, int32_t x, int32_t y, int32_t z,
                                                KSceneObject** object, int32_t flags, int32_t moveTime) = 0;
    // Takes *object out of the scene, frees it and nulls *object (a, b unused).
    /* 15 */ virtual void RemoveObject(int32_t a, int32_t b, KSceneObject** object) = 0;
    // Once a frame before Paint: ambient light, newly read regions, scroll
    // layers, weather. After a map load or a far jump waits up to 30 s for regions.
    /* 16 */ virtual void UpdateFrame() = 0;
    // The screen in pixels, after the shell's Create and on every change: the
    // objects are painted within a view of w + 280 by 2h + 480 world units.
    /* 17 */ virtual void SetViewSize(int32_t width, int32_t height) = 0;
    // *y doubled: screen pixels down to world units (a unused).
    /* 18 */ virtual void ScaleToWorldY(int32_t a, int32_t* y) = 0;
    // A screen pixel to the world point at height z (the shell's ScreenToMap).
    /* 19 */ virtual void ScreenToWorld(int32_t* x, int32_t* y, int32_t z) = 0;
    // A region's top left: x = rx * 512, y = ry * 1024 world units.
    /* 20 */ virtual void GetRegionOrigin(int32_t rx, int32_t ry, int32_t* x, int32_t* y) = 0;
    // Obstacle type (0 free, up to 15) of the 32 x 32 cell at world (x, y) in the
    // 3 x 3 regions around the focus; 1 (blocked) outside them.
    /* 21 */ virtual uint32_t GetObstacle(int32_t x, int32_t y) = 0;
    // The cell word (bits 0-3 obstacle type, 4-7 shape); 1 outside.
    /* 22 */ virtual uint32_t GetCell(int32_t x, int32_t y) = 0;
    // The extra grid's word: 0 (never filled).
    /* 23 */ virtual uint32_t GetCellExtra(int32_t x, int32_t y) = 0;
    // As GetObstacle; a and b are ignored.
    /* 24 */ virtual uint32_t GetObstacleEx(int32_t x, int32_t y, int32_t a, int32_t b) = 0;
    // True when every cell of active region (rx, ry) is 0; false outside.
    /* 25 */ virtual bool IsRegionClear(int32_t rx, int32_t ry) = 0;
    // Type 0..6 blocks the whole cell with that type (cell = type + 16), true;
    // false for other types or outside. RestoreRegionCells undoes it.
    /* 26 */ virtual bool SetCellObstacle(int32_t x, int32_t y, int32_t type) = 0;
    // The cell word becomes 0; false outside.
    /* 27 */ virtual bool ClearCell(int32_t x, int32_t y) = 0;
    // The cell word as the region file had it; 1 outside.
    /* 28 */ virtual uint32_t GetOriginalCell(int32_t x, int32_t y) = 0;
    // The file's cells back over the region that holds world (x, y).
    /* 29 */ virtual void RestoreRegionCells(int32_t x, int32_t y) = 0;
    // The host's DetachRegion for each active region FindRegionId knows.
    /* 30 */ virtual void UnregisterActiveRegions() = 0;
    // Empties the object tree (the host's objects stay the host's) and sets
    // the focus to (-1, -1).
    /* 31 */ virtual void ResetObjects() = 0;
    // The ground pictures are drawn again at the next PaintGround, and the
    // mini-map's picture again now.
    /* 32 */ virtual void InvalidateGround() = 0;
    // callback(rx, ry) on the region loader thread after each region is read;
    // null stops it. What it may call: IScenePlaceHost.h.
    /* 33 */ virtual void SetRegionLoadedCallback(RegionLoadedCallback callback) = 0;
    // Marks object record `index` of region (rx, ry) selected, clearing the
    // last mark; -1 marks nothing. A region read later gets its mark then.
    /* 34 */ virtual void SelectRegionObject(int32_t rx, int32_t ry, int32_t index) = 0;
    // Clears the mark SelectRegionObject set.
    /* 35 */ virtual void ClearRegionObjectSelection() = 0;
    // name (32 bytes), the loaded map id and the focus in cells (x / 32, y / 64).
    // Null pointers are skipped.
    /* 36 */ virtual void GetMapInfo(char* name, int32_t* mapId, int32_t* cellX, int32_t* cellY) = 0;
    // The objects' ambient light (ARGB); UpdateFrame sets it again each frame
    // from the day-light colours and the weather.
    /* 37 */ virtual void SetAmbientColor(uint32_t argb) = 0;
    // Time of day: minutes = (value / 100) % 1440.
    /* 38 */ virtual void SetTimeOfDay(int32_t value) = 0;
    // Day-light colour i: 0..6 MidLight, Dawn, Morning, Forenoon, Noon, Dusk,
    // Evening; 7 the scene colour; i < 0 all of 0..6. A map load sets them.
    /* 39 */ virtual void SetDayLightColor(int32_t i, uint8_t r, uint8_t g, uint8_t b) = 0;
    // Whether the map's lights light the objects.
    /* 40 */ virtual void EnableObjectLights(bool on) = 0;
    // The ground's light grid; a map load sets it from its ".wor" IsLight.
    /* 41 */ virtual void EnableLightGrid(bool on) = 0;
    // Starts weather id 0..254 of "\settings\Weather\Weather.ini"; 255 stops
    // it. Another id while one runs, or weather disabled: nothing.
    /* 42 */ virtual void SetWeather(int32_t id) = 0;
    // Fills *record (when not null): world units per mini-map pixel (16, 32),
    // the map less the view, focus and offset. True when there is a picture.
    /* 43 */ virtual bool GetMiniMapView(KMiniMapView* record) = 0;
    // Fills *record with the map words, id, folder and name; false for null.
    /* 44 */ virtual bool GetMapDesc(KMapDesc* record) = 0;
    // Into record[8]: values 2, 3 the mini-map's origin and 6, 7 its centre, in
    // mini-map pixels; the others are left.
    /* 45 */ virtual void GetMiniMapBounds(int32_t* record) = 0;
    // flags bit 0 shows the mini-map, bits 1 and 2 together hand icons to the
    // host's PaintMapIcons; size = width | height << 16 pixels (each up to 896).
    /* 46 */ virtual void ShowMiniMap(uint32_t flags, uint32_t size) = 0;
    // The mini-map's centre moves (dx, dy) world units from the focus; while
    // frozen, the focus itself moves from the frozen point.
    /* 47 */ virtual void SetFocusOffset(int32_t dx, int32_t dy) = 0;
    // Draws the shown mini-map with its top left at screen pixel (x, y),
    // between BeginFrame and EndFrame; a != 0: into the capture; b != 0: full brightness.
    /* 48 */ virtual void PaintMiniMap(int32_t x, int32_t y, int32_t a, int32_t b) = 0;
    // While frozen, SetFocus only remembers its point; thawing moves there.
    /* 49 */ virtual void FreezeFocus(bool frozen) = 0;
    // Off stops the weather and makes SetWeather do nothing; on at start.
    /* 50 */ virtual void EnableWeather(bool on) = 0;
    // Shows another map's picture on the mini-map (found as LoadMap finds
    // maps); false when the map list or its ".wor" fails.
    /* 51 */ virtual bool LoadMapPicture(int32_t mapId, int32_t mode, int32_t subId) = 0;
    // Shows the loaded map's picture on the mini-map again; false when its
    // ".wor" does not load.
    /* 52 */ virtual bool LoadCurrentMapPicture() = 0;
    // The loaded map's id; -1 without one or after LoadMapFromFolder.
    /* 53 */ virtual int32_t GetMapId() = 0;
    // 0.
    /* 54 */ virtual int32_t GetMapExtraA() = 0;
    // 0.
    /* 55 */ virtual int32_t GetMapExtraB() = 0;
    // Centres the mini-map on world point (x, y); returns 1.
    /* 56 */ virtual int32_t SetMiniMapCentre(int32_t x, int32_t y) = 0;
    // True while the mini-map shows a map other than the loaded one.
    /* 57 */ virtual bool IsShowingOtherMap() = 0;
    // The map's ".wor" [MAIN] ModelLight (0 without one).
    /* 58 */ virtual int32_t GetModelLight() = 0;
    // The shell's CommitViewCenter: the view jumps to the last SetFocus
    // instead of closing half the distance each frame.
    /* 59 */ virtual void CommitViewCenter() = 0;
    // The host's QueryMiniMap(value) while the mini-map has a picture, else 0.
    /* 60 */ virtual int32_t QueryHostMiniMap(int32_t value) = 0;
    // Keeps `value` and the place's clock (ms, timeGetTime at the last ground
    // paint) as its start time.
    /* 61 */ virtual void SetPlaceState(int32_t value) = 0;
    // The kept state's start time becomes the place's clock now.
    /* 62 */ virtual void RestartPlaceStateTime() = 0;
    // The value SetPlaceState kept; its start time into *startTime when not null.
    /* 63 */ virtual int32_t GetPlaceState(uint32_t* startTime) = 0;
    // Does nothing.
    /* 64 */ virtual void NoOp64(int32_t value) = 0;
    // The clock the weather runs on, in ms: the host moves it each frame (a
    // still clock pauses the weather). Returns it.
    /* 65 */ virtual uint32_t SetWeatherClock(uint32_t ms) = 0;
    // The world point object painting tests pictures against for occlusion.
    /* 66 */ virtual void SetObjectPaintPoint(int32_t x, int32_t y) = 0;
    // The host's callbacks (null: none); before Init. Returns once no loader
    // call to the replaced host runs, so that host may then be freed.
    /* 67 */ virtual void SetHost(IScenePlaceHost* host) = 0;
    // The shell's CreateModel(name): a data-root path; placing it: AddObject.
    /* 68 */ virtual KModelProxy* CreateModel(const char* name) = 0;
    // The shell's ReleaseModel(model).
    /* 69 */ virtual bool ReleaseModel(KModelProxy* model) = 0;
    // The shell's CreateEffectNode(name, 0).
    /* 70 */ virtual IK3DEffectNode* CreateEffectNode(const char* name) = 0;
    // The shell's ReleaseEffectNode(node).
    /* 71 */ virtual void ReleaseEffectNode(IK3DEffectNode* node) = 0;
    // 1.
    /* 72 */ virtual int32_t IsPlaceReady() = 0;
    // The model's node joins the scene as an object of kind 6 at its position
    // (once per node).
    /* 73 */ virtual void RegisterModel(KModelProxy* model) = 0;
    // The node leaves the place's list; its scene object stays until the
    // objects are cleared.
    /* 74 */ virtual void UnregisterModel(KModelProxy* model) = 0;
    // A value the place keeps for the host.
    /* 75 */ virtual void SetPlaceWord(int32_t value) = 0;
    // The value SetPlaceWord kept.
    /* 76 */ virtual int32_t GetPlaceWord() = 0;
    // The host's FindObjectModel(kind, id, 3) for id >= 1, else null.
    /* 77 */ virtual KModelProxy* GetObjectModel(int32_t kind, int32_t id) = 0;
    // The mini-map picture's width and height in pixels into record[0], [1];
    // false without a decoded picture.
    /* 78 */ virtual bool GetMiniMapOrigin(int32_t* record) = 0;
    // The loaded pack's bytes of region (rx, ry), or null without a pack or
    // outside it. The place owns the file: the caller never deletes it; it
    // stays valid until the same thread's next OpenRegionData, UnloadMap or
    // Release, and one opened in a call of the region loader thread (see
    // IScenePlaceHost.h) until that call returns.
    /* 79 */ virtual KMemFile* OpenRegionData(int32_t rx, int32_t ry) = 0;
    // Shows map mapId's picture (map list [List]) on the mini-map, centred on
    // it; isCurrent: PaintMiniMap hands icons as for the loaded map. False on failure.
    /* 80 */ virtual bool ShowMapPicture(int32_t mapId, bool isCurrent) = 0;
};
