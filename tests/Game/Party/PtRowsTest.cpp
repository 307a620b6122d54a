// The roster rows over the landed party, character and pet clients: what
// each row tells the roster, what it asks of the controls beneath it (read
// by stand-in status and name controls that record their messages), the
// pet toggle's number and state, and another party's count, tip and leader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliPet.h"
#include "Client/Char/ChCliQuery.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"

namespace pt_rows_test {

// A control message a stand-in heard: {frame, id, word}.
struct Heard {
    HFrame frame;
    // Message number as the control received it; Words filters on it together with the frame.
    uint32_t id;
    uintptr_t word;
};
std::vector<Heard> g_heard;
std::vector<PtSelection> g_selected;  // the rows' kPtRowNotifySelect
std::vector<uint32_t> g_refiled;      // the rows' kPtRowNotifyRefile
uint32_t g_selectedAgent = 0;
}  // namespace pt_rows_test

// Declared outside the test namespace, beside PtSelection, because comparing two vectors looks the
// element's operator up by the element's own namespace. Inside pt_rows_test the vector comparison
// would not find it.
inline bool operator==(const PtSelection &a, const PtSelection &b) {
    return a.kind == b.kind && a.selected == b.selected && a.key == b.key;
}

namespace pt_rows_test {

uintptr_t StatusStandIn(const FrameMsg *msg, uintptr_t value, void *out) {
    // Records just the half-open range from kFrMsgFirstUser up to kFrUiMsgBase, so the frame's
    // system messages and the UI messages stay out of the log. Recorded or not, each message goes
    // on to the default procedure.
    if (msg->id >= kFrMsgFirstUser && msg->id < kFrUiMsgBase)
        g_heard.push_back({msg->frame, msg->id, value});
    return FrDefProc(msg, value, out);
}
uintptr_t NameStandIn(const FrameMsg *msg, uintptr_t value, void *out) {
    // Message 71 passes its number by pointer, so the number is copied out while the message is
    // being handled. Keeping the pointer would leave the log reading storage that may be gone when
    // the test checks it.
    if (msg->id >= kFrMsgFirstUser && msg->id < kFrUiMsgBase)
        g_heard.push_back({msg->frame, msg->id, msg->id == 71 ? *reinterpret_cast<const uint32_t *>(value) : value});
    return FrDefProc(msg, value, out);
}
// Encodes the agent id into the text, so a tip line built for the wrong agent compares unequal.
// The expected tip in the party entry test is built with this same function.
const char16_t *Professions(uint32_t agent) {
    return TextEncodeIdParams(900, {{1, agent}});
}
uintptr_t RosterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild)
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value)) {
            // A selection arrives as a pointer to the record and is copied here; a notification
            // without a record is ignored.
            if (n->code == kPtRowNotifySelect && n->data)
                g_selected.push_back(*reinterpret_cast<const PtSelection *>(n->data));
            // Here the data field carries the agent id itself rather than a pointer, so it is
            // converted and not dereferenced.
            if (n->code == kPtRowNotifyRefile)
                g_refiled.push_back(uint32_t(n->data));
        }
    return FrDefProc(msg, value, out);
}
// The last service reads g_selectedAgent at the moment of the call, so a test can change the
// answer after the table is installed.
constexpr PtRowServices kServices{StatusStandIn, NameStandIn, Professions, [] { return g_selectedAgent; }};

// The UI messages of the pet commander a row posts, and the open
// commander window the rows ask about.
std::vector<std::pair<uint32_t, uint32_t>> g_posted;
uint32_t g_openPet = 0;
uintptr_t PetWindowsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Answers the query through out: 1 when the asked pet equals g_openPet, otherwise 0. A query
    // without an answer slot is skipped.
    if (msg->id == UI_MSG_PET_COMMANDER_QUERY && out)
        *static_cast<uint32_t *>(out) = UiArg<UI_MSG_PET_COMMANDER_QUERY>(value) == g_openPet ? 1 : 0;
    if (msg->id == UI_MSG_PET_COMMANDER_OPEN || msg->id == UI_MSG_PET_COMMANDER_CLOSE)
        g_posted.push_back({msg->id, uint32_t(value)});
    return FrDefProc(msg, value, out);
}

