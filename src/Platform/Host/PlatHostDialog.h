// The dialog windows' host on a display: each dialog window of the OS layer
// becomes an SDL2 window at the same screen place that shows its canvas as
// it is repainted, and the SDL window's keyboard, mouse and close events
// enter the message seam (PlatInput*, WM_CLOSE) as a host event source.
//
// Without a display (no DISPLAY or WAYLAND_DISPLAY, or SDL's video cannot
// start) nothing is installed and the dialog windows stay headless.
//
// Thread rules: start, stop and every dialog window on one thread (SDL's
// video thread); the seam polls the events there.
#pragma once

#include <cstdint>

struct PlatWindow;

// True when the host was installed (the canvas host and the message
// source); false headless.
bool PlatHostDialogStart();
// Removes both and closes SDL's video. REQUIRES: no dialog window exists.
void PlatHostDialogStop();
// The pixels of a shown window's surface, as the screen shows them: 3 bytes
// a pixel (blue, green, red), rows top-down. False when hwnd has no window.
bool PlatHostDialogReadBack(PlatWindow *hwnd, uint8_t *out, uint32_t width, uint32_t height);
