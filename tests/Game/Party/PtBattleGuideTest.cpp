// The battle guide over the landed party client (battles stored as its
// messages store them, sends read back from its fake world) and the mission
// client's tournament table fed through the test peer's codec: the row
// order, the action button by type, choices only through a shown, enabled
// action button (Enter, double click), the tournament confirmation and
// its closing, what survives a reopening, and the leave on close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/Mission/MsCliTextScope.h"
#include "Client/Party/PyCliInt.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Party/PtBattleGuideApi.h"
#include "PtFixture.h"

namespace {

constexpr uint32_t kMap = 88, kKindA = 4, kKindB = 15;
// kTournUnknown is never published, so the mission client has no record for it. kTournClosed is
// published with kind 1 where it is used, the others with kind 0.
constexpr uint32_t kTournOpen = 40, kTournJoin = 41, kTournClosed = 42, kTournUnknown = 43;

// The sink is a plain function and finds the running test's list here. Null means that no test is
// listening.
std::vector<std::u16string> *g_lines = nullptr;
void Sink(uint32_t, const char16_t *text) {
    // Only the guide's own lines: the row fill logs nothing of its own.
    if (g_lines && text && std::u16string(text).find(u"CBattleGuideFrame") != std::u16string::npos)
        g_lines->push_back(text);
}

// The guide gets the address of this through its services, so the remembered type outlives a
// window and a reopened guide finds it.
uint32_t g_type = kBattleTypeNone;
std::vector<uint32_t> g_shown;  // tournaments the details button asked to show
// Notes the tournament and passes each message on to the default handler, so the listener
// otherwise behaves as a plain frame.
uintptr_t ListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_TOURNAMENT_SHOW)
        g_shown.push_back(uint32_t(value));
    return FrDefProc(msg, value, out);
}
// One remembered text per map kind: the guide's service picks entry 0 for kind 0 and entry 1 for
// any other.
CArray<char16_t> g_texts[2];

