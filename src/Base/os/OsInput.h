// Keyboard and mouse input: the game window's messages become the program's
// own input records.
//
// The game window's procedure hands every message to OsInputWindowProc,
// which lets the IME layer look at it first and then queues a copy. Once per
// event-loop pass the input event source pumps the thread's messages
// (OsInputPump) and then takes translated records out of the queue one by
// one (OsInputGetEvent). The back end compacts the queue once per presented
// frame: input that nobody reads is dropped after two compactions.
//
// Keys are identified by physical position, not by the user's layout: every
// key message is mapped through the US English layout to a KeyId.
//
// Thread rules: everything here runs on the thread that owns the game
// window (its procedure, the event source and the present call), so the
// queue and the mode flags have no lock.
#pragma once

#include <cstdint>

#include "Platform/PlatWindow.h"

// One queued window message. data is 0 for messages queued by the window
// procedure; the IME layer may attach a heap record (the reader frees it).
struct OsInputMsg {
    PlatWindow *hwnd;
    uint32_t message;
    PlatWParam wparam;
    PlatLParam lparam;
    uintptr_t data;
};

// One translated record. Each translation fills every field.
struct OsInputEvent {
    uint32_t type;
    int32_t x;
    int32_t y;
    uint32_t value;
    uint32_t flags;
    void *data;  // a heap record for some IME types; the consumer frees it
};

// Record types.
enum : uint32_t {
    kOsInputChar = 0,             // value: UTF-16 unit; flags: kOsInputRepeat
    kOsInputDeviceChange = 1,     // value: 1 arrival, 0 removal
    kOsInputApp = 2,              // WM_APP + 0
    kOsInputDeviceReset = 3,      // WM_APP + 1, after a graphics device reset
    kOsInputCandidateChange = 4,  // 4..6, 8..10, 12: IME and text-services records
    kOsInputCandidateOpen = 5,
    kOsInputCandidateClose = 6,
    kOsInputImeChar = 7,          // as kOsInputChar
    kOsInputImeStatus = 8,
    kOsInputReading = 9,
    kOsInputReadingClose = 10,
    kOsInputSelection = 11,       // x active end, value start, flags end
    kOsInputComposition = 12,
    kOsInputKeyDown = 13,         // value: KeyId; flags: kOsInputRepeat
    kOsInputKeyUp = 14,
    kOsInputKillFocus = 15,
    kOsInputButtonDown = 16,      // x, y client; value button; flags kOsInputDoubleClick
    kOsInputMouseLeave = 17,
    kOsInputMouseMove = 18,       // x, y client, or the motion in mouse-look mode
    kOsInputButtonUp = 19,        // x, y; value button
    kOsInputCaptureChanged = 20,  // while at least one button was held
    kOsInputWheel = 21,           // x, y client; value: signed wheel delta
    kOsInputMove = 22,            // x, y
    kOsInputActivateApp = 23,     // value: wparam
    kOsInputActivate = 24,        // value: 1 active, 0 inactive
    kOsInputSetFocus = 25,
    kOsInputSize = 26,            // x width, y height
    kOsInputTimer = 27,
};
inline constexpr uint32_t kOsInputRepeat = 0x4000;  // bit 30 of the key lparam
inline constexpr uint32_t kOsInputDoubleClick = 1;
// Application messages the program queues on its game window.
inline constexpr uint32_t kOsInputMsgApp = kWmApp + 0;
inline constexpr uint32_t kOsInputMsgDeviceReset = kWmApp + 1;
inline constexpr uint32_t kOsInputMsgImeReading = kWmApp + 2;
inline constexpr uint32_t kOsInputMsgImeChar = kWmApp + 3;
inline constexpr uint32_t kOsInputMsgServicesFirst = kWmApp + 4;
inline constexpr uint32_t kOsInputMsgServicesLast = kWmApp + 10;

// Mouse buttons: 0 left, 1 middle, 2 right, 3 and 4 the extra buttons.
inline constexpr uint32_t kOsInputButtonCount = 5;

