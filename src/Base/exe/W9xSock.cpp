// Sockets: non-blocking TCP sockets whose events all arrive on one thread,
// "W9xSock", which calls each socket's owner back.
//
// The thread waits in the platform's poller on every socket (edge-triggered)
// and on the poller's wake-up, which announces commands posted from other
// threads (complete a
// connect, run notification requests, close, quit). A poller event is matched
// to its socket by (message number, descriptor), both kept in the event's
// data, through a linear search of the registry.
//
// Going idle, the thread may poll awake for a while before it sleeps (see
// IdleSpin): a peer that answers at once is then heard without the wake-up
// of a sleeping thread.
//
// Socket states: connecting (a connect request heads the request list) ->
// connected (kConnected) -> closed (kClosed, close event delivered) ->
// destroyed by ExeSocketClose. A failed connect destroys the socket itself
// after its failure event.
//
// Invariants:
//   - a registered socket is neither closed nor destroyed;
//   - each socket's lock guards its request list and send buffer; the
//     registry lock guards the registry, the thread and the poller;
//   - no lock of this module is held while an owner's callback runs (owners
//     take their own locks in callbacks and call in here under them);
//   - a socket being dispatched on the socket thread is freed only when its
//     dispatch ends, so an owner may close it from inside its own callback
//     or from another thread meanwhile.
#include "Base/exe/ExeApi.h"
#include "Base/exe/ExeNetPriv.h"

#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/Fifo.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatSocket.h"

namespace {

constexpr uint32_t kReceiveBufferBytes = 2920;
constexpr uint32_t kSendChunkBytes = 16 << 10;
constexpr int kSendIovMax = 64;
constexpr uint32_t kRegistryGrowStep = 12;
constexpr uint64_t kWakeMarker = 0;  // event data of the wake-up; sockets carry a message number

enum : uint32_t {
    kConnected = 1,
    kClosed = 2,
};

enum : uint32_t {
    kRequestConnect = 0,
    kRequestNotify = 1,
};

// The send buffer is a queue of chunks: appending never moves buffered
// bytes, and the socket thread sends from the chunks without holding the
// socket's lock (bytes in [start, end) of a chunk are never written again,
// and only the socket thread frees chunks).
struct SendChunk {
    SendChunk *next;
    uint32_t start;  // first byte not yet sent
    uint32_t end;    // bytes filled
    uint8_t data[kSendChunkBytes];
};

struct SockRequest {
    CListLink link;
    uint32_t kind;
    uintptr_t argument;
    uintptr_t value;  // connect: first byte of the initial data; notification: data pointer
    uint32_t size;
};

}  // namespace

struct ExeSocket {
    OsCritSect lock;
    CList<SockRequest> requests{offsetof(SockRequest, link)};  // under lock
    SendChunk *sendHead;  // under lock; null when nothing waits
    SendChunk *sendTail;
    uint32_t message;
    ExeSocketProc callback;
    uint32_t id;
    int fd;
    std::atomic<uint32_t> flags{0};
    bool destroyWhenDispatched;  // under the registry lock
    uint32_t received;           // socket thread only
    uintptr_t dataWord;
    uint8_t receive[kReceiveBufferBytes];
};

namespace {

struct RegistryEntry {
    uint32_t id;
    int fd;
    uint32_t message;
    ExeSocket *socket;
    ExeSocketProc callback;
};

// Commands posted to the socket thread. It looks each socket up again when
// it runs one, so a command for a socket closed meanwhile does nothing.
enum : uint32_t {
    kCmdCompleteConnect = 1,  // by socket id
    kCmdRunNotifications = 2, // by socket id
    kCmdClose = 3,            // by (message number, descriptor)
    kCmdQuit = 4,
};

struct SockCommand {
    uint32_t kind;
    uint32_t id;
    uint32_t message;
    int fd;
};

struct SockState {
    OsCritSect registryLock;
    CArray<RegistryEntry> registry{kRegistryGrowStep};
    HExeThread thread = nullptr;
    PlatEvent *readyEvent = nullptr;
    PlatPoller *poller = nullptr;  // the "window": valid while the thread runs
    PlatThread *threadSelf = nullptr;
    uint32_t lastSocketId = 0;
    uint32_t messageCounter = 0;
    ExeSocket *dispatching = nullptr;  // the socket whose event runs now

