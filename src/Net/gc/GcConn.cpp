// GcConn: the client's TCP connections to the auth and game servers. Finds
// the auth server (command-line address, look-up, the address that worked
// last), connects with the protocol preamble as the first bytes, retries a
// failed connect, and turns every socket and look-up event into a posted
// notification of the game's event context, in the order the socket thread
// produced them.
//
// Thread rules: the socket and look-up threads enter only through the two
// callbacks, under the layer's lock, and only post; the table, the address
// list, the look-up mask and the preferred address are touched only under
// that lock; the live count is atomic.
#include <atomic>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "App/EvtApi.h"
#include "App/ParamApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Url.h"
#include "Crypt/CptApi.h"
#include "Net/gc/GcPriv.h"
#include "Platform/PlatApi.h"

struct GcConn {
    uint32_t refs;
    uint32_t id;
    uint32_t kind;
    uint32_t slot;
    uint32_t socketId;    // while the connect is pending
    ExeSocket *socket;    // once connected
    bool closed;          // its close event arrived
    bool abandoned;       // closed by its owner while the connect was pending
    bool undispatched;    // its connected event is posted, not yet dispatched
    int32_t retriesLeft;
    ExeNetAddr address;
    CArray<uint8_t> preamble;
};

namespace {

struct ConnState {
    OsCritSect lock;
    EvtContext *context = nullptr;
    uint32_t port = kGcDefaultPort;
    uint32_t slot = 1;
    uint32_t lookupMask = 0;
    CArray<ExeNetAddr> addresses;
    bool fixed = false;
    ExeNetAddr preferred{};
    GcConn *authConn = nullptr;  // the auth connection being made
    CRandom random{};
    uint32_t lastId = 0;
    std::unordered_map<uint32_t, GcConn *> table;
    ConnState() { OsCritInit(&lock); }
};

// Never destroyed: the socket and look-up threads may still call in while
// the process exits.
ConnState &S() {
    static ConnState *s = new ConnState;
    return *s;
}

std::atomic<uint32_t> g_live{0};

uint32_t SocketProc(ExeSocket *socket, uint32_t event, void *info, uintptr_t *dataWord);
void LookupDone(void *user, const char16_t *name, uint32_t count, const ExeNetAddr *addresses);

const char *KindName(uint32_t kind) {
    return kind == kGcServerAuth ? "auth" : "game";
}

uint32_t Post(uint32_t selector, uint32_t code, const void *data, uint32_t size) {
    ConnState &s = S();
    return s.context ? EvtPost(s.context, selector, code, data, size) : 0;
}

// REQUIRES: the lock.
uint32_t NewId() {
    ConnState &s = S();
    do {
        ++s.lastId;
    } while (s.lastId == 0 || s.table.count(s.lastId));
    return s.lastId;
}

// Starts (or restarts) the connect of a connection object. REQUIRES: the lock.
void Connect(GcConn *conn) {
    conn->socketId = 0;
    const uint32_t error = ExeSocketConnect(&conn->socketId, &conn->address, SocketProc,
                                            reinterpret_cast<uintptr_t>(conn), conn->preamble.data,
                                            ArrayGetCount(&conn->preamble), 0, 0);
    if (error != 0 && error != kWsaEwouldblock && conn->socketId == 0) {
        // No socket could be made: no event will come, so fail it here.
        ExeSocketConnectInfo failed{};
        failed.argument = reinterpret_cast<uintptr_t>(conn);
        uintptr_t word = 0;
        SocketProc(nullptr, kExeSockConnectFailed, &failed, &word);
    }
}

// REQUIRES: the lock.
GcConn *Create(uint32_t kind, uint32_t slot, int32_t retries, const ExeNetAddr &address, const void *preamble,
               uint32_t preambleBytes) {
    ConnState &s = S();
    auto *conn = static_cast<GcConn *>(MEM_ALLOC(sizeof(GcConn), kMemZero));
    conn->refs = 1;
    conn->id = NewId();
    conn->kind = kind;
    conn->slot = slot;
    conn->retriesLeft = retries;
    conn->address = address;
    ArrayInit(&conn->preamble, 256);
    if (preambleBytes) {
        ArraySetCount(&conn->preamble, preambleBytes, 0);
        memcpy(conn->preamble.data, preamble, preambleBytes);
    }
    g_live.fetch_add(1);
    s.table[conn->id] = conn;
    return conn;
}

// REQUIRES: the lock.
void Close(GcConn *conn) {
    if (conn->socket) {
        if (!conn->closed)
            ExeSocketShutdown(conn->socket, 1);
    } else if (conn->socketId) {
        conn->abandoned = true;
        ExeSocketSignal(SocketProc, conn->socketId);
    }
}

// REQUIRES: the lock.
void CloseKindLocked(uint32_t kind) {
    for (auto &entry : S().table) {
        if (entry.second->kind == kind)
            Close(entry.second);
    }
}

// REQUIRES: the lock.
void AuthConnect() {
    ConnState &s = S();
    const uint32_t count = ArrayGetCount(&s.addresses);
    if (s.authConn || count == 0 || !s.context)
        return;
    uint32_t pick = count;
    for (uint32_t i = 0; i < count; ++i) {
        if (memcmp(ArrayAt(&s.addresses, i), &s.preferred, sizeof(ExeNetAddr)) == 0) {
            pick = i;
            break;
        }
    }
    if (pick == count)
        pick = RandomNext(&s.random) % count;
    uint8_t preamble[kGcAuthPreambleBytes];
    GcAuthPreamble(preamble);
    s.authConn = Create(kGcServerAuth, s.slot, kGcAuthRetries, *ArrayAt(&s.addresses, pick), preamble,
                        sizeof preamble);
    Connect(s.authConn);
}

// REQUIRES: the lock.
void ResolveAuth() {
    ConnState &s = S();
    if (!s.context || (s.lookupMask & (1u << s.slot)))
        return;
    ASSERT(s.slot == 0);
    s.lookupMask |= 1u << s.slot;
    char16_t host[128];
    DnsNameBuild(0, u"Auth", 1, 1, 128, host, ParamGetFlag(kParamFqdn) ? kDnsNameFullyQualified : 0);
    g_live.fetch_add(1);
    uint32_t id = 0;
    ExeLookupStart(&id, LookupDone, host, s.port, reinterpret_cast<void *>(uintptr_t(s.slot)));
}

void LookupDone(void *user, const char16_t *, uint32_t count, const ExeNetAddr *addresses) {
    ConnState &s = S();
    {
        OsCritLock lock(&s.lock);
        const uint32_t slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user));
        s.lookupMask &= ~(1u << slot);
        if (slot == s.slot && s.context) {
            ArraySetCount(&s.addresses, count, 0);
            for (uint32_t i = 0; i < count; ++i)
                *ArrayAt(&s.addresses, i) = addresses[i];
            AuthConnect();
            Post(0, kGcNotifyLookupDone, nullptr, 0);
        }
    }
    g_live.fetch_sub(1);
}

