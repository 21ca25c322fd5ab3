// The host's moving objects: AddObject, UpdateObject and RemoveObject put
// them into the object tree under the objects lock, and the object's model
// follows its moves.
#include <new>
#include <utility>
#include <vector>

#include "lumiva/IK3DSceneNode.h"
#include "place/HostObjectHooks.h"
#include "place/ScenePlace.h"
#include "place/ScenePlaceHost.h"
#include "scene/KModelProxy.h"

namespace {

constexpr int32_t kHostObjectModel = 3;
constexpr DWORD kDefaultMoveTime = 80;
// Objects stand 6 units below the point the host gives.
constexpr int64_t kFootOffset = 6;

int32_t FootY(int32_t y) { return SaturateToInt32(int64_t(y) + kFootOffset); }

}  // namespace

// Every question to the host comes before the model is used: the host may
// release the model it handed out, or take this object away, from any of
// them. The model is asked for once more after the player's questions.
void KSceneObject::MoveTo(int32_t toX, int32_t toY, int32_t duration) {
    // A move the host makes from one of the questions below is its own.
    const bool placing = PlaceIsPlacingObject();
    SetPlaceIsPlacingObject(false);
    // The host is read again for every question: it may change it meanwhile.
    const int32_t kind = int32_t(wordA), id = this->host.id;
    auto model = [kind, id] {
        IScenePlaceHost* host = ScenePlaceHost();
        return host ? host->FindObjectModel(kind, id, kHostObjectModel) : nullptr;
    };
    KModelProxy* proxy = model();
    IScenePlaceHost* host = ScenePlaceHost();
    const bool player = host && host->IsPlayerObject(kind, id);
    if (player) {
        host = ScenePlaceHost();
        KModelProxy* linked = host ? host->GetLinkedModel(kind, id) : nullptr;
        if (!linked) proxy = model();
        if ((host = ScenePlaceHost())) host->NotifyModelMove(linked ? linked : proxy);
    }
    SetPlaceIsPlacingObject(placing);
    if (removed) return;
    if (player || proxy) proxy = model();
    IK3DSceneNode* node = ModelProxyNode(proxy);
    if (!node) {
        SetPosition(toX, toY);
        return;
    }
    float nx = 0, ny = 0, nz = 0;
    node->GetPosition(&nx, &ny, &nz, 0, 1);
    if (TruncateToInt32(nx) == toX && TruncateToInt32(ny) == toY) return;
    DWORD time = duration == -1 ? kDefaultMoveTime : DWORD(duration);
    if (placing && !player) time = 0;
    node->SetPosition(float(toX), float(toY), 0.0f, time);
}

// Objects count while their region lies within one region of the centre.
static bool NearCentre(int32_t x, int32_t y, int32_t cx, int32_t cy) {
    const int64_t dx = int64_t(RegionIndexX(x)) - cx, dy = int64_t(RegionIndexY(y)) - cy;
    return dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
}

// The host is asked everything first (HostCallScope: what it removes
// meanwhile is freed after, and it cannot release the place); the tree
// then changes under the objects lock with no host call in between.
KSceneObject* KScenePlace::AddObject(int32_t kind, int32_t id, int32_t x, int32_t y, int32_t z, int32_t flags) {
    if (RefusedOnLoaderThread("AddObject")) return nullptr;
    if (flags == 0 || !NearCentre(x, y, m_centreX, m_centreY)) return nullptr;
    auto* object = new (std::nothrow) KSceneObject();
    if (!object) return nullptr;
    object->wordA = uint32_t(kind);
    object->host.id = id;
    {
        HostCallScope calls(*this);
        SetPlaceIsPlacingObject(true);
        object->MoveTo(x, FootY(y), -1);
        SetPlaceIsPlacingObject(false);
        object->z = float(z);
        object->host.flags = uint32_t(flags);
        AskHostOfObject(*object);
    }
    PlaceLock objects(m_inited ? &m_objectsLock : nullptr);
    m_tree.InsertObject(object);
    return object;
}

KSceneObject* KScenePlace::UpdateObject(int32_t kind, int32_t id, int32_t x, int32_t y, int32_t z,
                                        KSceneObject** object, int32_t flags, int32_t moveTime) {
    if (RefusedOnLoaderThread("UpdateObject")) return nullptr;
    if (!object) return nullptr;
    if (*object && (*object)->removed) *object = nullptr;  // the host removed it from a callback
    if (!*object) {
        KSceneObject* made = AddObject(kind, id, x, y, z, flags);
        // A question of this call may have filled the slot itself: the host
        // holds that object, so the one made here would be left in the tree
        // with no handle.
        if (*object) RemoveObject(0, 0, &made);
        else *object = made;
        return *object;
    }
    KSceneObject* item = *object;
    if (flags == 0 || !NearCentre(x, y, m_centreX, m_centreY)) {
        RemoveObject(0, 0, object);
        return *object;
    }
    item->wordA = uint32_t(kind);
    item->host.id = id;
    item->z = float(z);
    item->host.flags = uint32_t(flags);
    HostCallScope calls(*this);
    const KIntPoint at = AskHostOfPosition(*item);
    if (!item->removed && at.x == x && at.y == FootY(y)) return item;
    // The host hears of the move and may move the focus, change the map,
    // move this object again or remove it before it goes back in.
    if (!item->removed) item->MoveTo(x, FootY(y), moveTime);
    if (!item->removed) AskHostOfObject(*item);
    if (item->removed) {
        *object = nullptr;
        return nullptr;
    }
    PlaceLock objects(m_inited ? &m_objectsLock : nullptr);
    m_tree.RemoveObject(item);
    m_tree.InsertObject(item);
    return item;
}

void KScenePlace::RemoveObject(int32_t, int32_t, KSceneObject** object) {
    if (RefusedOnLoaderThread("RemoveObject")) return;
    if (!object || !*object) return;
    KSceneObject* item = std::exchange(*object, nullptr);
    if (item->removed) return;
    {
        PlaceLock objects(m_inited ? &m_objectsLock : nullptr);
        m_tree.RemoveObject(item);
    }
    FreeObject(item);
}

// The merge's questions, before it takes the objects lock: every host
// object in the tree or waiting to go back is asked once. Objects the host
// removes meanwhile are skipped; objects it adds are asked by AddObject.
void KScenePlace::AskHostOfTreeObjects() {
    std::vector<KSceneObject*> objects;
    {
        PlaceLock lock(m_inited ? &m_objectsLock : nullptr);
        m_tree.WalkItems(&objects, [](void* context, KScenePoint* item) {
            if (item->IsHostObject()) static_cast<std::vector<KSceneObject*>*>(context)->push_back(static_cast<KSceneObject*>(item));
        });
        for (KScenePoint* item = m_tree.PendingHead(); item; item = item->next)
            objects.push_back(static_cast<KSceneObject*>(item));
    }
    HostCallScope calls(*this);
    for (KSceneObject* object : objects)
        if (!object->removed) AskHostOfObject(*object);
}

void KScenePlace::FreeObject(KSceneObject* object) {
    if (m_hostCalls == 0) {
        delete object;
        return;
    }
    object->removed = true;
    m_deferredFrees.push_back(object);
}

void KScenePlace::FreeNodeObjects() {
    for (std::unique_ptr<KSceneObject>& object : std::exchange(m_nodeObjects, {})) FreeObject(object.release());
}

KScenePlace::HostCallScope::~HostCallScope() {
    if (--m_place.m_hostCalls > 0) return;
    for (KSceneObject* object : std::exchange(m_place.m_deferredFrees, {})) delete object;
}
