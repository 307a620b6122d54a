// The hero rows and the add-hero list over the landed party, hero and
// mission clients: the commander toggles' state and numbers, the label's
// selection, the heroes offered and the add requests read back from the
// character client's send seam, and when the list shows.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Client/Char/ChCliHero.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"

namespace pt_hero_test {

using Words = std::vector<std::vector<uint32_t>>;
constexpr uint32_t kMap = 12, kHeroA = 30, kHeroB = 31, kOtherHero = 50;
// What the test's label is asked to do: tell its row it was clicked.
constexpr uint32_t kLabelClick = 0x0FFF0001;

struct Item {
    uint32_t message;  // 70 plain, 71 marked
    uint32_t value;
    std::u16string text;
    bool operator==(const Item &) const = default;
};
struct Heard {
    std::vector<PtSelection> selections;                   // the rows' code 7
    std::vector<std::pair<uint32_t, uint32_t>> looks;      // {agent, 73's flag}
    std::vector<std::pair<uint32_t, uint32_t>> commander;  // {code, agent} posted
    std::vector<std::u16string> toggleTexts;
    uint32_t openFor = 0;  // the agent whose commander window is open
    std::map<HFrame, uint32_t> labelAgents;
    std::vector<Item> items;  // the add list's items as it adds them
};
Heard *g_heard = nullptr;
Words *g_charSent = nullptr;

uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild)
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value); n && n->code == kCtlNotifyChecked && n->data)
            g_heard->selections.push_back(*reinterpret_cast<const PtSelection *>(n->data));
    return FrDefProc(msg, value, out);
}

// The agent status control beneath the label, as the program's: it takes
// its agent (70), shows the selected look (73) and tells its row 6 {1}
// when clicked.
uintptr_t LabelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 70) {
        g_heard->labelAgents[msg->frame] = uint32_t(value);
    } else if (msg->id == 73) {
        g_heard->looks.push_back({g_heard->labelAgents[msg->frame], uint32_t(value)});
        return 1;
    }
    if (msg->id == kLabelClick) {
        FrNotifyParent(msg->frame, kCtlNotifyClicked, 1, nullptr);
        return 1;
    }
    return FrDefProc(msg, value, out);
}

// The commander windows' side: answers the query and hears the requests.
uintptr_t CommanderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case UI_MSG_HERO_COMMANDER_QUERY:
        if (out && UiArg<UI_MSG_HERO_COMMANDER_QUERY>(value) == g_heard->openFor)
            *static_cast<uint32_t *>(out) = 1;
        return 0;
    case UI_MSG_HERO_COMMANDER_OPEN:
    case UI_MSG_HERO_COMMANDER_CLOSE:
        g_heard->commander.push_back({msg->id, uint32_t(value)});
        return 0;
    default:
        return FrDefProc(msg, value, out);
    }
}

// Records the encoded labels the toggle is given.
uintptr_t ToggleTextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 76 && value)
        g_heard->toggleTexts.emplace_back(reinterpret_cast<const char16_t *>(value));
    return FrDefProc(msg, value, out);
}

// Records the items the drop list is given.
uintptr_t ItemRecorder(const FrameMsg *msg, uintptr_t value, void *out) {
    if ((msg->id == 70 || msg->id == 71) && value) {
        const auto *item = reinterpret_cast<const CtlDropListItem *>(value);
        g_heard->items.push_back({msg->id, item->value, item->text});
    }
    return FrDefProc(msg, value, out);
}

