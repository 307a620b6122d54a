// Where the dialog windows' canvases are shown: a host window layer (a real
// window on a display) installs itself here; without one the canvases stay
// in memory, which is the headless case. The OS layer's dialog windows call
// it; nothing else does.
//
// Thread rules: the calls come on the thread that owns the dialog window;
// installing happens before the first dialog window exists.
#pragma once

#include <cstdint>

struct PlatWindow;

struct PlatCanvasHost {
    // A dialog window appeared: its client area is width x height at its
    // screen rectangle (PlatWindowGetClientRect / PlatClientToScreen), with
    // a UTF-8 title.
    void (*show)(PlatWindow *hwnd, const char *title, uint32_t width, uint32_t height);
    // A repaint finished: 3 bytes a pixel (blue, green, red), rows
    // top-down, 3 x width bytes a row.
    void (*present)(PlatWindow *hwnd, const uint8_t *pixels, uint32_t width, uint32_t height);
    // The window is gone.
    void (*hide)(PlatWindow *hwnd);
};

// Null: headless (the default).
void PlatSetCanvasHost(const PlatCanvasHost *host);
const PlatCanvasHost *PlatGetCanvasHost();
