// The scene node as the host and the scene place hold it: everything placed
// in the 3D scene (models, effect nodes) is one. The operations keep their
// fixed slot order. Nodes come from the shell's factories (CreateModel,
// CreateEffectNode) and go back to their release operations; the host never
// deletes one. The host meets a node as the module's node callbacks
// (LumivaExports.h) report it. Positions are world units; times are ms of
// the frame time BeginFrame sets. Call them on the host's thread.
#pragma once

#include <windows.h>

class IK3DEffectNode;
class KModelProxy;

class IK3DSceneNode {
public:
    // The shell's release operations delete nodes; the host never does.
    virtual ~IK3DSceneNode() = default;
    // Cuts every link of the node: parent, owner and the nodes it drives.
    virtual void Detach() = 0;
    // Moves to (x, y, z) over `duration` ms of frame time; 0 places at once.
    virtual void SetPosition(float x, float y, float z, DWORD duration) = 0;
    // The child follows this node (on the named bone when `bone` is given)
    // and this node drives its update. False, and nothing changed, when the
    // link is refused (the child already has a parent or owner, or the link
    // would close a loop).
    virtual bool AttachChild(IK3DSceneNode* child, const char* bone, const char* secondBone) = 0;
    // This node rides on `other` (on its bone when given): `other` follows
    // this node's position and drives its update. False when refused.
    virtual bool AttachTo(IK3DSceneNode* other, const char* bone) = 0;
    // Removes whichever links join the two nodes; null detaches everything.
    // False when the two are not linked.
    virtual bool DetachChild(IK3DSceneNode* other) = 0;
    // 0 hides the node. An enabled node without a parent is a registered
    // root: the host's g_SetRegisterNodeFn callback hears when it becomes
    // one, g_SetUnregisterNodeFn's when it stops.
    virtual void SetEnabled(BYTE enabled) = 0;
    // The value SetEnabled stored.
    virtual BYTE IsEnabled() = 0;
    // The per-frame walk from the node that drives this one; false for a
    // node with a parent or when an Update in the walk failed. `argument`
    // is handed to every node of the walk.
    virtual bool UpdateTree(DWORD argument) = 0;
    // The position at the current frame time. `relative` asks a bone-bound
    // node for its place on the bone (0, 0, 0); `flag` is passed on. Null
    // pointers are skipped.
    virtual void GetPosition(float* x, float* y, float* z, BYTE relative, int flag) = 0;
    // Placing on a parent's bone; the base node has no bones (false).
    virtual bool BindTo(IK3DSceneNode* parent, const char* bone, const char* secondBone) = 0;
    // Leaving the parent's bone; the base node has none (false).
    virtual bool Unbind(IK3DSceneNode* parent) = 0;
    // timeGetTime at construction and at the last SetPosition.
    virtual DWORD GetTimeStamp() = 0;
    // The node's own per-frame work (a model animates and draws); the base
    // node does nothing and returns false.
    virtual bool Update() = 0;
    // straight != 0: straight moves; 0: arc moves, with `arcParams` (base,
    // random extra, step time in ms) when not null.
    virtual void SetMotionMode(BYTE straight, const BYTE* arcParams) = 0;
    // The effect node SetEffectNode gave this node, or null.
    virtual IK3DEffectNode* GetEffectNode() = 0;
    // The node owns its effect node and attached model and gives the one it
    // held back to the shell when another is set (null gives it back too).
    // The effect follows the node and loops once its move has ended.
    virtual void SetEffectNode(IK3DEffectNode* node) = 0;
    // A model that stands on the node, upright at eight times its size.
    virtual void SetAttachedModel(KModelProxy* model) = 0;
};
