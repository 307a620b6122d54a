// GcPortal: the portal login binding. Accounts log in through the portal's
// twelve entry points and one notification callback; the answers become a
// login request or a failed login record.
//
// The portal library is a stand-in compiled into the program: the entry
// points keep the library's names and signatures and answer a login with
// notification 0, the game-account list with notification 4 (one account,
// named as the account) and a token request with notification 2. User id
// and token derive from the lower-cased account and its login hash (see
// docs/NetSession.md), so a test server can check the password; it is a
// development stand-in, not a security boundary. Neither value is logged.
//
// Thread rules: the game's event context's thread only. The stand-in
// answers in later dispatches through an event timer, never inside the
// call that asked.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "App/EvtApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/exe/ExeNet.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Crypt/CptApi.h"
#include "Net/gc/GcPriv.h"
#include "Platform/PlatApi.h"

namespace IPortal {

// ---------------------------------------------------------------------------
// The stand-in library.
// ---------------------------------------------------------------------------
struct Pending {
    // This is the notification code. For code 4 the account list in `record` is filled in only by
    // Deliver, from `pointers`.
    uint32_t code;
    GcPortalNotifyRecord record;
    std::vector<std::u16string> names;
    // These point into `names` of the same entry. Moving an entry hands over the vector's buffer,
    // so the strings stay where they are; copying one would leave the pointers aimed at the
    // source.
    std::vector<const char16_t *> pointers;
};

struct StandIn {
    uint32_t initialized = 0;
    GcPortalNotifyProc notify = nullptr;
    char16_t account[64] = {};
    uint8_t userId[16] = {};
    uint8_t token[16] = {};
    // Set by a successful PortalLogin and cleared by PortalDestroy. The account, user id and token
    // are used for answers only while it is true.
    bool known = false;
    std::deque<Pending> queue;
    // True while a Deliver event is outstanding, so that at most one is scheduled however many
    // answers wait.
    bool timer = false;
    // When set, `accounts` replaces the list that would follow from the login, even if it is
    // empty.
    bool accountsScripted = false;
    std::vector<std::u16string> accounts;
    int16_t accountsResult = 0;
    // Backs the array PortalGetGameAccountList lends out; the next call to it rebuilds the array.
    std::vector<const char16_t *> listPointers;
};
StandIn &PortalStandIn() {
    // Allocated once and never deleted, so no destructor runs at exit and late calls still find
    // valid state.
    static StandIn *s = new StandIn;
    return *s;
}

// Delivers one answer per timer event, oldest first. An empty queue is normal here: a cancel or
// cleanup clears the entries but leaves the timer running.
void Deliver(EvtInfo *, const void *) {
    StandIn &s = PortalStandIn();
    s.timer = false;
    if (s.queue.empty())
        return;
    // The entry leaves the queue before the callback runs, since the callback may queue the next
    // question or clear the queue.
    Pending p = std::move(s.queue.front());
    s.queue.pop_front();
    if (!s.queue.empty()) {
        // The timer is set again before the callback for the same reason: a Queue call from inside
        // it then sees `timer` set and does not add a second event.
        EvtTimerAdd(Deliver, 0, 0.0f);
        s.timer = true;
    }
    if (p.code == 4) {
        // The list is attached only now, after the last move of the entry. The callback may use
        // the names only until it returns, because they go away with `p`.
        p.record.accounts.names = p.pointers.empty() ? nullptr : p.pointers.data();
        p.record.accounts.count = static_cast<uint32_t>(p.pointers.size());
    }
    if (s.notify)
        s.notify(p.code, 0, &p.record);
    // For a token answer the record holds the token, so it is cleared once the callback has seen
    // it.
    PlatWipe(&p.record, sizeof p.record);
}

void Queue(Pending p) {
    StandIn &s = PortalStandIn();
    for (const std::u16string &n : p.names)
        p.pointers.push_back(n.c_str());
    s.queue.push_back(std::move(p));
    // The names' storage moved with the entry: point at the stored copies.
    Pending &q = s.queue.back();
    q.pointers.clear();
    for (const std::u16string &n : q.names)
        q.pointers.push_back(n.c_str());
    // Without an event context nothing is scheduled; the entry waits until a later Queue call
    // finds one. The zero delay still means a later dispatch, never a call from here.
    if (!s.timer && EvtGetContext()) {
        EvtTimerAdd(Deliver, 0, 0.0f);
        s.timer = true;
    }
}

int32_t PortalInitialize(uint32_t) {
    PortalStandIn().initialized = 1;
    return 0;
}

int32_t PortalInitializeWithParams(uint32_t, uint32_t, const ExeNetAddr *host, uint32_t port, const char16_t *) {
    PortalStandIn().initialized = 1;
    const uint32_t ip = host ? host->ip : 0;
    // The address is printed from its lowest byte up, so 0x04030201 shows as 1, 2, 3, 4. A null
    // host prints zeros.
    LogPrintf(1, "Portal stand-in host %u.%u.%u.%u:%u", ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF, ip >> 24,
              port);
    return 0;
}

int32_t PortalStartCleanup() {
    PortalStandIn().queue.clear();
    return 0;
}

// Removes the pending event and clears the credentials and the callback. The account text stays,
// but with `known` false it is no longer used, and a new login must register its callback again.
int32_t PortalDestroy() {
    StandIn &s = PortalStandIn();
    s.queue.clear();
    if (s.timer && EvtGetContext())
        EvtTimerRemove(Deliver, 0);
    s.timer = false;
    PlatWipe(s.userId, sizeof s.userId);
    PlatWipe(s.token, sizeof s.token);
    s.known = false;
    s.initialized = 0;
    s.notify = nullptr;
    return 0;
}

int32_t PortalRegisterNotify(GcPortalNotifyProc callback, void *) {
    PortalStandIn().notify = callback;
    return 0;
}

// The return value is 0 even for bad input; the failure travels in the queued answer as result 7.
// An empty password is accepted, a null one is not. A failed call leaves an earlier login in
// place.
int32_t PortalLogin(const char16_t *account, const char16_t *password, const char *) {
    StandIn &s = PortalStandIn();
    Pending p{};
    p.code = 0;
    if (!account || !account[0] || !password) {
        p.record.result = 7;
    } else {
        StrCopyW(s.account, account, 64);
        StrLowerW(s.account, 64);
        GcPortalDerive(account, password, s.userId, s.token);
        s.known = true;
    }
    Queue(std::move(p));
    return 0;
}

int32_t PortalLoginSecondaryAuth(uint32_t, const void *) {
    return 0;
}

// Returns the internal buffer: the next login overwrites it and PortalDestroy clears it, so
// callers should copy the 16 bytes.
const uint8_t *PortalGetUserId() {
    return PortalStandIn().userId;
}

// With neither a scripted list nor a login, the answer is an empty list with result 0, which
// GcPortalNotify turns into failure 244.
int32_t PortalListGameAccounts(const char16_t *) {
    StandIn &s = PortalStandIn();
    Pending p{};
    p.code = 4;
    if (s.accountsScripted) {
        p.names = s.accounts;
        p.record.result = s.accountsResult;
    } else if (s.known) {
        p.names.push_back(s.account);
    }
    Queue(std::move(p));
    return 0;
}

int32_t PortalRequestGameToken(const char16_t *, const char16_t *gameAccount) {
    StandIn &s = PortalStandIn();
    Pending p{};
    p.code = 2;
    // Result 7 also covers a request made before any successful login, since there is no token to
    // give then.
    if (!s.known || !gameAccount || !gameAccount[0])
        p.record.result = 7;
    else
        memcpy(p.record.token, s.token, 16);
    Queue(std::move(p));
    return 0;
}

// Drops every queued answer, not just a login's, so nothing more is reported for what was asked
// before.
int32_t PortalCancelLogin(uint32_t) {
    PortalStandIn().queue.clear();
    return 0;
}

// The list points into this module's storage. It holds until the next call here or until the
// accounts change, and the caller does not free it.
int32_t PortalGetGameAccountList(GcPortalGameAccounts *list) {
    StandIn &s = PortalStandIn();
    s.listPointers.clear();
    if (s.accountsScripted) {
        for (const std::u16string &n : s.accounts)
            s.listPointers.push_back(n.c_str());
    } else if (s.known) {
        s.listPointers.push_back(s.account);
    }
    list->names = s.listPointers.empty() ? nullptr : s.listPointers.data();
    list->count = static_cast<uint32_t>(s.listPointers.size());
    return 0;
}

// ---------------------------------------------------------------------------
// The binding.
// ---------------------------------------------------------------------------
struct Entries {
    decltype(&PortalInitialize) initialize;
    decltype(&PortalInitializeWithParams) initializeWithParams;
    decltype(&PortalStartCleanup) startCleanup;
    decltype(&PortalDestroy) destroy;
    decltype(&PortalRegisterNotify) registerNotify;
    decltype(&PortalLogin) login;
    decltype(&PortalLoginSecondaryAuth) loginSecondaryAuth;
    decltype(&PortalGetUserId) getUserId;
    decltype(&PortalListGameAccounts) listGameAccounts;
    decltype(&PortalRequestGameToken) requestGameToken;
    decltype(&PortalCancelLogin) cancelLogin;
    decltype(&PortalGetGameAccountList) getGameAccountList;
};

struct Export {
    const char *name;
    void *address;
};

// In the library's export order: the order they are looked up.
const Export kExports[] = {
    {"PortalInitialize", reinterpret_cast<void *>(&PortalInitialize)},
    {"PortalInitializeWithParams", reinterpret_cast<void *>(&PortalInitializeWithParams)},
    {"PortalStartCleanup", reinterpret_cast<void *>(&PortalStartCleanup)},
    {"PortalDestroy", reinterpret_cast<void *>(&PortalDestroy)},
    {"PortalRegisterNotify", reinterpret_cast<void *>(&PortalRegisterNotify)},
    {"PortalLogin", reinterpret_cast<void *>(&PortalLogin)},
    {"PortalLoginSecondaryAuth", reinterpret_cast<void *>(&PortalLoginSecondaryAuth)},
    {"PortalGetUserId", reinterpret_cast<void *>(&PortalGetUserId)},
    {"PortalListGameAccounts", reinterpret_cast<void *>(&PortalListGameAccounts)},
    {"PortalRequestGameToken", reinterpret_cast<void *>(&PortalRequestGameToken)},
    {"PortalCancelLogin", reinterpret_cast<void *>(&PortalCancelLogin)},
    {"PortalGetGameAccountList", reinterpret_cast<void *>(&PortalGetGameAccountList)},
};
// This checks only that the counts match. Two swapped entries of either list would still compile
// and call the wrong function.
static_assert(sizeof(Entries) == sizeof(kExports) / sizeof(kExports[0]) * sizeof(void *));

struct Binding {
    bool loaded = false;
    Entries fn{};
    // Names that Lookup reports as missing, which lets a test run the failing path of
    // GcPortalBind.
    std::vector<std::string> hidden;
};
Binding g_bind;

void *Lookup(const char *name) {
    for (const std::string &h : g_bind.hidden) {
        if (h == name)
            return nullptr;
    }
    for (const Export &e : kExports) {
        if (strcmp(e.name, name) == 0)
            return e.address;
    }
    return nullptr;
}

}  // namespace IPortal

