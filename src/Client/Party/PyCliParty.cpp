// The party client's context in slot 19 and its parties: the pool, the
// table by id, the described-party batch, the member additions, the flat
// member list with its two sorted indexes, the own party, the lock count,
// the match mode, the battle list, minions and called targets.
#include <algorithm>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Party/PyCliInt.h"
#include "Engine/Frame/FrApi.h"

namespace {

// An empty message passes 0 instead of an address. Otherwise the words live in the caller's
// temporary list, so a receiver has to read them during the call and must not keep the pointer.
void PyRealPostUi(uint32_t code, const uintptr_t *words, uint32_t count) {
    FrSendUiMsg(code, count ? reinterpret_cast<uintptr_t>(words) : 0, nullptr);
}

// The avatars live a floor above: the program installs their refreshes at
// start-up (PyCliInstallAvatarHooks); until then there is nothing to refresh.
void PyNoAvatar(uint32_t) {}
void PyNoAvatars() {}

// The mission and character clients sit a floor above too: the client's
// cross-module floor installs their queries (PyCliInstallQueries); until
// then there is no tournament, no player's agent and no map.
uint32_t PyNoTournament(uint32_t, uint32_t *state) {
    *state = 0;
    // The state was written above even without a tournament, so a caller never reads an unset
    // value.
    return 0;
}
void PyNoTournamentNotice() {}
uint32_t PyNoPlayerAgent(uint32_t) {
    return 0;
}

PyCliWorld g_pyRealWorld = {
    .postUi = PyRealPostUi,
    .send = CharMsgSendRecord,
    .avatarPartyChanged = PyNoAvatar,
    .avatarAllPartyChanged = PyNoAvatars,
    .tournamentState = PyNoTournament,
    .tournamentNoticeChanged = PyNoTournamentNotice,
    .postText = CommCliPostText,
    .playerAgentId = PyNoPlayerAgent,
    .mapId = nullptr,
};

// Null until PyCliSetSearchHooks runs, so each use tests both the table and the entry it calls.
const PyCliSearchHooks *g_pySearchHooks = nullptr;

// The message handlers test for this same value, ~0u, when they ask for a position.
constexpr uint32_t kPyAbsent = ~0u;

// A linear search that returns the first match; a later duplicate is not seen.
template <typename T, typename Key>
uint32_t PyPositionOf(const CArray<T> &list, Key key) {
    for (uint32_t i = 0; i < list.count; ++i)
        if (key(list.data[i]))
            return i;
    return kPyAbsent;
}

template <typename T>
void PyEraseAt(CArray<T> *list, uint32_t position) {
    // Guards the unsigned subtraction below, which would wrap for a position at or past the count.
    // The order of the rest is kept, which the call order relies on, as its last entry is the
    // newest call.
    ASSERT(position < list->count);
    ArrayMoveElements(list, position, position + 1, list->count - position - 1);
    ArrayTruncate(list, list->count - 1);
}

const PyCliWorld *PyWorld() {
    return PyCliGetContext()->world;
}

// Takes a party out of whichever request list holds it, together with its count. A party in
// neither is left alone, so this can run for every party being released.
void PyUnlink(PyCliPartyTable *table, PyCliParty *party) {
    if (PyCliInRequestList(&table->incomingRequests, party)) {
        ListUnlink(&table->incomingRequests, party);
        --table->incomingCount;
    } else if (PyCliInRequestList(&table->outgoingRequests, party)) {
        ListUnlink(&table->outgoingRequests, party);
        --table->outgoingCount;
    }
}

// Returns 0 so that a caller can log and report failure in one return statement.
uint32_t PyDropped(const char *what, uint32_t partyId) {
    LogRateLimited(2, __FILE__, __LINE__, "PartyClient: %s names party %u, which is not present; dropped", what,
                   partyId);
    return 0;
}

}  // namespace

const PyCliWorld &PyCliRealWorld() {
    return g_pyRealWorld;
}

