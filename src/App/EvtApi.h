// The event system: event contexts, the frame scheduler, typed events with
// prioritised handlers, and posted notifications from other threads.
//
// An event context is the world in which the game runs: a module context
// (CPropContext) whose slot 3 holds the event machinery. The scheduler runs
// inside the executive pump and paces the frames of the due context: the
// tick (type 1), the posted events in posting order, the render (type 2).
// A normal context belongs to the worker that first runs it, so the game
// always runs on one thread.
//
// Thread rules:
//   - handlers are registered, unregistered and called only on the thread
//     that runs their context; handler lists have no lock;
//   - EvtPost, EvtPostEx, EvtPostMarker, EvtStop and EvtContextWake may be
//     called from any thread;
//   - EvtQuit, EvtSetMapId, EvtGetContext and EvtIsPlayback need the
//     calling thread's current context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct EvtContext;

// Event types; each comment names the payload.
enum : uint32_t {
    kEvtActivate = 0,      // u32: 1 active, 0 inactive
    kEvtTick = 1,          // u32 elapsed ms (0..600,000)
    kEvtRender = 2,        // u32 elapsed ms; extra = the frame record
    kEvtChar = 3,          // {u32 character, u32 flags, u32 modifiers}
    kEvtStart = 4,         // EvtStartHeader, then the start block
    kEvtCapture = 5,       // u32: 0 captured, 1 released
    kEvtQuit = 6,          // none
    kEvtDeviceError = 8,   // none
    kEvtDeviceReset = 9,   // none
    kEvtImeFirst = 15,     // 15..23: IME and text-services records
    kEvtImeLast = 23,
    kEvtKeyDown = 25,      // {u32 key id, u32 flags, u32 modifiers}
    kEvtKeyUp = 26,
    kEvtBlur = 27,         // none
    kEvtMouseLook = 28,    // 24-byte mouse record, relative motion
    kEvtMouseDown = 29,    // 24-byte mouse record
    kEvtMouseLeave = 30,   // none
    kEvtMouseMove = 31,    // 24-byte mouse record
    kEvtMouseUp = 32,
    kEvtMouseWheel = 33,
    kEvtWindowMove = 34,   // {i32 x, i32 y}
    kEvtNotify = 35,       // EvtNotifyHead, then the data
    kEvtFocus = 36,        // none
    kEvtResize = 37,       // {i32 width, i32 height}
    kEvtRegisterLimit = 39,  // types below this can have handlers
    kEvtMarker = 40,       // internal: u32, never dispatched
    kEvtFrame = 41,        // internal: 8 bytes, never dispatched
    kEvtTypeCount = 40,    // handler lists per context (types 0..39)
};

// What a dispatch hands to every handler. A handler marks the event handled
// (ending the dispatch) by storing 1 through `handled`.
struct EvtInfo {
    uint32_t flags;  // bit 0 dispatched a second time (never), bit 1 live
    uint32_t type;
    uint32_t size;   // payload bytes
    uint32_t *handled;
    void *extra;     // the frame record for the render event, else null
};
inline constexpr uint32_t kEvtInfoLive = 2;

// Payloads are 4-byte aligned: every field is 32 bits wide.
using EvtHandlerProc = void (*)(EvtInfo *info, const void *payload);

// The start event's payload head; the start block follows it.
struct EvtStartHeader {
    uint32_t fileTimeLow;  // calendar time (100 ns since 1601) at creation
    uint32_t fileTimeHigh;
    uint32_t tickMs;       // executive tick at creation
    uint32_t blockSize;
};
static_assert(sizeof(EvtStartHeader) == 16);

