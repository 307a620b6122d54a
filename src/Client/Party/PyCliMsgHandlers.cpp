// The party client's handlers of the party server messages but the search
// ones (PyCliSearch.cpp). The operations of PyCliInt.h run the additions,
// the described-party batch, the lock count, the match mode and the
// results with their own broadcasts; these handlers check what a message
// names and broadcast the rest. A message naming a party, player, hero or
// battle that is not present is logged and dropped without a broadcast.
#include "App/UiMsgApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Party/PyCliInt.h"
#include "Client/Party/PyCliMsg.h"

namespace {

// Server text (shared with the mission client's message of the same text).
// Texts of success sub-codes: entries 80..87 of the result table.
constexpr uint32_t kPyMsgSubCodes = 8;
// One past the last valid sub-code, 7, so a result without a sub-code cannot be mistaken for one
// that has it.
constexpr uint32_t kPyMsgBattleResultNoSub = 8;

// PyCliGetContext asserts that the slot holds a context, so the handlers may run only while one
// exists.
PyCliContext *PyMsgContext() {
    return PyCliGetContext();
}

// Returned by reference so that callers change the stored word itself; do not keep it beyond the
// context.
uint32_t &PyMsgState() {
    return PyMsgContext()->parties.stateFlags;
}

// Any nonzero value sets the bit, so a message field can be passed as it came. The bit may also be
// a mask: PyCliOnMsg1bc clears two flags in one call.
void PyMsgSetBit(uint32_t bit, uint32_t on) {
    if (on)
        PyMsgState() |= bit;
    else
        PyMsgState() &= ~bit;
}

// The posted words are integers, so a pointer travels as its address. Nothing is copied here, and
// what it points to has to stay valid while the receivers read it.
uintptr_t PyMsgWord(const void *pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

// The party a message names (0 the own party), null (logged with the
// handler's name) when it is not present.
PyCliParty *PyMsgParty(const char *handler, uint32_t partyId) {
    // Id 0 gives null as long as no own party is set. A party still being described is not found
    // here either; the additions reach it through PyCliPartyForAddition.
    PyCliParty *party = PyCliPartyFind(partyId);
    if (!party)
        LogRateLimited(2, __FILE__, __LINE__, "%s: party %u is not present, message dropped", handler, partyId);
    return party;
}

// The listed player a message names, null (logged) when the party or the
// player is not present.
PartyPlayer *PyMsgPlayer(const char *handler, uint32_t partyId, uint32_t playerNumber, PyCliParty **party) {
    *party = PyMsgParty(handler, partyId);
    // On failure the out value may be null or a real party, so callers test the returned player
    // and not the party.
    if (!*party)
        return nullptr;
    const uint32_t position = PyCliPlayerPosition(*party, playerNumber);
    if (position == ~0u) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: player %u is not in party %u, message dropped", handler,
                       playerNumber, partyId);
        return nullptr;
    }
    // This points into the players array, so use it before a player is added or removed: an erase
    // moves later entries down.
    return &(*party)->players[position];
}

// 0x1ce-0x1d1 and 0x1d3: one flag bit of a listed player, then the
// player's broadcast {postedPartyId, entry}.
void PyMsgPlayerFlag(const char *handler, uint32_t partyId, uint32_t playerNumber, uint32_t bit, uint32_t on,
                     uint32_t uiMsg) {
    PyCliParty *party;
    PartyPlayer *player = PyMsgPlayer(handler, partyId, playerNumber, &party);
    if (!player)
        return;
    // With flags 7, bit 4 and on 0 the result is 3. The party is not marked dirty because the
    // rebuilt member list takes only the player's number from the entry.
    if (on)
        player->flags |= bit;
    else
        player->flags &= ~bit;
    // Posted even when the bit already had that value.
    PyCliPost(uiMsg, {PyCliPostedPartyId(party), PyMsgWord(player)});
}

// Removes one entry and keeps the order of the rest. With 5 entries and position 1, three entries
// move from 2 to 1 and the count becomes 4. The position must be below the count, or the unsigned
// length of the move wraps around; callers pass a position they have just found.
template <typename T>
void PyMsgEraseAt(CArray<T> *array, uint32_t position) {
    ArrayMoveElements(array, position, position + 1, array->count - position - 1);
    ArrayTruncate(array, array->count - 1);
}

// Compares addresses, not ids, and walks the whole list when the party is absent.
bool PyMsgInList(const CList<PyCliParty> *list, const PyCliParty *party) {
    for (PyCliParty *p = ListFirst(list); p; p = ListNext(list, p))
        if (p == party)
            return true;
    return false;
}

