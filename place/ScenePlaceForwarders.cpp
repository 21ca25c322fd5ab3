// The place's operations that hand over to its members: the obstacle
// queries to the active window, the mini-map to KPlaceMap, the weather to
// KWeather, and the object selection to the region records.
#include <algorithm>
#include <cstring>

#include "place/PlaceClocks.h"
#include "place/ScenePlace.h"
#include "place/Weather.h"

// --- Obstacle queries: the host's thread, no lock ---

void KScenePlace::GetRegionOrigin(int32_t rx, int32_t ry, int32_t* x, int32_t* y) {
    // Unlike the other forwarders in this file, this one makes no loader-thread check and calls
    // KActiveWindow::GetRegionOrigin through the class rather than through m_window.
    KActiveWindow::GetRegionOrigin(rx, ry, x, y);
}

// Each forwarder below first refuses on the region loader thread: a refused query returns 0 or
// false, and a refused void call does nothing.
uint32_t KScenePlace::GetObstacle(int32_t x, int32_t y) {
    if (RefusedOnLoaderThread("GetObstacle")) return 0;
    return m_window.GetObstacle(x, y);
}
uint32_t KScenePlace::GetCell(int32_t x, int32_t y) {
    if (RefusedOnLoaderThread("GetCell")) return 0;
    return m_window.GetCell(x, y);
}
uint32_t KScenePlace::GetCellExtra(int32_t x, int32_t y) {
    if (RefusedOnLoaderThread("GetCellExtra")) return 0;
    return m_window.GetCellExtra(x, y);
}
uint32_t KScenePlace::GetObstacleEx(int32_t x, int32_t y, int32_t a, int32_t b) {
    if (RefusedOnLoaderThread("GetObstacleEx")) return 0;
    return m_window.GetObstacleEx(x, y, a, b);
}
bool KScenePlace::IsRegionClear(int32_t rx, int32_t ry) {
    if (RefusedOnLoaderThread("IsRegionClear")) return false;
    return m_window.IsRegionClear(rx, ry);
}
bool KScenePlace::SetCellObstacle(int32_t x, int32_t y, int32_t type) {
    if (RefusedOnLoaderThread("SetCellObstacle")) return false;
    return m_window.SetCellObstacle(x, y, type);
}
bool KScenePlace::ClearCell(int32_t x, int32_t y) {
    if (RefusedOnLoaderThread("ClearCell")) return false;
    return m_window.ClearCell(x, y);
}
uint32_t KScenePlace::GetOriginalCell(int32_t x, int32_t y) {
    if (RefusedOnLoaderThread("GetOriginalCell")) return 0;
    return m_window.GetOriginalCell(x, y);
}
void KScenePlace::RestoreRegionCells(int32_t x, int32_t y) {
    if (RefusedOnLoaderThread("RestoreRegionCells")) return;
    m_window.RestoreRegionCells(x, y);
}
void KScenePlace::UnregisterActiveRegions() {
    if (RefusedOnLoaderThread("UnregisterActiveRegions")) return;
    HostCallScope calls(*this);
    m_window.UnregisterActiveRegions();
}

// --- Object selection ---

// Callers hold the objects lock, then the table lock.
void KScenePlace::SetSelectionBit(bool selected) {
    // Works on the stored selection rather than on arguments; if that region is not in the table
    // (FindRegion returns null), no bit changes and nothing fails.
    KSceneRegion* region = FindRegion(m_selectedX, m_selectedY);
    if (region) SetRegionObjectSelectBit(*region, m_selectedIndex, selected);
}

// Index -1 selects nothing. Both locks are taken in the order SetSelectionBit requires, objects
// then table; before m_inited both are null and no lock is taken.
void KScenePlace::SelectRegionObject(int32_t rx, int32_t ry, int32_t index) {
    if (RefusedOnLoaderThread("SelectRegionObject")) return;
    PlaceLock objects(m_inited ? &m_objectsLock : nullptr);
    PlaceLock table(m_inited ? &m_tableLock : nullptr);
    // The old object's bit is cleared while the old coordinates are still stored; overwriting them
    // first would clear the bit in the new region and leave the old object marked.
    if (m_selectedIndex != -1) SetSelectionBit(false);
    m_selectedX = rx;
    m_selectedY = ry;
    m_selectedIndex = index;
    if (index != -1) SetSelectionBit(true);
}

void KScenePlace::ClearRegionObjectSelection() {
    if (RefusedOnLoaderThread("ClearRegionObjectSelection")) return;
    PlaceLock objects(m_inited ? &m_objectsLock : nullptr);
    PlaceLock table(m_inited ? &m_tableLock : nullptr);
    // With nothing selected there is no bit to clear, so a repeated call does nothing.
    if (m_selectedIndex == -1) return;
    SetSelectionBit(false);
    m_selectedIndex = -1;
}

// --- Mini-map ---

int32_t KScenePlace::PassToHostMiniMap(int32_t value) {
    // Hands the value to the map and returns it unchanged; only a refusal returns 0.
    if (RefusedOnLoaderThread("PassToHostMiniMap")) return 0;
    HostCallScope calls(*this);
    m_map.PassToHost(value);
    return value;
}

int32_t KScenePlace::QueryHostMiniMap(int32_t value) {
    if (RefusedOnLoaderThread("QueryHostMiniMap")) return 0;
    HostCallScope calls(*this);
    return m_map.QueryHost(value);
}

