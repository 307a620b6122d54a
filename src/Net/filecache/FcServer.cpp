// The server part of the file cache client: finding the file servers,
// connecting to them, choosing the current one, and the per-connection
// protocol (docs/NetFileServer.md).
//
// Thread rules: socket callbacks on the socket thread, look-up answers on
// the look-up thread, the 300 ms timer on the timer thread; everything here
// is guarded by the server lock, which is released around every call into
// the request part (FcOnServer, FcFileReceived, FcOnSync).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Random.h"
#include "Base/files/RtlApi.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Net/filecache/FcApi.h"
#include "Net/filecache/FcInt.h"
#include "Platform/PlatApi.h"

// Kept with the client (FcClient.cpp): writes the client port to the profile.
void FcSaveClientPort(uint32_t port);

namespace {

constexpr uint32_t kSlots = 12;
constexpr uint8_t kSlotResolved = 3;
constexpr uint8_t kInitialClass[kSlots] = {0, 1, 2, 0, 0, 0, 2, 2, 2, 1, 1, 1};
constexpr uint32_t kLookupPassMs = 30000;
constexpr uint32_t kTimerMs = 300;
constexpr uint32_t kSaveTicks = 17;
constexpr uint32_t kKeepAliveMs = 299999;
constexpr uint32_t kSilenceActiveMs = 30000;
constexpr uint32_t kSilenceIdleMs = 360000;
// The least a current server with work asked of it must deliver, over each
// silence limit: one that answers but crawls (a trickle of bytes, or
// keep-alives alone) is dropped as a silent one is.
constexpr uint32_t kMinBytesPerSecond = 512;
constexpr uint32_t kNewRecordAge = 10001;
constexpr uint32_t kAltPort = 80;
constexpr char16_t kHostPrefix[] = u"File";

std::atomic<uint32_t (*)()> g_clock{nullptr};
#if VD_TEST_BUILD
std::atomic<void (*)()> g_beforeDrop{nullptr};
#endif

struct Transfer {
    uint32_t id = 0;
    uint32_t fileSize = 0;
    uint32_t transferSize = 0;
    uint32_t checksum = 0;
    uint32_t received = 0;
    uint8_t *buffer = nullptr;
};

struct SrvState {
    uint8_t slots[kSlots];
    uint32_t lookupMask = 0;
    std::vector<FcServer *> records;
    std::vector<FcServer *> classList[3];
    FcServer *current = nullptr;
    uint32_t inFlight = 0;
    uint32_t inFlightClass[3] = {};
    uint32_t clientPort = kFcDefaultPort;
    uint32_t saveCountdown = 0;
    bool active = false;
    uint32_t windowMode = 0;
    bool shuttingDown = false;
    bool lookupPassRun = false;
    uint32_t lastLookupPass = 0;
    uint32_t fqdn = 0;
    ExeTimer *timer = nullptr;
    Transfer transfer;
    uint64_t totalReceived = 0;
    std::vector<ExeSocket *> toClose;
    uint32_t lookupsStarted = 0;
};

// A failed attempt; after one on the other port as well the address counts
// as unreachable until it answers. REQUIRES: the server lock.
void MarkFailedLocked(FcServer *srv) {
    srv->flags |= kFcSrvFailed;
    if (srv->flags & kFcSrvRetry)
        srv->flags |= kFcSrvUnreachable;
}

OsCritSect &SrvLock() {
    return *FcLock(kFcLockServer);
}

SrvState &S() {
    static SrvState *state = [] {
        auto *s = new SrvState;
        memcpy(s->slots, kInitialClass, kSlots);
        return s;
    }();
    return *state;
}

class SrvLockScope {
public:
    SrvLockScope() { Enter(); }
    ~SrvLockScope() {
        if (m_held)
            Leave();
    }
    void Enter() {
        FcLockNoteEnter(0);
        OsCritEnter(&SrvLock());
        m_held = true;
    }
    void Leave() {
        m_held = false;
        OsCritLeave(&SrvLock());
        FcLockNoteLeave(0);
    }

private:
    bool m_held = false;
};

uint32_t Age(uint32_t now, uint32_t then) {
    return now - then;
}

void SendRaw(FcServer *srv, const void *data, uint32_t size) {
    srv->lastSend = FcNow();
    if (srv->socket)
        ExeSocketSend(srv->socket, data, size);
#if VD_TEST_BUILD
    else
        srv->sentForTest.append(static_cast<const char *>(data), size);
#endif
}

void Header(uint8_t *p, const FcServer *srv, uint8_t type, uint16_t size) {
    p[0] = srv->clientSeq;
    p[1] = type;
    memcpy(p + 2, &size, 2);
}

void SendWindow(FcServer *srv, uint32_t window) {
    if (window == srv->lastWindow)
        return;
    srv->lastWindow = window;
    uint8_t p[12];
    Header(p, srv, kFcPktWindow, 12);
    LeStoreU32(p + 4, 4);
    LeStoreU32(p + 8, window);
    SendRaw(srv, p, sizeof p);
}

void ClientSequenceStep(FcServer *srv) {
    if (srv->clientSeq != srv->serverSeq)
        return;
    ++srv->clientSeq;
    srv->lastSeqStep = FcNow();
}

void SendAck(FcServer *srv) {
    uint8_t p[8];
    Header(p, srv, kFcPktAck, 8);
    LeStoreU32(p + 4, srv->unacked);
    srv->unacked = 0;
    SendRaw(srv, p, sizeof p);
}

void FreeTransfer() {
    Transfer &t = S().transfer;
    MemFree(t.buffer);
    t = Transfer{};
}

void ConnectInit(FcServer *srv) {
    const uint32_t now = FcNow();
    srv->lastReceive = srv->lastSend = now;
    srv->progressSince = now;
    srv->progressBytes = 0;
    srv->clientSeq = srv->serverSeq = kFcFirstSequence;
    srv->unacked = 0;
    srv->fast = srv->slow = 0;
    srv->lastSeqStep = now;
    srv->lastWindow = kFcWindowMode0;
    srv->window[0] = kFcWindowMode0;
    srv->window[1] = kFcWindowMode1;
    srv->reassemblyPos = srv->reassemblyEnd = 0;
    srv->answered = false;
    srv->connectedAt = now;
}

// The window adaptation on a server sequence step.
void ServerSequenceStep(FcServer *srv) {
    ++srv->serverSeq;
    const uint32_t elapsed = Age(FcNow(), srv->lastSeqStep);
    const uint32_t mode = S().windowMode;
    const uint32_t t = mode == 0 ? 10000 : 500;
    uint32_t &w = srv->window[mode];
    if (elapsed >= 2 * t) {
        if (srv->fast) {
            srv->fast = srv->slow = 0;
        } else if (++srv->slow >= 4) {
            w = std::max(w / 2, kFcWindowMin);
            SendWindow(srv, w);
            srv->fast = srv->slow = 0;
        }
    } else if (elapsed > t) {
        srv->fast = srv->slow = 0;
    } else if (srv->slow) {
        srv->fast = srv->slow = 0;
    } else if (++srv->fast >= 4) {
        w = std::min(2 * w, kFcWindowMax);
        SendWindow(srv, w);
        srv->fast = srv->slow = 0;
    }
}

// What a dispatch asks of its caller once the lock is left.
struct Deferred {
    bool select = false;
};

// One complete packet. Returns false for a protocol error. May leave and
// re-enter the lock around the calls into the request part.
bool Dispatch(FcServer *srv, const uint8_t *p, uint32_t size, SrvLockScope &lock, Deferred *deferred) {
    SrvState &s = S();
    const uint8_t type = p[1];
    const bool current = s.current == srv;
    switch (type) {
    case kFcPktHello:
        return size >= 8;
    case kFcPktInfo: {
        if (size < 32)
            return false;
        const uint32_t a28 = LeU32(p + 28);
        srv->a = a28 ? a28 : LeU32(p + 12);
        srv->b = LeU32(p + 8);
        srv->c = LeU32(p + 4);
        srv->latency = Age(FcNow(), srv->lastAttempt);
        srv->flags |= kFcSrvReady;
        srv->flags &= ~(kFcSrvRetry | kFcSrvUnreachable);
        srv->answered = true;
        deferred->select = true;
        return true;
    }
    case kFcPktFileStart: {
        if (!current || size < 20)
            return false;
        Transfer &t = s.transfer;
        if (t.id) {
            FreeTransfer();
            return false;
        }
        const uint32_t id = LeU32(p + 4);
        const uint32_t fileSize = LeU32(p + 8);
        const uint32_t transferSize = LeU32(p + 12);
        // Id 0 would read as "no transfer"; sizes are checked before the
        // buffer is allocated.
        if (id == 0 || fileSize < 1 || fileSize > kFcMaxFileSize || transferSize < 1 ||
            transferSize > kFcMaxFileSize) {
            srv->brokenFile = id;
            return false;
        }
        t.id = id;
        t.fileSize = fileSize;
        t.transferSize = transferSize;
        t.checksum = LeU32(p + 16);
        t.received = 0;
        t.buffer = static_cast<uint8_t *>(MEM_ALLOC(transferSize, 0));
        return true;
    }
    case kFcPktFileData: {
        if (!current || size < 4)
            return false;
        Transfer &t = s.transfer;
        const uint32_t payload = size - 4;
        if (!t.id || payload == 0 || uint64_t(t.received) + payload > t.transferSize)
            return false;
        memcpy(t.buffer + t.received, p + 4, payload);
        t.received += payload;
        srv->unacked += payload;
        s.totalReceived += payload;
        if (t.received == t.transferSize) {
            const Transfer done = t;
            t = Transfer{};
            lock.Leave();
            const uint32_t accepted =
                FcFileReceived(done.id, done.checksum, done.fileSize, done.transferSize, done.buffer);
            lock.Enter();
            if (!accepted)
                return false;
        }
        if (s.current != srv)
            return true;
        if (s.active || s.transfer.id) {
            if (srv->unacked >= srv->window[s.windowMode]) {
                ClientSequenceStep(srv);
                SendAck(srv);
            }
        } else {
            SendAck(srv);
        }
        return true;
    }
    case kFcPktNop:
        return current && size >= 4;
    case kFcPktSync: {
        if (!current || size < 8)
            return false;
        const uint32_t id = LeU32(p + 4);
        lock.Leave();
        FcOnSync(id);
        lock.Enter();
        return true;
    }
    default:
        return false;
    }
}

void CloseSocketLater(FcServer *srv) {
    if (srv->socket) {
        S().toClose.push_back(srv->socket);
        srv->socket = nullptr;
    }
}

void CloseQueuedSockets() {
    // Never from inside a socket's own callback: the timer and the stop run
    // this.
    std::vector<ExeSocket *> sockets;
    {
        SrvLockScope lock;
        sockets.swap(S().toClose);
    }
    for (ExeSocket *socket : sockets)
        ExeSocketClose(socket);
}

// Shuts a record's socket; its close event queues the handle for closing
// (a socket is closed only after its close event).
void ShutSocket(FcServer *srv) {
    if (srv->socket)
        ExeSocketShutdown(srv->socket, 1);
}

// Frees every record (none may have a socket or an attempt in flight).
void ClearRecordsLocked() {
    SrvState &s = S();
    for (FcServer *r : s.records) {
        if (!r->socket && !r->pending)
            delete r;  // a record that outlived the stop is leaked, not freed under a live socket
    }
    s.records.clear();
    for (auto &list : s.classList)
        list.clear();
    s.current = nullptr;
    FreeTransfer();
    s.active = false;
    s.inFlight = 0;
    memset(s.inFlightClass, 0, sizeof s.inFlightClass);
}

// Returns true when FcOnServer(0, 0, 0) is due outside the lock.
bool LoseLocked(FcServer *srv) {
    SrvState &s = S();
    srv->lastAttempt = FcNow();
    srv->flags &= ~kFcSrvReady;
    srv->reassemblyPos = srv->reassemblyEnd = 0;
    if (s.current != srv)
        return false;
    FreeTransfer();
    s.current = nullptr;
    return true;
}

void StartAttempt(FcServer *srv);

void ConnectAttemptsLocked(uint32_t cls) {
    SrvState &s = S();
    const uint32_t first = cls == 3 ? 0 : cls;
    const uint32_t last = cls == 3 ? 2 : cls;
    const uint32_t now = FcNow();
    for (uint32_t c = first; c <= last; ++c) {
        if (s.current || s.shuttingDown || s.inFlight > 4)
            return;
        if (s.inFlightClass[c] > 1)
            continue;
        auto &list = s.classList[c];
        uint32_t youngest = 0xFFFFFFFFu;
        for (FcServer *r : list)
            youngest = std::min(youngest, Age(now, r->lastAttempt));
        if (!list.empty() && youngest < 5000)
            continue;
        for (size_t i = 0; i < list.size(); ++i) {
            FcServer *r = list[i];
            if (r->socket || r->pending || Age(now, r->lastAttempt) <= 9999)
                continue;
            list.erase(list.begin() + static_cast<ptrdiff_t>(i));
            list.push_back(r);
            r->lastAttempt = now;
            r->flags &= ~kFcSrvRetry;
            if (r->flags & kFcSrvFailed) {
                r->flags &= ~kFcSrvFailed;
                r->flags |= kFcSrvRetry;
                const uint16_t port = ExeAddrGetPort(&r->addr);
                ExeAddrSetPort(port == kFcDefaultPort ? kAltPort : port == kAltPort ? kFcDefaultPort : kAltPort,
                               &r->addr);
            }
            ++s.inFlight;
            ++s.inFlightClass[c];
            r->pending = true;
            StartAttempt(r);
            break;
        }
    }
}

struct Announce {
    bool due = false;
    uint32_t a = 0, b = 0, c = 0;
};

// Server selection; fills announce when the current server changed.
void SelectLocked(Announce *announce, bool *lostOld) {
    SrvState &s = S();
    const uint32_t now = FcNow();
    FcServer *best = nullptr;
    bool allSettled = true;
    for (uint32_t c = 0; c < 3; ++c) {
        FcServer *classBest = nullptr;
        uint32_t ready = 0, recent = 0, count = 0;
        for (FcServer *r : s.classList[c]) {
            ++count;
            const uint32_t age = Age(now, r->lastAttempt);
            if (age >= 3000 && age <= 10000)
                ++recent;
            if (r->flags & kFcSrvReady) {
                ++ready;
                if (!classBest || r->latency < classBest->latency)
                    classBest = r;
            }
        }
        const bool settled = count == 0 || ready > 0 || recent >= std::min(count, 2u);
        allSettled = allSettled && settled;
        // Classes are visited in order, so a tie keeps the lower class.
        if (classBest && (!best || classBest->latency < best->latency))
            best = classBest;
    }
    if (!best || best == s.current)
        return;
    if (best->latency >= 200 && !allSettled)
        return;
    if (s.current) {
        if (s.current->latency < best->latency + 50)
            return;
        *lostOld = true;
        FcServer *old = s.current;
        LoseLocked(old);
    }
    for (FcServer *r : s.records) {
        if (r != best)
            ShutSocket(r);
    }
    s.current = best;
    best->lastReceive = best->lastSend = now;
    best->progressSince = now;
    best->progressBytes = 0;
    best->lastWindow = 0;
    SendWindow(best, best->window[s.windowMode]);
    const uint32_t port = ExeAddrGetPort(&best->addr);
    if (port != s.clientPort) {
        s.clientPort = port;
        if (!s.saveCountdown)
            s.saveCountdown = kSaveTicks;
    }
    announce->due = true;
    announce->a = best->a;
    announce->b = best->b;
    announce->c = best->c;
}

// Selection with its announcement outside the lock.
void SelectAndAnnounce() {
    Announce announce;
    bool lostOld = false;
    {
        SrvLockScope lock;
        SelectLocked(&announce, &lostOld);
    }
    if (lostOld)
        FcOnServer(0, 0, 0);
    if (announce.due)
        FcOnServer(announce.a, announce.b, announce.c);
}

// A server was lost: tell the request part, then try again.
void AfterLoss(bool wasCurrent) {
    if (wasCurrent)
        FcOnServer(0, 0, 0);
    {
        SrvLockScope lock;
        ConnectAttemptsLocked(3);
    }
    SelectAndAnnounce();
}

uint32_t SocketCallback(ExeSocket *socket, uint32_t event, void *info, uintptr_t *) {
    SrvState &s = S();
    switch (event) {
    case kExeSockConnectFailed:
    case kExeSockConnected: {
        auto *ci = static_cast<ExeSocketConnectInfo *>(info);
        auto *srv = reinterpret_cast<FcServer *>(ci->argument);
        SrvLockScope lock;
        srv->pending = false;
        --s.inFlight;
        --s.inFlightClass[srv->cls];
        if (event == kExeSockConnectFailed || s.shuttingDown) {
            MarkFailedLocked(srv);
            srv->lastAttempt = FcNow();
            return 0;
        }
        srv->socket = socket;
        ConnectInit(srv);
        return 1;
    }
    case kExeSockClosed: {
        bool wasCurrent = false;
        {
            SrvLockScope lock;
            FcServer *srv = nullptr;
            for (FcServer *r : s.records) {
                if (r->socket == socket)
                    srv = r;
            }
            if (!srv) {
                s.toClose.push_back(socket);
                return 0;
            }
            LogPrintf(1, "FileSrv: connection to %#x closed", srv->addr.ip);
            // A connection that never answered counts as a failed attempt
            // (the next one tries the other port).
            if (!srv->answered)
                MarkFailedLocked(srv);
            srv->reassembly.clear();
            srv->reassembly.shrink_to_fit();
            CloseSocketLater(srv);
            wasCurrent = LoseLocked(srv);
            if (s.shuttingDown)
                return 0;
        }
        AfterLoss(wasCurrent);
        return 0;
    }
    case kExeSockData: {
        auto *di = static_cast<ExeSocketDataInfo *>(info);
        FcServer *srv = nullptr;
        {
            SrvLockScope lock;
            for (FcServer *r : s.records) {
                if (r->socket == socket)
                    srv = r;
            }
        }
        if (!srv) {
            di->consumed = di->bytes;
            return 0;
        }
        if (FcServerReceive(srv, di->data, di->bytes, &di->consumed))
            return 1;
        di->consumed = di->bytes;
        LogPrintf(1, "FileSrv: protocol error from %#x:%u; dropped", srv->addr.ip, ExeAddrGetPort(&srv->addr));
        bool wasCurrent;
        uint32_t brokenFile;
        {
            // The close event that follows queues the handle for closing.
            SrvLockScope lock;
            ShutSocket(srv);
            wasCurrent = LoseLocked(srv);
            brokenFile = srv->brokenFile;
            srv->brokenFile = 0;
        }
        if (brokenFile)
            FcRequestTransferFailed(brokenFile);
        AfterLoss(wasCurrent);
        return 0;
    }
    default:
        return 1;
    }
}

void StartAttempt(FcServer *srv) {
    uint8_t open[kFcOpeningSize] = {};
    open[0] = 1;
    open[5] = kFcFirstSequence;
    open[6] = kFcPktOpen;
    open[7] = 16;
    LeStoreU32(open + 9, 1);
    uint32_t id = 0;
    const uint32_t result = ExeSocketConnect(&id, &srv->addr, SocketCallback, reinterpret_cast<uintptr_t>(srv), open,
                                             sizeof open, 0, 0);
    srv->socketId = id;
    if (result != 0 && result != kWsaEwouldblock && result != kWsaEinprogress)
        LogPrintf(1, "FileSrv: connect failed (%u)", result);
}

FcServer *FindOrCreateLocked(const ExeNetAddr *addr, uint32_t cls) {
    SrvState &s = S();
    for (FcServer *r : s.records) {
        if (ExeAddrEqual(&r->addr, addr) && r->addr.port == addr->port)
            return r;
    }
    auto *r = new FcServer{};
    r->addr = *addr;
    r->cls = cls;
    r->lastAttempt = FcNow() - kNewRecordAge;
    r->window[0] = kFcWindowMode0;
    r->window[1] = kFcWindowMode1;
    s.records.push_back(r);
    s.classList[cls].push_back(r);
    return r;
}

void LookupCallback(void *user, const char16_t *, uint32_t count, const ExeNetAddr *addresses) {
    const uint32_t slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user));
    SrvState &s = S();
    {
        SrvLockScope lock;
        if (slot >= kSlots)
            return;
        s.lookupMask &= ~(1u << slot);
        if (s.shuttingDown)
            return;
        const uint32_t cls = kInitialClass[slot];
        for (uint32_t i = 0; i < count; ++i)
            FindOrCreateLocked(&addresses[i], cls);
        if (count) {
            s.slots[slot] = kSlotResolved;
            ConnectAttemptsLocked(cls);
        }
    }
}

