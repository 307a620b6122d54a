// The inside of the server client layer, shared by its files and its tests:
// the connection layer, the dispatcher of connection events, the auth
// session, the request queue and the session data.
#pragma once

#include <cstdint>

#include "Base/exe/ExeNet.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Str.h"
#include "Net/gc/GcApi.h"

struct ExeSocket;
struct MsgConn;
struct GcConn;
struct MsgLayout;

// ---------------------------------------------------------------------------
// Connections (socket and look-up threads post; everything else runs on the
// game thread). The layer's lock is a recursive critical section.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGcBuildNumber = 36852;
inline constexpr uint32_t kGcDefaultPort = 6112;
inline constexpr uint32_t kGcAuthPreambleBytes = 16;
inline constexpr uint32_t kGcAuthRetries = 1;
inline constexpr uint32_t kGcGameRetries = 2;

// The payload of a connected socket (notification 5). Native pointers, so
// its size is sizeof, not a wire size.
struct GcConnectedPayload {
    ExeSocket *socket;
    GcConn *conn;
    ExeNetAddr address;
    uint32_t kind;
    uint32_t id;
    uint8_t seed[20];
};

// Connection callback types.
enum : uint32_t {
    kGcConnFailed = 0,
    kGcConnUp = 1,
    kGcConnClosed = 2,
    kGcConnGone = 3,
    kGcConnData = 4,
};
// (type, socket, size, data, &session) -> for types 1 and 4, 0 disconnects.
using GcConnCallback = int (*)(uint32_t type, ExeSocket *socket, uint32_t size, const void *data, void **session);

// The 16 bytes every auth socket sends first.
void GcAuthPreamble(uint8_t out[kGcAuthPreambleBytes]);

void GcConnInit(uint32_t port);
void GcConnShutdown();
void GcConnWaitAll();
int GcConnSetAuthServer(uint32_t slot, const ExeNetAddr *preferred);
void GcConnOpen(uint32_t kind, const ExeNetAddr *address, const void *preamble, uint32_t preambleBytes);
void GcConnCloseKind(uint32_t kind);
int32_t GcConnAuthStatus();
void GcConnRelease(GcConn *conn);
// The dispatcher took conn's connected event: conn is no longer the auth
// connection being made.
void GcConnTake(GcConn *conn);
// Releases the dispatcher's references of connected events that were
// posted but will never be dispatched (the dispatcher has ended).
void GcConnReleaseUndispatched();
// Live connection objects and look-ups.
uint32_t GcConnLiveCount();
#if VD_TEST_BUILD
// Forgets every address, the fixed mark and the preferred address.
void GcConnResetForTest();
#endif

void GcSrvInit();
void GcSrvDisconnectAll();
void GcSrvShutdown();
// Replaces the game server's connection callback (null: the game
// connection's own, GcGameOnConn). Tests of the connection layer use it.
void GcSrvSetGameCallback(GcConnCallback callback);

// ---------------------------------------------------------------------------
// The game-server connection.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGcGameProtocol = 0;
inline constexpr float kGcGameCloseSeconds = 4.0f;
const MsgLayout *GcGameSendTable(uint32_t *count);
const MsgLayout *GcGameRecvTable(uint32_t *count);
void GcGameInit();
void GcGameShutdown();
// REQUIRES: no game connection pending.
void GcGameOpen(uint32_t serial, const ExeNetAddr *address, uint32_t preambleBytes, const void *preamble);
uint32_t GcGameConnPending();
int GcGameOnConn(uint32_t type, ExeSocket *socket, uint32_t size, const void *data, void **session);
#if VD_TEST_BUILD
void GcGameResetForTest();
#endif
// The 64 bytes the game connection starts with: {0, 5, u16 12, build,
// 1, a, b, c, login key, instance record, d, e}.
inline constexpr uint32_t kGcOpeningBytes = 64;
void GcGameOpeningRecord(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint8_t out[kGcOpeningBytes]);

// ---------------------------------------------------------------------------
// The auth session.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGcAuthProtocol = 3;
inline constexpr uint32_t kGcServerFileId = 10;
inline constexpr uint32_t kGcMachineFileId = 2;
inline constexpr uint8_t kGcMachineStream = 1;
inline constexpr uint8_t kGcAddressStream = 2;
inline constexpr uint32_t kGcAddressMaxAge = 43200;  // seconds
inline constexpr uint32_t kGcServerFileMax = 32768;
// A transfer that collects more than this is dropped before its end.
inline constexpr uint32_t kGcServerFileCollectMax = 8 + 65536;
inline constexpr float kGcKeepAliveSeconds = 120.0f;