uint32_t SocketProc(ExeSocket *socket, uint32_t event, void *info, uintptr_t *dataWord) {
    ConnState &s = S();
    OsCritLock lock(&s.lock);
    if (event == kExeSockConnected || event == kExeSockConnectFailed)
        *dataWord = static_cast<ExeSocketConnectInfo *>(info)->argument;
    auto *conn = reinterpret_cast<GcConn *>(*dataWord);
    switch (event) {
    case kExeSockConnectFailed: {
        conn->socketId = 0;
        // An attempt its owner closed ends here: a retry would open a
        // connection that nobody wants.
        if (s.context && conn->retriesLeft > 0 && !conn->abandoned) {
            // The auth connection stays "being made" while it retries, so no
            // second attempt starts beside it.
            --conn->retriesLeft;
            LogPrintf(2, "Retrying %s server connection", KindName(conn->kind));
            Connect(conn);
            return 0;
        }
        if (conn == s.authConn)
            s.authConn = nullptr;
        if (s.context)
            Post(0, kGcNotifyUnreachable, &conn->kind, sizeof conn->kind);
        memset(&s.preferred, 0, sizeof s.preferred);
        GcConnRelease(conn);
        return 0;
    }
    case kExeSockConnected: {
        conn->socket = socket;
        conn->socketId = 0;
        GcConnectedPayload payload{};
        payload.socket = socket;
        payload.conn = conn;
        payload.address = conn->address;
        payload.kind = conn->kind;
        payload.id = conn->id;
        RandomPoolFill(sizeof payload.seed, payload.seed);
        const uint32_t posted = Post(0, kGcNotifyConnected, &payload, sizeof payload);
        PlatWipe(payload.seed, sizeof payload.seed);
        if (posted) {
            ++conn->refs;  // the dispatcher's record's
            conn->undispatched = true;
        }
        return posted;
    }
    case kExeSockData: {
        auto *data = static_cast<ExeSocketDataInfo *>(info);
        const uint32_t posted = Post(conn->id, kGcNotifyData, data->data, data->bytes);
        if (posted)
            data->consumed = data->bytes;
        return posted;
    }
    case kExeSockClosed:
        conn->closed = true;
        if (conn == s.authConn)
            s.authConn = nullptr;
        Post(conn->id, kGcNotifyClosed, nullptr, 0);
        GcConnRelease(conn);
        return 0;
    default:
        return 1;
    }
}

}  // namespace