// 0x1c6 and 0x1c7: a known party in no request list joins one.
void PyMsgRequestAdd(const char *handler, uint32_t partyId, bool incoming) {
    PyCliParty *party = PyMsgParty(handler, partyId);
    if (!party)
        return;
    PyCliPartyTable &parties = PyMsgContext()->parties;
    // Both lists are checked, not just the wanted one: PyUnlink stops at the first list that holds
    // the party, so a second membership would survive the party's release.
    if (PyMsgInList(&parties.incomingRequests, party) || PyMsgInList(&parties.outgoingRequests, party)) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: party %u is in a request list already, message dropped", handler,
                       partyId);
        return;
    }
    // The list and its count change together here, in PyMsgRequestRemove and in PyUnlink; a change
    // to one without the other leaves the count wrong.
    ListPushBack(incoming ? &parties.incomingRequests : &parties.outgoingRequests, party);
    ++(incoming ? parties.incomingCount : parties.outgoingCount);
    // Posted last, so a receiver that looks at the table sees the party already listed.
    PyCliPost(incoming ? UI_MSG_PARTY_INCOMING_ADDED : UI_MSG_PARTY_OUTGOING_ADDED, {PyCliPostedPartyId(party)});
}

// 0x1c8-0x1cb: a party in that request list leaves it, with the reason.
void PyMsgRequestRemove(const char *handler, uint32_t partyId, bool incoming, uint32_t reason) {
    PyCliParty *party = PyMsgParty(handler, partyId);
    if (!party)
        return;
    PyCliPartyTable &parties = PyMsgContext()->parties;
    CList<PyCliParty> *list = incoming ? &parties.incomingRequests : &parties.outgoingRequests;
    // A party in the other list counts as missing, so the count lowered below is the one of the
    // list that really held the party.
    if (!PyMsgInList(list, party)) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: party %u is not in that request list, message dropped", handler,
                       partyId);
        return;
    }
    ListUnlink(list, party);
    --(incoming ? parties.incomingCount : parties.outgoingCount);
    // Both directions share this message and the reason tells them apart: 1 and 3 come from the
    // outgoing list, 0 and 2 from the incoming one.
    PyCliPost(UI_MSG_PARTY_REQUEST_REMOVED, {PyCliPostedPartyId(party), reason});
}

void PyMsgBattlesChanged() {
    PyCliPost(UI_MSG_TOURNAMENTS_CHANGED, {});
}

// Ends the outstanding battle request. The bit is cleared before the post, so a receiver that
// checks the state no longer sees a request waiting. The text may be null, as PyCliOnMsg1e7 shows.
void PyMsgBattleResult(uint32_t code, uint32_t subCode, const char16_t *text) {
    PyMsgSetBit(kPyStateBattleRequest, 0);
    PyCliPost(UI_MSG_PARTY_BATTLE_RESULT, {code, subCode, PyMsgWord(text)});
}

// Accepts 0 to 7; 8 is logged and refused. What follows a refusal is the caller's choice: 1e7
// still posts a result, 1e8 drops the message.
bool PyMsgSubCode(const char *handler, uint32_t subCode) {
    if (subCode < kPyMsgSubCodes)
        return true;
    LogRateLimited(2, __FILE__, __LINE__, "%s: sub-code %u has no text", handler, subCode);
    return false;
}

}  // namespace

// PyCliSetOwnParty logs a missing party itself and returns 0, hence the silent return.
void PyCliOnMsg1b4(uint32_t partyId, uint32_t leader) {
    if (!PyCliSetOwnParty(partyId, leader))
        return;
    // Posts the id as received: PyCliPostedPartyId would turn it into 0, since the party is now
    // the own one.
    PyCliPost(UI_MSG_PARTY_OWN_SET, {partyId});
    if (leader)
        PyCliPostNone(UI_MSG_PARTY_LEADER_CHANGED);
    PyMsgContext()->world->avatarAllPartyChanged();
}

void PyCliOnMsg1b5(uint32_t index, uint32_t battleType, const char16_t *name, uint32_t value1, uint32_t value2,
                   uint32_t tournamentId) {
    PyCliBattleStore(index, battleType, name, value1, value2, tournamentId);
    // Type 6 battles are stored without telling the windows.
    if (battleType != 6)
        PyMsgBattlesChanged();
}

void PyCliOnMsg1b6() {
    PyCliBattleReleaseAll();
    PyMsgBattlesChanged();
}