// The message tables (52 send, 33 receive layouts).
const MsgLayout *GcAuthSendTable(uint32_t *count);
const MsgLayout *GcAuthRecvTable(uint32_t *count);

void GcAuthInit();
void GcAuthShutdown();
int GcAuthOnConn(uint32_t type, ExeSocket *socket, uint32_t size, const void *data, void **session);
// REQUIRES: a current session.
int GcAuthSend(const uintptr_t *values, uint32_t count);
int32_t GcAuthConnStatus(uint32_t *connectionId);
void GcAuthReconnect(uint32_t slot);
const ExeNetAddr *GcAuthPreferredAddress();
const uint8_t *GcMachineRecord();
// Clears the logged-in flag of the current session (the client's log-out).
void GcAuthClearLoggedIn();
#if VD_TEST_BUILD
// Forgets the run's machine record, preferred address and language.
void GcAuthResetForTest();
#endif

// Senders.
void GcAuthSendLogout(uint32_t value);
void GcAuthSendPlayerStatus(uint32_t status);
void GcAuthSendFilterText(const char16_t *text);
// Code 25 (password change) or 5 (account name change, with the new name,
// sent empty when it equals the old one): a proof over the session's
// challenge with a random from the pool. REQUIRES: a current session.
void GcAuthSendProof(uint32_t code, uint32_t serial, const uint8_t oldHash[20], const uint8_t newHash[20],
                     const char16_t *oldName = nullptr, const char16_t *newName = nullptr);
// Code 33 {serial, size}, then code-32 pieces of at most 512 bytes (one
// empty piece for size 0).
void GcAuthSendPrefs(uint32_t serial, uint32_t size, const void *data);
// The card text's tail that code 54 carries, never read at an odd byte
// offset: the last length / 2 + 1 characters for an even length, the last
// (length + 1) / 2 for an odd one.
const char16_t *GcAuthCardTail(const char16_t *cardText);

// ---------------------------------------------------------------------------
// Requests.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kGcReqFlag = 0x80000000u,
    kGcReqGameFlag = 0x40000000u,
    kGcReqResetGame = 0x20000000u,  // cancel masks only
    kGcReqPostState = 0x10000000u,
};
enum : uint32_t {
    kGcReqNew = 0,
    kGcReqComplete = 1,
    kGcReqWaitConn = 2,
    kGcReqWaitReply = 3,
};

// Request kind numbers (the low 16 bits of the kind word).
inline constexpr uint32_t kGcKindAccountCreate = 0x0;
inline constexpr uint32_t kGcKindLogin = 0x1;
inline constexpr uint32_t kGcKindEmailChange = 0x2;
inline constexpr uint32_t kGcKindValidationMail = 0x3;
inline constexpr uint32_t kGcKindAccountName = 0x4;
inline constexpr uint32_t kGcKindPasswordChange = 0x5;
inline constexpr uint32_t kGcKindPrefsUpload = 0x7;
inline constexpr uint32_t kGcKindAccountDetailsSet = 0x9;
inline constexpr uint32_t kGcKindAccountDetailsGet = 0xa;
inline constexpr uint32_t kGcKindCharacterDelete = 0xc;
inline constexpr uint32_t kGcKindDistricts = 0xe;
inline constexpr uint32_t kGcKindGameServer = 0xf;
inline constexpr uint32_t kGcKindGameConnect = 0x10;
inline constexpr uint32_t kGcKindCharacterPlay = 0x11;
inline constexpr uint32_t kGcKindCharacterCreate = 0x12;
inline constexpr uint32_t kGcKindCharacterRename = 0x13;
inline constexpr uint32_t kGcKindFriend = 0x16;
inline constexpr uint32_t kGcKindStoreStart = 0x1c;
inline constexpr uint32_t kGcKindCatalog = 0x1d;
inline constexpr uint32_t kGcKindStoreBilling = 0x1e;
inline constexpr uint32_t kGcKindStoreLogin = 0x1f;
inline constexpr uint32_t kGcKindStoreOrder = 0x20;
inline constexpr uint32_t kGcKindStorePhonePay = 0x21;
inline constexpr uint32_t kGcKindStorePhoneOptions = 0x22;
inline constexpr uint32_t kGcKindStoreCart = 0x23;
inline constexpr uint32_t kGcKindStoreClose = 0x24;
inline constexpr uint32_t kGcKindCharSlots = 0x25;
inline constexpr uint32_t kGcKindAccountCode = 0x26;

