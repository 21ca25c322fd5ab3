// The same sprite workload drawn by our device and by SDL2's software
// renderer in one run: 1,000 alpha-blended 64 x 64 sprites on 800 x 600.
// The two sides draw blocks of frames in turn, and each is timed alone too
// (FrameBlocks.h). The "ratio" counter is our median frame's wall time over
// SDL2's, "cpu_ratio" the same in processor time, all our raster threads
// counted (SideTimes.h). The module's real path is
// there too: the sprites as type 4 records through DrawPrimitives, from an
// SPR picture (A4R4G4B4 tiles) in blend mode 5 (LINEAR filtering).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <d3d9.h>

#include <cmath>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "BenchScratch.h"
#include "FrameBlocks.h"
#include "PeerRow.h"
#include "ByteWriter.h"
#include "SprWriter.h"
#include "basrel/BasrelReset.h"
#include "lumiva/basrel/DataRoot.h"
#include "lumiva/basrel/HostGlobals.h"
#include "d3d9/Control.h"
#include "lumiva/IKDrawShell.h"
#include "lumiva/PrimitiveRecords.h"
#include "shell/ModuleExports.h"
#include "textures/KImageTexture.h"
#include "win32/Control.h"

namespace {

constexpr int kSprites = 1000;
constexpr int kSize = 64;

struct Placement {
    int x, y;
};

// Fixed positions from a small LCG, the same for both sides.
std::vector<Placement> Placements() {
    std::vector<Placement> out;
    uint32_t seed = 12345;
    for (int i = 0; i < kSprites; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = int((seed >> 8) % (800 - kSize));
        seed = seed * 1103515245u + 12345u;
        const int y = int((seed >> 8) % (600 - kSize));
        out.push_back({x, y});
    }
    return out;
}

// A soft disc: alpha falls from the centre to the rim.
std::vector<uint32_t> SpritePixels() {
    std::vector<uint32_t> argb(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
            const uint32_t alpha = d >= 1.0 ? 0 : uint32_t(255 * (1.0 - d));
            argb[size_t(y) * kSize + size_t(x)] = alpha << 24 | 0x40A0FFu;
        }
    return argb;
}

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

// The module's pictures are A4R4G4B4 drawn with LINEAR filtering; the plain
// case is A8R8G8B8 with POINT.
struct Pictures {
    D3DFORMAT format;
    DWORD filter;
};

// The sprite as the module keeps it: 4 bits a channel, rounded.
std::vector<uint16_t> To4444(const std::vector<uint32_t>& argb) {
    std::vector<uint16_t> out;
    for (uint32_t p : argb) {
        uint16_t v = 0;
        for (int shift = 0; shift < 32; shift += 8) v |= uint16_t((((p >> shift) & 255) * 15 + 127) / 255 << (shift / 2));
        out.push_back(v);
    }
    return out;
}

// The same 4-bit sprite widened back to 8 bits, for SDL2.
std::vector<uint32_t> From4444(const std::vector<uint16_t>& texels) {
    std::vector<uint32_t> out;
    for (uint16_t t : texels) {
        uint32_t v = 0;
        for (int shift = 0; shift < 16; shift += 4) v |= uint32_t(((t >> shift) & 15) * 17) << (shift * 2);
        out.push_back(v);
    }
    return out;
}

std::vector<uint32_t> PicturePixels(const Pictures& pictures) {
    const std::vector<uint32_t> argb = SpritePixels();
    return pictures.format == D3DFMT_A4R4G4B4 ? From4444(To4444(argb)) : argb;
}

class OurSide {
public:
    explicit OurSide(Pictures pictures) : m_pictures(pictures) {}
    bool Open() {
        BasrelResetForTests();
        lumiva::d3d9::ResetForTests();
        lumiva::win32::SetDesktopSize(1056, 856);
        g_SetRootPath(BenchScratchFolder().c_str());
        m_window = CreateWindowExA(0, "LumivaBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                   nullptr, nullptr);
        g_SetMainHWnd(m_window);
        m_shell = CreateLumivaShell4();
        if (!m_shell || !m_shell->Create(800, 600, 0, 0, 0)) return false;
        IDirect3DDevice9* device = m_shell->GetDevice();
        if (FAILED(device->CreateTexture(kSize, kSize, 1, 0, m_pictures.format, D3DPOOL_MANAGED, &m_texture, nullptr)))
            return false;
        D3DLOCKED_RECT locked{};
        m_texture->LockRect(0, &locked, nullptr, 0);
        const std::vector<uint32_t> pixels = SpritePixels();
        const std::vector<uint16_t> small = To4444(pixels);
        for (int y = 0; y < kSize; ++y) {
            uint8_t* row = static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch;
            if (m_pictures.format == D3DFMT_A4R4G4B4)
                std::memcpy(row, &small[size_t(y) * kSize], kSize * 2);
            else
                std::memcpy(row, &pixels[size_t(y) * kSize], kSize * 4);
        }
        m_texture->UnlockRect(0);
        return true;
    }
    void Draw(const std::vector<Placement>& placements) {
        IDirect3DDevice9* device = m_shell->GetDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        device->SetTexture(0, m_texture);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, m_pictures.filter);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, m_pictures.filter);
        for (const Placement& p : placements) {
            const float x = float(p.x) - 0.5f, y = float(p.y) - 0.5f, s = float(kSize);
            const Vertex quad[4] = {{x, y, 0, 1, 0xFFFFFFFFu, 0, 0},
                                    {x + s, y, 0, 1, 0xFFFFFFFFu, 1, 0},
                                    {x, y + s, 0, 1, 0xFFFFFFFFu, 0, 1},
                                    {x + s, y + s, 0, 1, 0xFFFFFFFFu, 1, 1}};
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        }
        device->EndScene();
    }
    ~OurSide() {
        if (m_texture) m_texture->Release();
        if (m_shell) m_shell->Release();
        if (m_window) DestroyWindow(m_window);
    }

private:
    Pictures m_pictures;
    HWND m_window = nullptr;
    IKDrawShell* m_shell = nullptr;
    IDirect3DTexture9* m_texture = nullptr;
};