// Stores exactly as 1b5 does but tells nobody, so a run of these followed by one 1b8 costs a
// single broadcast.
void PyCliOnMsg1b7(uint32_t index, uint32_t battleType, const char16_t *name, uint32_t value1, uint32_t value2,
                   uint32_t tournamentId) {
    PyCliBattleStore(index, battleType, name, value1, value2, tournamentId);
}

void PyCliOnMsg1b8() {
    PyMsgBattlesChanged();
}

void PyCliOnMsg1b9(uint32_t index) {
    // An empty slot inside the list passes this check: releasing it changes nothing, and the
    // broadcast still goes out. The count stays as it was, so the other battles keep their
    // indexes.
    if (index >= PyMsgContext()->parties.battles.count) {
        LogRateLimited(2, __FILE__, __LINE__, "PyCliOnMsg1b9: battle %u is beyond the list, message dropped", index);
        return;
    }
    PyCliBattleRelease(index);
    PyMsgBattlesChanged();
}

void PyCliOnMsg1ba(uint32_t code) {
    PyMsgSetBit(kPyStateLaunchRequest, 0);
    PyCliPostResult(UI_MSG_PARTY_LAUNCH_RESULT, code);
}

// Takes one hold on the party lock, which PyCliOnMsg1bc gives back. The lock is raised first, so
// its broadcast, if this is the first hold, comes before the launch one.
void PyCliOnMsg1bb() {
    PyCliLockRaise();
    PyMsgSetBit(kPyStateLaunched, 1);
    PyMsgSetBit(kPyStateLaunchRequest, 0);
    PyCliPost(UI_MSG_PARTY_LAUNCHED, {1});
}

void PyCliOnMsg1bc() {
    PyCliBattleReleaseAll();
    PyMsgBattlesChanged();
    PyMsgSetBit(kPyStateLaunchRequest | kPyStateLaunched, 0);
    PyCliPost(UI_MSG_PARTY_LAUNCHED, {0});
    // Lowered last, mirroring 1bb: receivers learn that the launch is over before the lock may
    // open. The lock stays closed if another holder, such as the match mode, remains.
    PyCliLockLower();
}

void PyCliOnMsg1bd(uint32_t number, uint32_t flag, const char16_t *text) {
    PyMsgSetBit(kPyStateNoticeFlag, flag);
    // The words run text, flag, number, the reverse of the record. PyCliSetMatchMode posts the
    // same message in the same order with number 0.
    PyCliPost(UI_MSG_PARTY_NOTICE, {PyMsgWord(text), flag, number});
}

void PyCliOnMsg1be(uint32_t code) {
    PyCliPostResult(UI_MSG_PARTY_REFUSED, code);
}

void PyCliOnMsg1bf(uint32_t value) {
    PyMsgContext()->parties.matchValue = value;
    // No window message is posted here; the change is passed on through the world's hook, which
    // does nothing until PyCliInstallQueries sets one.
    PyMsgContext()->world->tournamentNoticeChanged();
}

void PyCliOnMsg1c0(uint32_t value) {
    PyMsgSetBit(kPyStateBit4, value);
    // The state keeps only whether the value is nonzero, while the broadcast carries the value
    // itself.
    PyCliPost(UI_MSG_PARTY_STATE_BIT4, {value});
}

void PyCliOnMsg1c1(uint32_t partyId, uint32_t agentId, const char16_t *name, uint32_t value1, uint32_t value2) {
    // The party is not looked up here because PyCliHeroAdd also accepts the party being described,
    // which PyMsgParty would reject.
    PyCliHeroAdd(partyId, agentId, name, value1, value2);
}

void PyCliOnMsg1c2(uint32_t partyId, uint32_t agentId) {
    PyCliParty *party = PyMsgParty("PyCliOnMsg1c2", partyId);
    if (!party)
        return;
    const uint32_t position = PyCliHeroPosition(party, agentId);
    if (position == ~0u) {
        LogRateLimited(2, __FILE__, __LINE__, "PyCliOnMsg1c2: hero %u is not in party %u, message dropped", agentId,
                       partyId);
        return;
    }
    PyMsgEraseAt(&party->heroes, position);
    // Without this mark PyCliPartyRebuild would return early and the removed hero would stay in
    // the flat member list and its agent index.
    party->dirty = 1;
    PyCliPost(UI_MSG_PARTY_HERO_REMOVED, {PyCliPostedPartyId(party), agentId});
    PyMsgContext()->world->avatarPartyChanged(agentId);
}

void PyCliOnMsg1c3(uint32_t partyId) {
    PyCliParty *party = PyMsgParty("PyCliOnMsg1c3", partyId);
    if (!party)
        return;
    ArrayTruncate(&party->heroes, 0);
    party->dirty = 1;
    PyCliPost(UI_MSG_PARTY_HEROES_CLEARED, {PyCliPostedPartyId(party)});
    // The agent ids went with the list, so all avatars are refreshed instead of one by one.
    PyMsgContext()->world->avatarAllPartyChanged();
}