// The account record of a login reply (auth code 17).
struct GcLoginReply {
    int32_t region;
    uint32_t accountType;
    uint32_t masks[4];  // mask {low, high}, second mask {low, high}
    uint8_t loginKey[16];
    uint8_t instance[16];
    uint32_t accountValue;
    uint32_t idCount;  // pairs of {u16 id, u16 count}
    const uint8_t *ids;
    uint8_t flag;
    uint32_t counter;
};

// The queue link, in a plain base so that the intrusive list can find it.
struct GcRequestNode {
    CListLink link;
};

class CGcRequest : public GcRequestNode {
public:
    CGcRequest(uint32_t kind, uint32_t serverKind);
    virtual ~CGcRequest();
    CGcRequest(const CGcRequest &) = delete;
    CGcRequest &operator=(const CGcRequest &) = delete;

    // Whether the request may go on; the base asks for the auth server in
    // mode 1.
    virtual bool Start();
    virtual void Send() = 0;
    // Copies the result into the record, applies the effects, posts.
    virtual void Complete() = 0;
    virtual void OnStatus(const char16_t *text);
    virtual void OnAddress(const ExeNetAddr *address, int32_t region);

    // Data of replies that do not complete (the kinds that take them
    // override these; the base keeps nothing).
    virtual void OnLogin(const GcLoginReply &reply);
    virtual void OnLoginExtra(uint32_t a, uint32_t b);
    virtual void OnAccountState(uint32_t value);
    virtual void OnLoginInfo(uint32_t count, const uint32_t *words);
    virtual void OnCharacter(const uint8_t key[16], const char16_t *name, uint32_t size, const uint8_t *appearance,
                             uint32_t value);
    virtual void OnAccountDetails(const char16_t *const texts[7]);
    virtual void OnDistrictCounts(uint32_t count, const uint8_t *pairs);
    virtual void OnGameServer(uint32_t a, uint32_t b, const ExeNetAddr *address, uint32_t value);
    virtual void OnCatalog(uint32_t a, uint32_t b);
    // Returns the number of items kept after this one.
    virtual uint32_t OnCatalogItem(const void *record);
    virtual void OnStoreValue(uint32_t value);
    virtual void OnStoreOrder(const uint32_t words[8]);
    virtual void OnStorePhone(const void *record);
    virtual void OnStoreCart(uint32_t count, const uint32_t *ids, const uint32_t *quantities);
    virtual void OnCharSlots(uint32_t value);

    uint32_t KindNumber() const { return kind & 0xFFFF; }

    uint32_t kind;
    uint32_t serverKind;
    uint32_t state;
    uint32_t result;
    uint32_t connectionId;
    uint32_t serial;
};

void GcRequestStep(CGcRequest *request);
void GcRequestCancelMask(uint32_t mask);
CGcRequest *GcRequestFind(uint32_t serial);
// Destroys every queued request without posting.
void GcRequestDestroyAll();
void GcPostSessionState();
// Posts a notification into the captured context.
void GcPost(uint32_t code, const void *data, uint32_t size);
#if VD_TEST_BUILD
void GcRequestResetForTest(uint32_t lastSerial);
#endif


// Reply operations of the auth handlers.
uint32_t GcReplyResult(uint32_t serial, uint32_t result);
void GcReplyText(uint32_t serial, const char16_t *text);
void GcReplyAddress(uint32_t serial, int32_t region, const ExeNetAddr *address, uint32_t result);
void GcReplyLoginExtra(uint32_t serial, uint32_t a, uint32_t b, uint32_t result);
void GcReplyLogin(uint32_t serial, const GcLoginReply &reply);
void GcReplyAccountState(uint32_t serial, uint32_t value);
void GcReplyPrefs(uint32_t serial, uint32_t size, const void *data);
void GcReplyLoginInfo(uint32_t serial, uint32_t count, const uint32_t *words);
void GcReplyCharacter(uint32_t serial, const uint8_t key[16], const char16_t *name, uint32_t size,
                      const uint8_t *appearance, uint32_t value);
