// The party client's queries: counts and entries of a party's lists, the
// flat member list and its look-ups, the state bits, the request lists,
// called targets and the battle list.
#include <algorithm>

#include "Client/Party/PyCliInt.h"

namespace {

// Requires an existing context, as the result of PyCliGetContext is dereferenced at once.
const PyCliPartyTable &PyTable() {
    return PyCliGetContext()->parties;
}

// Accepts a null list, so the result of PyListOf can be passed straight in: an unknown party and
// an index at or past the count both give null. The pointer leads into the list's own storage and
// is no copy.
template <typename T>
const T *PyEntryAt(const CArray<T> *list, uint32_t index) {
    return list && index < list->count ? &list->data[index] : nullptr;
}

// A party's list by the party id, null when the party is unknown.
template <typename T>
const CArray<T> *PyListOf(uint32_t partyId, CArray<T> PyCliParty::*list) {
    const PyCliParty *party = PyCliPartyFind(partyId);
    return party ? &(party->*list) : nullptr;
}

// An unknown party and a party whose list is empty both count 0, so the result can't tell them
// apart.
template <typename T>
uint32_t PyCountOf(uint32_t partyId, CArray<T> PyCliParty::*list) {
    const CArray<T> *l = PyListOf(partyId, list);
    return l ? l->count : 0;
}

// Looks a member up through one of the party's sorted index arrays, where each pair maps a key to
// a position in the flat member list. Callers choose the array and must pass a key of the same
// kind.
const PartyMember *PyFindMember(uint32_t partyId, uint32_t key, CArray<PartyIndexPair> PyCliParty::*index) {
    PyCliParty *party = PyCliPartyFind(partyId);
    if (!party)
        return nullptr;
    // The rebuild comes before the index is read, because the pairs hold positions into members
    // and both must describe the same state of the party.
    PyCliPartyRebuild(party);
    const CArray<PartyIndexPair> &pairs = party->*index;
    // The binary search relies on pairs in ascending key order and stops at the first key not
    // below the wanted one. With keys 10, 20, 40 and a wanted 30 it stops at 40, so the equality
    // test below is what rejects a missing key.
    const PartyIndexPair *at = std::lower_bound(pairs.begin(), pairs.end(), key,
                                                [](const PartyIndexPair &p, uint32_t k) { return p.key < k; });
    if (at == pairs.end() || at->key != key)
        return nullptr;
    return &party->members[at->position];
}

uint32_t PyStateBit(uint32_t bit) {
    return (PyTable().stateFlags & bit) ? 1 : 0;
}

// Ids are appended in list order; whatever the caller's array already holds is not cleared here.
void PyRequestIds(const CList<PyCliParty> &list, CArray<uint32_t> *ids) {
    for (PyCliParty *p = ListFirst(&list); p; p = ListNext(&list, p))
        ArrayPush(ids, p->id);
}

// Tournament battles show by the tournament's state; others always, but
// for the tournament-only types.
bool PyBattlePasses(const PyCliBattle &battle) {
    const uint32_t type = battle.battleType;
    // Without a tournament, types 6, 7 and 8 are hidden and 5 or 9 pass.
    if (battle.tournamentId == 0)
        return type < 6 || type > 8;
    uint32_t state = 0;
    // A tournament whose state can't be read hides its battles, whatever their type.
    if (!PyCliGetContext()->world->tournamentState(battle.tournamentId, &state))
        return false;
    // Type 6 and types 7 and 8 exclude each other: state 0 shows only type 6 of these, and a
    // nonzero state only 7 and 8. Other types pass in either state.
    if (type == 6)
        return state == 0;
    if (type == 7 || type == 8)
        return state != 0;
    return true;
}

// Single shared result of PyCliGetCalledTarget, overwritten by each successful call.
PyCliCalledTarget g_pyCalledTarget;

}  // namespace

uint32_t PyCliGetOwnPartyId() {
    const PyCliParty *own = PyTable().own;
    return own ? own->id : 0;
}

