// The deck builder on the product skins' headless screen over the landed
// character, mission and account clients: the own character (agent 10),
// one active hero (agent 20), skills of the test's own rows, the skill pool
// as the loopback game server encodes it, and the profession change read
// back as that server decodes it. The window embeds the real skill list,
// skill bar and attribute list; the party selector is a small stand-in
// (the party client's roster needs a whole party).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctCliInt.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Msg/CharMsg.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliSkill.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Text/TextApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Game/Hud/GmSkBarApi.h"
#include "Game/Skills/GmSkillsApi.h"
#include "GamePeerCharTable.h"
#include "GamePeerCodec.h"
#include "Ui/Controls/UiSkinEntryFixture.h"

namespace gm_deck_test {

constexpr uint32_t kOwnAgent = 10, kOwnPlayer = 4, kHeroAgent = 20, kHeroId = 5, kStranger = 30;
// The four professions all differ, and the fixture's skill of another profession uses 9, which is
// none of them. A list filled with the wrong member's professions therefore shows different rows
// instead of passing by chance.
constexpr uint32_t kOwnPrimary = 3, kOwnSecondary = 5, kHeroPrimary = 6, kHeroSecondary = 7;
// Test skills: of the hero's primary, common, of another profession, a
// title-track one, two with a barred flag, and a pair under the
// replacement rule (one with a replacement, one that keeps its id).
constexpr uint32_t kOfHero = 400, kCommon = 401, kOther = 402, kTitled = 403, kFlag19 = 404, kFlag25 = 405;
// 406 names 407 as its variant, and so does 408, but 408 also carries flag 0x400000. A map under
// the replacement rule therefore shows 406 as 407 and leaves 408 as it is.
constexpr uint32_t kReplaced = 406, kReplacement = 407, kKeepsId = 408;
constexpr uint32_t kMap = 40, kInstanceMap = 41, kReplacementMap = 42;

// Shared with the selector's frame procedure, which is a plain function and cannot reach the
// fixture. SetUp puts it back to the own character, so a test that wants the hero must set it
// after that.
uint32_t g_selectorAgent = 0;
// One remembered skill per party member: word 0 belongs to the own character and word 1 to the
// first hero. It outlives a single test, so SetUp zeroes it.
uint32_t g_selections[8] = {};
// The party selector's stand-in: it remembers what it is told to select.
uintptr_t Selector(const FrameMsg *msg, uintptr_t value, void *out) {
    // Message 71 stores the agent and message 70 reads it back through out, skipping a null out.
    // Both still go on to FrDefProc afterwards, like any other message.
    if (msg->id == 71)
        g_selectorAgent = uint32_t(value);
    else if (msg->id == 70 && out)
        *static_cast<uint32_t *>(out) = g_selectorAgent;
    return FrDefProc(msg, value, out);
}
uint32_t *Selections() {
    return g_selections;
}
const GmDeckBuilderServices kServices = {.selector = Selector,
                                         .skillBar = GmSkBarProc,
                                         .attribList = AttribListProc,
                                         .templateMenu = nullptr,
                                         .selections = Selections};

class GmDeckBuilderTest : public UiSkinEntryFixture {
protected:
    // The order matters in places: Self() is set before the send probe that reads it, the rows are
    // finished before they are supplied, and the record of sent messages is cleared last so that
    // setup traffic is never counted by a test.
    void SetUp() override {
        ChCliModuleRegister();
        MsCliModuleRegister();
        AcctCliModuleRegister();
        UiSkinEntryFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be asked for here before its results are used.
        if (HasFatalFailure())
            return;
        Self() = this;
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        // Client changes are passed on as frame UI messages, which is how an open window hears of
        // a learned skill or a changed profession.
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        ChCliGetContext()->world = &chWorld;
        // The lambda captures nothing, so it can serve as a plain function pointer and finds the
        // test through Self(). It copies the record as 32-bit words with the message code in word
        // 0: a profession choice arrives as {71, 10, 8}.
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            Self()->sent.push_back(words);
        });
        MsCliGetContext()->ownPlayerNumber = kOwnPlayer;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, kOwnPlayer), nullptr);
        ChCliProfessionSet(kOwnAgent, kOwnPrimary, kOwnSecondary, 0);
        Skill(kOfHero, kHeroPrimary);
        Skill(kCommon, 0);
        Skill(kOther, 9);
        // Skill returns a reference into the map, so these edits change the stored row. They must
        // come before the loop below, which hands the rows to the constant tables.
        Skill(kTitled, kHeroPrimary).title = 12;
        // 0x80000 is bit 19 and the 0x2000000 of the next row is bit 25, hence the two names.
        // Professions 6 and 0 would both pass the hero's filter, so only the flag can keep these
        // skills out.
        Skill(kFlag19, kHeroPrimary).flags = 0x80000;
        Skill(kFlag25, 0).flags = 0x2000000;
        Skill(kReplaced, kHeroPrimary).variant = kReplacement;
        Skill(kReplacement, kHeroPrimary);
        SkillDef &keeps = Skill(kKeepsId, kHeroPrimary);
        keeps.variant = kReplacement;
        keeps.flags = 0x400000;
        for (const auto &[id, row] : rows)
            ConstSupplySkillForTest(id, row);
        Enter(kMap, 0, 0, 0);
        GmDeckBuilderSetServices(&kServices);
        g_selectorAgent = kOwnAgent;
        std::fill(std::begin(g_selections), std::end(g_selections), 0u);
        sent.clear();
    }
    // The window goes first, while its services and the client state still exist. The validity
    // check is needed because several tests destroy the window themselves and leave the old handle
    // behind. The probe is removed before Self() becomes null, since it dereferences that pointer
    // on each message.
    void TearDown() override {
        if (window && FrIsValid(window))
            FrDestroy(window);
        window = 0;
        Frame();
        GmDeckBuilderSetServices(nullptr);
        CharMsgSetSendProbeForTest(nullptr);
        Self() = nullptr;
        UiSkinEntryFixture::TearDown();
        g_chFake = nullptr;
        ConstClearTestRowsForTest();
    }
    // Returns a reference to the static pointer, so the same call reads it in the probe and
    // assigns it in SetUp and TearDown.
    static GmDeckBuilderTest *&Self() {
        static GmDeckBuilderTest *current = nullptr;
        return current;
    }
    // Starts the row afresh even when the id was used before, then fills in neutral values. The
    // variant kConstSkillCount lies just past the ids that Listed asks for and so means no
    // replacement. Name texts follow the id: skill 400 gets text 60400.
    SkillDef &Skill(uint32_t id, uint8_t profession) {
        SkillDef &d = rows[id];
        d = SkillDef{};
        d.id = id;
        d.profession = profession;
        d.attribute = 51;
        d.title = 48;
        d.variant = kConstSkillCount;
        d.nameId = 60000 + id;
        return d;
    }
    // Supplies the map's row before making that map current. Nothing is posted here, so an open
    // window is not told of the change; it shows only in what the window reads afterwards.
    static void Enter(uint32_t map, uint32_t instanceType, uint32_t mapFlags, uint32_t mapType,
                      uint32_t campaign = 0) {
        MissionDef row{};
        row.flags = mapFlags;
        row.type = mapType;
        row.campaign = campaign;
        ConstSupplyMissionForTest(map, row);
        MsCliGetContext()->mapId = map;
        MsCliGetContext()->instanceType = instanceType;
    }
    // Adds the hero's data, ties hero 5 to agent 20, and only then gives that agent its
    // professions 6 and 7. The filter tests depend on those two numbers.
    static void Hero() {
        const uint32_t values[7] = {20, 0, 0, 0, 0, 0, 0};
        HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
        HeroActivate(kHeroId, kHeroAgent, 0, 0);
        ChCliProfessionSet(kHeroAgent, kHeroPrimary, kHeroSecondary, 0);
    }
    // A character message as the loopback game server encodes it.
    static void Serve(const GamePeerRecord &record) {
        // The record's first four bytes are its message code, which selects the layout used to
        // encode it. The false argument asks for the server's direction. An empty encoding or a
        // delivery count other than 1 fails the test, but the assertion leaves only this helper
        // and the caller goes on.
        uint32_t code;
        std::memcpy(&code, record.bytes.data(), 4);
        const std::vector<uint8_t> wire = GamePeerCharLayout(false, code)->Encode(record.bytes);
        ASSERT_FALSE(wire.empty()) << std::hex << code;
        CharMsgRegisterChannel();
        ASSERT_EQ(GamePeerDeliver(wire), 1) << std::hex << code;
    }
    // Message 0xdd carries a skill and its number of copies, and the list shows that number as
    // rows: Learn(kOfHero, 2) makes two.
    static void Learn(uint32_t skill, uint32_t copies) { Serve(GamePeerRecord(0xdd).U32(skill).U32(copies)); }
    static void Unlock(const std::vector<uint32_t> &skills) {
        // One bit per skill id in 32-bit words: skill 400 sets bit 16 of word 12. The extra word
        // leaves room for ids in the last, partly filled word. The whole set is replaced, so a
        // skill not named here is locked again.
        std::vector<uint32_t> words(kConstSkillCount / 32 + 1, 0);
        for (uint32_t s : skills)
            words[s / 32] |= 1u << (s % 32);
        AcctCliSkillUnlockReplace(uint32_t(words.size()), words.data());
    }

    void Open(uint32_t first = 0) {
        // A nonzero agent is passed as a pointer to the parameter, which stays alive until Open
        // returns, the first frame included. With 0 the window gets no parameter, so a test that
        // wants the hero that way sets g_selectorAgent beforehand.
        window = FrCreate(parent, 0x20, 28, GmDeckBuilderProc, first ? reinterpret_cast<uintptr_t>(&first) : 0,
                          nullptr);
        ASSERT_NE(window, 0);
        const FrPoint at{100, 50};
        const FrSize size{420, 560};
        FrSetRect(window, &at, &size);
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    HFrame Panel() const { return Child(kGmDeckSkillPanel); }
    HFrame List() const { return FrGetChild(Panel(), kGmDeckList); }
    HFrame Drop() const { return Child(kGmDeckProfessions); }
    void Choose(uint32_t agent) {
        // The agent is stored before the notification, so a window that asks the selector while
        // handling it already gets the new member.
        g_selectorAgent = agent;
        FrNotifyParent(Child(kGmDeckSelector), 6, agent, nullptr);
    }
    // How many rows the list holds of each skill.
    std::map<uint32_t, uint32_t> Listed() const {
        // Asks the list about each id from 1 up and leaves out those with no row, so the result
        // compares directly with a literal of the expected rows. Id 0 is skipped because it marks
        // an empty slot.
        std::map<uint32_t, uint32_t> out;
        for (uint32_t s = 1; s < kConstSkillCount; ++s)
            if (const uint32_t n = GmCtlSkListCount(List(), s))
                out[s] = n;
        return out;
    }
    std::vector<uint32_t> DropValues() const {
        // Message 74 writes the item count through the pointer; the values are then read by index,
        // so the order of the drop list is part of what the tests compare.
        uint32_t n = 0;
        FrSendMsg(Drop(), 74, reinterpret_cast<uintptr_t>(&n), nullptr);
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(CtlDropListGetItemValue(Drop(), i));
        return out;
    }
    int32_t DropSelected() const {
        // Message 76 writes the selected index. The starting -1 also stands if nothing is written,
        // and the tests read it as no selection.
        int32_t i = -1;
        FrSendMsg(Drop(), 76, reinterpret_cast<uintptr_t>(&i), nullptr);
        return i;
    }
    bool DropEnabled() const { return !(FrLookup(Drop())->state & kFrStateDisabled); }

    std::map<uint32_t, SkillDef> rows;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    std::vector<std::vector<uint32_t>> sent;
    HFrame window = 0;
};