void GcReplyAccountDetails(uint32_t serial, const char16_t *const texts[7]);
void GcReplyDistrictCounts(uint32_t serial, uint32_t count, const uint8_t *pairs);
void GcReplyGameServer(uint32_t serial, uint32_t a, uint32_t b, const ExeNetAddr *address, uint32_t value);
void GcReplyCatalog(uint32_t serial, uint32_t a, uint32_t b);
void GcReplyCatalogItem(uint32_t serial, const void *record);
void GcReplyStoreValue(uint32_t serial, uint32_t value);
void GcReplyStoreOrder(uint32_t serial, const uint32_t words[8]);
void GcReplyStorePhone(uint32_t serial, const void *record);
void GcReplyStoreCart(uint32_t serial, uint32_t count, const uint32_t *ids, const uint32_t *quantities);
void GcReplyCharSlots(uint32_t serial, uint32_t value);
// Auth code 2 answers a kind no entry point creates.
void GcReplyUnused(uint32_t serial);

// Unsolicited messages.
void GcOnHello(uint32_t value);
void GcOnContent(uint32_t count, const uint8_t *pairs, const uint32_t mask[2], const uint32_t secondMask[2]);
void GcOnFriendPending(uint32_t serial, uint32_t value, const char16_t *name);
void GcOnFriendStatus(uint32_t value, uint32_t word, uint32_t byte1, uint32_t byte2, const char16_t *name);
void GcOnFriendStatus2(uint32_t value, uint32_t word, uint32_t byte1, uint32_t byte2, const char16_t *name);
void GcOnFriendRename(uint32_t value, const char16_t *name, const char16_t *otherName);
void GcOnWhisper(uint32_t value, const char16_t *name, const char16_t *text);
void GcOnServerText(uint32_t a, uint32_t b, const char16_t *text, const char16_t *secondText);
void GcStoredMessageAdd(uint32_t value, uint32_t packedDate, const uint8_t id[16], const char16_t *name,
                        const char16_t *secondName, const char16_t *text);
void GcOnStoredMessage(uint32_t value, uint32_t packedDate, const uint8_t id[16], const char16_t *name,
                       const char16_t *secondName, const char16_t *text);
void GcOnStoredMessagesEnd(uint32_t value);
const GcStoredMessage *GcStoredMessageFind(const uint32_t id[4]);
void GcOnServerFile();
void GcOnPing(uint32_t value);
void GcPingRecord(uint32_t value);
void GcPingClear();

// ---------------------------------------------------------------------------
// Session data (what the replies fill and the getters read).
// ---------------------------------------------------------------------------
struct GcAccountId {
    uint16_t id;
    uint16_t count;
};

struct GcSessionData {
    char16_t accountName[64];
    char16_t loginName[64];
    char16_t pendingCharacter[kGcNameChars];
    char16_t currentCharacter[kGcNameChars];
    // The character name the account was logged in under (the login
    // record's security name), kept while playing other characters.
    char16_t securityName[kGcNameChars];
    char16_t extraText[kGcNameChars];
    uint32_t noCharacterGiven;
    char16_t gameAccount[64];
    int32_t loginRegion;
    int32_t region;
    uint32_t accountType;
    uint32_t serverValue;  // mission message 0x19c
    float serverCpuLoad;   // the load the game server last reported, 0..1
    uint32_t accountCounter;
    uint32_t accountState;
    uint32_t loginMask[2];
    uint32_t loginSecondMask[2];
    uint32_t mask[2];
    uint32_t secondMask[2];
    uint8_t loginKey[16];
    uint32_t instance[4];
    GcAccountId *ids;  // sorted by id
    uint32_t idCount;
    GcCharacterEntry *characters;
    uint32_t characterCount;
    uint8_t prefs[2048];
    uint32_t prefSize;
    int32_t prefState;
    uint32_t latency;
    uint32_t passwordLength;  // of the password typed on the log-in screen
};
GcSessionData *GcData();
// The content update that a login completion and auth code 24 share: the
// masks as sent, the effective masks widened for the account type, the id
// list replaced and sorted.
void GcSetContent(uint32_t count, const uint8_t *pairs, const uint32_t mask[2], const uint32_t secondMask[2]);
const GcAccountId *GcAccountListFind(uint16_t id);
#if VD_TEST_BUILD
void GcSessionResetForTest();
#endif
// Character list: the first entry of that exact name, appended zeroed
// (with the name) when create is set and none matches.
GcCharacterEntry *GcCharacterFind(const char16_t *name, bool create);
void GcCharacterListClear();
// Current character := empty, instance record := 0.
void GcClearCurrentCharacter();
// The state a login (or account creation) starts from.
void GcResetLoginState();
// Drops the auth connection, so that the next login starts on a new one.
void GcAuthDrop();