void LookupPassLocked(bool forced) {
    SrvState &s = S();
    const uint32_t now = FcNow();
    if (!forced && s.lookupPassRun && Age(now, s.lastLookupPass) < kLookupPassMs)
        return;
    uint32_t order[kSlots];
    uint32_t n = 0;
    for (uint32_t i = 0; i < kSlots; ++i) {
        if (s.slots[i] != kSlotResolved)
            order[n++] = i;
    }
    if (!n)
        return;
    s.lookupPassRun = true;
    s.lastLookupPass = now;
    CRandom random;
    RandomSeed(&random, now);
    for (uint32_t k = 0; k < 2 * n; ++k) {
        const uint32_t i = RandomNext(&random) % n;
        const uint32_t j = RandomNext(&random) % n;
        if (i != j)
            std::swap(order[i], order[j]);
    }
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t slot = order[k];
        if (s.lookupMask & (1u << slot))
            continue;
        s.lookupMask |= 1u << slot;
        char16_t host[64];
        DnsNameBuild(0, kHostPrefix, slot + 1, 1, 64, host, s.fqdn ? kDnsNameFullyQualified : 0);
        ++s.lookupsStarted;
        uint32_t id = 0;
        ExeLookupStart(&id, LookupCallback, host, s.clientPort, reinterpret_cast<void *>(uintptr_t(slot)));
    }
}