using Counts = std::map<uint32_t, uint32_t>;

TEST_F(GmDeckBuilderTest, TheOwnCharacterListsItsPoolWithItsCountsAndFollowsIt) {
    Learn(kOfHero, 2);
    Learn(kOther, 1);
    Open();
    // The skill of profession 9 is listed although the character has 3 and 5: the own pool is
    // shown without the profession filter a hero gets.
    EXPECT_EQ(Listed(), (Counts{{kOfHero, 2}, {kOther, 1}}));
    Learn(kCommon, 1);
    EXPECT_EQ(Listed(), (Counts{{kOfHero, 2}, {kOther, 1}, {kCommon, 1}}));
    // The words are the skill and the copies lost, so the rows go from 2 to 1. The notice is
    // posted straight to the frames, with no server message behind it.
    const uint32_t forgotten[2] = {kOfHero, 1};
    FrPostUi<UI_MSG_SKILL_FORGOTTEN>(forgotten);
    EXPECT_EQ(Listed(), (Counts{{kOfHero, 1}, {kOther, 1}, {kCommon, 1}}));
    EXPECT_EQ(FrGetChild(Panel(), kGmDeckEmpty), 0) << "no empty text over a list with rows";
}

TEST_F(GmDeckBuilderTest, AHeroListsItsUnlocksOfItsProfessionsAndALaterUnlockWithoutTheFilter) {
    Hero();
    Unlock({kOfHero, kCommon, kOther, kTitled, kFlag19, kFlag25});
    Open(kHeroAgent);
    g_selectorAgent = kHeroAgent;
    // Of six unlocked skills two remain: the one of profession 6 and the common one of profession
    // 0. Profession 9, the title of 12 and the two flags each keep one of the others out.
    EXPECT_EQ(Listed(), (Counts{{kOfHero, 1}, {kCommon, 1}}));
    // Unlocked while the window is open: added as it comes.
    AcctCliSkillUnlockSet(kReplacement, 1);
    const uint32_t late[1] = {kReplacement};
    FrPostUi<UI_MSG_SKILL_UNLOCK>(late);
    // This skill was already unlocked when the window opened and was filtered out then. The single
    // notice adds it all the same, because this path applies no filter.
    const uint32_t other[1] = {kOther};
    FrPostUi<UI_MSG_SKILL_UNLOCK>(other);
    EXPECT_EQ(Listed(), (Counts{{kOfHero, 1}, {kCommon, 1}, {kReplacement, 1}, {kOther, 1}}));
    // The replacement of the whole set refills under the filter.
    FrPostUi<UI_MSG_SKILL_UNLOCKS>();
    EXPECT_EQ(Listed(), (Counts{{kOfHero, 1}, {kCommon, 1}, {kReplacement, 1}}));
}