// Physical keys, named after their label on a US keyboard.
enum KeyId : uint32_t {
    kKeyAlt = 0, kKeyCtrl = 1, kKeyShift = 2, kKeyQuote = 3, kKeyBackslash = 4, kKeyCapsLock = 5,
    kKeyComma = 6, kKeyMinus = 7, kKeyEquals = 8, kKeyEscape = 9, kKeyLeftBracket = 10,
    kKeyNumLock = 11, kKeyPeriod = 12, kKeyRightBracket = 13, kKeySemicolon = 14, kKeySlash = 15,
    kKeyPrintScreen = 16, kKeyBackquote = 17, kKeyBackspace = 18, kKeyDelete = 19, kKeyEnter = 20,
    kKeySpace = 21, kKeyTab = 22, kKeyEnd = 23, kKeyHome = 24, kKeyInsert = 25, kKeyPageDown = 26,
    kKeyPageUp = 27, kKeyDown = 28, kKeyLeft = 29, kKeyRight = 30, kKeyUp = 31,
    kKeyF1 = 32,  // .. kKeyF12 = 43
    kKeyF4 = 35, kKeyF12 = 43,
    kKey0 = 48,   // .. digit 9 = 57
    kKeyA = 65,   // .. letter Z = 90
    kKeyPadPlus = 91, kKeyPadDecimal = 92, kKeyPadSlash = 93, kKeyPadStar = 94,
    kKeyPad0 = 95,  // .. keypad 9 = 104
    kKeyPad7 = 102, kKeyPadEnter = 105, kKeyPadMinus = 106,
    kKeyKana = 112, kKeyKanji = 113, kKeyRightAlt = 114, kKeyRightCtrl = 115,
    kKeyOther = 116,
    kKeyIdCount = 117,
};

// ---------------------------------------------------------------------------
// For the game window's procedure (the graphics back ends)
// ---------------------------------------------------------------------------
// Nonzero when the message is handled; the procedure passes it to the
// default procedure only when this returns 0 and it did not handle it
// itself. Every message is queued; WM_CLOSE is marked.
intptr_t OsInputWindowProc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam);
// Once per presented frame: drops what was read and what has waited unread
// through two compactions; destroys the window when that drops a WM_CLOSE.
void OsInputCompact(PlatWindow *hwnd);

// For the IME and text-services layers: queues a ready record, unmarked.
uint32_t OsInputPostMsg(const OsInputMsg *msg);

// ---------------------------------------------------------------------------
// For the input event source, in this order each pass
// ---------------------------------------------------------------------------
// 0 when no message waits; else takes and dispatches one, *quit = 1 when it
// was WM_QUIT (else 0), and returns 1.
uint32_t OsInputPump(int32_t *quit);
// 1 with the next translated record; 0 when no queued record translates
// into one. REQUIRES: out.
uint32_t OsInputGetEvent(OsInputEvent *out);

// ---------------------------------------------------------------------------
// Translation and key services
// ---------------------------------------------------------------------------
// 1 when out was filled; 0 when the message gives no record.
uint32_t OsInputTranslate(const OsInputMsg *msg, OsInputEvent *out);
KeyId OsInputKeyFromMsg(PlatWParam wparam, PlatLParam lparam);
// The character that the current layout prints on the key; 0 when the id
// has no table row.
uint32_t OsInputKeyGetChar(uint32_t key);
// Held now. REQUIRES: key is Alt, Ctrl, Shift, Space or Right.
uint32_t OsInputKeyIsDown(uint32_t key);
// By the message-queue state. REQUIRES: key == kKeyShift.
uint32_t OsInputShiftIsDown(uint32_t key);
// REQUIRES: key == kKeyCapsLock.
uint32_t OsInputCapsLockIsOn(uint32_t key);
// 1 when mouse-look mode is (or already was) on: the pointer is centred in
// its clip rectangle and hidden; 0, the mode staying off, when the pointer
// or clip query fails.
uint32_t OsInputMouseLookBegin();
// Puts the pointer back and shows it; nothing when the mode is off.
void OsInputMouseLookEnd();

// ---------------------------------------------------------------------------
// The IME layer's hooks. Until an IME layer installs them nothing is
// filtered, translated or told of focus changes, and the text services are
// never active. Each may be null.
// ---------------------------------------------------------------------------
struct OsInputImeHooks {
    // Window-procedure time: 1 when the message must not reach the default
    // procedure; may attach a record to msg->data.
    uint32_t (*filter)(OsInputMsg *msg, PlatWParam wparam);
    // WM_INPUTLANGCHANGE, WM_IME_* and WM_APP + 2.
    uint32_t (*translate)(const OsInputMsg *msg, OsInputEvent *out);
    // WM_APP + 4 .. WM_APP + 10.
    uint32_t (*translateServices)(const OsInputMsg *msg, OsInputEvent *out);
    void (*focus)(PlatWindow *hwnd);
    void (*killFocus)(PlatWindow *hwnd);
    // 1 when a key message must not be dispatched.
    uint32_t (*keyFilter)(const PlatMsg *msg);
    // The text services' message pump, set only while they are active: as
    // PlatPeekMessage. Null: the thread's queue.
    uint32_t (*servicesPeek)(PlatMsg *out, bool remove);
};
// Null removes them.
void OsInputSetImeHooks(const OsInputImeHooks *hooks);
