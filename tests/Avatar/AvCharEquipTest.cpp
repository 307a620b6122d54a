// Character equipment over a scripted item client and a recording model
// side: the stance and sound class rules against a python table of them,
// hand items and composite slots, the weapon effect states and glows,
// attachments at their link locations and their fading removal, the state
// bits' groups, the special idle, team colours and emote symbols.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharEquipInt.h"
#include "Avatar/AvClockInt.h"
#include "Avatar/AvIfaceInt.h"
#include "Avatar/AvModelFixture.h"
#include "Const/ConstApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::AvFixture;
using avtest::AvModelFixture;
using avtest::TheWorld;

// Shared by all characters of these tests. The composite seams ignore the key and build the wearer
// model for any of them.
constexpr uint32_t kEquipWearerKey = 4;

// The item client's answer for one item. Both values are narrowed to uint8_t when copied into the
// item data, so they must stay below 256.
struct EquipItem {
    uint32_t type;
    uint32_t soundKind;
};

// One link or unlink request as it reached the model side. The requests are only recorded, so
// attachment tests read parent, location and child from here.
struct EquipLink {
    HModel parent;
    uint32_t id;
    HModel child;
};

// What the scripted clients answer and what the model side was asked.
struct EquipScript {
    std::u16string wearer, glint;
    uint32_t record[8] = {};
    std::map<uint32_t, EquipItem> items;
    // Answer of modelReady for all files: 0 makes each of them look as if it were still loading.
    uint32_t ready = 1;
    // Fade time answered for all models. At 0 a detached model goes at once; above 0 its removal
    // is scheduled.
    float fade = 0.0f;
    float linkScale = 1.0f;
    uint32_t itemTest = 0;
    uint32_t hasEmblem = 0;
    // Filled by modelCreate, so that an attachment, which holds only model handles, can be traced
    // back to its file.
    std::map<HModel, uint32_t> created;  // model -> archive file id (0 for a path)
    std::vector<EquipLink> links, unlinks;
    std::vector<std::pair<uint32_t, uint32_t>> effects;  // (effect, on)
    std::vector<float> colors;                            // red, green, blue, alpha
    std::vector<std::pair<uint32_t, uint32_t>> slots;     // (slot, item)
    std::string decorations;                              // 'R' reset, 'E' emblem, 'T' team; then the team
};

// The static is shared by all tests in the program, so SetUp replaces its contents before use.
EquipScript &EquipTest() {
    static EquipScript script;
    return script;
}

// Points the query tables at the script. It changes only the functions and never the script's
// data, so it can be run again without losing what a test or SetUp has stored.
void InstallEquipScript() {
    EquipScript &s = EquipTest();
    AvCharQueries &q = g_avCharWorld;
    q.characterData = [](uint32_t) -> const uint32_t * { return EquipTest().record; };
    q.characterLevel = [](AgentId) -> uint32_t { return 10; };
    q.playerAppearance = [](AgentId, uint32_t, uint32_t *) -> uint32_t { return 0; };
    q.ownPlayerNumber = []() -> uint32_t { return 0; };
    q.agentName = [](AgentId) -> const char16_t * { return u"Tolvaric"; };
    q.referenceHeight = []() -> float { return -1e6f; };
    // The shift binds tighter than the or, so team x 40 lands in the red byte. Team 3 gives 120,
    // that is 0xff783366: red 120, green 0x33, blue 0x66, full alpha.
    q.teamColor = [](uint32_t team, uint32_t) -> uint32_t { return 0xff000000u | (team * 40u) << 16 | 0x3366u; };
    // Creatures and players get the same wearer model at scale 1. The returned composite is an
    // empty handle, which does no harm here as the composite seams below ignore it.
    q.monsterComposite = [](uint32_t, uint32_t, const Vec3 &at, HModel *model, float *scale) -> HComposite {
        *model = ModelCreate(EquipTest().wearer.c_str(), at, 2, nullptr);
        *scale = 1.0f;
        return HComposite{};
    };
    q.playerComposite = [](uint32_t, uint32_t, uint32_t, const Vec3 &at, HModel *model, float *scale) -> HComposite {
        *model = ModelCreate(EquipTest().wearer.c_str(), at, 2, nullptr);
        *scale = 1.0f;
        return HComposite{};
    };
    // An item missing from the script returns 0 and leaves the output untouched; this is how a
    // test plays an item that the server has not reported.
    g_avWorld.itemData = [](uint32_t item, ItCliItemData *out) -> uint32_t {
        auto it = EquipTest().items.find(item);
        if (it == EquipTest().items.end())
            return 0;
        *out = ItCliItemData{};
        out->holdKind = uint8_t(it->second.type);
        out->colorPart = uint8_t(it->second.soundKind);
        return 1;
    };
    AvCharEquipQueries &e = g_avEquip;
    e.itemTest = [](uint32_t) -> uint32_t { return EquipTest().itemTest; };
    e.guildEmblem = [](uint32_t, CpsEmblem *out) -> uint32_t {
        *out = CpsEmblem{};
        return EquipTest().hasEmblem;
    };
    e.modelReady = [](FileName) -> uint32_t { return EquipTest().ready; };
    // The model is really built, since attachments read and set its scale, while links and effects
    // on it are only recorded.
    e.modelCreate = [](FileName file, uint32_t flags) -> HModel {
        HModel m = ModelCreate(file, Vec3{0.0f, 0.0f, 0.0f}, flags, nullptr);
        EquipTest().created[m] = FileIdFromName(file);
        return m;
    };
    e.modelLink = [](HModel parent, uint32_t id, HModel child, uint32_t) {
        EquipTest().links.push_back({parent, id, child});
    };
    e.modelUnlink = [](HModel parent, uint32_t id, HModel child) {
        EquipTest().unlinks.push_back({parent, id, child});
    };
    e.modelFadeTime = [](HModel) -> float { return EquipTest().fade; };
    e.linkScale = [](HModel) -> float { return EquipTest().linkScale; };
    e.modelEffect = [](HModel, uint32_t effect, uint32_t on) { EquipTest().effects.push_back({effect, on}); };
    // Copies the four floats, as the pointer belongs to the caller. Only the latest colour is
    // kept.
    e.modelEffectColor = [](HModel, const float rgba[4]) {
        EquipTest().colors.assign(rgba, rgba + 4);
    };
    // Each decoration call adds a letter to one string, so a single comparison checks both which
    // calls came and in what order: "RE5" is a reset and then an emblem for team 5.
    e.compositeReset = [](HComposite) { EquipTest().decorations += 'R'; };
    e.compositeEmblem = [](HComposite, const CpsEmblem *, uint32_t team) {
        EquipTest().decorations += 'E' + std::to_string(team);
    };
    e.compositeTeam = [](HComposite, uint32_t team) { EquipTest().decorations += 'T' + std::to_string(team); };
    e.compositeSlot = [](HComposite, uint32_t slot, uint32_t item) { EquipTest().slots.push_back({slot, item}); };
    (void)s;
}