void PyCliInstallAvatarHooks(void (*partyChanged)(uint32_t agentId), void (*allPartyChanged)()) {
    // A null argument keeps the hook already installed, whereas PyCliInstallQueries puts the
    // default back for it.
    if (partyChanged)
        g_pyRealWorld.avatarPartyChanged = partyChanged;
    if (allPartyChanged)
        g_pyRealWorld.avatarAllPartyChanged = allPartyChanged;
}

void PyCliInstallQueries(uint32_t (*tournamentState)(uint32_t tournamentId, uint32_t *state),
                         void (*tournamentNoticeChanged)(), uint32_t (*playerAgentId)(uint32_t playerNumber),
                         uint32_t (*mapId)()) {
    g_pyRealWorld.tournamentState = tournamentState ? tournamentState : PyNoTournament;
    g_pyRealWorld.tournamentNoticeChanged = tournamentNoticeChanged ? tournamentNoticeChanged : PyNoTournamentNotice;
    g_pyRealWorld.playerAgentId = playerAgentId ? playerAgentId : PyNoPlayerAgent;
    // The one query without a default: null is stored as it is.
    g_pyRealWorld.mapId = mapId;
}

// Keeps the pointer, so the table has to outlive the contexts; PyCliModuleRegister passes a static
// one. It must be set before a context is made, because the constructor creates the search list
// only if the hook is there.
void PyCliSetSearchHooks(const PyCliSearchHooks *hooks) {
    g_pySearchHooks = hooks;
}

void PyCliSearchResetEntries(PyCliContext *context) {
    if (context->search && g_pySearchHooks && g_pySearchHooks->reset)
        g_pySearchHooks->reset(context->search);
}

PyCliPartyTable::PyCliPartyTable() = default;

// Parties are built in pool storage and battles with plain new, so neither would be destroyed
// properly by dropping the arrays that point to them.
PyCliPartyTable::~PyCliPartyTable() {
    PyCliPartyTableClear(this);
}

PyCliContext::PyCliContext() : world(&PyCliRealWorld()) {
    if (g_pySearchHooks && g_pySearchHooks->create)
        search = g_pySearchHooks->create();
}

PyCliContext::~PyCliContext() {
    // The destructor's body runs before its members are destroyed, so the search list goes while
    // the party table still exists.
    if (search && g_pySearchHooks && g_pySearchHooks->destroy)
        g_pySearchHooks->destroy(search);
    search = nullptr;
}

void *PyCliContextCreate() {
    return new PyCliContext;
}

void PyCliContextDestroy(void *context) {
    delete static_cast<PyCliContext *>(context);
}

PyCliContext *PyCliGetContext() {
    auto *context = static_cast<PyCliContext *>(PropGet(kPyCliPropSlot));
    ASSERTMSG(context, "party client used without its context");
    return context;
}

// Returns null where PyCliGetContext asserts, for entry points that may be called with no party
// client present.
PyCliContext *PyCliFindContext() {
    return static_cast<PyCliContext *>(PropGet(kPyCliPropSlot));
}

void PyCliPost(uint32_t code, std::initializer_list<uintptr_t> words) {
    PyWorld()->postUi(code, words.begin(), uint32_t(words.size()));
}

void PyCliPostNone(uint32_t code) {
    PyWorld()->postUi(code, nullptr, 0);
}

// ---------------------------------------------------------------------------
// Parties
// ---------------------------------------------------------------------------
PyCliParty *PyCliPartyFind(uint32_t partyId) {
    PyCliPartyTable &t = PyCliGetContext()->parties;
    if (partyId == 0)
        return t.own;
    // The table is indexed by party id and may have empty slots. With a count of 5, id 7 gives
    // null, and so does id 3 if its slot is empty.
    return partyId < t.table.count ? t.table[partyId] : nullptr;
}

PyCliParty *PyCliPartyForAddition(uint32_t partyId) {
    // The party being described goes first, so a new description of a listed party fills the fresh
    // copy and not the old entry with the same id.
    PyCliParty *pending = PyCliGetContext()->parties.pending;
    if (pending && pending->id == partyId)
        return pending;
    return PyCliPartyFind(partyId);
}

