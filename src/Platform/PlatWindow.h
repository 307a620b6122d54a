// Window messages: the one seam between the program's window code and the
// host's window system. It keeps the Win32 message numbers and parameter
// encodings, so the input, IME and dialog code above it handles one message
// set whatever the host window system, and tests can script input without a
// display.
//
// Model:
//   - a window belongs to the thread that created it; each thread has one
//     message queue (created on first use) that every window of the thread
//     shares. Posting is allowed from any thread; sending, dispatching and
//     the window queries run the window procedure on the calling thread;
//   - key state comes in two copies, as on Win32: the asynchronous one
//     (PlatGetAsyncKeyState) changes when input arrives, the queue's own
//     (PlatGetKeyState) when the key or button message is taken from the
//     queue;
//   - input enters through PlatInput*: a host event source (the X11 window
//     later) or a test calls them with physical scan codes and screen
//     positions, and the seam turns them into the messages a Win32 window
//     would receive (keys to the focus window; mouse to the capture window,
//     else the window under the pointer; the wheel to the focus window);
//   - keyboard layouts map scan codes, virtual keys and characters; the US
//     English ("00000409") and French AZERTY ("0000040C") layouts exist.
//
//   - windows carry a class (style bits, class cursor and icon), a style,
//     a user-data word, a title, a parent, a topmost flag and a show state
//     (WS_VISIBLE, WS_MINIMIZE, WS_MAXIMIZE in the style), and their calls
//     send the messages Win32 sends for them (see "Window calls" below); a
//     host window layer mirrors them through PlatWindowHost.h.
//
// Not modelled: dead keys and the AltGr level in the seam's own layouts
// (a host delivers typed text itself), sent messages across threads (a
// cross-thread send is posted instead), z order beyond topmost, and
// painting.
#pragma once

#include <cstdint>

struct PlatWindow;  // a window handle; compare, never dereference
using PlatWParam = uintptr_t;
using PlatLParam = intptr_t;
using PlatWndProc = intptr_t (*)(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam);

struct PlatPoint {
    int32_t x;
    int32_t y;
};
struct PlatRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
struct PlatMsg {
    PlatWindow *hwnd;  // null for a thread message (WM_QUIT)
    uint32_t message;
    PlatWParam wparam;
    PlatLParam lparam;
};

// ---------------------------------------------------------------------------
// Message numbers (Win32 values).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kWmCreate = 0x0001;
inline constexpr uint32_t kWmDestroy = 0x0002;
inline constexpr uint32_t kWmMove = 0x0003;
inline constexpr uint32_t kWmSize = 0x0005;
inline constexpr uint32_t kWmActivate = 0x0006;
inline constexpr uint32_t kWmSetFocus = 0x0007;
inline constexpr uint32_t kWmKillFocus = 0x0008;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmEraseBkgnd = 0x0014;
inline constexpr uint32_t kWmShowWindow = 0x0018;
inline constexpr uint32_t kWmSetCursor = 0x0020;
inline constexpr uint32_t kWmDisplayChange = 0x007E;
inline constexpr uint32_t kWmNcDestroy = 0x0082;
inline constexpr uint32_t kWmNcHitTest = 0x0084;
inline constexpr uint32_t kWmQuit = 0x0012;
inline constexpr uint32_t kWmActivateApp = 0x001C;
inline constexpr uint32_t kWmInputLangChange = 0x0051;
inline constexpr uint32_t kWmKeyDown = 0x0100;
inline constexpr uint32_t kWmKeyUp = 0x0101;
inline constexpr uint32_t kWmChar = 0x0102;
inline constexpr uint32_t kWmSysKeyDown = 0x0104;
inline constexpr uint32_t kWmSysKeyUp = 0x0105;
inline constexpr uint32_t kWmSysChar = 0x0106;
inline constexpr uint32_t kWmImeStartComposition = 0x010D;
inline constexpr uint32_t kWmImeEndComposition = 0x010E;
inline constexpr uint32_t kWmImeComposition = 0x010F;
inline constexpr uint32_t kWmSysCommand = 0x0112;
inline constexpr uint32_t kWmTimer = 0x0113;
inline constexpr uint32_t kWmMouseMove = 0x0200;
inline constexpr uint32_t kWmLButtonDown = 0x0201;
inline constexpr uint32_t kWmLButtonUp = 0x0202;
inline constexpr uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr uint32_t kWmRButtonDown = 0x0204;
inline constexpr uint32_t kWmRButtonUp = 0x0205;
inline constexpr uint32_t kWmRButtonDblClk = 0x0206;
inline constexpr uint32_t kWmMButtonDown = 0x0207;
inline constexpr uint32_t kWmMButtonUp = 0x0208;
inline constexpr uint32_t kWmMButtonDblClk = 0x0209;
inline constexpr uint32_t kWmMouseWheel = 0x020A;
inline constexpr uint32_t kWmXButtonDown = 0x020B;
inline constexpr uint32_t kWmXButtonUp = 0x020C;
inline constexpr uint32_t kWmXButtonDblClk = 0x020D;
inline constexpr uint32_t kWmCaptureChanged = 0x0215;
inline constexpr uint32_t kWmDeviceChange = 0x0219;
inline constexpr uint32_t kWmImeSetContext = 0x0281;
inline constexpr uint32_t kWmImeNotify = 0x0282;
inline constexpr uint32_t kWmMouseLeave = 0x02A3;
inline constexpr uint32_t kWmApp = 0x8000;