class PtHero : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_heard = &heard;
        g_charSent = &charSent;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *r) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), r, words.size() * 4);
            g_charSent->push_back(words);
        });
        // The hero pool's messages reach the frames as the party's do.
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        static constexpr PtRowServices kRows = {LabelProc, nullptr, nullptr, nullptr};
        PtSetRowServices(&kRows);
        MsCliGetContext()->instanceType = 0;
        MissionDef row{};
        row.partySize = 4;
        ConstSupplyMissionForTest(kMap, row);
        MsCliGetContext()->mapId = kMap;
        parent = MakeParent(ParentProc);
        commander = FrCreate(parent, 0, 99, CommanderProc, 0, nullptr);
        for (const uint32_t code : {uint32_t(UI_MSG_HERO_COMMANDER_QUERY), uint32_t(UI_MSG_HERO_COMMANDER_OPEN),
                                    uint32_t(UI_MSG_HERO_COMMANDER_CLOSE)})
            FrRegisterMsg(commander, code);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        PtSetRowServices(nullptr);
        CharMsgSetSendProbeForTest(nullptr);
        ConstClearTestRowsForTest();
        g_heard = nullptr;
        g_charSent = nullptr;
        PtFixture::TearDown();
    }
    // The row of the party's hero of that agent.
    HFrame Row(uint32_t agent, uint32_t id, uint32_t slot) {
        const PartyHenchman *entry = nullptr;
        for (uint32_t i = 0; i < PyCliPartyGetHenchmanCount(0); ++i)
            if (PyCliPartyGetHenchman(0, i)->agentId == agent)
                entry = PyCliPartyGetHenchman(0, i);
        EXPECT_NE(entry, nullptr) << agent;
        const PtHeroRowRecord record{0, entry};
        const HFrame row = FrCreate(parent, 0, id, PtHeroRowProc, reinterpret_cast<uintptr_t>(&record), nullptr);
        if (const HFrame toggle = FrGetChild(row, kPtHeroRowToggle))
            FrPushProc(toggle, ToggleTextProc, 0);
        FrSendMsg(row, kPtHeroRowSlot, UiWord<kPtHeroRowSlot>(slot), nullptr);
        return Place(row, {10, 10 + 30.0f * id}, {200, 24});
    }
    static uint32_t Checked(HFrame row) { return CtlMsg72Get(FrGetChild(row, kPtHeroRowToggle)); }
    static void Select(HFrame row, PtSelection s) {
        FrSendMsg(row, kPtHeroRowSelect, UiWord<kPtHeroRowSelect>(&s), nullptr);
    }
    static FrPoint At(HFrame child) {
        FrPoint at{};
        FrGetRects(child, &at, nullptr, nullptr, nullptr);
        return at;
    }
    // A pool hero: level, primary and secondary profession; a name only
    // with a look of its own.
    static void Pool(uint32_t hero, uint32_t primary, const char16_t *name = nullptr) {
        const uint32_t values[7] = {10, primary, 2, 0, 0, 0, 0};
        HeroDataAdd(hero, values, name ? 1 : 0, nullptr, nullptr, name);
    }
    static std::vector<uint32_t> Offered(HFrame addList) {
        const HFrame list = FrGetChild(addList, kPtHeroAddListDrop);
        uint32_t count = 0;
        FrSendMsg(list, 74, reinterpret_cast<uintptr_t>(&count), nullptr);
        std::vector<uint32_t> values;
        for (uint32_t i = 0; i < count; ++i)
            values.push_back(CtlDropListGetItemValue(list, i));
        return values;
    }
    static void Choose(HFrame addList, uint32_t index) {
        // As the drop list tells it when the player picks that item.
        FrNotifyParent(FrGetChild(addList, kPtHeroAddListDrop), kCtlDropNotifySelected, index, nullptr);
    }

    Heard heard;
    Words charSent;
    HFrame parent = 0, commander = 0;
};

TEST_F(PtHero, OwnHeroesToggleTheirCommanderAndReadTheirPlace) {
    PyCliOnMsg1c4(kPtParty, kPtOwn, kHeroA, 1, 0);
    PyCliOnMsg1c4(kPtParty, kPtOwn, kHeroB, 1, 0);
    PyCliOnMsg1c4(kPtParty, kPtOther, kOtherHero, 1, 0);
    heard.openFor = kHeroB;  // its commander window is open already
    const HFrame a = Row(kHeroA, 1, 0), b = Row(kHeroB, 2, 1), other = Row(kOtherHero, 3, 0);
    EXPECT_EQ(FrGetChild(other, kPtHeroRowToggle), 0u) << "another player's hero";
    EXPECT_EQ(Checked(a), 0u);
    EXPECT_EQ(Checked(b), 1u) << "set from the commander's answer";
    ASSERT_EQ(heard.toggleTexts.size(), 2u);
    EXPECT_EQ(heard.toggleTexts[0], std::u16string(TextEncodeIdParams(4, {{1, 1}})));
    EXPECT_EQ(heard.toggleTexts[1], std::u16string(TextEncodeIdParams(4, {{1, 2}})));
    // The first hero leaves; the owner's row moves the second up a place.
    FrSendMsg(b, kPtHeroRowSlot, UiWord<kPtHeroRowSlot>(0), nullptr);
    EXPECT_EQ(heard.toggleTexts.back(), std::u16string(TextEncodeIdParams(4, {{1, 1}})));

    // The commander windows open and close by themselves: the toggles
    // follow without asking for anything.
    FrPostUi<UI_MSG_AGENT_COMMANDER_SET>(kHeroA);
    FrPostUi<UI_MSG_AGENT_COMMANDER_CLOSED>(kHeroB);
    FrPostUi<UI_MSG_AGENT_COMMANDER_SET>(kOtherHero);
    EXPECT_EQ(Checked(a), 1u);
    EXPECT_EQ(Checked(b), 0u);
    EXPECT_TRUE(heard.commander.empty());
    // The player's clicks ask for them.
    CtlMsg70(FrGetChild(a, kPtHeroRowToggle));
    CtlMsg70(FrGetChild(b, kPtHeroRowToggle));
    EXPECT_EQ(heard.commander, (std::vector<std::pair<uint32_t, uint32_t>>{{UI_MSG_HERO_COMMANDER_CLOSE, kHeroA},
                                                                           {UI_MSG_HERO_COMMANDER_OPEN, kHeroB}}));

    // The toggle stands at the left edge with the label 2 beyond it; a row
    // without one starts its label where the toggles' rows do: 20 + 2.
    const HFrame toggle = FrGetChild(a, kPtHeroRowToggle);
    FrSize toggleSize{};
    FrGetRects(toggle, nullptr, &toggleSize, nullptr, nullptr);
    EXPECT_EQ(At(toggle).x, 0.0f);
    EXPECT_GT(toggleSize.w, 0.0f);
    EXPECT_EQ(At(FrGetChild(a, kPtHeroRowLabel)).x, toggleSize.w + 2);
    EXPECT_EQ(At(FrGetChild(other, kPtHeroRowLabel)).x, 22.0f);
}