// An attachment as the test reads it: kind, key, file of its first model,
// link locations of its models.
struct EquipSeen {
    // The file is that of the first model only; a second model shows through its link location.
    uint32_t kind, key, file;
    uint32_t link0, link1;
    // Compares all five fields and lets whole vectors be compared, so the order of attachments
    // counts too.
    bool operator==(const EquipSeen &) const = default;
};

// Used by gtest for its failure messages. Link ids are printed in hex, and std::dec puts the
// stream back because the base setting would otherwise stick.
std::ostream &operator<<(std::ostream &os, const EquipSeen &s) {
    return os << "{kind " << s.kind << ", key " << s.key << ", file " << s.file << ", links " << std::hex << s.link0
              << " " << s.link1 << std::dec << "}";
}

// Walks the character's list in order, and fading attachments are still in it. A missing first
// model is reported as file 0, so that created is not asked about a null handle.
std::vector<EquipSeen> EquipAttachments(AvChar *c) {
    std::vector<EquipSeen> out;
    for (auto *l = ListFirst(&c->attachments); l; l = ListNext(&c->attachments, l))
        out.push_back({l->kind, l->key, l->models[0] ? EquipTest().created[l->models[0]] : 0, l->linkIds[0],
                       l->linkIds[1]});
    return out;
}

// Fixture with real models, a scripted item client and a recording model side. Two small models
// are written to a temporary directory for each test.
class AvCharEquip : public AvModelFixture {
protected:
    void SetUp() override {
        OpenModels();
        // A failed ASSERT inside OpenModels returns only from that helper, so the failure has to
        // be asked for here before going on.
        if (HasFatalFailure())
            return;
        // Must come before the model paths are stored, as they are part of the script it replaces.
        EquipTest() = EquipScript{};
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Avatar/av_equip_model.py") + " " + dir.Path());
        // Without the generated models none of the tests can build a character, so the run is
        // checked and its output shown on failure.
        ASSERT_EQ(run.status, 0) << run.output;
        EquipTest().wearer = ProgramPath(dir.Path() + "/wearer.mdl");
        EquipTest().glint = ProgramPath(dir.Path() + "/glint.mdl");
        // Installed once before the base SetUp and again after it, so the scripted answers hold
        // during the base setup as well as in the test itself.
        InstallEquipScript();
        AvFixture::SetUp();
        InstallEquipScript();  // the fixture put the world's defaults back
    }
    // Undoes SetUp from the inside out: first the world with its characters, then the query
    // tables, and last the model layer opened at the very start.
    void TearDown() override {
        AvFixture::TearDown();
        AvCharEquipQueriesReset();
        AvCharQueriesReset();
        CloseModels();
    }
    // Agents stand 100 units apart by id: 5 is at x = 500. A player number of 0 makes a creature;
    // the tests of players pass a nonzero one.
    static AvChar *Make(AgentId id, uint32_t player = 0) {
        TheWorld().agents[id].x = 100.0f * static_cast<float>(id);
        AvChar *c = CharCreate(id, kEquipWearerKey, 1, player);
        EXPECT_TRUE(c && c->model && c->animSet);
        return c;
    }
    // Item ids with their type and sound kind. Item 999 is left out on purpose, since the equip
    // test needs one unknown to the client.
    static void Items() {
        EquipTest().items = {{101, {22, 5}}, {102, {24, 0}}, {103, {2, 0}}, {104, {6, 0}}, {105, {5, 0}},
                             {106, {27, 0}}, {107, {15, 0}}, {108, {28, 0}}, {109, {32, 0}}, {110, {35, 0}},
                             {111, {36, 0}}, {112, {26, 3}}};
    }
    // Holds the generated model files for as long as the fixture lives.
    TempDir dir;
};