// WM_SYSCOMMAND commands (wparam & 0xFFF0).
inline constexpr uint32_t kScMinimize = 0xF020;
inline constexpr uint32_t kScMaximize = 0xF030;
inline constexpr uint32_t kScClose = 0xF060;
inline constexpr uint32_t kScKeyMenu = 0xF100;
inline constexpr uint32_t kScRestore = 0xF120;

// WM_SIZE kinds, the hit-test code of the client area.
inline constexpr uint32_t kSizeRestored = 0;
inline constexpr uint32_t kSizeMinimized = 1;
inline constexpr uint32_t kSizeMaximized = 2;
inline constexpr uint32_t kHtClient = 1;

// WM_DEVICECHANGE events.
inline constexpr uint32_t kDbtDeviceArrival = 0x8000;
inline constexpr uint32_t kDbtDeviceRemoveComplete = 0x8004;

// Key-message lparam bits: repeat count 0..15, scan code 16..23.
inline constexpr uint32_t kKeyParamExtended = 1u << 24;
inline constexpr uint32_t kKeyParamAltDown = 1u << 29;
inline constexpr uint32_t kKeyParamWasDown = 1u << 30;
inline constexpr uint32_t kKeyParamReleased = 1u << 31;

// Mouse-message wparam bits (MK_); XBUTTON messages carry 1 or 2 in the
// high word.
inline constexpr uint32_t kMkLButton = 0x01;
inline constexpr uint32_t kMkRButton = 0x02;
inline constexpr uint32_t kMkShift = 0x04;
inline constexpr uint32_t kMkControl = 0x08;
inline constexpr uint32_t kMkMButton = 0x10;
inline constexpr uint32_t kMkXButton1 = 0x20;
inline constexpr uint32_t kMkXButton2 = 0x40;

