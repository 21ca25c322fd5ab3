// The handle of an effect node, as the shell's CreateEffectNode hands it to
// the host. Behind it the module keeps a scene node (lumiva/IK3DSceneNode.h)
// that carries the effect: SetPosition and SetEnabled here are that node's,
// and its registration with the host's node callbacks (LumivaExports.h)
// reports that node. The host draws the effect with DrawPrimitives type 13
// (a KPrimNode record, lumiva/PrimitiveRecords.h) between BeginFrame and
// EndFrame. It never deletes the handle: the shell's ReleaseEffectNode does.
// Call it on the host's thread.
#pragma once

#include <windows.h>

class IK3DEffectNode {
public:
    // Starts the effect as if it had begun `ms` ago (negative: begins later);
    // 0 (nothing changed) when ms is longer than the effect, else 1.
    virtual int SetStartOffset(int ms) = 0;
    // The scene node's timed move: to (x, y, z) in world units over
    // `duration` ms of frame time; 0 places it at once.
    virtual void SetPosition(float x, float y, float z, DWORD duration) = 0;
    // The axis the elements stand along; normalised when stored, and a
    // vector that does not normalise (zero, NaN) draws as up. Default (0, 1, 0).
    virtual void SetDirection(float x, float y, float z) = 0;
    // Multiplies the effect file's element sizes on each axis. Default 1, 1, 1.
    virtual void SetScale(float x, float y, float z) = 0;
    // Play speed: effect time is real time since the start times `speed`
    // (default 1; 2 plays twice as fast). Negative draws nothing.
    virtual void SetSpeed(float speed) = 0;
    // The effect's length in ms (0 without a loaded effect), written to
    // *duration when not null and returned.
    virtual DWORD GetDuration(DWORD* duration) = 0;
    // The scene node's SetEnabled: 0 hides it; registration with the host
    // follows (see IK3DSceneNode::SetEnabled).
    virtual void SetEnabled(BYTE enabled) = 0;
    // Always true for a handle the shell handed out.
    virtual bool IsValid() = 0;

protected:
    ~IK3DEffectNode() = default;
};
