// The input queue, the translation of window messages into input records,
// capture, leave tracking and mouse-look.
#include <cstring>

#include "Base/rtl/ExeFpu.h"
#include "Base/os/OsInput.h"
#include "Base/os/OsInputPriv.h"
#include "Base/os/OsInputQueue.h"

namespace {

// Process-wide, touched only on the game window's thread.
struct InputState {
    // Holds whole OsInputMsg records. Translation happens when a record is read, not when the
    // message arrives, so the state below follows the reader's place in the queue.
    OsInputQueue queue;
    uint32_t heldButtons = 0;  // bit b for mouse button b
    bool tracking = false;     // leave tracking started for the window
    bool mouseLook = false;
    PlatPoint savedCursor = {};  // where the pointer was when mouse-look began
    PlatPoint centre = {};       // screen position the pointer is kept at
    // Each hook is null until installed, so every call tests its pointer first.
    OsInputImeHooks ime = {};
};

InputState &OsInputState() {
    static InputState *state = new InputState;  // never destroyed: the window may outlive statics
    return *state;
}

// The 16-bit cast keeps the sign, because client coordinates go negative left of or above the
// window while the mouse is captured: a low word of 0xFFFF gives -1.
int32_t LowWord(PlatLParam lparam) {
    return static_cast<int16_t>(static_cast<uint32_t>(lparam) & 0xFFFF);
}
int32_t HighWord(uintptr_t value) {
    return static_cast<int16_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFF);
}

// Writes every field, so nothing is left over from a record the caller used before; data is null
// because these records own no heap block.
void Fill(OsInputEvent *out, uint32_t type, int32_t x = 0, int32_t y = 0, uint32_t value = 0, uint32_t flags = 0) {
    *out = {type, x, y, value, flags, nullptr};
}

// On the platform a key release has this bit set too, so key-up records also carry kOsInputRepeat.
uint32_t RepeatFlag(PlatLParam lparam) {
    return (static_cast<uint32_t>(lparam) & kKeyParamWasDown) ? kOsInputRepeat : 0;
}

// Characters below 32 (control characters) and DEL give no record.
uint32_t TranslateChar(uint32_t type, const OsInputMsg *msg, OsInputEvent *out) {
    // One UTF-16 unit per message: a character outside the basic plane arrives as two records,
    // which the consumer has to join.
    const uint32_t ch = static_cast<uint32_t>(msg->wparam) & 0xFFFF;
    if (ch < 32 || ch == 127)
        return 0;
    Fill(out, type, 0, 0, ch, RepeatFlag(msg->lparam));
    return 1;
}

uint32_t TranslateKey(const OsInputMsg *msg, OsInputEvent *out) {
    // Only the press of these system keys is dropped below; their release still gives a
    // kOsInputKeyUp, so a consumer can see an up without a down.
    const KeyId key = OsInputKeyFromMsg(msg->wparam, msg->lparam);
    // Alt+Enter and Alt+F4 belong to the system, never to the game.
    if (msg->message == kWmSysKeyDown && (key == kKeyEnter || key == kKeyF4))
        return 0;
    if (msg->wparam == kVkProcessKey)
        return 0;  // the IME is processing the key
    const bool down = msg->message == kWmKeyDown || msg->message == kWmSysKeyDown;
    Fill(out, down ? kOsInputKeyDown : kOsInputKeyUp, 0, 0, key, RepeatFlag(msg->lparam));
    return 1;
}

struct ButtonRow {
    uint32_t message;
    uint32_t button;  // kXButton: from the high word of wparam
    bool down;
    // The platform sends the double-click message in place of the second press, so these rows also
    // have down set; otherwise that press would be missing from heldButtons.
    bool doubleClick;
};
constexpr uint32_t kXButton = 0xFF;
constexpr ButtonRow kButtonRows[] = {
    {kWmLButtonDown, 0, true, false},  {kWmLButtonUp, 0, false, false},  {kWmLButtonDblClk, 0, true, true},
    {kWmMButtonDown, 1, true, false},  {kWmMButtonUp, 1, false, false},  {kWmMButtonDblClk, 1, true, true},
    {kWmRButtonDown, 2, true, false},  {kWmRButtonUp, 2, false, false},  {kWmRButtonDblClk, 2, true, true},
    {kWmXButtonDown, kXButton, true, false}, {kWmXButtonUp, kXButton, false, false},
    {kWmXButtonDblClk, kXButton, true, true},
};