using namespace IPortal;

// The user id is the first 16 of the 20 SHA-1 bytes of the lower-cased name. The token is cut the
// same way from a SHA-1 over the login hash followed by the user id, so it depends on the password
// while the user id does not.
void GcPortalDerive(const char16_t *account, const char16_t *password, uint8_t userId[16], uint8_t token[16]) {
    char16_t lower[64];
    StrCopyW(lower, account, 64);
    StrLowerW(lower, 64);
    uint8_t digest[20];
    // The length is in bytes without the terminator: a five-letter account hashes 10 bytes.
    CptHash(kCptHashSha1, digest, 2 * StrLenW(lower), lower);
    memcpy(userId, digest, 16);
    uint8_t input[kLoginHashBytes + 16];
    LoginHash(account, password, input);
    memcpy(input + kLoginHashBytes, userId, 16);
    CptHash(kCptHashSha1, digest, sizeof input, input);
    memcpy(token, digest, 16);
    PlatWipe(input, sizeof input);
    PlatWipe(digest, sizeof digest);
}

uint32_t GcPortalBind(const char16_t *host, uint32_t *error) {
    *error = 0;
    // The operating-system gate of the library passes: the stand-in runs
    // wherever the program does. Nothing is written or loaded: the entry
    // points are the program's own.
    g_bind.loaded = true;
    // `loaded` is already set before the lookups, so GcPortalUnbind also clears a binding that
    // stopped halfway.
    void **slots = reinterpret_cast<void **>(&g_bind.fn);
    for (uint32_t i = 0; i < sizeof kExports / sizeof kExports[0]; ++i) {
        slots[i] = Lookup(kExports[i].name);
        // The first missing name ends the binding before the library is initialized. The slots
        // filled so far stay set, which is one reason the wrappers below test their own pointer.
        if (!slots[i]) {
            LogPrintf(2, "Portal function %s not found in DLL", kExports[i].name);
            return 0;
        }
    }
    if (host && host[0]) {
        LogPrintfW(1, u"Using Portal DLL %s with %u, %u, %s", u"(built in)", 1u, 0u, host);
        ExeNetAddr address{};
        ExeAddrParse(&address, host, kGcPortalDefaultPort);
        g_bind.fn.initializeWithParams(1, 0, &address, kGcPortalDefaultPort, kGcProductTag);
    } else {
        g_bind.fn.initialize(kGcDefaultPort);
    }
    return 1;
}

