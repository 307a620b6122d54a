// The skill list: its eight grouping rules against a python model over
// generated skill rows and two agents, the order of groups and rows, and
// the list on the headless frame tree.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/Char/ChCliHero.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlClientFixture.h"
#include "Game/Ctl/GmSkApi.h"
#include "TestSupport/TestSupport.h"

namespace gm_ctl_sk_list_test {

constexpr uint32_t kAgent = 10;

// A plain row that the tests then adjust; fields not set here are zero. The name id differs per
// skill, so skill 5 gets 705.
SkillDef Row(uint32_t id) {
    SkillDef d{};
    d.id = id;
    d.type = 1;
    d.attribute = 51;
    d.title = 48;
    d.variant = 3422;
    d.nameId = 700 + id;
    d.recharge = 0x7FFFFFFF;
    return d;
}

// A null text becomes an empty string, since a std::u16string must not be built from a null
// pointer. Comparing the results compares the words themselves, not the pointers.
std::u16string Words(TextString s) {
    return s ? std::u16string(s) : std::u16string();
}

class GmCtlSkList : public GmCtlClientFixture {
protected:
    void SetUp() override {
        GmCtlClientFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The header test relies on this 3: a skill of profession 3 gets a different header text
        // with kAgent than with no agent.
        ChCliProfessionSet(kAgent, 3, 5, 0);
    }
};

// The model prints a stream of words. "skill" is followed by an id and twelve numbers, "key" by a
// query and its expected answer. Rows are supplied as they are read, so a skill's row has to come
// before the keys that use it.
TEST_F(GmCtlSkList, GroupKeysFollowTheEightRules) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Ctl/gm_skgroup_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    std::string head;
    uint32_t checked = 0;
    while (in >> head) {
        if (head == "skill") {
            uint32_t id = 0, activationMs = 0, fields[12] = {};
            in >> id;
            // The twelve numbers are positional. The assignments below must keep the order in
            // which the model prints them, or each later field takes its neighbour's value.
            for (uint32_t &f : fields)
                in >> f;
            SkillDef d = Row(id);
            d.campaign = fields[0];
            d.type = fields[1];
            d.flags = fields[2];
            d.attackBits = fields[3];
            d.attackKind = uint8_t(fields[4]);
            d.profession = uint8_t(fields[5]);
            d.attribute = uint8_t(fields[6]);
            d.title = uint8_t(fields[7]);
            d.energyCode = uint8_t(fields[8]);
            d.adrenaline = uint16_t(fields[9]);
            activationMs = fields[10];
            // The model gives milliseconds as an integer and the row holds seconds as a float, so
            // 750 becomes 0.75.
            d.activation = float(activationMs) / 1000;
            d.recharge = fields[11];
            ConstSupplySkillForTest(id, d);
            continue;
        }
        // Any other word ends the test, so a stream that has slipped out of step is not read on as
        // if it were numbers.
        ASSERT_EQ(head, "key");
        uint32_t method = 0, agent = 0, skill = 0, key = 0, order = 0;
        in >> method >> agent >> skill >> key >> order;
        // The agent word is only a flag: 0 asks without an agent, anything else stands for kAgent.
        const GmSkGroupKey g = GmCtlSkListGroupKey(method, skill, agent ? kAgent : 0);
        EXPECT_EQ(g.key, key) << "method " << method << " agent " << agent << " skill " << skill;
        EXPECT_EQ(g.order, order) << "method " << method << " agent " << agent << " skill " << skill;
        ++checked;
    }
    // Eight methods, two agent choices and 500 skills make 8000 keys. Without this count, a model
    // that printed nothing would pass, because the loop would compare nothing.
    EXPECT_EQ(checked, 8u * 2 * 500);
}

