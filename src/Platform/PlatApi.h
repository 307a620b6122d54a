// Host services: the few kernel services the program needs of its host
// (events, threads, clocks, last-error numbers), built on POSIX.
// Everything above this layer sees Win32-shaped results: wait results,
// Win32 error numbers, a 10 MHz performance counter and a wrapping
// millisecond tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Events. A manual-reset event stays set until reset; an auto-reset event is
// consumed by the one wait that sees it. Waits take a limit in milliseconds;
// kPlatInfinite waits without limit.
// ---------------------------------------------------------------------------
struct PlatEvent;

inline constexpr uint32_t kPlatInfinite = 0xFFFFFFFFu;
inline constexpr uint32_t kPlatWaitTimeout = 0x102;  // as WAIT_TIMEOUT

PlatEvent *PlatEventCreate(bool manualReset, bool initialState);
void PlatEventDestroy(PlatEvent *event);
void PlatEventSet(PlatEvent *event);
void PlatEventReset(PlatEvent *event);
// Returns 0 when the event was signalled, kPlatWaitTimeout otherwise.
uint32_t PlatEventWait(PlatEvent *event, uint32_t ms);
// Waits for either event: returns 0 for events[0], 1 for events[1] (the first
// one signalled in index order wins, as WaitForMultipleObjects does), or
// kPlatWaitTimeout.
uint32_t PlatEventWaitAny(PlatEvent *const *events, unsigned count, uint32_t ms);

// ---------------------------------------------------------------------------
// Recursive mutexes, embedded by their owners. The storage holds the
// system's mutex (its size and alignment are checked where it is built).
// ---------------------------------------------------------------------------
struct PlatMutex {
    alignas(8) unsigned char storage[40];
};
// False when the system refuses.
bool PlatMutexInit(PlatMutex *mutex);
void PlatMutexDestroy(PlatMutex *mutex);
// False only on a broken mutex.
bool PlatMutexLock(PlatMutex *mutex);
void PlatMutexUnlock(PlatMutex *mutex);
bool PlatMutexTryLock(PlatMutex *mutex);

// ---------------------------------------------------------------------------
// Threads. A thread is joinable exactly once through PlatThreadJoin or
// released through PlatThreadClose; names are cut to 15 bytes of UTF-8.
// ---------------------------------------------------------------------------
struct PlatThread;
using PlatThreadProc = uint32_t (*)(void *argument);

// Returns null when the system refuses (errno is kept for PlatGetLastError).
PlatThread *PlatThreadCreate(PlatThreadProc proc, void *argument, const char *utf8Name);
// Waits at most ms for the thread to end. Returns true when it ended; the
// handle is then released. On time-out the handle stays valid.
bool PlatThreadJoin(PlatThread *thread, uint32_t ms);
// Releases a handle without waiting; the thread runs on detached.
void PlatThreadClose(PlatThread *thread);
bool PlatThreadIsCurrent(const PlatThread *thread);
// The kernel's id of the calling thread (for reports).
uint32_t PlatThreadCurrentId();
void PlatThreadSetName(const char *utf8Name);
// Sends a signal to the thread (the deadlock report's capture).
bool PlatThreadSignal(const PlatThread *thread, int signal, int value);
// Gives the processor to another ready thread, if any.
void PlatThreadYield();

// An alternate signal stack for the calling thread, so that a fatal signal
// can still be reported when the thread's own stack is exhausted. Every
// thread PlatThreadCreate starts has one; the main thread installs its own.
void PlatAltStackInstall();
void PlatAltStackRelease();

// ---------------------------------------------------------------------------
// Clocks.
// ---------------------------------------------------------------------------
// CLOCK_MONOTONIC as a counter of kPlatPerfFrequency ticks a second.
inline constexpr uint64_t kPlatPerfFrequency = 10000000u;
uint64_t PlatPerfCounter();
// Monotonic milliseconds as a 32-bit tick that starts less than 65,536 ms
// below the wrap, so that every run crosses a wrap early.
uint32_t PlatTickMs();
// Wall clock as a FILETIME: 100-ns intervals since 1601-01-01 UTC.
uint64_t PlatSystemFileTime();
// Seconds east of UTC of the local zone at the given UTC FILETIME.
int64_t PlatLocalOffsetSeconds(uint64_t utcFileTime);
void PlatSleepMs(uint32_t ms);
void PlatSleepUs(uint32_t us);
// The host's monotonic clock in nanoseconds, read directly: a spin that
// watches its own limit stays bounded even while a test replaces the clocks
// above (PlatServices.h). Only for such limits, never for program time.
uint64_t PlatSpinClockNs();