void TimerLocked(bool *lost, Announce *announce, bool *lostOld, uint32_t *savePort, uint32_t *brokenFile,
                 bool *stalled) {
    SrvState &s = S();
    if (s.saveCountdown && --s.saveCountdown == 0)
        *savePort = s.clientPort;
    const uint32_t now = FcNow();
    const uint32_t silence = FcSilenceLimitMs();
    // A server that accepts and then says nothing counts as a failed attempt,
    // as a refused connection does: the next attempt tries the other port,
    // and a server silent on both leaves the road to the failure screen.
    for (FcServer *r : s.records) {
        if (r->socket && !r->answered && r != s.current && Age(now, r->connectedAt) >= silence) {
            LogPrintf(1, "FileSrv: %#x:%u sent no information in %u ms; dropped", r->addr.ip,
                      ExeAddrGetPort(&r->addr), Age(now, r->connectedAt));
            MarkFailedLocked(r);
            ShutSocket(r);
        }
    }
    if (FcServer *srv = s.current) {
        if (Age(now, srv->lastSend) > kKeepAliveMs) {
            uint8_t p[4];
            Header(p, srv, kFcPktKeepAlive, 4);
            SendRaw(srv, p, 4);
        }
        const uint32_t limit = s.active ? silence : kSilenceIdleMs;
        bool drop = false;
        if (Age(now, srv->lastReceive) >= limit) {
            LogPrintf(1, "FileSrv: server silent for %u ms", Age(now, srv->lastReceive));
            drop = true;
        } else if (s.active && Age(now, srv->progressSince) >= silence) {
            const uint32_t least = uint32_t(uint64_t(silence) * kMinBytesPerSecond / 1000);
            if (srv->progressBytes < least) {
                LogPrintf(1, "FileSrv: %u bytes in %u ms, below %u; dropped", srv->progressBytes,
                          Age(now, srv->progressSince), least);
                drop = true;
            }
            srv->progressSince = now;
            srv->progressBytes = 0;
        }
        if (drop) {
            // Counted against the file on its way, or the first one still
            // wanted: a server that never delivers ends in the failure
            // instead of being tried again for ever.
            *brokenFile = s.transfer.id;
            *stalled = s.active;
            ShutSocket(srv);
            *lost = LoseLocked(srv);
        }
        return;
    }
    LookupPassLocked(false);
    ConnectAttemptsLocked(3);
    SelectLocked(announce, lostOld);
}