class PtRows : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested for here before frames are made.
        if (HasFatalFailure())
            return;
        g_heard.clear();
        g_selected.clear();
        g_refiled.clear();
        g_posted.clear();
        g_selectedAgent = g_openPet = 0;
        // Installed before a row exists, since rows get their label procedures and the selected
        // agent through this table.
        PtSetRowServices(&kServices);
        roster = MakeParent(RosterProc);
        pets = FrCreate(0, 0, 2, PetWindowsProc, 0, nullptr);
        // UI messages reach a frame that has registered for them; without these calls the queries
        // and the open and close requests would go unrecorded.
        for (const uint32_t code : {uint32_t(UI_MSG_PET_COMMANDER_QUERY), uint32_t(UI_MSG_PET_COMMANDER_OPEN),
                                    uint32_t(UI_MSG_PET_COMMANDER_CLOSE)})
            FrRegisterMsg(pets, code);
    }
    // Runs even when SetUp stopped early, hence the checks for zero handles. The roster goes first
    // and takes its rows with it while their services are still installed; then the services are
    // withdrawn and the base fixture is torn down.
    void TearDown() override {
        if (roster)
            FrDestroy(roster);
        if (pets)
            FrDestroy(pets);
        PtSetRowServices(nullptr);
        PtFixture::TearDown();
    }
    // Makes the row a child of the roster, so its notifications arrive in RosterProc, and places
    // it 240 wide and 24 high. The value is handed to the row's procedure at creation.
    HFrame Row(FrProc proc, uint32_t id, uintptr_t value, uint32_t style = 0, float y = 10) {
        return Place(FrCreate(roster, style, id, proc, value, nullptr), {10, y}, {240, 24});
    }
    // The words a stand-in heard for one message, in order.
    static std::vector<uintptr_t> Words(HFrame frame, uint32_t id) {
        std::vector<uintptr_t> out;
        for (const Heard &h : g_heard)
            if (h.frame == frame && h.id == id)
                out.push_back(h.word);
        return out;
    }
    // Takes the selection by value; its address is good only until the send returns.
    static void Select(HFrame row, PtSelection s) {
        FrSendMsg(row, kPtRowMsgSelection, UiWord<kPtRowMsgSelection>(&s), nullptr);
    }
    // The hero's data is added before the hero is activated, which ties the hero id to its agent.
    static void ActivateHero(uint32_t heroId, uint32_t agent) {
        const uint32_t values[7] = {20, 0, 0, 0, 0, 0, 0};
        HeroDataAdd(heroId, values, 0, nullptr, nullptr, nullptr);
        HeroActivate(heroId, agent, 0, 0);
    }

    HFrame roster = 0, pets = 0;
};

TEST_F(PtRows, HenchmanLabelFollowsTheRosterAndReportsClicks) {
    const PartyHero entry{40, u"", 0, 0};
    const PtRowRecord record{0, &entry};
    const HFrame row = Row(PtHenchmanProc, 40, uintptr_t(&record), 0x1000 | 0x4000);
    const HFrame label = FrGetChild(row, kPtRowLabel);
    ASSERT_TRUE(label);
    // The low eight bits are masked off before comparing, and the expected bits combine to
    // 0x669300.
    EXPECT_EQ(FrLookup(label)->style & ~0xFFu, (0x469000u | 0x200000u | 0x300u)) << "the row's text style and 0x300";
    EXPECT_EQ(Words(label, 70), (std::vector<uintptr_t>{40})) << "the label shows the henchman";
    // Two near misses: the right key 40 under the hero kind, then the right kind with key 41. Both
    // kind and key must match.
    for (const PtSelection s : {PtSelection{kPtSelectHero, 1, 40}, PtSelection{kPtSelectHenchman, 1, 41}})
        Select(row, s);
    EXPECT_TRUE(Words(label, 73).empty()) << "another kind or agent is not this row";
    Select(row, {kPtSelectHenchman, 1, 40});
    Select(row, {kPtSelectHenchman, 0, 40});
    EXPECT_EQ(Words(label, 73), (std::vector<uintptr_t>{1, 0}));
    // The notification goes to the label's parent, the row, which must turn it into a selection
    // naming its own kind and key for the roster.
    FrNotifyParent(label, kFrNotifyFirstControl, 1, nullptr);  // the label was clicked
    EXPECT_EQ(g_selected, (std::vector<PtSelection>{{kPtSelectHenchman, 1, 40}}));
    FrEnable(row, 0);
    EXPECT_FALSE(FrIsEnabled(label));
    EXPECT_EQ(FrLookup(row)->mouse.flags, 0u);
    FrEnable(row, 1);
    EXPECT_TRUE(FrIsEnabled(label));
    // 17 is 16 + 1, and comparing the masked value with 17 requires both bits to be back, not just
    // one.
    EXPECT_EQ(FrLookup(row)->mouse.flags & 17u, 17u);
}

