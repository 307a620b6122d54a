// The game flow: travel requests to the auth server, the connect to the game
// server its answer names, map entry and map load, the ready message, the
// rejoin record, and the leave-game reset of every client-state module when
// the game connection ends. The front end's screen state machine drives it
// and follows it through the UI messages below. Included by MsnApi.h.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"

// ---------------------------------------------------------------------------
// Payloads of the UI messages (each lives for the post only)
// ---------------------------------------------------------------------------

struct MsCliCharCreateData {
    uint32_t block[4];  // the 16-byte block as four words
    const char16_t *name;
    uint32_t value;  // the int16
    uint32_t count;
    const uint8_t *bytes;
};
struct MsCliMapLoadPoint {
    float x;
    float y;
    uint32_t plane;
    uint32_t zero;
};
struct MsCliMapLoadBlock {
    const MsCliMapLoadPoint *start;
    float heading;  // radians
    uint32_t startValue;
    uint32_t requestFlag;  // 1: client message 151 followed (0x197); 0: 0x1a6
};
struct MsCliMapLoadMsg {
    const char16_t *fileName;  // the map file's pseudo name
    uint32_t mapId;
    uint32_t instanceType;
    float x;
    float y;
    float heading;
    uint32_t startValue;
    const MsCliMapLoadBlock *block;
};
struct MsCliLoadScreenMsg {
    uint32_t mapId;
    uint32_t sameMap;
    uint32_t loadScreenWord;  // 1 for travel and redirects, 0 for a rejoin
};
// result 17 also reports a redirect the client refused (a service kind it
// has no game server for).
struct MsCliReconnectMsg {
    uint32_t result;
    uint8_t address[24];
    uint32_t lastWord;  // the travel reply's target word; 0 after a connect
};
static_assert(sizeof(MsCliReconnectMsg) == 32);

// The result the client reports for a redirect it refuses.
inline constexpr uint32_t kMsCliResultNoService = 17;

// ---------------------------------------------------------------------------
// The front end's operations
// ---------------------------------------------------------------------------
// Registers (and removes) the handler of the auth-server layer's posted
// notifications 29, 30 and 31 in the current event context. Detach also
// runs the leave-game reset (only in game) and deletes the rejoin record.
void MsCliGameAttach();
void MsCliGameDetach();
// The leave-game reset's step of the character client, a floor above
// (installed from the client's cross-module floor at start-up; null:
// nothing to reset).
void MsCliFlowInstallResets(void (*charReset)());

// Travel requests; each replaces the pending one, which MsCliRepeatTravel
// issues again. The character key and name come from the context.
// Kind 1: the auth server picks the game server; flag goes to the connect.
void MsCliRequestEnter(uint32_t flag);
// Kind 2: a game server of the service kind, with a 16-byte block.
void MsCliRequestTravel(uint32_t serviceKind, const uint8_t block[16]);
// Kind 3: the game server of a map. district -3: the one the auth server
// last gave; target 0: none. A service kind whose low five bits exceed 16
// is logged and refused (UI_MSG_RECONNECT_SHOW with result 17).
//
// This is also the front end's play request (service kind, map, region,
// district, language): the auth server's travel record names the three
// words after the map region, b and value, so district carries the region
// (-3 keep, -2 the international districts), target the district number
// (0 any) and connectWord the district's language (-1 any), each on the wire
// in that place of auth message 41.
void MsCliRedirectMission(uint32_t serviceKind, uint32_t mapId, int32_t district, uint32_t target, int32_t connectWord);
void MsCliRepeatTravel();
// Cancels a pending travel request and a pending connect (once each).
void MsCliCancelTravel();
// Cancels a pending connect and closes the game connection; the
// connection layer's result (0 when there was none).
int MsCliLeaveGame();
// 1 while a travel request or a connect is pending.
uint32_t MsCliIsTravelBusy();
// 1 once server message 0x18b arrived (until the reset).
uint32_t MsCliGetGameFlag0();
// The service kind a map needs: 0..16, 17 when none fits.
// REQUIRES: mapId < 877.
uint32_t MsCliGetMapServiceKind(uint32_t mapId, uint32_t flag);
// The flag of a map's connect and of its service kind: 1 when the map's
// type is 2, 14 or 18 (its game server is kept in the rejoin record).
// REQUIRES: mapId < 877.
uint32_t MsCliGetMapConnectFlag(uint32_t mapId);
// The 24-byte address record of the game server of the last connect.
void MsCliGetGameServerAddress(uint8_t out[24]);

// ---------------------------------------------------------------------------
// The rejoin record (archive file 11): the game server of a map whose type
// is 2, 14 or 18, kept while the client plays there and for ten minutes
// after a lost connection, so that the client can return to it.
// ---------------------------------------------------------------------------
// With a valid record: the guild client is reset and the connect to the
// record's game server starts; 1. Else 0.
uint32_t MsCliRejoin();
// The record's address (24 zero bytes without a valid one); 1 when valid.
uint32_t MsCliGetRejoinAddress(uint8_t out[24]);
// 1 when a valid record holds this character key.
uint32_t MsCliRejoinMatches(const uint8_t key[16]);
void MsCliDeleteRejoin();

// Character creation: client message 145 {name (at most 19 characters),
// 8 bytes}.
void MsCliSendCharacterName(const char16_t *name, const uint8_t value[8]);