void RunTimer() {
    bool lost = false, lostOld = false, stalled = false;
    uint32_t savePort = 0, brokenFile = 0;
    Announce announce;
    {
        SrvLockScope lock;
        if (S().shuttingDown)
            return;
        TimerLocked(&lost, &announce, &lostOld, &savePort, &brokenFile, &stalled);
    }
    if (brokenFile)
        FcRequestTransferFailed(brokenFile);
    else if (stalled)
        FcRequestStalled();
    // The profile is the request part's: written outside the server lock.
    if (savePort)
        FcSaveClientPort(savePort);
    CloseQueuedSockets();
    if (lost || lostOld)
        FcOnServer(0, 0, 0);
    if (announce.due)
        FcOnServer(announce.a, announce.b, announce.c);
    if (lost)
        AfterLoss(false);
}

uint32_t TimerProc(void *) {
    RunTimer();
    return kTimerMs;
}

}  // namespace

uint32_t FcNow() {
    uint32_t (*clock)() = g_clock.load(std::memory_order_acquire);
    return clock ? clock() : ExeTimeGetMs();
}

#if VD_TEST_BUILD
void FcSetBeforeDropForTest(void (*hook)()) {
    g_beforeDrop.store(hook, std::memory_order_release);
}

void FcSetClockForTest(uint32_t (*clock)()) {
    g_clock.store(clock, std::memory_order_release);
}
#endif

