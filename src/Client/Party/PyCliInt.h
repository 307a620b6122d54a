// The party client's own records: its context in slot 19 of every
// CPropContext, the parties with their players, heroes, henchmen and
// minions, the state word, the battle list and the formation lists, and the
// operations the party messages run on them. Only the party client and its
// tests include this header.
//
// Operations named PyCli*Add / PyCliDescribe* take a message's fields as they
// arrive; where the message names a party or player that is not present they
// log one line at level 2, broadcast nothing and return 0 (1 when done).
//
// UI payloads are arrays of pointer-wide words in the order given (entry and
// text pointers fit), passed as the array's address; pointers in them are
// valid only during the broadcast.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Pool.h"
#include "Client/Party/PyCliApi.h"
#include "Net/Msg/MsgApi.h"

struct MsgRecord;  // Client/Msg/CharMsg.h

inline constexpr uint32_t kPyCliPropSlot = 19;

// Party ids and battle indexes come from 16-bit and 8-bit fields; the
// table never grows past what a field can name.
inline constexpr uint32_t kPyCliMaxPartyId = 0xffff;
inline constexpr uint32_t kPyCliHeroNameChars = 20;    // terminator included
inline constexpr uint32_t kPyCliBattleNameChars = 32;  // terminator included
inline constexpr uint32_t kPyCliFormationMax = 16;
inline constexpr uint32_t kPyCliNoTextId = 100298;     // result table: a code without a text of its own

// State bits (PyCliContext::parties.stateFlags).
inline constexpr uint32_t kPyStateLaunchRequest = 1u << 0;  // 159/160 outstanding
inline constexpr uint32_t kPyStateRequest170 = 1u << 1;
inline constexpr uint32_t kPyStateBattleRequest = 1u << 2;  // 171..174 outstanding
inline constexpr uint32_t kPyStateRequests = 7u;            // bits 0-2
inline constexpr uint32_t kPyStateNoticeFlag = 1u << 3;
inline constexpr uint32_t kPyStateBit4 = 1u << 4;
inline constexpr uint32_t kPyStateBit5 = 1u << 5;
inline constexpr uint32_t kPyStateLaunched = 1u << 6;
inline constexpr uint32_t kPyStateLeader = 1u << 7;
inline constexpr uint32_t kPyStateBit8 = 1u << 8;

// Result codes of the request gates.
inline constexpr uint32_t kPyResultBusy = 2;
inline constexpr uint32_t kPyResultNotNow = 42;
inline constexpr uint32_t kPyResultNotLeader = 55;
inline constexpr uint32_t kPyResultAllowed = 80;

namespace PartyClient {

struct Party {
    uint32_t id;
    CArray<PartyPlayer> players{4};
    CArray<PartyHero> heroes{4};
    CArray<PartyHenchman> henchmen{4};
    CArray<uint32_t> minions{4};
    CArray<PartyMember> members{8};     // flat list, rebuilt when dirty
    CArray<PartyIndexPair> agentIndex{8};   // sorted by agent id
    CArray<PartyIndexPair> playerIndex{8};  // sorted by player number
    uint32_t value = 0;
    uint32_t dirty = 0;
    CListLink link;  // in incomingRequests or outgoingRequests, at most one
};

}  // namespace PartyClient

using PyCliParty = PartyClient::Party;

struct PyCliFormationTriple {
    uint32_t a, b, c;
};

struct PyCliPartyTable {
    PyCliPartyTable();
    ~PyCliPartyTable();
    PyCliPartyTable(const PyCliPartyTable &) = delete;
    PyCliPartyTable &operator=(const PyCliPartyTable &) = delete;