TEST_F(PtRows, PetRowsNumberTheirCommandersAndFollowTheirWindows) {
    constexpr uint32_t kHeroAgent = 30, kPetA = 60, kPetB = 61, kAlly = 62;
    ActivateHero(7, kHeroAgent);
    PetAdd(kPetA, kPtOwnAgent, u"A", 0, 0, 0);
    PetAdd(kPetB, kHeroAgent, u"B", 0, 0, 0);
    // Set before the rows are created: no opened message is posted for this pet, so the checked
    // toggle expected below can only come from the row's query.
    g_openPet = kPetB;  // its commander window is open already
    const uint32_t ids[] = {kPetA, kPetB, kAlly};
    HFrame rows[3];
    for (uint32_t i = 0; i < 3; ++i) {
        // This record dies at the end of each pass while the row lives on, so a row must take what
        // it needs during creation. The tops at 10, 40 and 70 keep the 24 high rows from
        // overlapping.
        const PtRowRecord record{0, &ids[i]};
        rows[i] = Row(PtTeamAgentProc, ids[i], uintptr_t(&record), 0, 10 + 30 * float(i));
    }
    struct Want {
        // In row order: the player's own pet gets 2, the hero's pet gets 3 and is already open,
        // and the agent that is no pet has a hidden toggle and number 0.
        uint32_t shown, number, checked;
    } want[] = {{1, 2, 0}, {1, 3, 1}, {0, 0, 0}};
    for (uint32_t i = 0; i < 3; ++i) {
        const HFrame toggle = FrGetChild(rows[i], kPtRowCommander);
        ASSERT_TRUE(toggle);
        EXPECT_EQ(FrIsVisible(toggle), want[i].shown) << "agent " << ids[i];
        EXPECT_EQ(PtTeamAgentCommanderNumber(rows[i]), want[i].number) << "agent " << ids[i];
        if (want[i].shown) {
            EXPECT_EQ(CtlMsg72Get(toggle), want[i].checked) << "agent " << ids[i];
        }
    }
    // The pet commander window asks the number for its title.
    uint32_t number = 0;
    FrSendUiMsg(UI_MSG_PET_COMMANDER_NUMBER, UiWord<UI_MSG_PET_COMMANDER_NUMBER>(kPetB), &number);
    EXPECT_EQ(number, 3u);
    // Its window opening and closing set the toggle without a request.
    const HFrame toggleA = FrGetChild(rows[0], kPtRowCommander);
    FrPostUi<UI_MSG_PET_COMMANDER_OPENED>(kPetA);
    EXPECT_EQ(CtlMsg72Get(toggleA), 1u);
    FrPostUi<UI_MSG_PET_COMMANDER_CLOSED>(kPetA);
    EXPECT_EQ(CtlMsg72Get(toggleA), 0u);
    // Proves there is no echo: had the row treated the window's own news as a click, an open or
    // close request would have been recorded here.
    EXPECT_TRUE(g_posted.empty());
    // The player's clicks open and close it.
    Frame();
    // The press is aimed at the centre of the toggle's laid out rectangle, the mean of its left
    // and right and of its top and bottom edges.
    const float *r = FrLookup(toggleA)->rect.frame;
    const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
    // The toggle starts unchecked, so the first click asks to open and the second to close; the
    // order of the two requests is checked too.
    for (int i = 0; i < 2; ++i) {
        Press(x, y);
        Release(x, y);
    }
    EXPECT_EQ(g_posted, (std::vector<std::pair<uint32_t, uint32_t>>{{UI_MSG_PET_COMMANDER_OPEN, kPetA},
                                                                    {UI_MSG_PET_COMMANDER_CLOSE, kPetA}}));
    // A pet's data changed: the roster files it anew; another agent's not.
    const uint32_t changed[2] = {kPetB, 1}, ally[2] = {kAlly, 1};
    FrPostUi<UI_MSG_PET_ADDED>(changed);
    FrPostUi<UI_MSG_PET_ADDED>(ally);
    EXPECT_EQ(g_refiled, (std::vector<uint32_t>{kPetB}));
}