uint32_t FcSilenceLimitMs() {
    static const uint32_t limit = [] {
        const char *text = PlatGetEnv("VD_FILE_SILENCE_MS");
        const unsigned long value = text ? strtoul(text, nullptr, 10) : 0;
        return value >= 100 && value <= kSilenceActiveMs ? uint32_t(value) : kSilenceActiveMs;
    }();
    return limit;
}

uint32_t FcServerReceive(FcServer *srv, const void *data, uint32_t size, uint32_t *consumed) {
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    SrvLockScope lock;
    Deferred deferred;
    srv->lastReceive = srv->lastSend = FcNow();
    srv->progressBytes = size > UINT32_MAX - srv->progressBytes ? UINT32_MAX : srv->progressBytes + size;
    uint32_t at = 0;
    bool ok = true;
    while (at < size && ok) {
        if (srv->reassemblyEnd) {
            const uint32_t part = std::min(size - at, srv->reassemblyEnd - srv->reassemblyPos);
            memcpy(srv->reassembly.data() + srv->reassemblyPos, bytes + at, part);
            srv->reassemblyPos += part;
            at += part;
            if (srv->reassemblyPos == srv->reassemblyEnd) {
                const uint32_t end = srv->reassemblyEnd;
                srv->reassemblyPos = srv->reassemblyEnd = 0;
                // The buffer stays with the record while the lock is left:
                // only this socket's thread fills it.
                ok = Dispatch(srv, srv->reassembly.data(), end, lock, &deferred);
            }
            continue;
        }
        if (size - at < kFcHeaderSize)
            break;
        const uint8_t seq = bytes[at];
        if (seq == static_cast<uint8_t>(srv->serverSeq + 1)) {
            ServerSequenceStep(srv);
        } else if (seq != srv->serverSeq) {
            ok = false;
            break;
        }
        uint16_t packetSize;
        memcpy(&packetSize, bytes + at + 2, 2);
        if (packetSize <= 3 || packetSize > kFcMaxPacket) {
            ok = false;
            break;
        }
        if (packetSize > kFcReassemblyAbove) {
            if (srv->reassembly.empty())
                srv->reassembly.resize(kFcMaxPacket);
            srv->reassemblyPos = 0;
            srv->reassemblyEnd = packetSize;
            continue;
        }
        if (size - at < packetSize)
            break;
        ok = Dispatch(srv, bytes + at, packetSize, lock, &deferred);
        at += packetSize;
    }
    *consumed = ok ? at : size;
    if (!ok && S().current == srv && S().transfer.id)
        srv->brokenFile = S().transfer.id;
    lock.Leave();
    if (ok && deferred.select)
        SelectAndAnnounce();
    return ok ? 1 : 0;
}

