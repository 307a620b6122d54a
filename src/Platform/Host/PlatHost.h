// The host window layer over SDL2: the only code that talks to the desktop's
// window system. It mirrors the window seam's top-level windows as SDL
// windows, turns SDL's events into the seam's input (PlatInput*) and
// window messages, shows the software device's frames, lists the display's
// modes, and backs the cursor, the pointer and the clipboard.
//
// Threads: SDL video belongs to one thread at a time. The first thread that
// opens a top-level window initialises it; it is shut down when that
// thread's last window closes. A window that another thread opens meanwhile
// stays headless (logged at level 1). The owner's event source waits inside
// SDL, and a message posted to any queue wakes it.
//
// Headless: without DISPLAY or WAYLAND_DISPLAY (or with them empty) SDL's
// "offscreen" driver is used, else "dummy"; windows, presentation, events
// and read-back still work. SDL_VIDEODRIVER, when set, wins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlatWindow;

// Installs the window host, the event source, the presenter, the clipboard
// and (with a display) the display's modes. Call once at start-up, before
// any window exists; SDL's own signal handlers stay off.
void PlatHostStart();
// False when a display is named (DISPLAY) but cannot be opened (a wrong name,
// a server that refuses the user), with its name in *display; true for
// headless runs, for SDL_VIDEODRIVER set, and for a Wayland display (SDL
// finds that out itself).
bool PlatHostDisplayOpens(std::string *display);
// True once the X server of an open window went away. The X and GL
// libraries' exit-time clean-up would then wait on the dead connection for
// ever, so a program ends with PlatExitNow.
bool PlatHostDisplayLost();
// Removes everything PlatHostStart installed and shuts SDL down.
// REQUIRES: no host window is open.
void PlatHostStop();
// The video driver in use ("x11", "wayland", "offscreen", "dummy"), or ""
// before the first window.
std::string PlatHostDriver();
// Where the host's lines go (level as the program's log: 0 error .. 3).
void PlatHostSetLogHook(void (*hook)(uint32_t level, const char *line));

// What the window shows now, read back from SDL's renderer or, where the
// device shows its own frames, from the X server (0xFFRRGGBB, client
// size). REQUIRES: the owning thread. False without a host window or
// frame.
bool PlatHostReadWindow(PlatWindow *window, std::vector<uint32_t> *pixels, int32_t *width, int32_t *height);
// True while the window's device shows its frames in it itself (the OpenGL
// device's surface, swapped) rather than through the host's renderer; what
// PlatHostReadWindow reads then is what the X server shows.
bool PlatHostWindowShowsOwnFrames(PlatWindow *window);
// The window's SDL id (for events a test pushes), 0 when it has none.
uint32_t PlatHostWindowId(PlatWindow *window);

// Input fed as the desktop would send it (an input script, a test): the
// event joins SDL's queue for the newest host window and takes the same way
// as the desktop's events into the window-message seam. Keys go by their
// SDL names ("Tab", "Return", "A"), text one character at a time, each
// while its key is down (as typed; a character without a key alone), the
// pointer in pixels from the client area's top left, buttons (1 left, 2
// middle, 3 right) where the fed pointer last moved, the wheel in steps
// (positive away from the user). A window without the focus gets it first,
// as a user's desktop gives it. REQUIRES: the thread that owns SDL video.
// False without a host window, for an unknown key or a full queue.
struct PlatHostInput {
    enum class Kind : uint8_t { kKeyDown, kKeyUp, kText, kMove, kButtonDown, kButtonUp, kWheel };
    Kind kind = Kind::kMove;
    int32_t x = 0, y = 0;  // the pointer; the button (x); the wheel's steps (x)
    const char *text = nullptr;  // the key's name or the text (UTF-8)
};
bool PlatHostFeedInput(const PlatHostInput &input);

// Writes an 8-bit RGB (3 bytes a pixel) or RGBA (4 bytes) PNG file at a
// system path. rows of pitch bytes, top down. False on any failure.
bool PlatPngWrite(const char *path, const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t pitch,
                  bool alpha);