    CArray<PyCliBattle *> battles{8};  // by battle index; null = empty slot
    uint32_t stateFlags = 0;
    uint32_t matchValue = 0;
    CList<PyCliParty> incomingRequests{offsetof(PyCliParty, link)};
    uint32_t incomingCount = 0;
    CList<PyCliParty> outgoingRequests{offsetof(PyCliParty, link)};
    uint32_t outgoingCount = 0;
    uint32_t lockCount = 0;
    CArray<PyCliParty *> table{8};  // by party id; null = unknown
    PyCliParty *pending = nullptr;  // between 0x1d4 and 0x1d5
    PyCliParty *own = nullptr;
    uint32_t matchMode = 0;
    TNodePool<PyCliParty> pool;    // "PartyClient::Party"
    CArray<uint32_t> callOrder{4};  // own-party player positions, oldest first
};

// Whether the party is on that request list (a linked party is on one of
// the two; the link alone does not say which).
inline bool PyCliInRequestList(const CList<PyCliParty> *list, const PyCliParty *party) {
    for (PyCliParty *p = ListFirst(list); p; p = ListNext(list, p))
        if (p == party)
            return true;
    return false;
}

// The party search list (its owner's records; the context holds it by
// pointer and calls its owner's hooks).
struct PyCliSearch;
struct PyCliContext;

// Everything the party client reaches outside its own records; tests put
// their own table in the context.
struct PyCliWorld {
    void (*postUi)(uint32_t code, const uintptr_t *words, uint32_t count);
    // A client record {code, fields} on the game connection.
    void (*send)(uint32_t size, const MsgRecord *record);
    // The avatar module's re-decision of the party flag of one character
    // avatar by agent id, or of all of them.
    void (*avatarPartyChanged)(uint32_t agentId);
    void (*avatarAllPartyChanged)();
    // The mission client's tournament record for an id: 1 and its state
    // value when there is one.
    uint32_t (*tournamentState)(uint32_t tournamentId, uint32_t *state);
    // The mission client rebuilds its tournament notice.
    void (*tournamentNoticeChanged)();
    // A chat line (CommCliPostText).
    void (*postText)(uint32_t channel, const char16_t *encoded);
    // The agent of a player number, 0 when none.
    uint32_t (*playerAgentId)(uint32_t playerNumber);
    // The mission client's current map (the result texts that carry the
    // map's numbers); null reads as no map.
    uint32_t (*mapId)();
};
const PyCliWorld &PyCliRealWorld();

// The search list's owner installs these (null: no search list).
struct PyCliSearchHooks {
    PyCliSearch *(*create)();
    void (*reset)(PyCliSearch *search);    // frees the entries, keeps its id and link sets
    void (*destroy)(PyCliSearch *search);
};
void PyCliSetSearchHooks(const PyCliSearchHooks *hooks);
// Frees the context's search entries through the hooks (nothing without).
void PyCliSearchResetEntries(PyCliContext *context);

// ---------------------------------------------------------------------------
// The context in slot 19
// ---------------------------------------------------------------------------
struct PyCliContext {
    PyCliContext();
    ~PyCliContext();
    PyCliContext(const PyCliContext &) = delete;
    PyCliContext &operator=(const PyCliContext &) = delete;

    const PyCliWorld *world;
    uint32_t listFlags = 0;  // bit 0: the formation lists are held
    PyCliPartyTable parties;
    CArray<uint32_t> formationValues{16};
    CArray<PyCliFormationTriple> formationTriples{16};
    PyCliSearch *search = nullptr;
};

// Made and freed with the property context (the module registration
// registers these for slot 19).
void *PyCliContextCreate();
void PyCliContextDestroy(void *context);
PyCliContext *PyCliGetContext();   // asserts that there is one
PyCliContext *PyCliFindContext();  // null when none

// Broadcasts a UI message whose payload is the given words.
void PyCliPost(uint32_t code, std::initializer_list<uintptr_t> words);
void PyCliPostNone(uint32_t code);

// ---------------------------------------------------------------------------
// Parties (PyCliParty*.cpp)
// ---------------------------------------------------------------------------
// The party of an id: 0 the own party, else the table entry; null when
// unknown or beyond the table.
PyCliParty *PyCliPartyFind(uint32_t partyId);
// Where an addition goes: the pending party when its id matches, else
// PyCliPartyFind.
PyCliParty *PyCliPartyForAddition(uint32_t partyId);
// 0 for the own party, else its id.
uint32_t PyCliPostedPartyId(const PyCliParty *party);
// A party from the pool, empty, not in the table; freed back (unlinked from
// any request list first).
PyCliParty *PyCliPartyNew(uint32_t id);
void PyCliPartyFree(PyCliParty *party);

