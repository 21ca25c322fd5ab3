/*
 * Keeps the process's one GDI+ token, where zero means no session, so a second start keeps the
 * first session and a second stop does nothing.
 */
#include <windows.h>
#include <gdiplus.h>

#include "shellcore/ShellGlobals.h"

namespace {

ULONG_PTR g_GdiplusToken = 0;

}  // namespace

void StartGdiplusSession() {
    if (g_GdiplusToken) return;
    Gdiplus::GdiplusStartupInput input;
    // A failed startup puts the token back to zero.
    if (Gdiplus::GdiplusStartup(&g_GdiplusToken, &input, nullptr) != Gdiplus::Ok) g_GdiplusToken = 0;
}

void StopGdiplusSession() {
    if (!g_GdiplusToken) return;
    Gdiplus::GdiplusShutdown(g_GdiplusToken);
    g_GdiplusToken = 0;
}

bool GdiplusSessionActive() { return g_GdiplusToken != 0; }
