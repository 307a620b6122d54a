// The party client's actions: the request gates that answer locally what
// the server would refuse, the leader-only and own-party checks, the
// result texts, and the travel sends of the front end.
#include <iterator>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Party/PyCliInt.h"
#include "Const/ConstApi.h"
#include "Text/TextApi.h"

namespace {

// Checks party actions against the local party state before anything goes to the server. A typical
// action tests for an own party, then leadership or a gate's result code, and either sends its
// message or stops; the launch and battle gates also report the refusal to the UI. Accepted launch
// and battle requests set a bit in the shared stateFlags, which later gates read. Result codes
// index this table to find the text shown to the player.
constexpr uint32_t kPyResultTexts[] = {
    59896, 63117, 100298, 2582,  2583,  2584,  62668, 55090, 55091, 2585,  2587,  2588,  2589,  62670, 2590,
    2591,  59836, 59837,  61676, 59897, 64065, 64066, 64067, 61677, 59898, 59838, 59899, 61678, 59900, 64903,
    68607, 80958, 2592,   100298, 2593, 2594,  2595,  2596,  2597,  2598,  100298, 100298, 2599, 2600,  75274,
    77637, 2601,  2602,   2603,  2604,  2605,  2606,  2607,  2608,  2609,  2610,  2611,  2612,  2613,  2614,
    2615,  57807, 57808,  2616,  51802, 2617,  51803, 2618,  57809, 2619,  82876, 83575, 83576, 85987, 88098,
    88099, 89153, 89154,  89155, 89156, 33746, 2620,  2621,  2622,  2623,  2624,  2625,  51804,
};
// The position in the table is the result code, so an entry added or removed in the middle shifts
// the text of every code behind it.
static_assert(std::size(kPyResultTexts) == 88);
constexpr uint32_t kPyTextForNoText = 2599;
constexpr uint32_t kPyTextTournament = 82779;
constexpr uint32_t kPyChatNotices = 10;
constexpr uint32_t kPyMapOnlyFlag = 877;  // the mission request that carries its flag alone

PyCliPartyTable &PyT() {
    return PyCliGetContext()->parties;
}

bool PyHas(uint32_t bits) {
    return (PyT().stateFlags & bits) != 0;
}

// The own party is a precondition of most actions; without one nothing is
// sent (logged once a call).
bool PyOwnParty(const char *action) {
    if (PyT().own)
        return true;
    LogPrintf(2, "PartyClient: %s without an own party; nothing sent", action);
    return false;
}

bool PyOwnLeader(const char *action) {
    // A missing party is logged by PyOwnParty, but a member who is not the leader is turned away
    // without a log line or a UI message.
    return PyOwnParty(action) && PyHas(kPyStateLeader);
}

// The mission record of the current map; all zero when the map has none.
MissionDef PyCurrentMission() {
    const PyCliWorld *world = PyCliGetContext()->world;
    // Without a mapId callback the map becomes kConstMissionCount, which fails the range test
    // below and so leads to the zero record.
    const uint32_t map = world->mapId ? world->mapId() : kConstMissionCount;
    const MissionDef *mission = map < kConstMissionCount ? ConstGetMission(map) : nullptr;
    return mission ? *mission : MissionDef{};
}

bool PyIsRequestListed(const CList<PyCliParty> &list, uint32_t partyId) {
    const PyCliParty *party = PyCliPartyFind(partyId);
    // An id that matches no known party counts as not listed.
    return party && PyCliInRequestList(&list, party);
}

void PyBattleRefused(uint32_t code) {
    // Unlike PyCliPostResult, this informs only the UI and writes no chat notice.
    PyCliPost(UI_MSG_PARTY_BATTLE_RESULT, {code, 8, reinterpret_cast<uintptr_t>(PyCliResultText(code))});
}

}  // namespace

const char16_t *PyCliResultText(uint32_t code) {
    // The table has 88 entries, so code 87 is the last with a text and 88 upwards give null.
    // Callers have to expect that.
    if (code >= std::size(kPyResultTexts))
        return nullptr;
    uint32_t id = kPyResultTexts[code];
    // The replacement comes before the switch, so the parameter cases also work with the final id.
    if (id == kPyCliNoTextId)
        id = kPyTextForNoText;
    switch (code) {
    case 46:
    case 47: {
        // Code 46 picks text 2601 and code 47 text 2602; both take the map's level range as
        // parameters 1 and 2, which are 0 when the map has no mission record.
        const MissionDef m = PyCurrentMission();
        return TextEncodeIdParams(id, {{1, m.levelMin}, {2, m.levelMax}});
    }
    case 68: {
        const MissionDef m = PyCurrentMission();
        // A partySize of 8 with a partyExtra of 2 puts 6 into the text.
        return TextEncodeIdParams(id, {{1, m.partySize - m.partyExtra}});
    }
    case 70:
        // Parameter 10 is itself an encoded text, not a number.
        return TextEncodeIdParams(id, {{10, TextEncodeId(kPyTextTournament)}});
    default:
        return TextEncodeId(id);
    }
}