// A posted notification's payload head; `size` bytes of data follow it.
struct EvtNotifyHead {
    uint32_t code;
    uint32_t selector;
    uint32_t size;
};
static_assert(sizeof(EvtNotifyHead) == 12);
// The payload of a record is at most 65,535 bytes (a 16-bit size field).
inline constexpr uint32_t kEvtMaxPayload = 0xFFFF;
inline constexpr uint32_t kEvtMaxNotifyData = kEvtMaxPayload - sizeof(EvtNotifyHead);
// A notification handler's view of its record: the code, the data and its
// size cut to what the record holds; false (nothing set) for a record too
// short for its head.
struct EvtNotifyView {
    uint32_t code;
    const uint8_t *data;
    uint32_t size;
};
inline bool EvtNotifyRead(const EvtInfo *info, const void *payload, EvtNotifyView *out) {
    if (!payload || info->size < sizeof(EvtNotifyHead))
        return false;
    EvtNotifyHead head;
    memcpy(&head, payload, sizeof head);
    const uint32_t room = info->size - uint32_t(sizeof head);
    *out = {head.code, static_cast<const uint8_t *>(payload) + sizeof head, head.size < room ? head.size : room};
    return true;
}

// The record render handlers receive as extra.
struct EvtFrameRecord {
    uint32_t word0;
    uint32_t word1;
    uint32_t nextInterval;  // 600,000 at every start and render
    uint32_t spare;
    uint32_t lastRun;       // the scheduler's ms clock when the context last ran
};

// ---------------------------------------------------------------------------
// Input events (types 0, 3, 5, 18, 25..34, 36, 37). Positions are in window
// units: x = client x / width, from 0 at the left edge towards 1; y = 1 -
// (client y + 1) / height, from just below 1 on the top row to 0 on the
// bottom row; 0 when the window has no width or height. Mouse-look motion
// (type 28) is dx / width, -dy / height.
// ---------------------------------------------------------------------------
// Modifier bits: bit k for key id k (Alt 0, Ctrl 1, Shift 2).
inline constexpr uint32_t kEvtModAlt = 1;
inline constexpr uint32_t kEvtModCtrl = 2;
inline constexpr uint32_t kEvtModShift = 4;
inline constexpr uint32_t kEvtButtonMove = 5;  // the button field of a move

// Events 28, 29, 31, 32 and 33.
struct EvtMouseRecord {
    uint32_t button;     // 0..4; kEvtButtonMove; for the wheel the signed delta
    uint32_t flags;      // 1 for a double click
    float x;
    float y;
    uint32_t held;       // held-button bits after the event
    uint32_t modifiers;
};
static_assert(sizeof(EvtMouseRecord) == 24);

// Events 25 and 26.
struct EvtKeyRecord {
    uint32_t key;        // KeyId
    uint32_t flags;      // 0x4000: repeat (down) or always (up); 0 for releases at deactivation
    uint32_t modifiers;  // after the event
};
static_assert(sizeof(EvtKeyRecord) == 12);

// Events 3 and 18.
struct EvtCharRecord {
    uint16_t character;  // UTF-16 unit
    uint16_t reserved;   // 0
    uint32_t flags;
    uint32_t modifiers;
};
static_assert(sizeof(EvtCharRecord) == 12);

// Event 37 and EvtGetWindowSize.
struct EvtWindowSize {
    int32_t width;
    int32_t height;
};

// Events 19 and 22, and EvtSetImeStatus.
struct EvtImeStatusRecord {
    int32_t x;
    uint32_t value;
    uint32_t flags;
};

// Starts mouse-look for a button held in the input state: the pointer is
// hidden and held still, and moves arrive as event 28 until the button is
// released; event 5 {0} reports the start. REQUIRES: a current context and a
// held button in the delivered state.
void EvtSetMouseLook(uint32_t button);
// The state as of the events delivered so far. REQUIRES: key <= 116.
uint32_t EvtIsKeyDown(uint32_t key);
// REQUIRES: key == 5 (Caps Lock).
uint32_t EvtIsCapsLockOn(uint32_t key);
// REQUIRES: button <= 4.
uint32_t EvtIsMouseButtonDown(uint32_t button);
void EvtGetWindowSize(EvtWindowSize *out);
// The IME status value and its language kind, from the last IME status
// record or EvtSetImeStatus.
uint32_t EvtGetImeStatus();
uint32_t EvtGetImeLanguageKind();
void EvtSetImeStatus(const EvtImeStatusRecord *record);