uint32_t TranslateButton(const ButtonRow &row, const OsInputMsg *msg, OsInputEvent *out) {
    InputState &s = OsInputState();
    uint32_t button = row.button;
    if (button == kXButton)
        button = HighWord(msg->wparam) == 1 ? 3 : 4;
    // The window keeps the mouse while any button is held.
    if (row.down) {
        // Capture is taken with the first button and given back with the last. Left down makes the
        // mask 1, right down 5, left up 4, right up 0, and only then is capture released.
        if (s.heldButtons == 0)
            PlatSetCapture(msg->hwnd);
        s.heldButtons |= 1u << button;
    } else {
        s.heldButtons &= ~(1u << button);
        // The mask is already 0 here, so the capture-changed message that the release causes gives
        // no record; one that finds buttons still held does.
        if (s.heldButtons == 0)
            PlatReleaseCapture();
    }
    Fill(out, row.down ? kOsInputButtonDown : kOsInputButtonUp, LowWord(msg->lparam), HighWord(msg->lparam), button,
         row.doubleClick ? kOsInputDoubleClick : 0);
    return 1;
}

// The pointer is kept at the centre of its clip rectangle.
bool Recentre() {
    InputState &s = OsInputState();
    PlatRect clip;
    // Without a clip rectangle neither the centre nor the pointer changes.
    if (!PlatGetClipCursor(&clip))
        return false;
    s.centre = {(clip.left + clip.right) / 2, (clip.top + clip.bottom) / 2};
    PlatSetCursorPos(s.centre.x, s.centre.y);
    return true;
}

uint32_t TranslateMouseMove(const OsInputMsg *msg, OsInputEvent *out) {
    InputState &s = OsInputState();
    // Leave tracking ends with each leave message, so it is started again on the first move after
    // one. If starting it fails, the flag stays false and the next move tries again.
    if (!s.tracking)
        s.tracking = PlatTrackMouseLeave(msg->hwnd);
    PlatPoint point = {LowWord(msg->lparam), HighWord(msg->lparam)};
    if (!s.mouseLook) {
        Fill(out, kOsInputMouseMove, point.x, point.y);
        return 1;
    }
    // The centre is a screen position, so the client point is converted before the two are
    // compared.
    if (!PlatClientToScreen(msg->hwnd, &point))
        return 0;
    // With the centre at (640, 360) and the pointer at (650, 355) the motion is (10, -5). It is
    // computed before Recentre, which may store a new centre.
    Fill(out, kOsInputMouseMove, point.x - s.centre.x, point.y - s.centre.y);
    Recentre();
    return 1;
}

uint32_t TranslateWheel(const OsInputMsg *msg, OsInputEvent *out) {
    // Wheel messages carry screen coordinates, unlike the other mouse messages, hence the
    // conversion to client ones.
    PlatPoint point = {LowWord(msg->lparam), HighWord(msg->lparam)};
    if (!PlatScreenToClient(msg->hwnd, &point))
        return 0;
    // The signed delta is sign-extended before it is stored as unsigned: -120 becomes 0xFFFFFF88,
    // and the consumer casts it back.
    Fill(out, kOsInputWheel, point.x, point.y, static_cast<uint32_t>(HighWord(msg->wparam)));
    return 1;
}

