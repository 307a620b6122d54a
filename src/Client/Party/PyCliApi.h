// The party client: the client's copy of the parties the server tells it
// about (the own party and those in join requests or lists), each with its
// players, heroes, henchmen and minions; the party state word; the battle
// list; the queries the game windows ask and the party actions they send.
//
// Party id 0 names the own party everywhere; an unknown party, or an id
// beyond the table, gives 0 or null.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"

struct PartyPlayer {
    uint32_t playerNumber;
    uint32_t calledTarget;  // agent id, 0 = none
    uint32_t flags;         // bit 1: the player's own toggle
};

struct PartyHero {
    uint32_t agentId;
    char16_t name[20];
    uint32_t value1;
    uint32_t value2;
};

struct PartyHenchman {
    uint32_t agentId;
    uint32_t ownerPlayer;
    uint32_t value;
    uint32_t reserved[2];  // always 0
    uint32_t extra;
};

// One entry of a party's flat member list: players with the henchmen they
// own after each, then heroes, then minions.
struct PartyMember {
    uint32_t position;  // its own index in the list
    uint32_t kind;      // 0 player, 1 agent
    uint32_t id;        // player number or agent id
};

struct PartyIndexPair {
    uint32_t key;
    uint32_t position;
};

struct PyCliBattle {
    uint32_t index;
    uint32_t battleType;  // 0..8
    char16_t name[32];
    uint32_t value1;
    uint32_t value2;
    uint32_t tournamentId;  // 0 = none
};

// A called target as PyCliGetCalledTarget gives it.
struct PyCliCalledTarget {
    uint32_t playerNumber;
    uint32_t target;
};

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
uint32_t PyCliGetOwnPartyId();
uint32_t PyCliPartyGetPlayerCount(uint32_t partyId);
uint32_t PyCliPartyGetHeroCount(uint32_t partyId);
uint32_t PyCliPartyGetHenchmanCount(uint32_t partyId);
uint32_t PyCliPartyGetMinionCount(uint32_t partyId);
const PartyPlayer *PyCliPartyGetPlayer(uint32_t partyId, uint32_t index);
const PartyHero *PyCliPartyGetHero(uint32_t partyId, uint32_t index);
const PartyHenchman *PyCliPartyGetHenchman(uint32_t partyId, uint32_t index);
const uint32_t *PyCliPartyGetMinion(uint32_t partyId, uint32_t index);
// 1 and the position (owner for a henchman) when found, else 0 and 0.
uint32_t PyCliPartyFindPlayer(uint32_t partyId, uint32_t playerNumber, uint32_t *position = nullptr);
uint32_t PyCliPartyFindHero(uint32_t partyId, uint32_t agentId, uint32_t *position = nullptr);
uint32_t PyCliPartyFindHenchman(uint32_t partyId, uint32_t agentId, uint32_t *owner = nullptr);
// The flat member list, rebuilt when a member list changed.
const PartyMember *PyCliPartyGetMember(uint32_t partyId, uint32_t index);
const PartyMember *PyCliPartyFindAgentMember(uint32_t partyId, uint32_t agentId);
const PartyMember *PyCliPartyFindPlayerMember(uint32_t partyId, uint32_t playerNumber);
uint32_t PyCliPartyGetValue(uint32_t partyId);
// Flag bit 1 of a listed player; 1 when the party is unknown.
uint32_t PyCliPartyGetPlayerToggle(uint32_t partyId, uint32_t playerNumber);
// i = 0 the newest standing call; null out of range.
const PyCliCalledTarget *PyCliGetCalledTarget(uint32_t i);
uint32_t PyCliGetOwnPartyFlag();
uint32_t PyCliGetStateBit4();
uint32_t PyCliGetStateBit6();
uint32_t PyCliGetStateBit8();
uint32_t PyCliIsPartyLocked();
uint32_t PyCliIsMatchActive();
uint32_t PyCliTestMatchHold();
void PyCliGetIncomingRequests(CArray<uint32_t> *ids);
void PyCliGetOutgoingRequests(CArray<uint32_t> *ids);
uint32_t PyCliIsPlayerInOutgoingRequest(uint32_t playerNumber);
const PyCliBattle *PyCliBattleGet(uint32_t index);
// The next present battle at or after *cursor that passes the battle
// filter; *cursor moves past it. Null at the end.
const PyCliBattle *PyCliBattleNext(uint32_t *cursor);
void PyCliRequestFormationLists();