// Tests the last slot that GcPortalBind fills, so on a fresh binding a failed lookup of any entry
// leaves this at 0.
uint32_t GcPortalBound() {
    return g_bind.loaded && g_bind.fn.getGameAccountList ? 1 : 0;
}

void GcPortalCleanup() {
    if (g_bind.fn.startCleanup)
        g_bind.fn.startCleanup();
}

void GcPortalUnbind() {
    if (!g_bind.loaded)
        return;
    if (g_bind.fn.destroy)
        g_bind.fn.destroy();
    // The slots are cleared only after destroy was called through them. From then on the wrappers
    // take their null path and return -1, ~0u or nothing.
    g_bind.fn = Entries{};
    g_bind.loaded = false;
}

void GcPortalRegister() {
    if (g_bind.fn.registerNotify)
        g_bind.fn.registerNotify(GcPortalNotify, nullptr);
}

// A return of 0 only means the question was taken; whether the login worked arrives later in
// GcPortalNotify. Without a binding the result is -1.
int32_t GcPortalCallLogin(const char16_t *account, const char16_t *password, uint32_t language) {
    return g_bind.fn.login ? g_bind.fn.login(account, password, GcPortalLanguageCode(language)) : -1;
}

int32_t GcPortalCallRequestToken(const char16_t *gameAccount) {
    return g_bind.fn.requestGameToken ? g_bind.fn.requestGameToken(kGcProductTag, gameAccount) : -1;
}