// ---------------------------------------------------------------------------
// Handlers (current context)
// ---------------------------------------------------------------------------
// Handlers run in descending priority; equal priorities in registration
// order. REQUIRES: a current context, type <= 38, handler not null.
void EvtRegister(uint32_t type, EvtHandlerProc handler, int32_t priority);
// Removes the first registration of handler for type; nothing when none.
void EvtUnregister(uint32_t type, EvtHandlerProc handler);

// ---------------------------------------------------------------------------
// Posting (any thread)
// ---------------------------------------------------------------------------
// Queues one notification (type 35) for the context's next frame. Returns 1
// when queued; 0 when the context has received its quit or the data does not
// fit one record (more than kEvtMaxNotifyData bytes). REQUIRES: context.
uint32_t EvtPost(EvtContext *context, uint32_t selector, uint32_t code, const void *data, uint32_t dataSize);
// The same with the data given in parts, concatenated.
uint32_t EvtPostEx(EvtContext *context, uint32_t selector, uint32_t code, uint32_t partCount,
                   const void *const *partDatas, const uint32_t *partSizes);
// Queues the internal marker event 40; it is never dispatched.
void EvtPostMarker(EvtContext *context, uint32_t value);

// ---------------------------------------------------------------------------
// Event timers (current context)
// ---------------------------------------------------------------------------
// A timer fires once, at the first render event whose frame time has reached
// its due time, on the context's own thread (before the render handlers). Its
// callback gets an empty EvtInfo and an EvtTimerFired. A repeating timer is a
// callback that adds itself again.
struct EvtTimerFired {
    uint32_t argument;
    float elapsed;  // seconds of frame time since the timer was added
};
static_assert(sizeof(EvtTimerFired) == 8);
// Due after seconds of frame time (truncated to whole ms; negative is in the
// past, so it fires at the next render). Several timers with the same
// callback and argument may coexist. REQUIRES: a current context, callback.
void EvtTimerAdd(EvtHandlerProc callback, uint32_t argument, float seconds);
// Removes the first timer with that callback and argument; nothing when none.
// REQUIRES: a current context.
void EvtTimerRemove(EvtHandlerProc callback, uint32_t argument);

// ---------------------------------------------------------------------------
// Contexts and the scheduler
// ---------------------------------------------------------------------------
// Creates the normal context whose start event runs entry with the start
// block behind an EvtStartHeader, and schedules it. The block is copied.
// REQUIRES: no current context; entry not null; startBlockSize small enough
// for one record.
void EvtRunContext(EvtHandlerProc entry, uint32_t startBlockSize, const void *startBlock);
// The current thread's context; null when the current module context has
// none. REQUIRES: a current module context.
EvtContext *EvtGetContext();
uint32_t EvtIsPlayback();
// Ends the event system: every context receives the quit event at its next
// frame and the run loop stops after the last one ends; with no context the
// run loop stops at once. Any thread.
void EvtStop();
// 1 once EvtStop was called: a loop that blocks a context's frame (a
// start-up splash) ends early so the quit is seen. Any thread.
uint32_t EvtIsStopping();
// Posts the quit event to the current context and makes it due at once.
void EvtQuit();
// Frames per second of paced contexts; 0 runs a frame at every pump.
void EvtSetFrameRate(uint32_t framesPerSecond);
uint32_t EvtGetFrameRate();
void EvtSetMapId(uint32_t mapId);
// Called when a normal context ends; a later call replaces the hook.
void EvtSetDestroyHook(void (*hook)());
// Makes the context due at time (ms) unless it already is earlier.
void EvtContextMakeDue(EvtContext *context, uint32_t time);
void EvtContextWake(EvtContext *context);
// The executive pump callback (registered while a context exists).
uint32_t EvtSchedulerPump(uint32_t now, uint32_t worker);