// The layer's message-connection list (interval 0): every auth and game
// connection sends through it with a window of 12 flushes in 3000 ms.
void GcConnListCreate();
void GcConnListDestroy();
void GcConnAttach(MsgConn *conn);

// ---------------------------------------------------------------------------
// The portal login library binding. The library is compiled into the
// program as a stand-in with the library's entry points (nothing is
// written, loaded or run from outside); its answers arrive as notifications
// in later dispatches on the game context's thread.
// ---------------------------------------------------------------------------
struct GcPortalNotifyRecord {
    int16_t result;
    uint16_t detail[3];
    union {
        uint32_t value;     // code 1
        uint32_t token[4];  // code 2: the 16-byte game token
        struct {
            const char16_t *const *names;
            uint32_t count;
        } accounts;  // code 4
    };
};
static_assert(offsetof(GcPortalNotifyRecord, detail) == 2 && offsetof(GcPortalNotifyRecord, value) == 8 &&
              offsetof(GcPortalNotifyRecord, accounts.count) == 16);
struct GcPortalGameAccounts {
    const char16_t *const *names;
    uint32_t count;
};
using GcPortalNotifyProc = void (*)(uint32_t code, uint32_t reserved, const GcPortalNotifyRecord *record);

inline constexpr char16_t kGcProductTag[] = u"vd1";
inline constexpr uint16_t kGcPortalDefaultPort = 6600;

uint32_t GcPortalBind(const char16_t *host, uint32_t *error);
void GcPortalUnbind();
void GcPortalCleanup();
uint32_t GcPortalBound();
void GcPortalNotify(uint32_t code, uint32_t reserved, const GcPortalNotifyRecord *record);
// The bound entry points the session calls (each does nothing, returning
// a failure, while unbound).
void GcPortalRegister();
int32_t GcPortalCallLogin(const char16_t *account, const char16_t *password, uint32_t language);
int32_t GcPortalCallRequestToken(const char16_t *gameAccount);
void GcPortalCallCancel(uint32_t value);
// The portal language code of a language; null outside 0..10.
const char *GcPortalLanguageCode(uint32_t language);
// The name of an unexpected notification code.
const char *GcPortalNotifyName(uint32_t code);

// The stand-in's derivation (docs/NetSession.md), digests in the program's
// SHA-1 order: user id = the first 16 bytes of SHA-1 over the lower-cased
// account name's UTF-16LE units; game token = the first 16 bytes of SHA-1
// over the login hash (20 bytes) and the user id.
void GcPortalDerive(const char16_t *account, const char16_t *password, uint8_t userId[16], uint8_t token[16]);

#if VD_TEST_BUILD
// Test seams: hide an entry point from the next binding; queue a scripted
// notification; replace the game accounts the stand-in lists (a null
// list restores one account named as the account).
void GcPortalHideForTest(const char *name);
void GcPortalScriptForTest(uint32_t code, const GcPortalNotifyRecord &record);
void GcPortalSetAccountsForTest(const char16_t *const *names, uint32_t count, int16_t result);
void GcPortalResetForTest();
#endif

// The login the portal's token starts (the session's side).
void GcLoginRequestCreate(const uint8_t userId[16], const uint8_t token[16]);
// Posts a failed login record (GcNotify 14): result, the portal detail
// words and, when given, the account name.
void GcLoginPostFailure(uint32_t result, const uint16_t detail[4], const char16_t *accountName);
// The session's game account chosen on the portal (64 characters).
char16_t *GcGameAccountName();

// A pointer as one value of a message's argument list.
inline uintptr_t GcSendArg(const void *p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Copies a caller's text into a fixed field; no text is an empty field.
inline void GcCopyText(char16_t *out, const char16_t *text, uint32_t chars) {
    StrCopyW(out, text ? text : u"", chars);
}