// One skill is asked for its header under each of the eight methods, with no agent, and the header
// must match in content.
TEST_F(GmCtlSkList, GroupHeadersNameTheirGroup) {
    SkillDef d = Row(1);
    d.energyCode = 0;
    d.adrenaline = 50;
    d.activation = 0;
    ConstSupplySkillForTest(1, d);
    // The numbers in the headers come from the row: adrenaline 50 with no energy gives 2 in the
    // cost header, and the recharge of 0x7FFFFFFF left by Row gives 0 rather than a huge number.
    const struct {
        uint32_t method, agent;
        TextString header;
    } kCases[] = {
        {kGmSkSortAttribute, 0, TextEncodeId(886)},
        {kGmSkSortCampaign, 0, TextEncodeId(888)},
        {kGmSkSortCost, 0, TextEncodeIdParams(58915, {{1, 2}})},
        {kGmSkSortElite, 0, TextEncodeId(59870)},
        {kGmSkSortProfession, 0, TextEncodeId(57818)},
        {kGmSkSortRecharge, 0, TextEncodeIdParams(58918, {{1, 0}})},
        {kGmSkSortType, 0, TextEncodeId(GmSkGetTypeTextId(1, 1))},
        {kGmSkSortActivation, 0, TextEncodeId(58920)},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(Words(GmCtlSkListGroupKey(c.method, 1, c.agent).header), Words(c.header)) << c.method;
    // Every profession's group is named after it with no agent.
    d.profession = 3;
    // Supplying skill 1 again replaces its row, so the next two calls see profession 3.
    ConstSupplySkillForTest(1, d);
    EXPECT_EQ(Words(GmCtlSkListGroupKey(kGmSkSortProfession, 1, 0).header),
              Words(TextEncodeIdParams(57821, {{10, TextEncodeId(ConstProfessionGetNameId(3))}})));
    EXPECT_EQ(Words(GmCtlSkListGroupKey(kGmSkSortProfession, 1, kAgent).header),
              Words(TextEncodeIdParams(57820, {{10, TextEncodeId(ConstProfessionGetNameId(3))}})));
}

// The answer is 1 only when the first pair belongs strictly after the second. The order value
// decides first and the text matters only on a tie, so 2 with "a" goes after 1 with "z". Equal
// pairs give 0, "ab" goes after its own prefix "a", and a null text does not go after "a".
TEST_F(GmCtlSkList, OrderComparesValuesUnsignedThenTextCodeUnits) {
    const struct {
        uint32_t ox;
        const char16_t *tx;
        uint32_t oy;
        const char16_t *ty;
        uint32_t after;
    } kCases[] = {
        {2, u"a", 1, u"z", 1},
        {0x80000000u, u"", 1, u"", 1},  // unsigned: the high bit is large
        {1, u"b", 1, u"a", 1},
        {1, u"a", 1, u"b", 0},
        {1, u"a", 1, u"a", 0},
        {1, u"\u00e9", 1, u"z", 1},     // code units, not a collation
        {1, u"ab", 1, u"a", 1},
        {1, nullptr, 1, u"a", 0},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(GmCtlSkListGoesAfter(c.ox, c.tx, c.oy, c.ty), c.after) << c.ox << " " << c.oy;
}

// The owner of the lists under test: what they report, and its answer to
// the drag question.
struct Owner {
    // Each reported selection is kept in order, so a test can look at the latest one with back().
    std::vector<SkillListItem> selections;
    uint32_t mayDrag = 0;
};
// Lets the plain function OwnerProc reach the running test's Owner. While it is null,
// notifications are neither recorded nor answered.
Owner *g_owner = nullptr;

// A selection is copied out of the notification, while the drag question is answered by writing
// mayDrag through the notification's out pointer. Either one is skipped when its pointer is null,
// and FrDefProc runs in all cases.
uintptr_t OwnerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_owner) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code == kGmSkListNotifySelection && n->data)
            g_owner->selections.push_back(*reinterpret_cast<const SkillListItem *>(n->data));
        else if (n->code == kGmSkListNotifyMayDrag && n->out)
            *static_cast<uint32_t *>(n->out) = g_owner->mayDrag;
    }
    return FrDefProc(msg, value, out);
}