void GcPortalCallCancel(uint32_t value) {
    if (g_bind.fn.cancelLogin)
        g_bind.fn.cancelLogin(value);
}

uint32_t GcPortalAccountList(GcPortalGameAccounts *list) {
    *list = GcPortalGameAccounts{};
    return g_bind.fn.getGameAccountList ? static_cast<uint32_t>(g_bind.fn.getGameAccountList(list)) : ~0u;
}

// GcPortalNotify asks for no token when there are several accounts; this does it for the chosen
// one. The name is stored in the session, so a later GcPortalLogin without credentials uses it
// again. A null name becomes empty and is answered with result 7.
uint32_t GcPortalChooseAccount(const char16_t *name) {
    StrCopyW(GcGameAccountName(), name ? name : u"", 64);
    return static_cast<uint32_t>(GcPortalCallRequestToken(GcGameAccountName()));
}

uint32_t GcPortalSecondaryAuth(uint32_t a, const void *data) {
    return g_bind.fn.loginSecondaryAuth ? static_cast<uint32_t>(g_bind.fn.loginSecondaryAuth(a, data)) : ~0u;
}

// The order is fixed by the language numbers: 0 is "en", 10 is "ru", and 11 or more gives null.
const char *GcPortalLanguageCode(uint32_t language) {
    static const char *const kCodes[] = {"en", "ko", "fr", "de", "it", "es", "zh-Hant", "zh-Hans", "ja", "pl", "ru"};
    return language < sizeof kCodes / sizeof kCodes[0] ? kCodes[language] : nullptr;
}

// The table starts at code 5, so code 9 reads entry 4, PORTAL_NOTIFY_AUTH_PORTAL_ID. Codes below 5
// or above 16 get the unknown name.
const char *GcPortalNotifyName(uint32_t code) {
    static const char *const kNames[] = {
        "PORTAL_NOTIFY_MIGRATE_ACCOUNT",          "PORTAL_NOTIFY_UNKNOWN_CODE",
        "PORTAL_NOTIFY_AUTH_ASSOCIATE_DEVICE",    "PORTAL_NOTIFY_AUTH_DISASSOCIATE_DEVICE",
        "PORTAL_NOTIFY_AUTH_PORTAL_ID",           "PORTAL_NOTIFY_REGISTER_PHONE",
        "PORTAL_NOTIFY_AUTHZ_REQUEST",            "PORTAL_NOTIFY_GRANT_AUTHZ",
        "PORTAL_NOTIFY_DENY_AUTHZ",               "PORTAL_NOTIFY_WHITELIST_IP",
        "PORTAL_NOTIFY_PRESENCE_WHISPER",         "PORTAL_NOTIFY_PRESENCE_CHANNEL_TALK",
    };
    // Codes 5 to 16, with 6 (ignored before it gets here) in its place.
    if (code >= 5 && code <= 16)
        return code == 6 ? "PORTAL_NOTIFY_UNKNOWN_CODE" : kNames[code - 5];
    return "PORTAL_NOTIFY_UNKNOWN_CODE";
}

