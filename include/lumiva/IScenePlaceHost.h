// The host's side of the scene place: the host implements it and hands it
// to the place (SetHost); the module only calls it. Slots 0 and 13 are
// never called. Regions reach the host as KSceneRegion pointers whose
// obstacle grids the host may read while the region stays attached.
//
// Calls on the host's thread: all but the three below, made from inside
// the host's own calls of the place (painting, object moves, UpdateFrame,
// the mini-map's operations) or of the shell (OnDeviceRestored). From them
// the host may call any place operation, move the focus, load or unload a
// map, add or remove objects; a Release asked for there is ignored and
// logged, and objects it removes are freed once the outermost call returns.
//
// Calls on the region loader thread: FindRegionId, AttachRegion and the
// region-loaded callback (IScenePlace::SetRegionLoadedCallback) run on the
// place's loader thread while the host's thread goes on. From inside them
// the host may call only these IScenePlace operations, which are safe
// beside the host's thread:
//   GetShell, GetRegionOrigin, GetMapId, GetMapExtraA, GetMapExtraB,
//   IsPlaceReady, NoOp64, SetRegionLoadedCallback and OpenRegionData
//   (the file is the loader thread's own and lasts until the call that
//   opened it returns, even when the host's thread unloads the map).
// Every other operation made from there is refused: it does nothing,
// returns false, null or 0, and logs "[Scene]<operation> from the region
// loader thread is refused" (Release logs its own line). They would race
// the host's thread or free what the loader is using; the host makes them
// on its own thread instead.
//
// SetHost returns only once no loader call to the host it replaces is
// still running, so the old host may be freed as soon as SetHost returns.
// SetHost itself is one of the refused calls on the loader thread.
#pragma once

#include <cstdint>

#include "lumiva/MapIconRecord.h"

class KModelProxy;
class KSceneRegion;

// What the host tells of a host object's light: five 32-bit values.
struct KHostObjectLight {
    int32_t x;
    int32_t y;
    int32_t z;
    uint32_t colour;  // ARGB
    int32_t radius;   // world units; 0 makes no light
};

class IScenePlaceHost {
public:
    // Never called.
    virtual void Unused0() = 0;
    // True for the object the view follows (the player): it takes the map's
    // PlayerLight and its moves reach NotifyModelMove.
    virtual bool IsPlayerObject(int32_t kind, int32_t id) = 0;
    // A model linked to the player, told to NotifyModelMove in place of its
    // own; null for none.
    virtual KModelProxy* GetLinkedModel(int32_t kind, int32_t id) = 0;
    // The host's id of the region with the key ry << 16 | rx, or -1. On the
    // loader thread, and on the host's in UnregisterActiveRegions.
    virtual int32_t FindRegionId(int32_t zero, uint32_t regionKey) = 0;
    // A region's obstacle grid has just been read; called on the region
    // loader thread (see above for what it may call), as FindRegionId is.
    virtual void AttachRegion(int32_t zero, int32_t id, KSceneRegion* region) = 0;
    // The host's region `id` leaves the active window (UnregisterActiveRegions);
    // its KSceneRegion is no longer the host's to read.
    virtual void DetachRegion(int32_t zero, int32_t id) = 0;
    // The model of the host's object AddObject placed (three is 3), or null:
    // the place puts the model (a handle of the shell's CreateModel) where
    // the object stands and moves it with the object; the host draws it in
    // PaintObject.
    virtual KModelProxy* FindObjectModel(int32_t kind, int32_t id, int32_t three) = 0;
    // Never called.
    virtual void SetPerspective(int32_t perspective) = 0;
    // The light of an object added with flag 8, into *light.
    virtual void GetObjectLight(int32_t kind, int32_t id, KHostObjectLight* light) = 0;
    // Draw the object now, standing at world (x, y), in paint pass 1, 2 or 4
    // (the passes its AddObject flags name); zero1 and zero2 are 0. A model
    // is drawn with a DrawPrimitives type-12 record (KPrimModel,
    // computeTransform 1), in the place FindObjectModel's answer gave it.
    virtual void PaintObject(int32_t kind, int32_t id, int32_t x, int32_t y, int32_t zero1, int32_t zero2,
                             int32_t pass) = 0;
    // The mini-map's icon pictures and view (lumiva/MapIconRecord.h), valid
    // during the call only, from PaintMiniMap (flag is its b) when
    // ShowMiniMap's bits 1 and 2 are set.
    virtual void PaintMapIcons(KMapIconRecord* icons, int32_t flag) = 0;
    // The host's answer to QueryHostMiniMap(value).
    virtual int32_t QueryMiniMap(int32_t value) = 0;
    // The value PassToHostMiniMap was given.
    virtual void PassMiniMapValue(int32_t value) = 0;
    // Never called.
    virtual void Unused13() = 0;
    // The player's model (or its linked model) moved.
    virtual void NotifyModelMove(KModelProxy* model) = 0;
    // From the drawing shell's RestoreDeviceObjects, which runs after a lost
    // device is reset (and in the shell's Create).
    virtual void OnDeviceRestored() = 0;

protected:
    ~IScenePlaceHost() = default;
};