    OsCritSect postLock;  // leaf lock of the command queue
    CFifo<SockCommand> commands;
};

SockState &SockGlobals() {
    // Never destroyed: the socket thread may outlive static destruction.
    static SockState *state = [] {
        auto *s = new SockState;
        OsCritInit(&s->registryLock);
        OsCritInit(&s->postLock);
        return s;
    }();
    return *state;
}

uint64_t EventData(uint32_t message, int fd) {
    return (static_cast<uint64_t>(message) << 32) | static_cast<uint32_t>(fd);
}

void Post(const SockCommand &command) {
    SockState &s = SockGlobals();
    OsCritLock lock(&s.postLock);
    if (!s.poller)
        return;  // no thread: as a message to a destroyed window, it is dropped
    FifoPush(&s.commands, command);
    PlatPollerWake(s.poller);
}

bool PopCommand(SockCommand *out) {
    SockState &s = SockGlobals();
    OsCritLock lock(&s.postLock);
    if (s.commands.count == 0)
        return false;
    *out = FifoPop(&s.commands);
    return true;
}

// ---------------------------------------------------------------------------
// Registry (under the registry lock)
// ---------------------------------------------------------------------------

int FindIndexById(SockState &s, uint32_t id) {
    for (uint32_t i = 0; i < s.registry.count; ++i) {
        if (s.registry[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

int FindIndexByEvent(SockState &s, uint32_t message, int fd) {
    for (uint32_t i = 0; i < s.registry.count; ++i) {
        if (s.registry[i].message == message && s.registry[i].fd == fd)
            return static_cast<int>(i);
    }
    return -1;
}

void RemoveEntry(SockState &s, ExeSocket *socket) {
    for (uint32_t i = 0; i < s.registry.count; ++i) {
        if (s.registry[i].socket == socket) {
            ArrayMoveElements(&s.registry, i, i + 1, s.registry.count - i - 1);
            ArrayTruncate(&s.registry, s.registry.count - 1);
            return;
        }
    }
}

void WatchLocked(SockState &s, ExeSocket *socket) {
    if (s.poller)
        PlatPollerAdd(s.poller, socket->fd, EventData(socket->message, socket->fd));
}

void FreeRecord(ExeSocket *socket) {
    if (socket->fd >= 0)
        PlatSocketClose(socket->fd);
    while (SockRequest *r = ListFirst(&socket->requests)) {
        ListUnlink(&socket->requests, r);
        MemFree(r);
    }
    for (SendChunk *c = socket->sendHead, *next; c; c = next) {
        next = c->next;
        MemFree(c);
    }
    OsCritDestroy(&socket->lock);
    delete socket;
}

// Unregisters and frees the socket; while its event is being dispatched the
// freeing waits for the dispatch to end.
void DestroySocket(ExeSocket *socket) {
    SockState &s = SockGlobals();
    OsCritLock lock(&s.registryLock);
    RemoveEntry(s, socket);
    if (s.dispatching == socket)
        socket->destroyWhenDispatched = true;
    else
        FreeRecord(socket);
}

// Looks a socket up for an event and marks it as dispatched; null when it is
// gone.
ExeSocket *BeginDispatch(int index) {
    SockState &s = SockGlobals();
    if (index < 0)
        return nullptr;
    ExeSocket *socket = s.registry[static_cast<uint32_t>(index)].socket;
    ASSERTMSG(!(socket->flags.load() & kClosed), "an event for a closed socket");
    s.dispatching = socket;
    return socket;
}

void EndDispatch(ExeSocket *socket) {
    SockState &s = SockGlobals();
    OsCritLock lock(&s.registryLock);
    s.dispatching = nullptr;
    if (socket->destroyWhenDispatched)
        FreeRecord(socket);
}

// ---------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------

// Sends as much as the system takes now. Returns the bytes sent; *error is
// 0, or the error that stopped it (kWsaEwouldblock when the system would
// block).
uint32_t SendSome(int fd, const uint8_t *data, uint32_t size, uint32_t *error) {
    uint32_t sent = 0;
    *error = 0;
    while (sent < size) {
        const PlatIoSlice slice{data + sent, size - sent};
        const int64_t n = PlatSocketSend(fd, &slice, 1, error);
        if (n < 0)
            break;
        sent += static_cast<uint32_t>(n);
    }
    return sent;
}

// REQUIRES: the socket's lock.
void AppendToSendBuffer(ExeSocket *socket, const uint8_t *data, uint32_t size) {
    while (size) {
        SendChunk *tail = socket->sendTail;
        if (!tail || tail->end == kSendChunkBytes) {
            auto *chunk = static_cast<SendChunk *>(MEM_ALLOC(sizeof(SendChunk), 0));
            chunk->next = nullptr;
            chunk->start = chunk->end = 0;
            (tail ? tail->next : socket->sendHead) = chunk;
            socket->sendTail = tail = chunk;
        }
        const uint32_t part = size < kSendChunkBytes - tail->end ? size : kSendChunkBytes - tail->end;
        memcpy(tail->data + tail->end, data, part);
        tail->end += part;
        data += part;
        size -= part;
    }
}

// REQUIRES: the socket's lock. Drops n sent bytes from the front.
void ConsumeSendBuffer(ExeSocket *socket, uint32_t n) {
    while (n) {
        SendChunk *head = socket->sendHead;
        const uint32_t part = n < head->end - head->start ? n : head->end - head->start;
        head->start += part;
        n -= part;
        if (head->start == head->end) {
            socket->sendHead = head->next;
            if (!socket->sendHead)
                socket->sendTail = nullptr;
            MemFree(head);
        }
    }
}

bool SendBufferEmpty(const ExeSocket *socket) {
    return socket->sendHead == nullptr;
}

uint32_t SockSend(ExeSocket *socket, const void *data, uint32_t size) {
    if (socket->flags.load() & kClosed)
        return 0;
    const auto *bytes = static_cast<const uint8_t *>(data);
    OsCritLock lock(&socket->lock);
    uint32_t sent = 0;
    if ((socket->flags.load() & kConnected) && SendBufferEmpty(socket)) {
        uint32_t error;
        sent = SendSome(socket->fd, bytes, size, &error);  // a failure counts as nothing sent
    }
    AppendToSendBuffer(socket, bytes + sent, size - sent);
    return 1;
}

void SockShutdown(ExeSocket *socket, uint32_t notify) {
    if (socket->fd < 0)
        return;
    PlatSocketShutdown(socket->fd);
    if (notify)
        Post({kCmdClose, socket->id, socket->message, socket->fd});
}

// ---------------------------------------------------------------------------
// Event handlers (socket thread)
// ---------------------------------------------------------------------------

void RunNotifications(ExeSocket *socket) {
    const uint32_t flags = socket->flags.load();
    if ((flags & kClosed) || !(flags & kConnected))
        return;
    for (;;) {
        SockRequest *request;
        {
            OsCritLock lock(&socket->lock);
            request = ListFirst(&socket->requests);
            if (!request)
                return;
            ASSERTMSG(request->kind == kRequestNotify, "a connect request behind a connected socket");
            ListUnlink(&socket->requests, request);
        }
        ExeSocketDataInfo info{request->argument, 0, reinterpret_cast<const void *>(request->value), request->size,
                               0};
        if (!socket->callback(socket, kExeSockNotify, &info, &socket->dataWord))
            SockShutdown(socket, 0);
        MemFree(request);
    }
}

// Returns false when the socket was destroyed.
bool CompleteConnect(ExeSocket *socket) {
    if (socket->flags.load() & kConnected)
        return true;
    SockRequest *request;
    {
        OsCritLock lock(&socket->lock);
        request = ListFirst(&socket->requests);
        if (!request || request->kind != kRequestConnect)
            return true;
        ListUnlink(&socket->requests, request);
    }
    ExeSocketConnectInfo info{};
    info.argument = request->argument;
    info.firstByte = static_cast<uint32_t>(request->value);
    const uint32_t error = PlatSocketConnectResult(socket->fd, &info.peer);
    MemFree(request);

    const bool ok = error == 0;
    if (!ok) {
        memset(&info.peer, 0, sizeof info.peer);
        socket->callback(nullptr, kExeSockConnectFailed, &info, &socket->dataWord);
        DestroySocket(socket);
        return false;
    }
    const uint32_t keep = socket->callback(socket, kExeSockConnected, &info, &socket->dataWord);
    {
        OsCritLock lock(&socket->lock);
        socket->flags.fetch_or(kConnected);
    }
    if (!keep)
        SockShutdown(socket, 1);
    return true;
}

void CloseSocketEvent(ExeSocket *socket) {
    const uint32_t flags = socket->flags.load();
    if (!(flags & kConnected)) {
        CompleteConnect(socket);
        return;
    }
    if (flags & kClosed)
        return;
    RunNotifications(socket);
    SockState &s = SockGlobals();
    {
        OsCritLock lock(&s.registryLock);
        RemoveEntry(s, socket);
        if (s.poller)
            PlatPollerRemove(s.poller, socket->fd);
    }
    socket->flags.fetch_or(kClosed);
    socket->callback(socket, kExeSockClosed, nullptr, &socket->dataWord);
}

void Flush(ExeSocket *socket) {
    uint32_t error = 0;
    for (;;) {
        const uint32_t flags = socket->flags.load();
        if ((flags & kClosed) || !(flags & kConnected))
            return;
        PlatIoSlice iov[kSendIovMax];
        int count = 0;
        size_t wanted = 0;
        {
            OsCritLock lock(&socket->lock);
            for (SendChunk *c = socket->sendHead; c && count < kSendIovMax; c = c->next) {
                iov[count].data = c->data + c->start;
                iov[count].size = c->end - c->start;
                wanted += iov[count++].size;
            }
        }
        if (wanted == 0)
            return;
        // Sent without the lock: senders on other threads only append.
        uint32_t sendError;
        const int64_t n = PlatSocketSend(socket->fd, iov, count, &sendError);
        if (n < 0) {
            if (sendError != kWsaEwouldblock)
                error = sendError;
            break;
        }
        // Until the buffer is empty or the system would block, so that a
        // write event follows whatever is left.
        OsCritLock lock(&socket->lock);
        ConsumeSendBuffer(socket, static_cast<uint32_t>(n));
    }
    if (error) {
        SockShutdown(socket, 1);
        CloseSocketEvent(socket);
    }
}

// Bytes read from the system ahead of the owner's buffer. The owner still
// gets at most a receive buffer's worth per data event, but the system is
// asked for many buffers' worth at once. Socket thread only; always drained
// before Receive returns, unless the socket is being shut down.
constexpr uint32_t kStageBytes = 64 << 10;
uint8_t g_stage[kStageBytes];

// drainAll: the event also reported a hang-up or an error, which only a read
// to the end (0 bytes or an error) delivers. Otherwise a short read has
// emptied the system's queue, and bytes arriving after it raise a new
// edge-triggered event: asking again would only hear "would block".
void Receive(ExeSocket *socket, bool drainAll) {
    uint32_t error = 0;
    uint32_t staged = 0, taken = 0;
    bool drained = false;
    for (;;) {
        if (socket->received == kReceiveBufferBytes) {
            // The owner left a full buffer untouched: asking the system for 0
            // bytes would read as the peer closing. It is the owner's fault,
            // and the connection ends as an orderly close.
            LogPrintf(2, "Socket %u: the receive buffer is full and its owner consumed nothing", socket->id);
            SockShutdown(socket, 1);
            return;
        }
        if (taken == staged) {
            if (drained)
                return;
            const int64_t n = PlatSocketReceive(socket->fd, g_stage, kStageBytes, &error);
            if (n < 0)
                break;
            if (n == 0) {
                SockShutdown(socket, 1);
                CloseSocketEvent(socket);
                return;
            }
            staged = static_cast<uint32_t>(n);
            taken = 0;
            drained = !drainAll && staged < kStageBytes;
        }
        const uint32_t room = kReceiveBufferBytes - socket->received;
        const uint32_t part = staged - taken < room ? staged - taken : room;
        memcpy(socket->receive + socket->received, g_stage + taken, part);
        taken += part;
        socket->received += part;

        ExeSocketDataInfo info{0, 0, socket->receive, socket->received, 0};
        const uint32_t keep = socket->callback(socket, kExeSockData, &info, &socket->dataWord);
        if (info.consumed >= socket->received) {
            socket->received = 0;
        } else if (info.consumed) {
            memmove(socket->receive, socket->receive + info.consumed, socket->received - info.consumed);
            socket->received -= info.consumed;
        }
        if (!keep) {
            SockShutdown(socket, 0);
            return;
        }
    }
    if (error != kWsaEwouldblock) {
        SockShutdown(socket, 1);
        CloseSocketEvent(socket);
    }
}

void OnSocketEvent(uint32_t message, int fd, uint32_t events) {
    SockState &s = SockGlobals();
    ExeSocket *socket;
    {
        OsCritLock lock(&s.registryLock);
        socket = BeginDispatch(FindIndexByEvent(s, message, fd));
    }
    if (!socket)
        return;
    bool alive = true;
    if (!(socket->flags.load() & kConnected) && (events & (kPlatPollOut | kPlatPollError | kPlatPollHangUp)))
        alive = CompleteConnect(socket);
    if (alive && (socket->flags.load() & kConnected)) {
        if (events & kPlatPollOut)
            Flush(socket);
        if (events & (kPlatPollIn | kPlatPollPeerHangUp | kPlatPollHangUp | kPlatPollError))
            Receive(socket, (events & (kPlatPollPeerHangUp | kPlatPollHangUp | kPlatPollError)) != 0);
    }
    EndDispatch(socket);
}

void OnCommand(const SockCommand &command) {
    SockState &s = SockGlobals();
    ExeSocket *socket;
    {
        OsCritLock lock(&s.registryLock);
        const int index = command.kind == kCmdClose ? FindIndexByEvent(s, command.message, command.fd)
                                                    : FindIndexById(s, command.id);
        socket = BeginDispatch(index);
    }
    if (!socket)
        return;
    switch (command.kind) {
    case kCmdCompleteConnect:
        CompleteConnect(socket);
        break;
    case kCmdRunNotifications:
        RunNotifications(socket);
        break;
    case kCmdClose:
        CloseSocketEvent(socket);
        break;
    }
    EndDispatch(socket);
}

// How long the socket thread polls awake before it sleeps. Waking a
// sleeping thread costs several microseconds (on a virtual host about ten)
// and a round trip to a peer that answers at once pays it on every reply;
// polling awake hears the reply without it. Between polls the thread gives
// way to any other thread ready on its processor: often that is the owner
// thread its last callback woke, which then runs without waiting for a
// processor of its own.
//
// The thread spins only while its idle stretches have been short: when the
// last one ended within the limit it spins up to the limit next time, after
// a longer one it sleeps at once, so a quiet or slow connection (every real
// server is milliseconds away) costs no spinning, and a busy one at most the
// limit per idle stretch. On a host with more ready threads than processors
// spinning backfires: a spinner that has given its processor away hears
// nothing until it gets a turn again, which takes far longer than a wake-up.
// A poll that returns that late shows it, and the thread then sleeps at once
// for a while before it tries spinning again.
class IdleSpin {
public:
    // Nanoseconds.
    static constexpr uint64_t kLimit = 50000;
    // Longer than an owner thread's turn after a callback, far shorter than
    // another program's time slice.
    static constexpr uint64_t kLostProcessor = 200000;
    static constexpr uint64_t kBackOff = 100000000;

    // Waits for events: polls until the spin budget is spent, then sleeps.
    int Wait(PlatPoller *poller, PlatPollEvent *events, int max) {
        const uint64_t idleFrom = PlatSpinClockNs();
        int n = 0;
        if (m_spin && idleFrom >= m_spinAgainAt) {
            uint64_t last = idleFrom;
            for (;;) {
                n = PlatPollerWait(poller, events, max, 0);
                const uint64_t now = PlatSpinClockNs();
                if (now - last > kLostProcessor) {
                    m_spinAgainAt = now + kBackOff;
                    break;
                }
                if (n != 0 || now - idleFrom >= kLimit)
                    break;
                last = now;
            }
        }
        if (n == 0)
            n = PlatPollerWait(poller, events, max, -1);
        m_spin = PlatSpinClockNs() - idleFrom <= kLimit;
        return n;
    }

private:
    bool m_spin = false;
    uint64_t m_spinAgainAt = 0;
};

uint32_t SocketThread(ExeThread *) {
    SockState &s = SockGlobals();
    PlatPoller *poller = PlatPollerCreate();
    if (!poller)
        ExeIoFatal("socket poller %#x", static_cast<unsigned>(PlatGetLastError()));
    {
        OsCritLock lock(&s.registryLock);
        ASSERTMSG(!s.poller, "a second socket thread");
        {
            OsCritLock post(&s.postLock);
            s.poller = poller;
        }
        // Sockets that outlived an earlier thread are watched again; the poller
        // reports their present state at once.
        for (RegistryEntry &entry : s.registry)
            WatchLocked(s, entry.socket);
        PlatEventSet(s.readyEvent);
    }

    bool quit = false;
    PlatPollEvent events[64];
    IdleSpin idle;
    while (!quit) {
        const int n = idle.Wait(poller, events, 64);
        if (n < 0)
            ExeIoFatal("socket poller wait %#x", static_cast<unsigned>(PlatGetLastError()));
        for (int i = 0; i < n && !quit; ++i) {
            const uint64_t data = events[i].data;
            if (data == kWakeMarker) {
                PlatPollerDrainWake(poller);
                SockCommand command;
                while (!quit && PopCommand(&command)) {
                    if (command.kind == kCmdQuit)
                        quit = true;
                    else
                        OnCommand(command);
                }
            } else {
                OnSocketEvent(static_cast<uint32_t>(data >> 32), static_cast<int>(static_cast<uint32_t>(data)),
                              events[i].events);
            }
        }
    }

    OsCritLock lock(&s.registryLock);
    {
        OsCritLock post(&s.postLock);
        s.poller = nullptr;
        FifoDestroy(&s.commands);
    }
    PlatPollerDestroy(poller);
    return 0;
}

// The socket thread's event set, which every socket's events reach: starts
// the thread when none runs and waits until it takes events.
void ExeSocketWindow() {
    SockState &s = SockGlobals();
    OsCritEnter(&s.registryLock);
    if (!s.poller) {
        if (!s.thread) {
            ASSERTMSG(!s.readyEvent, "a ready event without a socket thread");
            s.readyEvent = PlatEventCreate(true, false);
            s.thread = ExeThreadCreate(SocketThread, nullptr, u"W9xSock");
        }
        PlatEvent *ready = s.readyEvent;
        OsCritLeave(&s.registryLock);
        PlatEventWait(ready, kPlatInfinite);
        OsCritEnter(&s.registryLock);
    }
    OsCritLeave(&s.registryLock);
}

// ---------------------------------------------------------------------------
// Service slots
// ---------------------------------------------------------------------------

uint32_t SockConnect(uint32_t *socketId, const ExeNetAddr *address, ExeSocketProc callback, uintptr_t connectArgument,
                     const void *initialData, uint32_t initialSize, uint32_t sendBufferSize,
                     uint32_t receiveBufferSize) {
    ASSERT(socketId && address && callback);
    ASSERT(initialSize == 0 || initialData);
    SockState &s = SockGlobals();
    ExeSocketWindow();

    uint32_t openError = 0;
    const int fd = PlatSocketOpen(sendBufferSize, receiveBufferSize, &openError);
    if (fd < 0) {
        PlatSetLastError(openError);
        return openError;
    }

    auto *socket = new ExeSocket;
    OsCritInit(&socket->lock);
    socket->callback = callback;
    socket->fd = fd;
    socket->destroyWhenDispatched = false;
    socket->received = 0;
    socket->dataWord = 0;
    socket->sendHead = socket->sendTail = nullptr;

    auto *request = static_cast<SockRequest *>(MEM_ALLOC(sizeof(SockRequest), kMemZero));
    ListLinkInit(&request->link);
    request->kind = kRequestConnect;
    request->argument = connectArgument;
    request->value = initialSize ? *static_cast<const uint8_t *>(initialData) : 0;
    ListPushBack(&socket->requests, request);
    if (initialSize)
        AppendToSendBuffer(socket, static_cast<const uint8_t *>(initialData), initialSize);

    OsCritLock lock(&s.registryLock);
    if (++s.lastSocketId == 0)
        s.lastSocketId = 1;
    socket->id = s.lastSocketId;
    socket->message = 0x8000 | (s.messageCounter++ & 0x3FFF);
    ArrayPush(&s.registry, RegistryEntry{socket->id, fd, socket->message, socket, callback});
    *socketId = socket->id;

    // The socket is watched only once the connect has begun: an unconnected
    // socket reads as hung up.
    const uint32_t result = PlatSocketConnect(fd, address);  // the record's first 16 bytes
    WatchLocked(s, socket);
    PlatSetLastError(result);
    return result;
}

void SockSignal(ExeSocketProc callback, uint32_t socketId) {
    SockState &s = SockGlobals();
    OsCritLock lock(&s.registryLock);
    if (socketId) {
        Post({kCmdCompleteConnect, socketId, 0, -1});
        return;
    }
    for (const RegistryEntry &entry : s.registry) {
        if (entry.callback == callback)
            Post({kCmdCompleteConnect, entry.id, 0, -1});
    }
}

uint32_t SockSendNotify(ExeSocket *socket, const void *data, uint32_t size, uintptr_t argument) {
    if (!SockSend(socket, data, size))
        return 0;
    auto *request = static_cast<SockRequest *>(MEM_ALLOC(sizeof(SockRequest), kMemZero));
    ListLinkInit(&request->link);
    request->kind = kRequestNotify;
    request->argument = argument;
    request->value = reinterpret_cast<uintptr_t>(data);
    request->size = size;
    {
        OsCritLock lock(&socket->lock);
        ListPushBack(&socket->requests, request);
    }
    Post({kCmdRunNotifications, socket->id, 0, -1});
    return 1;
}

void SockClose(ExeSocket *socket) {
    const uint32_t flags = socket->flags.load();
    ASSERTMSG(!(flags & kConnected) || (flags & kClosed), "closing a connected socket before its close event");
    DestroySocket(socket);
}

void SockSetNotifyProc() {
    FATAL("SocketSetNotifyProc");
}

void SockNothing() {}

void SockSetDelay(ExeSocket *socket, uint32_t delay) {
    PlatSocketSetNoDelay(socket->fd, delay == 0);
}

constexpr ExeSocketServices kServices = {
    SockConnect, SockSignal, SockSend, SockSendNotify, SockShutdown, SockClose, SockSetNotifyProc, SockNothing,
    SockSetDelay,
};

}  // namespace

const ExeSocketServices &ExeSocketGetServices() {
    return kServices;
}

void ExeSocketThreadEnd() {
    SockState &s = SockGlobals();
    OsCritEnter(&s.registryLock);
    if (s.thread) {
        HExeThread thread = s.thread;
        s.thread = nullptr;
        PlatEvent *ready = s.readyEvent;
        OsCritLeave(&s.registryLock);
        // A thread still starting would drop the quit command: wait until it
        // takes commands.
        PlatEventWait(ready, kPlatInfinite);
        Post({kCmdQuit, 0, 0, -1});
        ExeThreadWait(thread);
        OsCritEnter(&s.registryLock);
    }
    if (s.readyEvent) {
        PlatEventDestroy(s.readyEvent);
        s.readyEvent = nullptr;
    }
    OsCritLeave(&s.registryLock);
}

#if VD_TEST_BUILD
// Test seam: lets tests make two sockets share a message number without
// opening 16,384 sockets.
void ExeSocketSetMessageCounterForTest(uint32_t counter) {
    SockState &s = SockGlobals();
    OsCritLock lock(&s.registryLock);
    s.messageCounter = counter;
}
#endif
