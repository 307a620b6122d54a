// The server client layer (Gc): its start and end, the connections to the
// auth and game servers, the auth protocol's session, the asynchronous
// requests and the notifications they post into the game's event context.
// The portal login library and the entry points that create requests come
// with the rest of the network client; until then the layer starts without
// a portal.
//
// Thread rules: the game's event context's thread only, except
// GcConnSetAuthAddress (start-up, before any context).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/exe/ExeNet.h"

template <typename T>
struct CArray;
struct EvtContext;
struct ExeNetAddr;
struct MsgConn;

// Starts the layer on the calling thread's event context, which receives
// every notification; port is the file cache client's port. 1 on success,
// 0 when the portal binding reports an error. REQUIRES: a current context.
uint32_t GcInit(uint32_t port);
// Ends the layer; safe when GcInit never ran.
void GcShutdown();
// The context GcInit kept; null before it and after GcShutdown.
EvtContext *GcGetContext();
// Whether the portal login library was bound at GcInit.
uint32_t GcPortalIsInitialized();

// ---------------------------------------------------------------------------
// Notifications: posted notifications (event type 35) of the captured
// context, selector 0 except for the connection events that carry a
// connection id. Every payload's first word is its result where it has one.
// ---------------------------------------------------------------------------
enum GcNotify : uint32_t {
    kGcNotifyUnreachable = 4,     // u32 server kind: no connection after the retries
    kGcNotifyConnected = 5,       // GcConnectedPayload (internal)
    kGcNotifyClosed = 6,          // selector: connection id
    kGcNotifyClosedFinal = 7,     // selector: connection id (the dispatcher's second step)
    kGcNotifyData = 8,            // selector: connection id; the received bytes
    kGcNotifyLookupDone = 9,      // none
    kGcNotifyHello = 10,          // u32 hello value
    kGcNotifyAccountCreated = 13, // GcAccountCreateRecord
    kGcNotifyLogin = 14,          // GcLoginRecord
    kGcNotifyAccountState = 15,   // u32 account state
    kGcNotifyEmailChange = 16,    // GcNameChangeRecord
    kGcNotifyValidationMail = 17, // u32 result
    kGcNotifyAccountName = 18,    // GcAccountNameRecord
    kGcNotifyPasswordChange = 19, // GcAccountNameRecord
    kGcNotifyPrefsUploaded = 21,  // u32 result
    kGcNotifyAccountDetailsSet = 23, // u32 result
    kGcNotifyAccountDetails = 24, // GcAccountDetailsRecord
    kGcNotifyContent = 26,        // none
    kGcNotifyDistricts = 27,      // GcDistrictRecord
    kGcNotifyGameServer = 29,     // GcGameServerRecord
    kGcNotifyGameConnect = 30,    // GcGameConnectRecord
    kGcNotifyGameClosed = 31,     // u32 game status: an established game connection closed
    kGcNotifyCharacterDelete = 33, // GcCharacterNameRecord
    kGcNotifyCharacterPlay = 35,  // GcCharacterPlayRecord
    kGcNotifyCharacterCreate = 36, // GcCharacterCreateRecord
    kGcNotifyCharacterRename = 37, // GcCharacterRenameRecord
    kGcNotifyFriendPending = 38,  // GcFriendRecord
    kGcNotifyFriendStatus = 40,   // GcFriendStatusRecord
    kGcNotifyFriendStatus2 = 41,  // GcFriendStatusRecord
    kGcNotifySessionState = 43,   // u32 session state
    kGcNotifyFriendRename = 44,   // GcFriendRenameRecord
    kGcNotifyWhisper = 45,        // GcWhisperRecord, cut after the text's NUL
    kGcNotifyServerText = 46,     // GcServerTextRecord
    kGcNotifyStoredMessage = 48,  // 16-byte message id
    kGcNotifyStoredMessages = 50, // u32 entry count
    kGcNotifyServerFile = 51,     // none
    kGcNotifyStore = 55,          // u32 result (start), {result, value} (log-in, billing)
    kGcNotifyCatalog = 56,        // GcCatalogRecord
    kGcNotifyStoreOrder = 59,     // GcStoreOrderRecord up to lineCount
    kGcNotifyStoreCart = 60,      // GcStoreOrderRecord
    kGcNotifyStoreClose = 62,     // u32 result
    kGcNotifyPing = 162,          // none
    kGcNotifyStorePhoneOptions = 190, // GcStorePhoneRecord
    kGcNotifyAccountCode = 191,   // u32 result
    kGcNotifyCharSlots = 193,     // {u32 result, u32 value}
    kGcNotifyStorePhonePay = 201, // GcStoreOrderRecord up to lineCount
    kGcNotifyCharacterRenamePaid = 203, // GcCharacterRenameRecord
    kGcNotifyPortalValue = 205,   // u32 value
};

