// The hero tables as the server's hero messages fill them: one table of
// message scripts, each from the same small pool, to the pool, the
// activated heroes, the UI messages and the log; then the own look copied
// onto a pool hero from a fake equipment.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ChCliTableScope.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "TestSupport/TestSupport.h"

namespace {

// The records a hero message posts, reduced to their telling words.
std::vector<uint32_t> HeroPoolWords(const HeroRecord &h) {
    // Five words in a fixed order that kFive, kNine and the script rows repeat: hero, agent,
    // level, flags, value D. The last is values[3], word 5 of the message's eight, so {5, 10, 1,
    // 2, 3, 4, 5, 0} gives 4.
    return {h.heroId, h.agentId, h.level, h.flags, h.values[3]};
}
// The order here is agent first, then hero, the reverse of HeroPoolWords; kActive20 is agent 20
// with hero 5.
std::vector<uint32_t> HeroActiveWords(const ActiveHero &a) {
    return {a.agentId, a.heroId, a.inventoryId, a.aiMode, a.secondAgent};
}

// Reduces a post to words at once, because the record behind data can change with the next
// message. The code decides whether data is a pool record or an activated hero, so a code put in
// the wrong group would be read through the wrong type.
void HeroRecordUi(uint32_t code, uintptr_t data) {
    std::vector<uint32_t> words;
    switch (code) {
    case UI_MSG_HERO_ADDED: case UI_MSG_HERO_DISABLED: case UI_MSG_HERO_ENABLED: case UI_MSG_HERO_POOL_VALUE_CHANGED:
        words = HeroPoolWords(*reinterpret_cast<const HeroRecord *>(data));
        break;
    case UI_MSG_HERO_ACTIVATED: case UI_MSG_HERO_AI_MODE_CHANGED: case UI_MSG_HERO_VALUE_CHANGED:
    case UI_MSG_HERO_DEACTIVATED:
        words = HeroActiveWords(*reinterpret_cast<const ActiveHero *>(data));
        break;
    case UI_MSG_HERO_COMMAND_POINT: {
        const auto *w = reinterpret_cast<const uint32_t *>(data);
        // The agent, the bits of x and y, the plane and a last word: floats are compared by their
        // bits, as ChBits gives them in the script row.
        words.assign(w, w + 5);
        break;
    }
    default:
        return;  // other modules' notices
    }
    // Goes into the base scope's fake, from which table.TakeUi() hands it out.
    g_chTableFake->ui.push_back({code, words});
}

// The pool: hero 5 (level 10) activated as agent 20 (inventory 33, mode
// 1), hero 9 (level 3) disabled by its flag byte and idle.
class HeroScope : public ChTableScope {
public:
    // Hero 9 is added before hero 5 on purpose of order: Pool() must still list 5 first, as kFive
    // and kNine are expected in id order.
    HeroScope() {
        m_world = *context->world;
        m_world.postUi = HeroRecordUi;
        context->world = &m_world;
        // The eight words are the id, the level, five values and the flag byte. Of that byte 0x80
        // is the disabled flag, which the pool shows as flags 1.
        const uint32_t five[8] = {5, 10, 1, 2, 3, 4, 5, 0};
        const uint32_t nine[8] = {9, 3, 1, 2, 3, 4, 5, 0x80};
        const uint32_t zeros[5] = {};
        ChCliOnMsg73(nine, 0, zeros, zeros, nullptr);
        ChCliOnMsg73(five, 0, zeros, zeros, nullptr);
        // Comes after hero 5 was added, as a hero outside the pool can't be activated. It also
        // writes agent 20 into the pool record.
        ChCliOnMsg72(5, 20, 33, 1);
        // Drops the posts of the setup, so a script is compared with its own alone.
        table.TakeUi();
    }
    // Walks the pool with a cursor starting at 0 until the null that ends it, so two calls give
    // the same list if nothing changed between them.
    std::vector<std::vector<uint32_t>> Pool() const {
        std::vector<std::vector<uint32_t>> out;
        uint32_t cursor = 0;
        while (const HeroRecord *h = ChCliHeroNextPool(&cursor))
            out.push_back(HeroPoolWords(*h));
        return out;
    }
    std::vector<std::vector<uint32_t>> Active() const {
        std::vector<std::vector<uint32_t>> out;
        uint32_t cursor = 0;
        while (const ActiveHero *a = ChCliHeroNextActive(&cursor))
            out.push_back(HeroActiveWords(*a));
        return out;
    }

private:
    ChCliWorld m_world{};
};

using Rows = std::vector<std::vector<uint32_t>>;
// The second word is the agent the hero is activated as, 0 for none. It has to agree with the
// activated list: agent 20 here and in kActive20, 0 for the idle hero 9.
const std::vector<uint32_t> kFive = {5, 20, 10, 0, 4};
const std::vector<uint32_t> kNine = {9, 0, 3, 1, 4};
const std::vector<uint32_t> kActive20 = {20, 5, 33, 1, 0};

// One message script and all that may be seen of it afterwards. pool and active are the full
// tables, not differences, so a script that should change nothing repeats the starting rows.
struct HeroScript {
    const char *name;
    std::function<void()> run;
    ChUiMsgs ui;
    Rows pool;
    Rows active;
    const char *log;  // a line the script logs, or "" for none
};

TEST(ChCliHero, MessageScriptsKeepThePoolAndTheActivatedHeroesConsistent) {
    const AgentPosition point{1.5f, -2.0f, 3, 0};
    const uint32_t look[5] = {11, 12, 13, 14, 15}, colour[5] = {21, 22, 23, 24, 25};
    const uint32_t seven[8] = {7, 4, 1, 2, 3, 6, 5, 0};
    // Activation changes two tables together: 0x72 for hero 9 as agent 21 turns its pool row from
    // {9, 0, 3, 1, 4} into {9, 21, 3, 1, 4} and adds {21, 9, 34, 2, 0}. Deactivation removes the
    // entry and sets the pool row's agent back to 0. A refused message leaves both tables and
    // posts nothing.
    const HeroScript scripts[] = {
        {"the starting pool", [] {}, {}, {kFive, kNine}, {kActive20}, ""},
        {"0x72 activates a pool hero", [] { ChCliOnMsg72(9, 21, 34, 2); },
         {{UI_MSG_HERO_ACTIVATED, {21, 9, 34, 2, 0}}}, {kFive, {9, 21, 3, 1, 4}}, {kActive20, {21, 9, 34, 2, 0}}, ""},
        {"0x72 for an agent already activated keeps the first entry", [] { ChCliOnMsg72(9, 20, 35, 3); }, {},
         {kFive, kNine}, {kActive20},
         "HeroActivate (hero 9, agent 20, inventoryId 35, aiMode 3): Hero already activated"},
        {"0x72 of a hero outside the pool is dropped", [] { ChCliOnMsg72(77, 22, 1, 1); }, {}, {kFive, kNine},
         {kActive20}, "HeroActivate (hero 77, agent 22, inventoryId 1, aiMode 1): Hero not in hero pool"},
        {"0x74 adds a hero with its look and name, in id order",
         [&] { ChCliOnMsg73(seven, 0x44, look, colour, u"Vendral"); },
         {{UI_MSG_HERO_ADDED, {7, 0, 4, 0, 6}}}, {kFive, {7, 0, 4, 0, 6}, kNine}, {kActive20}, ""},
        {"0x73 of a hero already added", [] {
             // Same id with another level, other values and a set flag, so that any field taken
             // over from the second message would show in the pool.
             const uint32_t again[8] = {5, 99, 0, 0, 0, 0, 0, 1};
             ChCliOnMsg73(again, 0, nullptr, nullptr, nullptr);
         }, {}, {kFive, kNine}, {kActive20}, "HeroDataAdd (hero 5, level 99): Hero already added"},
        {"0x75 deactivates", [] { ChCliOnMsg75(20); }, {{UI_MSG_HERO_DEACTIVATED, kActive20}},
         {{5, 0, 10, 0, 4}, kNine}, {}, ""},
        {"0x75 of an agent not activated", [] { ChCliOnMsg75(21); }, {}, {kFive, kNine}, {kActive20},
         "HeroDeactivate (agent 21): Hero not activated"},
        {"0xf9 deactivates without a log, other agents without anything",
         [] { ChCliOnMsgf9(20), ChCliOnMsgf9(21); }, {{UI_MSG_HERO_DEACTIVATED, kActive20}},
         {{5, 0, 10, 0, 4}, kNine}, {}, ""},
        {"0x76 disables an activated hero, which stays activated", [] { ChCliOnMsg76(5); },
         {{UI_MSG_HERO_DISABLED, {5, 20, 10, 1, 4}}}, {{5, 20, 10, 1, 4}, kNine}, {kActive20}, ""},
        {"0x77 enables", [] { ChCliOnMsg77(9); }, {{UI_MSG_HERO_ENABLED, {9, 0, 3, 0, 4}}}, {kFive, {9, 0, 3, 0, 4}},
         {kActive20}, ""},
        {"0x77 of a hero outside the pool", [] { ChCliOnMsg77(8); }, {}, {kFive, kNine}, {kActive20},
         "HeroEnable (hero 8): Hero not in hero pool"},
        {"0x79 replaces value D", [] { ChCliOnMsg79(9, 40); }, {{UI_MSG_HERO_POOL_VALUE_CHANGED, {9, 0, 3, 1, 40}}},
         {kFive, {9, 0, 3, 1, 40}}, {kActive20}, ""},
        {"0x79 of a hero outside the pool", [] { ChCliOnMsg79(8, 40); }, {}, {kFive, kNine}, {kActive20},
         "ChCliHeroSetPoolValue (hero 8): Hero not in hero pool"},
        {"0x62 and 0x63 reach the activated hero; other agents silently nothing",
         [] { ChCliOnMsg62(20, 4), ChCliOnMsg63(20, 44), ChCliOnMsg62(21, 4), ChCliOnMsg63(21, 44); },
         {{UI_MSG_HERO_AI_MODE_CHANGED, {20, 5, 33, 4, 0}}, {UI_MSG_HERO_VALUE_CHANGED, {20, 5, 33, 4, 44}}},
         {kFive, kNine}, {{20, 5, 33, 4, 44}}, ""},
        {"0x66 commands the activated hero to a point", [&] { ChCliOnMsg66(20, &point); },
         {{UI_MSG_HERO_COMMAND_POINT, {20, ChBits(1.5f), ChBits(-2.0f), 3, 0}}}, {kFive, kNine}, {kActive20}, ""},
        {"0x66 of an agent not activated", [&] { ChCliOnMsg66(21, &point); }, {}, {kFive, kNine}, {kActive20},
         "CommandMoveToPoint (agent 21, point 1.500000, -2.000000): Hero not activated"},
        {"stat kind 37 sets the activated hero's level without a post",
         [] { ChCliOnMsga0(37, 20, 0, 15), ChCliOnMsga0(37, 21, 0, 16); }, {}, {{5, 20, 15, 0, 4}, kNine},
         {kActive20}, ""},
    };
    for (const HeroScript &s : scripts) {
        SCOPED_TRACE(s.name);
        // Each script starts from its own pool. The log capture begins after it, so lines logged
        // while the pool was built are not searched.
        HeroScope scope;
        LogCapture log;
        s.run();
        // The posts are compared in order and in full, which also shows that a refused message
        // posted nothing.
        EXPECT_EQ(scope.table.TakeUi(), s.ui);
        EXPECT_EQ(scope.Pool(), s.pool);
        EXPECT_EQ(scope.Active(), s.active);
        const std::string logged = log.Take();
        // A script with no expected line must not log any line with "Hero" in it; that is how the
        // silent cases, such as 0xf9 for an unknown agent, differ from the logged ones.
        if (*s.log)
            EXPECT_NE(logged.find(s.log), std::string::npos) << logged;
        else
            EXPECT_EQ(logged.find("Hero"), std::string::npos) << logged;
    }
}

TEST(ChCliHero, ActivationStartsUncommandedAndTheResetEmptiesBothTables) {
    HeroScope scope;
    const ActiveHero *active = ChCliHeroFindActive(20);
    ASSERT_NE(active, nullptr);
    // No command point is marked by this coordinate rather than by 0, which is a place on the map.
    EXPECT_EQ(active->commandPoint.x, kChCliNoCoordinate);
    EXPECT_EQ(active->commandPoint.y, kChCliNoCoordinate);
    EXPECT_EQ(ChCliHeroIsDisabled(9), 1u);
    EXPECT_EQ(ChCliHeroIsDisabled(5), 0u);
    // Hero 8 is not in the pool and reads as not disabled, so the answer 0 doesn't prove that the
    // hero exists.
    EXPECT_EQ(ChCliHeroIsDisabled(8), 0u);
    EXPECT_EQ(ChCliHeroFind(5)->agentId, 20u);
    // The look of message 0x74 and its name, cut to the record's room.
    const uint32_t seven[8] = {7, 4, 1, 2, 3, 6, 5, 0};
    const uint32_t look[5] = {11, 12, 13, 14, 15}, colour[5] = {21, 22, 23, 24, 25};
    // The name is cut to 19 characters and a terminator: "Tolvaric of the " is 16, which leaves
    // room for "Lon".
    ChCliOnMsg73(seven, 3, look, colour, u"Tolvaric of the Long Vendral Road");
    const HeroRecord *hero = ChCliHeroFind(7);
    EXPECT_EQ(std::u16string(hero->name), u"Tolvaric of the Lon");
    EXPECT_EQ(hero->look[4], 15u);
    EXPECT_EQ(hero->colour[0], 21u);
    // Without a look source the name is not kept.
    const uint32_t eight[8] = {8, 4, 1, 2, 3, 6, 5, 0};
    // Source 0 means no look, and the name passed along is dropped with it; it must read as empty,
    // not as left over.
    ChCliOnMsg73(eight, 0, look, colour, u"Vendral");
    EXPECT_EQ(ChCliHeroFind(8)->name[0], u'\0');
    ChCliReset();
    EXPECT_EQ(ChCliHeroGetPoolCount(), 0u);
    EXPECT_EQ(ChCliHeroGetActiveCount(), 0u);
}

// ---------------------------------------------------------------------------
// The own look
// ---------------------------------------------------------------------------
struct LookItem {
    // An item worn in one slot. The slot is what the fake builds the item's id from.
    uint32_t slot;
    ItCliItemData data;
};
// The two functions of kFakeLook capture nothing and find the items here, so it must point to a
// live list while that source is installed.
std::vector<LookItem> *g_lookItems = nullptr;

// Stands in for the worn equipment with two lookups that fit together: a slot gives item id 100 +
// slot, so slot 4 gives 104, and that id leads back to the item's data. An empty slot gives id 0,
// an unknown id null.
const ChCliHeroLookSource kFakeLook = {
    [](uint32_t slot) {
        for (const LookItem &i : *g_lookItems)
            if (i.slot == slot)
                return 100 + slot;
        return 0u;
    },
    [](uint32_t itemId) -> const ItCliItemData * {
        for (const LookItem &i : *g_lookItems)
            if (100 + i.slot == itemId)
                return &i.data;
        return nullptr;
    },
};

// One call of ChCliHeroCopyOwnLook: the source and player state it depends on, then the five look
// words, five colour words and the name the hero must have.
struct LookCase {
    const char *name;
    uint32_t source;
    uint32_t playerFlags;
    uint32_t profession;  // of the controlled agent; 0 none
    std::vector<uint32_t> look;
    std::vector<uint32_t> colour;
    std::u16string name16;
};

TEST(ChCliHero, CopyOwnLookTakesTheEquipmentCostumesAndName) {
    // Registered before the cases, which set the own player number through MsCliGetContext().
    MsCliModuleRegister();
    // Slots 2, 4 and 6 hold items, 3 and 5 none; 7 a body costume and 8 a
    // headgear costume of model 0, the one row the costume tables match.
    std::vector<LookItem> items = {
        {2, {0x1201, 0, 2, 0x0202, 0, 0}}, {4, {0x1401, 0, 4, 0x0404, 0, 0}}, {6, {0x1601, 0, 6, 0x0606, 0, 0}},
        {7, {0, 0, 7, 0x0707, 0, 0}},      {8, {0, 0, 8, 0x0808, 0, 0}},
    };
    g_lookItems = &items;
    // Word i comes from slot i + 2, as the item's slot number shifted up by 16 with its model
    // below: 0x1401 in slot 4 gives 0x41401 in word 2. Slots 3 and 5 are empty and leave words 1
    // and 3 at 0. The colour is the item's own, 0x0404 giving 0x404.
    const std::vector<uint32_t> equipment = {0x21201, 0, 0x41401, 0, 0x61601};
    const std::vector<uint32_t> equipmentColour = {0x202, 0, 0x404, 0, 0x606};
    // The costumes have model 0, so their words are the slot alone, 0x70000 and 0x80000. Flag bit
    // 4 shows the body costume and bit 6 the headgear; with both set but no profession the plain
    // equipment is copied.
    const LookCase cases[] = {
        {"equipment alone", 0x55, 0, 3, equipment, equipmentColour, u"Vendral Tolvaric Th"},
        {"a shown body costume covers words 0, 1, 3 and 4", 0x55, 1u << 4, 3,
         {0x70000, 0x70000, 0x41401, 0x70000, 0x70000}, {0x707, 0x707, 0x404, 0x707, 0x707}, u"Vendral Tolvaric Th"},
        {"a shown headgear covers word 2", 0x55, 1u << 6, 3, {0x21201, 0, 0x80000, 0, 0x61601},
         {0x202, 0, 0x808, 0, 0x606}, u"Vendral Tolvaric Th"},
        {"no profession: no costume", 0x55, (1u << 4) | (1u << 6), 0, equipment, equipmentColour,
         u"Vendral Tolvaric Th"},
        {"source 0 clears the look and keeps the name", 0, (1u << 4) | (1u << 6), 3, {0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0}, u"Old"},
    };
    for (const LookCase &c : cases) {
        SCOPED_TRACE(c.name);
        HeroScope scope;
        scope.Control();
        // The name comes from the player record with the own number, so the number and the record
        // touched below must both be 4.
        MsCliGetContext()->ownPlayerNumber = 4;
        ChCliTextAssign(&ChCliPlayerTouch(scope.context, 4)->rawName, u"Vendral Tolvaric The Third");
        // Agent 10 is the controlled one. For profession 0 no message is sent at all, which leaves
        // the agent without an entry.
        if (c.profession)
            ChCliOnMsgb8(10, c.profession, 0, 0);
        scope.context->playerFlags = c.playerFlags;
        HeroRecord *hero = ChCliSortedFind(&scope.context->heroPool, 9);
        // An old name and an old look word show which of them a copy replaces: source 0 must clear
        // 0xdead but leave "Old".
        StrCopyW(hero->name, u"Old", kChHeroNameChars);
        hero->look[2] = 0xdead;
        // Installed for the one call and taken out right after, before the checks, so a failing
        // check can't leave it behind for a later test.
        ChCliHeroSetLookSourceForTest(&kFakeLook);
        ChCliHeroCopyOwnLook(9, c.source);
        ChCliHeroSetLookSourceForTest(nullptr);
        EXPECT_EQ(hero->lookSource, c.source);
        EXPECT_EQ(std::vector<uint32_t>(hero->look, hero->look + 5), c.look);
        EXPECT_EQ(std::vector<uint32_t>(hero->colour, hero->colour + 5), c.colour);
        EXPECT_EQ(std::u16string(hero->name), c.name16);
    }
    // items is a local of this test, so the global must not keep pointing to it.
    g_lookItems = nullptr;
    // A hero outside the pool: logged, nothing else.
    HeroScope scope;
    // The pool holds heroes 5 and 9, so 8 is refused.
    LogCapture log;
    ChCliHeroCopyOwnLook(8, 1);
    EXPECT_NE(log.Take().find("ChCliHeroCopyOwnLook (hero 8): Hero not in hero pool"), std::string::npos);
}

}  // namespace