// 0x1d4 / 0x1d5: the described-party batch.
uint32_t PyCliDescribeBegin(uint32_t partyId);
uint32_t PyCliDescribeEnd(uint32_t partyId);
// 0x1c1, 0x1c4, 0x1cd.
uint32_t PyCliHeroAdd(uint32_t partyId, uint32_t agentId, const char16_t *name, uint32_t value1, uint32_t value2);
uint32_t PyCliHenchmanAdd(uint32_t partyId, uint32_t ownerPlayer, uint32_t agentId, uint32_t value, uint32_t extra);
uint32_t PyCliPlayerAdd(uint32_t partyId, uint32_t playerNumber, uint32_t flags);
// Position of a player / hero / the first henchman with that agent in the
// party's lists; ~0u when absent.
uint32_t PyCliPlayerPosition(const PyCliParty *party, uint32_t playerNumber);
uint32_t PyCliHeroPosition(const PyCliParty *party, uint32_t agentId);
uint32_t PyCliHenchmanPosition(const PyCliParty *party, uint32_t agentId);
// Removal of a player keeps callOrder in step (positions after it move up).
void PyCliPlayerRemoveAt(PyCliParty *party, uint32_t position);
// Rebuilds members and both indexes when dirty.
void PyCliPartyRebuild(PyCliParty *party);

// The own party (0x1b4): 0 keeps the current one. Returns 0 (logged) when
// the id names no party.
uint32_t PyCliSetOwnParty(uint32_t partyId, uint32_t leader);
// Lock count: raise / lower with their broadcasts (lowering at 0 is
// logged and ignored).
void PyCliLockRaise();
void PyCliLockLower();
// 0x1db.
void PyCliSetMatchMode(uint32_t mode, uint32_t flag, const char16_t *text);
// Battles (0x1b5/0x1b7 store, 0x1b9 release one, 0x1b6/0x1bc release all).
void PyCliBattleStore(uint32_t index, uint32_t battleType, const char16_t *name, uint32_t value1, uint32_t value2,
                      uint32_t tournamentId);
void PyCliBattleRelease(uint32_t index);
void PyCliBattleReleaseAll();

// Result texts: the encoded text of a code (with its parameters), null when
// none; the text of a success sub-code 0..7.
const char16_t *PyCliResultText(uint32_t code);
const char16_t *PyCliResultSubText(uint32_t subCode);
// Prints the code's text to chat channel 10 when there is one, then
// broadcasts code {code, text}.
void PyCliPostResult(uint32_t uiMsg, uint32_t code);

// Frees every party, battle and the call order; the state word, lock
// count and match mode become 0.
void PyCliPartyTableClear(PyCliPartyTable *table);

// ---------------------------------------------------------------------------
// Client messages 159-185 (the message table): scalar fields are words
// (int8/int16 send their low bytes), strings are cut to their room less one
// character.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kPyCliMsgSendCount = 27;
const MsgLayout *PyCliMsgSendTable();
void PyCliMsgSendEmpty(uint32_t code);  // 159, 160, 161, 169, 170, 174, 178
void PyCliMsgSendWord(uint32_t code, uint32_t value);  // 162-167, 172, 175, 176, 179-182, 185
void PyCliMsgSend168(const char16_t *name);
void PyCliMsgSend171(uint32_t index, const char16_t *text);
void PyCliMsgSend173(uint32_t mapId, uint32_t value, uint32_t flag);
void PyCliMsgSend177(uint32_t value, const char16_t *text, uint32_t id);
void PyCliMsgSend183(const uint8_t block[16], uint32_t byte);
void PyCliMsgSend184(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);

#if VD_TEST_BUILD
// Replaces the context's world (null: the real one).
void PyCliSetWorldForTest(const PyCliWorld *world);
#endif