// The own party's entry of a hero or henchman agent / of a player (party
// id 0 only), null when none.
const void *PyCliPartyHasAgent(uint32_t partyId, uint32_t agentId);
const PartyPlayer *PyCliPartyHasPlayer(uint32_t partyId, uint32_t playerNumber);

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------
void PyCliSendLaunch();
void PyCliSendLaunchCancel();
void PyCliSetStateBit4(uint32_t value);
void PyCliAcceptJoinRequest(uint32_t partyId);
void PyCliCancelJoinRequest(uint32_t partyId);
void PyCliDeclineJoinRequest(uint32_t partyId);
void PyCliInviteParty(uint32_t id);
void PyCliInvitePlayer(uint32_t playerNumber);
void PyCliInviteByName(const char16_t *name);
void PyCliLeaveParty();
void PyCliRequest170();
void PyCliBattleEnter(uint32_t battleIndex, const char16_t *text);
void PyCliBattleEnterByTournament(uint32_t tournamentId);
void PyCliRequestMission(uint32_t mapId, uint32_t value, uint32_t flag);
void PyCliRequestFlagOnly(uint32_t flag);
void PyCliRequest174();
void PyCliSend175(uint32_t id);
void PyCliSend176(uint32_t id);
void PyCliSendPlayerToggle(uint32_t value);
void PyCliTravelByBlob(const uint8_t block[16], uint32_t byte);
void PyCliTravel(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
void PyCliTravelSimple(uint32_t byte);

// ---------------------------------------------------------------------------
// Entry points of other client modules
// ---------------------------------------------------------------------------
// Character message 0x35: a player's called target.
void PyCliPartySetCalledTarget(uint32_t playerNumber, uint32_t target);
void PyCliOnCharMessage35(uint32_t number, uint32_t value);
void PyCliPartyAddMinion(uint32_t partyId, uint32_t agentId);
void PyCliPartyRemoveMinion(uint32_t partyId, uint32_t agentId);

// The avatar module's refresh of one character avatar's party flag by
// agent id, and of all of them (installed by the program at start-up).
void PyCliInstallAvatarHooks(void (*partyChanged)(uint32_t agentId), void (*allPartyChanged)());
// The queries of the modules above the party client (installed from the
// client's cross-module floor at start-up; null: none of each): a
// tournament's record (1 and its state value when there is one), the
// rebuild of the tournament notice, a player number's agent (0 for none)
// and the current map.
void PyCliInstallQueries(uint32_t (*tournamentState)(uint32_t tournamentId, uint32_t *state),
                         void (*tournamentNoticeChanged)(), uint32_t (*playerAgentId)(uint32_t playerNumber),
                         uint32_t (*mapId)());

// Frees and empties what the module keeps of the game that was left.
void PyCliReset();

// ---------------------------------------------------------------------------
// Registration and the party search list
// ---------------------------------------------------------------------------
// Registers the party client's slot (19) of every property context and its
// search list; call at start-up before the first context is made. Further
// calls do nothing.
void PyCliModuleRegister();
// Adds the party unit's send and receive tables to the game protocol (again
// after the protocol lost its tables, otherwise once).
void PyCliMsgRegisterChannel();

// Change masks of UI_MSG_PARTY_SEARCH_CHANGED (4 and 2 may combine).
inline constexpr uint32_t kPySearchChangedAll = 0;
inline constexpr uint32_t kPySearchChangedBytes = 1;
inline constexpr uint32_t kPySearchChangedValueB = 2;
inline constexpr uint32_t kPySearchChangedValueA = 4;

inline constexpr uint32_t kPySearchDescriptionChars = 32;  // terminator included
inline constexpr uint32_t kPySearchNameChars = 20;         // terminator included

// One listing as the server published it; the fields are stored and passed
// on as received.
struct PyCliSearchEntry {
    uint32_t id;
    uint32_t valueA;
    uint32_t valueB;
    uint32_t number;
    uint32_t byte1;
    uint32_t byte2;
    uint32_t byte3;
    char16_t description[kPySearchDescriptionChars];
    char16_t name[kPySearchNameChars];
    uint32_t byte4;
    uint32_t byte5;
    uint32_t byte6;
    uint32_t value;
};

// The listing of an id; null when the id is beyond the list or its slot is
// empty.
const PyCliSearchEntry *PyCliSearchGetEntry(uint32_t id);
// The next listing at or after *cursor, the cursor moved past it; null at
// the end. Empty slots are passed over.
const PyCliSearchEntry *PyCliSearchNext(uint32_t *cursor);
// The own listing's id, 0 when none.
uint32_t PyCliSearchGetOwnId();
// 1 when the listing is linked to the own one (incoming) or the own one to
// it (outgoing).
uint32_t PyCliSearchIsIncoming(uint32_t id);
uint32_t PyCliSearchIsOutgoing(uint32_t id);
// Leader only: publishes the own listing (177; an id no listing has goes
// as 0) or withdraws it (178).
void PyCliSearchAdvertise(uint32_t value, const char16_t *description, uint32_t id);
void PyCliSearchWithdraw();
// 179 and 180 only for a listing present; 181 only with an own listing.
void PyCliSearchSend179(uint32_t id);
void PyCliSearchSend180(uint32_t id);
void PyCliSearchSend181(uint32_t value);