// Virtual keys used by name (Win32 values).
inline constexpr uint32_t kVkLButton = 0x01;
inline constexpr uint32_t kVkRButton = 0x02;
inline constexpr uint32_t kVkMButton = 0x04;
inline constexpr uint32_t kVkXButton1 = 0x05;
inline constexpr uint32_t kVkXButton2 = 0x06;
inline constexpr uint32_t kVkBack = 0x08;
inline constexpr uint32_t kVkTab = 0x09;
inline constexpr uint32_t kVkClear = 0x0C;
inline constexpr uint32_t kVkReturn = 0x0D;
inline constexpr uint32_t kVkShift = 0x10;
inline constexpr uint32_t kVkControl = 0x11;
inline constexpr uint32_t kVkMenu = 0x12;  // Alt
inline constexpr uint32_t kVkPause = 0x13;
inline constexpr uint32_t kVkCapital = 0x14;
inline constexpr uint32_t kVkKana = 0x15;  // also Hangul
inline constexpr uint32_t kVkKanji = 0x19;  // also Hanja
inline constexpr uint32_t kVkEscape = 0x1B;
inline constexpr uint32_t kVkSpace = 0x20;
inline constexpr uint32_t kVkPrior = 0x21;
inline constexpr uint32_t kVkNext = 0x22;
inline constexpr uint32_t kVkEnd = 0x23;
inline constexpr uint32_t kVkHome = 0x24;
inline constexpr uint32_t kVkLeft = 0x25;
inline constexpr uint32_t kVkUp = 0x26;
inline constexpr uint32_t kVkRight = 0x27;
inline constexpr uint32_t kVkDown = 0x28;
inline constexpr uint32_t kVkSnapshot = 0x2C;  // Print Screen
inline constexpr uint32_t kVkInsert = 0x2D;
inline constexpr uint32_t kVkDelete = 0x2E;
inline constexpr uint32_t kVkLWin = 0x5B;
inline constexpr uint32_t kVkRWin = 0x5C;
inline constexpr uint32_t kVkApps = 0x5D;
inline constexpr uint32_t kVkNumpad0 = 0x60;  // .. 0x69 keypad 9
inline constexpr uint32_t kVkMultiply = 0x6A;
inline constexpr uint32_t kVkAdd = 0x6B;
inline constexpr uint32_t kVkSubtract = 0x6D;
inline constexpr uint32_t kVkDecimal = 0x6E;
inline constexpr uint32_t kVkDivide = 0x6F;
inline constexpr uint32_t kVkF1 = 0x70;  // .. 0x7B F12
inline constexpr uint32_t kVkF4 = 0x73;
inline constexpr uint32_t kVkF10 = 0x79;
inline constexpr uint32_t kVkNumLock = 0x90;
inline constexpr uint32_t kVkScroll = 0x91;
inline constexpr uint32_t kVkProcessKey = 0xE5;  // the IME is processing the key

// ---------------------------------------------------------------------------
// Windows. REQUIRES (unless said otherwise): called on the owning thread.
// ---------------------------------------------------------------------------
// A window of the calling thread whose client area lies at screenRect.
PlatWindow *PlatWindowCreate(PlatWndProc proc, const PlatRect &screenRect);
// Sends WM_DESTROY, drops the window's posted messages, releases capture,
// focus and leave tracking. False when hwnd is not a window.
bool PlatWindowDestroy(PlatWindow *hwnd);
// Any thread.
bool PlatIsWindow(PlatWindow *hwnd);
// Moves or resizes the client area (no message is sent; the host source
// posts WM_MOVE and WM_SIZE as the system would).
bool PlatWindowSetScreenRect(PlatWindow *hwnd, const PlatRect &screenRect);
// {0, 0, width, height}.
bool PlatWindowGetClientRect(PlatWindow *hwnd, PlatRect *out);
bool PlatClientToScreen(PlatWindow *hwnd, PlatPoint *point);
bool PlatScreenToClient(PlatWindow *hwnd, PlatPoint *point);
// WM_CLOSE destroys the window; everything else gives 0.
intptr_t PlatDefWindowProc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam);
// Calls the window procedure now; 0 when hwnd is not a window. From another
// thread the message is posted instead (0).
intptr_t PlatSendMessage(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam);