TEST_F(AvCharEquip, StancesAndSoundClassesFollowTheRulesOverEveryTypePair) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Avatar/av_stance_model.py"));
    // The rules are stated a second time by the script; its output is the table that the C++
    // functions are compared with.
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    std::string tag;
    uint32_t stances = 0, classes = 0;
    while (in >> tag) {
        uint32_t a, b, c, d;
        // Lines tagged S hold three inputs and a stance. A line with any other tag is read as two
        // inputs and a sound class.
        if (tag == "S") {
            in >> a >> b >> c >> d;
            EXPECT_EQ(CharWeaponStance(a, b, c), d) << "main " << a << " off " << b << " test " << c;
            ++stances;
        } else {
            in >> a >> b >> c;
            EXPECT_EQ(CharWeaponSoundClass(a, b), c) << "main " << a << " sound kind " << b;
            ++classes;
        }
    }
    // Guards against short output, which would pass with few or no comparisons: 47 types by 47
    // types by 2 test answers is 4418 stances, and 47 by 16 is 752 sound classes.
    EXPECT_EQ(stances, 47u * 47u * 2u);
    EXPECT_EQ(classes, 47u * 16u);
}

TEST_F(AvCharEquip, EquippingSetsHandsStanceSoundClassAndSlots) {
    Items();
    AvChar *c = Make(5);
    ASSERT_TRUE(c);
    // A new character has empty hands; the table below shows the same value as 46.
    EXPECT_EQ(c->mainHandType, kCharItemTypeNone);
    struct Step {
        char op;  // 'E' equip, 'U' unequip
        uint32_t slot, item;
        uint32_t mainType, offType, stance, soundClass;
        std::vector<std::pair<uint32_t, uint32_t>> slots;
    };
    // The steps run on one character and build on each other, so the expected hands include what
    // earlier steps left. Item 103, for example, gives stance 1 while the shield 102 is held and
    // stance 2 once the off hand is empty.
    const Step steps[] = {
        {'E', 0, 101, 22, 46, 7, 13, {{0, 101}}},   // type 22: the sound kind's class
        {'E', 1, 102, 22, 24, 7, 13, {{1, 102}}},   // a shield beside type 22 keeps stance 7
        {'E', 0, 103, 2, 24, 1, 2, {{0, 103}}},     // beside any other weapon the shield's stance
        {'E', 1, 999, 2, 24, 1, 2, {}},             // an unreported item changes nothing
        {'E', 4, 107, 2, 24, 1, 2, {{4, 107}}},     // other slots only reach the composite
        {'E', 1, 0, 2, 46, 2, 2, {{1, 0}}},         // the client's unequip: item 0
        {'E', 1, 102, 2, 24, 1, 2, {{1, 102}}},
        {'U', 1, 0, 2, 46, 2, 2, {{1, 0}}},
        {'E', 0, 104, 6, 46, 6, 0, {{0, 104}}},     // type 6 by the item client's test: no
        {'U', 0, 0, 46, 46, 0, 0, {{0, 0}}},
        {'U', 0, 0, 46, 46, 0, 0, {{0, 0}}},        // an empty hand stays empty; the slot is cleared again
        {'E', 0, 112, 26, 46, 8, 9, {{0, 112}}},
    };
    // Opened before the loop so that it catches the message from the step with item 999; it is
    // read after the loop.
    LogCapture log;
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << s.op << " slot " << s.slot << " item " << s.item);
        // Cleared per step, so the comparison shows exactly the composite calls of that step,
        // including none for the unreported item.
        EquipTest().slots.clear();
        if (s.op == 'E')
            CharEquip(c, s.slot, s.item);
        else
            CharUnequip(c, s.slot);
        EXPECT_EQ(c->mainHandType, s.mainType);
        EXPECT_EQ(c->offHandType, s.offType);
        EXPECT_EQ(c->stance, s.stance);
        EXPECT_EQ(c->weaponSoundClass, s.soundClass);
        EXPECT_EQ(EquipTest().slots, s.slots);
    }
    EXPECT_NE(log.Take().find("Tolvaric (AgentId=5) equipped unreported item #999"), std::string::npos);
    // The same type 6 item gave stance 6 while the item client's test answered no; with yes it
    // gives 3.
    EquipTest().itemTest = 1;
    CharEquip(c, 0, 104);
    EXPECT_EQ(c->stance, 3u);
}

TEST_F(AvCharEquip, EquipActionsRunFromTheQueueInOrder) {
    Items();
    AvChar *c = Make(6);
    ASSERT_TRUE(c);
    // Slot 0 holds item 110 and any other slot holds 102, so a mix-up of the two hands would show
    // in the checks below.
    g_avIfaceWorld.wieldedItem = [](AgentId, uint32_t slot) -> uint32_t { return slot == 0 ? 110u : 102u; };
    // Only queues the equip actions. Hands, stance and slots are checked after the tick that runs
    // them.
    AvCharRefreshEquipment(6, 0);
    AvTick(0.01f);
    EXPECT_EQ(c->mainHandItem, 110u);
    EXPECT_EQ(c->offHandItem, 102u);
    EXPECT_EQ(c->stance, 1u);
    const std::vector<std::pair<uint32_t, uint32_t>> slots = {{0, 110}, {1, 102}};
    EXPECT_EQ(EquipTest().slots, slots);
    // This class's TearDown does not name the interface queries, so the test puts back the one it
    // replaced.
    AvIfaceQueriesReset();
}

