/*
 * Defines the module's exported entry points and a table pairing each name with its ordinal, from
 * 1 to 7. The exports cover the node callback setters, the shell and scene-place factories, a
 * hardware check and two empty timer hooks.
 */
#include "shell/ModuleExports.h"

#include <windows.h>
#include <ddraw.h>

#include <new>

#include "place/ScenePlace.h"
#include "scene/NodeRegistration.h"
#include "shell/KDrawShell.h"
#include "shellcore/ShellGlobals.h"
#include "shell/ModuleTeardown.h"

const KModuleExport g_ModuleExports[7] = {
    {1, "g_SetRegisterNodeFn"},       {2, "g_SetUnregisterNodeFn"}, {3, "CreateLumivaShell4"}, {4, "CreateScenePlaceC"},
    {5, "LumivaIsModuleRecommended"}, {6, "TestTimerBegin"},        {7, "TestTimerEnd"},
};

LUMIVA_EXPORT void g_SetRegisterNodeFn(KNodeCallback fn) { SetRegisterNodeFn(fn); }
LUMIVA_EXPORT void g_SetUnregisterNodeFn(KNodeCallback fn) { SetUnregisterNodeFn(fn); }

LUMIVA_EXPORT IKDrawShell* CreateLumivaShell4() {
    ArmModuleTeardown();
    // Nothrow new hands the host null on a failed allocation instead of throwing an exception.
    return new (std::nothrow) KDrawShell();
}

// Null until a draw shell exists.
LUMIVA_EXPORT void* CreateScenePlaceC() { return g_pDrawShell ? static_cast<IScenePlace*>(ScenePlacePointer()) : nullptr; }

LUMIVA_EXPORT bool LumivaIsModuleRecommended() {
    IDirectDraw7* directDraw = nullptr;
    if (FAILED(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr)) ||
        !directDraw)
        return false;
    DDCAPS halCaps{};
    DDCAPS helCaps{};
    halCaps.dwSize = sizeof halCaps;
    helCaps.dwSize = sizeof helCaps;
    const HRESULT caps = directDraw->GetCaps(&halCaps, &helCaps);
    // The DirectDraw object is released before the result is checked, so it is freed on every path
    // after it was made.
    directDraw->Release();
    // A failed GetCaps counts as not recommended, as does video memory below
    // kRecommendedVideoMemory; physical memory is then checked against kRecommendedPhysicalMemory.
    if (FAILED(caps) || halCaps.dwVidMemTotal < kRecommendedVideoMemory) return false;
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return status.dwTotalPhys >= kRecommendedPhysicalMemory;
}

// Both timer hooks do nothing.
LUMIVA_EXPORT void TestTimerBegin() {}
LUMIVA_EXPORT void TestTimerEnd() {}