uint32_t PyCliPartyGetPlayerCount(uint32_t partyId) {
    return PyCountOf(partyId, &PyCliParty::players);
}
uint32_t PyCliPartyGetHeroCount(uint32_t partyId) {
    return PyCountOf(partyId, &PyCliParty::heroes);
}
uint32_t PyCliPartyGetHenchmanCount(uint32_t partyId) {
    return PyCountOf(partyId, &PyCliParty::henchmen);
}
uint32_t PyCliPartyGetMinionCount(uint32_t partyId) {
    return PyCountOf(partyId, &PyCliParty::minions);
}

const PartyPlayer *PyCliPartyGetPlayer(uint32_t partyId, uint32_t index) {
    return PyEntryAt(PyListOf(partyId, &PyCliParty::players), index);
}
const PartyHero *PyCliPartyGetHero(uint32_t partyId, uint32_t index) {
    return PyEntryAt(PyListOf(partyId, &PyCliParty::heroes), index);
}
const PartyHenchman *PyCliPartyGetHenchman(uint32_t partyId, uint32_t index) {
    return PyEntryAt(PyListOf(partyId, &PyCliParty::henchmen), index);
}
const uint32_t *PyCliPartyGetMinion(uint32_t partyId, uint32_t index) {
    return PyEntryAt(PyListOf(partyId, &PyCliParty::minions), index);
}

namespace {
// Turns a position, with ~0u for not found, into a 1 or 0 result. The optional output is 0 on a
// miss, which is also a valid position, so callers must go by the return value.
uint32_t PyFound(uint32_t at, uint32_t *out, uint32_t value) {
    if (out)
        *out = at == ~0u ? 0 : value;
    return at == ~0u ? 0 : 1;
}
}  // namespace

uint32_t PyCliPartyFindPlayer(uint32_t partyId, uint32_t playerNumber, uint32_t *position) {
    const PyCliParty *party = PyCliPartyFind(partyId);
    const uint32_t at = party ? PyCliPlayerPosition(party, playerNumber) : ~0u;
    return PyFound(at, position, at);
}

uint32_t PyCliPartyFindHero(uint32_t partyId, uint32_t agentId, uint32_t *position) {
    const PyCliParty *party = PyCliPartyFind(partyId);
    const uint32_t at = party ? PyCliHeroPosition(party, agentId) : ~0u;
    return PyFound(at, position, at);
}

// Unlike the player and hero look-ups, this hands out the henchman's owning player and not its
// position.
uint32_t PyCliPartyFindHenchman(uint32_t partyId, uint32_t agentId, uint32_t *owner) {
    const PyCliParty *party = PyCliPartyFind(partyId);
    const uint32_t at = party ? PyCliHenchmanPosition(party, agentId) : ~0u;
    // The argument is evaluated before PyFound runs, so the miss has to be tested here too;
    // otherwise henchmen would be indexed with ~0u, or through a null party.
    return PyFound(at, owner, at == ~0u ? 0 : party->henchmen[at].ownerPlayer);
}

// The index is checked against the count after the rebuild, so it refers to the current flat list.
const PartyMember *PyCliPartyGetMember(uint32_t partyId, uint32_t index) {
    PyCliParty *party = PyCliPartyFind(partyId);
    if (!party)
        return nullptr;
    PyCliPartyRebuild(party);
    return PyEntryAt(&party->members, index);
}

const PartyMember *PyCliPartyFindAgentMember(uint32_t partyId, uint32_t agentId) {
    return PyFindMember(partyId, agentId, &PyCliParty::agentIndex);
}

const PartyMember *PyCliPartyFindPlayerMember(uint32_t partyId, uint32_t playerNumber) {
    return PyFindMember(partyId, playerNumber, &PyCliParty::playerIndex);
}

uint32_t PyCliPartyGetValue(uint32_t partyId) {
    const PyCliParty *party = PyCliPartyFind(partyId);
    return party ? party->value : 0;
}

// Reads bit 1 of the player's flags: flags 2 gives 1, flags 1 gives 0. An unknown party reads as
// 1, the same as an unlisted player.
uint32_t PyCliPartyGetPlayerToggle(uint32_t partyId, uint32_t playerNumber) {
    const PyCliParty *party = PyCliPartyFind(partyId);
    if (!party)
        return 1;
    const uint32_t at = PyCliPlayerPosition(party, playerNumber);
    // An unlisted player reads as the toggle's default.
    return at == ~0u ? 1 : (party->players[at].flags >> 1) & 1;
}

