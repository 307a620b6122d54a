// The event system's inside, shared by its modules (contexts and scheduler,
// dispatch, posted queue) and by the modules of the application shell that
// extend a context (timers, input). Other folders use EvtApi.h only.
#pragma once

#include <atomic>
#include <cstdint>

#include "App/EvtApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/List.h"
#include "Base/rtl/PriQ.h"
#include "Base/rtl/Prop.h"

// The module slot that holds a context's EvtContext.
inline constexpr uint32_t kEvtPropSlot = 3;

// Context flags.
enum : uint32_t {
    kEvtCtxNormal = 1u << 0,    // bound to one worker, paced
    kEvtCtxPlayback = 1u << 2,  // never set in this program
    kEvtCtxStarted = 1u << 6,   // the start event has been dispatched
    kEvtCtxQuitSeen = 1u << 7,  // the quit event has been dispatched
    kEvtCtxDispatch8 = 1u << 8,
    kEvtCtxDispatchLive = 1u << 9,
};

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------
struct EvtHandler {
    uint32_t cursor;  // 1 for the cursor of a dispatch in progress
    EvtHandlerProc function;
    int32_t priority;
    CListLink link;
};
using EvtHandlerList = CList<EvtHandler>;

// Sets the link offsets of constructed, empty lists.
void EvtHandlerListsInit(EvtHandlerList *lists);
// Frees every handler node; the lists stay, empty.
void EvtHandlerListsDestroy(EvtHandlerList *lists);
void EvtHandlerAdd(EvtHandlerList *lists, uint32_t type, EvtHandlerProc function, int32_t priority);
void EvtHandlerRemove(EvtHandlerList *lists, uint32_t type, EvtHandlerProc function);
// Calls the type's handlers in order until one marks the event handled.
void EvtDispatch(EvtHandlerList *lists, uint32_t flags, uint32_t type, uint32_t size, const void *payload,
                 void *extra);

// ---------------------------------------------------------------------------
// The posted queue: records {u16 type (bit 15 live), u16 size, payload},
// each starting 4-byte aligned, packed into blocks that are recycled.
// ---------------------------------------------------------------------------
// A block and its capacity bytes are one allocation: the bytes follow the
// header (Data()), so no array member is indexed past its declared size.
struct alignas(8) EvtQueueBlock {
    CListLink link;
    uint8_t *read;
    uint8_t *write;
    uint32_t capacity;
    uint8_t *Data() { return reinterpret_cast<uint8_t *>(this + 1); }
};
static_assert(sizeof(EvtQueueBlock) % 8 == 0, "the records start 8-byte aligned after the header");
using EvtBlockList = CList<EvtQueueBlock>;

inline constexpr uint32_t kEvtQueueClosed = 1;
inline constexpr uint32_t kEvtQueueLive = 2;
inline constexpr uint32_t kEvtBlockBytes = 8192;
inline constexpr uint16_t kEvtRecordLive = 0x8000;

inline constexpr int32_t kEvtSpareDecayMs = 1000;

struct EvtQueue {
    uint32_t flags;  // under lock
    EvtBlockList blocks;  // holding records, oldest first
    EvtBlockList spare;   // empty blocks for reuse
    uint32_t blockCount;  // blocks on the block list
    uint32_t spareCount;  // blocks on the spare list
    uint32_t keepBlocks;  // spare blocks worth keeping (a decaying high-water mark)
    uint32_t keepSince;   // ms when the mark was last raised or halved
    // Set under the lock when a record is queued, cleared when a drain takes
    // the records: an empty drain then needs no lock.
    std::atomic<uint32_t> waiting;
    OsCritSect lock;
};

void EvtQueueInit(EvtQueue *queue);
void EvtQueueDestroy(EvtQueue *queue);
// The record's payload is data followed by extraData. 1 when queued, 0 when
// the queue is closed or the payload does not fit a record. A quit record
// (type 6) closes the queue behind it.
uint32_t EvtQueuePost(EvtQueue *queue, uint32_t type, uint32_t size, const void *data, uint32_t extraSize,
                      const void *extraData);