TEST_F(PtRows, PartyEntryCountsTipsAndSelects) {
    constexpr uint32_t kParty = 9, kLeader = 8, kSecond = 12, kLeaderAgent = 80;
    ChCliIndexedTouch(&ChCliGetContext()->players, kLeader)->agentId = kLeaderAgent;
    Spawn(kLeaderAgent, kCharKeyPlayer + kLeader);
    PyCliDescribeBegin(kParty);
    PyCliPlayerAdd(kParty, kLeader, 0);
    PyCliDescribeEnd(kParty);
    g_selectedAgent = kLeaderAgent;  // targeted before the row came
    const HFrame row = Row(PtPartyEntryProc, 1, kParty);
    const HFrame name = FrGetChild(row, kPtPartyEntryName), count = FrGetChild(row, kPtPartyEntryCount);
    ASSERT_TRUE(name && count && FrGetChild(row, kPtPartyEntrySelection));
    // No selection message has been sent yet, so this one entry shows that the row compared the
    // targeted agent with its party while being created.
    EXPECT_EQ(g_selected, (std::vector<PtSelection>{{kPtSelectInvitation, 1, kParty}}));
    // The name control is given the leader's player id, 8, not the agent id 80.
    EXPECT_EQ(Words(name, 74), (std::vector<uintptr_t>{kLeader}));
    EXPECT_FALSE(FrIsVisible(count)) << "a party of one";
    EXPECT_FALSE(FrHasTip(row));

    // Members join: a second player, a hero of each player and one of a
    // player who is not listed, a henchman.
    PyCliOnMsg1cd(kParty, kSecond, 0);
    PyCliOnMsg1c4(kParty, kLeader, 31, 1, 0);
    // Player 77 was never added to this party, so hero 33 has an owner that the tip cannot place.
    PyCliOnMsg1c4(kParty, 77, 33, 1, 0);
    PyCliOnMsg1c4(kParty, kSecond, 32, 1, 0);
    PyCliOnMsg1c1(kParty, 50, u"H", 0, 0);
    EXPECT_TRUE(FrIsVisible(count));
    EXPECT_TRUE(FrHasTip(row));
    CArray<char16_t> raw;
    CtlTextGetRawText(count, &raw);
    // Six is two players, three heroes and one henchman. The stray hero 33 is counted here
    // although the tip below leaves it out.
    EXPECT_EQ(std::u16string(raw.data), std::u16string(TextEncodeIdParams(1221, {{1, 6u}})));
    const auto line = [](TextString s, uint32_t text, uint32_t agent, const char16_t *n) {
        return TextAppendIdParams(s, text, {{10, Professions(agent)}, {11, n}});
    };
    const char16_t *none = TextEncodeId(3);
    TextString want = TextEncodeId(1);
    want = line(want, 1222, kLeaderAgent, none);
    want = line(TextAppendId(want, 2), 50540, 31, none);
    want = line(TextAppendId(want, 2), 1222, ChCliPlayerGetAgentId(kSecond), none);
    want = line(TextAppendId(want, 2), 50540, 32, none);
    want = line(TextAppendId(want, 2), 1222, 50, none);
    EXPECT_EQ(std::u16string(PtPartyEntryTipText(kParty)), std::u16string(want))
        << "players in order, each followed by its heroes, then the henchmen; the stray hero left out";

    // The tip opens towards the screen's middle.
    const auto tipSide = [&] {
        const auto *tip = static_cast<const FrTipRecord *>(FrLookup(row)->toolTip);
        // The pair of zeros stands for no tip, so a missing tip fails the comparison instead of
        // crashing.
        return tip ? std::pair{tip->anchor, tip->alignment} : std::pair{0u, 0u};
    };
    EXPECT_EQ(tipSide(), (std::pair{12u, 10u})) << "in the left half";
    Place(row, {800, 10}, {200, 24});
    EXPECT_EQ(tipSide(), (std::pair{10u, 12u})) << "in the right half";
    // Moved back because the click further down at (100, 20) has to land inside the row, which now
    // spans 10 to 250 across and 10 to 34 down.
    Place(row, {10, 10}, {240, 24});

    // The roster's selection: only this party's, in its own list's kind.
    Select(row, {kPtSelectRequest, 1, kParty});
    EXPECT_TRUE(Words(name, 71).empty());
    Select(row, {kPtSelectInvitation, 1, kParty});
    Select(row, {kPtSelectInvitation, 0, kParty});
    EXPECT_EQ(Words(name, 71), (std::vector<uintptr_t>{kPtPartyEntrySelectedColour, kPtPartyEntryColour}));

    // A click targets the leader and selects the row.
    static std::vector<std::pair<uint32_t, uint32_t>> targeted;
    targeted.clear();
    const HFrame hearer = FrCreate(0, 0, 3,
                                   [](const FrameMsg *msg, uintptr_t value, void *out) -> uintptr_t {
                                       if (msg->id == UI_MSG_PLAYER_SELECT)
                                           if (const uint32_t *w = UiArg<UI_MSG_PLAYER_SELECT>(value))
                                               targeted.push_back({w[0], w[1]});
                                       return FrDefProc(msg, value, out);
                                   },
                                   0, nullptr);
    FrRegisterMsg(hearer, UI_MSG_PLAYER_SELECT);
    g_selected.clear();
    Press(100, 20);
    Release(100, 20);
    EXPECT_EQ(targeted, (std::vector<std::pair<uint32_t, uint32_t>>{{6, kLeader}}));
    EXPECT_EQ(g_selected, (std::vector<PtSelection>{{kPtSelectInvitation, 1, kParty}}));
    FrDestroy(hearer);
    // Targeting a member in the world selects the row; another agent not.
    g_selected.clear();
    // The two records differ only in their fifth word, the agent, so that word alone decides
    // whether the row reacts.
    const uint32_t other[6] = {0, 0, 0, 0, kPtOwnAgent, 1}, member[6] = {0, 0, 0, 0, kLeaderAgent, 1};
    FrPostUi<UI_MSG_SELECTION_CHANGED>(other);
    FrPostUi<UI_MSG_SELECTION_CHANGED>(member);
    EXPECT_EQ(g_selected, (std::vector<PtSelection>{{kPtSelectInvitation, 1, kParty}}));

    // The leader leaves: the next player leads; down to one, no count.
    PyCliOnMsg1d2(kParty, kLeader);
    // The log still holds the first leader from the row's creation, so the last entry is the one
    // to check.
    EXPECT_EQ(Words(name, 74).back(), kSecond);
    // Each hero is removed under the owner it was added with: 31 under 8, 33 under 77, 32 under
    // 12. With the henchman gone as well, the second player is the one member left.
    for (const uint32_t agent : {31u, 33u, 32u})
        PyCliOnMsg1c5(kParty, agent == 31 ? kLeader : agent == 33 ? 77 : kSecond, agent);
    PyCliOnMsg1c2(kParty, 50);
    EXPECT_EQ(PtPartySize(kParty), 1u);
    EXPECT_FALSE(FrIsVisible(count));
    EXPECT_FALSE(FrHasTip(row));
}

}  // namespace pt_rows_test
