// lumiva-end-alive and lumiva-end-alive-dlopen: a host that ends the
// process with the module's objects still alive, as a client that crashes
// out of its main loop or simply returns from main does.
//
//   lumiva-end-alive[-dlopen] released-shell|live-shell [--dlclose]
//
// The demo's whole scene (the place with its loader threads, models,
// effects, lightning, particles, a beam and a ribbon) is loaded and drawn
// for a few frames. Then either the shell's Release runs with the scene
// still alive ("released-shell": the host can no longer give the scene
// back), or nothing is given back at all ("live-shell"). The program then
// returns from main; with --dlclose (the dlopen build only) the module is
// closed first, with everything still alive.
//
// The handles the host keeps stay in globals of the host, where the leak
// checker sees them: what a host holds at exit is the host's, not a leak of
// the module. What must not happen is a crash, an abort or a use of freed
// memory while the module's objects are destroyed at unload, nor an object
// of the device given back twice.
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "d3d9/Control.h"
#include "host/ClientScene.h"
#include "host/ClientScreen.h"
#include "lumiva/IKDrawShell.h"
#include "lumiva/IScenePlace.h"
#include "lumiva/basrel/DataRoot.h"
#include "lumiva/basrel/HostGlobals.h"
#include "host/SampleData.h"
#include "win32/Control.h"

#ifdef LUMIVA_END_ALIVE_DLOPEN
#include <dlfcn.h>

#include "lumiva/LumivaExports.h"
#else
#include "shell/ModuleExports.h"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 800, kHeight = 600;
constexpr int kFrames = 6;

// What the host still holds when it ends.
struct Held {
    IKDrawShell* shell = nullptr;
    IScenePlace* place = nullptr;
    ClientScreen* hud = nullptr;
    ClientScene* scene = nullptr;
    void* module = nullptr;
};
Held g_held;

// Constructed before anything of the module in this program and destroyed
// after it: the last word on what the module's unload gave back twice.
struct UnloadCheck {
    ~UnloadCheck() {
        const auto over = lumiva::d3d9::OverReleases();
        if (!over.empty()) {
            std::fprintf(stderr, "lumiva-end-alive: %zu device objects released more often than taken (%s)\n",
                         over.size(), over.front().c_str());
            std::_Exit(1);
        }
    }
};
[[gnu::init_priority(101)]] UnloadCheck g_unloadCheck;

bool ParseArguments(int argc, char** argv, bool* releaseShell, bool* closeModule) {
    if (argc < 2) return false;
    const std::string how = argv[1];
    if (how != "released-shell" && how != "live-shell") return false;
    *releaseShell = how == "released-shell";
    *closeModule = argc == 3 && std::strcmp(argv[2], "--dlclose") == 0;
#ifndef LUMIVA_END_ALIVE_DLOPEN
    if (*closeModule) return false;
#endif
    return argc == 2 || *closeModule;
}

#ifdef LUMIVA_END_ALIVE_DLOPEN
template <class Fn>
Fn Export(const char* name) {
    return reinterpret_cast<Fn>(dlsym(g_held.module, name));
}
#endif

// The demo's sample data, the debug line off (it shows timings).
bool PrepareSampleRoot(const fs::path& root) {
    std::error_code error;
    fs::remove_all(root, error);
    if (!WriteSampleData(root.string())) return false;
    std::ofstream(root / "config.ini") << "[Client]\nShowDebugInfo=0\n";
    return true;
}

IKDrawShell* MakeShell() {
#ifdef LUMIVA_END_ALIVE_DLOPEN
    g_held.module = dlopen(LUMIVA_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!g_held.module) {
        std::fprintf(stderr, "lumiva-end-alive: cannot load %s: %s\n", LUMIVA_MODULE_FILE, dlerror());
        return nullptr;
    }
    auto create = Export<KCreateLumivaShellFn>("CreateLumivaShell4");
    return create ? create() : nullptr;
#else
    return CreateLumivaShell4();
#endif
}

IScenePlace* MakePlace() {
#ifdef LUMIVA_END_ALIVE_DLOPEN
    auto create = Export<KCreateScenePlaceFn>("CreateScenePlaceC");
    return create ? static_cast<IScenePlace*>(create()) : nullptr;
#else
    return static_cast<IScenePlace*>(CreateScenePlaceC());
#endif
}

}  // namespace

int main(int argc, char** argv) {
    bool releaseShell = false, closeModule = false;
    if (!ParseArguments(argc, argv, &releaseShell, &closeModule)) {
        std::fprintf(stderr, "usage: lumiva-end-alive released-shell|live-shell [--dlclose]\n");
        return 2;
    }
    const char* base = std::getenv("LUMIVA_TEST_TMP");
    const fs::path root = fs::path(base ? base : fs::temp_directory_path().string()) /
                          ("lumiva-end-alive-" + std::to_string(getpid()));
    if (!PrepareSampleRoot(root)) {
        std::fprintf(stderr, "lumiva-end-alive: cannot write the sample data into %s\n", root.c_str());
        return 1;
    }
    lumiva::win32::SetMessageBoxLog([](const std::string&) {});
    lumiva::win32::InstallManualClock(100000);
    g_SetRootPath(root.c_str());
    g_SetMainHWnd(CreateWindowExA(0, "LumivaEndAlive", "Lumiva", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, nullptr, nullptr));

    g_held.shell = MakeShell();
    if (!g_held.shell || !g_held.shell->Create(kWidth, kHeight, 0, 0, 0)) {
        std::fprintf(stderr, "lumiva-end-alive: no shell\n");
        return 1;
    }
    g_held.place = MakePlace();
    if (!g_held.place) return 1;
    g_held.hud = new ClientScreen(g_held.shell, kWidth, kHeight);
    g_held.scene = new ClientScene(g_held.shell, g_held.place, *g_held.hud);
    if (!g_held.hud->Load(root.string()) || !g_held.scene->Load()) return 1;
    for (int frame = 0; frame < kFrames; ++frame) {
        lumiva::win32::AdvanceClock(16);
        g_held.scene->DrawFrame(frame, kFrames);
    }
    if (releaseShell) {
        g_held.shell->Release();
        g_held.shell = nullptr;
    }
#ifdef LUMIVA_END_ALIVE_DLOPEN
    if (closeModule) {
        if (dlclose(g_held.module) != 0) return 1;
        // Only a module that really went ran its unload.
        if (void* still = dlopen(LUMIVA_MODULE_FILE, RTLD_NOW | RTLD_NOLOAD)) {
            std::fprintf(stderr, "lumiva-end-alive: the module stayed loaded after dlclose\n");
            dlclose(still);
            return 1;
        }
    }
#endif
    std::error_code error;
    fs::remove_all(root, error);
    std::printf("lumiva-end-alive: ended with the scene alive (%s%s)\n", releaseShell ? "shell released" : "shell alive",
                closeModule ? ", module closed" : "");
    return 0;
}
