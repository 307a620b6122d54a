// The dialog windows' host on a display, through SDL2.
#include "Platform/Host/PlatHostDialog.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/PlatApi.h"
#include "Platform/PlatCanvas.h"
#include "Platform/PlatWindow.h"

namespace {

// Shows each dialog window's canvas in an SDL window of its own and feeds that window's input back
// into the seam. Start registers kHost and Poll; from then on the seam's calls to Show, Present
// and Hide add, paint and remove entries of g_shown, and Poll looks up an event's window id in the
// same list to find the seam window it belongs to. The list has no lock.
struct Shown {
    PlatWindow *hwnd;
    SDL_Window *window;
};
// An entry exists only when SDL_CreateWindow succeeded, so the window in it is never null.
std::vector<Shown> g_shown;
bool g_started = false;

SDL_Window *WindowOf(PlatWindow *hwnd) {
    for (const Shown &s : g_shown)
        if (s.hwnd == hwnd)
            return s.window;
    return nullptr;
}

PlatWindow *HandleOf(uint32_t windowId) {
    for (const Shown &s : g_shown)
        if (SDL_GetWindowID(s.window) == windowId)
            return s.hwnd;
    return nullptr;
}

// When SDL cannot create the window no entry is added; Present and Hide then find nothing for hwnd
// and do nothing.
void Show(PlatWindow *hwnd, const char *title, uint32_t width, uint32_t height) {
    PlatPoint origin = {0, 0};
    PlatClientToScreen(hwnd, &origin);
    SDL_Window *window = SDL_CreateWindow(title, origin.x, origin.y, int(width), int(height), SDL_WINDOW_SHOWN);
    if (window)
        g_shown.push_back({hwnd, window});
}

void Present(PlatWindow *hwnd, const uint8_t *pixels, uint32_t width, uint32_t height) {
    SDL_Window *window = WindowOf(hwnd);
    // The surface is asked for at each frame and not kept, since SDL drops a window's surface when
    // the window changes size.
    SDL_Surface *target = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!target)
        return;
    // The canvas's bytes are blue, green, red in memory: SDL's BGR24.
    SDL_Surface *canvas = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t *>(pixels), int(width), int(height),
                                                             24, int(width * 3), SDL_PIXELFORMAT_BGR24);
    if (!canvas)
        return;
    // The blit converts the 24-bit pixels to the window's own format. The canvas surface only
    // borrows the caller's pixels, so freeing it leaves them alone.
    SDL_BlitSurface(canvas, nullptr, target, nullptr);
    SDL_FreeSurface(canvas);
    SDL_UpdateWindowSurface(window);
}

void Hide(PlatWindow *hwnd) {
    for (size_t i = 0; i < g_shown.size(); ++i)
        if (g_shown[i].hwnd == hwnd) {
            SDL_DestroyWindow(g_shown[i].window);
            g_shown.erase(g_shown.begin() + long(i));
            return;
        }
}

const PlatCanvasHost kHost = {Show, Present, Hide};

// The keys the dialog windows react to, as set-1 scan codes (extended: the
// E0 prefix).
struct KeyRow {
    SDL_Scancode sdl;
    uint32_t scan;
    bool extended;
};
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_RETURN, 0x1C, false}, {SDL_SCANCODE_KP_ENTER, 0x1C, true}, {SDL_SCANCODE_SPACE, 0x39, false},
    {SDL_SCANCODE_TAB, 0x0F, false},    {SDL_SCANCODE_ESCAPE, 0x01, false},  {SDL_SCANCODE_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_RSHIFT, 0x36, false}, {SDL_SCANCODE_UP, 0x48, true},       {SDL_SCANCODE_DOWN, 0x50, true},
    {SDL_SCANCODE_LEFT, 0x4B, true},    {SDL_SCANCODE_RIGHT, 0x4D, true},
};

// The wait flag is ignored: the call empties SDL's queue and returns without blocking.
void Poll(bool) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Scancodes name the place of a key, so the keyboard layout does not matter; a key
            // without a row is dropped.
            for (const KeyRow &k : kKeys)
                if (k.sdl == e.key.keysym.scancode)
                    PlatInputKey(k.scan, k.extended, e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const uint32_t id = e.type == SDL_MOUSEMOTION ? e.motion.windowID : e.button.windowID;
            PlatWindow *hwnd = HandleOf(id);
            if (!hwnd)
                break;
            // SDL counts from the client area's top left, the seam from the screen's: with the
            // client origin at (100, 50), an event at (5, 7) becomes (105, 57).
            PlatPoint p = {e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x,
                           e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y};
            PlatClientToScreen(hwnd, &p);
            // The move goes first so that a click lands where it happened even when no motion
            // event came before it.
            PlatInputMouseMove(p.x, p.y);
            if (e.type != SDL_MOUSEMOTION && e.button.button == SDL_BUTTON_LEFT)
                PlatInputMouseButton(0, e.type == SDL_MOUSEBUTTONDOWN, e.button.clicks == 2);
            break;
        }
        case SDL_WINDOWEVENT:
            // The close is only posted: the SDL window stays until the seam calls Hide.
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                if (PlatWindow *hwnd = HandleOf(e.window.windowID))
                    PlatPostMessage(hwnd, kWmClose, 0, 0);
            break;
        default:
            break;
        }
    }
}

}  // namespace

bool PlatHostDialogStart() {
    if (g_started)
        return true;
    // The display is tested first, so a headless run never starts SDL's video.
    if (!PlatHasDisplay() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    g_started = true;
    PlatSetCanvasHost(&kHost);
    PlatSetMessageSource(Poll);
    return true;
}

void PlatHostDialogStop() {
    if (!g_started)
        return;
    // The seam lets go of the callbacks before the windows they use are destroyed.
    PlatSetMessageSource(nullptr);
    PlatSetCanvasHost(nullptr);
    for (const Shown &s : g_shown)
        SDL_DestroyWindow(s.window);
    g_shown.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_started = false;
}

bool PlatHostDialogReadBack(PlatWindow *hwnd, uint8_t *out, uint32_t width, uint32_t height) {
    SDL_Window *window = WindowOf(hwnd);
    SDL_Surface *surface = window ? SDL_GetWindowSurface(window) : nullptr;
    // A surface smaller than the request is refused, as the row copies below would read past its
    // end.
    if (!surface || surface->w < int(width) || surface->h < int(height))
        return false;
    SDL_Surface *copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_BGR24, 0);
    if (!copy)
        return false;
    SDL_LockSurface(copy);
    // Rows are copied one by one because SDL may pad them: 5 pixels take 15 bytes, but a pitch of
    // 16. The rows in out are packed.
    for (uint32_t y = 0; y < height; ++y)
        memcpy(out + size_t(y) * width * 3, static_cast<const uint8_t *>(copy->pixels) + size_t(y) * copy->pitch,
               size_t(width) * 3);
    SDL_UnlockSurface(copy);
    SDL_FreeSurface(copy);
    return true;
}