uint32_t PyCliPostedPartyId(const PyCliParty *party) {
    // The reverse of PyCliPartyFind's rule: the own party is posted as 0 and any other by its id,
    // so a receiver can look the party up again with the number it got.
    return party == PyCliGetContext()->parties.own ? 0 : party->id;
}

PyCliParty *PyCliPartyNew(uint32_t id) {
    PyCliPartyTable &t = PyCliGetContext()->parties;
    // Built in place in pool storage, so it has to be released by calling the destructor and then
    // the pool, never with delete. The party is not in the table yet; that is up to the caller.
    auto *party = new (t.pool.Alloc()) PyCliParty;
    party->id = id;
    ListLinkInit(&party->link);
    return party;
}

void PyCliPartyFree(PyCliParty *party) {
    PyCliPartyTable &t = PyCliGetContext()->parties;
    // Unlinked before the destructor runs, or a request list would keep a link into freed storage.
    // The table slot is not cleared here: the party passed must not be reachable through the table
    // or as the own party.
    PyUnlink(&t, party);
    party->~Party();
    t.pool.Free(party);
}

uint32_t PyCliDescribeBegin(uint32_t partyId) {
    PyCliPartyTable &t = PyCliGetContext()->parties;
    // One description at a time. A second start is dropped and the first stays open, so its
    // additions still find their party.
    if (t.pending) {
        LogRateLimited(2, __FILE__, __LINE__, "PartyClient: party %u described while party %u is; dropped", partyId,
                       t.pending->id);
        return 0;
    }
    // Bounds the table, which PyCliDescribeEnd sizes to the id plus one.
    if (partyId > kPyCliMaxPartyId)
        return PyDropped("a description", partyId);
    t.pending = PyCliPartyNew(partyId);
    return 1;
}

uint32_t PyCliDescribeEnd(uint32_t partyId) {
    PyCliContext *context = PyCliGetContext();
    PyCliPartyTable &t = context->parties;
    PyCliParty *pending = t.pending;
    // An end that names another party leaves the open description as it is.
    if (!pending || pending->id != partyId)
        return PyDropped("the end of a description", partyId);
    // A known party keeps its object and takes over only the three lists. Its request list
    // membership, its minions and the own-party pointer therefore stay good.
    if (PyCliParty *existing = PyCliPartyFind(partyId)) {
        existing->players = pending->players;
        existing->heroes = pending->heroes;
        existing->henchmen = pending->henchmen;
        existing->dirty = 1;
        // Called targets named positions in the old player list.
        if (existing == t.own) {
            ArrayTruncate(&t.callOrder, 0);
            for (PartyPlayer &p : existing->players)
                p.calledTarget = 0;
        }
        PyCliPartyFree(pending);
    } else {
        // A new party enters the table as the very object that was filled. The index is the id, so
        // id 7 needs 8 entries.
        ArraySetCount(&t.table, partyId + 1, 1);
        t.table[partyId] = pending;
    }
    // After the first branch this names a freed party, so it has to be cleared before the refresh
    // runs other code.
    t.pending = nullptr;
    context->world->avatarAllPartyChanged();
    return 1;
}

uint32_t PyCliHeroAdd(uint32_t partyId, uint32_t agentId, const char16_t *name, uint32_t value1, uint32_t value2) {
    PyCliParty *party = PyCliPartyForAddition(partyId);
    if (!party)
        return PyDropped("a hero", partyId);
    // A repeated hero counts as success: the first name and values stay, and nothing is posted.
    if (PyCliHeroPosition(party, agentId) != kPyAbsent)
        return 1;
    party->dirty = 1;
    PartyHero hero{};
    hero.agentId = agentId;
    StrCopyW(hero.name, name ? name : u"", kPyCliHeroNameChars);
    hero.value1 = value1;
    hero.value2 = value2;
    ArrayPush(&party->heroes, hero);
    // While the party is being described, windows and avatars hear nothing; PyCliDescribeEnd
    // refreshes once for the whole batch. The address posted here points into the array and holds
    // only until the list changes.
    if (party != PyCliGetContext()->parties.pending) {
        PyCliPost(UI_MSG_PARTY_HERO_ADDED,
                  {PyCliPostedPartyId(party), reinterpret_cast<uintptr_t>(&ArrayBack(&party->heroes))});
        PyWorld()->avatarPartyChanged(agentId);
    }
    return 1;
}

