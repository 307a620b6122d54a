// Surviving the X server going away. Xlib's default answer to a broken
// connection is to end the process; with an exit handler that returns,
// Xlib marks the connection dead instead, and the host closes its windows
// (WM_CLOSE first, then as destroyed) without touching SDL's X side again.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

#include "Platform/Host/PlatHostInt.h"

namespace {

std::atomic<bool> g_gone{false};
Display *g_watched = nullptr;  // owner thread

int OnIoError(Display *) {
    return 0;  // the exit handler below decides
}

void OnIoExit(Display *, void *) {
    g_gone = true;
}

}  // namespace

void IPlatHost::WatchDisplay(SDL_Window *window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display ||
        info.info.x11.display == g_watched)
        return;
    g_watched = info.info.x11.display;
    XSetIOErrorHandler(OnIoError);
    XSetIOErrorExitHandler(g_watched, OnIoExit, nullptr);
}

bool IPlatHost::DisplayGone() {
    return g_gone;
}