// The sprites as the module draws them: records of an SPR picture, looked
// up in the image cache and drawn by the dispatcher.
class ModuleRecordSide {
public:
    explicit ModuleRecordSide(Pictures) {}
    bool Open(const std::vector<Placement>& placements) {
        BasrelResetForTests();
        lumiva::d3d9::ResetForTests();
        lumiva::win32::SetDesktopSize(1056, 856);
        const std::string root = BenchScratchFolder() + "/module-sprites";
        std::filesystem::create_directories(root);
        g_SetRootPath(root.c_str());
        const uint16_t side = uint16_t(kSize);
        WriteFileBytes(root + "/disc.spr",
                       WriteSpr(SprSpriteInfo{side, side, 0, 0, 1, 1}, {{side, side, 0, 0, SpritePixels()}}));
        m_window = CreateWindowExA(0, "LumivaBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                   nullptr, nullptr);
        g_SetMainHWnd(m_window);
        m_shell = CreateLumivaShell4();
        if (!m_shell || !m_shell->Create(800, 600, 0, 0, 0)) return false;
        for (const Placement& p : placements) {
            KPrimPictureEx r;
            std::memset(static_cast<void*>(&r), 0, sizeof r);
            new (&r) KPrimPictureEx();
            r.ax = p.x, r.ay = p.y;
            r.blue = r.green = r.red = 0xFF;
            r.blendMode = 5;  // full colour (white here), LINEAR filtering
            r.imageType = kImageSprite;
            std::strcpy(r.fileName, "disc.spr");
            r.r0 = -1000, r.r1 = -1000, r.r2 = 1000, r.r3 = 1000;
            m_records.push_back(r);
        }
        return true;
    }
    void Draw(const std::vector<Placement>&) {
        IDirect3DDevice9* device = m_shell->GetDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_shell->DrawPrimitives(int(m_records.size()), m_records.data(), PRIM_RECT_PICTURES, 1, 0, -1, -1.0f);
        device->EndScene();
    }
    ~ModuleRecordSide() {
        if (m_shell) m_shell->Release();
        if (m_window) DestroyWindow(m_window);
    }

private:
    HWND m_window = nullptr;
    IKDrawShell* m_shell = nullptr;
    std::vector<KPrimPictureEx> m_records;
};

class SdlSide {
public:
    bool Open(const Pictures& pictures) {
        m_target = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_ARGB8888);
        if (m_target) m_renderer = SDL_CreateSoftwareRenderer(m_target);
        if (!m_renderer) return false;
        std::vector<uint32_t> pixels = PicturePixels(pictures);
        SDL_Surface* sprite = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kSize, kSize, 32, kSize * 4,
                                                                 SDL_PIXELFORMAT_ARGB8888);
        if (!sprite) return false;
        m_texture = SDL_CreateTextureFromSurface(m_renderer, sprite);
        SDL_FreeSurface(sprite);
        if (!m_texture) return false;
        SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_BLEND);
        return true;
    }
    void Draw(const std::vector<Placement>& placements) {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        for (const Placement& p : placements) {
            const SDL_Rect rect{p.x, p.y, kSize, kSize};
            SDL_RenderCopy(m_renderer, m_texture, nullptr, &rect);
        }
        SDL_RenderFlush(m_renderer);
    }
    ~SdlSide() {
        if (m_texture) SDL_DestroyTexture(m_texture);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        if (m_target) SDL_FreeSurface(m_target);
    }

