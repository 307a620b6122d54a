// The inside of the server client layer, shared by its files and its tests:
// the connection layer, the dispatcher of connection events, the auth
// session, the request queue and the session data.
#pragma once

#include <cstdint>

#include "Base/exe/ExeNet.h"
#include "Base/rtl/List.h"
#include "Net/gc/GcApi.h"

struct ExeSocket;
struct MsgConn;
struct GcConn;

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
// Forgets every address, the fixed mark and the preferred address.
void GcConnResetForTest();

void GcSrvInit();
void GcSrvDisconnectAll();
void GcSrvShutdown();
// The game server's connection callback until the game connection exists:
// it refuses every connection.
void GcSrvSetGameCallback(GcConnCallback callback);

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
struct MsgLayout;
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
// Forgets the run's machine record, preferred address and language.
void GcAuthResetForTest();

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

void GcRequestPump();
void GcRequestStep(CGcRequest *request);
void GcRequestCancelMask(uint32_t mask);
CGcRequest *GcRequestFind(uint32_t serial);
// Destroys every queued request without posting.
void GcRequestDestroyAll();
void GcPostSessionState();
// Posts a notification into the captured context.
void GcPost(uint32_t code, const void *data, uint32_t size);
void GcRequestResetForTest(uint32_t lastSerial);

// The hooks the game connection takes over: its status word (kind 0) and
// leaving it (a cancel mask with bit 29).
void GcSetGameHooks(int32_t (*status)(), void (*leave)());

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

// ---------------------------------------------------------------------------
// Session data (what the replies fill and the getters read).
// ---------------------------------------------------------------------------
struct GcAccountId {
    uint16_t id;
    uint16_t count;
};
struct GcSessionData {
    char16_t currentCharacter[kGcNameChars];
    uint32_t accountType;
    uint32_t accountState;
    uint32_t loginMask[2];
    uint32_t loginSecondMask[2];
    uint32_t mask[2];
    uint32_t secondMask[2];
    GcAccountId *ids;  // sorted by id
    uint32_t idCount;
    uint8_t prefs[2048];
    uint32_t prefSize;
    int32_t prefState;
};
GcSessionData *GcData();
// The content update that a login completion and auth code 24 share: the
// masks as sent, the effective masks widened for the account type, the id
// list replaced and sorted.
void GcSetContent(uint32_t count, const uint8_t *pairs, const uint32_t mask[2], const uint32_t secondMask[2]);
const GcAccountId *GcAccountListFind(uint16_t id);
void GcSessionResetForTest();

// The layer's message-connection list (interval 0): every auth and game
// connection sends through it with a window of 12 flushes in 3000 ms.
void GcConnListCreate();
void GcConnListDestroy();
void GcConnAttach(MsgConn *conn);