// ---------------------------------------------------------------------------
// The message queue of the calling thread.
// ---------------------------------------------------------------------------
// Any thread: queues for the window's thread; a null hwnd queues a thread
// message for the calling thread. False when hwnd is not a window.
bool PlatPostMessage(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam);
// WM_QUIT with exitCode as wparam, returned once the queue holds nothing else.
void PlatPostQuitMessage(int32_t exitCode);
// The next message, or false when none is waiting; with remove it is taken.
bool PlatPeekMessage(PlatMsg *out, bool remove);
// Waits for and takes the next message; 0 when it is WM_QUIT, else 1.
int32_t PlatGetMessage(PlatMsg *out);
// WM_KEYDOWN gives WM_CHAR (WM_SYSKEYDOWN gives WM_SYSCHAR) for a key that
// prints a character under the current layout and the queue's Shift, Ctrl
// and Caps Lock state; it is queued in front. True when one was queued.
bool PlatTranslateMessage(const PlatMsg *msg);
// Calls the window procedure of the message's window (0 for none).
intptr_t PlatDispatchMessage(const PlatMsg *msg);

// A host event source: called at every peek or get of the calling thread
// (wait true when the caller would block) to turn pending host events into
// PlatInput* calls. Null removes it.
void PlatSetMessageSource(void (*poll)(bool wait));

// ---------------------------------------------------------------------------
// Key state: bit 15 down, bit 0 toggled (Caps Lock, Num Lock).
// ---------------------------------------------------------------------------
int16_t PlatGetKeyState(uint32_t virtualKey);       // as of the messages taken
int16_t PlatGetAsyncKeyState(uint32_t virtualKey);  // as of the input

// ---------------------------------------------------------------------------
// Pointer, capture, focus and leave tracking (process-wide).
// ---------------------------------------------------------------------------
bool PlatGetCursorPos(PlatPoint *out);
// Moves the pointer (kept inside the clip rectangle); no message is posted.
bool PlatSetCursorPos(int32_t x, int32_t y);
// Null clip: the whole screen.
bool PlatClipCursor(const PlatRect *clip);
bool PlatGetClipCursor(PlatRect *out);
// Raises or lowers the display count; the pointer shows while it is >= 0.
int32_t PlatShowCursor(bool show);
// The window that loses the capture receives WM_CAPTURECHANGED (lparam: the
// new owner). Returns the previous owner.
PlatWindow *PlatSetCapture(PlatWindow *hwnd);
bool PlatReleaseCapture();
PlatWindow *PlatGetCapture();
// WM_KILLFOCUS to the old, WM_SETFOCUS to the new window. Returns the old.
PlatWindow *PlatSetFocus(PlatWindow *hwnd);
PlatWindow *PlatGetFocus();
// WM_MOUSELEAVE is posted once when the pointer next leaves the client area
// (TrackMouseEvent with TME_LEAVE). False when hwnd is not a window.
bool PlatTrackMouseLeave(PlatWindow *hwnd);
// The screen: the default clip rectangle. {0, 0, 1920, 1080} at start.
void PlatSetScreenRect(const PlatRect &screen);

// ---------------------------------------------------------------------------
// Keyboard layouts. A layout handle is the Win32 HKL value (0x04090409 US,
// 0x040C040C French); 0 means none or the current one.
// ---------------------------------------------------------------------------
using PlatKeyLayout = uintptr_t;
inline constexpr PlatKeyLayout kPlatLayoutUs = 0x04090409;
inline constexpr PlatKeyLayout kPlatLayoutFrench = 0x040C040C;
inline constexpr uint32_t kMapVkToScan = 0;
inline constexpr uint32_t kMapScanToVk = 1;
inline constexpr uint32_t kMapVkToChar = 2;
inline constexpr uint32_t kKlfActivate = 1;
// name: eight hex digits ("00000409"). 0 for a layout that does not exist.
PlatKeyLayout PlatLoadKeyboardLayout(const char *name, uint32_t flags);
// Makes the layout current for the process; returns the previous one (0 when
// the handle is unknown and nothing changed).
PlatKeyLayout PlatActivateKeyboardLayout(PlatKeyLayout layout);
PlatKeyLayout PlatGetKeyboardLayout();
// MapVirtualKeyEx: scan code <-> virtual key (left and right keys are not
// told apart) and a virtual key's unshifted character (letters upper case);
// 0 when there is no mapping. layout 0: the current layout.
uint32_t PlatMapVirtualKey(uint32_t code, uint32_t mapType, PlatKeyLayout layout);