class PtBattleGuideTest : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        if (HasFatalFailure())
            return;
        MsnMsgRegisterChannel();
        // Set before the seam goes in and cleared after it comes out, so the seam is never
        // installed without its fake.
        g_msCliTextFake = &textFake;
        MsCliTextSetSeamForTest(&kMsCliTextFakeSeam);
        Map(kKindA);
        // The tests run as the leader of a launched party. The last one takes the leader flag away
        // to see the leave held back.
        PyCliGetContext()->parties.stateFlags |= kPyStateLeader | kPyStateLaunched;
        g_type = kBattleTypeNone;
        // These buffers are globals, so a text from an earlier test is dropped here. The single
        // zero character makes data a valid empty string rather than a pointer to nothing.
        for (CArray<char16_t> &t : g_texts) {
            ArrayTruncate(&t, 0);
            ArrayPush(&t, char16_t(0));
        }
        // Static because the guide is handed its address and calls through it long after SetUp has
        // returned.
        static constexpr BattleGuideServices kServices = {
            .battleType = [] { return &g_type; },
            .text = [](uint32_t kind) { return &g_texts[kind ? 1 : 0]; },
        };
        BattleGuideSetServices(&kServices);
        g_lines = &lines;
        LogAddSink(Sink);
        owner = MakeParent();
    }
    // The sink goes first, so nothing is added to the list during the teardown. The windows are
    // destroyed while the services are still set, because a guide that goes away stores its text
    // through them.
    void TearDown() override {
        LogRemoveSink(Sink);
        g_lines = nullptr;
        if (owner)
            FrDestroy(owner);
        Frame();
        BattleGuideSetServices(nullptr);
        MsCliTextSetSeamForTest(nullptr);
        g_msCliTextFake = nullptr;
        ConstClearTestRowsForTest();
        PtFixture::TearDown();
    }
    // Rewrites the row of the one test map, so changing the kind leaves the map id alone. The
    // tests call it before Open, as the guide's texts depend on the kind.
    static void Map(uint32_t type) {
        MissionDef row{};
        row.type = type;
        ConstSupplyMissionForTest(kMap, row);
        MsCliGetContext()->mapId = kMap;
        MsCliGetContext()->instanceType = 0;
    }
    // A tournament record: the kind (record field 20) lands in word 19.
    static void Tournament(uint32_t index, uint32_t kind) {
        GamePeerRecord r(0x176);
        // Fields without a meaning for the tests get 0x40 + i, so field 4 holds 0x44 and no two of
        // them are alike. Field 3 differs by tournament: 59040 for index 40.
        for (uint32_t i = 1; i <= 23; ++i)
            r.U32(i == 1 ? index : i == 3 ? 59000 + index : i == 5 ? 0 : i == 20 ? kind : i == 23 ? 1 : 0x40 + i);
        ASSERT_EQ(MsCliTextDeliver(r), 1);
    }
    // Delivers one record for each row and then a single 0x175, which goes out even for an empty
    // list.
    static void PublishTournaments(std::initializer_list<std::pair<uint32_t, uint32_t>> rows) {
        for (const auto &[index, kind] : rows)
            Tournament(index, kind);
        ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x175)), 1);
    }
    // Stores the battle directly in the party client. The tournament's state goes into the fake
    // world only when there is a tournament, as 0 means none. A guide that is already open is told
    // separately, as the first test does.
    void Battle(uint32_t index, uint32_t type, uint32_t tournament = 0, uint32_t state = 0) {
        // The 7 shows up again as the number in the description of a type 4 battle on kind B.
        PyCliBattleStore(index, type, u"Vendral", 0, 7, tournament);
        if (tournament)
            pyFake.tournaments[tournament] = state;
    }
    void Open() {
        window = FrCreate(owner, 0x20, 45, PartyBattleProc, 0, u"PartyBattle");
        const FrPoint at{100, 50};
        const FrSize size{500, 600};
        FrSetRect(window, &at, &size);
        Frame();
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    HFrame Rows() const { return BattleGuideGetRows(window); }
    // Walks the list from its first row, each step going on from the id of the row before, until
    // no row comes back. Row ids are battle indexes, so the type is looked up in the party client.
    std::vector<uint32_t> Order() const {
        std::vector<uint32_t> types;
        HFrame row = 0;
        uint32_t id = 0;
        for (CtlFrameListGetRowRelative(Rows(), kCtlRowFirst, 0, &row, &id); row;
             CtlFrameListGetRowRelative(Rows(), kCtlRowNext, id, &row, &id))
            types.push_back(PyCliBattleGet(id)->battleType);
        return types;
    }
    // Selects by battle index through a message to the list, so it does not depend on where the
    // row is laid out.
    void Select(uint32_t index) {
        FrSendMsg(Rows(), 88, index, nullptr);
        Frame();
    }
    void Click(HFrame f, bool twice = false) {
        ASSERT_TRUE(f && FrIsValid(f));
        const float *r = FrLookup(f)->rect.frame;
        // An unlaid frame has no width, and a press at its middle would land somewhere else.
        ASSERT_GT(r[2], r[0]) << "laid out";
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        Press(x, y);
        Release(x, y);
        // The platform reports the second press of a double click as its own message instead of
        // another button down, so the order is down, up, double click, up.
        if (twice) {
            Mouse(kWmLButtonDblClk, 1, x, y);
            Release(x, y);
        }
        Frame();
    }
    // Types at the end of whatever the edit holds and runs a frame after each character, so the
    // action button has followed the text by the time it returns.
    void Type(const std::u16string &text) {
        FrSetFocus(Child(kBattleGuideEdit));
        Frame();
        for (char16_t c : text) {
            // The low word is the repeat count 1, and the scan code sits from bit 16 up. The
            // letter itself comes with kWmChar, so the same key serves for every character.
            PlatPostToTopLevel(kWmKeyDown, 0x10, PlatLParam(1 | (0x2A << 16)));
            PlatPostToTopLevel(kWmChar, c, PlatLParam(1 | (0x2A << 16)));
            // Bits 30 and 31 say that the key was down before and is now going up.
            PlatPostToTopLevel(kWmKeyUp, 0x10, PlatLParam(1 | (0x2A << 16) | (3u << 30)));
            Frame();
        }
    }
    // The key is posted to the top level window and goes to whichever frame has the focus, so the
    // edit is given it first. A frame runs before the release, and the guide may already be gone
    // by then.
    void Enter() {
        FrSetFocus(Child(kBattleGuideEdit));
        PlatPostToTopLevel(kWmKeyDown, kVkReturn, PlatLParam(1 | (0x1C << 16)));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, kVkReturn, PlatLParam(1 | (0x1C << 16) | (3u << 30)));
        Frame();
    }
    // Swapping empties the fake's record, so each call gives only what was sent since the one
    // before. A bare call throws away earlier sends.
    std::vector<std::vector<uint32_t>> Sent() {
        std::vector<std::vector<uint32_t>> s;
        s.swap(pyFake.sent);
        return s;
    }

    MsCliTextFake textFake;
    std::vector<std::u16string> lines;
    HFrame owner = 0, window = 0;
};

