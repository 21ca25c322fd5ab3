#include "DemoPlaceHost.h"

#include "ModelHandle.h"
#include "SceneSampleData.h"
#include "lumiva/IKDrawShell.h"
#include "lumiva/IScenePlace.h"
#include "lumiva/PrimitiveRecords.h"

namespace {

// The player's own light: warm, and wide enough to light the ground
// around it.
constexpr uint32_t kPlayerLightColour = 0xFFFFE0A0u;
constexpr int32_t kPlayerLightRadius = 320;

// The region-loaded callback carries no context, so the regions read are
// the process's; the demo runs one place.
std::mutex regionsReadLock;
std::set<int32_t> regionsRead;

}  // namespace

void DemoPlaceHost::OnRegionRead(int32_t rx, int32_t ry) {
    if (rx < 0 || ry < 0 || rx > 0xFFFF || ry > 0xFFFF) return;
    const int32_t id = RegionId(uint32_t(rx) | uint32_t(ry) << 16);
    if (id < 0) return;
    std::lock_guard lock(regionsReadLock);
    regionsRead.insert(id);
}

void DemoPlaceHost::ForgetRegionsRead() {
    std::lock_guard lock(regionsReadLock);
    regionsRead.clear();
}

bool DemoPlaceHost::RegionsRead(const std::set<int32_t>& ids) {
    std::lock_guard lock(regionsReadLock);
    for (int32_t id : ids)
        if (!regionsRead.count(id)) return false;
    return true;
}

// The host numbers the map's regions row by row from the top-left one.
int32_t DemoPlaceHost::RegionId(uint32_t regionKey) {
    const int32_t rx = int32_t(regionKey & 0xFFFF) - scene_data::kRegionLeft;
    const int32_t ry = int32_t(regionKey >> 16) - scene_data::kRegionTop;
    if (rx < 0 || ry < 0 || rx >= scene_data::kRegionsAcross || ry >= scene_data::kRegionsDown) return -1;
    return ry * scene_data::kRegionsAcross + rx;
}

int32_t DemoPlaceHost::FindRegionId(int32_t, uint32_t regionKey) { return RegionId(regionKey); }

// Called on the place's loader thread, where the place answers only the
// calls IScenePlaceHost.h lists: the demo asks which map the region is of
// and where it starts.
void DemoPlaceHost::AttachRegion(int32_t, int32_t id, KSceneRegion*) {
    if (m_place && !LoaderAnswersRight(id)) m_wrongAnswers.fetch_add(1);
    {
        std::lock_guard lock(m_heldLock);
        m_held.insert(id);
    }
    m_attached.fetch_add(1);
}

// The map is the demo's, or none while the place lets it go.
bool DemoPlaceHost::LoaderAnswersRight(int32_t id) const {
    const int32_t rx = scene_data::kRegionLeft + id % scene_data::kRegionsAcross;
    const int32_t ry = scene_data::kRegionTop + id / scene_data::kRegionsAcross;
    int32_t x = -1, y = -1;
    m_place->GetRegionOrigin(rx, ry, &x, &y);
    const int32_t map = m_place->GetMapId();
    return (map == scene_data::kMapId || map == -1) && x == rx * 512 && y == ry * 1024;
}

// A region given back is read again when it is asked for again.
void DemoPlaceHost::DetachRegion(int32_t, int32_t id) {
    {
        std::lock_guard lock(m_heldLock);
        m_held.erase(id);
    }
    std::lock_guard lock(regionsReadLock);
    regionsRead.erase(id);
}

bool DemoPlaceHost::HoldsRegions(const std::set<int32_t>& ids) const {
    std::lock_guard lock(m_heldLock);
    for (int32_t id : ids)
        if (!m_held.count(id)) return false;
    return true;
}

void DemoPlaceHost::GetObjectLight(int32_t kind, int32_t id, KHostObjectLight* light) {
    if (!light || !IsOurs(kind, id) || !m_player) return;
    float x = 0, y = 0, z = 0;
    Handle(m_player)->GetPosition(&x, &y, &z, 1);
    *light = KHostObjectLight{int32_t(x), int32_t(y), 0, kPlayerLightColour, kPlayerLightRadius};
}

// The place paints host objects in its passes, ordered with its walls; the
// player is a model record.
void DemoPlaceHost::PaintObject(int32_t kind, int32_t id, int32_t, int32_t, int32_t, int32_t, int32_t) {
    if (!IsOurs(kind, id) || !m_player) return;
    KPrimModel record{};
    record.model = m_player;
    record.computeTransform = 1;
    m_shell->DrawPrimitives(1, &record, PRIM_MODELS, 0, 0, -1, -1.0f);
    ++m_playerPaints;
}
