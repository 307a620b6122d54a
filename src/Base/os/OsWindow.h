// Dialog windows: the small software-drawn windows the program shows before
// a graphics device exists (the downloader's splash and dialogs, alerts, the
// owners of the installer's message boxes). Each is a fixed-size, centred
// window whose whole client area is a 24-bit canvas that its owner repaints,
// with a list of fonts, narrow (UTF-8) text drawing with alignment and word
// wrap, one timer, and input delivered as OsInputEvent records.
//
// The windows are windows of the message seam (Platform/PlatWindow.h); their
// messages are translated with OsInputTranslate, without the game window's
// queue. The canvas lives in memory: it is what tests compare pixel for
// pixel, and every repaint can be written as a PPM file into the folder
// that VD_CANVAS_DIR names.
//
// Without a display a modal loop still ends: when a dialog window has seen
// no input for VD_HEADLESS_ENTER_MS (default 1,000 ms) the pump presses
// Enter for its user, as a user taking the default button would; scripted
// input always comes first.
//
// Thread rules: every dialog window belongs to the thread that creates and
// pumps it; no locks.
#pragma once

#include <cstdint>

#include "Base/os/OsInput.h"

// The owner of a dialog window. Concrete dialogs derive from it and override
// the three operations; the base ones do nothing.
class OsWindow {
public:
    // No message is waiting.
    virtual void OnIdle() {}
    // One translated input record (type 27 for a tick of the window's timer).
    virtual void OnInput(const OsInputEvent &event) { (void)event; }
    // The canvas: 3 bytes a pixel (blue, green, red), rows top-down,
    // 3 x width bytes a row, already filled with the button face.
    virtual void OnPaint(uint8_t *pixels, uint32_t width) {
        (void)pixels;
        (void)width;
    }

    uint32_t m_osRecord = 0xFFFFFFFFu;  // index of the window record

protected:
    OsWindow() = default;
    ~OsWindow() = default;
    OsWindow(const OsWindow &) = delete;
    OsWindow &operator=(const OsWindow &) = delete;
};

// Text drawing flags.
inline constexpr uint32_t kOsTextCenter = 0x01;
inline constexpr uint32_t kOsTextRight = 0x02;
inline constexpr uint32_t kOsTextVCenter = 0x04;
inline constexpr uint32_t kOsTextBottom = 0x08;
inline constexpr uint32_t kOsTextWrap = 0x10;

// The canvas's fill before each paint: the button face (240, 240, 240).
inline constexpr uint8_t kOsWindowFace = 240;

struct OsDrawText {
    uint32_t font;
    uint32_t colour;  // bytes blue, green, red (0x00RRGGBB)
    PlatRect rect;    // right and bottom exclusive
    uint32_t flags;
    const char *text;   // UTF-8
    const char **next;  // receives where the next line starts (may be null)
};

// Creates the system window (captioned, with a minimise box, and a close box
// when systemMenu is nonzero), centred on the screen; width and height are
// raised to the next multiple of 4. Returns window.
OsWindow *OsWindowCreate(OsWindow *window, const char *title, uint32_t width, uint32_t height, uint32_t systemMenu);
// Frees the canvas, the fonts and the record, and destroys the system window
// when it still exists. REQUIRES: not painting.
void OsWindowDestroy(OsWindow *window);
// Destroys the system window only; 0 when it no longer existed.
uint32_t OsWindowClose(OsWindow *window);
// 0 when no dialog window exists, else 1. When no message waits, every open
// window's OnIdle runs, and without wait the call returns; otherwise one
// message is taken (waiting for it), translated and dispatched.
uint32_t OsWindowPump(uint32_t wait);
// Timer 1 of the window: each tick reaches OnInput as a record of type 27.
void OsWindowSetTimer(OsWindow *window, uint32_t ms);
void OsWindowKillTimer(OsWindow *window);
// A font of |height| pixels; returns its index.
uint32_t OsWindowAddFont(OsWindow *window, int32_t height, uint32_t bold, uint32_t underline);
uint32_t OsWindowFontHeight(OsWindow *window, uint32_t font);
// Extra pixels between lines: 0 for code-page class 0 or English users,
// else 1 up to height 11, 2 up to 17, 3 above.
uint32_t OsWindowLineGap(OsWindow *window, uint32_t font);
// Width in pixels; 0 outside a paint or for a font that does not exist.
uint32_t OsWindowTextWidth(OsWindow *window, uint32_t font, const char *text);
// Draws one line during a paint (see OsDrawText; *next is always set).
void OsWindowDrawText(OsWindow *window, const OsDrawText &draw);
// Paints the window now when its system window exists.
void OsWindowRepaint(OsWindow *window);
// The most recently created dialog window, null once it was destroyed.
PlatWindow *OsWindowGetLast();
// The system window of a dialog, null once it is gone.
PlatWindow *OsWindowGetHandle(OsWindow *window);
// Canvas size in pixels (the raised sizes).
uint32_t OsWindowGetWidth(OsWindow *window);
uint32_t OsWindowGetHeight(OsWindow *window);
// The canvas as last painted (null before the first paint).
const uint8_t *OsWindowGetCanvas(OsWindow *window);

// Any window of the seam: centre it on the screen (a side larger than the
// screen goes to 0), minimise it (nonzero when it is, or already was,
// minimised; 0 for no window), restore it.
void OsWindowCenter(PlatWindow *hwnd);
uint32_t OsWindowMinimize(PlatWindow *hwnd);
void OsWindowRestore(PlatWindow *hwnd);
uint32_t OsWindowIsMinimized(PlatWindow *hwnd);

// Window titles (UTF-16). GetText returns the characters written before the
// terminator (cut to fit); SetText is 0 for no window.
uint32_t OsWindowGetText(PlatWindow *hwnd, char16_t *out, uint32_t outChars);
uint32_t OsWindowSetText(PlatWindow *hwnd, const char16_t *text);
