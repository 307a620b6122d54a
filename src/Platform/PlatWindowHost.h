// The window seam's side that faces a host window layer: what the seam tells
// the host when a window call changes something the screen shows, and what
// the host tells the seam about its windows (frame insets, work area,
// activation, typed text, the pointer leaving).
#pragma once

#include <cstdint>
#include <string>

#include "Platform/PlatWindow.h"

// What changed; the host reads the new state through the queries below.
enum class PlatHostChange : uint32_t {
    Created,    // a window exists (hidden); WM_CREATE has not run yet
    Destroyed,  // before the window's memory goes
    Style,      // style, topmost or parent
    Placement,  // client rectangle
    Show,       // WS_VISIBLE, WS_MINIMIZE or WS_MAXIMIZE
    Title,
    Cursor,     // the current cursor or the display count
    Clip,       // the clip rectangle or the capture window (hwnd null)
    CursorPos,  // PlatSetCursorPos moved the pointer (hwnd null)
    CompositionRect,  // where the input method's windows belong (hwnd: the focus window)
};
// Called on the thread whose call made the change, outside the seam's lock
// (so the host may call back into the seam). Null removes the host.
using PlatHostNotify = void (*)(PlatHostChange change, PlatWindow *hwnd);
void PlatSetWindowHost(PlatHostNotify notify);

// Posting to any queue calls wake (from any thread, under the seam's lock:
// it must not call the seam), so a source blocked in the host's own wait
// returns. A source answers false when the calling thread is not the one it
// serves; the seam then waits on its own.
void PlatSetMessageSourceEx(bool (*poll)(bool wait), void (*wake)());

// Queries for the host (any thread).
bool PlatWindowIsTopLevel(PlatWindow *hwnd);  // not WS_CHILD and no parent
std::u16string PlatWindowTitle(PlatWindow *hwnd);
uint32_t PlatWindowClassStyle(PlatWindow *hwnd);
// The host's own data for a window (its native window), null at creation.
void PlatWindowSetHostData(PlatWindow *hwnd, void *data);
void *PlatWindowHostData(PlatWindow *hwnd);
// The argb pixels (0xAARRGGBB, rows top down, width x height) and hot spot.
bool PlatCursorImage(PlatCursor *cursor, int32_t *width, int32_t *height, int32_t *hotX, int32_t *hotY,
                     const uint32_t **argb);
int32_t PlatCursorDisplayCount();
bool PlatClipRect(PlatRect *out);  // false when the pointer is not confined

// What the host reports. None of these sends or posts a message unless said.
void PlatWindowSetFrameInsets(PlatWindow *hwnd, const PlatRect &insets);
void PlatSetWorkArea(const PlatRect &workArea);
// The application is the active one (WM_ACTIVATEAPP is the host's to post).
void PlatSetAppActive(bool active);
bool PlatIsAppActive();
// Typed text: one UTF-16 unit as WM_CHAR to the focus window (WM_SYSCHAR
// while Alt is down without Ctrl).
void PlatInputChar(char16_t unit);
// While set, PlatTranslateMessage makes control characters only (Backspace,
// Tab, Enter, Escape, Ctrl+letter): the host delivers every printing
// character through PlatInputChar under the user's own layout.
void PlatSetHostTypesText(bool hostTypes);
// The pointer left every host window: the tracked window gets WM_MOUSELEAVE.
void PlatInputMouseLeave();
// Posts a message to every top-level window (display changes).
void PlatPostToTopLevel(uint32_t message, PlatWParam wparam, PlatLParam lparam);
// Input-method composition from the host: the current composition string
// and caret (an empty string ends it). Posts WM_IME_STARTCOMPOSITION before
// the first non-empty string, WM_IME_COMPOSITION (lparam GCS_COMPSTR |
// GCS_CURSORPOS) for each, and at the end one more for the empty string and
// WM_IME_ENDCOMPOSITION, to the focus window (GCS_* in PlatIme.h). The
// committed text arrives as typed text (PlatInputChar).
void PlatInputComposition(const char16_t *text, size_t length, int32_t caret);
// The composition now (empty when none).
void PlatGetComposition(std::u16string *text, int32_t *caret);
// The focused edit control's caret in screen pixels, from the IME layer: the
// desktop's input method shows its candidates there. The Get form is false
// before the first Set.
void PlatSetCompositionRect(const PlatRect &screenRect);
bool PlatGetCompositionRect(PlatRect *out);