TEST_F(GmDeckBuilderTest, TheReplacementRuleListsReplacementsButKeepsFlaggedSkills) {
    struct Case {
        const char *what;
        uint32_t mapFlags, mapType;
        Counts listed;
    } cases[] = {
        {"no rule", 0, 0, {{kReplaced, 1}, {kKeepsId, 1}}},
        {"map flag 0x40000", 0x40000, 0, {{kReplacement, 1}, {kKeepsId, 1}}},
        {"map type 4", 0, 4, {{kReplacement, 1}, {kKeepsId, 1}}},
    };
    Hero();
    // The replacement itself stays locked, so a row for it can only come from the rule acting on
    // kReplaced.
    Unlock({kReplaced, kKeepsId});
    g_selectorAgent = kHeroAgent;
    for (const Case &c : cases) {
        // The same map row is rewritten for each case before a new window is opened, so each list
        // is filled under that case's flag or type.
        Enter(kReplacementMap, 0, c.mapFlags, c.mapType);
        Open();
        EXPECT_EQ(Listed(), c.listed) << c.what;
        FrDestroy(window);
        Frame();
    }
}

TEST_F(GmDeckBuilderTest, ShowAllListsTheWholeSealedDeckOnlyUpToAThousandSkills) {
    rows.clear();
    Skill(kOther, 9);
    Skill(kOfHero, kOwnPrimary).flags = 0x4;  // elite
    Skill(kCommon, 0);
    Skill(kReplaced, kOwnSecondary);
    for (const auto &[id, row] : rows)
        ConstSupplySkillForTest(id, row);
    // The deck sizes 1000 and 1001 sit on the two sides of the limit. Skills outside the
    // character's professions and elite ones need show-all and a deck of at most 1000. A common
    // skill or a plain one of the secondary profession is listed whatever the size and the
    // setting.
    struct Case {
        uint32_t skill, deckCount, showAll;
        bool listed;
    } cases[] = {
        {kOther, 1000, 1, true},     {kOther, 1001, 1, false},   {kOther, 20, 0, false},
        {kOfHero, 1000, 1, true},    {kOfHero, 1001, 1, false},  {kOfHero, 20, 0, false},
        {kCommon, 1001, 1, true},    {kCommon, 20, 0, true},     {kReplaced, 1001, 0, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GmDeckSealedMayList(c.skill, c.deckCount, kOwnPrimary, kOwnSecondary, c.showAll), c.listed)
            << c.skill << " in a deck of " << c.deckCount << (c.showAll ? " with show-all" : "");
}

TEST_F(GmDeckBuilderTest, ASealedDeckReplacesThePoolUntilItsSeedIsZero) {
    Learn(kOther, 1);
    Open();
    // Word 0 is the seed and word 1 the deck size. The same two numbers go to ConstSealedDeckBuild
    // below, so the expected deck comes from the shared builder and no skill ids are written out
    // here.
    const uint32_t record[8] = {12345, 20, 1, 1, 1, 1, 1, 1};
    FrPostUi<UI_MSG_SEALED_DECK_CHANGED>(record);
    CArray<uint32_t> deck;
    ConstSealedDeckBuild(&deck, 12345, 20, 11, 0);
    Counts dealt;
    // Counts a skill dealt twice as two rows. Zero and ids past the table are skipped because
    // Listed never asks for them.
    for (uint32_t i = 0; i < deck.count; ++i)
        if (deck.data[i] && deck.data[i] < kConstSkillCount)
            ++dealt[deck.data[i]];
    // Without this check an empty deck would match an empty list and the comparison would prove
    // nothing.
    ASSERT_FALSE(dealt.empty());
    EXPECT_EQ(Listed(), dealt);
    const uint32_t none[8] = {};
    FrPostUi<UI_MSG_SEALED_DECK_CHANGED>(none);
    EXPECT_EQ(Listed(), (Counts{{kOther, 1}}));
}

TEST_F(GmDeckBuilderTest, ChangingTheMemberRemembersEachMembersSelection) {
    Hero();
    Learn(kOther, 1);
    Learn(kCommon, 1);
    Unlock({kOfHero, kCommon});
    Open();
    // The two members select different skills, and kOther is not among the hero's rows, so a
    // selection carried over from one member to the other would be noticed.
    FrSendMsg(List(), kGmSkListMsgSelect, kOther, nullptr);
    Choose(kHeroAgent);
    EXPECT_EQ(g_selections[0], kOther) << "the own character's word";
    FrSendMsg(List(), kGmSkListMsgSelect, kOfHero, nullptr);
    Choose(kOwnAgent);
    EXPECT_EQ(g_selections[1], kOfHero) << "the first hero's word";
    // The selection is written to the member's word when the window leaves that member and put
    // back when it returns, here from word 0.
    EXPECT_EQ(GmCtlSkListSelected(List()).skill, kOther);
    Choose(kHeroAgent);
    EXPECT_EQ(GmCtlSkListSelected(List()).skill, kOfHero);
}

TEST_F(GmDeckBuilderTest, TheProfessionListOffersTheAllowedSecondariesAndSendsAChoice) {
    // Item 0 (no secondary) only as the current one; never the primary.
    OnProfessionSecondaryBits(kOwnAgent, 1u << 2 | 1u << kOwnPrimary | 1u << kOwnSecondary | 1u << 8);
    Open();
    EXPECT_EQ(DropValues(), (std::vector<uint32_t>{2, kOwnSecondary, 8}));
    EXPECT_EQ(DropSelected(), 1);
    EXPECT_TRUE(DropEnabled());
    // The notification carries an index, not a profession: item 2 holds the value 8, and 8 is what
    // the message to the server names.
    FrNotifyParent(Drop(), kCtlDropNotifySelected, 2, nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<uint32_t>{71, kOwnAgent, 8}));
    // The window changes nothing itself: the server's answer refills.
    EXPECT_EQ(DropSelected(), 1);
    ChCliProfessionSet(kOwnAgent, kOwnPrimary, 8, 0);
    EXPECT_EQ(DropSelected(), 2);
    ChCliProfessionSet(kOwnAgent, kOwnPrimary, 0, 0);
    // With the secondary at 0, item 0 joins at the front and the indices of the others move up by
    // one.
    EXPECT_EQ(DropValues(), (std::vector<uint32_t>{0, 2, kOwnSecondary, 8}));
    EXPECT_EQ(DropSelected(), 0);
}

