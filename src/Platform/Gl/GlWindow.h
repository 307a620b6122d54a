// A GL context that draws into an X window through GLX, for the OpenGL
// device's frames shown in the window by a swap (internal to
// src/Platform/Gl). GLX rather than EGL on the window: Mesa's GLX hands a
// processor rasteriser's frames to the X server through shared memory,
// where its EGL sends them over the connection, which cost more than the
// read-back it replaces. Apart from the engine because Xlib's macros
// (None, Bool, Status) clash with the device's names.
#pragma once

#include <string>

struct PlatD3dNativeWindow;

namespace IPlatGl {

struct GlxWindow;

// A 3.3 core context on the window's connection with the window's own
// visual, current on return; null with the reason when none opens.
GlxWindow *GlxOpen(const PlatD3dNativeWindow &window, std::string *why);
// Makes the context current on the calling thread unless it is.
void GlxCurrent(GlxWindow *window);
// Shows the back buffer (interval 1 waits for the display's refresh where
// the driver can). False when the swap failed.
bool GlxSwap(GlxWindow *window, int interval);
// Releases the context (made current by nothing after).
void GlxClose(GlxWindow *window);

}  // namespace IPlatGl