TEST_F(AvCharEquip, WeaponEffectStatesAttachTheirModelsAndStances) {
    Items();
    AvChar *c = Make(7);
    ASSERT_TRUE(c);
    // One combination of main state, off state and main-hand item; the off hand always holds item
    // 102. A slot call with item 0 means that the composite hides the weapon which the effect
    // model replaces.
    struct Row {
        uint32_t s, o, mainItem;
        std::vector<EquipSeen> seen;
        std::vector<std::pair<uint32_t, uint32_t>> slots;
        uint32_t stance;  // 99: as the weapons give it
    };
    // Short names to keep the table readable: main hand, off hand and default link location.
    constexpr uint32_t M = kCharLinkMainHand, O = kCharLinkOffHand, D = kCharLinkDefault;
    const Row rows[] = {
        {1, 0, 103, {{9, 0, 369360, M, 0}}, {{0, 0}, {1, 102}}, 11},
        {2, 0, 103, {{9, 0, 369359, M, 0}, {10, 0, 369356, D, 0}}, {{0, 0}, {1, 0}}, 1},
        {3, 0, 105, {}, {}, 99},  // state 3 shows only on types 2 and 27
        {3, 0, 106, {{9, 0, 14392, M, 0}}, {{0, 0}, {1, 102}}, 1},
        {4, 0, 103, {{9, 0, 14392, M, 0}, {8, 0, 158394, O, 0}}, {{0, 0}, {1, 0}}, 9},
        {5, 0, 107, {{9, 0, 14392, M, 0}}, {{0, 0}, {1, 102}}, 2},
        {0, 1, 103, {{8, 0, 175885, O, 0}}, {{0, 103}, {1, 0}}, 99},
        {0, 2, 103, {{8, 0, 230701, O, 0}}, {{0, 103}, {1, 0}}, 9},
        {0, 2, 105, {}, {{0, 105}, {1, 102}}, 99},
        {1, 0, 104, {}, {{0, 104}, {1, 102}}, 99},  // a type-6 main hand keeps its items
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "state " << r.s << " off state " << r.o << " main " << r.mainItem);
        // Cleared first, so the stance read after setting the weapons comes from the weapons alone
        // and not from the previous row's state.
        c->copy.stateBits = 0;
        CharSetWeapons(c, r.mainItem, 102);
        const uint32_t weaponsStance = c->stance;
        // The main state sits from bit 16 up and the off state from bit 24 up: s = 4 gives
        // 0x00040000 and o = 2 gives 0x02000000.
        c->copy.stateBits = (r.s << 16) | (r.o << 24);
        // Setting the weapons also reaches the composite; clearing here leaves only the calls made
        // by the weapon effects.
        EquipTest().slots.clear();
        CharApplyWeaponEffects(c);
        EXPECT_EQ(EquipAttachments(c), r.seen);
        EXPECT_EQ(EquipTest().slots, r.slots);
        // 99 stands for no change, so the expected value is then the stance measured for this
        // row's own weapons.
        EXPECT_EQ(c->stance, r.stance == 99 ? weaponsStance : r.stance);
    }
    // Without a state the weapon kinds go and the composite shows the items.
    c->copy.stateBits = 0;
    CharApplyWeaponEffects(c);
    EXPECT_TRUE(EquipAttachments(c).empty());
}

TEST_F(AvCharEquip, GlowShowsTheModelOfTheMainHandType) {
    Items();
    AvChar *c = Make(8);
    ASSERT_TRUE(c);
    // Item 108 has file 0: its type has no glow model, so nothing is attached, yet its slot is
    // emptied like the others.
    const uint32_t rows[][3] = {  // item, file, kind
        {103, 153621, 9}, {105, 153624, 8}, {107, 153627, 8}, {101, 153630, 9}, {112, 153633, 9},
        {106, 153636, 9}, {109, 164529, 7}, {110, 265607, 8}, {111, 265608, 9}, {108, 0, 0},
    };
    // The bit is set directly in the copy, so the glow in each row comes from CharEquip and not
    // from a change of state bits.
    c->copy.stateBits = kCharStateGlow;
    for (const auto &r : rows) {
        SCOPED_TRACE(r[0]);
        EquipTest().slots.clear();
        CharEquip(c, 0, r[0]);
        // Exactly one call, with item 0: the glowing model stands in for the weapon, so the item
        // itself must not be sent to the composite.
        const std::vector<std::pair<uint32_t, uint32_t>> emptied = {{0, 0}};
        EXPECT_EQ(EquipTest().slots, emptied);
        const auto seen = EquipAttachments(c);
        if (r[1]) {
            // One attachment after each change of weapon means that the glow of the previous row
            // was taken away, although its kind may differ.
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].file, r[1]);
            EXPECT_EQ(seen[0].kind, r[2]);
        } else {
            EXPECT_TRUE(seen.empty());
        }
    }
    // A type-6 main hand, and no glow bit: the composite shows the item.
    EquipTest().slots.clear();
    CharEquip(c, 0, 104);
    c->copy.stateBits = 0;
    CharApplyWeaponGlow(c);
    // The item is shown twice: once by CharEquip, where type 6 takes no glow even with the bit
    // set, and once by CharApplyWeaponGlow with the bit cleared.
    const std::vector<std::pair<uint32_t, uint32_t>> shown = {{0, 104}, {0, 104}};
    EXPECT_EQ(EquipTest().slots, shown);
    EXPECT_TRUE(EquipAttachments(c).empty());
    // A weapon-effect state leaves the glow alone.
    CharEquip(c, 0, 103);
    c->copy.stateBits = kCharStateGlow | (5u << 16);
    // Taken after the bits were changed but before the glow is applied, so the comparison isolates
    // that one call.
    const auto before = EquipAttachments(c);
    CharApplyWeaponGlow(c);
    EXPECT_EQ(EquipAttachments(c), before);
}