TEST_F(GmDeckBuilderTest, TheProfessionListIsDisabledWithOneItemOrInsideAnInstance) {
    struct Case {
        const char *what;
        uint32_t bits, instanceType;
        bool enabled;
    } cases[] = {
        {"only the secondary's item", 0, 0, false},
        {"choices outside instances", 1u << 2, 0, true},
        {"choices inside an instance", 1u << 2, 1, false},
    };
    for (const Case &c : cases) {
        Enter(kInstanceMap, c.instanceType, 0, 0);
        // With no secondary, item 0 is present in each case. Bits of 0 therefore give one item and
        // bit 2 gives two, which separates the item count from the instance as the reason for
        // disabling.
        ChCliProfessionSet(kOwnAgent, kOwnPrimary, 0, 0);
        OnProfessionSecondaryBits(kOwnAgent, c.bits);
        Open();
        EXPECT_EQ(DropEnabled(), c.enabled) << c.what;
        FrDestroy(window);
        Frame();
    }
}

// The five states the server can leave behind, each shown as nothing
// rather than reaching a fault.
TEST_F(GmDeckBuilderTest, TheServersLooseEndsShowAsNothing) {
    // Professions not reported yet: the secondary is 11, no item has it.
    ChCliProfessionRemove(kOwnAgent);
    Open();
    EXPECT_EQ(DropSelected(), -1);
    EXPECT_FALSE(DropEnabled());
    FrDestroy(window);
    Frame();

    // Equal professions from the server: listed as for that secondary.
    ChCliProfessionSet(kOwnAgent, kOwnPrimary, kOwnPrimary, 0);
    OnProfessionSecondaryBits(kOwnAgent, 1u << 2);
    Open();
    // Profession 3 is normally left out as the primary. It appears here because it is also the
    // current secondary, which keeps its item.
    EXPECT_EQ(DropValues(), (std::vector<uint32_t>{2, kOwnPrimary}));
    EXPECT_EQ(CtlDropListGetItemValue(Drop(), uint32_t(DropSelected())), kOwnPrimary);
    FrDestroy(window);
    Frame();

    // The account's unlocks not arrived: nothing for the hero until they do.
    Hero();
    Open(kHeroAgent);
    g_selectorAgent = kHeroAgent;
    EXPECT_TRUE(Listed().empty());
    EXPECT_NE(FrGetChild(Panel(), kGmDeckEmpty), 0) << "the empty text";
    // The window is already open, so the unlocks must fill its list without it being opened again.
    Unlock({kOfHero});
    EXPECT_EQ(Listed(), (Counts{{kOfHero, 1}}));

    // The hero leaves the party while shown: the own character instead.
    uint32_t deckAgent = 0;
    FrPostUi<UI_MSG_SKILLBAR_QUERY_DECK_AGENT>(&deckAgent);
    EXPECT_EQ(deckAgent, kHeroAgent);
    HeroDeactivate(kHeroAgent);
    FrPostUi<UI_MSG_SKILLBAR_QUERY_DECK_AGENT>(&deckAgent);
    EXPECT_EQ(deckAgent, kOwnAgent);
    EXPECT_EQ(g_selectorAgent, kOwnAgent);
    // A stranger chosen (a roster a frame behind): the own character too.
    Choose(kStranger);
    FrPostUi<UI_MSG_SKILLBAR_QUERY_DECK_AGENT>(&deckAgent);
    EXPECT_EQ(deckAgent, kOwnAgent);
}