class GmCtlSkListFrames : public GmCtlSkList {
protected:
    void SetUp() override {
        GmCtlSkList::SetUp();
        if (HasFatalFailure())
            return;
        // The remainders fix the groups the tests expect. By attribute, skills 3 and 6 fall in 0,
        // 1 and 4 in 1, 2 and 5 in 2. By campaign, the even ids fall in 0 and the odd ids in 1.
        for (uint32_t id = 1; id <= 6; ++id) {
            SkillDef d = Row(id);
            d.attribute = uint8_t(id % 3);
            d.campaign = id % 2;
            ConstSupplySkillForTest(id, d);
        }
        g_owner = &owner;
        parent = MakeParent(OwnerProc);
    }
    void TearDown() override {
        // Cleared before the parent is destroyed, so nothing the lists report on their way out is
        // written to the owner. The parent and a last frame are dealt with before the base fixture
        // is torn down.
        g_owner = nullptr;
        if (parent)
            FrDestroy(parent);
        Frame();
        GmCtlSkList::TearDown();
    }
    // Each list gets a child id of its own from next, so several can live under the one parent.
    HFrame List(uint32_t style = 0, FrSize size = {400, 500}) {
        const HFrame list = FrCreate(parent, style, next++, GmCtlSkListProc, 0, nullptr);
        const FrPoint at{0, 0};
        FrSetRect(list, &at, &size);
        return list;
    }
    // The item is a local whose address travels as the message value, so a list has to take what
    // it needs from it during the send.
    static void Add(HFrame list, uint32_t skill, uint32_t flags = 0) {
        const SkillListItem item{skill, flags};
        FrSendMsg(list, kGmSkListMsgAdd, reinterpret_cast<uintptr_t>(&item), nullptr);
    }
    // The item starts as zeros, so a list that writes no answer reads as skill 0.
    static SkillListItem Selected(HFrame list) {
        SkillListItem item{};
        FrSendMsg(list, kGmSkListMsgSelected, 0, &item);
        return item;
    }
    static uint32_t Count(HFrame list, uint32_t skill) {
        uint32_t n = 0;
        FrSendMsg(list, kGmSkListMsgCount, skill, &n);
        return n;
    }
    // The skills of the list's groups in group order, each group's rows in
    // row order.
    static std::vector<std::vector<uint32_t>> Items(HFrame list) {
        std::vector<std::vector<uint32_t>> out;
        // Child 0 of a list is its scrolling view, and the group frames are siblings inside that
        // view's content.
        const HFrame groups = CtlViewGetContent(FrGetChild(list, 0));
        // Walks the sibling order, not the order of creation, so the result shows how the list has
        // sorted its groups.
        for (HFrame g = FrGetRelative(groups, kFrRelSiblingFirst, 0); g;
             g = FrGetRelative(groups, kFrRelSiblingNext, g)) {
            CArray<SkillListItem> items;
            FrSendMsg(g, kGmSkGroupMsgCollect, 0, &items);
            std::vector<uint32_t> skills;
            for (uint32_t i = 0; i < items.count; ++i)
                skills.push_back(items.data[i].skill);
            out.push_back(skills);
        }
        return out;
    }
    Owner owner;
    HFrame parent = 0;
    uint32_t next = 2;
};

TEST_F(GmCtlSkListFrames, FirstItemIsSelectedAndReported) {
    const HFrame list = List();
    ASSERT_TRUE(list);
    uint32_t empty = 0;
    FrSendMsg(list, kGmSkListMsgIsEmpty, 0, &empty);
    EXPECT_EQ(empty, 1u);
    Add(list, 4, kGmSkItemTagA);
    ASSERT_FALSE(owner.selections.empty());
    EXPECT_EQ(owner.selections.back().skill, 4u);
    EXPECT_EQ(owner.selections.back().flags, uint32_t(kGmSkItemTagA));
    EXPECT_EQ(Selected(list).skill, 4u);
    // The card shows it, with its tag.
    const HFrame card = FrGetChild(list, 4);
    ASSERT_TRUE(card);
    EXPECT_TRUE(FrIsShown(FrGetChild(card, 6)));
    Add(list, 5);
    EXPECT_EQ(Selected(list).skill, 4u) << "later items leave the selection alone";
    // Selecting by skill id moves the selection and also reports it to the owner, just as the
    // automatic first selection does.
    FrSendMsg(list, kGmSkListMsgSelect, 5, nullptr);
    EXPECT_EQ(Selected(list).skill, 5u);
    EXPECT_EQ(owner.selections.back().skill, 5u);
}