TEST_F(AvCharEquip, AttachmentsHangAtTheirKindsLinkLocations) {
    AvChar *c = Make(9);
    ASSERT_TRUE(c);
    FileName glint = EquipTest().glint.c_str();
    // The number of models made and where they hang. Kind 4 is the only row here with two models,
    // one in each hand.
    struct Row {
        uint32_t kind;
        uint32_t made;
        uint32_t link0, link1;
    };
    const Row rows[] = {
        {0, 1, kCharLinkMainHand, 0}, {2, 1, kCharLinkGround, 0},  {3, 1, kCharLinkDefault, 0},
        {4, 2, kCharLinkOffHand, kCharLinkMainHand},               {8, 1, kCharLinkOffHand, 0},
        {10, 1, kCharLinkDefault, 0},  // the body location is not among the model's
        {6, 1, kCharLinkDefault, 0},   // the effect's own location, also not the model's
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.kind);
        // The rows pile up on one character, so the requests are cleared to make index 0 this
        // row's first link.
        EquipTest().links.clear();
        EXPECT_EQ(CharAttach(c, r.kind, 1, glint, 1.0f, 0), r.made);
        ASSERT_EQ(EquipTest().links.size(), r.made);
        EXPECT_EQ(EquipTest().links[0].parent, c->model);
        EXPECT_EQ(EquipTest().links[0].id, r.link0);
        if (r.made == 2) {
            EXPECT_EQ(EquipTest().links[1].id, r.link1);
        }
    }
    // The kind 6 row above fell back to the default location because the model has no such link.
    // Asked for the location alone, the function passes the effect's own value through.
    EXPECT_EQ(CharAttachLinkOf(6, 0, 0x1234), 0x1234u);
    // Flag 1 refuses a second of the kind and key, not another key.
    EXPECT_EQ(CharAttach(c, 3, 1, glint, 1.0f, 1), 0u);
    EXPECT_EQ(CharAttach(c, 3, 2, glint, 1.0f, 1), 1u);
    // A file still loading is not made unless flag 2 asks for it.
    EquipTest().ready = 0;
    // Returns 0 models, so a caller can tell that nothing was attached while the file is loading.
    EXPECT_EQ(CharAttach(c, 1, 7, glint, 1.0f, 0), 0u);
    EXPECT_EQ(CharAttach(c, 1, 7, glint, 1.0f, 2), 1u);
    // The character's link scale replaces the caller's.
    EquipTest().linkScale = 2.5f;
    EquipTest().links.clear();
    // Flag 2 is needed because ready is still 0. The caller's 0.5 must give way to the character's
    // 2.5.
    EXPECT_EQ(CharAttach(c, 1, 8, glint, 0.5f, 2), 1u);
    EXPECT_FLOAT_EQ(ModelGetScale(EquipTest().links[0].child), 2.5f);
    // A dead character attaches nothing; an unknown kind neither.
    LogCapture log;
    // Flag 2 rules out loading as the reason, so the 0 returned here is due to the unknown kind,
    // which is also logged.
    EXPECT_EQ(CharAttach(c, 11, 0, glint, 1.0f, 2), 0u);
    EXPECT_NE(log.Take().find("kind 11"), std::string::npos);
    c->charFlags |= kCharFlagDead;
    // The kind, key and flags would be accepted for a living character; the dead flag alone
    // refuses them.
    EXPECT_EQ(CharAttach(c, 1, 9, glint, 1.0f, 2), 0u);
}

