// The party actions: the request gates as one table of state -> sent or
// refused (code and text), the leader-only and own-party checks, and the
// fields each action sends.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Client/Party/PyCliInt.h"
#include "Const/ConstApi.h"
#include "PyCliScope.h"
#include "Text/TextApi.h"

namespace {

// One case of the gate table. A row ends in one of three ways: `sent` filled means one record goes
// out, `refusal` set means one UI message and no record, and both empty means the call is ignored
// silently, as for "launch, no own party".
struct GateRow {
    const char *name;
    std::vector<uint32_t> players;  // of the own party; empty: no own party
    bool leader;
    // ORed in rather than assigned, so the leader bit that the party setup left stays in place.
    uint32_t extraState;             // state bits set after the party
    // Nonzero stands for being in a match. The rows use 1, 2 and 3, and each of them blocks the
    // action.
    uint32_t matchMode;
    std::function<void()> action;
    // The first word is the message code and the fields follow, so {171, 3, 'g' | 'o' << 16} is
    // code 171, index 3 and a name packed two UTF-16 units to a word, the first unit in the low
    // half.
    std::vector<uint32_t> sent;      // the record's words, empty when nothing is sent
    uint32_t refusal;                // UI message, 0 when none
    uint32_t code;                   // its result code
    // Looked at only when a record was sent; rows that send nothing leave it 0.
    uint32_t stateAfter;             // state bits that must be set afterwards
};

// Also selects which shape of refusal the test expects: this message carries an extra word 8
// between code and text, the other one is printed to chat as well.
constexpr uint32_t kBattleUi = UI_MSG_PARTY_BATTLE_RESULT;
constexpr uint32_t kRefusedUi = UI_MSG_PARTY_REFUSED;
constexpr uint32_t kLaunched = kPyStateLaunched;
// Two members, because leaving is sent only when the party holds more than one: the {10} row
// expects silence.
const std::vector<uint32_t> kTwo = {10, 11};

// Broadcast words hold texts as raw pointers. The pointer must be non-null, terminated and still
// alive when read, since only here are the characters copied.
std::u16string Text(uintptr_t word) {
    return reinterpret_cast<const char16_t *>(word);
}

}  // namespace