uint32_t PyCliHenchmanAdd(uint32_t partyId, uint32_t ownerPlayer, uint32_t agentId, uint32_t value, uint32_t extra) {
    PyCliParty *party = PyCliPartyForAddition(partyId);
    if (!party)
        return PyDropped("a henchman", partyId);
    party->dirty = 1;
    // The entry starts with the agent and then the owner, the other way round from the parameters.
    ArrayPush(&party->henchmen, PartyHenchman{agentId, ownerPlayer, value, {0, 0}, extra});
    if (party != PyCliGetContext()->parties.pending) {
        PyCliPost(UI_MSG_PARTY_HENCHMAN_ADDED,
                  {PyCliPostedPartyId(party), reinterpret_cast<uintptr_t>(&ArrayBack(&party->henchmen))});
        PyWorld()->avatarPartyChanged(agentId);
    }
    return 1;
}

uint32_t PyCliPlayerAdd(uint32_t partyId, uint32_t playerNumber, uint32_t flags) {
    PyCliParty *party = PyCliPartyForAddition(partyId);
    if (!party)
        return PyDropped("a player", partyId);
    party->dirty = 1;
    // A new player has no called target, and only flag bits 0 and 1 are taken: flags 7 are stored
    // as 3.
    ArrayPush(&party->players, PartyPlayer{playerNumber, 0, flags & 3});
    if (party != PyCliGetContext()->parties.pending)
        PyCliPost(UI_MSG_PARTY_PLAYER_ADDED,
                  {PyCliPostedPartyId(party), reinterpret_cast<uintptr_t>(&ArrayBack(&party->players))});
    return 1;
}

uint32_t PyCliPlayerPosition(const PyCliParty *party, uint32_t playerNumber) {
    return PyPositionOf(party->players, [&](const PartyPlayer &p) { return p.playerNumber == playerNumber; });
}

uint32_t PyCliHeroPosition(const PyCliParty *party, uint32_t agentId) {
    return PyPositionOf(party->heroes, [&](const PartyHero &h) { return h.agentId == agentId; });
}

uint32_t PyCliHenchmanPosition(const PyCliParty *party, uint32_t agentId) {
    return PyPositionOf(party->henchmen, [&](const PartyHenchman &h) { return h.agentId == agentId; });
}

void PyCliPlayerRemoveAt(PyCliParty *party, uint32_t position) {
    PyCliPartyTable &t = PyCliGetContext()->parties;
    PyEraseAt(&party->players, position);
    party->dirty = 1;
    if (party != t.own)
        return;
    // The call order holds positions in this list: the removed one goes,
    // later ones move up.
    uint32_t out = 0;
    // Compacts in place; the write index never passes the read index. Removing position 2 from a
    // call order of 2, 0, 3 drops the 2, keeps the 0 and turns 3 into 2, leaving 0, 2.
    for (uint32_t i = 0; i < t.callOrder.count; ++i) {
        const uint32_t p = t.callOrder[i];
        if (p != position)
            t.callOrder[out++] = p > position ? p - 1 : p;
    }
    ArrayTruncate(&t.callOrder, out);
}