// ---------------------------------------------------------------------------
// Input (host event source or tests).
// ---------------------------------------------------------------------------
// A key at a physical position (set-1 scan code; extended: the E0 prefix).
// Print Screen reports its release only, as on Win32; under the French
// layout the right Alt is AltGr and holds a left Ctrl with it, as on Win32.
void PlatInputKey(uint32_t scanCode, bool extended, bool down);
void PlatInputMouseMove(int32_t screenX, int32_t screenY);
// button: 0 left, 1 middle, 2 right, 3 and 4 the extra buttons.
void PlatInputMouseButton(uint32_t button, bool down, bool doubleClick);
void PlatInputMouseWheel(int32_t delta);

// ---------------------------------------------------------------------------
// Window calls: classes, styles, placement and show states with the Win32
// values. Sizes given to PlatCreateWindowEx, PlatMoveWindow and
// PlatSetWindowPos are the outer window's, as on Win32; the client area is
// that rectangle less the frame insets (which the host window layer
// measures; 0 without one) when the style has a frame.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCsVRedraw = 0x0001;
inline constexpr uint32_t kCsHRedraw = 0x0002;
inline constexpr uint32_t kCsDblClks = 0x0008;

inline constexpr uint32_t kWsOverlapped = 0x00000000;
inline constexpr uint32_t kWsPopup = 0x80000000;
inline constexpr uint32_t kWsChild = 0x40000000;
inline constexpr uint32_t kWsMinimize = 0x20000000;
inline constexpr uint32_t kWsVisible = 0x10000000;
inline constexpr uint32_t kWsMaximize = 0x01000000;
inline constexpr uint32_t kWsCaption = 0x00C00000;
inline constexpr uint32_t kWsSysMenu = 0x00080000;
inline constexpr uint32_t kWsThickFrame = 0x00040000;
inline constexpr uint32_t kWsMinimizeBox = 0x00020000;
inline constexpr uint32_t kWsMaximizeBox = 0x00010000;
inline constexpr uint32_t kWsOverlappedWindow = 0x00CF0000;

inline constexpr int32_t kGwlStyle = -16;
inline constexpr int32_t kGwlExStyle = -20;
inline constexpr int32_t kGwlUserData = -21;
inline constexpr int32_t kGclHCursor = -12;
inline constexpr int32_t kGclHIcon = -14;

// SetWindowPos: the insert-after handles and flags.
inline PlatWindow *const kHwndTopmost = reinterpret_cast<PlatWindow *>(intptr_t(-1));
inline PlatWindow *const kHwndNoTopmost = reinterpret_cast<PlatWindow *>(intptr_t(-2));
inline constexpr uint32_t kSwpNoSize = 0x0001;
inline constexpr uint32_t kSwpNoMove = 0x0002;
inline constexpr uint32_t kSwpNoZOrder = 0x0004;
inline constexpr uint32_t kSwpNoActivate = 0x0010;
inline constexpr uint32_t kSwpFrameChanged = 0x0020;
inline constexpr uint32_t kSwpShowWindow = 0x0040;
inline constexpr uint32_t kSwpHideWindow = 0x0080;

// ShowWindow commands.
inline constexpr int32_t kSwHide = 0;
inline constexpr int32_t kSwShowNormal = 1;
inline constexpr int32_t kSwShowMinimized = 2;
inline constexpr int32_t kSwMaximize = 3;
inline constexpr int32_t kSwShowNoActivate = 4;
inline constexpr int32_t kSwShow = 5;
inline constexpr int32_t kSwMinimize = 6;
inline constexpr int32_t kSwShowNa = 8;
inline constexpr int32_t kSwRestore = 9;