TEST_F(GmDeckBuilderTest, OnTypeFiveMapsTheListIsTheBarsSkillsAndOnlyThePanelShows) {
    Learn(kCommon, 1);
    // The 5 goes into the mission row's campaign; its type stays 0. Instance type 1 puts the map
    // inside an instance, which is what brings up the notice checked below.
    Enter(kInstanceMap, 1, 0, 0, 5);
    // Two of eight slots are filled, and neither holds kCommon, the one skill in the pool. Reading
    // the pool by mistake would therefore show a different list.
    const uint32_t ids[8] = {kOther, 0, kReplaced, 0, 0, 0, 0, 0}, copies[8] = {};
    ChCliOnMsgdb(kOwnAgent, 8, ids, 8, copies, 1);
    Open();
    EXPECT_EQ(Listed(), (Counts{{kOther, 1}, {kReplaced, 1}})) << "the bar's skills, not the pool";
    for (const uint32_t id : {kGmDeckAttribPanel, kGmDeckProfessions, kGmDeckTemplates, kGmDeckSeparator,
                              kGmDeckLabel, kGmDeckSelector})
        EXPECT_FALSE(FrIsVisible(Child(id))) << "child " << id;
    EXPECT_TRUE(FrIsVisible(Panel()));
    const HFrame notice = FrGetChild(Panel(), kGmDeckNotice);
    ASSERT_TRUE(notice) << "the notice inside instances";
    CArray<char16_t> raw;
    CtlTextGetRawText(notice, &raw);
    EXPECT_EQ(std::u16string(raw.data), std::u16string(TextEncodeId(78941)));
    // The bar changes: the list follows.
    ChCliSkillBarLoadSlot(kOwnAgent, 1, kCommon, 0);
    EXPECT_EQ(Listed(), (Counts{{kOther, 1}, {kReplaced, 1}, {kCommon, 1}}));
}

