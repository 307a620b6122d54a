// Xlib on its own (SDL's window-system header brings it in): its macros
// (None, Bool, Status) would break the test framework's headers.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

// The X server has mapped the window and shows it.
bool XServerShowsWindow(SDL_Window *window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    XWindowAttributes a{};
    return XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a) && a.map_state == IsViewable;
}

// Sends a request the server refuses (mapping a window id nobody has) and
// waits for the answer; true when the call returned into this process.
bool XServerRefusesARequest(SDL_Window *window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    XMapWindow(info.info.x11.display, 1);
    XSync(info.info.x11.display, False);
    return true;
}
