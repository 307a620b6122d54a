// The party buttons' clicks on the wire: every request leaves through the
// game connection and is read back by the loopback game server's own codec
// from its tables of the party and character layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Char/ChCliHero.h"
#include "Base/exe/ExeApi.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Msg/CharMsg.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"
#include "GamePeerCharTable.h"
#include "GamePeerCodec.h"
#include "GamePeerPartyTable.h"

namespace pt_buttons_wire_test {

constexpr uint32_t kHeroAgent = 30, kHeroId = 7, kUnactivatedAgent = 31, kInvited = 9;

// Keeps the fixture's party but replaces its fake sending with the real connection path, so the
// tests compare encoded bytes instead of logged words.
class PtButtonsWire : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The game connection's tables: the character and party units'.
        CharMsgRegisterChannel();
        PyCliMsgRegisterChannel();
        // This must follow the base SetUp, which fills pyWorld from the fake's table and would
        // overwrite the function.
        pyWorld.send = CharMsgSendRecord;  // the party client's requests go on the wire
        MsCliGetContext()->instanceType = 0;
        parent = MakeParent();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        PtFixture::TearDown();
    }
    // Looks a code up among the party layouts first and falls back to the character ones, which is
    // how 36 is found next to 169. The splitter needs both because the two clients' records arrive
    // in one stream.
    static const GamePeerLayout *Layout(uint32_t code) {
        if (const GamePeerLayout *party = GamePeerPartyLayout(true, code))
            return party;
        return GamePeerCharLayout(true, code);
    }
    HFrame parent = 0;
};

TEST_F(PtButtonsWire, EachClickIsTheRecordTheServerReads) {
    PyCliOnMsg1cc(1);
    PyCliOnMsg1c4(kPtParty, kPtOwn, kHeroAgent, 1, 0);
    PyCliOnMsg1c4(kPtParty, kPtOwn, kUnactivatedAgent, 1, 0);
    const uint32_t values[7] = {20, 0, 0, 0, 0, 0, 0};
    HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
    HeroActivate(kHeroId, kHeroAgent, 0, 0);
    PyCliDescribeBegin(kInvited);
    PyCliPlayerAdd(kInvited, 8, 0);
    PyCliDescribeEnd(kInvited);
    PyCliOnMsg1c6(kInvited);

    // The three frames stand below one another, at y 10 to 34, 40 to 64 and 70 to 100, so a press
    // on a mode button cannot land on kick or leave.
    const HFrame kick = Place(FrCreate(parent, 0, 1, PtActionButtonProc, kPtActionKick, nullptr), {10, 10}, {100, 24});
    const HFrame leave = Place(FrCreate(parent, 0, 2, PtActionButtonProc, kPtActionLeave, nullptr), {10, 40}, {100, 24});
    const HFrame selector = Place(FrCreate(parent, 0, 3, PtModeSelectorProc, 0, nullptr), {10, 70}, {200, 30});
    const auto rec = [](uint32_t code) { return GamePeerRecord(code); };
    struct Row {
        const char *what;
        PtSelection selection;  // for the kick button; kind 0: another button's click
        HFrame other;
        // The records expected from this row's click, in sending order; an empty list means the
        // click must send nothing.
        std::vector<std::vector<uint8_t>> records;
    } rows[] = {
        {"a henchman", {kPtSelectHenchman, 1, 40}, 0, {rec(175).U32(40).bytes}},
        {"a player", {kPtSelectPlayer, 1, kPtOther}, 0, {rec(176).U32(kPtOther).bytes}},
        {"an invitation", {kPtSelectInvitation, 1, kInvited}, 0, {rec(164).U32(kInvited).bytes}},
        {"an own hero", {kPtSelectHero, 1, PtPartyKeyMake(kPtOwn, kHeroAgent)}, 0, {rec(36).U32(kHeroId).bytes}},
        {"an own hero not activated yet", {kPtSelectHero, 1, PtPartyKeyMake(kPtOwn, kUnactivatedAgent)}, 0, {}},
        {"a request", {kPtSelectRequest, 1, kInvited}, 0, {}},
        {"leave: the party, then every hero", {}, leave, {rec(169).bytes, rec(36).U32(38).bytes}},
        {"the hard mode", {}, FrGetChild(selector, kPtModeSelectorHard), {rec(162).U32(1).bytes}},
        {"the normal mode, the current one", {}, FrGetChild(selector, kPtModeSelectorNormal),
         {rec(162).U32(0).bytes}},
    };
    // Joins the rows' records into one sequence of eight. Rows without records add nothing, so a
    // request sent by one of them shows up as a wrong count below.
    std::vector<std::vector<uint8_t>> expected;
    for (const Row &r : rows)
        expected.insert(expected.end(), r.records.begin(), r.records.end());
    std::vector<uint8_t> plain;
    std::string why;
    ExeIoStart();  // the sockets' workers, stopped by any earlier collection
    ASSERT_TRUE(GamePeerCollectSends(
        kCharMsgProtocol,
        [&](MsgConn *conn) {
            // The connection serves only for the length of this callback and is taken away again
            // before it returns, so later sends do not use it.
            CharMsgSetConnForTest(conn);
            for (const Row &r : rows) {
                // Names the row in failures raised inside the loop, which would otherwise all
                // point at the same lines.
                SCOPED_TRACE(r.what);
                // Selecting and clicking are separate messages, and the kick button clears its
                // selection on the click, so each row has to select afresh.
                if (!r.other) {
                    FrSendMsg(kick, kPtActionSelect, UiWord<kPtActionSelect>(&r.selection), nullptr);
                    FrSendMsg(kick, kPtActionClick, 0, nullptr);
                    EXPECT_FALSE(FrIsEnabled(kick)) << "the selection is cleared";
                } else if (r.other == leave) {
                    FrSendMsg(leave, kPtActionClick, 0, nullptr);
                } else {
                    // A mode button asks on the press, whatever its face.
                    const float *f = FrLookup(r.other)->rect.frame;
                    // The middle of the frame's rectangle: f[0] and f[2] are its horizontal edges,
                    // f[1] and f[3] its vertical ones. The result goes to Press as it is, with no
                    // offset added.
                    const float x = (f[0] + f[2]) / 2, y = (f[1] + f[3]) / 2;
                    Press(x, y);
                    Release(x, y);
                }
            }
            CharMsgSetConnForTest(nullptr);
        },
        &plain, &why))
        << why;
    std::vector<GamePeerSent> sent;
    ASSERT_TRUE(GamePeerSplitSends(plain, 175, Layout, &sent, &why)) << why;
    // Stops the test on a mismatch, because the loop below indexes expected by the position in
    // sent and could run past its end.
    ASSERT_EQ(sent.size(), expected.size()) << "nothing else was sent";
    // Comparing by position also checks the order across both clients: the party's 169 has to come
    // before the heroes' 36.
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].record, expected[i]) << "request " << i << " code " << sent[i].code;
}

}  // namespace pt_buttons_wire_test