TEST(PyCliActions, RequestGatesSendOrRefuseWithCodeAndText) {
    // Neighbouring rows pin the order of the checks. A launch by a non-leader gives 55, but with a
    // battle request outstanding it gives 2, so the outstanding check comes before the leader
    // check. Large arguments show the field widths: 0x12345 goes out as 0x2345 (16 bits) and 0x101
    // as 1 (8 bits). Launch and cancel share one request bit.
    const std::vector<GateRow> rows = {
        {"launch", kTwo, true, 0, 0, PyCliSendLaunch, {159}, 0, 0, kPyStateLaunchRequest},
        {"launch, not leader", kTwo, false, 0, 0, PyCliSendLaunch, {}, kRefusedUi, 55, 0},
        {"launch, launched", kTwo, true, kLaunched, 0, PyCliSendLaunch, {}, kRefusedUi, 42, 0},
        {"launch, one outstanding", kTwo, true, kPyStateLaunchRequest, 0, PyCliSendLaunch, {}, kRefusedUi, 2, 0},
        {"launch, not leader, battle outstanding", kTwo, false, kPyStateBattleRequest, 0, PyCliSendLaunch, {},
         kRefusedUi, 2, 0},
        {"launch, no own party", {}, true, 0, 0, PyCliSendLaunch, {}, 0, 0, 0},
        {"cancel, not launched", kTwo, true, 0, 0, PyCliSendLaunchCancel, {}, kRefusedUi, 42, 0},
        {"cancel", kTwo, true, kLaunched, 0, PyCliSendLaunchCancel, {160}, 0, 0, kPyStateLaunchRequest},
        {"170", kTwo, false, 0, 0, PyCliRequest170, {170}, 0, 0, kPyStateRequest170},
        {"170, battle outstanding", kTwo, true, kPyStateBattleRequest, 0, PyCliRequest170, {}, kRefusedUi, 42, 0},
        {"enter", kTwo, true, kLaunched, 0, [] { PyCliBattleEnter(3, u"go"); }, {171, 3, 'g' | 'o' << 16}, 0, 0,
         kPyStateBattleRequest},
        {"enter index 0", kTwo, true, kLaunched, 0, [] { PyCliBattleEnter(0, u""); }, {}, kBattleUi, 42, 0},
        {"enter an empty slot", kTwo, true, kLaunched, 0, [] { PyCliBattleEnter(2, u""); }, {}, kBattleUi, 42, 0},
        {"enter past the list", kTwo, true, kLaunched, 0, [] { PyCliBattleEnter(9, u""); }, {}, kBattleUi, 42, 0},
        {"enter, not leader", kTwo, false, kLaunched, 0, [] { PyCliBattleEnter(3, u""); }, {}, kBattleUi, 55, 0},
        {"enter, not launched", kTwo, true, 0, 0, [] { PyCliBattleEnter(3, u""); }, {}, kBattleUi, 42, 0},
        {"enter, in a match", kTwo, true, kLaunched, 1, [] { PyCliBattleEnter(3, u""); }, {}, kBattleUi, 42, 0},
        {"enter, one outstanding", kTwo, true, kLaunched | kPyStateRequest170, 0, [] { PyCliBattleEnter(3, u""); },
         {}, kBattleUi, 2, 0},
        {"mission 877", kTwo, true, 0, 0, [] { PyCliRequestFlagOnly(1); }, {172, 1}, 0, 0, kPyStateBattleRequest},
        {"mission", kTwo, true, 0, 0, [] { PyCliRequestMission(0x12345, 77, 0x101); }, {173, 0x2345, 77, 1}, 0, 0,
         kPyStateBattleRequest},
        {"mission, not leader", kTwo, false, 0, 0, [] { PyCliRequestMission(5, 1, 0); }, {}, kBattleUi, 55, 0},
        {"mission, in a match", kTwo, true, 0, 2, [] { PyCliRequestMission(5, 1, 0); }, {}, kBattleUi, 42, 0},
        {"174", kTwo, true, kPyStateBit5, 0, PyCliRequest174, {174}, 0, 0, kPyStateBattleRequest},
        {"174 without bit 5", kTwo, true, 0, 0, PyCliRequest174, {}, 0, 0, 0},
        {"174, not leader", kTwo, false, kPyStateBit5, 0, PyCliRequest174, {}, 0, 0, 0},
        {"174, in a match", kTwo, true, kPyStateBit5, 3, PyCliRequest174, {}, 0, 0, 0},
        {"leave a party of one", {10}, true, 0, 0, PyCliLeaveParty, {}, 0, 0, 0},
        {"leave", kTwo, false, 0, 0, PyCliLeaveParty, {169}, 0, 0, 0},
        {"invite, not leader", kTwo, false, 0, 0, [] { PyCliInvitePlayer(12); }, {}, 0, 0, 0},
        {"invite", kTwo, true, 0, 0, [] { PyCliInvitePlayer(0x10012); }, {167, 0x12}, 0, 0, 0},
        {"invite a party, not leader", kTwo, false, 0, 0, [] { PyCliInviteParty(4); }, {}, 0, 0, 0},
        {"invite by name", kTwo, true, 0, 0, [] { PyCliInviteByName(u"Vd"); }, {168, 'V' | 'd' << 16}, 0, 0, 0},
        {"175, not leader", kTwo, false, 0, 0, [] { PyCliSend175(4); }, {}, 0, 0, 0},
        {"176", kTwo, true, 0, 0, [] { PyCliSend176(4); }, {176, 4}, 0, 0, 0},
        {"option bit 4", kTwo, false, 0, 0, [] { PyCliSetStateBit4(1); }, {162, 1}, 0, 0, kPyStateBit4},
        {"option bit 4, no own party", {}, false, 0, 0, [] { PyCliSetStateBit4(1); }, {}, 0, 0, 0},
        {"player toggle", kTwo, false, 0, 0, [] { PyCliSendPlayerToggle(0x101); }, {182, 1}, 0, 0, 0},
        {"travel", {}, false, 0, 0, [] { PyCliTravel(0x10002, 0x103, 4, 0x105, 6); }, {184, 2, 3, 4, 5, 6}, 0, 0, 0},
        {"travel simple", {}, false, 0, 0, [] { PyCliTravelSimple(9); }, {185, 9}, 0, 0, 0},
    };
    for (const GateRow &row : rows) {
        SCOPED_TRACE(row.name);
        // A new scope for each row, so state bits, stored battles and recorded messages can't leak
        // into the next one.
        PyCliScope s;
        // Without a party the leader bit is set by hand, so "launch, no own party" is stopped by
        // the missing party and not by the leader check.
        if (!row.players.empty())
            s.OwnParty(1, row.players, row.leader);
        else if (row.leader)
            s.Table().stateFlags |= kPyStateLeader;
        // Slots 3 and 4 are filled and slot 2 is left empty, which gives the enter rows a valid
        // index (3), an empty one (2) and one past the end (9).
        PyCliBattleStore(3, 0, u"Vendral fields", 0, 0, 0);
        PyCliBattleStore(4, 0, u"Tolvaric", 0, 0, 0);
        PyCliBattleRelease(2);
        s.Table().stateFlags |= row.extraState;
        s.Table().matchMode = row.matchMode;
        row.action();
        if (row.sent.empty()) {
            EXPECT_TRUE(s.fake.sent.empty());
        } else {
            ASSERT_EQ(s.fake.sent.size(), 1u);
            const std::vector<uint32_t> &record = s.fake.sent[0];
            ASSERT_GE(record.size(), row.sent.size());
            // Compares only the leading words the row lists; anything the record carries after
            // them is not checked.
            EXPECT_EQ(std::vector<uint32_t>(record.begin(), record.begin() + row.sent.size()), row.sent);
            // Masked with the expected bits, so other bits may be set too and a row with 0 passes
            // whatever the state is.
            EXPECT_EQ(s.Table().stateFlags & row.stateAfter, row.stateAfter);
        }
        // Reached by sent rows as well: a successful request must not post a UI message.
        if (!row.refusal) {
            EXPECT_TRUE(s.fake.ui.empty());
            continue;
        }
        ASSERT_EQ(s.fake.ui.size(), 1u);
        const PyUi &ui = s.fake.ui[0];
        EXPECT_EQ(ui.code, row.refusal);
        EXPECT_EQ(ui.words[0], row.code);
        // The text is the last word in both refusal messages, although its index differs between
        // them.
        const uintptr_t text = ui.words.back();
        // Must stop the test here, because building a string from a null pointer is undefined.
        ASSERT_NE(text, 0u);
        EXPECT_EQ(Text(text), std::u16string(PyCliResultText(row.code)));
        if (row.refusal == kBattleUi)
            EXPECT_EQ(ui.words, (std::vector<uintptr_t>{row.code, 8, text}));
        else
            EXPECT_EQ(s.fake.chatChannels, std::vector<uint32_t>{10}) << "a refusal is printed to the notices";
        // Compared with the bits the row started with, not with zero: "launch, one outstanding"
        // begins with its request bit set, and the refusal must not clear it either.
        EXPECT_EQ(s.Table().stateFlags & kPyStateRequests, row.extraState & kPyStateRequests)
            << "a refusal sets no request bit";
    }
}