bool FcServerSendRequests(const uint32_t *words, uint32_t pairCount) {
    SrvLockScope lock;
    FcServer *srv = S().current;
    if (!srv)
        return false;
    ClientSequenceStep(srv);
    std::vector<uint8_t> out;
    if (srv->unacked) {
        out.resize(8);
        Header(out.data(), srv, kFcPktAck, 8);
        LeStoreU32(out.data() + 4, srv->unacked);
        srv->unacked = 0;
    }
    const uint32_t size = 4 + 8 * pairCount;
    const size_t at = out.size();
    out.resize(at + size);
    Header(out.data() + at, srv, kFcPktRequest, static_cast<uint16_t>(size));
    memcpy(out.data() + at + 4, words, 8 * pairCount);
    SendRaw(srv, out.data(), static_cast<uint32_t>(out.size()));
    return true;
}

void FcServerSendSync() {
    SrvLockScope lock;
    if (FcServer *srv = S().current) {
        uint8_t p[4];
        Header(p, srv, kFcPktSync, 4);
        SendRaw(srv, p, 4);
    }
}

void FcServerSetActive(bool active) {
    SrvLockScope lock;
    SrvState &s = S();
    if (active && !s.active && s.current) {
        s.current->lastReceive = s.current->lastSend = s.current->progressSince = FcNow();
        s.current->progressBytes = 0;
    }
    s.active = active;
}

