/*
 * Creates the demo's borderless win32 window and, when SDL2 is built in and a display is named,
 * mirrors frames to a real SDL window. Open always makes the win32 window first. The SDL Display
 * is optional: it is dropped when it cannot open or when its video driver draws nowhere, so
 * IsShown tells whether frames reach a screen. PresentedFrame copies the window's client area out
 * of the desktop front buffer, Show pushes a frame to SDL and pumps its events, and ReadShown
 * reads back what SDL last presented.
 */
#include "MainWindow.h"

#include <cstdio>
#include <cstdlib>

#include "win32/Control.h"

#ifdef LUMIVA_HAVE_SDL2
#include <SDL.h>
#endif

struct MainWindow::Display {
#ifdef LUMIVA_HAVE_SDL2
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;

    // Each object is made only if the one before it succeeded, and success needs the texture.
    // Anything made before a failure is freed by the destructor when the caller resets the
    // Display.
    bool Open(int w, int h) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        width = w;
        height = h;
        window = SDL_CreateWindow("Lumiva demo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer)
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        return texture != nullptr;
    }
    // SDL falls back to a driver that draws nowhere when no display answers.
    const char* DriverWithoutScreen() const {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver) return "none";
        for (const char* offscreen : {"offscreen", "dummy"})
            if (!SDL_strcasecmp(driver, offscreen)) return driver;
        return nullptr;
    }
    // Destroys the objects in the reverse order of their creation.
    ~Display() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
#else
    bool Open(int, int) { return false; }
    const char* DriverWithoutScreen() const { return nullptr; }
#endif
};

MainWindow::MainWindow() = default;

MainWindow::~MainWindow() {
    if (m_window) DestroyWindow(m_window);
}

bool MainWindow::Open(int width, int height, bool headless) {
    // The machine's screen holds the window with its frame.
    lumiva::win32::SetDesktopSize(width + 256, height + 256);
    m_window = CreateWindowExA(0, "LumivaDemo", "Lumiva demo", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                               nullptr, nullptr, nullptr);
    if (!m_window) return false;
    // With no DISPLAY, an empty one or --headless, the window still exists and Open succeeds;
    // frames simply stay in memory.
    const char* display = std::getenv("DISPLAY");
    if (headless || !display || !*display) return true;
    m_display = std::make_unique<Display>();
    if (!m_display->Open(width, height)) {
        std::fprintf(stderr, "lumiva-demo: no window on display %s; frames stay in memory\n", display);
        m_display.reset();
    } else if (const char* driver = m_display->DriverWithoutScreen()) {
        std::fprintf(stderr,
                     "lumiva-demo: no display answers on %s (SDL's video driver is %s); frames stay in memory\n",
                     display, driver);
        m_display.reset();
    }
    return true;
}

bool MainWindow::IsShown() const { return m_display != nullptr; }

// The area is clipped to the desktop's right and bottom edges. An area starting off the desktop,
// or clipped to nothing, gives an empty image. Pixels are copied row by row, top to bottom.
lumiva::d3d9::Image MainWindow::PresentedFrame() const {
    lumiva::d3d9::Image frame;
    RECT area{};
    if (!lumiva::win32::ClientAreaOnDesktop(m_window, &area)) return frame;
    const lumiva::d3d9::Image desktop = lumiva::d3d9::FrontBuffer();
    const LONG right = area.right < LONG(desktop.width) ? area.right : LONG(desktop.width);
    const LONG bottom = area.bottom < LONG(desktop.height) ? area.bottom : LONG(desktop.height);
    if (area.left < 0 || area.top < 0 || right <= area.left || bottom <= area.top) return frame;
    frame.width = UINT(right - area.left);
    frame.height = UINT(bottom - area.top);
    frame.pixels.reserve(size_t(frame.width) * frame.height);
    for (LONG y = area.top; y < bottom; ++y)
        for (LONG x = area.left; x < right; ++x) frame.pixels.push_back(desktop.At(UINT(x), UINT(y)));
    return frame;
}

// The result is false only when SDL reports a quit. A frame whose size differs from the window is
// skipped, but events are still pumped first.
bool MainWindow::Show(const lumiva::d3d9::Image& frame) {
#ifdef LUMIVA_HAVE_SDL2
    if (!m_display) return true;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT) return false;
    if (int(frame.width) != m_display->width || int(frame.height) != m_display->height) return true;
    // The pitch is one row in bytes: width times four for D3DCOLOR.
    SDL_UpdateTexture(m_display->texture, nullptr, frame.pixels.data(), int(frame.width * sizeof(D3DCOLOR)));
    SDL_RenderClear(m_display->renderer);
    SDL_RenderCopy(m_display->renderer, m_display->texture, nullptr, nullptr);
    SDL_RenderPresent(m_display->renderer);
#else
    (void)frame;
#endif
    return true;
}

lumiva::d3d9::Image MainWindow::ReadShown() const {
    lumiva::d3d9::Image shown;
#ifdef LUMIVA_HAVE_SDL2
    if (!m_display) return shown;
    // The software renderer draws straight into the window's surface.
    shown.width = UINT(m_display->width);
    shown.height = UINT(m_display->height);
    shown.pixels.resize(size_t(shown.width) * shown.height);
    // A failed read returns an empty image rather than a partly filled one.
    if (SDL_RenderReadPixels(m_display->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.pixels.data(),
                             int(shown.width * sizeof(D3DCOLOR))) != 0)
        return {};
    // Forces the alpha byte to 0xFF, so every pixel is opaque whatever alpha the read gave.
    for (D3DCOLOR& pixel : shown.pixels) pixel |= 0xFF000000u;
#endif
    return shown;
}