TEST_F(PtHero, TheLabelShowsAndReportsTheHerosSelection) {
    PyCliOnMsg1c4(kPtParty, kPtOwn, kHeroA, 1, 0);
    PyCliOnMsg1c4(kPtParty, kPtOther, kOtherHero, 1, 0);
    const HFrame own = Row(kHeroA, 1, 0), other = Row(kOtherHero, 2, 0);
    const uint32_t ownKey = PtPartyKeyMake(kPtOwn, kHeroA), otherKey = PtPartyKeyMake(kPtOther, kOtherHero);
    struct Case {
        PtSelection selection;
        std::vector<std::pair<uint32_t, uint32_t>> looks;
    } cases[] = {
        {{kPtSelectHero, 1, ownKey}, {{kHeroA, 1}}},
        {{kPtSelectHero, 0, ownKey}, {{kHeroA, 0}}},
        {{kPtSelectHero, 1, otherKey}, {{kOtherHero, 1}}},
        {{kPtSelectHero, 1, PtPartyKeyMake(kPtOther, kHeroA)}, {}},  // that agent, another owner
        {{kPtSelectPlayer, 1, ownKey}, {}},
        {{kPtSelectHenchman, 1, kHeroA}, {}},
    };
    for (const Case &c : cases) {
        heard.looks.clear();
        Select(own, c.selection);
        Select(other, c.selection);
        EXPECT_EQ(heard.looks, c.looks) << c.selection.kind << " " << std::hex << c.selection.key;
    }
    FrSendMsg(FrGetChild(other, kPtHeroRowLabel), kLabelClick, 0, nullptr);
    ASSERT_EQ(heard.selections.size(), 1u);
    EXPECT_EQ(heard.selections[0].kind, uint32_t(kPtSelectHero));
    EXPECT_EQ(heard.selections[0].selected, 1u);
    EXPECT_EQ(heard.selections[0].key, otherKey);

    // The label's style: the row text's with 0x300; in an outpost without
    // following the agent.
    EXPECT_TRUE(FrTestStyle(FrGetChild(own, kPtHeroRowLabel), 0x300) == 0x300);
    EXPECT_FALSE(FrTestStyle(FrGetChild(own, kPtHeroRowLabel), 0x40000));
    MsCliGetContext()->instanceType = 1;
    EXPECT_TRUE(FrTestStyle(FrGetChild(Row(kHeroA, 3, 0), kPtHeroRowLabel), 0x40000));

    FrEnable(own, 0);
    EXPECT_FALSE(FrIsEnabled(FrGetChild(own, kPtHeroRowLabel)));
    FrEnable(own, 1);
    EXPECT_TRUE(FrIsEnabled(FrGetChild(own, kPtHeroRowLabel)));
}