bool KScenePlace::GetMiniMapView(KMiniMapView* record) {
    if (RefusedOnLoaderThread("GetMiniMapView")) return false;
    if (record) {
        record->unitsX = KPlaceMap::kUnitsX;
        record->unitsY = KPlaceMap::kUnitsY;
        // Zeroed so the rect has defined values whatever GetView fills; GetView's return value is
        // not used here.
        int32_t rect[4] = {};
        m_map.GetView(rect);
        // Shrunk by the view on each side, so the view stays on the map.
        const int64_t left = int64_t(rect[0]) + 2 * int64_t(m_viewHalfWidth);
        const int64_t top = int64_t(rect[1]) + 2 * int64_t(m_viewHalfHeight);
        const int64_t right = std::max(left, int64_t(rect[2]) - 2 * int64_t(m_viewHalfWidth));
        const int64_t bottom = std::max(top, int64_t(rect[3]) - 2 * int64_t(m_viewHalfHeight));
        record->rect[0] = SaturateToInt32(left);
        record->rect[1] = SaturateToInt32(top);
        record->rect[2] = SaturateToInt32(right);
        record->rect[3] = SaturateToInt32(bottom);
        // While the focus is frozen, the record reports the frozen point and the offset is how far
        // the live focus has moved from it: live (500, 300) and frozen (480, 310) give offset (20,
        // -10).
        if (m_focusFrozen) {
            record->focusX = m_frozenFocusX;
            record->focusY = m_frozenFocusY;
            // Wraps as the offset the focus was moved by did (SetFocusOffset).
            record->offsetX = int32_t(uint32_t(m_focusX) - uint32_t(m_frozenFocusX));
            record->offsetY = int32_t(uint32_t(m_focusY) - uint32_t(m_frozenFocusY));
        } else {
            record->focusX = m_focusX;
            record->focusY = m_focusY;
            record->offsetX = m_focusOffsetX;
            record->offsetY = m_focusOffsetY;
        }
    }
    // A given record is filled either way; the result says only whether the map has a picture, and
    // a null record still gets that answer.
    return m_map.HasPicture();
}

bool KScenePlace::GetMapDesc(KMapDesc* record) {
    if (RefusedOnLoaderThread("GetMapDesc")) return false;
    // Unlike GetMiniMapView, a null record is a failure here.
    if (!record) return false;
    record->extraA = m_extraA;
    record->extraB = m_extraB;
    record->mapId = m_mapId;
    // Copies the whole fixed-size field, bytes after the terminator included.
    std::memcpy(record->folder, m_folder, sizeof record->folder);
    std::memcpy(record->name, m_name, sizeof record->name);
    return true;
}

void KScenePlace::GetMiniMapBounds(int32_t* record) {
    if (RefusedOnLoaderThread("GetMiniMapBounds")) return;
    if (record) m_map.GetBounds(record);
}

bool KScenePlace::GetMiniMapOrigin(int32_t* record) {
    if (RefusedOnLoaderThread("GetMiniMapOrigin")) return false;
    // The record holds two values, filled in order by GetOrigin; a null record returns false
    // without asking the map.
    return record && m_map.GetOrigin(&record[0], &record[1]);
}

void KScenePlace::ShowMiniMap(uint32_t flags, uint32_t size) {
    if (RefusedOnLoaderThread("ShowMiniMap")) return;
    m_map.SetFlags(flags);
    // The low 16 bits go as the first argument and the high 16 as the second: 0x00C80100 gives 256
    // and 200. Flags of 0 leave the size as it was.
    if (flags) m_map.SetSize(int(size & 0xFFFF), int(size >> 16));
}

void KScenePlace::PaintMiniMap(int32_t x, int32_t y, int32_t a, int32_t b) {
    if (RefusedOnLoaderThread("PaintMiniMap")) return;
    HostCallScope calls(*this);
    // m_pictureIsCurrent tells the map whether its picture is the loaded map's own
    // (LoadCurrentMapPicture) or another map's (LoadMapPicture).
    m_map.Paint(x, y, m_pictureIsCurrent, a, b);
}

int32_t KScenePlace::SetMiniMapCentre(int32_t x, int32_t y) {
    if (RefusedOnLoaderThread("SetMiniMapCentre")) return 0;
    // Always centres with the third argument true and reports 1; only a refusal returns 0.
    m_map.SetCentre(x, y, true);
    return 1;
}

bool KScenePlace::IsShowingOtherMap() {
    if (RefusedOnLoaderThread("IsShowingOtherMap")) return false;
    // True while the shown picture belongs to a map id other than the loaded one, as after
    // LoadMapPicture with another id.
    return m_shownMapId != m_mapId;
}

// --- Weather ---

void KScenePlace::SetWeather(int32_t id) {
    if (RefusedOnLoaderThread("SetWeather")) return;
    // Disabled weather ignores every id, the stop request 255 included.
    if (!m_weatherEnabled) return;
    // While a weather runs, any id but 255 is ignored, and a new one can start only after
    // UpdateFrame drops the finished one; 255 asks the running weather to stop rather than
    // dropping it at once.
    if (m_weather) {
        if (id == 255) m_weather->RequestStop();
        return;
    }
    if (id == 255) return;
    auto weather = std::make_unique<KWeather>();
    // A weather that fails to load is discarded, leaving none.
    if (weather->Load(id)) m_weather = std::move(weather);
}

void KScenePlace::EnableWeather(bool on) {
    if (RefusedOnLoaderThread("EnableWeather")) return;
    if (m_weatherEnabled == on) return;
    // Stops before clearing the flag, because SetWeather does nothing once weather is disabled.
    if (!on) SetWeather(255);
    m_weatherEnabled = on;
}

uint32_t KScenePlace::SetWeatherClock(uint32_t ms) {
    if (RefusedOnLoaderThread("SetWeatherClock")) return 0;
    ::SetWeatherClock(ms);
    // Returns the clock as read back after setting it, not ms itself.
    return WeatherClock();
}
