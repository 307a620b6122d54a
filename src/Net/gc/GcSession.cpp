// Start and end of the server client layer, the session data that replies
// fill, and the layer's message-connection list.
#include <cstring>

#include "App/EvtApi.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Sort.h"
#include "Net/Msg/MsgApi.h"
#include "Crypt/CptApi.h"
#include "Net/gc/GcPriv.h"

namespace {

// Brings the server client layer up and down and holds the data shared across a session. GcInit
// binds the portal, captures the event context and starts the connection parts; GcShutdown takes
// them down in a fixed order and clears the state, after which GcPost has no context to post to.
// The replies write into the one GcSessionData behind GcData, and GcSetContent keeps its id list
// sorted for GcAccountListFind. Connections given to GcConnAttach share one flush list, which
// exists between GcInit and GcShutdown.
struct GcState {
    EvtContext *context;
    uint32_t port;
    uint32_t portalInitialized;
    bool started;
};
GcState g_gc;

// Nothing is known of the server's copy of the preferences until it sends
// one.
GcSessionData g_data = [] {
    GcSessionData d{};
    d.prefState = -1;
    return d;
}();
MsgFlushList *g_flushList = nullptr;

}  // namespace

uint32_t GcInit(uint32_t port) {
    uint32_t error = 0;
    // Failure is told by error, not by bound: a bind may return 0 without an error, and the layer
    // then runs without the portal.
    const uint32_t bound = GcPortalBind(ParamGetString(kParamPortal), &error);
    if (error)
        return 0;
    // Set only after the bind succeeded, so a failed GcInit leaves started false and GcShutdown
    // has nothing to undo.
    g_gc.context = EvtGetContext();
    g_gc.port = port;
    g_gc.portalInitialized = bound;
    g_gc.started = true;
    GcConnListCreate();
    LogPrintf(1, "Portal initialized = %u", g_gc.portalInitialized);
    // Host names of the servers are looked up fully qualified unless the
    // option "nofqdn" says otherwise.
    ParamSetFlag(kParamFqdn, 1);
    if (ParamGetFlag(kParamNoFqdn))
        ParamSetFlag(kParamFqdn, 0);
    GcAuthInit();
    GcGameInit();
    GcConnInit(port);
    GcSrvInit();
    GcConnSetAuthServer(0, GcAuthPreferredAddress());
    // The preference store keeps the account blob on the auth server and
    // filters chat by the login region.
    static constexpr PrefSessionServices kSession = {GcPrefsUpload, GcGetLoginRegion};
    // The table is static because its address is handed over here and has to outlive this call.
    PrefSetSessionServices(&kSession);
    return 1;
}

void GcShutdown() {
    if (!g_gc.started) {
        g_gc = GcState{};
        return;
    }
    PrefSetSessionServices(nullptr);
    // Dropped without Complete, before the connections they wait on are closed.
    GcRequestDestroyAll();
    if (g_flushList)
        MsgFlushListRun(g_flushList);
    GcSrvDisconnectAll();
    GcConnShutdown();
    if (g_gc.portalInitialized)
        GcPortalCleanup();
    // Gives each remaining connection its last callback, so it has to run before GcAuthShutdown
    // takes down the auth side.
    GcSrvShutdown();
    GcConnWaitAll();
    GcAuthShutdown();
    GcGameShutdown();
    if (g_gc.portalInitialized)
        GcPortalUnbind();
    GcConnListDestroy();
    g_gc = GcState{};
}

EvtContext *GcGetContext() {
    return g_gc.context;
}

uint32_t GcPortalIsInitialized() {
    return g_gc.portalInitialized;
}

// ---------------------------------------------------------------------------
// Session data.
// ---------------------------------------------------------------------------
GcSessionData *GcData() {
    return &g_data;
}

// Needs both a chosen character and a login; either one alone gives 0.
uint32_t GcSessionState() {
    return g_data.currentCharacter[0] && GcAuthIsLoggedIn() ? 1 : 0;
}

void GcSetContent(uint32_t count, const uint8_t *pairs, const uint32_t mask[2], const uint32_t secondMask[2]) {
    GcSessionData *d = GcData();
    memcpy(d->loginMask, mask, sizeof d->loginMask);
    memcpy(d->loginSecondMask, secondMask, sizeof d->loginSecondMask);
    memcpy(d->mask, mask, sizeof d->mask);
    memcpy(d->secondMask, secondMask, sizeof d->secondMask);
    // Expands the working masks in place; the login masks copied above keep the values as sent.
    AccountContentExpand(d->mask, d->secondMask, d->accountType);
    delete[] d->ids;
    d->ids = count ? new GcAccountId[count] : nullptr;
    d->idCount = count;
    // With no ids the array is null, which memcpy must not be given even for zero bytes.
    if (count)
        memcpy(d->ids, pairs, count * sizeof(GcAccountId));
    // GcAccountListFind does a binary search and needs ascending ids.
    SortQuick(d->ids, count, [](const GcAccountId &a, const GcAccountId &b) { return a.id < b.id; });
}

// Finds the first entry not below id. With ids 3, 7, 9 and id 7, hi drops to 1, lo rises to 1, and
// entry 1 matches. An empty list gives null. The pointer holds until the next GcSetContent, which
// frees the array.
const GcAccountId *GcAccountListFind(uint16_t id) {
    uint32_t lo = 0, hi = g_data.idCount;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (g_data.ids[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < g_data.idCount && g_data.ids[lo].id == id ? &g_data.ids[lo] : nullptr;
}

#if VD_TEST_BUILD
void GcSessionResetForTest() {
    delete[] g_data.ids;
    delete[] g_data.characters;
    g_data = GcSessionData{};
    g_data.prefState = -1;
}
#endif

// ---------------------------------------------------------------------------
// The message-connection list.
// ---------------------------------------------------------------------------
void GcConnListCreate() {
    // A second call keeps the existing list, as connections may already be attached to it.
    if (!g_flushList)
        g_flushList = MsgFlushListCreate(0);
}

void GcConnListDestroy() {
    MsgFlushListDestroy(g_flushList);
    g_flushList = nullptr;
}

void GcConnAttach(MsgConn *conn) {
    if (g_flushList)
        MsgConnSetFlushList(conn, g_flushList);
    MsgConnSetRateLimit(conn, 3000, 12);
}

void GcConnListService() {
    // Runs the list only when its wait time is used up.
    if (g_flushList && MsgFlushListWait(g_flushList) <= 0.0)
        MsgFlushListRun(g_flushList);
}
