// Executive threads: every thread the program starts (but the main thread and
// the watchdog) is listed here from before its first instruction until its
// function returns, so that reports can walk them and the exit can wait.
#include "Base/exe/ExeApi.h"

#include <atomic>
#include <cstddef>

#include "Base/rtl/RtlApi.h"
#include "Platform/PlatApi.h"

namespace {

constexpr uint32_t kStatCount = 17;
constexpr uint32_t kStatLiveThreads = 1;
constexpr uint32_t kStatThreadsStarted = 2;

struct ThreadState {
    OsCritSect listLock;
    CList<ExeThread> threads{offsetof(ExeThread, link)};
    std::atomic<uint32_t> stats[kStatCount] = {};
};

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
    s.stats[kStatLiveThreads].fetch_add(1);
    uint32_t result = record->function(record);
    {
        OsCritLock lock(&s.listLock);
        ListUnlink(&s.threads, record);
    }
    MemFree(record);
    s.stats[kStatLiveThreads].fetch_sub(1);
    return result;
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
    OsCritEnter(&s.listLock);
    ListPushBack(&s.threads, record);
    PlatThread *handle = PlatThreadCreate(ThreadStart, record, utf8);
    if (!handle) {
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
    (void)waitMs;
    for (int i = 0; i < 1000 && s.stats[kStatLiveThreads].load() != 0; ++i)
        ExeIoSleep(10);
    OsCritLock lock(&s.listLock);
    if (!ListIsEmpty(&s.threads))
        LogPrintf(2, "Deadlock on shutdown");
}

uint32_t ExeStatGet(uint32_t index) {
    ASSERT(index < kStatCount);
    return Threads().stats[index].load();
}

void ExeStatAdd(uint32_t index, int32_t delta) {
    ASSERT(index < kStatCount);
    Threads().stats[index].fetch_add(static_cast<uint32_t>(delta));
}