// Multimedia timer resolution: there is nothing to raise on Linux, but the
// capability query and the begin/end pair keep their contract.
bool PlatTimerGetCaps(uint32_t *minPeriod, uint32_t *maxPeriod);
bool PlatTimerBeginPeriod(uint32_t period);
void PlatTimerEndPeriod(uint32_t period);
// Test seam: how many periods are currently begun and not ended.
int PlatTimerActivePeriods();

// ---------------------------------------------------------------------------
// Entropy and the host's names.
// ---------------------------------------------------------------------------
// Fills out with the kernel's random bytes; false when refused.
bool PlatRandomBytes(void *out, size_t size);
// The effective user's name from the password database; false when it has
// no entry or the name does not fit.
bool PlatUserName(char *out, size_t outBytes);
bool PlatHostName(char *out, size_t outBytes);
// The user's locale's time pattern in strftime letters ("%H:%M:%S" when it
// has none).
void PlatLocaleTimePattern(char *out, size_t outBytes);
// Processors online, and the machine's physical memory (0 when unknown).
uint32_t PlatProcessorCount();
// Processors this process may run on (its affinity: fewer than online under
// taskset or a container's cpuset); at least 1. Worker pools size to it.
uint32_t PlatUsableProcessorCount();
uint64_t PlatPhysicalMemoryBytes();
// Clears secrets: a store the compiler may not drop as dead.
void PlatWipe(void *block, size_t bytes);
// The process environment's value of name, or null when it is unset. Valid
// until the variable changes.
const char *PlatGetEnv(const char *name);

// ---------------------------------------------------------------------------
// Last error, as the Win32 error numbers the executive maps to its result
// codes. Platform calls that fail set it from errno.
// ---------------------------------------------------------------------------
// The Win32 error numbers the program's own code reports and compares.
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotSameDevice = 17;
inline constexpr uint32_t kErrorNoMoreFiles = 18;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorInvalidName = 123;
inline constexpr uint32_t kErrorDirNotEmpty = 145;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorFilenameTooLong = 206;
inline constexpr uint32_t kErrorIoDevice = 1117;

uint32_t PlatGetLastError();
void PlatSetLastError(uint32_t win32Error);
uint32_t PlatWin32ErrorFromErrno(int err);
void PlatSetLastErrorFromErrno(int err);

// ---------------------------------------------------------------------------
// Quit signals. SIGINT and SIGTERM are blocked in every thread (call
// PlatSignalsBlock first thing in main, before any thread starts) and taken
// by one thread that calls onQuit for each, so shutdown stays orderly.
// ---------------------------------------------------------------------------
void PlatSignalsBlock();
void PlatSignalsStart(void (*onQuit)());
// A developer's request for a report from outside the program (SIGUSR1):
// onRequest runs in the signal handler, so it may only set a lock-free flag.
void PlatReportSignalInstall(void (*onRequest)());

// ---------------------------------------------------------------------------
// Small files read whole by path (settings and tables). The open never
// blocks, and only a regular file is read: a FIFO, device or folder under a
// settings file's name is refused, as is a file larger than the limit.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kPlatReadOk = 0,
    kPlatReadMissing = 1,     // no such file
    kPlatReadNotRegular = 2,  // refused: not a regular file
    kPlatReadTooLarge = 3,    // refused: more than limit bytes
    kPlatReadFailed = 4,      // any other error (last error set)
};
// path is a native UTF-8 path. out holds the content on kPlatReadOk and is
// empty otherwise.
uint32_t PlatReadSmallFile(const char *path, size_t limit, std::string *out);
// Replaces a small private file whole (owner-only, never through a link): a
// reader sees the old content or the new one. False when it could not.
bool PlatReplaceSmallFile(const char *path, const void *data, size_t size);
// Makes folder and every missing folder above it, owner-only. True when
// they all exist afterwards.
bool PlatMakePrivateFolders(const char *folder);

// Writes text to standard error as it stands (a line for the user).
void PlatWriteStderr(const char *text, size_t bytes);
// True when the environment names a display to open windows on (DISPLAY or
// WAYLAND_DISPLAY set and not empty).
bool PlatHasDisplay();