private:
    SDL_Surface* m_target = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
};

bool OpenSide(OurSide& side, const std::vector<Placement>&) { return side.Open(); }
bool OpenSide(ModuleRecordSide& side, const std::vector<Placement>& placements) { return side.Open(placements); }

// Our side on `threads` raster threads (set after the shell, whose start
// resets the device's settings) against SDL2's one thread.
template <class Ours = OurSide>
void RunSprites(benchmark::State& state, const std::string& name, Pictures pictures, int threads) {
    const std::vector<Placement> placements = Placements();
    Ours ours(pictures);
    SdlSide sdl;
    if (!OpenSide(ours, placements) || !sdl.Open(pictures)) return state.SkipWithError("cannot set up both renderers");
    std::string wrong = SetOurThreads(threads);
    ours.Draw(placements);
    if (wrong.empty()) wrong = CheckOurWorkers(threads);
    if (!wrong.empty()) return state.SkipWithError(wrong.c_str());
    state.SetLabel("ours " + std::to_string(threads) + " raster threads, SDL2 1 thread; " + std::to_string(kSprites) +
                   " sprites " + std::to_string(kSize) + "x" + std::to_string(kSize) + " on 800x600; blocks of " +
                   std::to_string(kFramesPerBlock) + " frames, median frame");
    state.counters["our_threads"] = threads;
    state.counters["peer_threads"] = 1;
    TimeSides(
        state, name + ", ours on " + std::to_string(threads) + " threads",
        [&](int frames) { return OurFrames([&] { ours.Draw(placements); }, frames); }, "sdl2",
        [&](int frames) { return CallingThreadFrames([&] { sdl.Draw(placements); }, frames); });
}

}  // namespace

// The argument of every row is our raster thread count; SDL2's renderer
// draws on one thread, so the 1-thread rows are the like-for-like ones.
void BM_SpritesOursVsSdl2(benchmark::State& state) {
    RunSprites(state, "Sprites", {D3DFMT_A8R8G8B8, D3DTEXF_POINT}, int(state.range(0)));
}
// The module's real pictures: A4R4G4B4, LINEAR.
void BM_ModulePicturesOursVsSdl2(benchmark::State& state) {
    RunSprites(state, "ModulePictures", {D3DFMT_A4R4G4B4, D3DTEXF_LINEAR}, int(state.range(0)));
}
// The same pictures as sprite records through the dispatcher. The records
// share one texture, so they reach the device as one large draw, which the
// rasterizer splits into bands across its threads.
void BM_ModuleSpriteRecordsOursVsSdl2(benchmark::State& state) {
    RunSprites<ModuleRecordSide>(state, "ModuleSpriteRecords", {D3DFMT_A4R4G4B4, D3DTEXF_LINEAR},
                                 int(state.range(0)));
}

// Each row times its own blocks: one run of it is the whole row.
BENCHMARK(BM_SpritesOursVsSdl2)->ArgName("threads")->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModulePicturesOursVsSdl2)->ArgName("threads")->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleSpriteRecordsOursVsSdl2)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