TEST_F(PtBattleGuideTest, RowsSortTournamentsFirstAndTypeFourLastWithTypeTenLoggedEachTime) {
    PublishTournaments({{kTournOpen, 0}, {kTournJoin, 0}});
    Battle(1, 4);
    Battle(2, 5);
    Battle(3, 2);
    Battle(4, 3);
    Battle(5, 1);
    Battle(6, 0);
    Battle(7, 7, kTournJoin, 1);
    Battle(8, 6, kTournOpen, 0);
    Battle(9, 8, kTournJoin, 1);  // never listed
    Open();
    // The battles were stored with types 4, 5, 2, 3, 1, 0, 7, 6 and 8, so neither the index nor
    // the type number gives this order. Nine are stored and eight are listed.
    EXPECT_EQ(Order(), (std::vector<uint32_t>{6, 7, 0, 1, 3, 2, 5, 4}));
    EXPECT_TRUE(lines.empty());

    Battle(10, 10);
    // The guide is already open, so it needs this message to fill its rows again with the new
    // battle.
    FrSendUiMsg(UI_MSG_TOURNAMENTS_CHANGED, 0, nullptr);
    Frame();
    const std::vector<uint32_t> order = Order();
    ASSERT_EQ(order.size(), 9u);
    // Types 10 and 6 share a sort code, so their order between themselves is left open. The first
    // two rows are skipped and the other seven compared.
    EXPECT_EQ(std::vector<uint32_t>(order.begin() + 2, order.end()), (std::vector<uint32_t>{7, 0, 1, 3, 2, 5, 4}))
        << "type 10 sorts with type 6";
    ASSERT_FALSE(lines.empty());
    // Sorting may look the type up any number of times, so the text of each line is checked and
    // not how many there are.
    for (const std::u16string &line : lines)
        EXPECT_NE(line.find(u"Battle type 10 is not being handled by CBattleGuideFrame::BattleTypeToSortCodeLut()!"),
                  std::u16string::npos);
    // Cleared so that the one direct lookup below is counted alone.
    lines.clear();
    EXPECT_EQ(BattleTypeToSortCodeLut(10), 0u);
    EXPECT_EQ(lines.size(), 1u) << "one line a lookup";
}