TEST_F(GmDeckBuilderTest, DropsOfBarSkillsAreAnsweredOutsideInstancesOnly) {
    struct Case {
        const char *what;
        uint32_t type, slot, instanceType;
        uintptr_t answer;
    } cases[] = {
        {"a bar skill in an outpost", 8, 3, 0, 5},
        {"a list skill", 8, 8, 0, 0},
        {"a bar skill in an instance", 8, 3, 1, 0},
        {"another kind", 9, 3, 0, 0},
    };
    Open();
    for (const Case &c : cases) {
        Enter(kMap, c.instanceType, 0, 0);
        // The payload is skill, agent and slot. Slots 0 to 7 are on the bar, so slot 3 is a bar
        // skill while 8 lies just past it and stands for one dragged from the list.
        const uint32_t payload[3] = {kOfHero, kOwnAgent, c.slot};
        uintptr_t answer = 0;
        FrDragMsg drag{};
        drag.type = c.type;
        drag.data = payload;
        // The window answers by writing through this pointer. The variable starts at 0 for each
        // case, so 0 means that the drag was not accepted.
        drag.accept = reinterpret_cast<uintptr_t>(&answer);
        FrSendInternal(&FrLookup(window)->msg, kFrMsgDragOver, reinterpret_cast<uintptr_t>(&drag), nullptr);
        EXPECT_EQ(answer, c.answer) << c.what;
    }
}