TEST_F(AvCharEquip, DetachingFadingModelsSchedulesTheirRemoval) {
    AvChar *c = Make(10);
    ASSERT_TRUE(c);
    FileName glint = EquipTest().glint.c_str();
    // Kind 1 with key 4 goes in first and is therefore the head of the list that is read below.
    ASSERT_EQ(CharAttach(c, 1, 4, glint, 1.0f, 2), 1u);
    ASSERT_EQ(CharAttach(c, 2, 0, glint, 1.0f, 2), 1u);
    // From here on a detach starts a fade of half a second in place of an immediate unlink.
    EquipTest().fade = 0.5f;
    CharDetach(c, 1, 4);
    auto *aura = ListFirst(&c->attachments);
    ASSERT_TRUE(aura);
    EXPECT_EQ(aura->fading, 1u);
    EXPECT_TRUE(EquipTest().unlinks.empty());
    // A fading one is not detached twice, and a new one of the key may come.
    CharDetach(c, 1, 4);
    // Flags 3 is 1 and 2 together: flag 1 would refuse a second one of this kind and key, but the
    // fading one no longer counts.
    EXPECT_EQ(CharAttach(c, 1, 4, glint, 1.0f, 3), 1u);
    AvTick(0.3f);
    // After 0.3 of the 0.5 seconds all three are still there: the fading one, the kind 2 and the
    // newcomer of the same key.
    EXPECT_EQ(EquipAttachments(c).size(), 3u);
    // Brings the total to 0.6 seconds, past the fade time, so exactly one attachment is unlinked
    // and the newcomer must not be the one.
    AvTick(0.3f);
    const auto left = EquipAttachments(c);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(EquipTest().unlinks.size(), 1u);
    EXPECT_EQ(EquipTest().unlinks[0].id, kCharLinkDefault);
    for (auto *l = ListFirst(&c->attachments); l; l = ListNext(&c->attachments, l))
        EXPECT_EQ(l->fading, 0u);
    // Without fade time the models go at once; keep spares a kind.
    EquipTest().fade = 0.0f;
    // The last argument names the kind to spare, here 2; the attachment of kind 1 goes.
    CharDetachAll(c, 0, 2);
    ASSERT_EQ(EquipAttachments(c).size(), 1u);
    EXPECT_EQ(EquipAttachments(c)[0].kind, 2u);
    EquipTest().fade = 1.0f;
    // With the second argument set, the models go at once even though the fade time is now 1.0,
    // and no kind is spared.
    CharDetachAll(c, 1, kCharAttachKeepNone);
    EXPECT_TRUE(EquipAttachments(c).empty());
}

TEST_F(AvCharEquip, StateBitGroupsShowTheirEffects) {
    AvChar *c = Make(11);
    ASSERT_TRUE(c);
    CArray<AvUiPostForTest> *posts = AvUiPostsForTest();
    struct Row {
        uint32_t from, to;
        uint32_t action;        // 63: not checked
        uint32_t effect3;       // 2: no change expected, else on
        uint32_t stateEffect;   // attachments of kind 6 after
        uint32_t posted;        // changed announced bits, 0: no post
    };
    // Each pair turns a bit on and off again. The order matters for 0x200: its second row removes
    // the attachment that the first one made on the same character.
    const Row rows[] = {
        {0, 0x4, 63, 1, 0, 0},       {0x4, 0, 63, 0, 0, 0},
        {0, 0x2000, 10, 2, 0, 0},    {0x2000, 0, 11, 2, 0, 0},
        {0, 0x4000, 8, 2, 0, 0},     {0x4000, 0, 9, 2, 0, 0},
        {0, 0x1000, 14, 2, 0, 0},
        {0, 0x200, 63, 2, 1, 0},     {0x200, 0, 63, 2, 0, 0},
        {0, 0x8002, 63, 2, 0, 0x8002},
        {0x8002, 0x8002, 63, 2, 0, 0},  // nothing changed: nothing happens
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.from << " -> " << r.to);
        // The old bits are planted without applying them, so CharApplyStateBits finds exactly the
        // difference between from and to.
        c->copy.stateBits = r.from;
        // 63 is put in as a marker, so a row that expects an action cannot pass on the value of an
        // earlier one.
        c->currentAction = 63;
        EquipTest().effects.clear();
        posts->count = 0;
        CharApplyStateBits(c, r.to);
        EXPECT_EQ(c->copy.stateBits, r.to);
        if (r.action != 63) {
            EXPECT_EQ(c->currentAction, r.action);
        }
        if (r.effect3 == 2) {
            // Rows without bit 0x4 in the change must leave the model effects alone.
            EXPECT_TRUE(EquipTest().effects.empty());
        } else {
            ASSERT_EQ(EquipTest().effects.size(), 1u);
            EXPECT_EQ(EquipTest().effects[0], std::make_pair(kCharEffectState3, r.effect3));
        }
        uint32_t kind6 = 0;
        for (const EquipSeen &s : EquipAttachments(c))
            kind6 += s.kind == kCharAttachState && s.file == kCharFileStateEffect;
        EXPECT_EQ(kind6, r.stateEffect);
        if (r.posted) {
            ASSERT_EQ(posts->count, 1u);
            EXPECT_EQ((*posts)[0].code, UI_MSG_CHAR_STATE_BITS);
            EXPECT_EQ((*posts)[0].words[0], 11u);
            // The message carries the agent, the new announced bits and the bits that changed.
            // From 0 to 0x8002 both masks are 0x8002. The other rows change only bits that are not
            // announced and post nothing.
            EXPECT_EQ((*posts)[0].words[1], r.to & kAvStateBitsAnnounced);
            EXPECT_EQ((*posts)[0].words[2], r.posted);
        } else {
            EXPECT_EQ(posts->count, 0u);
        }
    }
}