TEST_F(PtBattleGuideTest, RowTextsFollowTheMapKindAndTypeAndAnUnknownTournamentShowsNoName) {
    PublishTournaments({{kTournOpen, 0}});
    const MsnTourn *open = MsCliTournGet(kTournOpen);
    ASSERT_TRUE(open);
    Battle(1, 0);
    Battle(2, 1);
    Battle(3, 2);
    Battle(4, 4);
    Battle(5, 6, kTournOpen, 0);
    Battle(6, 7, kTournUnknown, 1);
    Battle(7, 10);
    // The empty literal is what a tournament without a record gives for its name.
    const TextParam name{kTextParamFirstLiteral, u"Vendral"}, none{kTextParamFirstLiteral, u""};
    const auto encode = [](uint32_t id, TextParams params) { return std::u16string(TextEncodeIdParams(id, params)); };
    // The name id is read from the client's own record, so the expected text follows whatever the
    // delivery stored there.
    const auto tournName = [&] { return TextParam(kTextParamFirstNested, TextEncodeId(open->words[kMsCliTournWordNameId])); };
    // Each case sets the map kind, opens the guide and reads one battle's row. Type 0 takes 59785
    // on kind A and 59787 on kind B. The unknown tournament keeps its title with an empty name,
    // and its description has no parameters.
    const struct {
        uint32_t mapType, index;
        std::u16string title, description;
    } cases[] = {
        {kKindA, 1, encode(59785, {}), encode(59786, {})},
        {kKindB, 1, encode(59787, {}), encode(59788, {})},
        {kKindA, 2, encode(3, {}), u""},  // kind A has no texts for type 1
        {kKindB, 2, encode(59892, {}), encode(59893, {})},
        {kKindA, 3, encode(59807, {name}), encode(59808, {name})},
        {kKindB, 4, encode(59874, {name}), encode(59875, {name, {1, 7}})},
        {kKindA, 5, encode(59795, {tournName()}),
         encode(59796, {{1, open->words[18]},
                        {kTextParamFirstNested, TextEncodeId(ConstTournamentGetNameId(open->words[19]))},
                        {2, open->words[17]}})},
        {kKindB, 6, encode(59803, {none}), encode(59804, {})},
        {kKindA, 7, encode(63135, {}), encode(63136, {})},
    };
    for (const auto &c : cases) {
        // The kind is set before the guide opens, and the guide is destroyed at the end of each
        // turn, so every case gets rows built for its own map.
        Map(c.mapType);
        Open();
        const HFrame row = FrGetChild(Rows(), int32_t(c.index));
        ASSERT_TRUE(row) << "battle " << c.index;
        CArray<char16_t> text;
        CtlTextMlGetRawText(FrGetChild(row, kBattleGuideRowTitle), &text);
        // With a count of 0 the data pointer may be null, from which a string must not be made.
        EXPECT_EQ(std::u16string(text.count ? text.data : u""), c.title) << "battle " << c.index << " map " << c.mapType;
        CtlTextMlGetRawText(FrGetChild(row, kBattleGuideRowDescription), &text);
        EXPECT_EQ(std::u16string(text.count ? text.data : u""), c.description)
            << "battle " << c.index << " map " << c.mapType;
        FrDestroy(window);
        Frame();
    }
}

TEST_F(PtBattleGuideTest, TheActionButtonFollowsTheSelectedType) {
    PublishTournaments({{kTournOpen, 0}, {kTournJoin, 0}, {kTournClosed, 1}});
    Battle(1, 0);
    Battle(2, 3);
    Battle(3, 5);
    Battle(4, 6, kTournOpen, 0);
    Battle(5, 7, kTournJoin, 1);
    Battle(6, 7, kTournClosed, 1);
    Battle(7, 7, kTournUnknown, 1);  // the mission client has no record yet
    Battle(8, 10);
    Open();
    // SetUp left no remembered type, so the guide opens without a selection.
    EXPECT_FALSE(FrIsEnabled(Child(kBattleGuideChoose))) << "nothing selected";
    EXPECT_FALSE(FrIsVisible(Child(kBattleGuideDetails)));
    // Battles 4 to 7 are tournaments and show the details button even when they cannot be chosen:
    // 6 has kind 1 and 7 has no record. Type 10 shows it too. Battle 2 has type 3 and waits for a
    // text.
    const struct {
        uint32_t index;
        bool enabled, details, edit;
    } cases[] = {
        {1, true, false, false}, {2, false, false, true}, {3, true, false, false}, {4, true, true, false},
        {5, true, true, false},  {6, false, true, false}, {7, false, true, false}, {8, false, true, false},
    };
    for (const auto &c : cases) {
        Select(c.index);
        EXPECT_EQ(FrIsEnabled(Child(kBattleGuideChoose)) != 0, c.enabled) << "battle " << c.index;
        EXPECT_EQ(FrIsVisible(Child(kBattleGuideDetails)) != 0, c.details) << "battle " << c.index;
        EXPECT_EQ(FrIsVisible(Child(kBattleGuideEdit)) != 0, c.edit) << "battle " << c.index;
        EXPECT_EQ(FrIsVisible(Child(kBattleGuideLabel)) != 0, c.edit) << "battle " << c.index;
        // What is kept is the type and not the index: selecting battle 4 leaves 6.
        EXPECT_EQ(g_type, PyCliBattleGet(c.index)->battleType) << "the choice is remembered";
    }
    Select(2);
    Type(u"go");
    EXPECT_TRUE(FrIsEnabled(Child(kBattleGuideChoose))) << "type 3 with a text";
}