void PyCliOnMsg1c4(uint32_t partyId, uint32_t ownerPlayer, uint32_t agentId, uint32_t value, uint32_t extra) {
    PyCliHenchmanAdd(partyId, ownerPlayer, agentId, value, extra);
}

void PyCliOnMsg1c5(uint32_t partyId, uint32_t ownerPlayer, uint32_t agentId) {
    PyCliParty *party = PyMsgParty("PyCliOnMsg1c5", partyId);
    if (!party)
        return;
    // An absent henchman still marks the party and refreshes the agent: the
    // server may have sent it with value 0, which was never listed.
    const uint32_t position = PyCliHenchmanPosition(party, agentId);
    uint32_t removedValue = 0;
    if (position != ~0u) {
        // Read before the erase, which moves the next entry into this position.
        removedValue = party->henchmen[position].value;
        PyMsgEraseAt(&party->henchmen, position);
    }
    party->dirty = 1;
    if (position != ~0u && removedValue)
        PyCliPost(UI_MSG_PARTY_HENCHMAN_REMOVED, {PyCliPostedPartyId(party), agentId, ownerPlayer, removedValue});
    PyMsgContext()->world->avatarPartyChanged(agentId);
}

void PyCliOnMsg1c6(uint32_t partyId) {
    PyMsgRequestAdd("PyCliOnMsg1c6", partyId, false);
}

void PyCliOnMsg1c7(uint32_t partyId) {
    PyMsgRequestAdd("PyCliOnMsg1c7", partyId, true);
}

void PyCliOnMsg1c8(uint32_t partyId) {
    PyMsgRequestRemove("PyCliOnMsg1c8", partyId, false, 1);
}

void PyCliOnMsg1c9(uint32_t partyId) {
    PyMsgRequestRemove("PyCliOnMsg1c9", partyId, true, 0);
}

void PyCliOnMsg1ca(uint32_t partyId) {
    PyMsgRequestRemove("PyCliOnMsg1ca", partyId, true, 2);
}

void PyCliOnMsg1cb(uint32_t partyId) {
    PyMsgRequestRemove("PyCliOnMsg1cb", partyId, false, 3);
}

// Unlike 1b4, this broadcasts the change in both directions.
void PyCliOnMsg1cc(uint32_t leader) {
    PyMsgSetBit(kPyStateLeader, leader);
    PyCliPostNone(UI_MSG_PARTY_LEADER_CHANGED);
}

void PyCliOnMsg1cd(uint32_t partyId, uint32_t playerNumber, uint32_t flags) {
    PyCliPlayerAdd(partyId, playerNumber, flags);
}

// Value 4 is bit 2. PyCliPlayerAdd keeps only bits 0 and 1 of the flags it gets, so a new entry
// starts with this one clear until 1cf sets it.
void PyCliOnMsg1ce(uint32_t partyId, uint32_t playerNumber) {
    PyMsgPlayerFlag("PyCliOnMsg1ce", partyId, playerNumber, 4, 0, UI_MSG_PARTY_PLAYER_BIT2_CLEARED);
}

void PyCliOnMsg1cf(uint32_t partyId, uint32_t playerNumber) {
    PyMsgPlayerFlag("PyCliOnMsg1cf", partyId, playerNumber, 4, 1, UI_MSG_PARTY_PLAYER_BIT2_SET);
}

void PyCliOnMsg1d0(uint32_t partyId, uint32_t playerNumber) {
    PyMsgPlayerFlag("PyCliOnMsg1d0", partyId, playerNumber, 1, 1, UI_MSG_PARTY_PLAYER_BIT0_SET);
}

void PyCliOnMsg1d1(uint32_t partyId, uint32_t playerNumber) {
    PyMsgPlayerFlag("PyCliOnMsg1d1", partyId, playerNumber, 1, 0, UI_MSG_PARTY_PLAYER_BIT0_CLEARED);
}

void PyCliOnMsg1d2(uint32_t partyId, uint32_t playerNumber) {
    PyCliParty *party;
    if (!PyMsgPlayer("PyCliOnMsg1d2", partyId, playerNumber, &party))
        return;
    // PyMsgPlayer returned a pointer, but the removal needs the position, since the call order is
    // corrected by position.
    PyCliPlayerRemoveAt(party, PyCliPlayerPosition(party, playerNumber));
    party->dirty = 1;
    PyCliPost(UI_MSG_PARTY_PLAYER_REMOVED, {PyCliPostedPartyId(party), playerNumber});
    const PyCliWorld *world = PyMsgContext()->world;
    // The agent comes from the world by player number, as the party entry holds none and is gone
    // by now. 0 means the player has no agent to refresh.
    if (const uint32_t agentId = world->playerAgentId(playerNumber))
        world->avatarPartyChanged(agentId);
}