// A login runs through here in steps: code 0 asks for the account list, code 4 picks the account
// and asks for a token, code 2 creates the log-in request. A failure at any step posts a failed
// login record and ends the chain.
void GcPortalNotify(uint32_t code, uint32_t, const GcPortalNotifyRecord *record) {
    uint16_t detail[4];
    // The first 8 bytes of the record are passed on raw as the failure detail, whatever the code
    // is.
    memcpy(detail, record, sizeof detail);
    const int32_t result = record->result;
    switch (code) {
    case 0:
        // Result 42 is reported as 242; other failures keep their number.
        if (result != 0)
            GcLoginPostFailure(result == 42 ? 242 : static_cast<uint32_t>(result), detail, nullptr);
        else if (g_bind.fn.listGameAccounts)
            g_bind.fn.listGameAccounts(kGcProductTag);
        break;
    case 1:
        if (result != 0) {
            GcLoginPostFailure(static_cast<uint32_t>(result), detail, nullptr);
        } else {
            const uint32_t value = record->value;
            GcPost(kGcNotifyPortalValue, &value, sizeof value);
        }
        break;
    case 2:
        if (result != 0) {
            GcLoginPostFailure(static_cast<uint32_t>(result), detail, nullptr);
            LogPrintf(1, "Portal login failure");
        } else {
            uint8_t token[16];
            memcpy(token, record->token, 16);
            // The request copies both arrays, so the local token can be wiped right after. If the
            // user id entry is not bound, the token bytes serve as the id.
            GcLoginRequestCreate(g_bind.fn.getUserId ? g_bind.fn.getUserId() : token, token);
            PlatWipe(token, sizeof token);
            LogPrintf(1, "Portal login success");
        }
        GcRequestPump();
        break;
    case 4: {
        // The count decides here. The result matters only for an empty list, where it picks 249
        // for an error and 244 for a plain absence of accounts.
        const uint32_t count = record->accounts.count;
        if (count == 1) {
            StrCopyW(GcGameAccountName(), record->accounts.names[0], 64);
            GcPortalCallRequestToken(GcGameAccountName());
        } else if (count > 1) {
            LogPrintf(2, "Too many Vd1 accounts associated with this portal account (n=%u)", count);
            GcLoginPostFailure(245, detail, nullptr);
        } else {
            LogPrintf(2, "No Vd1 account associated with this portal account");
            GcLoginPostFailure(result != 0 ? 249 : 244, detail, GcData()->accountName);
        }
        break;
    }
    case 6:
        break;
    // Code 3 and everything from 5 up except 6 land here and fail the login with 243.
    default:
        LogPrintf(2, "Unknown PortalNotify code = %s", GcPortalNotifyName(code));
        GcLoginPostFailure(243, detail, nullptr);
        break;
    }
}

#if VD_TEST_BUILD
void GcPortalHideForTest(const char *name) {
    g_bind.hidden.push_back(name);
}

// The names are copied as strings, so the caller's arrays may go away after the call; Queue and
// Deliver rebuild the pointers.
void GcPortalScriptForTest(uint32_t code, const GcPortalNotifyRecord &record) {
    Pending p{};
    p.code = code;
    p.record = record;
    if (code == 4 && record.accounts.names) {
        for (uint32_t i = 0; i < record.accounts.count; ++i)
            p.names.push_back(record.accounts.names[i]);
    }
    Queue(std::move(p));
}

void GcPortalSetAccountsForTest(const char16_t *const *names, uint32_t count, int16_t result) {
    StandIn &s = PortalStandIn();
    // Passing null, 0 and 0 turns scripting off. A non-null `names` with count 0 scripts an empty
    // list instead, and a null `names` with a count does the same.
    s.accountsScripted = names != nullptr || count != 0 || result != 0;
    s.accounts.clear();
    for (uint32_t i = 0; names && i < count; ++i)
        s.accounts.push_back(names[i]);
    s.accountsResult = result;
}

void GcPortalResetForTest() {
    GcPortalUnbind();
    // Called directly as well, because GcPortalUnbind does nothing when no binding was loaded, yet
    // queued answers may exist.
    PortalDestroy();
    g_bind.hidden.clear();
    GcPortalSetAccountsForTest(nullptr, 0, 0);
    StandIn &s = PortalStandIn();
    // PortalDestroy leaves the account text, so it is cleared separately.
    memset(s.account, 0, sizeof s.account);
}
#endif