// A row's child id is the skill id plus 65536 for each earlier copy. Three copies of skill 3
// therefore get the ids 3, 65539 and 131075.
TEST_F(GmCtlSkListFrames, CopiesGetTheirOwnRowsAndTheLastGoesFirst) {
    const HFrame list = List();
    for (int i = 0; i < 3; ++i)
        Add(list, 3);
    EXPECT_EQ(Count(list, 3), 3u);
    const HFrame group = FrGetRelative(CtlViewGetContent(FrGetChild(list, 0)), kFrRelSiblingFirst, 0);
    ASSERT_TRUE(group);
    // Child 1 of a group holds its rows; child 0 is its header.
    const HFrame rows = FrGetChild(group, 1);
    for (uint32_t id : {3u, 3u + 65536, 3u + 131072})
        EXPECT_TRUE(FrGetChild(rows, int32_t(id))) << id;
    // Removal names the skill, not a row. The highest copy, 131075, goes first, so the ids left
    // over still run without a gap.
    FrSendMsg(list, kGmSkListMsgRemove, 3, nullptr);
    EXPECT_EQ(Count(list, 3), 2u);
    EXPECT_FALSE(FrGetChild(rows, int32_t(3u + 131072)));
    EXPECT_TRUE(FrGetChild(rows, int32_t(3u + 65536)));
    FrSendMsg(list, kGmSkListMsgRemove, 3, nullptr);
    FrSendMsg(list, kGmSkListMsgRemove, 3, nullptr);
    uint32_t empty = 0;
    FrSendMsg(list, kGmSkListMsgIsEmpty, 0, &empty);
    EXPECT_EQ(empty, 1u) << "the group goes with its last row";
}

TEST_F(GmCtlSkListFrames, SortMethodChangeKeepsItemsAndSelection) {
    // Preference 17 holds the sort method. It is set before the list is created, so the list
    // starts out grouped by attribute.
    PrefSetEnumForTest(17, kGmSkSortAttribute);
    const HFrame list = List();
    for (uint32_t id = 1; id <= 6; ++id)
        Add(list, id);
    FrSendMsg(list, kGmSkListMsgSelect, 5, nullptr);
    const auto before = Items(list);
    EXPECT_EQ(before.size(), 3u) << "attributes 0, 1 and 2";
    const uint32_t change[2] = {17, kGmSkSortCampaign};
    // The list regroups while the message is being posted: Items is read straight afterwards with
    // no frame run in between.
    FrPostUi<UI_MSG_PREF_ENUM>(change);
    const auto after = Items(list);
    ASSERT_EQ(after.size(), 2u) << "campaigns 0 and 1";
    std::vector<uint32_t> all;
    for (const auto &g : after)
        all.insert(all.end(), g.begin(), g.end());
    // Sorted because only the membership matters here: no skill may be lost or doubled when rows
    // move from three groups to two.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    // Campaign 0's group first (order values 0, then 1).
    EXPECT_EQ(after[0].size(), 3u);
    // Campaign 0 holds the even ids, so an even first skill shows that its group leads.
    EXPECT_EQ(after[0][0] % 2, 0u);
    EXPECT_EQ(Selected(list).skill, 5u);
}

TEST_F(GmCtlSkListFrames, CompactListHasNoCardAndTheCardNeedsRoom) {
    // Style 0x1000 makes the list compact, and child 4, the card, is then not created at all.
    const HFrame compact = List(0x1000);
    EXPECT_FALSE(FrGetChild(compact, 4));
    Add(compact, 2);
    EXPECT_EQ(Selected(compact).skill, 2u) << "a compact list still reports its selection";
    const HFrame tall = Place(List(), {0, 0}, {300, 400});
    EXPECT_TRUE(FrIsShown(FrGetChild(tall, 4)));
    // In a low list the card is hidden but still exists, so the same child can be looked up again
    // after the list has grown.
    const HFrame low = Place(List(), {0, 0}, {300, 200});
    EXPECT_FALSE(FrIsShown(FrGetChild(low, 4))) << "fewer than 60 units would be left for the groups";
    FrSize size{300, 400};
    const FrPoint at{0, 0};
    // Growing from 200 to 400 units has to bring the card back, so the room is judged again on a
    // resize and not just at creation.
    FrSetRect(low, &at, &size);
    Frame();
    Frame();
    EXPECT_TRUE(FrIsShown(FrGetChild(low, 4)));
}