void PyCliOnMsg1d3(uint32_t partyId, uint32_t playerNumber, uint32_t value) {
    PyMsgPlayerFlag("PyCliOnMsg1d3", partyId, playerNumber, 2, value, UI_MSG_PARTY_PLAYER_TOGGLE);
}

// From here to the matching 1d5, additions naming this party go to a separate copy and post
// nothing.
void PyCliOnMsg1d4(uint32_t partyId) {
    PyCliDescribeBegin(partyId);
}

void PyCliOnMsg1d5(uint32_t partyId) {
    PyCliDescribeEnd(partyId);
}

void PyCliOnMsg1d6(const char16_t *text) {
    PyCliPost(UI_MSG_MISSION_SERVER_TEXT, {PyMsgWord(text)});
}

void PyCliOnMsg1d7() {
    PyMsgSetBit(kPyStateBit8, 1);
    PyCliPostNone(UI_MSG_PARTY_STATE_BIT8);
}

void PyCliOnMsg1d8(uint32_t code) {
    PyMsgSetBit(kPyStateRequest170, 0);
    PyCliPostResult(UI_MSG_PARTY_REQUEST_RESULT, code);
}

// The lists point into the received record, so both are copied into the context before a window
// hears of them.
void PyCliOnMsg1d9(const PyMsgFormation *lists) {
    PyCliContext *context = PyMsgContext();
    context->listFlags |= 1;
    ArrayResize(&context->formationValues, lists->valueCount, lists->valueCount);
    for (uint32_t i = 0; i < lists->valueCount; ++i)
        context->formationValues[i] = lists->values[i];
    const CharMsgGroupRows &rows = lists->triples;
    ArrayResize(&context->formationTriples, rows.count, rows.count);
    for (uint32_t i = 0; i < rows.count; ++i) {
        // Rows lie one after the other, rowWords words each: with 3 words a row, row 2 starts at
        // word 6.
        const uint32_t *row = rows.rows + i * rows.rowWords;
        context->formationTriples[i] = {row[0], row[1], row[2]};
    }
    // Only the address of the values array is posted, so the triples have to be filled before this
    // point too.
    PyCliPost(UI_MSG_PARTY_FORMATION_LISTS, {PyMsgWord(&context->formationValues)});
}

void PyCliOnMsg1da() {
    PyMsgSetBit(kPyStateBit5, 1);
    PyCliPostNone(UI_MSG_PARTY_STATE_BIT5);
}

void PyCliOnMsg1db(uint32_t mode, uint32_t flag, const char16_t *text) {
    PyCliSetMatchMode(mode, flag, text);
}

void PyCliOnMsg1dc(uint32_t partyId, uint32_t value) {
    PyCliParty *party = PyMsgParty("PyCliOnMsg1dc", partyId);
    if (!party)
        return;
    // The member list does not use this value, so the party is not marked dirty.
    party->value = value;
    PyCliPost(UI_MSG_PARTY_VALUE_CHANGED, {PyCliPostedPartyId(party), value});
}

void PyCliOnMsg1e5(uint32_t code) {
    PyMsgBattleResult(code, kPyMsgBattleResultNoSub, PyCliResultText(code));
}

void PyCliOnMsg1e6(const char16_t *text) {
    // The server's own text replaces the one from the result table, under a fixed code.
    PyMsgBattleResult(kPyResultAllowed, kPyMsgBattleResultNoSub, text);
}

void PyCliOnMsg1e7(uint32_t subCode) {
    // A sub-code without a text still answers the outstanding request.
    const char16_t *text = PyMsgSubCode("PyCliOnMsg1e7", subCode) ? PyCliResultSubText(subCode) : nullptr;
    PyMsgBattleResult(kPyResultAllowed, subCode, text);
}

void PyCliOnMsg1e8(uint32_t subCode) {
    // This notice answers no request, so an unknown sub-code can be dropped whole, and the battle
    // request bit is left alone.
    if (!PyMsgSubCode("PyCliOnMsg1e8", subCode))
        return;
    PyCliPost(UI_MSG_PARTY_SUCCESS_NOTICE, {subCode, PyMsgWord(PyCliResultSubText(subCode))});
}