// ---------------------------------------------------------------------------
// Contexts
// ---------------------------------------------------------------------------
// The scheduler heap's order: the earlier due time first (signed difference,
// so the order survives the wrap of the tick), then the lower sequence number.
struct EvtSchedOrder {
    struct Priority {
        uint32_t due;       // ms
        uint32_t sequence;  // when the context was last scheduled
    };
    static bool Precedes(Priority a, Priority b) {
        const int32_t byDue = static_cast<int32_t>(a.due - b.due);
        if (byDue != 0)
            return byDue < 0;
        return static_cast<int32_t>(a.sequence - b.sequence) < 0;
    }
};

// ---------------------------------------------------------------------------
// Event timers
// ---------------------------------------------------------------------------
struct EvtTimer {
    EvtHandlerProc callback;
    uint32_t argument;
    uint32_t addedTime;              // the context's frame time when added
    CPriQLink<PriQTimeOrder> link;   // priority: the due time (ms)
};
using EvtTimerQueue = CPriQueue<EvtTimer, PriQTimeOrder>;

struct EvtContext {
    // Written by the context's thread; the normal bit, fixed at creation, is
    // read by posting threads.
    std::atomic<uint32_t> flags;
    CPropContext *prop;
    EvtHandlerList handlers[kEvtTypeCount];
    EvtQueue queue;
    EvtTimerQueue timers;  // by due time; touched only on the context's thread
    // The scheduler's view, under the scheduler lock: the place in the heap,
    // the due time and the sequence number.
    CPriQLink<EvtSchedOrder> schedLink;
    EvtFrameRecord frame;
    uint32_t startTime;  // ms when the context was created
    uint32_t frameTime;  // the context's event time after the last tick
    uint64_t frameStart; // performance counter when the last paced frame started
    uint32_t mapId;
    uint32_t boundWorker;  // 0 until a normal context first runs, then 1 or 2
    OsCritSect lock;
};

// Sets up the context's empty timer queue.
void EvtTimersInit(EvtContext *context);
// Fires every timer due at the context's frame time, earliest first; timers
// added by a callback that are due by then fire in the same call.
void EvtTimersRun(EvtContext *context);
// Frees every timer without calling it (the context is ending).
void EvtTimersDestroy(EvtContext *context);
// Float seconds to whole milliseconds, truncated toward zero and clamped to
// the signed 32-bit range (NaN gives 0).
int32_t EvtSecondsToMs(float seconds);

// The calling thread's event context. REQUIRES: a current module context
// holding one.
EvtContext *EvtCurrentContext();
// Delivers one event to a context: applies it to the context's state, then
// (types below 40) dispatches it to the handlers.
void EvtDispatchEvent(EvtContext *context, uint32_t type, uint32_t size, const void *payload, uint32_t live);
// Dispatches every record posted before the call, in posting order.
void EvtDrainPosted(EvtContext *context);
// Runs one frame; 0 when the context ended in it.
uint32_t EvtContextRun(EvtContext *context, uint32_t now);

// ---------------------------------------------------------------------------
// Operating-system input, on the thread that runs the normal context
// ---------------------------------------------------------------------------
// Pumps the window messages and posts the events of every waiting input
// record; a WM_QUIT posts the quit event.
void EvtOsPump(EvtQueue *queue);
// Posts the events of one input record.
void EvtOsTranslate(const OsInputEvent *record, EvtQueue *queue);
// Updates the delivered input state from an event being delivered.
void EvtOsTrack(uint32_t type, uint32_t size, const void *payload);
#if VD_TEST_BUILD
// Forgets both copies of the input state.
void EvtOsResetForTest();
#endif

// ---------------------------------------------------------------------------
// The seam between the scheduler and its host: the executive's clocks, sleep,
// pump and run loop. Tests install their own to drive frames by hand.
// ---------------------------------------------------------------------------
struct EvtPlatform {
    uint64_t (*perfCounter)();  // 10 MHz
    uint32_t (*tickMs)();
    uint64_t (*fileTime)();
    void (*sleep)(uint32_t ms);
    void (*sleepUs)(uint32_t us);  // the wait before a paced frame
    void (*pumpAdd)(ExePumpProc callback);
    void (*pumpRemove)(ExePumpProc callback);
    void (*runStop)();
};
#if VD_TEST_BUILD
// Null restores the executive's. REQUIRES: no context exists.
void EvtSetPlatformForTest(const EvtPlatform *platform);
// Clears the stop flag and the frame rate. REQUIRES: no context exists.
void EvtResetForTest();
uint32_t EvtContextCountForTest();
#endif