TEST_F(AvCharEquip, WeaponStateChangeShowsTheNewState) {
    Items();
    AvChar *c = Make(12);
    ASSERT_TRUE(c);
    CharSetWeapons(c, 103, 0);
    // 4 << 16 puts state 4 into the main state bits. In contrast to the table test, the change
    // goes through CharApplyStateBits, which has to start the weapon effects itself.
    CharApplyStateBits(c, 4u << 16);
    const std::vector<EquipSeen> seen = {{9, 0, 14392, kCharLinkMainHand, 0},
                                         {8, 0, 158394, kCharLinkOffHand, 0}};
    EXPECT_EQ(EquipAttachments(c), seen);
    EXPECT_EQ(c->stance, 9u);
    CharApplyStateBits(c, 0);
    EXPECT_TRUE(EquipAttachments(c).empty());
    // Back to the stance of the type 2 main hand with an empty off hand; the 9 of the state must
    // not linger.
    EXPECT_EQ(c->stance, 2u);
}

TEST_F(AvCharEquip, SpecialIdleByTheRecordsIndex) {
    AvChar *c = Make(13);
    ASSERT_TRUE(c);
    // Index 2 is an entry whose sequence the wearer model has, as the valid seqIndex below shows.
    c->copy.specialIdle = 2;
    CharPlaySpecialIdle(c, 1);
    EXPECT_EQ(c->currentAction, 16u);
    EXPECT_EQ(c->seqId, 0xd5aa4667u);
    EXPECT_GE(c->seqIndex, 0);
    EXPECT_TRUE(c->charFlags & kCharFlagSpecialIdle);
    // Off waits while the special idle plays.
    c->currentAction = 2;
    // The special idle flag is still set from the call above, so switching off must leave the
    // planted action 2 alone.
    CharPlaySpecialIdle(c, 0);
    EXPECT_EQ(c->currentAction, 2u);
    // With the flag gone the same call takes effect and sets action 16.
    c->charFlags &= ~kCharFlagSpecialIdle;
    CharPlaySpecialIdle(c, 0);
    EXPECT_EQ(c->currentAction, 16u);
    // Past the table's five, and an entry the model lacks: plain action 16.
    for (uint8_t index : {uint8_t(7), uint8_t(1)}) {
        c->copy.specialIdle = index;
        c->currentAction = 2;
        CharPlaySpecialIdle(c, 1);
        EXPECT_EQ(c->currentAction, 16u);
        EXPECT_NE(c->seqId, 0xd5aa4667u);
    }
}

TEST_F(AvCharEquip, TeamColoursOfCreaturesAndPlayers) {
    AvChar *npc = Make(14);
    AvChar *player = Make(15, 3);
    ASSERT_TRUE(npc && player);
    // Nothing before the model's first update.
    CharApplyTeamColors(npc);
    EXPECT_TRUE(EquipTest().effects.empty());
    // A model needs one update before colours can be applied to it. Both characters are updated
    // here, as the player's part further down depends on it too.
    CArray<HGrModel> drawn;
    ModelUpdate(npc->model, &drawn, 0.0f, 0);
    ModelUpdate(player->model, &drawn, 0.0f, 0);
    ArrayDestroy(&drawn);
    g_av.mapFlags = 0x40000;
    // Team 3 answers with red 3 x 40 = 120 and green 0x33, which the model receives divided by
    // 255.
    CharSetTeam(14, 3);
    const std::vector<std::pair<uint32_t, uint32_t>> on = {{kCharEffectTeamGlow, 1}};
    EXPECT_EQ(EquipTest().effects, on);
    ASSERT_EQ(EquipTest().colors.size(), 4u);
    EXPECT_FLOAT_EQ(EquipTest().colors[0], 120.0f / 255.0f);
    EXPECT_FLOAT_EQ(EquipTest().colors[1], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(EquipTest().colors[3], 1.0f);
    // The glow flag already stands, so the effect must not be switched on a second time.
    CharApplyTeamColors(npc);  // added once
    EXPECT_EQ(EquipTest().effects.size(), 1u);
    CharSetTeam(14, 0);
    EXPECT_EQ(EquipTest().effects.back(), std::make_pair(kCharEffectTeamGlow, 0u));
    EXPECT_FALSE(npc->charFlags & kCharFlagTeamGlow);
    // A glow from the glow table stays when the team goes.
    CharSetGlow(npc, 6);
    const GlowDef *lilac = ConstGetGlow(6);
    EXPECT_FLOAT_EQ(EquipTest().colors[2], lilac->blue / 255.0f);
    CharSetTeam(14, 2);
    CharSetTeam(14, 0);
    // Team 2 came and went in between. Setting team 0 cleared the flag earlier in this test, but
    // must not clear it now.
    EXPECT_TRUE(npc->charFlags & kCharFlagTeamGlow);
    LogCapture log;
    CharSetGlow(npc, 11);
    EXPECT_NE(log.Take().find("glow 11"), std::string::npos);
    // Players: decorations reset, then the guild's emblem or the team alone.
    struct Row {
        uint32_t mapFlags, team, emblem, noTeamColor;
        const char *decorations;
    };
    const Row rows[] = {
        {0x40000, 5, 1, 0, "RE5"}, {0x40000, 5, 0, 0, "RT5"}, {0, 5, 1, 0, "RE0"},
        {0, 5, 0, 0, "R"},         {0, 5, 1, 1, "R"},         {0x40000, 5, 0, 1, "RT5"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.mapFlags << " " << r.emblem << " " << r.noTeamColor);
        g_av.mapFlags = r.mapFlags;
        EquipTest().hasEmblem = r.emblem;
        // The team is written straight to the data, since CharSetTeam could apply the colours
        // itself and blur what the call below does.
        player->data->team = uint8_t(r.team);
        player->charFlags = (player->charFlags & ~kCharFlagNoTeamColor) | (r.noTeamColor ? uint32_t(kCharFlagNoTeamColor) : 0u);
        EquipTest().decorations.clear();
        CharApplyTeamColors(player);
        EXPECT_EQ(EquipTest().decorations, r.decorations);
    }
    // Switching team colouring re-applies only on a change.
    EquipTest().decorations.clear();
    // The last row left the no-team-colour flag set, so asking for off again is no change and must
    // not touch the decorations.
    CharSetTeamColors(player, 0);
    EXPECT_TRUE(EquipTest().decorations.empty());
    CharSetTeamColors(player, 1);
    // The state is still that of the last row, with team 5, map flag 0x40000 and no emblem, so
    // switching on gives a reset and then the team.
    EXPECT_EQ(EquipTest().decorations, "RT5");
}

TEST_F(AvCharEquip, EmoteSymbolsReplaceEachOther) {
    AvChar *c = Make(16);
    ASSERT_TRUE(c);
    // Bit 0x40 in word 4 of the character's record selects fileA of the emote's entry; without it,
    // as further down, normalFile is used.
    EquipTest().record[4] = 0x40;
    CharShowEmote(c, 2);
    ASSERT_EQ(EquipAttachments(c).size(), 1u);
    EXPECT_EQ(EquipAttachments(c)[0].file, ConstGetNpcBang(2)->fileA);
    EXPECT_EQ(EquipAttachments(c)[0].link0, kCharLinkDefault);
    EXPECT_TRUE(c->charFlags & kCharFlagEmote);
    EquipTest().record[4] = 0;
    CharShowEmote(c, 3);
    // Still one attachment: showing emote 3 must first take away emote 2, although their keys
    // differ.
    ASSERT_EQ(EquipAttachments(c).size(), 1u);
    EXPECT_EQ(EquipAttachments(c)[0].key, 3u);
    EXPECT_EQ(EquipAttachments(c)[0].file, ConstGetNpcBang(3)->normalFile);
    LogCapture log;
    // The count is the first index past the table and must be reported, not looked up.
    CharShowEmote(c, kConstNpcBangCount);
    EXPECT_NE(log.Take().find("emote"), std::string::npos);
    CharHideEmote(c);
    EXPECT_TRUE(EquipAttachments(c).empty());
    EXPECT_FALSE(c->charFlags & kCharFlagEmote);
}

}  // namespace