// Changes to the lists only set the dirty mark, and the flat list and its indexes are made anew
// here. Code that reads them has to call this first.
void PyCliPartyRebuild(PyCliParty *party) {
    if (!party->dirty)
        return;
    // An upper limit, not the final count: a henchman whose owner is not among the players is not
    // added below.
    const uint32_t agents = party->heroes.count + party->henchmen.count + party->minions.count;
    // Emptied with their storage kept, grown at most once.
    ArrayGrow(&party->members, agents + party->players.count, 0);
    ArrayGrow(&party->agentIndex, agents, 0);
    ArrayGrow(&party->playerIndex, party->players.count, 0);
    // The position is taken before the push, so it equals the new member's index. Kind 0 carries
    // player numbers and kind 1 agent ids; each has an index of its own, so equal numbers of the
    // two kinds cannot clash.
    auto add = [party](uint32_t kind, uint32_t id) {
        const uint32_t position = party->members.count;
        ArrayPush(&party->members, PartyMember{position, kind, id});
        ArrayPush(kind ? &party->agentIndex : &party->playerIndex, PartyIndexPair{id, position});
    };
    // Each player is followed by the henchmen they own, then come heroes and minions. Players 5
    // and 9, a henchman of 5 and one hero give positions 0 for player 5, 1 for the henchman, 2 for
    // player 9 and 3 for the hero.
    for (const PartyPlayer &player : party->players) {
        add(0, player.playerNumber);
        for (const PartyHenchman &h : party->henchmen)
            if (h.ownerPlayer == player.playerNumber)
                add(1, h.agentId);
    }
    for (const PartyHero &hero : party->heroes)
        add(1, hero.agentId);
    for (uint32_t minion : party->minions)
        add(1, minion);
    // Only the index pairs are sorted, so they can be searched by key while the members keep their
    // order.
    auto byKey = [](const PartyIndexPair &a, const PartyIndexPair &b) { return a.key < b.key; };
    std::sort(party->agentIndex.begin(), party->agentIndex.end(), byKey);
    std::sort(party->playerIndex.begin(), party->playerIndex.end(), byKey);
    party->dirty = 0;
}

// ---------------------------------------------------------------------------
// The own party, the lock count, the match mode
// ---------------------------------------------------------------------------
uint32_t PyCliSetOwnParty(uint32_t partyId, uint32_t leader) {
    PyCliPartyTable &t = PyCliGetContext()->parties;
    PyCliParty *party = PyCliPartyFind(partyId);
    if (!party)
        return PyDropped("the own party", partyId);
    if (party != t.own) {
        // Called targets are positions in the own party's player list.
        ArrayTruncate(&t.callOrder, 0);
        t.own = party;
    }
    // Done even when the party stays the same: the request bits are dropped and the leader bit is
    // written anew from the argument.
    t.stateFlags &= ~(kPyStateRequests | kPyStateLeader);
    if (leader)
        t.stateFlags |= kPyStateLeader;
    return 1;
}

void PyCliLockRaise() {
    // Only the step from 0 to 1 is posted. When a launch and a match mode both hold the lock, two
    // raises and two lowers give one broadcast of 1 and one of 0.
    if (PyCliGetContext()->parties.lockCount++ == 0)
        PyCliPost(UI_MSG_PARTY_LOCK_CHANGED, {1});
}

void PyCliLockLower() {
    PyCliPartyTable &t = PyCliGetContext()->parties;
    // Keeps a release without a hold from taking the count below zero.
    if (t.lockCount == 0) {
        LogRateLimited(2, __FILE__, __LINE__, "PartyClient: party lock released while none is held; ignored");
        return;
    }
    if (--t.lockCount == 0)
        PyCliPost(UI_MSG_PARTY_LOCK_CHANGED, {0});
}

void PyCliSetMatchMode(uint32_t mode, uint32_t flag, const char16_t *text) {
    PyCliPartyTable &t = PyCliGetContext()->parties;
    // Stands before the test for an unchanged mode, so repeating the current mode still ends these
    // requests and refreshes the notice flag.
    t.stateFlags &= ~(kPyStateRequest170 | kPyStateBattleRequest | kPyStateNoticeFlag);
    if (mode && flag)
        t.stateFlags |= kPyStateNoticeFlag;
    if (mode == t.matchMode)
        return;
    // The match mode holds the lock once for as long as it is nonzero. Going from 0 to 1 raises
    // it, 1 to 2 touches neither lock nor broadcast, and 2 to 0 lowers it.
    if (t.matchMode == 0) {
        PyCliLockRaise();
        PyCliPost(UI_MSG_PARTY_MATCH_ACTIVE, {1});
        if (text && *text)
            PyCliPost(UI_MSG_PARTY_NOTICE, {reinterpret_cast<uintptr_t>(text), flag, 0});
    } else if (mode == 0) {
        PyCliPost(UI_MSG_PARTY_MATCH_ACTIVE, {0});
        PyCliLockLower();
    }
    // Stored after the posts, so their receivers still find the old mode, while the hook below
    // already finds the new one.
    t.matchMode = mode;
    PyWorld()->tournamentNoticeChanged();
}

