// The executive: the layer through which the program reaches memory, threads,
// queued work, time and the run loop, plus the assertion entry point that
// every precondition ends in.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Base/exe/EdReport.h"
#include "Base/exe/ExeArchive.h"
#include "Base/rtl/ExeBase.h"
#include "Base/exe/ExeFile.h"
#include "Base/rtl/ExeFpu.h"
#include "Base/exe/ExeIoFile.h"
#include "Base/exe/ExeNet.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/ListLink.h"

// ---------------------------------------------------------------------------
// Executive result codes, shared by files, sockets and look-ups.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kExeOk = 0,
    kExeNotFound = 2,
    kExeBadPath = 3,        // also unreachable, and any unexpected error
    kExeAccessDenied = 4,   // also "already exists"
    kExeSharing = 5,
};

// The calling thread's last platform error as an executive result code.
uint32_t ExeIoMapWin32Error();
// Formats at most 256 bytes and fails an assertion with them.
[[noreturn]] void ExeIoFatal(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------
// Work items. A work object is reached only through its operation table; its
// reference count rises while a work item of it is queued or running.
// ---------------------------------------------------------------------------
struct ExeWorkObject;

struct ExeWorkOps {
    void (*destroy)(ExeWorkObject *object, uint32_t freeFlag);
    // Called with queueLock held; takes the object's own lock, then leaves
    // queueLock, so the queue is free while the operation runs.
    void (*execute)(ExeWorkObject *object, void *request, OsCritSect *queueLock, uint32_t sequenceId);
    void (*freeRequest)(ExeWorkObject *object, void *request);
};

struct ExeWorkObject {
    const ExeWorkOps *ops;
    std::atomic<uint32_t> refCount;
};

// REQUIRES: the workers are not being stopped. Never returns 0.
uint32_t ExeWorkQueue(ExeWorkObject *object, void *request);
// 1 when the item is no longer pending or running, 0 when it still is after
// waitMs (at once when waitMs is 0).
uint32_t ExeWorkWait(ExeWorkObject *object, uint32_t sequenceId, uint32_t waitMs);
// Drops one reference; destroys the object at 0.
void ExeWorkRelease(ExeWorkObject *object);

// ---------------------------------------------------------------------------
// The run loop and the pump. A pump callback returns the milliseconds until
// it wants to run again: 0 at once, kExeNoWish none.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kExeNoWish = 0xFFFFFFFFu;
using ExePumpProc = uint32_t (*)(uint32_t now, uint32_t workerNumber);

void ExeIoInit();
void ExeIoStart();
void ExeIoStop();
void ExeIoRun();
void ExeIoSleep(uint32_t ms);
void ExeIoPumpAdd(ExePumpProc callback);
void ExeIoPumpRemove(ExePumpProc callback);
uint32_t ExeIoPump(uint32_t now, uint32_t workerNumber);
// Stops the workers, waiting at most waitMs for each (slot 3).
void ExeIoStopWorkers(uint32_t waitMs);
// The exit clean-up: stops the workers and the executive's threads. Runs at
// process exit after the first ExeIoStart; tests call it to stop the executive.
void ExeIoExitCleanup();

// The platform services through which every executive operation is dispatched.
struct ExeIoServices {
    void (*stop)();
    void (*run)();
    void (*startWorkers)();
    void (*stopWorkers)(uint32_t waitMs);
    void (*sleep)(uint32_t ms);
    void (*notImplemented)();
    ExeFileServices files;  // slots 6..14
    uint32_t (*workWait)(ExeWorkObject *object, uint32_t sequenceId, uint32_t waitMs);
    ExeFileLateServices fileLate;  // slots 16..17: barrier, last-write time
    ExeSocketServices sockets;  // slots 18..26
    void *slots27to29[3];
};
static_assert(sizeof(ExeIoServices) == 30 * sizeof(void *), "the service table has 30 slots");
const ExeIoServices &ExeIoGetServices();

// Marker of the calling thread: 0 inside the pump callbacks and on every
// non-worker thread, 1 on a worker while it runs work items.
uint32_t ExeIoThreadMarker();

// The timer resolution for one scope; 0 when none was set.
class COsTimerPeriod {
public:
    explicit COsTimerPeriod(uint32_t period);
    ~COsTimerPeriod();
    uint32_t Period() const { return m_period; }
    COsTimerPeriod(const COsTimerPeriod &) = delete;
    COsTimerPeriod &operator=(const COsTimerPeriod &) = delete;

private:
    uint32_t m_period = 0;
};

// A per-worker millisecond clock that follows the performance counter
// smoothly and is pulled back to the executive tick when the two disagree by
// more than 100 ms.
struct ExeFineClock {
    uint64_t frequency;
    uint64_t baseCounter;
    uint32_t baseTick;
    uint32_t lastValue;
};
void ExeFineClockInit(ExeFineClock *clock);
uint32_t ExeFineClockRead(ExeFineClock *clock);
// The same step with the counter and tick given (for tests).
uint32_t ExeFineClockStep(ExeFineClock *clock, uint64_t counter, uint32_t tick);

// ---------------------------------------------------------------------------
// Threads. Every thread but the main thread and the watchdog starts here and
// is listed from before its first instruction until its function returns.
// ---------------------------------------------------------------------------
struct PlatThread;
struct ExeThread;
using ExeThreadProc = uint32_t (*)(ExeThread *thread);
using HExeThread = PlatThread *;

struct ExeThread {
    CListLink link;  // on the thread list
    ExeThreadProc function;
    HExeThread handle;
    void *argument;
    int32_t reserved;  // -1
    char16_t name[16];
};

HExeThread ExeThreadCreate(ExeThreadProc function, void *argument, const char16_t *name);
// Waits for the thread without limit and releases the handle.
void ExeThreadWait(HExeThread handle);
// Waits at most waitMs for the thread; true (handle released) when it ended.
bool ExeThreadWaitFor(HExeThread handle, uint32_t waitMs);
// Part of the exit clean-up: ends the watchdog (waiting at most waitMs),
// then waits up to 10 s for the listed threads to end; threads still listed
// are logged as "Deadlock on shutdown" with a report of their stacks.
void ExeThreadShutdown(uint32_t waitMs);
// The watchdog: debug flags = (flags | setFlags) & ~clearFlags; a nonzero
// setFlags starts the watchdog thread once. With bit 0 set, the signal
// SIGUSR1 asks it for a report of every listed thread's registers and stack
// (a developer's request from outside the program); it looks every 5 s.
void ExeWatchdogStart(uint32_t setFlags, uint32_t clearFlags);
uint32_t ExeWatchdogGetFlags();

// The code the program ends with once it ends in order: 0 unless a part that
// ended the run for a failure set another; the first non-zero code stays
// (0 clears it). Any thread.
void ExeSetExitCode(int code);
int ExeGetExitCode();

// Counters: 1 live executive threads, 2 threads ever started, 14 host
// look-ups in flight, 15 look-ups ever started. REQUIRES: index <= 16.
uint32_t ExeStatGet(uint32_t index);
void ExeStatAdd(uint32_t index, int32_t delta);

// ---------------------------------------------------------------------------
// Time.
// ---------------------------------------------------------------------------
// The executive tick: the platform tick plus a base that places the first
// reading less than 65,536 ms below 2^32 or 2^31. Compare by signed difference.
uint32_t ExeTimeGetMs();
uint64_t ExeTimeGetFileTime();
// The base for a given first platform tick (for tests).
uint32_t ExeTimeTickBaseFor(uint32_t firstTick);

// ---------------------------------------------------------------------------
// File contents as text. UTF-16LE with a byte-order mark comes back as it
// is: data itself (when 2-aligned), size unchanged. UTF-16BE with the mark
// and narrow (UTF-8) text come back as a new block of UTF-16LE starting with
// U+FEFF and followed by a 16-bit zero; the caller frees it (MemFree) when it
// is not data. Narrow text ends at its first zero byte, and its own UTF-8
// signature is not carried over as a second mark. *outSize is in bytes.
// REQUIRES: data not null when size > 0; outSize not null.
// ---------------------------------------------------------------------------
const char16_t *ExeFileToText(const void *data, uint32_t size, uint32_t *outSize);

// ---------------------------------------------------------------------------
// Executive timers: timers of code that runs outside an event context. One
// thread ("ExeTimer", started by the first ExeTimerCreate) keeps them in a
// queue by due time and runs each due callback with the timer's module
// context current, one callback at a time. Any thread may create, set and
// delete timers.
// ---------------------------------------------------------------------------
struct CPropContext;
struct ExeTimer;
// Returns the delay until the next run, counted from its return;
// kExeTimerNever leaves the timer unscheduled until ExeTimerSet.
using ExeTimerProc = uint32_t (*)(void *argument);

inline constexpr uint32_t kExeTimerNever = 0xFFFFFFFFu;
// A delay that is negative as a signed value (and not kExeTimerNever) is a
// mistake; it is replaced by this and warned about once per timer.
inline constexpr uint32_t kExeTimerNegativeDelay = 120000;
// ExeTimerSet: a timer already due earlier keeps its earlier time.
inline constexpr uint32_t kExeTimerKeepEarlier = 1;
// ExeTimerDelete: wait until the timer's callback is no longer running.
inline constexpr uint32_t kExeTimerWait = 1;

// Stores the new timer in *timer; due delayMs from now, or unscheduled with
// kExeTimerNever. context (may be null: the default context) is made current
// while the callback runs.
void ExeTimerCreate(ExeTimer **timer, ExeTimerProc callback, uint32_t delayMs, void *argument,
                    CPropContext *context);
// Re-arms the timer delayMs from now; kExeTimerNever takes it out of the
// queue (with kExeTimerKeepEarlier it changes nothing).
void ExeTimerSet(ExeTimer *timer, uint32_t delayMs, uint32_t flags);
// Cancels the timer; the timer thread frees it. A due timer never fires
// once the timer thread has seen the deletion. With kExeTimerWait, returns
// only when its callback is not running.
// REQUIRES: not deleted before. With kExeTimerWait: not called from a worker
// outside the pump (it must not block) nor from the timer's own callback
// (it would wait for itself).
void ExeTimerDelete(ExeTimer *timer, uint32_t flags);
// Part of the exit clean-up: ends the timer thread (waiting at most waitMs),
// frees the deleted timers and asserts that no timer is still queued.
void ExeTimerShutdown(uint32_t waitMs);
// True once the timer has warned about a negative delay.
bool ExeTimerHasWarned(const ExeTimer *timer);

// ---------------------------------------------------------------------------
// Report files and the crash report header's application flags. Any thread.
// ---------------------------------------------------------------------------
// The first folder set stays: later calls change nothing. The folder is
// created with every missing parent. The environment variable
// VD_REPORT_FOLDER (a system path), when set, is the folder from the start
// (tests and headless runs).
void ExeSetReportFolder(const char16_t *path);
// The report folder, bounded; the program's own folder when none was set
// (it is then set to that). Safe in the crash path: no heap, no lock.
void ExeGetReportFolder(char16_t *out, uint32_t outChars);
// Stores the flags the crash report header prints (the name is not kept).
void ExeSetAppInfo(const char16_t *name, uint32_t flags);
uint32_t ExeGetAppFlags();