TEST_F(GmCtlSkListFrames, CollapsingReachesEveryListOfTheSameKindMethodAndAgent) {
    // A hero's lists: the agent has a slot of its own.
    const uint32_t values[7] = {10};
    HeroDataAdd(3, values, 0, nullptr, nullptr, nullptr);
    HeroActivate(3, kAgent, 61, 0);
    ASSERT_TRUE(ChCliHeroGetByAgent(kAgent));
    PrefSetEnumForTest(17, kGmSkSortCampaign);
    // A group's child id is its group key, so campaign 0 is child 0. A missing group gives a null
    // frame, which the assertion below catches before its rows are used.
    const auto rowsOf = [](HFrame list, uint32_t key) {
        const HFrame group = FrGetChild(CtlViewGetContent(FrGetChild(list, 0)), int32_t(key));
        return group ? FrGetChild(group, 1) : HFrame(0);
    };
    HFrame lists[3] = {List(), List(), List()};
    for (const HFrame l : lists) {
        FrSendMsg(l, kGmSkListMsgAgent, kAgent, nullptr);
        Add(l, 2);
    }
    // The kind is set after the rows were added, so a list that is already filled must take on its
    // new kind and still show its rows.
    FrSendMsg(lists[0], kGmSkListMsgKind, kGmSkListKindTome, nullptr);
    FrSendMsg(lists[1], kGmSkListMsgKind, kGmSkListKindTome, nullptr);
    FrSendMsg(lists[2], kGmSkListMsgKind, kGmSkListKindCapture, nullptr);
    for (const HFrame l : lists)
        ASSERT_TRUE(rowsOf(l, 0) && FrIsShown(rowsOf(l, 0)));
    // The lists are not touched directly. The toggle changes the shared memory, and each open list
    // has to react by comparing kind, method and agent with its own.
    GmCtlSkListCtxToggle(kAgent, kGmSkListKindTome, kGmSkSortCampaign, 0);
    EXPECT_FALSE(FrIsShown(rowsOf(lists[0], 0)));
    EXPECT_FALSE(FrIsShown(rowsOf(lists[1], 0)));
    EXPECT_TRUE(FrIsShown(rowsOf(lists[2], 0))) << "another kind of list";
    // A list opened later takes the remembered state.
    const HFrame later = List();
    FrSendMsg(later, kGmSkListMsgAgent, kAgent, nullptr);
    FrSendMsg(later, kGmSkListMsgKind, kGmSkListKindTome, nullptr);
    // Skill 4 is also of campaign 0, so its new group must start collapsed from memory, with no
    // announcement to prompt it.
    Add(later, 4);
    EXPECT_FALSE(FrIsShown(rowsOf(later, 0)));
    // The group memory outlives the lists, and this fixture's own TearDown does not clear it, so
    // the collapsed state is dropped here.
    GmCtlSkListCtxClear();
}

TEST_F(GmCtlSkListFrames, PressingAHeaderCollapsesItInEveryOpenList) {
    const uint32_t values[7] = {10};
    HeroDataAdd(3, values, 0, nullptr, nullptr, nullptr);
    HeroActivate(3, kAgent, 61, 0);
    PrefSetEnumForTest(17, kGmSkSortCampaign);
    HFrame lists[2] = {List(), List()};
    for (const HFrame l : lists) {
        FrSendMsg(l, kGmSkListMsgAgent, kAgent, nullptr);
        FrSendMsg(l, kGmSkListMsgKind, kGmSkListKindTome, nullptr);
        Add(l, 2);
    }
    // The lists are 400 wide and both start at the origin. Moving the second to 450 keeps it from
    // covering the button pressed in the first.
    const FrPoint at{450, 0};
    const FrSize size{400, 500};
    FrSetRect(lists[1], &at, &size);
    Frame();
    Frame();
    const auto groupOf = [](HFrame list) {
        return FrGetChild(CtlViewGetContent(FrGetChild(list, 0)), 0);
    };
    const HFrame header = FrGetChild(groupOf(lists[0]), 0);
    ASSERT_TRUE(header);
    // The header's expand button.
    const HFrame button = FrGetChild(header, 0);
    ASSERT_TRUE(button);
    // The rectangle runs from r[0], r[1] to r[2], r[3], and the press aims at its centre. The
    // width check comes first because a button not yet laid out has no usable centre.
    const float *r = FrLookup(button)->rect.frame;
    ASSERT_GT(r[2], r[0]) << "the header is laid out";
    const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
    MoveTo(x, y);
    Press(x, y);
    Release(x, y);
    EXPECT_FALSE(FrIsShown(FrGetChild(groupOf(lists[0]), 1)));
    EXPECT_FALSE(FrIsShown(FrGetChild(groupOf(lists[1]), 1))) << "the other open list follows";
    // The press must also reach the memory, not just hide rows, or a list opened later would show
    // the group expanded.
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kAgent, kGmSkListKindTome, kGmSkSortCampaign, 0), 0u);
    GmCtlSkListCtxClear();
}

