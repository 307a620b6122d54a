// Shared between the host layer's files: the SDL side of each host window and
// the video owner's state. Everything here is touched on the owning thread
// only, unless said otherwise.
#pragma once

#include <cstdint>
#include <vector>

struct PlatWindow;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace IPlatHost {

struct HostWindow {
    PlatWindow *hwnd = nullptr;
    SDL_Window *window = nullptr;
    uint32_t windowId = 0;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    bool fullScreen = false;  // showing a full-screen device (desktop full screen)
    bool framed = false;      // has a frame: its client area moves with the window
    int32_t vsync = -1;       // as last set on the renderer
    bool ownFrames = false;   // the device shows its frames in the window itself (no renderer)
    std::vector<uint32_t> staging;
};

// True when the calling thread owns SDL video (any thread).
bool OwnsVideo();
// The host window of a seam window, null when it has none (owner thread).
HostWindow *Find(PlatWindow *hwnd);
// Watches the window's X connection (x11 only): once the server is gone,
// DisplayGone() answers true for the rest of the process, and no SDL video
// call may run again (SDL's X side would wait for replies forever).
void WatchDisplay(SDL_Window *window);
bool DisplayGone();
// The owner has heard of the loss and closes its windows; until it does, a
// thread that met the loss inside SDL may be waiting there for good (any
// thread).
void DisplayLossHeard();
// The display's bounds become the seam's screen and work area.
void ReadDisplay();
// The window's X connection (an Xlib Display), id and visual (x11 only;
// false elsewhere).
bool X11Window(SDL_Window *window, void **display, unsigned long *id, unsigned long *visual);
// What the X server shows in the window's client area, as 0xFFRRGGBB
// pixels (x11 only; false elsewhere or when it cannot be read).
bool ReadX11Window(SDL_Window *window, std::vector<uint32_t> *pixels, int32_t *width, int32_t *height);
// Draws the window's current texture again (after an expose).
void Redraw(HostWindow *host);
// Releases the renderer and texture (the window or its device goes).
void DropRenderer(HostWindow *host);
// Makes the window's renderer unless it has one; false when none can be
// made (logged).
bool EnsureRenderer(HostWindow *host);
void Log(uint32_t level, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The display's modes for the software device (with a display only).
void InstallModes();
void RemoveModes();
// The presenter over SDL's renderer (device frames and dialog canvases).
void InstallPresenter();
void RemovePresenter();
// The clipboard over SDL's.
void InstallClipboard();
void RemoveClipboard();

}  // namespace IPlatHost

// The set-1 scan code and E0 flag of an SDL scancode; false for keys a
// 105-key keyboard does not have.
bool PlatHostScanCode(uint32_t sdlScancode, uint32_t *scan, bool *extended);
