// lumiva-end-alive and lumiva-end-alive-dlopen: a host that ends the
// process with the module's objects still alive, as a client that crashes
// out of its main loop or simply returns from main does.
//
//   lumiva-end-alive[-dlopen] released-shell|live-shell [--dlclose]
//   lumiva-end-alive model-without-shell
//
// The demo's whole scene (the place with its loader threads, models,
// effects, lightning, particles, a beam and a ribbon) is loaded and drawn
// for a few frames, and static meshes are made, some filled with vertices,
// indices and a texture, and dropped: no slot gives one back, so the
// module frees them when it goes. Then either the shell's Release runs with the scene
// still alive ("released-shell": the host can no longer give the scene
// back), or nothing is given back at all ("live-shell"). The program then
// returns from main; with --dlclose (the dlopen build only) the module is
// closed first, with everything still alive.
//
// "model-without-shell" (linked in only) never makes a shell: it loads a
// model with its mesh and material through the module's model manager on
// a device of its own and ends with exit(0), so the module-wide managers
// go at exit with records that give textures back into one another.
//
// The handles the host keeps stay in globals of the host, where the leak
// checker sees them: what a host holds at exit is the host's, not a leak of
// the module. The static meshes are not kept anywhere: one the module did
// not free is a leak. What must not happen is a crash, an abort or a use of
// freed memory while the module's objects are destroyed at unload, nor an
// object of the device given back twice.
#include <unistd.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DdsWriter.h"
#include "MaterialFileWriter.h"
#include "MeshFileWriter.h"
#include "d3d9/Control.h"
#include "effects/KStaticMesh.h"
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
#include "scene/KModel.h"
#include "scene/KModelManager.h"
#include "shell/ModuleExports.h"
#include "tests/support/WindowedDevice.h"
#include "textures/TextureManager.h"
#endif

class KModel;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 800, kHeight = 600;
constexpr int kFrames = 6;
constexpr int kStaticMeshes = 6;

// What the host still holds when it ends.
struct Held {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    KModel* model = nullptr;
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

enum class Ending { kReleasedShell, kLiveShell, kModelWithoutShell };

bool ParseArguments(int argc, char** argv, Ending* ending, bool* closeModule) {
    if (argc < 2) return false;
    const std::string how = argv[1];
#ifndef LUMIVA_END_ALIVE_DLOPEN
    if (how == "model-without-shell") {
        *ending = Ending::kModelWithoutShell;
        return argc == 2;
    }
#endif
    if (how != "released-shell" && how != "live-shell") return false;
    *ending = how == "released-shell" ? Ending::kReleasedShell : Ending::kLiveShell;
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

// Static meshes of the shell's device, every other one filled with a
// quad and a small texture; the host keeps none of them.
[[gnu::noinline]] bool MakeDroppedStaticMeshes(IKDrawShell* shell) {
    const float quad[4][5] = {{0, 0, 0, 0, 0}, {8, 0, 0, 1, 0}, {0, 8, 0, 0, 1}, {8, 8, 0, 1, 1}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    dds::File picture;
    picture.width = picture.height = 4;
    picture.format = dds::Masks(dds::kRgb | dds::kAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    picture.data.assign(4 * 4 * 4, 0xC0);
    const std::vector<uint8_t> image = dds::Write(picture);
    for (int i = 0; i < kStaticMeshes; ++i) {
        IKStaticMesh* mesh = shell->CreateStaticMesh(8, 8);
        if (!mesh) return false;
        if (i % 2 == 0 && (!mesh->SetVertices(quad, sizeof quad) || !mesh->SetIndices(indices, sizeof indices) ||
                           !mesh->SetTexture(image.data(), int32_t(image.size()))))
            return false;
    }
    return true;
}

#ifndef LUMIVA_END_ALIVE_DLOPEN
// A mesh with its common ground shadow and a material with one loaded
// texture: both hold records of the texture manager.
bool WriteModelFiles(const fs::path& root) {
    std::error_code error;
    fs::create_directories(root / "model" / "texture", error);
    dds::File skin;
    skin.width = skin.height = 4;
    skin.format = dds::Masks(dds::kRgb | dds::kAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    skin.data.assign(4 * 4 * 4, 0x80);
    meshfile::File mesh;
    mesh.blocks.push_back(meshfile::GridBlock(2, 2));
    const mtlfile::File material = mtlfile::OneTextureFile("art\\skin.dds");
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(root / "model" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(out);
    };
    return write("hero.mesh", meshfile::Write(mesh)) && write("hero.mtl", mtlfile::Write(material)) &&
           write("texture/skin.dds", dds::Write(skin));
}

// The model manager on the program's own device, as a tool that only
// shows models would use it; then the process ends at once.
[[noreturn]] void EndWithModelWithoutShell(const fs::path& root) {
    if (!WriteModelFiles(root)) {
        std::fprintf(stderr, "lumiva-end-alive: cannot write the model files into %s\n", root.c_str());
        std::exit(1);
    }
    const HWND window = g_GetMainHWnd();
    g_held.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = WindowedTestParametersWithDepth(window, kWidth, kHeight);
    if (!g_held.d3d || g_held.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                                D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &g_held.device) != D3D_OK) {
        std::fprintf(stderr, "lumiva-end-alive: no device\n");
        std::exit(1);
    }
    if (!g_pTextureManager->Init(g_held.device, 1, 0) || g_pModelManager->SetDevice(g_held.device) != 0 ||
        g_pModelManager->CreateEmptyModel(&g_held.model) != 0) {
        std::fprintf(stderr, "lumiva-end-alive: no model manager\n");
        std::exit(1);
    }
    KModelRecord* record = g_held.model->ownRecord;
    if (g_pModelManager->LoadModel(record, "\\model\\hero.mesh") != 0 ||
        g_pModelManager->LoadMaterial(record, "\\model\\hero.mtl") != 0 ||
        g_pModelManager->InitMaterial(record, "\\model\\hero.mtl") != 0 || g_pTextureManager->GetLoadedCount() == 0) {
        std::fprintf(stderr, "lumiva-end-alive: the model did not load\n");
        std::exit(1);
    }
    std::error_code error;
    fs::remove_all(root, error);
    std::printf("lumiva-end-alive: ended with a model and no shell\n");
    std::fflush(stdout);
    std::exit(0);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    Ending ending = Ending::kLiveShell;
    bool closeModule = false;
    if (!ParseArguments(argc, argv, &ending, &closeModule)) {
        std::fprintf(stderr, "usage: lumiva-end-alive released-shell|live-shell [--dlclose] | model-without-shell\n");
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
#ifndef LUMIVA_END_ALIVE_DLOPEN
    if (ending == Ending::kModelWithoutShell) EndWithModelWithoutShell(root);
#endif
    const bool releaseShell = ending == Ending::kReleasedShell;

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
    if (!MakeDroppedStaticMeshes(g_held.shell)) {
        std::fprintf(stderr, "lumiva-end-alive: no static meshes\n");
        return 1;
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