bool IsImeMessage(uint32_t message) {
    switch (message) {
    case kWmInputLangChange:
    case kWmImeStartComposition:
    case kWmImeEndComposition:
    case kWmImeComposition:
    case kWmImeSetContext:
    case kWmImeNotify:
    case kOsInputMsgImeReading:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The queue
// ---------------------------------------------------------------------------

void OsInputQueuePush(OsInputQueue *queue, uint32_t size, const void *record, bool mark) {
    // The first push fixes the record size for the queue; later ones must match, as the bytes
    // carry no record boundaries.
    ASSERT(size != 0);
    if (queue->recordSize == 0)
        queue->recordSize = size;
    ASSERT(size == queue->recordSize);
    const uint32_t at = queue->bytes.Count();
    ArrayGrow(&queue->bytes, at + size, at + size);
    memcpy(queue->bytes.data + at, record, size);
    // The mark is the byte offset of the record. There is one mark, so a later marked record
    // replaces an earlier one.
    if (mark)
        queue->mark = static_cast<int32_t>(at);
}

uint32_t OsInputQueuePop(OsInputQueue *queue, uint32_t size, void *out) {
    const uint32_t count = queue->bytes.Count();
    // readOffset never passes count, so the unsigned subtraction cannot wrap. A size of 0 is
    // refused.
    if (count - queue->readOffset < size || size == 0)
        return 0;
    memcpy(out, queue->bytes.data + queue->readOffset, size);
    queue->readOffset += size;
    if (queue->readOffset == count) {
        // Read empty: start over at the front, so the storage never grows
        // while the reader keeps up.
        ArrayTruncate(&queue->bytes, 0);
        queue->readOffset = 0;
        queue->mark = -1;
        queue->saved[0] = queue->saved[1] = 0;
    }
    return 1;
}

// The two slots take turns, each keeping the byte count seen at its compaction. The slot used now
// was written two compactions ago, so the bytes below it have waited that long and go, as does
// everything already read.
uint32_t OsInputQueueCompact(OsInputQueue *queue) {
    queue->toggle ^= 1;
    uint32_t &slot = queue->saved[queue->toggle];
    const uint32_t amount = queue->readOffset > slot ? queue->readOffset : slot;
    const uint32_t count = queue->bytes.Count();
    slot = count;
    if (amount == 0)
        return 0;
    // With 120 bytes queued, 40 read and a slot of 80, amount is 80: the last 40 bytes move to the
    // front, readOffset becomes 0 and the new slot value 120 becomes 40.
    ArrayMoveElements(&queue->bytes, 0, amount, count - amount);
    ArrayTruncate(&queue->bytes, count - amount);
    uint32_t dropped = 0;
    if (queue->mark >= 0) {
        // A marked record at the amount itself is the first one kept.
        if (static_cast<uint32_t>(queue->mark) >= amount) {
            queue->mark -= static_cast<int32_t>(amount);
        } else {
            queue->mark = -1;
            dropped = 1;
        }
    }
    // All saved offsets shift with the bytes; one that pointed into the dropped part becomes 0,
    // the new front.
    auto lower = [amount](uint32_t &offset) { offset = offset > amount ? offset - amount : 0; };
    lower(queue->readOffset);
    lower(queue->saved[0]);
    lower(queue->saved[1]);
    return dropped;
}

OsInputQueue *OsInputGetQueue() {
    return &OsInputState().queue;
}

// ---------------------------------------------------------------------------
// The window side
// ---------------------------------------------------------------------------

intptr_t OsInputWindowProc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    InputState &s = OsInputState();
    OsInputMsg msg = {hwnd, message, wparam, lparam, 0};
    // The filter runs before the push, so a heap record it attaches to msg.data is part of the
    // queued copy. A handled message is queued as well.
    const uint32_t handled = s.ime.filter ? s.ime.filter(&msg, wparam) : 0;
    OsInputQueuePush(&s.queue, sizeof msg, &msg, message == kWmClose);
    return handled;
}

void OsInputCompact(PlatWindow *hwnd) {
    if (OsInputQueueCompact(&OsInputState().queue))
        PlatWindowDestroy(hwnd);  // a WM_CLOSE that nobody read
}

uint32_t OsInputPostMsg(const OsInputMsg *msg) {
    OsInputQueuePush(&OsInputState().queue, sizeof *msg, msg, false);
    return 1;
}

// ---------------------------------------------------------------------------
// The event source side
// ---------------------------------------------------------------------------

uint32_t OsInputPump(int32_t *quit) {
    InputState &s = OsInputState();
    PlatMsg msg;
    auto peek = s.ime.servicesPeek;
    // Looks without removing, so the blocking PlatGetMessage is reached only when a message waits.
    // On the 0 return *quit is left untouched.
    if (!(peek ? peek(&msg, false) : PlatPeekMessage(&msg, false)))
        return 0;
    if (peek)
        peek(&msg, true);
    else
        PlatGetMessage(&msg);
    *quit = msg.message == kWmQuit ? 1 : 0;
    // A message the key filter takes is neither translated nor dispatched: it produces no
    // character message and never reaches the window procedure or the queue. The pump still
    // returns 1, since a message was consumed.
    if (!s.ime.keyFilter || !s.ime.keyFilter(&msg)) {
        // Window procedures may change the precision-control bits.
        const uint32_t precision = ExeFpuGetPrecision();
        PlatTranslateMessage(&msg);
        PlatDispatchMessage(&msg);
        ExeFpuSetPrecision(precision);
    }
    return 1;
}

uint32_t OsInputGetEvent(OsInputEvent *out) {
    ASSERT(out);
    OsInputMsg msg;
    // Messages that give no record are used up here, but their side effects still happen, so one
    // call may read several.
    while (OsInputQueuePop(&OsInputState().queue, sizeof msg, &msg)) {
        if (OsInputTranslate(&msg, out))
            return 1;
    }
    return 0;
}

// Translating changes state (held buttons, capture, leave tracking, focus hooks), so each message
// must be translated once and in queue order.
uint32_t OsInputTranslate(const OsInputMsg *msg, OsInputEvent *out) {
    InputState &s = OsInputState();
    const uint32_t message = msg->message;
    for (const ButtonRow &row : kButtonRows)
        if (row.message == message)
            return TranslateButton(row, msg, out);
    if (IsImeMessage(message))
        return s.ime.translate ? s.ime.translate(msg, out) : 0;
    if (message >= kOsInputMsgServicesFirst && message <= kOsInputMsgServicesLast)
        return s.ime.translateServices ? s.ime.translateServices(msg, out) : 0;
    switch (message) {
    case kWmClose:
        // The window is destroyed only when the reader reaches the close message, after the input
        // queued before it.
        PlatWindowDestroy(msg->hwnd);
        return 0;
    case kWmChar:
        return TranslateChar(kOsInputChar, msg, out);
    case kOsInputMsgImeChar:
        return TranslateChar(kOsInputImeChar, msg, out);
    case kWmKeyDown:
    case kWmKeyUp:
    case kWmSysKeyDown:
    case kWmSysKeyUp:
        return TranslateKey(msg, out);
    case kWmCaptureChanged:
        if (s.heldButtons == 0)
            return 0;
        s.heldButtons = 0;
        Fill(out, kOsInputCaptureChanged);
        return 1;
    case kWmMouseMove:
        return TranslateMouseMove(msg, out);
    case kWmMouseLeave:
        s.tracking = false;
        Fill(out, kOsInputMouseLeave);
        return 1;
    case kWmMouseWheel:
        return TranslateWheel(msg, out);
    case kWmDeviceChange:
        // Other device-change events are ignored.
        if (msg->wparam != kDbtDeviceArrival && msg->wparam != kDbtDeviceRemoveComplete)
            return 0;
        Fill(out, kOsInputDeviceChange, 0, 0, msg->wparam == kDbtDeviceArrival ? 1 : 0);
        return 1;
    case kOsInputMsgApp:
        Fill(out, kOsInputApp);
        return 1;
    case kOsInputMsgDeviceReset:
        Fill(out, kOsInputDeviceReset);
        return 1;
    case kWmMove:
        Fill(out, kOsInputMove, LowWord(msg->lparam), HighWord(msg->lparam));
        return 1;
    case kWmSize:
        Fill(out, kOsInputSize, LowWord(msg->lparam), HighWord(msg->lparam));
        return 1;
    case kWmActivateApp:
        Fill(out, kOsInputActivateApp, 0, 0, static_cast<uint32_t>(msg->wparam));
        return 1;
    case kWmActivate:
        // Only the low word tells the activation state; the high word is the minimised flag and
        // must not count as active.
        Fill(out, kOsInputActivate, 0, 0, (msg->wparam & 0xFFFF) != 0 ? 1 : 0);
        return 1;
    case kWmSetFocus:
        // The hook runs when the record is read, so the IME layer learns of focus in step with the
        // consumer.
        if (s.ime.focus)
            s.ime.focus(msg->hwnd);
        Fill(out, kOsInputSetFocus);
        return 1;
    case kWmKillFocus:
        if (s.ime.killFocus)
            s.ime.killFocus(msg->hwnd);
        Fill(out, kOsInputKillFocus);
        return 1;
    case kWmTimer:
        Fill(out, kOsInputTimer);
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Mouse-look
// ---------------------------------------------------------------------------

uint32_t OsInputMouseLookBegin() {
    InputState &s = OsInputState();
    if (s.mouseLook)
        return 1;
    PlatPoint saved;
    // The position is read before Recentre moves the pointer, and stored only when both calls
    // succeed, so a failed start changes no mode state.
    if (!PlatGetCursorPos(&saved) || !Recentre())
        return 0;
    s.savedCursor = saved;
    s.mouseLook = true;
    PlatShowCursor(false);
    return 1;
}

void OsInputMouseLookEnd() {
    InputState &s = OsInputState();
    // Together with the early return in OsInputMouseLookBegin this pairs each hide of the pointer
    // with one show, which matters because the platform counts them.
    if (!s.mouseLook)
        return;
    PlatSetCursorPos(s.savedCursor.x, s.savedCursor.y);
    s.mouseLook = false;
    PlatShowCursor(true);
}

void OsInputSetImeHooks(const OsInputImeHooks *hooks) {
    // The table is copied, so the caller's struct need not outlive the call.
    OsInputState().ime = hooks ? *hooks : OsInputImeHooks{};
}

#if VD_TEST_BUILD
void OsInputResetForTest() {
    InputState &s = OsInputState();
    // Frees the storage before the assignment overwrites the array that refers to it. Installed
    // IME hooks stay in place.
    ArrayDestroy(&s.queue.bytes);
    s.queue = OsInputQueue{};
    s.heldButtons = 0;
    s.tracking = false;
    s.mouseLook = false;
}
#endif
