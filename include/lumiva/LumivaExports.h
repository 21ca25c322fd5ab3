// The module's exported entry points, and the pointer types a host that
// opens the library at run time resolves them into (dlsym by these names).
// A host linked against liblumiva calls them directly. Call them on the
// host's thread; see docs/writing-a-host.md for the start-up order.
#pragma once

#define LUMIVA_EXPORT extern "C" __attribute__((visibility("default")))

class IKDrawShell;
class IK3DSceneNode;

// Called when a node becomes, or stops being, a registered root: enabled and
// without a parent. Called on the host's thread from inside the node
// operation that changed it (SetEnabled, AttachChild, Detach ...); the node
// stays valid during the call. The result is not read.
using KNodeCallback = bool (*)(IK3DSceneNode* node);

using KSetNodeCallbackFn = void (*)(KNodeCallback fn);
using KCreateLumivaShellFn = IKDrawShell* (*)();
// The scene place's interface, or null while no shell exists.
using KCreateScenePlaceFn = void* (*)();
using KIsModuleRecommendedFn = bool (*)();
using KTestTimerFn = void (*)();

// The host's callbacks for registered roots; null (the state at load) stops
// the calls. Set them before creating nodes that should be reported.
LUMIVA_EXPORT void g_SetRegisterNodeFn(KNodeCallback fn);
LUMIVA_EXPORT void g_SetUnregisterNodeFn(KNodeCallback fn);
// Makes the drawing shell (null when out of memory). Call it once; then the
// shell's Create, which needs the host's main window set first
// (g_SetMainHWnd), or CreateWindowed with the window. The host never deletes
// the shell; its Release does.
LUMIVA_EXPORT IKDrawShell* CreateLumivaShell4();
// The scene place as an IScenePlace* (cast it), or null before
// CreateLumivaShell4 or after the shell's Release. Always the same object.
LUMIVA_EXPORT void* CreateScenePlaceC();
// True when the machine has at least 32 MiB of video memory and 128 MiB of
// physical memory. Needs no shell.
LUMIVA_EXPORT bool LumivaIsModuleRecommended();
// No effect.
LUMIVA_EXPORT void TestTimerBegin();
LUMIVA_EXPORT void TestTimerEnd();