const char16_t *PyCliResultSubText(uint32_t subCode) {
    // Sub-codes 0 to 7 select the eight consecutive entries that start at kPyResultAllowed.
    if (subCode >= 8) {
        LogRateLimited(2, __FILE__, __LINE__, "PartyClient: success sub-code %u has no text", subCode);
        return nullptr;
    }
    return TextEncodeId(kPyResultTexts[kPyResultAllowed + subCode]);
}

void PyCliPostResult(uint32_t uiMsg, uint32_t code) {
    const char16_t *text = PyCliResultText(code);
    // A code without text skips the chat notice, but the UI message still goes out with a null
    // text pointer.
    if (text)
        PyCliGetContext()->world->postText(kPyChatNotices, text);
    PyCliPost(uiMsg, {code, reinterpret_cast<uintptr_t>(text)});
}

// ---------------------------------------------------------------------------
// Launch, cancel, request 170
// ---------------------------------------------------------------------------
namespace {

void PyLaunchGate(uint32_t code, bool launchedWanted, const char *action) {
    if (!PyOwnParty(action))
        return;
    // The launch state is judged before leadership. For a launch, launchedWanted is false, so a
    // party that has already launched gets kPyResultNotNow whoever asks, and only an unlaunched
    // one can get kPyResultNotLeader.
    uint32_t result = PyHas(kPyStateLaunched) != launchedWanted ? kPyResultNotNow
                      : PyHas(kPyStateLeader)                   ? kPyResultAllowed
                                                                : kPyResultNotLeader;
    // A pending request overrides whatever the state and leader tests found.
    if (PyHas(kPyStateRequests))
        result = kPyResultBusy;
    if (result != kPyResultAllowed) {
        PyCliPostResult(UI_MSG_PARTY_REFUSED, result);
        return;
    }
    PyCliMsgSendEmpty(code);
    // Set only after the send; a refused launch or cancel leaves the flags as they were.
    PyT().stateFlags |= kPyStateLaunchRequest;
}

// The gate of 171-173: the checks after the battle-index one.
uint32_t PyBattleGate(uint32_t result, bool needsLaunch) {
    // Each test overwrites the one before, so the last failure is the one reported: a non-leader
    // in an unlaunched party gets kPyResultNotNow when needsLaunch is set. The result passed in
    // survives only if no test fails, so the order decides what the player reads.
    if (!PyHas(kPyStateLeader))
        result = kPyResultNotLeader;
    if (needsLaunch && !PyHas(kPyStateLaunched))
        result = kPyResultNotNow;
    if (PyT().matchMode)
        result = kPyResultNotNow;
    if (PyHas(kPyStateRequests))
        result = kPyResultBusy;
    return result;
}

}  // namespace

void PyCliSendLaunch() {
    PyLaunchGate(159, false, "a launch");
}

void PyCliSendLaunchCancel() {
    PyLaunchGate(160, true, "a launch cancel");
}

void PyCliRequest170() {
    // This comes before the own-party test, so a pending request is reported even when there is no
    // party.
    if (PyHas(kPyStateRequest170 | kPyStateBattleRequest)) {
        PyCliPostResult(UI_MSG_PARTY_REFUSED, kPyResultNotNow);
        return;
    }
    if (!PyOwnParty("request 170"))
        return;
    PyCliMsgSendEmpty(170);
    PyT().stateFlags |= kPyStateRequest170;
}

void PyCliRequestFormationLists() {
    PyCliContext *context = PyCliGetContext();
    // With bit 0 set the lists are answered from the context's own values, with no message to the
    // server.
    if (context->listFlags & 1)
        PyCliPost(UI_MSG_PARTY_FORMATION_LISTS, {reinterpret_cast<uintptr_t>(&context->formationValues)});
    else
        PyCliMsgSendEmpty(161);
}

// ---------------------------------------------------------------------------
// Battles and missions
// ---------------------------------------------------------------------------
void PyCliBattleEnter(uint32_t battleIndex, const char16_t *text) {
    if (!PyOwnParty("a battle entry"))
        return;
    uint32_t result = kPyResultAllowed;
    // Index 0 means no battle; PyCliBattleEnterByTournament relies on this when its search finds
    // nothing.
    if (battleIndex == 0 || !PyCliBattleGet(battleIndex))
        result = kPyResultNotNow;
    result = PyBattleGate(result, true);
    if (result != kPyResultAllowed) {
        PyBattleRefused(result);
        return;
    }
    PyCliMsgSend171(battleIndex & 0xff, text ? text : u"");
    PyT().stateFlags |= kPyStateBattleRequest;
}

void PyCliBattleEnterByTournament(uint32_t tournamentId) {
    if (!PyOwnParty("a tournament battle entry"))
        return;
    // The first battle with the wanted tournament id wins. Without a match the index stays 0, and
    // PyCliBattleEnter then refuses the entry and tells the UI.
    uint32_t index = 0;
    uint32_t cursor = 0;
    while (const PyCliBattle *battle = PyCliBattleNext(&cursor))
        if (battle->tournamentId == tournamentId) {
            index = battle->index;
            break;
        }
    PyCliBattleEnter(index, u"");
}