namespace {

TEST_F(AvCharEquip, AurasAndTheMapKindEffectAttachByTheirTables) {
    AvChar *c = Make(17);
    ASSERT_TRUE(c);
    // Twice the 14 that stands for scale 1, so the aura's scale must come out as 28 / 14 = 2.0.
    c->radius = 28.0f;
    EquipTest().links.clear();
    CharAuraEffect(c, 1, 1);
    CharAuraEffect(c, 1, 1);  // one aura of an id at a time
    // The second call with the same aura must not add another attachment.
    ASSERT_EQ(EquipAttachments(c).size(), 1u);
    EXPECT_EQ(EquipAttachments(c)[0].kind, kCharAttachAura);
    EXPECT_EQ(EquipAttachments(c)[0].key, 1u);
    EXPECT_EQ(EquipAttachments(c)[0].file, ConstGetAura(1)->modelFile);
    EXPECT_FLOAT_EQ(ModelGetScale(EquipTest().links[0].child), 2.0f);  // radius / 14
    LogCapture log;
    // The id equals the table size, 44, and is the first invalid one.
    CharAuraEffect(c, kConstAuraCount, 1);
    EXPECT_NE(log.Take().find("aura 44"), std::string::npos);
    CharAuraEffect(c, 1, 0);
    EXPECT_TRUE(EquipAttachments(c).empty());
    // Players on map kinds 3 and 19 wear the map-kind effect from their
    // model's build on; creatures and other kinds do not.
    struct Row {
        uint32_t mapKind, player, worn;
    };
    const Row rows[] = {{3, 2, 1}, {19, 2, 1}, {4, 2, 0}, {3, 0, 0}};
    // Each row needs a new agent, because the effect is attached while the character is being
    // built.
    AgentId id = 30;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.mapKind << " player " << r.player);
        // Has to be set before Make; after the build it would come too late for this character.
        g_av.mapKind = r.mapKind;
        AvChar *p = Make(id++, r.player);
        ASSERT_TRUE(p);
        const auto seen = EquipAttachments(p);
        // worn is 0 or 1 and serves as the expected number of attachments, so a creature on map
        // kind 3 must come out with none at all.
        EXPECT_EQ(seen.size(), r.worn);
        if (r.worn) {
            EXPECT_EQ(seen[0].kind, kCharAttachMapKind);
            EXPECT_EQ(seen[0].file, 14930u);
            EXPECT_EQ(seen[0].link0, kCharLinkGround);
        }
    }
}

}  // namespace
