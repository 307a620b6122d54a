// Front end: what the application shell asks of the game's interface - its
// start and end, the root frame, and the frame-rate cap.
//
// The graphics device and the game window are made here, the frame system
// is started on them and the game window shows the start-up screen; the
// interface keeps the start block, handles device errors and caps frames.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <string>


struct EvtInfo;
struct MainStartBlock;

// The highest and lowest frame rates the cap gives.
inline constexpr uint32_t kUiMaxFrameRate = 400;
inline constexpr uint32_t kUiMinFrameRate = 15;

// Keeps a copy of the start block, creates the graphics device and its
// display mode, registers the device-error handler (event 8), makes the
// device current and binds it to the event context, installs the text
// system's fetch callback (1,024 strings per file) and the tick handler, and
// starts the frame system and the start-up screen. 1 on success; on failure (no device, no display
// mode) it has shown its message and asked the context to quit, and returns
// 0. REQUIRES: a current event context.
uint32_t UiStart(const MainStartBlock *startBlock);
// Unregisters the handlers and releases what the interface
// holds; the kept start block is wiped. Safe when UiStart never ran.
void UiEnd();
// Creates the root frame (bound to the form "screen").
void UiCreateRoot();
uint32_t UiHasRoot();
// Writes a picture taken by the start-up screen's capture: 8-bit RGBA rows,
// top down, pitch bytes apart, at a system path; false on failure. The
// program installs the host's PNG writer; without one a capture is skipped.
using UiCaptureWriter = bool (*)(const char *path, const uint8_t *pixels, uint32_t width, uint32_t height,
                                 uint32_t pitch, bool alpha);
void UiSetCaptureWriter(UiCaptureWriter writer);
// An event of the input script (VD_INPUT): the program installs the host's
// feeder, which hands it to the window-message seam the way the desktop's
// events go. key: down and up by the key's SDL name in text; text: typed
// text (UTF-8); move: the pointer to (x, y), window pixels from the client
// area's top left; button: down and up of button x (1 left, 2 middle, 3
// right) where the pointer is; wheel: x steps, positive away from the user.
struct UiInputEvent {
    enum class Kind : uint8_t { kKeyDown, kKeyUp, kText, kMove, kButtonDown, kButtonUp, kWheel };
    Kind kind = Kind::kMove;
    int32_t x = 0, y = 0;
    std::string text;
};
// False when the event could not be fed (no window, an unknown key).
using UiInputFeeder = bool (*)(const UiInputEvent &event);
void UiSetInputFeeder(UiInputFeeder feeder);
// The start block kept by UiStart; null before it and after UiEnd.
const MainStartBlock *UiGetStartBlock();
// The text system's fetch callback: a text string file is wanted, and the
// content downloader queues it as urgent.
void UiTextFetch(uint32_t fileId);
// Handler of the tick event: runs the text system's pump with the elapsed
// milliseconds, then gives back the tick's text buffers.
void UiTickHandler(EvtInfo *info, const void *payload);
// Handler of event 8: a device error ends the game.
void UiDeviceErrorHandler(EvtInfo *info, const void *payload);

// Sets the frame rate for a requested rate (0 meaning 400): the integer
// option "fps", when given, lowers it; otherwise the preference "FpsLimit"
// does (1: 30, 2: 60, 3: the display's refresh rate); the result is kept in
// 15..400.
void FrameRateCap(uint32_t requested);
// The rule itself: fps is the option's value (0 when not given), fpsLimit
// the preference, refresh the display's rate (0 when unknown).
uint32_t FrameRateCapRule(uint32_t requested, uint32_t fps, uint32_t fpsLimit, uint32_t refresh);

// The road's seams (UiCapture.cpp): Begin reads VD_CAPTURE and VD_INPUT;
// Frame, called at each frame's end before it is presented, takes the
// captures due at the frame (1 the first) with their frame trees, then
// feeds the input events due, and returns 1 once the last capture is taken
// (the caller quits); note ends each capture's log line. End forgets both.
// The start-up screen calls it; the program hands it to the game view
// (MainHooks.cpp).
void UiCaptureBegin();
uint32_t UiCaptureFrame(uint32_t frame, const char *note);
void UiCaptureEnd();
// 1 when VD_CAPTURE asked for a capture (after UiCaptureBegin).
uint32_t UiCaptureRequested();
// The frame of the next capture, once known; 0 without one.
uint32_t UiCaptureFrameAsked();