inline constexpr uint32_t kGcNameChars = 20;
inline constexpr uint32_t kGcTextChars = 256;

struct GcFriendRecord {
    uint32_t result;
    uint32_t value;
    char16_t name[kGcNameChars];
    char16_t secondName[kGcNameChars];
};
struct GcFriendStatusRecord {
    char16_t name[kGcNameChars];
    uint32_t value;
    uint32_t byte1;
    uint32_t byte2;
    uint32_t word;
};
struct GcFriendRenameRecord {
    char16_t name[kGcNameChars];
    char16_t otherName[kGcNameChars];
    uint32_t value;
};
struct GcWhisperRecord {
    uint32_t value;
    char16_t name[kGcNameChars];
    char16_t text[kGcTextChars];
};
struct GcServerTextRecord {
    uint32_t a;
    uint32_t b;
    char16_t text[512];
    char16_t secondText[512];
};
// The login record (notification 14): the login's outcome and what the
// account record, the address and the info messages delivered.
struct GcLoginRecord {
    uint32_t result;
    char16_t accountName[64];
    char16_t character[kGcNameChars];
    char16_t extra[kGcNameChars];
    ExeNetAddr address;
    int32_t region;
    uint16_t portalDetail[4];  // failures of the portal step only
    uint32_t accountState;
    uint32_t accountType;
    uint32_t accountValue;
    uint8_t loginKey[16];
    uint8_t instance[16];
    uint32_t zero;
    uint64_t mask;
    uint64_t secondMask;
    uint8_t flag;
    uint8_t pad[3];
    uint32_t counter;
    uint32_t extraA;
    uint32_t extraB;
    uint32_t infoFlag;
    uint8_t info[12];
};
static_assert(offsetof(GcLoginRecord, address) == 212 && offsetof(GcLoginRecord, mask) == 296 &&
              offsetof(GcLoginRecord, counter) == 316 && sizeof(GcLoginRecord) == 344);

struct GcAccountCreateRecord {
    uint32_t result;
    uint32_t zero;
    uint64_t mask;
    uint64_t secondMask;
    char16_t accountName[64];
    ExeNetAddr address;
    uint32_t region;
    uint32_t zero2;
};
static_assert(offsetof(GcAccountCreateRecord, address) == 152 && sizeof(GcAccountCreateRecord) == 184);
struct GcNameChangeRecord {
    uint32_t result;
    char16_t name[64];
    char16_t newName[64];
};
struct GcAccountNameRecord {
    uint32_t result;
    char16_t name[64];
};
struct GcAccountDetailsRecord {
    uint32_t result;
    char16_t name[28];
    char16_t name2[28];
    char16_t text1[32];
    char16_t text2[32];
    char16_t text3[12];
    char16_t text4[28];
    char16_t text5[28];
};
static_assert(sizeof(GcAccountDetailsRecord) == 4 + 2 * 188);

struct GcCharacterNameRecord {
    uint32_t result;
    char16_t name[kGcNameChars];
};
struct GcCharacterPlayRecord {
    uint32_t result;
    char16_t name[kGcNameChars];
    uint8_t instance[16];
    ExeNetAddr address;
    int32_t region;
};
static_assert(sizeof(GcCharacterPlayRecord) == 88);
struct GcCharacterCreateRecord {
    uint32_t result;
    uint32_t appearanceSize;
    char16_t name[kGcNameChars];
    uint8_t appearance[64];
};
struct GcCharacterRenameRecord {
    uint32_t result;
    char16_t newName[kGcNameChars];
    char16_t oldName[kGcNameChars];
};
struct GcDistrictRecord {
    uint32_t result;
    uint32_t a;
    uint32_t b;
    uint32_t c;
    uint32_t total;
    uint32_t counts[11];
};
struct GcGameServerRecord {
    uint32_t result;
    uint32_t mode;
    uint32_t a;
    uint32_t b;
    int32_t region;
    uint32_t value;
    uint8_t instance[16];
    uint8_t key[16];
    ExeNetAddr address;
    uint32_t replyValue;
};
static_assert(offsetof(GcGameServerRecord, address) == 56 && sizeof(GcGameServerRecord) == 84);
struct GcGameConnectRecord {
    uint32_t result;
    uint32_t a;
    uint32_t b;
    ExeNetAddr address;
    uint32_t c;
    uint32_t d;
    uint32_t e;
};
static_assert(sizeof(GcGameConnectRecord) == 48);