TEST_F(PtBattleGuideTest, EnterAndDoubleClicksChooseOnlyThroughAnEnabledActionButton) {
    PublishTournaments({{kTournClosed, 1}});
    Battle(1, 3);
    Battle(2, 10);
    Battle(3, 7, kTournClosed, 1);
    Open();
    Select(1);
    Enter();
    EXPECT_TRUE(Sent().empty()) << "an empty text for type 3";
    // Battle 2 is of the unhandled type 10 and battle 3 is a tournament of kind 1, so both leave
    // the action button disabled. A double click must then neither send nor ask.
    for (uint32_t index : {2u, 3u}) {
        const HFrame row = FrGetChild(Rows(), int32_t(index));
        Click(row, true);
        EXPECT_TRUE(Sent().empty()) << "battle " << index;
        EXPECT_FALSE(Child(kBattleGuideConfirm)) << "battle " << index;
        // The next turn looks its row up in this window, so the test stops here if the guide has
        // closed.
        ASSERT_TRUE(FrIsValid(window));
    }
    Select(1);
    Type(u"Tolvaric");
    Enter();
    const std::vector<std::vector<uint32_t>> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_GE(sent[0].size(), 3u);
    EXPECT_EQ(sent[0][0], 171u);
    EXPECT_EQ(sent[0][1], 1u);
    // The text is packed two characters to a word with the first in the low half: 'T' is 0x54 and
    // 'o' 0x6F, which makes 0x006F0054. The battle index stands in the word before it.
    EXPECT_EQ(sent[0][2], uint32_t(u'T' | u'o' << 16));
    EXPECT_FALSE(FrIsValid(window)) << "a choice closes the guide";
}

TEST_F(PtBattleGuideTest, ATournamentAsksFirstAndItsQuestionGoesWithTheTournament) {
    PublishTournaments({{kTournJoin, 0}});
    Battle(4, 7, kTournJoin, 1);
    Open();
    Select(4);
    // g_shown is a global and may still hold entries from an earlier test.
    g_shown.clear();
    // A child of the owner and not of the guide, so it hears the message from outside and goes
    // with the owner in TearDown.
    const HFrame listener = FrCreate(owner, 0, 99, ListenerProc, 0, nullptr);
    FrRegisterMsg(listener, UI_MSG_TOURNAMENT_SHOW);
    Click(Child(kBattleGuideDetails));
    EXPECT_EQ(g_shown, std::vector<uint32_t>{kTournJoin}) << "the details button shows the tournament";
    Click(Child(kBattleGuideChoose));
    const HFrame box = Child(kBattleGuideConfirm);
    ASSERT_TRUE(box);
    // The question carries the tournament's index, 41, and not the battle's 4.
    EXPECT_EQ(FrGetUserData(box), kTournJoin);
    EXPECT_TRUE(Sent().empty()) << "nothing before the answer";

    // The server empties the party's battle list: the question goes.
    PyCliOnMsg1b6();
    Frame();
    EXPECT_FALSE(Child(kBattleGuideConfirm));
    EXPECT_TRUE(Order().empty());

    // It comes back; a yes enters it.
    PyCliOnMsg1b5(4, 7, u"Vendral", 0, 7, kTournJoin);
    Frame();
    // The list was emptied in between, so the returned battle is selected afresh.
    Select(4);
    Click(Child(kBattleGuideChoose));
    ASSERT_TRUE(Child(kBattleGuideConfirm));
    // Speaks for the box by sending its notification to the guide, so no button inside it has to
    // be found and clicked.
    FrNotifyParent(Child(kBattleGuideConfirm), 11, 0, nullptr);
    Frame();
    const std::vector<std::vector<uint32_t>> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 171u);
    // The choice names the battle, 4, although the question was held under the tournament's index.
    EXPECT_EQ(sent[0][1], 4u);
}

