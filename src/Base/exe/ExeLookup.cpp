// Asynchronous host look-up on one thread, "ExeLookup".
//
// Callers queue requests from any thread; the look-up thread takes messages
// from its own queue in order, as the design's hidden window took its
// messages:
//   - "resolve task T": the request that still holds task T is resolved, and
//     if it still holds T afterwards it completes with the answer (a request
//     cancelled meanwhile has lost its task, so the late answer is dropped);
//   - "fail": the oldest pending request without a task completes with no
//     address (cancelled requests and requests that could not start);
//   - "quit": every pending request fails and the thread ends.
//
// Invariants (under the look-up lock): a request is on the pending list from
// its start until its completion begins; a pending request either holds a
// task with a resolve message queued, or holds none with a fail message
// queued; every request completes exactly once, on the look-up thread, with
// no lock held.
#include "Base/exe/ExeApi.h"

#include <cstring>

#include "Base/exe/ExeNetPriv.h"
#include "Base/rtl/Fifo.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"

namespace {

constexpr uint32_t kStatInFlight = 14;
constexpr uint32_t kStatStarted = 15;
constexpr uint32_t kNameChars = 128;
constexpr uint32_t kHostBytes = 128;

// Messages of the look-up thread: a task number, or one of these.
constexpr uint32_t kMsgFail = 0;
constexpr uint32_t kMsgQuit = 0xFFFFFFFFu;

struct LookupRequest {
    CListLink link;
    uint32_t id;
    uint32_t task;  // 0 when it has none (failed to start, or cancelled)
    ExeLookupProc callback;
    uint32_t port;
    void *user;
    char16_t name[kNameChars];  // the caller's text as passed
    char host[kHostBytes];      // the host part in the narrow code page
};

struct LookupState {
    OsCritSect lock;
    CList<LookupRequest> pending{offsetof(LookupRequest, link)};
    CFifo<uint32_t> messages;
    PlatEvent *messageEvent = nullptr;  // auto reset: a message was queued
    uint32_t lastId = 1;
    uint32_t lastTask = 0;
    HExeThread thread = nullptr;
    std::atomic<bool> running{false};  // the thread takes messages (the design's window)
    bool quitting = false;  // a quit is queued: resolve nothing more
};

LookupState &State() {
    // Never destroyed: the look-up thread may outlive static destruction.
    static LookupState *state = [] {
        auto *s = new LookupState;
        OsCritInit(&s->lock);
        s->messageEvent = PlatEventCreate(false, false);
        return s;
    }();
    return *state;
}

// REQUIRES: the look-up lock.
void PostLocked(LookupState &s, uint32_t message) {
    FifoPush(&s.messages, message);
    PlatEventSet(s.messageEvent);
}

uint32_t TakeMessage(LookupState &s) {
    for (;;) {
        {
            OsCritLock lock(&s.lock);
            if (s.messages.count)
                return FifoPop(&s.messages);
        }
        PlatEventWait(s.messageEvent, kPlatInfinite);
    }
}

void Complete(LookupRequest *request, uint32_t count, const uint32_t *ips) {
    ExeNetAddr addresses[kExeResolveMax];
    memset(addresses, 0, sizeof addresses);
    for (uint32_t i = 0; i < count; ++i) {
        addresses[i].family = kExeAddrFamilyInet;
        ExeAddrSetPort(static_cast<uint16_t>(request->port), &addresses[i]);
        addresses[i].ip = ips[i];
    }
    request->callback(request->user, request->name, count, count ? addresses : nullptr);
    ASSERTMSG(!ListLinkIsLinked(&request->link), "a completed look-up is still pending");
    MemFree(request);
    ExeStatAdd(kStatInFlight, -1);
}

LookupRequest *FindByTask(LookupState &s, uint32_t task) {
    for (LookupRequest *r = ListFirst(&s.pending); r; r = ListNext(&s.pending, r)) {
        if (r->task == task)
            return r;
    }
    return nullptr;
}

void OnResolve(LookupState &s, uint32_t task) {
    char host[kHostBytes];
    {
        OsCritLock lock(&s.lock);
        LookupRequest *request = FindByTask(s, task);
        if (!request || s.quitting)
            return;  // cancelled before its turn, or failed when the thread ends
        memcpy(host, request->host, sizeof host);
    }
    uint32_t ips[kExeResolveMax];
    const uint32_t count = ExeResolveCurrent()(host, ips, kExeResolveMax);

    LookupRequest *request;
    {
        OsCritLock lock(&s.lock);
        request = FindByTask(s, task);
        if (!request)
            return;  // cancelled while it was being resolved: the answer is late
        request->task = 0;
        ListUnlink(&s.pending, request);
    }
    Complete(request, count > kExeResolveMax ? kExeResolveMax : count, ips);
}

void OnFail(LookupState &s) {
    LookupRequest *request;
    {
        OsCritLock lock(&s.lock);
        request = FindByTask(s, 0);
        if (!request)
            return;
        ListUnlink(&s.pending, request);
    }
    Complete(request, 0, nullptr);
}

uint32_t LookupThread(ExeThread *thread) {
    LookupState &s = State();
    // The starter holds the look-up lock while it waits for this event, so
    // nothing here takes the lock before signalling it.
    s.running = true;
    PlatEventSet(static_cast<PlatEvent *>(thread->argument));

    for (;;) {
        const uint32_t message = TakeMessage(s);
        if (message == kMsgQuit)
            break;
        if (message == kMsgFail)
            OnFail(s);
        else
            OnResolve(s, message);
    }

    for (;;) {
        LookupRequest *request;
        {
            OsCritLock lock(&s.lock);
            request = ListFirst(&s.pending);
            if (!request) {
                FifoDestroy(&s.messages);  // only messages for requests already failed
                s.running = false;
                break;
            }
            request->task = 0;
            ListUnlink(&s.pending, request);
        }
        Complete(request, 0, nullptr);
    }
    return 0;
}

// REQUIRES: the look-up lock.
void StartThreadLocked(LookupState &s) {
    if (s.thread) {
        // An earlier thread ended on its own quit but was never waited for.
        ExeThreadWait(s.thread);
        s.thread = nullptr;
    }
    s.quitting = false;
    PlatEvent *ready = PlatEventCreate(true, false);
    if (!ready)
        ExeIoFatal("CreateEvent %#x", PlatGetLastError());
    s.thread = ExeThreadCreate(LookupThread, ready, u"ExeLookup");
    PlatEventWait(ready, kPlatInfinite);
    PlatEventDestroy(ready);
    ASSERTMSG(s.running, "the look-up thread did not start");
}

// The host part of "host[:port]" in the narrow code page, and the port.
// False when the name does not fit its buffer or the port is out of range:
// a cut name would be another host, and a cut port another port.
bool SplitHost(const char16_t *name, uint32_t defaultPort, char (&host)[kHostBytes], uint32_t *port) {
    if (StrLenW(name) >= kNameChars)
        return false;
    char narrow[kNameChars * 3 + 1];
    if (OsWideToAnsi(narrow, name, sizeof narrow) >= kHostBytes)
        return false;
    StrCopyA(host, narrow, kHostBytes);
    *port = defaultPort;
    if (char *colon = StrFindCharA(host, ':')) {
        const uint32_t given = StrToUintA(colon + 1, nullptr, 0);
        if (given != 0)
            *port = given;
        *colon = '\0';
    }
    return *port <= 0xFFFF;
}

}  // namespace