// ---------------------------------------------------------------------------
// Battles
// ---------------------------------------------------------------------------
void PyCliBattleStore(uint32_t index, uint32_t battleType, const char16_t *name, uint32_t value1, uint32_t value2,
                      uint32_t tournamentId) {
    CArray<PyCliBattle *> &battles = PyCliGetContext()->parties.battles;
    index &= 0xff;  // an int8 field
    ArraySetCount(&battles, index + 1, 1);
    auto *battle = new PyCliBattle{};
    battle->index = index;
    battle->battleType = battleType;
    StrCopyW(battle->name, name ? name : u"", kPyCliBattleNameChars);
    battle->value1 = value1;
    battle->value2 = value2;
    battle->tournamentId = tournamentId;
    // Deleting a null slot does nothing, so a new index and a replaced battle take the same path.
    // The old entry goes only once the new one is filled.
    delete battles[index];
    battles[index] = battle;
}

void PyCliBattleRelease(uint32_t index) {
    CArray<PyCliBattle *> &battles = PyCliGetContext()->parties.battles;
    if (index < battles.count) {
        delete battles[index];
        // The slot is emptied, not removed, because the server names battles by index.
        battles[index] = nullptr;
    }
}

void PyCliBattleReleaseAll() {
    CArray<PyCliBattle *> &battles = PyCliGetContext()->parties.battles;
    for (PyCliBattle *battle : battles)
        delete battle;
    ArrayTruncate(&battles, 0);
}

// ---------------------------------------------------------------------------
// Minions, team entries, called targets
// ---------------------------------------------------------------------------
namespace {

void PyMinionAdd(PyCliParty *party, uint32_t agentId) {
    if (PyPositionOf(party->minions, [&](uint32_t m) { return m == agentId; }) == kPyAbsent) {
        ArrayPush(&party->minions, agentId);
        party->dirty = 1;
        // Posts the address of the stored id, whereas the removal posts the id itself, as its
        // entry is gone by then.
        PyCliPost(UI_MSG_PARTY_MINION_ADDED,
                  {PyCliPostedPartyId(party), reinterpret_cast<uintptr_t>(&ArrayBack(&party->minions))});
    }
    PyWorld()->avatarPartyChanged(agentId);
}

void PyMinionRemove(PyCliParty *party, uint32_t agentId) {
    // A null party is accepted: there is no list to change, but the agent's avatar is still
    // refreshed.
    if (party) {
        const uint32_t at = PyPositionOf(party->minions, [&](uint32_t m) { return m == agentId; });
        if (at != kPyAbsent) {
            PyEraseAt(&party->minions, at);
            party->dirty = 1;
            PyCliPost(UI_MSG_PARTY_MINION_REMOVED, {PyCliPostedPartyId(party), agentId});
        }
    }
    PyWorld()->avatarPartyChanged(agentId);
}

}  // namespace

// The entry points of other client modules do nothing in a context
// without the party client (a tool's or test's).
void PyCliPartyAddMinion(uint32_t partyId, uint32_t agentId) {
    if (!PyCliFindContext())
        return;
    PyCliPartyTable &t = PyCliGetContext()->parties;
    PyCliParty *party = PyCliPartyFind(partyId);
    if (!party) {
        // Id 0 only stands for the own party, so no party can be made under it; the upper limit
        // bounds the table.
        if (partyId == 0 || partyId > kPyCliMaxPartyId) {
            PyDropped("a minion", partyId);
            return;
        }
        // A minion may come before its party is described. The party made here is then found by
        // PyCliDescribeEnd, which leaves its minions in place.
        party = PyCliPartyNew(partyId);
        ArraySetCount(&t.table, partyId + 1, 1);
        t.table[partyId] = party;
    }
    PyMinionAdd(party, agentId);
}