void PyCliRequestMission(uint32_t mapId, uint32_t value, uint32_t flag) {
    if (!PyOwnParty("a mission request"))
        return;
    // A mission request passes false for needsLaunch, so unlike a battle entry it does not require
    // the party to have launched.
    const uint32_t result = PyBattleGate(kPyResultAllowed, false);
    if (result != kPyResultAllowed) {
        PyBattleRefused(result);
        return;
    }
    // Map 877 turns the request into message 172, which carries only the flag, and value is then
    // ignored. PyCliRequestFlagOnly comes in this way and so passes the same gate.
    if (mapId == kPyMapOnlyFlag)
        PyCliMsgSendWord(172, flag & 0xff);
    else
        PyCliMsgSend173(mapId & 0xffff, value, flag & 0xff);
    // Battle entries, missions and request 174 share this bit, and PyCliRequest170 refuses while
    // it is set.
    PyT().stateFlags |= kPyStateBattleRequest;
}

void PyCliRequestFlagOnly(uint32_t flag) {
    PyCliRequestMission(kPyMapOnlyFlag, 0, flag);
}

void PyCliRequest174() {
    const PyCliPartyTable &t = PyT();
    // A failed condition ends the call silently; no refusal is posted here.
    if (!PyHas(kPyStateBit5) || !PyHas(kPyStateLeader) || PyHas(kPyStateRequests) || t.matchMode)
        return;
    PyCliMsgSendEmpty(174);
    PyT().stateFlags |= kPyStateBattleRequest;
}

// ---------------------------------------------------------------------------
// Join requests, invitations, leaving
// ---------------------------------------------------------------------------
void PyCliSetStateBit4(uint32_t value) {
    if (!PyOwnParty("option bit 4"))
        return;
    // The local bit changes at once, ahead of the message and without waiting for an answer.
    if (value)
        PyT().stateFlags |= kPyStateBit4;
    else
        PyT().stateFlags &= ~kPyStateBit4;
    PyCliMsgSendWord(162, value & 0xff);
}

void PyCliAcceptJoinRequest(uint32_t partyId) {
    // Accepting and declining look in the incoming list, cancelling in the outgoing one, so an id
    // from the wrong list sends nothing.
    if (PyOwnLeader("accepting a join request") && PyIsRequestListed(PyT().incomingRequests, partyId))
        PyCliMsgSendWord(163, partyId & 0xffff);
}

void PyCliCancelJoinRequest(uint32_t partyId) {
    if (PyOwnLeader("cancelling a join request") && PyIsRequestListed(PyT().outgoingRequests, partyId))
        PyCliMsgSendWord(164, partyId & 0xffff);
}

void PyCliDeclineJoinRequest(uint32_t partyId) {
    if (PyOwnLeader("declining a join request") && PyIsRequestListed(PyT().incomingRequests, partyId))
        PyCliMsgSendWord(165, partyId & 0xffff);
}

void PyCliInviteParty(uint32_t id) {
    // The id is not looked up locally, unlike the join request actions, so an unknown one still
    // goes out.
    if (PyOwnLeader("a party invitation"))
        PyCliMsgSendWord(166, id & 0xffff);
}

void PyCliInvitePlayer(uint32_t playerNumber) {
    if (PyOwnLeader("a player invitation"))
        PyCliMsgSendWord(167, playerNumber & 0xffff);
}

void PyCliInviteByName(const char16_t *name) {
    if (PyOwnLeader("an invitation by name"))
        PyCliMsgSend168(name ? name : u"");
}

void PyCliLeaveParty() {
    if (!PyOwnParty("leaving the party"))
        return;
    const PyCliParty *own = PyT().own;
    // All three member kinds count: one player with one hero makes 2 and sends, while a player
    // alone has nothing to leave.
    if (own->players.count + own->heroes.count + own->henchmen.count > 1)
        PyCliMsgSendEmpty(169);
}

void PyCliSend175(uint32_t id) {
    if (PyOwnLeader("request 175"))
        PyCliMsgSendWord(175, id & 0xffff);
}

void PyCliSend176(uint32_t id) {
    if (PyOwnLeader("request 176"))
        PyCliMsgSendWord(176, id & 0xffff);
}

void PyCliSendPlayerToggle(uint32_t value) {
    if (PyOwnParty("the player toggle"))
        PyCliMsgSendWord(182, value & 0xff);
}

// ---------------------------------------------------------------------------
// Travel (the front end's, while in a map and not observing)
// ---------------------------------------------------------------------------
void PyCliTravelByBlob(const uint8_t block[16], uint32_t byte) {
    PyCliMsgSend183(block, byte & 0xff);
}

void PyCliTravel(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    // Each argument is cut to 16 or 8 bits before it is sent, so an a of 0x12345 goes out as
    // 0x2345.
    PyCliMsgSend184(a & 0xffff, b & 0xff, c & 0xffff, d & 0xff, e & 0xff);
}

void PyCliTravelSimple(uint32_t byte) {
    PyCliMsgSendWord(185, byte & 0xff);
}