void ExeLookupStart(uint32_t *outId, ExeLookupProc callback, const char16_t *host, uint32_t defaultPort,
                    void *user) {
    ASSERT(callback);
    ASSERT(host);
    ExeIoStart();
    ExeStatAdd(kStatInFlight, 1);
    ExeStatAdd(kStatStarted, 1);

    auto *request = static_cast<LookupRequest *>(MEM_ALLOC(sizeof(LookupRequest), kMemZero));
    ListLinkInit(&request->link);
    request->callback = callback;
    request->user = user;
    const bool valid = SplitHost(host, defaultPort, request->host, &request->port);
    if (!valid)
        request->port = 0;
    StrCopyW(request->name, host, kNameChars);

    LookupState &s = State();
    OsCritLock lock(&s.lock);
    if (!s.running)
        StartThreadLocked(s);
    ListPushBack(&s.pending, request);
    ASSERT(s.lastId & 1);
    s.lastId += 2;
    request->id = s.lastId;
    if (outId)
        *outId = s.lastId;
    if (valid) {
        if (++s.lastTask == kMsgQuit)
            s.lastTask = 1;
        request->task = s.lastTask;
        PostLocked(s, request->task);
    } else {
        PostLocked(s, kMsgFail);
    }
}

void ExeLookupCancel(ExeLookupProc callback, uint32_t requestId) {
    LookupState &s = State();
    OsCritLock lock(&s.lock);
    for (LookupRequest *r = ListFirst(&s.pending); r; r = ListNext(&s.pending, r)) {
        if (r->callback == callback && (requestId == 0 || r->id == requestId) && r->task != 0) {
            r->task = 0;
            PostLocked(s, kMsgFail);
        }
    }
}

void ExeLookupShutdown(uint32_t waitMs) {
    LookupState &s = State();
    HExeThread thread;
    {
        OsCritLock lock(&s.lock);
        if (!s.thread)
            return;
        thread = s.thread;
        s.thread = nullptr;
        // No further name is resolved: at exit nothing waits for the system
        // resolver more than once.
        s.quitting = true;
        PostLocked(s, kMsgQuit);
    }
    const bool ended = ExeThreadWaitFor(thread, waitMs);
    ASSERTMSG(ended, "the look-up thread did not end");
}