inline constexpr uint32_t kGcCatalogMax = 128;
struct GcCatalogRecord {
    uint32_t result;
    uint32_t a;
    uint32_t b;
    uint32_t count;
    uint32_t ids[kGcCatalogMax];
    uint32_t groups[3][4][kGcCatalogMax];
    char16_t texts[kGcCatalogMax][16];
};
// The order, pay and cart results. The order and the phone payment post the
// first 36 bytes (up to lineCount), the cart price 42 words (up to value):
// the store reads them as {result, a word, currency, order number,
// subtotal, three extra amounts, total} and then the cart's payment
// methods. The store value reply is kept last; no store window reads it.
struct GcStoreOrderRecord {
    uint32_t result;
    uint32_t words[5];  // the order reply's m1, m3, m2 (0 for a cart), m4, m5
    float m6;           // stored negated
    uint32_t tail[2];   // m7, m8
    uint32_t lineCount; // the cart's fields from here
    uint32_t second[16];
    uint32_t first[16];
    uint32_t value;     // the store value reply
};
static_assert(offsetof(GcStoreOrderRecord, lineCount) == 36 && offsetof(GcStoreOrderRecord, value) == 42 * 4);
struct GcStorePhoneRecord {
    uint32_t result;
    uint32_t value;
    uint32_t value2;
    char16_t text1[4];
    char16_t text2[20];
    char16_t text3[16];
};

// A stored message of the session (624 bytes).
struct GcStoredMessage {
    uint32_t id[4];
    uint32_t value;
    char16_t sender[kGcNameChars];
    char16_t secondName[kGcNameChars];
    uint64_t time;  // FILETIME
    char16_t text[kGcTextChars];
};
static_assert(sizeof(GcStoredMessage) == 624);

// ---------------------------------------------------------------------------
// State getters.
// ---------------------------------------------------------------------------
// Server kinds: 0 the game server, 3 the auth server.
inline constexpr uint32_t kGcServerGame = 0;
inline constexpr uint32_t kGcServerAuth = 3;
// 0 connected (its id written), -1 being connected, else 26 (no address) or
// 58 (no connection to a known address); kind 0: the game status word.
int32_t GcServerStatus(uint32_t serverKind, uint32_t *connectionId);
// The auth server's status when not 0 (value -1); else the hello value and
// the hello state (-1 until the first hello, then 0).
int32_t GcGetHelloValue(uint32_t *value);
// -1 until the first server-delivered file transfer ended, then 0.
int32_t GcGetServerFileState();
// 1 and a copy when a stored message has the id. REQUIRES: out.
uint32_t GcGetStoredMessage(const uint32_t id[4], GcStoredMessage *out);
// The last ping and the average of the leading non-zero entries.
void GcGetPing(uint32_t *last, uint32_t *average);
// 1 when a current character is set and the auth session is logged in.
uint32_t GcSessionState();
// Cancels the queued requests of a kind number and pumps the queue.
void GcCancel(uint32_t kindNumber);
// Serves the request queue: the head request takes every step it can. Each
// request's entry point and each connection event pump it already; the
// front end pumps it once a frame as well while no game view runs.
void GcRequestPump();
// The game-server connection every game module sends on (MsgConnSend drops
// messages until its key exchange ended); null when none.
MsgConn *GcGetGameConn();
// 0 while the game connection is being made or up; else why it ended: 5
// the connect failed, 7 it was lost, 1 the client gave it up, or the
// server's reason.
int32_t GcGameStatus();
// The frames drawn over the graphics core's counting window, which the
// answer to the server's frame-time question is made of. The program
// registers it at start-up; without one (or with no frames counted) the
// answer is 40 ms.
using GcFrameCountProc = uint32_t (*)();
void GcSetFrameCounter(GcFrameCountProc proc);
// The game module told of the game connection (the agents, which send on
// it): called with the connection when its key exchange has ended and with
// null when it closes. The program registers it at start-up. Returns the
// listener it replaces.
using GcGameConnListener = void (*)(MsgConn *conn);
GcGameConnListener GcSetGameConnListener(GcGameConnListener listener);
// Gives the game connection up: the leave message once, then the socket
// closes within 4 seconds. 0 when there was no connection.
int GcGameLeave();
// Runs the layer's message-connection list when its next check is due.
void GcConnListService();