// Counts back from the end of callOrder, whose values are positions in the own party's players.
// With three calls, i = 0 reads callOrder[2] and i = 2 reads callOrder[0]. The bound on i also
// keeps the unsigned subtraction from wrapping. Copy the result before calling again.
const PyCliCalledTarget *PyCliGetCalledTarget(uint32_t i) {
    const PyCliPartyTable &t = PyTable();
    if (!t.own || i >= t.callOrder.count)
        return nullptr;
    const PartyPlayer &player = t.own->players[t.callOrder[t.callOrder.count - 1 - i]];
    g_pyCalledTarget = {player.playerNumber, player.calledTarget};
    return &g_pyCalledTarget;
}

// Tests the leader bit, the same one that gates advertising and withdrawing a search listing.
uint32_t PyCliGetOwnPartyFlag() {
    return PyStateBit(kPyStateLeader);
}
uint32_t PyCliGetStateBit4() {
    return PyStateBit(kPyStateBit4);
}
uint32_t PyCliGetStateBit6() {
    return PyStateBit(kPyStateLaunched);
}
uint32_t PyCliGetStateBit8() {
    return PyStateBit(kPyStateBit8);
}

uint32_t PyCliIsPartyLocked() {
    return PyTable().lockCount ? 1 : 0;
}

uint32_t PyCliIsMatchActive() {
    return PyTable().matchMode ? 1 : 0;
}

// Mode 3 holds regardless of matchValue; in other modes its lowest bit decides, so 5 gives 1 and 4
// gives 0.
uint32_t PyCliTestMatchHold() {
    const PyCliPartyTable &t = PyTable();
    return t.matchMode == 3 ? 1 : t.matchValue & 1;
}

void PyCliGetIncomingRequests(CArray<uint32_t> *ids) {
    PyRequestIds(PyTable().incomingRequests, ids);
}

void PyCliGetOutgoingRequests(CArray<uint32_t> *ids) {
    PyRequestIds(PyTable().outgoingRequests, ids);
}

uint32_t PyCliIsPlayerInOutgoingRequest(uint32_t playerNumber) {
    const CList<PyCliParty> &list = PyTable().outgoingRequests;
    for (PyCliParty *p = ListFirst(&list); p; p = ListNext(&list, p))
        if (PyCliPlayerPosition(p, playerNumber) != ~0u)
            return 1;
    return 0;
}

// Applies no display filter, so it can return a battle that PyCliBattleNext skips, or null for an
// empty slot within the count.
const PyCliBattle *PyCliBattleGet(uint32_t index) {
    const CArray<PyCliBattle *> &battles = PyTable().battles;
    return index < battles.count ? battles[index] : nullptr;
}

// Start with a cursor of 0. Each hit leaves the cursor just past the returned battle, and the end
// leaves it at the count, so further calls keep returning null unless battles are added.
const PyCliBattle *PyCliBattleNext(uint32_t *cursor) {
    const CArray<PyCliBattle *> &battles = PyTable().battles;
    for (uint32_t i = *cursor; i < battles.count; ++i) {
        const PyCliBattle *battle = battles[i];
        if (battle && PyBattlePasses(*battle)) {
            *cursor = i + 1;
            return battle;
        }
    }
    *cursor = battles.count;
    return nullptr;
}

// Heroes are tried before henchmen. The untyped result doesn't say which list matched, so it
// serves as a presence test. The context is checked first, which lets this be called when there is
// none.
const void *PyCliPartyHasAgent(uint32_t partyId, uint32_t agentId) {
    const PyCliParty *party = PyCliFindContext() ? PyCliPartyFind(partyId) : nullptr;
    if (!party)
        return nullptr;
    uint32_t at = PyCliHeroPosition(party, agentId);
    if (at != ~0u)
        return &party->heroes[at];
    at = PyCliHenchmanPosition(party, agentId);
    return at != ~0u ? &party->henchmen[at] : nullptr;
}

const PartyPlayer *PyCliPartyHasPlayer(uint32_t partyId, uint32_t playerNumber) {
    const PyCliParty *party = PyCliFindContext() ? PyCliPartyFind(partyId) : nullptr;
    if (!party)
        return nullptr;
    const uint32_t at = PyCliPlayerPosition(party, playerNumber);
    return at != ~0u ? &party->players[at] : nullptr;
}
