// Surviving the X server going away. Xlib's default answer to a broken
// connection is to end the process; with an exit handler that returns,
// Xlib marks the connection dead instead, and the host closes its windows
// (WM_CLOSE first, then as destroyed) without touching SDL's X side again.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Platform/Host/PlatHost.h"
#include "Platform/Host/PlatHostInt.h"
#include "Platform/PlatCrash.h"

namespace {

std::atomic<bool> g_gone{false};
std::atomic<bool> g_heard{false};  // the owner closes its windows after the loss

int OnIoError(Display *) {
    return 0;  // the exit handler below decides
}

// Xlib's default answer to an error reply is to end the process, from
// inside whatever call received it; a server going away mid-frame can
// answer a buffer swap with one. The request fails, the program goes on,
// and a broken connection still reaches the handlers above.
int OnProtocolError(Display *display, XErrorEvent *event) {
    char text[160] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    fprintf(stderr, "Vd: the X server refused request %u.%u: %s\n", event->request_code, event->minor_code, text);
    return 0;
}

constexpr char kLostLine[] = "Vd: the display connection was lost; the program ends";
// How long the owner has to hear of the loss before the program ends
// without it.
constexpr auto kHearingTime = std::chrono::seconds(3);

void OnIoExit(Display *, void *) {
    if (g_gone.exchange(true))
        return;
    // The call that found the connection broken returns into SDL, which may
    // fault on the dead connection before the host sees the flag.
    PlatCrashNoteDisplayLost(kLostLine);
    // From here Xlib answers every call at once, and a caller that waits for
    // an event in a loop (SDL waits so for a window to be shown) never gets
    // out of it. The owner normally hears of the loss at its next poll and
    // the program ends in order; if it does not within a few seconds, the
    // thread that met the loss is stuck in such a loop, and the program ends
    // as after a fault on the dead connection.
    std::thread([] {
        const auto deadline = std::chrono::steady_clock::now() + kHearingTime;
        while (!g_heard && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (g_heard)
            return;
        ssize_t ignored = write(2, kLostLine, sizeof kLostLine - 1);
        ignored = write(2, "\n", 1);
        (void)ignored;
        _exit(1);
    }).detach();
}

}  // namespace

// Installed for every window SDL makes, not once a connection: SDL closes
// the connection with the last window and puts back Xlib's default handler,
// and the next connection may sit at the old one's address, so no pointer
// tells a new connection from one already watched. Installing again is a
// few assignments.
void IPlatHost::WatchDisplay(SDL_Window *window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    Display *display = info.info.x11.display;
    // A write to a server that went away must fail with EPIPE so that Xlib
    // reaches the handlers below; SIGPIPE's default action would end the
    // process first. Children get the default back (PlatSpawn.h).
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    XSetIOErrorHandler(OnIoError);
    XSetIOErrorExitHandler(display, OnIoExit, nullptr);
    XSetErrorHandler(OnProtocolError);
}

bool IPlatHost::X11Window(SDL_Window *window, void **display, unsigned long *id, unsigned long *visual) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a) || !a.visual)
        return false;
    *display = info.info.x11.display;
    *id = info.info.x11.window;
    *visual = XVisualIDFromVisual(a.visual);
    return true;
}

bool IPlatHost::ReadX11Window(SDL_Window *window, std::vector<uint32_t> *pixels, int32_t *width, int32_t *height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    Display *display = info.info.x11.display;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, info.info.x11.window, &a) || a.width <= 0 || a.height <= 0 ||
        a.map_state != IsViewable)
        return false;
    XImage *image = XGetImage(display, info.info.x11.window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes,
                              ZPixmap);
    if (!image)
        return false;
    pixels->resize(size_t(a.width) * size_t(a.height));
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long v = XGetPixel(image, x, y);
            const auto channel = [v](unsigned long mask) {
                if (!mask)
                    return 0u;
                unsigned long m = mask, s = 0;
                while (!(m & 1)) {
                    m >>= 1;
                    ++s;
                }
                return uint32_t(((v & mask) >> s) * 255 / m);
            };
            (*pixels)[size_t(y) * size_t(a.width) + size_t(x)] = 0xFF000000u | channel(image->red_mask) << 16 |
                                                                  channel(image->green_mask) << 8 |
                                                                  channel(image->blue_mask);
        }
    XDestroyImage(image);
    *width = a.width;
    *height = a.height;
    return true;
}

bool IPlatHost::DisplayGone() {
    return g_gone;
}

void IPlatHost::DisplayLossHeard() {
    g_heard = true;
}

bool PlatHostDisplayLost() {
    return g_gone;
}

bool PlatHostDisplayOpens(std::string *display) {
    const char *driver = getenv("SDL_VIDEODRIVER");
    const char *x = getenv("DISPLAY");
    const char *wayland = getenv("WAYLAND_DISPLAY");
    if ((driver && *driver) || !x || !*x || (wayland && *wayland))
        return true;
    *display = x;
    // A refused or missing server answers at once with no display; the I/O
    // error handler is not involved before a connection exists.
    Display *probe = XOpenDisplay(nullptr);
    if (!probe)
        return false;
    XCloseDisplay(probe);
    return true;
}
