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

#include <cstdint>

struct EvtContext;
struct ExeNetAddr;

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
    kGcNotifyAccountState = 15,   // u32 account state
    kGcNotifyContent = 26,        // none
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
    kGcNotifyPing = 162,          // none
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