TEST_F(PtBattleGuideTest, ButtonsStandAlongTheLowerEdgeFromTheRightWithTheTextRowAndTheListAbove) {
    PublishTournaments({{kTournOpen, 0}});
    Battle(1, 3);
    Battle(2, 6, kTournOpen, 0);
    Open();
    const auto rect = [&](uint32_t id) {
        const float *r = FrLookup(Child(id))->rect.frame;
        return std::vector<float>(r, r + 4);
    };
    // Entries 0 and 2 are the left and right edges, 1 and 3 the lower and upper ones. Heights grow
    // upward, so the list above the buttons has the larger numbers.
    const std::vector<float> whole(FrLookup(window)->rect.frame, FrLookup(window)->rect.frame + 4);
    // Battle 2 brings up the details button and battle 1 the text row. Both use the same window,
    // so the layout has to follow a change of selection as well.
    for (const uint32_t selected : {2u, 1u}) {
        Select(selected);
        Frame();
        const std::vector<float> leave = rect(kBattleGuideLeave), choose = rect(kBattleGuideChoose),
                                 list = rect(kBattleGuideList);
        EXPECT_NEAR(leave[1], choose[1], 0.01f) << "one row";
        EXPECT_NEAR(choose[2], leave[0], 0.01f) << "choose left of leave";
        EXPECT_GE(leave[2] - leave[0], 100.0f - 0.01f);
        EXPECT_GE(choose[2] - choose[0], 100.0f - 0.01f);
        // The lower edge expected of the list: buttons that end at 80 put it at 83. The text row,
        // when it shows, takes the buttons' place in this sum.
        float above = std::max(leave[3], choose[3]) + 3;
        if (selected == 2) {
            const std::vector<float> details = rect(kBattleGuideDetails);
            EXPECT_NEAR(details[2], choose[0], 0.01f) << "details left of choose";
        } else {
            const std::vector<float> label = rect(kBattleGuideLabel), edit = rect(kBattleGuideEdit);
            EXPECT_GE(label[1], above - 0.01f) << "the text row above the buttons";
            EXPECT_NEAR(edit[0], label[2] + 5, 0.01f) << "the edit 5 right of its label";
            above = std::max(label[3], edit[3]) + 3;
        }
        EXPECT_NEAR(list[1], above, 0.01f) << "the list fills the rest, 3 above the row below it";
        EXPECT_NEAR(list[3], whole[3], 1.0f);
    }
}

TEST_F(PtBattleGuideTest, ReopeningRestoresTheTypeAndTheMapKindsTextAndClosingLeavesThroughTheGate) {
    Battle(1, 0);
    Battle(2, 3);
    Open();
    Select(2);
    Type(u"Ab");
    FrDestroy(window);
    Frame();
    EXPECT_EQ(g_type, 3u);
    // Destroying the guide is what stores the text. SetUp chose kind A, whose text is entry 0.
    EXPECT_EQ(std::u16string(g_texts[0].data), u"Ab");

    Open();
    uint32_t selected = 0;
    ASSERT_TRUE(CtlFrameListGetSelection(Rows(), &selected));
    // The selection comes back through the type: 3 was remembered and battle 2 has it, though
    // battle 1 stands first in the client.
    EXPECT_EQ(selected, 2u);
    EXPECT_EQ(CtlEditGetLength(Child(kBattleGuideEdit)), 2u);
    FrDestroy(window);
    Frame();

    // Kind B keeps its own text.
    Map(kKindB);
    Open();
    EXPECT_EQ(CtlEditGetLength(Child(kBattleGuideEdit)), 0u);
    // Throws away what the steps so far have sent, so the comparison below sees only the leave.
    Sent();

    // Closing leaves the selection through the party client's gate.
    EXPECT_EQ(FrClose(window), 1u);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{160}}));
    // The party stays launched and only the leader and launch request flags go. Closing succeeds
    // as before, but nothing is sent.
    PyCliGetContext()->parties.stateFlags &= ~(kPyStateLeader | kPyStateLaunchRequest);
    Open();
    EXPECT_EQ(FrClose(window), 1u);
    EXPECT_TRUE(Sent().empty()) << "not the leader";
}

}  // namespace