void FcServerSetWindowMode(uint32_t mode) {
    SrvLockScope lock;
    SrvState &s = S();
    s.windowMode = mode ? 1 : 0;
    if (s.current)
        SendWindow(s.current, s.current->window[s.windowMode]);
}

void FcServerDropCurrent() {
#if VD_TEST_BUILD
    if (void (*hook)() = g_beforeDrop.load(std::memory_order_acquire))
        hook();
#endif
    bool wasCurrent = false;
    {
        SrvLockScope lock;
        FcServer *srv = S().current;
        if (!srv)
            return;
        LogPrintf(1, "FileSrv: dropping the current server after repeated bad files");
        ShutSocket(srv);
        wasCurrent = LoseLocked(srv);
    }
    AfterLoss(wasCurrent);
}

uint32_t FcServerStatus() {
    SrvLockScope lock;
    SrvState &s = S();
    if (s.current)
        return kFcStatusConnected;
    // Servers known but every one refused on both ports, with no look-up
    // left that could bring another: nothing will answer, so the waiting
    // screens give up rather than wait for ever.
    const bool allUnreachable = std::all_of(s.records.begin(), s.records.end(), [](const FcServer *r) {
        return (r->flags & kFcSrvUnreachable) && !r->pending && !r->socket;
    });
    if (!s.records.empty() && (!allUnreachable || s.lookupMask))
        return kFcStatusKnown;
    return s.lookupMask ? kFcStatusSearching : kFcStatusFailed;
}