// Code 2 has no text of its own and reads as text 2599; the mission codes
// carry the current map's numbers, code 70 a nested text.
TEST(PyCliActions, ResultTexts) {
    PyCliScope s;
    EXPECT_EQ(std::u16string(PyCliResultText(2)), std::u16string(TextEncodeId(2599)));
    EXPECT_EQ(std::u16string(PyCliResultText(55)), std::u16string(TextEncodeId(2610)));
    EXPECT_EQ(std::u16string(PyCliResultText(80)), std::u16string(TextEncodeId(33746)));
    EXPECT_EQ(std::u16string(PyCliResultSubText(7)), std::u16string(TextEncodeId(51804)));
    // The nested text travels as parameter 10 of text 82876, itself already encoded.
    EXPECT_EQ(std::u16string(PyCliResultText(70)),
              std::u16string(TextEncodeIdParams(82876, {{10, TextEncodeId(82779)}})));
    // The level range and party room of the current map's record.
    s.fake.mapId = 10;
    // Dereferenced unchecked, so mission 10 has to exist in the constant tables. The expected
    // numbers are read from its record and follow the data if it changes.
    const MissionDef &m = *ConstGetMission(10);
    EXPECT_EQ(std::u16string(PyCliResultText(46)),
              std::u16string(TextEncodeIdParams(2601, {{1, m.levelMin}, {2, m.levelMax}})));
    EXPECT_EQ(std::u16string(PyCliResultText(68)),
              std::u16string(TextEncodeIdParams(57809, {{1, m.partySize - m.partyExtra}})));
    // Codes without a text give null, not an empty string, so callers have to test for it.
    EXPECT_EQ(PyCliResultText(88), nullptr);
    EXPECT_EQ(PyCliResultSubText(8), nullptr);
}