// The "authsrv" option: a dotted IPv4 address with an optional ":port"
// (default 6112) becomes the only auth-server address; other text leaves
// the look-up in force (and is logged).
void GcConnSetAuthAddress(const char16_t *text);

// The language last told to the auth server; a change is sent at once when
// a session is current.
void GcAuthSetLanguage(uint32_t language);
uint32_t GcAuthGetLanguage();
uint32_t GcAuthIsLoggedIn();

// ---------------------------------------------------------------------------
// Session entry points: log-in, log-out, account.
// ---------------------------------------------------------------------------
// Logs in through the portal; the outcome is notification 14 (and 43). A
// null character logs in with the current one; a null account or password
// asks the portal for a token of the stored game account.
void GcPortalLogin(const char16_t *account, const char16_t *password, const char16_t *characterName,
                   const char16_t *extra);
void GcLogout();
// The length of the password typed on the log-in screen (the screen copies
// at most 100 characters of it into the login), kept for whoever asks.
void GcSetPasswordLength(uint32_t length);
uint32_t GcGetPasswordLength();
void GcAccountCreate(const char16_t *name, const char16_t *password);
void GcEmailChange(const char16_t *newName, const char16_t *password);
void GcValidationMail();
void GcAccountNameSubmit(const char16_t *name);
void GcPasswordChange(const char16_t *oldPassword, const char16_t *newPassword);
// Texts of 28, 28, 32, 32, 12, 28 and 28 characters.
void GcAccountDetailsSet(const char16_t *const texts[7]);
void GcAccountDetailsGet();
void GcAccountCodeSubmit(const char16_t *code);
// The auth connection's status, or the send's result when it is up.
int32_t GcSendLoginAnswer(uint32_t value);

inline constexpr uint32_t kGcPrefsMax = 2048;
// 0 while nothing is known of the server's copy; 1 when sent or already
// the server's. REQUIRES: size <= kGcPrefsMax.
uint32_t GcPrefsUpload(uint32_t size, const void *data);
// The account preference blob the server delivered (empty before one
// arrived). REQUIRES: out.
void GcPrefsGet(CArray<uint8_t> *out);

// The portal's game accounts, choosing one, the second authentication
// step: each returns the portal's result.
struct GcPortalGameAccounts;
uint32_t GcPortalAccountList(GcPortalGameAccounts *list);
uint32_t GcPortalChooseAccount(const char16_t *name);
uint32_t GcPortalSecondaryAuth(uint32_t a, const void *data);

// ---------------------------------------------------------------------------
// Session entry points: characters, game servers, friends, store, getters.
// ---------------------------------------------------------------------------
// Sends the player status (auth code 14) when the auth connection is up;
// else its status.
int32_t GcSetPlayerStatus(uint32_t status);

inline constexpr int32_t kGcRegionCurrent = -3;
inline constexpr uint32_t kGcCharacterDeleted = 3600;
// A character of the session's list: status is the deleted marker, the
// appearance bytes the character's summary, value its play status (0 may
// play; 107 asks for a new name first; any other is a result code).
struct GcCharacterEntry {
    uint32_t status;  // 0 listed or created; 3600 deleted
    uint32_t appearanceSize;
    uint8_t key[16];
    char16_t name[kGcNameChars];
    uint8_t appearance[64];
    uint32_t value;
};
static_assert(sizeof(GcCharacterEntry) == 132);
// 1 and a copy when index < count, else 0 and out zeroed.
uint32_t GcCharacterGet(uint32_t index, GcCharacterEntry *out);
// out zeroed, then the entry of that name (null: the current character).
void GcCharacterGetByName(const char16_t *name, GcCharacterEntry *out);
void GcCharacterDelete(const char16_t *name);
void GcCharacterPlay(const char16_t *name);
// REQUIRES: size <= 64.
void GcCharacterCreate(const char16_t *name, const uint8_t key[16], uint32_t size, const void *appearance);
void GcCharacterRename(const char16_t *oldName, const char16_t *newName);
void GcCharacterRenamePaid(const char16_t *oldName, const char16_t *newName);
uint32_t GcGetCounter();
void GcIncCounter();