// SystemParametersInfo and GetSystemMetrics.
inline constexpr uint32_t kSpiGetWorkArea = 0x0030;
inline constexpr uint32_t kSpiGetStickyKeys = 0x003A;
inline constexpr uint32_t kSpiSetStickyKeys = 0x003B;
inline constexpr uint32_t kSkfHotkeyActive = 0x00000004;
inline constexpr int32_t kSmCxScreen = 0;
inline constexpr int32_t kSmCyScreen = 1;
inline constexpr int32_t kSmCxCursor = 13;
inline constexpr int32_t kSmCyCursor = 14;
inline constexpr uint32_t kNormalPriorityClass = 0x00000020;

struct PlatCursor;  // cursors and icons (HCURSOR / HICON)
struct PlatBitmap;  // device-independent bitmaps made by PlatCreateBitmap

struct PlatWndClass {
    uint32_t style;  // kCs*
    PlatWndProc proc;
    PlatCursor *icon;
    PlatCursor *cursor;  // set at WM_SETCURSOR over the client area
    const char *className;  // ASCII, compared without case
};
// WM_CREATE's lparam points at this; createParams is the creation parameter.
struct PlatCreateStruct {
    void *createParams;
    PlatWindow *parent;
    int32_t cy, cx, y, x;
    uint32_t style;
    const char16_t *title;
    const char *className;
    uint32_t exStyle;
};
// SPI_GETSTICKYKEYS / SPI_SETSTICKYKEYS (size 8).
struct PlatStickyKeys {
    uint32_t cbSize;
    uint32_t dwFlags;
};
struct PlatIconInfo {
    bool fIcon;  // false: a cursor with the hot spot below
    uint32_t xHotspot;
    uint32_t yHotspot;
    PlatBitmap *hbmMask;   // 1 bit per pixel; twice as tall (AND then XOR) without colour
    PlatBitmap *hbmColor;  // 16 (R5G6B5) or 32 (B, G, R, A bytes) bits per pixel, or null
};

// 0 when the name is taken or the class is incomplete, else an atom.
uint16_t PlatRegisterClass(const PlatWndClass *wndClass);
bool PlatUnregisterClass(const char *className);
// Sends WM_CREATE (lparam: a PlatCreateStruct) before it returns; null for
// an unknown class, or when WM_CREATE answers -1 (the window is destroyed).
PlatWindow *PlatCreateWindowEx(uint32_t exStyle, const char *className, const char16_t *title, uint32_t style,
                               int32_t x, int32_t y, int32_t width, int32_t height, PlatWindow *parent,
                               void *createParams);
// DestroyWindow: children first, then WM_DESTROY and WM_NCDESTROY.
bool PlatDestroyWindow(PlatWindow *hwnd);
// The first top-level window of the class (the title too when not null).
PlatWindow *PlatFindWindow(const char *className, const char16_t *title);
// GWL_STYLE, GWL_EXSTYLE, GWL_USERDATA: returns the previous value (0 for an
// unknown index or window). A style change reaches the host at once.
intptr_t PlatSetWindowLongPtr(PlatWindow *hwnd, int32_t index, intptr_t value);
intptr_t PlatGetWindowLongPtr(PlatWindow *hwnd, int32_t index);
// GCL_HCURSOR, GCL_HICON of the window's class.
intptr_t PlatSetClassLongPtr(PlatWindow *hwnd, int32_t index, intptr_t value);
// WM_MOVE (client origin) and WM_SIZE (SIZE_RESTORED, client size) are sent
// when the position or size changed.
bool PlatSetWindowPos(PlatWindow *hwnd, PlatWindow *insertAfter, int32_t x, int32_t y, int32_t width,
                      int32_t height, uint32_t flags);