void FcServerTransferStats(uint32_t *received, uint32_t *expected, uint64_t *total) {
    SrvLockScope lock;
    *received = S().transfer.received;
    *expected = S().transfer.transferSize;
    *total = S().totalReceived;
}

void FcServerStart(uint32_t fqdn, uint32_t clientPort) {
    {
        SrvLockScope lock;
        SrvState &s = S();
        s.shuttingDown = false;
        s.fqdn = fqdn;
        s.clientPort = clientPort;
        LookupPassLocked(true);
    }
    ExeTimerCreate(&S().timer, TimerProc, kTimerMs, nullptr, PropGetContext());
}

void FcServerStop() {
    SrvState &s = S();
    ExeTimer *timer;
    {
        SrvLockScope lock;
        timer = s.timer;
        s.timer = nullptr;
    }
    if (timer)
        ExeTimerDelete(timer, kExeTimerWait);
    {
        SrvLockScope lock;
        s.shuttingDown = true;
        for (FcServer *r : s.records)
            ShutSocket(r);
    }
    ExeLookupCancel(LookupCallback, 0);
    ExeSocketSignal(SocketCallback, 0);
    // Records go once no socket, attempt or look-up refers to them.
    for (int i = 0; i < 3000; ++i) {
        CloseQueuedSockets();
        {
            SrvLockScope lock;
            bool busy = s.lookupMask != 0;
            for (FcServer *r : s.records)
                busy = busy || r->socket || r->pending;
            if (!busy)
                break;
        }
        ExeIoSleep(10);
    }
    CloseQueuedSockets();
    SrvLockScope lock;
    for (FcServer *r : s.records) {
        if (r->socket || r->pending) {
            LogPrintf(2, "FileSrv: a server record outlived the stop");
            r->socket = nullptr;
            r->pending = false;
        }
    }
    ClearRecordsLocked();
    // A later start looks every slot up again.
    memcpy(s.slots, kInitialClass, kSlots);
    s.lookupMask = 0;
    s.lookupPassRun = false;
}

// ---------------------------------------------------------------------------
// Test seams.
// ---------------------------------------------------------------------------
#if VD_TEST_BUILD
FcServer *FcServerAddForTest(uint32_t ip, uint16_t port, uint32_t cls) {
    ExeNetAddr addr{};
    addr.family = kExeAddrFamilyInet;
    addr.ip = ip;
    ExeAddrSetPort(port, &addr);
    SrvLockScope lock;
    return FindOrCreateLocked(&addr, cls);
}

void FcServerSelectForTest() {
    SelectAndAnnounce();
}

void FcServerConnectAttemptsForTest(uint32_t cls) {
    SrvLockScope lock;
    ConnectAttemptsLocked(cls);
}

void FcServerTimerForTest() {
    RunTimer();
}

FcServer *FcServerCurrentForTest() {
    SrvLockScope lock;
    return S().current;
}

void FcServerMakeCurrentForTest(FcServer *srv) {
    SrvLockScope lock;
    ConnectInit(srv);
    S().current = srv;
}

void FcServerResetForTest() {
    SrvLockScope lock;
    SrvState &s = S();
    ClearRecordsLocked();
    s.totalReceived = 0;
    memcpy(s.slots, kInitialClass, kSlots);
    s.lookupMask = 0;
    s.active = false;
    s.windowMode = 0;
    s.saveCountdown = 0;
    s.lookupPassRun = false;
    s.lookupsStarted = 0;
    s.shuttingDown = false;
    s.clientPort = kFcDefaultPort;
}

void FcServerSetSlotStatesForTest(const uint8_t states[12]) {
    SrvLockScope lock;
    memcpy(S().slots, states, kSlots);
}

bool FcServerPendingForTest(const FcServer *srv) {
    SrvLockScope lock;
    return srv->pending;
}

uint32_t FcServerLookupsStartedForTest() {
    SrvLockScope lock;
    return S().lookupsStarted;
}
#endif