TEST_F(PtHero, TheListOffersPoolHeroesOutOfThePartyByProfessionAndAddsTheChosen) {
    Pool(5, 3);
    Pool(2, 1, u"Mirel");
    Pool(9, 3);
    HeroActivate(9, 60, 0, 0);  // out with the party already
    Pool(12, 2);
    HeroDisable(12);  // offered, marked
    Pool(37, 10);
    Pool(38, 1);  // the add request takes no id above 37
    Pool(40, 1);
    const HFrame add = Place(FrCreate(parent, 0, 7, PtHeroAddListProc, 0, nullptr), {10, 200}, {200, 24});
    EXPECT_EQ(Offered(add), (std::vector<uint32_t>{0, 2, 12, 5, 37}));
    FrPushProc(FrGetChild(add, kPtHeroAddListDrop), ItemRecorder, 0);
    Pool(7, 1);
    EXPECT_EQ(Offered(add), (std::vector<uint32_t>{0, 2, 7, 12, 5, 37})) << "refilled on the pool's message";
    // Each item's text: the professions {10} (none without the program's
    // text) and the name {11}: the hero's own as a literal, else its name.
    const TextString none = TextEncodeId(100298);
    const std::u16string named(TextEncodeIdParams(1222, {{10, none}, {11, TextEncodeIdParams(8, {{7, u"Mirel"}})}}));
    const std::u16string plain(TextEncodeIdParams(1222, {{10, none}, {11, TextEncodeId(ConstGetHero(5)->nameId)}}));
    ASSERT_EQ(heard.items.size(), 6u);
    EXPECT_EQ(heard.items[1], (Item{70, 2, named}));
    EXPECT_EQ(heard.items[4], (Item{70, 5, plain}));
    EXPECT_EQ(heard.items[3].message, 71u) << "a disabled hero is marked";

    Choose(add, 0);
    EXPECT_TRUE(charSent.empty()) << "item 0 adds nobody";
    Choose(add, 4);
    Choose(add, 5);
    EXPECT_EQ(charSent, (Words{{35, 5}, {35, 37}}));
    charSent.clear();
    MsCliGetContext()->instanceType = 1;
    Choose(add, 1);
    EXPECT_TRUE(charSent.empty()) << "heroes join in an outpost only";
}

TEST_F(PtHero, TheListShowsWhileThePartyAndTheHeroesHaveRoom) {
    const HFrame add = Place(FrCreate(parent, 0, 7, PtHeroAddListProc, 0, nullptr), {10, 200}, {200, 24});
    const HFrame list = FrGetChild(add, kPtHeroAddListDrop);
    FrSize size{};
    const FrSize available{200, 100};
    const auto measured = [&] {
        FrMeasure(&size, add, &available);
        return size;
    };
    EXPECT_TRUE(FrIsVisible(list)) << "two players of four";
    EXPECT_EQ(At(list).x, 20.0f);
    EXPECT_GT(measured().h, 0.0f);
    PyCliOnMsg1c4(kPtParty, kPtOwn, kHeroA, 1, 0);
    EXPECT_TRUE(FrIsVisible(list));
    PyCliOnMsg1c4(kPtParty, kPtOwn, kHeroB, 1, 0);
    EXPECT_FALSE(FrIsVisible(list)) << "the party is full";
    EXPECT_EQ(measured().h, 0.0f);
    PyCliOnMsg1c5(kPtParty, kPtOwn, kHeroB);
    EXPECT_TRUE(FrIsVisible(list));

    // A map of twelve: seven heroes out is the most.
    MissionDef row{};
    row.partySize = 12;
    ConstSupplyMissionForTest(kMap, row);
    for (uint32_t hero = 1; hero <= 7; ++hero) {
        Pool(hero, 1);
        HeroActivate(hero, 70 + hero, 0, 0);
        EXPECT_EQ(FrIsVisible(list), hero < 7 ? 1u : 0u) << hero << " heroes out";
    }
    HeroDeactivate(77);
    EXPECT_TRUE(FrIsVisible(list));
}

TEST_F(PtHero, HeroIdsOutsideTheRequestsRangeAreNeitherOfferedNorKicked) {
    // The server's pool and activation carry any id; the kick request
    // takes 1..38 and the add request 1..37.
    struct Case {
        uint32_t hero, agent;
        Words kicked;
    } cases[] = {{38, 80, {{36, 38}}}, {39, 81, {}}, {40, 82, {}}};
    const HFrame kick = Place(FrCreate(parent, 0, 8, PtActionButtonProc, kPtActionKick, nullptr), {10, 300}, {100, 24});
    for (const Case &c : cases) {
        Pool(c.hero, 1);
        HeroActivate(c.hero, c.agent, 0, 0);
        PyCliOnMsg1c4(kPtParty, kPtOwn, c.agent, 1, 0);
        const PtSelection s{kPtSelectHero, 1, PtPartyKeyMake(kPtOwn, c.agent)};
        FrSendMsg(kick, kPtActionSelect, UiWord<kPtActionSelect>(&s), nullptr);
        charSent.clear();
        FrSendMsg(kick, kPtActionClick, 0, nullptr);
        EXPECT_EQ(charSent, c.kicked) << "hero " << c.hero;
        PyCliOnMsg1c5(kPtParty, kPtOwn, c.agent);
    }
    for (const uint32_t hero : {38u, 39u, 40u})
        HeroDeactivate(80 + hero - 38);
    const HFrame add = Place(FrCreate(parent, 0, 7, PtHeroAddListProc, 0, nullptr), {10, 200}, {200, 24});
    EXPECT_EQ(Offered(add), (std::vector<uint32_t>{0}));
}

}  // namespace pt_hero_test
