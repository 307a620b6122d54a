// Executive threads: every thread the program starts (but the main thread and
// the watchdog) is listed here from before its first instruction until its
// function returns, so that reports can walk them and the exit can wait.
// The watchdog writes a report of the listed threads on request.
#include "Base/exe/ExeApi.h"

#include <atomic>
#include <cstddef>

#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Platform/PlatApi.h"

namespace {

constexpr uint32_t kStatCount = 17;
constexpr uint32_t kStatLiveThreads = 1;
constexpr uint32_t kStatThreadsStarted = 2;

constexpr uint32_t kWatchdogWaitMs = 5000;
constexpr uint32_t kShutdownSleepMs = 10;
constexpr uint32_t kShutdownSleeps = 1000;  // 10 s in all

struct ThreadState {
    OsCritSect listLock;
    CList<ExeThread> threads{offsetof(ExeThread, link)};
    std::atomic<uint32_t> stats[kStatCount] = {};

    // The watchdog. It is not an executive thread: it must be able to
    // report while every listed thread is stuck.
    std::atomic<uint32_t> debugFlags{0};  // bit 0: the report signal is honoured
    std::atomic<uint32_t> watchdogStarted{0};
    std::atomic<bool> watchdogEnd{false};
    PlatEvent *watchdogEvent = nullptr;  // auto reset
    PlatThread *watchdog = nullptr;
};

// Set by the report signal's handler, taken by the watchdog.
std::atomic<bool> g_reportRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

ThreadState &Threads() {
    static ThreadState *state = [] {
        auto *s = new ThreadState;
        OsCritInit(&s->listLock);
        return s;
    }();
    return *state;
}

// Thread names are ASCII in practice; other units become UTF-8.
void NameToUtf8(const char16_t *name, char (&out)[48]) {
    size_t n = 0;
    for (; *name && n + 4 < sizeof out; ++name) {
        char16_t c = *name;
        if (c < 0x80) {
            out[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            out[n++] = static_cast<char>(0xC0 | (c >> 6));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out[n++] = static_cast<char>(0xE0 | (c >> 12));
            out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out[n] = '\0';
}

uint32_t ThreadStart(void *raw) {
    auto *record = static_cast<ExeThread *>(raw);
    ThreadState &s = Threads();
    s.stats[kStatThreadsStarted].fetch_add(1);
    uint32_t result = record->function(record);
    {
        OsCritLock lock(&s.listLock);
        ListUnlink(&s.threads, record);
    }
    MemFree(record);
    s.stats[kStatLiveThreads].fetch_sub(1);
    return result;
}

// REQUIRES: the thread-list lock.
void WriteDeadlockReport(ThreadState &s) {
    EdCheckDeadlock(&s.threads, nullptr);
}

void OnReportRequest() {
    g_reportRequested.store(true, std::memory_order_relaxed);
}

uint32_t WatchdogThread(void *) {
    ThreadState &s = Threads();
    // The watchdog would best run above every thread it watches; raising a
    // thread's priority needs privileges here, so it runs at normal priority.
    for (;;) {
        uint32_t hit = PlatEventWait(s.watchdogEvent, kWatchdogWaitMs);
        if (s.watchdogEnd.load(std::memory_order_acquire))
            return 0;
        // A request counts only while bit 0 of the debug flags is set; the
        // check runs every 5 s, so at most one report per 5 s.
        bool requested = g_reportRequested.exchange(false, std::memory_order_relaxed);
        bool signalled = hit == 0;
        if (signalled || (requested && (s.debugFlags.load() & 1))) {
            OsCritLock lock(&s.listLock);
            WriteDeadlockReport(s);
        }
    }
}

}  // namespace

HExeThread ExeThreadCreate(ExeThreadProc function, void *argument, const char16_t *name) {
    auto *record = static_cast<ExeThread *>(MemAlloc(sizeof(ExeThread), kMemZero, "ExeThread", __LINE__));
    record->function = function;
    record->argument = argument;
    record->reserved = -1;
    size_t n = 0;
    for (; name && name[n] && n < 15; ++n)
        record->name[n] = name[n];
    record->name[n] = 0;

    char utf8[48];
    NameToUtf8(record->name, utf8);
    ThreadState &s = Threads();
    // Listed before it runs: a report made at any moment sees the thread.
    // It also counts as live from here: the exit clean-up waits on the count,
    // and a thread that has not run its first instruction yet is no deadlock.
    OsCritEnter(&s.listLock);
    ListPushBack(&s.threads, record);
    s.stats[kStatLiveThreads].fetch_add(1);
    PlatThread *handle = PlatThreadCreate(ThreadStart, record, utf8);
    if (!handle) {
        s.stats[kStatLiveThreads].fetch_sub(1);
        ListUnlink(&s.threads, record);
        OsCritLeave(&s.listLock);
        LogPrintf(2, "%s (%u)", "ExeThread", PlatGetLastError());
        FATAL("_beginthreadex");
    }
    record->handle = handle;
    OsCritLeave(&s.listLock);
    return handle;
}

void ExeThreadWait(HExeThread handle) {
    PlatThreadJoin(handle, kPlatInfinite);
}

bool ExeThreadWaitFor(HExeThread handle, uint32_t waitMs) {
    return PlatThreadJoin(handle, waitMs);
}

void ExeThreadShutdown(uint32_t waitMs) {
    ThreadState &s = Threads();
    if (s.watchdogStarted.load()) {
        s.watchdogEnd.store(true, std::memory_order_release);
        PlatEventSet(s.watchdogEvent);
        bool ended = PlatThreadJoin(s.watchdog, waitMs);
        if (!ended)
            PlatThreadClose(s.watchdog);
        s.watchdog = nullptr;
        // A watchdog that did not end may still wait on its event: kept.
        if (ended)
            PlatEventDestroy(s.watchdogEvent);
        s.watchdogEvent = nullptr;
        s.watchdogStarted.store(0);
    }
    for (uint32_t i = 0; i < kShutdownSleeps && s.stats[kStatLiveThreads].load() != 0; ++i)
        ExeIoSleep(kShutdownSleepMs);
    OsCritLock lock(&s.listLock);
    if (!ListIsEmpty(&s.threads)) {
        LogPrintf(2, "Deadlock on shutdown");
        WriteDeadlockReport(s);
    }
}

void ExeWatchdogStart(uint32_t setFlags, uint32_t clearFlags) {
    ThreadState &s = Threads();
    uint32_t flags = s.debugFlags.load();
    while (!s.debugFlags.compare_exchange_weak(flags, (flags | setFlags) & ~clearFlags)) {
    }
    if (setFlags == 0 || s.watchdogStarted.exchange(1) != 0)
        return;
    s.watchdogEnd.store(false);
    s.watchdogEvent = PlatEventCreate(false, false);
    if (!s.watchdogEvent)
        ExeIoFatal("CreateEvent %#x", PlatGetLastError());
    PlatReportSignalInstall(OnReportRequest);
    s.watchdog = PlatThreadCreate(WatchdogThread, nullptr, "Watchdog");
    if (!s.watchdog)
        ExeIoFatal("_beginthreadex %#x", PlatGetLastError());
}

uint32_t ExeWatchdogGetFlags() {
    return Threads().debugFlags.load();
}

uint32_t ExeStatGet(uint32_t index) {
    ASSERT(index < kStatCount);
    return Threads().stats[index].load();
}

void ExeStatAdd(uint32_t index, int32_t delta) {
    ASSERT(index < kStatCount);
    Threads().stats[index].fetch_add(static_cast<uint32_t>(delta));
}

namespace {
std::atomic<int> g_exitCode{0};
}  // namespace

void ExeSetExitCode(int code) {
    if (code == 0) {
        g_exitCode.store(0);
        return;
    }
    int none = 0;  // the first failure's code stays
    g_exitCode.compare_exchange_strong(none, code);
}

int ExeGetExitCode() {
    return g_exitCode.load();
}