TEST_F(GmCtlSkListFrames, DragNeedsTheOwnersYes) {
    // Preference 18 picks the row view; it is set before the list is created, so the row is built
    // as a small one.
    PrefSetEnumForTest(18, kGmSkViewSmall);
    const HFrame list = List();
    Add(list, 1);
    Place(list, {0, 0}, {400, 500});
    const HFrame group = FrGetRelative(CtlViewGetContent(FrGetChild(list, 0)), kFrRelSiblingFirst, 0);
    ASSERT_TRUE(group);
    const HFrame row = FrGetChild(FrGetChild(group, 1), 1);
    ASSERT_TRUE(row);
    const float *r = FrLookup(row)->rect.frame;
    const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
    owner.mayDrag = 0;
    MoveTo(x, y);
    Press(x, y);
    Release(x, y);
    // FrCursorFrameDestroy returns 0 when there was no cursor frame, so it both asks whether a
    // drag began and removes what it finds.
    EXPECT_EQ(FrCursorFrameDestroy(), 0u) << "no cursor frame without the owner's yes";
    owner.mayDrag = 1;
    // The pointer is still over the row. The press alone starts the drag once the owner agrees, so
    // the cursor frame is checked before the button is released.
    Press(x, y);
    EXPECT_NE(FrCursorFrameDestroy(), 0u);
    // The drag is cancelled before the release, so letting go of the button does not end in a
    // drop.
    FrDragCancel();
    Release(x, y);
}

// A list filled while its window is hidden (a vendor page before its tab
// shows) has its rows laid out inside their groups once it shows.
TEST_F(GmCtlSkListFrames, AListFilledWhileHiddenLaysOutItsRowsInsideTheirGroups) {
    // Hidden before the list is created, so both the creation and the adding of rows happen while
    // nothing is shown.
    FrShow(parent, 0);
    const HFrame list = List();
    for (uint32_t skill : {1u, 2u, 3u, 4u})
        Add(list, skill);
    Frame();
    FrShow(parent, 1);
    Frame();
    const HFrame groups = CtlViewGetContent(FrGetChild(list, 0));
    uint32_t rows = 0;
    for (HFrame g = FrGetRelative(groups, kFrRelSiblingFirst, 0); g; g = FrGetRelative(groups, kFrRelSiblingNext, g)) {
        const float *gr = FrLookup(g)->rect.frame;
        const HFrame in = FrGetChild(g, 1);
        for (HFrame r = FrGetRelative(in, kFrRelSiblingFirst, 0); r; r = FrGetRelative(in, kFrRelSiblingNext, r)) {
            ++rows;
            const float *rr = FrLookup(r)->rect.frame;
            // All four edges of the row must lie within its group's rectangle; a row left at a
            // stale position fails on at least one.
            EXPECT_TRUE(rr[0] >= gr[0] && rr[2] <= gr[2] && rr[1] >= gr[1] && rr[3] <= gr[3])
                << "row " << FrGetChildId(r) << " inside its group";
        }
    }
    // Shows that the walk really met all four rows; with no rows found, the checks inside the loop
    // would pass without testing anything.
    EXPECT_EQ(rows, 4u);
}

// The group is created directly under the parent, with no list around it, so the limit under test
// is the group's own.
TEST_F(GmCtlSkListFrames, ServerCopyCountNeverSizesTheRows) {
    const GmSkListGroupDesc desc{0, nullptr, nullptr};
    const HFrame group = FrCreate(parent, 0, next++, GmCtlSkListGroupProc, reinterpret_cast<uintptr_t>(&desc), nullptr);
    ASSERT_TRUE(group);
    LogCapture log;
    const SkillListItem item{6, 0};
    // Copy numbers sit above the low 16 bits of a row's id. Copy 65536 of skill 6 would need 6 +
    // 65536 * 65536, which wraps to 6 in 32 bits and would collide with the first row. Of the
    // 70000 adds, 65535 are kept and 4465 are dropped.
    for (uint32_t i = 0; i < 70000; ++i)
        FrSendMsg(group, kGmSkGroupMsgAdd, reinterpret_cast<uintptr_t>(&item), nullptr);
    uint32_t n = 0;
    FrSendMsg(group, kGmSkGroupMsgCount, 6, &n);
    EXPECT_EQ(n, 65535u);
    const std::string lines = log.Take();
    const size_t first = lines.find("skill 6 already has 65535 rows");
    EXPECT_NE(first, std::string::npos);
    // The search resumes just past the first hit, so a second line for the skill would be found.
    // Thousands of dropped adds may write one line, not one each.
    EXPECT_EQ(lines.find("skill 6 already has", first + 1), std::string::npos) << "one line for the skill";
}

}  // namespace gm_ctl_sk_list_test