TEST_F(GmDeckBuilderTest, TheViewFollowsFlagPreferenceTwelveAndTheWindowAnnouncesItsMember) {
    PrefSetFlag(kGmDeckPrefListView, 1);
    Learn(kCommon, 1);
    Open();
    const HFrame toggle = FrGetChild(Panel(), kGmDeckToggle);
    EXPECT_EQ(CtlMsg72Get(toggle), 0u) << "list view: unchecked";
    EXPECT_TRUE(FrIsVisible(List()));
    EXPECT_FALSE(FrIsVisible(FrGetChild(Panel(), kGmDeckBarViewScroll)));
    // Sends the toggle's click notification directly. The preference, the check mark and the
    // visible view must all change together, and the check mark runs opposite to the preference.
    FrNotifyParent(toggle, kCtlNotifyClicked, 0, nullptr);
    EXPECT_EQ(PrefGetFlag(kGmDeckPrefListView), 0u);
    EXPECT_EQ(CtlMsg72Get(toggle), 1u);
    EXPECT_FALSE(FrIsVisible(List()));
    EXPECT_TRUE(FrIsVisible(FrGetChild(Panel(), kGmDeckBarViewScroll)));
    FrDestroy(window);
    window = 0;
    // 99 is no agent of this test, so finding it unchanged shows that nothing wrote an answer.
    uint32_t deckAgent = 99;
    FrPostUi<UI_MSG_SKILLBAR_QUERY_DECK_AGENT>(&deckAgent);
    EXPECT_EQ(deckAgent, 99u) << "no window answers once closed";
}

}  // namespace gm_deck_test