void PyCliPartyRemoveMinion(uint32_t partyId, uint32_t agentId) {
    if (!PyCliFindContext())
        return;
    PyMinionRemove(PyCliPartyFind(partyId), agentId);
}

void PyCliPartySetCalledTarget(uint32_t playerNumber, uint32_t target) {
    if (!PyCliFindContext())
        return;
    PyCliPartyTable &t = PyCliGetContext()->parties;
    if (!t.own)
        return;
    const uint32_t position = PyCliPlayerPosition(t.own, playerNumber);
    if (position == kPyAbsent)
        return;
    PartyPlayer &player = t.own->players[position];
    const uint32_t old = player.calledTarget;
    player.calledTarget = target;
    bool wasNewest = false;
    // A player with an earlier call is taken out of the order first, so calling again moves them
    // to the end: with order 0, 2 a new call by position 0 gives 2, 0. Whether the call was the
    // newest has to be settled before the erase.
    if (old) {
        const uint32_t at = PyPositionOf(t.callOrder, [&](uint32_t p) { return p == position; });
        if (at != kPyAbsent) {
            wasNewest = at + 1 == t.callOrder.count;
            PyEraseAt(&t.callOrder, at);
        }
    }
    if (target) {
        ArrayPush(&t.callOrder, position);
        PyCliPost(UI_MSG_PARTY_CALLED_TARGET, {playerNumber, target, 0});
        return;
    }
    uintptr_t newestPlayer = 0, newestTarget = 0;
    // Withdrawing the newest call falls back to the one before it: with order 1, 3, clearing
    // position 3 posts the player at 1 and their target. Withdrawing an older call, or the last
    // one left, posts zeros. The third word names who withdrew, and is 0 for a new call.
    if (wasNewest && t.callOrder.count) {
        const PartyPlayer &newest = t.own->players[ArrayBack(&t.callOrder)];
        newestPlayer = newest.playerNumber;
        newestTarget = newest.calledTarget;
    }
    PyCliPost(UI_MSG_PARTY_CALLED_TARGET, {newestPlayer, newestTarget, playerNumber});
}

void PyCliOnCharMessage35(uint32_t number, uint32_t value) {
    // Only the low 16 bits are the player number: 0x10005 gives player 5.
    PyCliPartySetCalledTarget(number & 0xffff, value);
}

// ---------------------------------------------------------------------------
// Clearing
// ---------------------------------------------------------------------------
void PyCliPartyTableClear(PyCliPartyTable *t) {
    // Works from the table it is given and not through PyCliPartyFree, which asks for the context:
    // the table's destructor calls this too.
    auto release = [t](PyCliParty *party) {
        PyUnlink(t, party);
        party->~Party();
        t->pool.Free(party);
    };
    // The party being described is not in the table, so the loop below would miss it. The own
    // party needs no such step, as it is one of the table's.
    if (t->pending)
        release(t->pending);
    t->pending = nullptr;
    for (PyCliParty *party : t->table)
        if (party)
            release(party);
    ArrayTruncate(&t->table, 0);
    ListUnlinkAll(&t->incomingRequests);
    ListUnlinkAll(&t->outgoingRequests);
    t->incomingCount = t->outgoingCount = 0;
    for (PyCliBattle *battle : t->battles)
        delete battle;
    ArrayTruncate(&t->battles, 0);
    ArrayTruncate(&t->callOrder, 0);
    // The pool gives back its storage only after each party's destructor has run, since that is
    // what releases the party's arrays.
    t->pool.FreeAll();
    t->own = nullptr;
    t->stateFlags = t->lockCount = t->matchMode = 0;
    t->matchValue = 0;
}

#if VD_TEST_BUILD
// Null puts the real world back. The context only borrows the pointer, so a test's world has to
// outlive its use.
void PyCliSetWorldForTest(const PyCliWorld *world) {
    PyCliGetContext()->world = world ? world : &PyCliRealWorld();
}
#endif
