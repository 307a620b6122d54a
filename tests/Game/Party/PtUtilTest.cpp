// The party windows' shared functions over the landed mission, character
// and party clients: the sums, the invite test, the map tests and the
// tables, each as a table of cases.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Mission/MsCliMsg.h"
#include "Const/ConstTestRows.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"
#include "TestSupport/TestSupport.h"

namespace pt_util_test {

// The single mission row that Map() fills again for every case, so a case sees just the values of
// the latest Map() call.
constexpr uint32_t kMap = 12;

class PtUtil : public PtFixture {
protected:
    // The supplied mission row is dropped here so that a row set by one test does not reach the
    // next.
    void TearDown() override {
        ConstClearTestRowsForTest();
        PtFixture::TearDown();
    }
    // Fields not passed stay zero, and the map id is written straight into the mission context,
    // with no server message. The instance type is not touched; a test that depends on it sets it
    // itself.
    static void Map(uint32_t type, uint32_t flags, uint32_t partySize = 0) {
        MissionDef row{};
        row.type = type;
        row.flags = flags;
        row.partySize = partySize;
        ConstSupplyMissionForTest(kMap, row);
        MsCliGetContext()->mapId = kMap;
    }
};

// The size is 2 players + 2 heroes + 1 henchman + 3 extra = 8. The member count leaves out the
// henchman but keeps the extra count: 2 + 2 + 3 = 7. Index 0 gives the same sums as the own
// party's index.
TEST_F(PtUtil, SizesAddTheExtraCountPlayersHeroesAndHenchmenOfThatPartyOnly) {
    EXPECT_EQ(PtPartySize(kPtParty), 2u);
    PyCliOnMsg1c4(kPtParty, kPtOwn, 30, 1, 0);         // a hero of the own player
    PyCliOnMsg1c4(kPtParty, kPtOther, 31, 1, 0);       // and one of the other
    PyCliOnMsg1c1(kPtParty, 32, u"Vendral", 0, 0);     // a henchman
    PyCliOnMsg1dc(kPtParty, 3);                        // the server's extra count
    EXPECT_EQ(PtPartySize(0), 8u);
    EXPECT_EQ(PtPartySize(kPtParty), 8u);
    EXPECT_EQ(PtPartyCountMembers(0), 7u) << "henchmen are not counted";
    EXPECT_EQ(PtPartySize(77), 0u) << "a party index that names no party";
    EXPECT_EQ(PtPartyCountMembers(77), 0u);
}

TEST_F(PtUtil, TheStateLineFollowsTheOwnPartysPlayersLeaderRequestsAndInvitations) {
    LogCapture log;
    // Take has to empty the log as well as return it, since each comparison below expects one line
    // and not the earlier ones.
    const auto line = [&log] {
        PtCaptureNote();
        return log.Take();
    };
    EXPECT_EQ(line(), "Game: party 3 players 4 5 leader 1 requests none invitations none\n");
    // The two parties are described before a request or invitation names them, with players 28 and
    // 29 as their members.
    for (const uint32_t party : {8u, 9u}) {
        PyCliDescribeBegin(party);
        PyCliPlayerAdd(party, 20 + party, 0);
        PyCliDescribeEnd(party);
    }
    PyCliOnMsg1c7(9);  // party 9 asks to join
    PyCliOnMsg1c6(8);  // party 8 is invited
    PyCliOnMsg1cc(0);  // the own player no longer leads
    EXPECT_EQ(line(), "Game: party 3 players 4 5 leader 0 requests 9 invitations 8\n");
    // Takes back the request of party 9 alone; the invitation to party 8 has to stay in the next
    // line.
    PyCliOnMsg1c9(9);
    PyCliOnMsg1d2(kPtParty, kPtOther);  // the other player leaves
    EXPECT_EQ(line(), "Game: party 3 players 4 leader 0 requests none invitations 8\n");
    PyCliReset();
    EXPECT_EQ(line(), "") << "no line before the server names the own party";
}

TEST_F(PtUtil, InviteTestWritesThePlayerNumberEvenWhenItRefuses) {
    constexpr uint32_t kStranger = 6, kInvited = 7, kHench = 40, kPlainNpc = 41, kHenchInParty = 42;
    Spawn(20, kCharKeyPlayer + kPtOther);
    Spawn(21, kCharKeyPlayer + kStranger);
    Spawn(22, kCharKeyPlayer + kInvited);
    AddNpc(1, 0x10);
    AddNpc(2, 0x08);
    Spawn(kHench, kCharKeyNpc + 1);
    Spawn(kPlainNpc, kCharKeyNpc + 2);
    // Same definition as kHench, so the differing answers for agents 40 and 42 can come only from
    // membership in the party.
    Spawn(kHenchInParty, kCharKeyNpc + 1);
    PyCliOnMsg1c1(kPtParty, kHenchInParty, u"Tolvaric", 0, 0);
    // An outgoing invitation: a described party holding the invited player.
    PyCliDescribeBegin(9);
    // The invitation below names party 9, while the invite test asks about player 7; this entry
    // links the two.
    PyCliPlayerAdd(9, kInvited, 0);
    PyCliDescribeEnd(9);
    PyCliOnMsg1c6(9);
    // Checks the setup first, so that a failure for agent 22 further down points at the invite
    // test and not at a missing invitation.
    ASSERT_EQ(PyCliIsPlayerInOutgoingRequest(kInvited), 1u);

    struct Case {
        uint32_t agent, can, player;
    } cases[] = {
        {kPtOwnAgent, 0, kPtOwn},  // already in the own party
        {20, 0, kPtOther},         // so is the other player
        {21, 1, kStranger},
        {22, 0, kInvited},         // invited already
        {kHench, 1, 0},            // a hireable henchman
        {kHenchInParty, 0, 0},     // one who is in the party
        {kPlainNpc, 0, 0},         // a character that is not hireable
        {999, 0, 0},               // an agent nobody knows
    };
    for (const Case &c : cases) {
        // A value no case expects: it shows that the number is written on refusal too, and that an
        // agent who is no player yields 0 rather than leaving the variable alone.
        uint32_t player = 0xDEAD;
        EXPECT_EQ(PtCanInviteAgent(c.agent, &player), c.can) << "agent " << c.agent;
        EXPECT_EQ(player, c.player) << "agent " << c.agent;
        // The number is optional; a null pointer must not change the answer.
        EXPECT_EQ(PtCanInviteAgent(c.agent, nullptr), c.can) << "agent " << c.agent;
    }
}

// The three answers are independent. Type 4 loses its outpost answer when the instance goes from 0
// to 1 but keeps the start button, and the row with flag 0x80000 refuses a party yet still shows
// the button.
TEST_F(PtUtil, MapTestsReadTheCurrentMapsTypeFlagsAndInstance) {
    struct Case {
        uint32_t type, flags, instance, allows, start, outpost;
    } cases[] = {
        {0, 0, 0, 1, 1, 0},          {4, 0, 0, 1, 1, 1},         {4, 0, 1, 1, 1, 0},
        {15, 0, 0, 1, 1, 1},         {2, 0, 0, 1, 0, 0},          {3, 0, 0, 1, 0, 0},
        {10, 0, 0, 1, 0, 0},         {13, 0, 0, 1, 0, 0},         {16, 0, 0, 1, 0, 0},
        {12, 0x80000, 0, 0, 1, 0},   {1, 0x1000000, 0, 1, 0, 0},  {40, 0, 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        Map(c.type, c.flags);
        MsCliGetContext()->instanceType = c.instance;
        EXPECT_EQ(PtMapAllowsParty(), c.allows) << "type " << c.type << " flags " << c.flags;
        EXPECT_EQ(PtMapShowsStartButton(), c.start) << "type " << c.type << " flags " << c.flags;
        EXPECT_EQ(PtMapIsOutpostMission(), c.outpost) << "type " << c.type << " instance " << c.instance;
    }
    Map(0, 0, 6);
    EXPECT_EQ(PtMapPartySizeMax(), 6u);
    // An id equal to the row count lies one past the last row, so the size must come back as 0
    // without a row being read.
    MsCliGetContext()->mapId = kConstMissionCount;
    EXPECT_EQ(PtMapPartySizeMax(), 0u) << "no map";
}

TEST_F(PtUtil, SearchCategoriesWalkEachOnceInDisplayOrder) {
    std::vector<uint32_t> walk, texts;
    for (uint32_t position = 0; PtSearchCategorySortOrder(position) != kPtSearchCategoryEnd; ++position) {
        // Bounds the loop, so a missing end mark fails the test instead of hanging it.
        ASSERT_LT(position, 10u) << "the walk never ends";
        walk.push_back(PtSearchCategorySortOrder(position));
    }
    EXPECT_EQ(walk, (std::vector<uint32_t>{1, 2, 0, 4, 3}));
    EXPECT_EQ(PtSearchCategorySortOrder(100), kPtSearchCategoryEnd);
    // Runs two past the five categories of the walk: 5 and 6 both get the fallback text 100298.
    for (uint32_t category = 0; category < 7; ++category)
        texts.push_back(PtSearchCategoryText(category));
    EXPECT_EQ(texts, (std::vector<uint32_t>{57782, 57784, 57785, 57786, 57833, 100298, 100298}));
}

// The high half is shifted up by 16 bits and the low half fills the rest: 4 and 0xFFFE give
// 0x4FFFE.
TEST_F(PtUtil, KeysKeepBothHalvesUpTo0xfffe) {
    struct Case {
        uint32_t high, low, key;
    } cases[] = {{0, 0, 0}, {1, 2, 0x10002}, {0xFFFE, 0xFFFE, 0xFFFEFFFE}, {kPtOwn, 0xFFFE, 0x4FFFE}};
    for (const Case &c : cases) {
        EXPECT_EQ(PtPartyKeyMake(c.high, c.low), c.key);
        uint32_t high = 0, low = 0;
        PtPartyKeySplit(c.key, &high, &low);
        EXPECT_EQ(high, c.high);
        EXPECT_EQ(low, c.low);
        // Either output may be null. These two calls check no value, only that the split copes
        // with it.
        PtPartyKeySplit(c.key, nullptr, &low);
        PtPartyKeySplit(c.key, &high, nullptr);
    }
}

TEST_F(PtUtil, CompositionMessagesAreExactlyTheEightAndAFrameHearsEach) {
    std::vector<uint32_t> in;
    // The upper bound is excluded, so the last code tried is 0x10000134.
    for (uint32_t code = 0x10000110; code < 0x10000135; ++code)
        if (PtPartyIsCompositionMsg(code))
            in.push_back(code);
    const std::vector<uint32_t> eight{0x10000118, 0x10000119, 0x1000011a, 0x1000011b,
                                      0x1000011c, 0x10000120, 0x10000125, 0x1000012f};
    EXPECT_EQ(in, eight);

    // Static because the frame procedure below captures nothing and could not reach an ordinary
    // local. It outlives the test, hence the clear before use.
    static std::vector<uint32_t> heard;
    heard.clear();
    const HFrame parent = MakeParent();
    const HFrame f = FrCreate(parent, 0, 1,
                              [](const FrameMsg *msg, uintptr_t value, void *out) -> uintptr_t {
                                  // The procedure also receives the frame's own messages, such as
                                  // those of its creation, which must not enter the list.
                                  if (PtPartyIsCompositionMsg(msg->id))
                                      heard.push_back(msg->id);
                                  return FrDefProc(msg, value, out);
                              },
                              0, nullptr);
    // Has to come before the sends, as the frame hears these codes through this registration. The
    // final comparison also proves that each arrives once and in sending order.
    PtPartyRegisterMsgs(f);
    const uintptr_t record[2] = {0, 0};
    for (uint32_t code = 0x10000110; code < 0x10000135; ++code)
        FrSendUiMsg(code, reinterpret_cast<uintptr_t>(record), nullptr);
    EXPECT_EQ(heard, eight);
    FrDestroy(parent);
}

// The bits add up on a base of 0x468000: 0x1000 adds 0x1000, 0x2000 adds 0x100000 and 0x4000 adds
// 0x200000. All three give 0x769000, and 0x0100 changes nothing.
TEST_F(PtUtil, RowTextStyleFollowsTheRowsStyleBits) {
    struct Case {
        uint32_t rowStyle, text;
    } cases[] = {{0, 0x468000},      {0x1000, 0x469000}, {0x2000, 0x568000},
                 {0x4000, 0x668000}, {0x7000, 0x769000}, {0x0100, 0x468000}};
    const HFrame parent = MakeParent();
    uint32_t id = 1;
    for (const Case &c : cases) {
        // The rows live side by side until the parent goes, so each needs its own child id.
        const HFrame row = FrCreate(parent, c.rowStyle, id++, FrDefProc, 0, nullptr);
        EXPECT_EQ(PtRowTextStyle(row), c.text) << std::hex << c.rowStyle;
    }
    FrDestroy(parent);
}

TEST_F(PtUtil, LeaderNameIsTheFirstPlayersAndTeamCaptionNumbersItsEntry) {
    EXPECT_TRUE(TextIsEncoded(PtPartyLeaderName(0)));
    EXPECT_EQ(std::u16string(PtPartyLeaderName(0)), std::u16string(TextEncodeId(3)))
        << "a leader whose record has not come reads as text 3";
    MsCliGetContext()->instanceType = 1;
    MsCliOnMsg1af(1, 100, kMsnTeamPlayer, 0, 0, u"Vendral");
    MsCliOnMsg1af(2, 101, kMsnTeamPlayer, 0, 0, u"Tolvaric");
    // Gives entry 1 the number 7. Entry 2 gets no such message, so its caption is the bare name.
    MsCliOnMsg1ae(1, 7, 0, u"Vendral");
    // A copy, which keeps the characters behind c_str() alive while the expected caption is built.
    const std::u16string name1 = MsCliTeamEntryGetName(1);
    EXPECT_EQ(std::u16string(PtTeamCaption(1)), std::u16string(TextEncodeIdParams(2655, {{1, 7}, {10, name1.c_str()}})));
    EXPECT_EQ(std::u16string(PtTeamCaption(2)), std::u16string(MsCliTeamEntryGetName(2))) << "an entry without number";
}

}  // namespace pt_util_test