bool PlatMoveWindow(PlatWindow *hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
// Returns whether the window was visible. Minimise and maximise send WM_SIZE
// with SIZE_MINIMIZED / SIZE_MAXIMIZED (the client then fills the work
// area); restore puts the rectangle from before back (SIZE_RESTORED).
// The first show of a window never told its size sends WM_SIZE
// (SIZE_RESTORED, client size) and WM_MOVE, as a window learns both before
// it is first seen.
bool PlatShowWindow(PlatWindow *hwnd, int32_t command);
bool PlatIsIconic(PlatWindow *hwnd);
bool PlatIsZoomed(PlatWindow *hwnd);
bool PlatIsWindowVisible(PlatWindow *hwnd);
bool PlatIsTopmost(PlatWindow *hwnd);
// Returns the previous parent (null also when hwnd is not a window).
PlatWindow *PlatSetParent(PlatWindow *hwnd, PlatWindow *parent);
PlatWindow *PlatGetParent(PlatWindow *hwnd);
bool PlatSetWindowText(PlatWindow *hwnd, const char16_t *title);
bool PlatSetWindowTextA(PlatWindow *hwnd, const char *utf8Title);  // the narrow text is UTF-8
// The outer rectangle: the client area plus the frame insets for framed styles.
bool PlatGetWindowRect(PlatWindow *hwnd, PlatRect *out);
// SPI_GETWORKAREA (PlatRect), SPI_GETSTICKYKEYS / SPI_SETSTICKYKEYS
// (PlatStickyKeys, cbSize 8; kept in the process, SKF_HOTKEYACTIVE at start).
bool PlatSystemParametersInfo(uint32_t action, uint32_t param, void *data, uint32_t winIni);
int32_t PlatGetSystemMetrics(int32_t index);
// Monitors (HMONITOR): the seam keeps one display, so every window is on
// the one monitor, whose rectangle is the screen (from 0, 0) and whose work
// rectangle is SPI_GETWORKAREA's.
struct PlatMonitor;
inline constexpr uint32_t kMonitorDefaultToNull = 0;
inline constexpr uint32_t kMonitorDefaultToNearest = 2;
struct PlatMonitorInfo {
    uint32_t cbSize;  // sizeof(PlatMonitorInfo)
    PlatRect rcMonitor;
    PlatRect rcWork;
    uint32_t dwFlags;  // 1: the primary monitor
};
// The monitor of a live window; null for a dead one unless flags asks for
// the nearest.
PlatMonitor *PlatMonitorFromWindow(PlatWindow *hwnd, uint32_t flags);
bool PlatGetMonitorInfo(PlatMonitor *monitor, PlatMonitorInfo *info);
// Process priority changes are not made here.
bool PlatSetPriorityClass(uint32_t priorityClass);

// ---------------------------------------------------------------------------
// Cursors. The current cursor shows in every host window while the display
// count is >= 0; the class cursor is set at WM_SETCURSOR over the client.
// ---------------------------------------------------------------------------
// Monochrome planes, rows padded to 16 bits: AND 1 XOR 0 is transparent,
// AND 0 gives black (XOR 0) or white (XOR 1), AND 1 XOR 1 shows as black.
PlatCursor *PlatCreateCursor(int32_t hotX, int32_t hotY, int32_t width, int32_t height, const void *andPlane,
                             const void *xorPlane);
// Rows padded to 16 bits (32-bit rows are whole words anyway).
PlatBitmap *PlatCreateBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitsPerPixel,
                             const void *bits);
bool PlatDeleteObject(PlatBitmap *bitmap);
// A pixel shows where its mask bit is 0; a 32-bit colour bitmap whose alpha
// bytes are not all 0 uses its alpha instead.
PlatCursor *PlatCreateIconIndirect(const PlatIconInfo *info);
bool PlatDestroyCursor(PlatCursor *cursor);
// Returns the previous cursor.
PlatCursor *PlatSetCursor(PlatCursor *cursor);
PlatCursor *PlatGetCursor();
