// The text slots, over the shell's font table. Those that lay text out
// may call the host's picture handler, which may release the shell.
#include "draw2d/text/TextShellOperations.h"
#include "shell/KDrawShell.h"

// The unused argument is passed through to the font table.
bool KDrawShell::CreateFont(const char* descriptor, int unused, int id) {
    return fonts.CreateFont(textServices, descriptor, unused, id);
}

void KDrawShell::OutputText(int id, const char* text, int length, int x, int y, DWORD colour, int wrapWidth, int z,
                            DWORD gradient) {
    // The layout and drawing calls are bracketed by a hold; CreateFont, ReleaseFont and the
    // handler setters are not.
    KShellCallHold hold(this);
    ::OutputText(fonts, textServices, id, text, length, x, y, colour, wrapWidth, z, gradient);
}

void KDrawShell::OutputTextEx(int id, const char* text, int length, float x, float y, DWORD colour, int wrapWidth,
                              float z, DWORD gradient) {
    KShellCallHold hold(this);
    ::OutputTextEx(fonts, textServices, id, text, length, x, y, colour, wrapWidth, z, gradient);
}

int KDrawShell::GetTextExtent(int id, const char* text, int length, int width) {
    KShellCallHold hold(this);
    // Measuring reads textServices only, not the font table.
    return ::GetTextExtent(textServices, id, text, length, width);
}

int KDrawShell::OutputTextInRect(int id, KTextRect* rect, const char* text, int length, int width) {
    KShellCallHold hold(this);
    return ::OutputTextInRect(fonts, textServices, id, rect, text, length, width);
}

int KDrawShell::OutputTextInRectEx(int id, KTextRect* rect, const char* text, int length, int width) {
    KShellCallHold hold(this);
    return ::OutputTextInRectEx(fonts, textServices, id, rect, text, length, width);
}

int KDrawShell::HitTestText(int x, int y, int id, KTextRect* rect, const char* text, int length, int width) {
    KShellCallHold hold(this);
    return ::HitTestText(fonts, textServices, x, y, id, rect, text, length, width);
}

void KDrawShell::ReleaseFont(int id) { fonts.ReleaseFont(id); }

// Only one handler is kept; a new one replaces the old. The result is always 0.
int KDrawShell::SetTextImageHandler(ITextImageHandler* handler) {
    textImageHandler = handler;
    return 0;
}

int KDrawShell::RemoveTextImageHandler(ITextImageHandler* handler) {
    // Clears the slot only when it still holds this handler, so removing an older handler does not
    // drop a newer one.
    if (textImageHandler == handler) textImageHandler = nullptr;
    return 0;
}