void GcAuthPreamble(uint8_t out[kGcAuthPreambleBytes]) {
    const uint32_t words[3] = {kGcBuildNumber, 1, 4};
    out[0] = 0;
    out[1] = 4;
    out[2] = 12;
    out[3] = 0;
    memcpy(out + 4, words, sizeof words);
}

void GcConnInit(uint32_t port) {
    ConnState &s = S();
    OsCritLock lock(&s.lock);
    s.context = EvtGetContext();
    s.port = port;
    uint32_t seed = 0;
    RandomPoolFill(sizeof seed, &seed);
    RandomSeed(&s.random, seed);
    s.slot = 1;
}

void GcConnShutdown() {
    ConnState &s = S();
    ExeSocketSignal(SocketProc, 0);
    ExeLookupCancel(LookupDone, 0);
    OsCritLock lock(&s.lock);
    s.context = nullptr;
    s.authConn = nullptr;
    for (auto &entry : s.table)
        Close(entry.second);
}

void GcConnWaitAll() {
    ASSERT(S().context == nullptr);
    while (g_live.load() != 0)
        ExeIoSleep(10);
}

uint32_t GcConnLiveCount() {
    return g_live.load();
}

int GcConnSetAuthServer(uint32_t slot, const ExeNetAddr *preferred) {
    ConnState &s = S();
    OsCritLock lock(&s.lock);
    int changed = 0;
    if (slot != s.slot && slot != 1) {
        s.slot = slot;
        s.authConn = nullptr;
        CloseKindLocked(kGcServerAuth);
        if (!s.fixed) {
            ArrayTruncate(&s.addresses, 0);
            s.preferred = *preferred;
        }
        changed = 1;
    } else if (!s.fixed) {
        s.preferred = *preferred;
    }
    if (ArrayGetCount(&s.addresses))
        AuthConnect();
    else
        ResolveAuth();
    return changed;
}

void GcConnSetAuthAddress(const char16_t *text) {
    ConnState &s = S();
    OsCritLock lock(&s.lock);
    ExeNetAddr address;
    if (ExeAddrParse(&address, text, kGcDefaultPort)) {
        LogPrintf(1, "AuthSrv (%S)", text);
        ArraySetCount(&s.addresses, 1, 0);
        *ArrayAt(&s.addresses, 0) = address;
        s.fixed = true;
    } else {
        // The user's explicit choice must not vanish silently.
        LogPrintf(2, "AuthSrv invalid (%S)", text);
        s.fixed = false;
    }
}

void GcConnOpen(uint32_t kind, const ExeNetAddr *address, const void *preamble, uint32_t preambleBytes) {
    ConnState &s = S();
    OsCritLock lock(&s.lock);
    ExeNetAddr target = *address;
    ExeAddrSetPort(static_cast<uint16_t>(s.port), &target);
    Connect(Create(kind, 1, kGcGameRetries, target, preamble, preambleBytes));
}

void GcConnCloseKind(uint32_t kind) {
    OsCritLock lock(&S().lock);
    CloseKindLocked(kind);
}

int32_t GcConnAuthStatus() {
    ConnState &s = S();
    OsCritLock lock(&s.lock);
    if (s.lookupMask || s.authConn)
        return -1;
    return ArrayGetCount(&s.addresses) ? 58 : 26;
}

void GcConnRelease(GcConn *conn) {
    ConnState &s = S();
    OsCritLock lock(&s.lock);
    ASSERT(conn->refs > 0);
    if (--conn->refs)
        return;
    if (conn->socket)
        ExeSocketClose(conn->socket);
    s.table.erase(conn->id);
    if (s.authConn == conn)
        s.authConn = nullptr;
    ArrayDestroy(&conn->preamble);
    MemFree(conn);
    g_live.fetch_sub(1);
}

// The auth connection stays "being made" until its connected event reaches
// the game thread, where the session that the event creates takes over: the
// status never reads "no connection" in between.
void GcConnTake(GcConn *conn) {
    ConnState &s = S();
    OsCritLock lock(&s.lock);
    conn->undispatched = false;
    if (s.authConn == conn)
        s.authConn = nullptr;
}

void GcConnReleaseUndispatched() {
    ConnState &s = S();
    OsCritLock lock(&s.lock);
    std::vector<GcConn *> pending;
    for (auto &entry : s.table) {
        if (entry.second->undispatched) {
            entry.second->undispatched = false;
            pending.push_back(entry.second);
        }
    }
    for (GcConn *conn : pending)
        GcConnRelease(conn);
}

#if VD_TEST_BUILD
void GcConnResetForTest() {
    ConnState &s = S();
    OsCritLock lock(&s.lock);
    ArrayTruncate(&s.addresses, 0);
    s.fixed = false;
    s.slot = 1;
    s.lookupMask = 0;
    memset(&s.preferred, 0, sizeof s.preferred);
}
#endif