void GcDistrictCountsRequest(uint32_t a, uint32_t b, uint32_t c);
// region kGcRegionCurrent: the current region.
void GcGameServerRequest(uint32_t mode, uint32_t a, uint32_t b, int32_t region, const char16_t *characterName,
                         const void *instance, const void *key, uint32_t value);
void GcGameServerRequestDefault();
void GcGameConnect(uint32_t a, uint32_t b, const ExeNetAddr *address, uint32_t c, uint32_t d, uint32_t e);
// The game flow's names of the three: the travel request (notification 29
// answers; district kGcRegionCurrent the one last received), the enter
// request (service kind 11, map 0, the current district, zero blocks) and
// the connect to a game server (notification 30 answers).
inline void GcRequestTravel(uint32_t serviceKind, uint32_t mapId, uint32_t target, int32_t district,
                            const char16_t *characterName, const uint8_t characterKey[16], const uint8_t block[16],
                            uint32_t connectWord) {
    GcGameServerRequest(serviceKind, mapId, target, district, characterName, characterKey, block, connectWord);
}
inline void GcRequestEnter() {
    GcGameServerRequestDefault();
}
inline void GcRequestGameConnect(uint32_t serviceKind, uint32_t mapId, const ExeNetAddr *address, uint32_t wordA,
                                 uint32_t travelStamp, uint32_t wordB) {
    GcGameConnect(serviceKind, mapId, address, wordA, travelStamp, wordB);
}

void GcFriendAdd(const char16_t *name, uint32_t value);
void GcFriendAddPair(const char16_t *name, const char16_t *otherName, uint32_t value);
int32_t GcSendFilterText(const char16_t *text);
// Languages 0..10; the kept one also chooses the portal's language code.
void GcSetLanguage(uint32_t language);

int32_t GcGetLoginRegion();
// The running build's number, as the servers are told it.
uint32_t GcGetBuildNumber();
int32_t GcGetRegion();
void GcSetRegion(int32_t region);
uint32_t GcGetAccountType();
// The value of the game server's mission message 0x19c, kept for whoever
// asks (0 until the first).
void GcSetServerValue(uint32_t value);
uint32_t GcGetServerValue();
// The game server's processor load as a fraction (0..1) as it last
// reported it; 0 until then. A value outside 0..1 is clamped.
void GcSetServerCpuLoad(float load);
float GcGetServerCpuLoad();
uint64_t GcGetAccountContentBits(uint32_t effective);
uint64_t GcGetAccountContentBitsAlt(uint32_t effective);
uint32_t GcAccountListGetCount(uint16_t id);
int32_t GcAuthStatus();
// REQUIRES: out.
void GcGetAccountName(char16_t *out, uint32_t chars);
// The character name the account is known by: the security name of the
// last successful login, empty before one. REQUIRES: out.
void GcGetSecurityName(char16_t *out, uint32_t chars);
// REQUIRES: out.
void GcGetMachineRecord(uint8_t out[16]);
void GcGetLatencyValue(uint32_t *out);
void GcSetLatencyValue(uint32_t value);

void GcStoreStart(uint32_t value);
void GcCatalogGet();
void GcCatalogGetAlt();
void GcStoreLogin(const char16_t *name, const char16_t *code);
// Texts of 64, 16, 256, 32, 28, 28, 32, 32, 28, 4, 32, 4, 28, 12, 20, 64
// characters.
void GcStoreBilling(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, const char16_t *const texts[16]);
// Texts of 64, 64, 28, 4, 4, 32 (card), 12, 8 (date), 32, 28, 64, 64, 10,
// 6 (card code) characters. REQUIRES: count <= 128.
void GcStoreOrder(uint32_t count, const uint32_t *ids, const uint32_t *quantities, const uint32_t numbers[5],
                  const char16_t *const texts[14]);
void GcStorePhonePay(uint32_t option, uint32_t flag, uint32_t value, const char16_t *code);
void GcStorePhoneOptions(uint32_t a, uint32_t b);
// REQUIRES: count <= 128.
void GcStoreCart(uint32_t count, const uint32_t *ids, const uint32_t *counts);
void GcStoreClose();
void GcCharSlotsRequest();