TEST(PyCliActions, JoinRequestsNeedTheirListAndTheLeader) {
    PyCliScope s;
    s.OwnParty(1, kTwo, true);
    PyCliPartyAddMinion(5, 90);
    PyCliPartyAddMinion(6, 91);
    // Party 5 is linked as incoming and party 6 as outgoing directly in the table. The counts are
    // kept apart from the lists, so each push needs its own increment.
    ListPushBack(&s.Table().incomingRequests, PyCliPartyFind(5));
    ++s.Table().incomingCount;
    ListPushBack(&s.Table().outgoingRequests, PyCliPartyFind(6));
    ++s.Table().outgoingCount;
    // Puts player 33 in party 6, the outgoing one, for the lookup further down.
    PyCliPlayerAdd(6, 33, 0);
    // Drops whatever the setup recorded, so the checks below see only the requests.
    s.fake.Clear();
    PyCliAcceptJoinRequest(6);   // not incoming
    PyCliCancelJoinRequest(5);   // not outgoing
    PyCliDeclineJoinRequest(7);  // unknown
    EXPECT_TRUE(s.fake.sent.empty());
    PyCliAcceptJoinRequest(5);
    // Declining still sends after the accept of the same party: sending a request does not take
    // the party off the local list.
    PyCliDeclineJoinRequest(5);
    PyCliCancelJoinRequest(6);
    EXPECT_EQ(s.fake.sent, (std::vector<std::vector<uint32_t>>{{163, 5}, {165, 5}, {164, 6}}));
    EXPECT_EQ(PyCliIsPlayerInOutgoingRequest(33), 1u);
    // Player 10 is in the own party only, which does not count as an outgoing request.
    EXPECT_EQ(PyCliIsPlayerInOutgoingRequest(10), 0u);
    // Party 5 is still listed as incoming, so the missing leader bit is the only thing that can
    // stop the accept. It does so silently, unlike the launch gate with its code 55.
    s.Table().stateFlags &= ~kPyStateLeader;
    s.fake.Clear();
    PyCliAcceptJoinRequest(5);
    EXPECT_TRUE(s.fake.sent.empty());
    EXPECT_TRUE(s.fake.ui.empty());
}

TEST(PyCliActions, FormationListsAreAskedForOnlyUntilHeld) {
    PyCliScope s;
    PyCliRequestFormationLists();
    EXPECT_EQ(s.fake.sent, std::vector<std::vector<uint32_t>>{{161}});
    // Marks the lists as held, after which the same call answers locally with a broadcast.
    s.context->listFlags = 1;
    PyCliRequestFormationLists();
    ASSERT_EQ(s.fake.ui.size(), 1u);
    EXPECT_EQ(s.fake.ui[0].code, UI_MSG_PARTY_FORMATION_LISTS);
    // The broadcast hands out the address of the context's own values, not a copy, so it is valid
    // only as long as the context.
    EXPECT_EQ(s.fake.ui[0].words[0], reinterpret_cast<uintptr_t>(&s.context->formationValues));
    // The record was not cleared between the calls, so the one entry is the first call's and the
    // second sent nothing.
    EXPECT_EQ(s.fake.sent.size(), 1u);
}
