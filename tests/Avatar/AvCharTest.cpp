// Character avatars over a scripted character client: the shared record
// before, during and after an avatar; player and creature composites; the
// name, filter and colour rules; transformations; the composite scale from
// data; the opacity fade.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Avatar/AvCharInt.h"
#include "Avatar/AvModelFixture.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"

namespace {

using avtest::AvFixture;
using avtest::AvModelFixture;
using avtest::TheWorld;

// What the scripted clients answer, and what the composite makers saw.
struct CharScript {
    // The key is the row index, so row 0 stays unused. Tests write word 3 as the fallback
    // appearance and word 4 as the flag word; the rows start as zeros, so a record carries no
    // flags unless a test sets them.
    uint32_t records[4][8] = {};  // by character key 1..3
    uint32_t recordLevel = 17;
    uint32_t appearanceKnown = 0;
    uint32_t appearance = 0;
    uint32_t ownPlayer = 0;
    uint32_t infoWord1 = 5;
    uint32_t guildTag = 0;
    uint32_t ownGuild = 0;
    uint32_t relationRank = 0;
    float playerScale = 1.0f;
    float monsterScale = 1.0f;
    uint32_t teamCount = 1;
    // The makers' calls: 'P' player, 'M' monster, with their arguments.
    std::string made;
    uint32_t lastFlags = 0, lastDetail = 0, lastAppearance = 0, lastKey = 0;
};

// One instance serves the whole program, because the query lambdas capture nothing and need a
// fixed place to read from. InstallCharScript puts it back to its defaults for each test.
CharScript &TheCharScript() {
    static CharScript script;
    return script;
}

// Ignores the agent, so all avatars share one encoded name and the expected labels can be built
// from any id.
const char16_t *AvCharTestName(AgentId) {
    return TextEncodeId(100);
}

// The file id decides which model comes back: 700100 for players, 700200 plus the key for
// creatures. Key 1 gives 700201 and key 3 gives 700203, a difference the transformation test sees
// through the model names.
HModel AvCharTestModel(uint32_t fileId, const Vec3 &position) {
    return AvModelCreateFromFileId(fileId, position, 2);
}

// Resets the script before hooking up the queries, so no answer set by an earlier test leaks in.
// Each lambda reads the script when it is called, so a test can change an answer at any time after
// SetUp.
void InstallCharScript() {
    TheCharScript() = CharScript{};
    // Keys outside 1 to 3 have no record and answer null.
    g_avCharWorld.characterData = [](uint32_t key) -> const uint32_t * {
        return key >= 1 && key <= 3 ? TheCharScript().records[key] : nullptr;
    };
    g_avCharWorld.characterLevel = [](AgentId) -> uint32_t { return TheCharScript().recordLevel; };
    // Writes the appearance even when it answers 0, so a caller must go by the return value and
    // not by the output. Player number 0, a creature, never has an appearance.
    g_avCharWorld.playerAppearance = [](AgentId, uint32_t player, uint32_t *out) -> uint32_t {
        *out = TheCharScript().appearance;
        return player && TheCharScript().appearanceKnown;
    };
    g_avCharWorld.agentName = AvCharTestName;
    g_avCharWorld.ownPlayerNumber = []() -> uint32_t { return TheCharScript().ownPlayer; };
    g_avCharWorld.teamCount = []() -> uint32_t { return TheCharScript().teamCount; };
    g_avCharWorld.playerInfoWord1 = [](uint32_t) -> uint32_t { return TheCharScript().infoWord1; };
    // The tag text is filled in either way; only the returned value says whether the guild has
    // one.
    g_avCharWorld.guildTag = [](uint32_t, const char16_t **tag) -> uint32_t {
        *tag = u"VEN";
        return TheCharScript().guildTag;
    };
    g_avCharWorld.ownGuildId = []() -> uint32_t { return TheCharScript().ownGuild; };
    g_avCharWorld.guildRelationRank = [](uint32_t) -> uint32_t { return TheCharScript().relationRank; };
    // Packs the arguments into the colour so the expected values show what was asked: team 4
    // without the alternate gives 0xff040040, with it 0xff040080.
    g_avCharWorld.teamColor = [](uint32_t team, uint32_t alternate) -> uint32_t {
        return 0xff000000u | (team << 16) | (alternate ? 0x80u : 0x40u);
    };
    // Notes the arguments for the test to inspect and hands out a real model with an empty
    // composite handle, so an avatar made here has something to show but no composite to release.
    g_avCharWorld.playerComposite = [](uint32_t flags, uint32_t detail, uint32_t appearance, const Vec3 &at,
                                       HModel *model, float *scale) -> HComposite {
        CharScript &s = TheCharScript();
        s.made += 'P';
        s.lastFlags = flags;
        s.lastDetail = detail;
        s.lastAppearance = appearance;
        *model = AvCharTestModel(700100, at);
        *scale = s.playerScale;
        return HComposite{};
    };
    // Notes only the key, the one argument the tests check for creatures; the flags are dropped.
    g_avCharWorld.monsterComposite = [](uint32_t, uint32_t key, const Vec3 &at, HModel *model,
                                        float *scale) -> HComposite {
        CharScript &s = TheCharScript();
        s.made += 'M';
        s.lastKey = key;
        *model = AvCharTestModel(700200 + key, at);
        *scale = s.monsterScale;
        return HComposite{};
    };
}

class AvChars : public AvModelFixture {
protected:
    // The queries must be in place before any avatar is created, since creation asks them for
    // record, level and composite.
    void SetUp() override {
        OpenModels();
        // A failed ASSERT inside OpenModels returns only from that function, so the failure has to
        // be checked here to stop the rest of the setup.
        if (HasFatalFailure())
            return;
        InstallCharScript();
        AvFixture::SetUp();
    }
    // Undoes SetUp in reverse order: the world goes while the scripted queries still answer, and
    // the models close last.
    void TearDown() override {
        AvFixture::TearDown();
        AvCharQueriesReset();
        CloseModels();
    }
    // The agent gets its place in the world before CharCreate runs. Ids are spread 100 units apart
    // along x. The EXPECT does not stop the test, so a failed creation still returns null to the
    // caller.
    static AvChar *Make(AgentId id, uint32_t key, uint32_t mode = 1, uint32_t player = 0) {
        TheWorld().agents[id].x = 100.0f * static_cast<float>(id);
        AvChar *c = CharCreate(id, key, mode, player);
        EXPECT_TRUE(c);
        return c;
    }
    // The buffer starts zeroed and is copied into a string, so names can be compared after the
    // model they came from has been replaced.
    static std::u16string ModelName(HModel model) {
        char16_t name[260] = {};
        ModelGetName(model, 260, name);
        return name;
    }
    // Compares texts by content instead of by pointer; a null text becomes an empty string.
    static std::u16string Str(TextString text) {
        return text ? std::u16string(text) : std::u16string();
    }
};

TEST_F(AvChars, SharedRecordComesBeforeTheAvatarAndOutlivesIt) {
    // Values reported before the avatar exists show on creation; level 255
    // takes the character record's level, a known level stays.
    IAgentView::CCharData *early = CharDataGet(7);
    early->health.currentFraction = 0.4f;
    early->specialIdle = 3;
    // Set before the avatar exists, so the 17 from the script must not replace it.
    CharDataGet(8)->level = 30;
    AvChar *creature = Make(7, 1);
    AvChar *known = Make(8, 1);
    EXPECT_FLOAT_EQ(creature->copy.health.currentFraction, 0.4f);
    EXPECT_EQ(creature->copy.level, 17u);
    EXPECT_EQ(CharDataGetLevel(7), 17u) << "the record takes the level too";
    EXPECT_EQ(known->copy.level, 30u);
    // The avatar points at the very record made earlier, not at a duplicate, so values written
    // through either are the same.
    EXPECT_EQ(creature->data, early);
    // The copy changes only as the queued effects show the record's changes
    // (a blow's damage when it lands): a change on the record alone stays there.
    early->health.capFraction = 0.1f;
    creature->Update(0.1f);
    EXPECT_FLOAT_EQ(creature->copy.health.currentFraction, 0.4f);
    early->health.capFraction = 1.0f;

    // Removal keeps the record; a stranger's goes back to its start values
    // (special idle kept), a party member's keeps its values.
    TheCharScript().records[2][4] = 0x10;  // a hero: counts as party outside map mode 1
    AvChar *hero = Make(9, 2);
    // Fatal on failure, because the removal checks below mean nothing if the hero was not counted
    // as a party member.
    ASSERT_TRUE(hero->charFlags & kCharFlagParty);
    hero->data->health.currentFraction = 0.25f;
    AvManagerRemove(creature);
    AvManagerRemove(hero);
    ASSERT_EQ(CharDataFind(7), early);
    EXPECT_FLOAT_EQ(early->health.currentFraction, 1.0f);
    // Level 255 stands for not known, so a later avatar of this agent would take the character
    // record's level again, as the first one did.
    EXPECT_EQ(early->level, 255u);
    EXPECT_EQ(early->specialIdle, 3u);
    EXPECT_FLOAT_EQ(CharDataFind(9)->health.currentFraction, 0.25f);

    // Queries answer neutrally without a record; a dead record shows 0.
    CharVitalInfo info{};
    // Agent 500 never had a record. The answer is a full bar with a maximum of 0, and asking for
    // the level gives 255.
    CharGetVitalInfo(500, 1, &info);
    EXPECT_FLOAT_EQ(info.shown, 1.0f);
    EXPECT_EQ(info.maximum, 0u);
    EXPECT_EQ(CharDataGetLevel(500), 255u);
    EXPECT_EQ(CharDataHasLevel(500), 0u);
    IAgentView::CCharData *dead = CharDataGet(10);
    dead->stateBits = kCharStateDead;
    // Every field differs from what a dead character may show: a rate of 0.5, a cap of -0.5 and a
    // current fraction of 0.7 must read as 0, while the maximum of 120 passes through.
    dead->energy = {0.0f, 0.5f, -0.5f, 0.7f, 120};
    CharGetVitalInfo(10, 0, &info);
    EXPECT_FLOAT_EQ(info.shown, 0.0f);
    EXPECT_FLOAT_EQ(info.rate, 0.0f);
    EXPECT_FLOAT_EQ(info.cap, 0.0f) << "a negative cap reads 0";
    EXPECT_EQ(info.maximum, 120u);
}

TEST_F(AvChars, RegenerationClampAddsBothFractions) {
    // Above 1 gives 1; below min(value, 0) gives min(value, 0), so a value
    // already negative is not lifted.
    IAgentView::CCharData *record = CharDataGet(4);
    // Over one second the cap goes from 0.2 by -0.5 to -0.3 and is held at min(0.2, 0) = 0; the
    // current value goes from 0.9 by 0.3 to 1.2 and is held at 1. What shows is the smaller of the
    // two, 0.
    record->health = {-0.5f, 0.3f, 0.2f, 0.9f, 100};
    // Here the cap starts at -0.2 and would fall to -0.7. Its lower limit is min(-0.2, 0) = -0.2,
    // so it stays where it was.
    record->energy = {-0.5f, 0.0f, -0.2f, 1.0f, 100};
    CharDataRegenAll(1.0f);
    EXPECT_FLOAT_EQ(record->health.currentFraction, 1.0f);
    EXPECT_FLOAT_EQ(record->health.capFraction, 0.0f);
    EXPECT_FLOAT_EQ(CharVitalShown(record->health), 0.0f);
    EXPECT_FLOAT_EQ(record->energy.capFraction, -0.2f);
}

TEST_F(AvChars, CreaturesAndPlayersGetTheirComposites) {
    TheCharScript().records[1][3] = 0x1234;  // the player record's appearance word
    TheCharScript().ownPlayer = 4;
    struct Row {
        uint32_t player;
        uint32_t known;  // the character client holds an appearance
        const char *made;
        uint32_t flags, detail, appearance;
    };
    const Row rows[] = {
        {0, 1, "M", 0, 0, 0},           // creature: always the monster composite
        {5, 1, "P", 0, 1, 0xabcd},      // another player: low detail allowed
        {5, 0, "P", 0, 1, 0x1234},      // no appearance: the record's word
        {4, 1, "P", 2, 0, 0xabcd},      // the own player: flag 2, full detail
    };
    AgentId id = 20;
    for (const Row &row : rows) {
        TheCharScript().made.clear();
        TheCharScript().appearanceKnown = row.known;
        // Set for every row, also where the appearance is not known: the third row must then use
        // 0x1234 from the record although 0xabcd was written to the output.
        TheCharScript().appearance = 0xabcd;
        // Every row makes a new agent, since the composite is chosen at creation.
        AvChar *c = Make(id++, 1, 1, row.player);
        SCOPED_TRACE(id);
        EXPECT_EQ(TheCharScript().made, row.made);
        EXPECT_TRUE(c->model);
        if (row.made[0] == 'P') {
            EXPECT_EQ(TheCharScript().lastFlags, row.flags);
            EXPECT_EQ(TheCharScript().lastDetail, row.detail);
            EXPECT_EQ(TheCharScript().lastAppearance, row.appearance);
        } else {
            EXPECT_EQ(TheCharScript().lastKey, 1u);
        }
        // Holds for creatures too: player number 0 must not be taken for the own player.
        EXPECT_EQ((c->charFlags & kCharFlagOwnPlayer) != 0, row.player == 4);
    }
}

TEST_F(AvChars, CompositeScaleFromDataIsClampedWithALine) {
    // Created before the avatars so that the lines their creation writes can be read back.
    LogReader *reader = LogReaderCreate(0);
    // 50 lies above the upper limit near 20, and the 0 set for the next avatar below the lower
    // limit near 0.05.
    TheCharScript().monsterScale = 50.0f;
    AvChar *big = Make(30, 1);
    TheCharScript().monsterScale = 0.0f;
    AvChar *flat = Make(31, 1);
    TheCharScript().monsterScale = 2.5f;
    AvChar *fine = Make(32, 1);
    uint32_t level = 0, lines = 0;
    // Drains the reader until it returns null and counts only lines that mention the composite
    // scale, so unrelated log output does not disturb the count.
    while (const char16_t *line = LogReaderNext(reader, &level))
        lines += std::u16string(line).find(u"composite scale") != std::u16string::npos;
    LogReaderDestroy(reader);
    // The limits themselves are excluded: a clamped scale ends just inside 20 and just above 0.05,
    // hence strict comparisons on both sides.
    EXPECT_LT(big->scale, 20.0f);
    EXPECT_GT(big->scale, 19.99f);
    EXPECT_GT(flat->scale, 0.05f);
    EXPECT_LT(flat->scale, 0.0501f);
    EXPECT_FLOAT_EQ(fine->scale, 2.5f);
    // One line for each clamped avatar; the scale of 2.5 is taken as it is and writes none.
    EXPECT_EQ(lines, 2u);
}

TEST_F(AvChars, TransformShowsAnotherModelAndItsEndRestoresTheOwn) {
    TheCharScript().monsterScale = 1.5f;
    AvChar *c = Make(40, 1);
    ASSERT_TRUE(c->model);
    const std::u16string own = ModelName(c->model);
    // Changed before the transformation and left at 3, so the 1.5 expected at the end can only
    // come from what the avatar kept of its own look.
    TheCharScript().monsterScale = 3.0f;
    CharTransform(c, 3);
    EXPECT_EQ(TheCharScript().lastKey, 3u);
    EXPECT_EQ(c->transformKey, 3u);
    EXPECT_NE(ModelName(c->model), own);
    EXPECT_FLOAT_EQ(c->scale, 3.0f);
    CharTransformEnd(c);
    EXPECT_EQ(ModelName(c->model), own);
    EXPECT_FLOAT_EQ(c->scale, 1.5f);
    EXPECT_EQ(c->transformKey, 0u);
    // One call is the creation and one the transformation. A third would mean the own model was
    // built again.
    EXPECT_EQ(TheCharScript().made, "MM") << "the end builds nothing new";
}

TEST_F(AvChars, PreviewIsAFreshCopyOfTheCurrentLook) {
    TheCharScript().records[1][3] = 0x77;
    // Player 6 is not the own player, so this avatar itself was created with low detail allowed.
    // The preview below must ask again with detail 0.
    AvChar *player = Make(45, 1, 1, 6);
    AvChar *creature = Make(46, 2);
    struct Row {
        AvChar *c;
        uint32_t transform;
        const char *made;
        uint32_t key;
    };
    // Order matters: the creature is previewed untransformed first, because the transformation of
    // the last row stays on it.
    const Row rows[] = {{player, 0, "P", 0}, {creature, 0, "M", 2}, {creature, 3, "M", 3}};
    for (const Row &row : rows) {
        if (row.transform)
            CharTransform(row.c, row.transform);
        // Cleared after the transformation, which calls the maker itself, so that only the
        // preview's call is left to compare.
        TheCharScript().made.clear();
        HModel model{};
        HComposite composite{};
        CharBuildPreview(row.c, &model, &composite);
        EXPECT_EQ(TheCharScript().made, row.made);
        ASSERT_TRUE(model);
                if (row.made[0] == 'P') {
            EXPECT_EQ(TheCharScript().lastDetail, 0u) << "never low detail";
            EXPECT_EQ(TheCharScript().lastAppearance, 0x77u);
        } else {
            EXPECT_EQ(TheCharScript().lastKey, row.key);
        }
        // The preview model belongs to the caller and is closed here. The scripted composite is an
        // empty handle and needs no release.
        HandleClose(HandleOf(model));
    }
}

TEST_F(AvChars, NameTexts) {
    AvChar *creature = Make(50, 1, 3);
    EXPECT_EQ(Str(CharGetLabel(creature)), Str(AvCharTestName(50)));
    // Death nests the name into text 2027 as a parameter instead of replacing it.
    creature->charFlags |= kCharFlagDead;
    EXPECT_EQ(Str(CharGetLabel(creature)),
              Str(TextEncodeIdParams(2027, {{kTextParamFirstNested, AvCharTestName(50)}})));

    // Players with a tagged guild: 2067, 2068 for the own guild, 32577 for a
    // related guild; nothing without a tag.
    TheCharScript().guildTag = 1;
    TheCharScript().ownGuild = 9;
    g_av.mapMode = 0;
    AvChar *player = Make(51, 1, 1, 6);
    // Builds the expected label with the name as a nested text and the tag as a literal, the same
    // two parameters for all three text ids.
    const auto tagged = [&](uint32_t id) {
        return Str(TextEncodeIdParams(id, {{kTextParamFirstNested, AvCharTestName(51)}, {kTextParamFirstLiteral, u"VEN"}}));
    };
    // Guild 8 is neither the own guild 9 nor related while the relation rank is 0, so the plain
    // tagged form applies.
    player->copy.guildId = 8;
    EXPECT_EQ(Str(CharGetLabel(player)), tagged(2067));
    player->copy.guildId = 9;
    EXPECT_EQ(Str(CharGetLabel(player)), tagged(2068));
    player->copy.guildId = 8;
    TheCharScript().relationRank = 2;
    EXPECT_EQ(Str(CharGetLabel(player)), tagged(32577));
    // The relation rank is still 2, so the result also shows that the relation is ignored here.
    g_av.mapMode = 1;
    EXPECT_EQ(Str(CharGetLabel(player)), tagged(2067)) << "other map modes: always 2067";
    TheCharScript().guildTag = 0;
    EXPECT_EQ(Str(CharGetLabel(player)), Str(AvCharTestName(51)));

    // A dead creature and a tagged player whose names came as plain
    // strings: the names as they are, not nested into the decorations.
    g_avCharWorld.agentName = [](AgentId) -> const char16_t * { return u"Wolf"; };
    TheCharScript().guildTag = 1;
    EXPECT_EQ(Str(CharGetLabel(creature)), Str(u"Wolf"));
    EXPECT_EQ(Str(CharGetLabel(player)), Str(u"Wolf"));
    g_avCharWorld.agentName = AvCharTestName;
    TheCharScript().guildTag = 0;
}

TEST_F(AvChars, FilterRules) {
    AvChar *c = Make(60, 1);
    struct Row {
        uint32_t filter;
        uint32_t mode;
        uint32_t dead;
        uint32_t controlled;
        uint32_t record;  // the character record's flag word
        uint32_t match;
        uint32_t weight;
    };
    const Row rows[] = {
        {0x1, 1, 0, 0, 0, 1, 0},              // mode 1 allowed by 0x1
        {0x2, 1, 0, 0, 0, 0, 0},              // 219 shares 0x2 but mode 1 wants 0x1
        {0x1 | 0x8, 3, 0, 0, 0, 1, 0},        // mode 3 by 0x8
        {0x1, 7, 0, 0, 0, 0, 0},              // no mode 7
        {0x1, 1, 0, 0, 0x10000, 0, 0},        // record flag 0x10000: never
        {0x20, 1, 0, 0, 0x10, 1, 0},          // heroes outright
        {0x1, 1, 1, 0, 0, 0, 0},              // dead: only with record flag 0x8
        {0x1, 1, 1, 0, 0x8, 1, 0},
        {0x1 | 0x800, 1, 1, 0, 0x8, 0, 0},    // dead mode 1 refused by 0x800
        {0x1 | 0x4000000, 1, 1, 0, 0x8, 1, 1},
        {0x1 | 0x40000, 1, 0, 0, 0, 0, 0},    // living mode 1 refused by 0x40000
        {0x1 | 0x80000, 1, 0, 0, 0, 1, 0},    // another mode's refusal
        {0x1 | 0x2000000, 1, 0, 1, 0, 0, 0},  // never the controlled agent
        {0x1 | 0x2000000, 1, 0, 0, 0, 1, 0},
        {0x80 | 0x8000000, 6, 0, 0, 0, 1, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.filter);
        c->mode = static_cast<uint8_t>(row.mode);
        // Replaces all flags, so nothing from creation or from the previous row influences the
        // match.
        c->charFlags = (row.dead ? kCharFlagDead : 0u) | (row.controlled ? kCharFlagControlled : 0u);
        // The avatar was made with key 1, so this is its record. Filter has to read it at call
        // time, since it changes between rows on one avatar.
        TheCharScript().records[1][4] = row.record;
        // Starts at 7, a value no row expects, to prove that Filter writes the weight on a refusal
        // as well as on a match.
        uint32_t weight = 7;
        EXPECT_EQ(c->Filter(row.filter, &weight) != 0, row.match != 0);
        EXPECT_EQ(weight, row.weight);
    }
}

TEST_F(AvChars, ColourRules) {
    TheCharScript().ownPlayer = 2;
    AvChar *creature = Make(70, 1, 1);
    AvChar *own = Make(71, 1, 1, 2);
    AvChar *other = Make(72, 1, 1, 3);
    struct Row {
        AvChar *c;
        uint32_t mode;
        uint32_t dead;
        uint32_t mapMode;
        uint32_t mapFlags;
        uint32_t team;
        uint32_t info;
        uint32_t color;
    };
    const Row rows[] = {
        {creature, 1, 0, 2, 0, 0, 5, 0xff00ff00u},
        {creature, 3, 0, 2, 0, 0, 5, 0xffff0000u},
        {creature, 6, 0, 2, 0, 0, 5, 0xffa0ff00u},
        {creature, 6, 1, 2, 0, 0, 5, 0xffa0a0a0u},
        {creature, 1, 0, 1, 0x40000, 4, 5, 0xff040040u},     // team colour
        {creature, 1, 1, 1, 0x40000, 4, 5, 0xff030030u},     // three quarters when dead
        {creature, 3, 0, 1, 0x40000, 0, 5, 0xffa0a0a0u},     // no team, several teams, mode 3
        {creature, 1, 0, 1, 0, 4, 5, 0xff00ff00u},           // no team map flag
        {own, 1, 0, 0, 0, 0, 5, 0xff40ff40u},
        {other, 1, 0, 0, 0, 0, 1, 0xff9bbeffu},
        {other, 1, 0, 0, 0, 0, 2, 0xff6060ffu},
        {other, 3, 0, 1, 0x40000, 5, 2, 0xff050040u},        // players too outside map mode 0
    };
    // Only with several teams does a creature without one turn grey, as the mode 3 row expects.
    TheCharScript().teamCount = 2;
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.c->agentId << " mode " << row.mode << " map " << row.mapMode);
        row.c->mode = static_cast<uint8_t>(row.mode);
        // The own-player flag is set at creation and must survive; everything else is replaced so
        // that a dead row does not colour the next.
        row.c->charFlags = (row.c->charFlags & kCharFlagOwnPlayer) | (row.dead ? kCharFlagDead : 0u);
        // Written to the shared record, not to the avatar's copy: the colour follows the record at
        // once. For team 4 that gives 0xff040040, and dead three quarters of each part, 4 to 3 and
        // 0x40 to 0x30, with full alpha.
        row.c->data->team = static_cast<uint8_t>(row.team);
        g_av.mapMode = row.mapMode;
        g_av.mapFlags = row.mapFlags;
        TheCharScript().infoWord1 = row.info;
        EXPECT_EQ(CharGetColor(row.c, 0), row.color);
    }
    uint32_t marker[2];
    // The last row left map mode 1, where team colours can apply; mode 0 brings back the own
    // player's 0xff40ff40.
    g_av.mapMode = 0;
    own->MarkerColor(1, marker);
    EXPECT_EQ(marker[0], 0xc040ff40u) << "alpha 192 when selected";
}

TEST_F(AvChars, RayHitsTheUpperBodyAliveAndTheGroundSpanDead) {
    AvChar *c = Make(90, 1);
    c->position = {0.0f, 0.0f, 0.0f};
    c->radius = 20.0f;
    // Used as the height. With 100 units a living body can be hit between z = -20 and z = -80.
    c->extents[1][1] = 100.0f;
    // Horizontal rays along +x at a depth (z grows downwards).
    const auto hits = [&](float z) {
        float best = 1e9f;
        return c->RayHit(Vec3{-500.0f, 0.0f, z}, Vec3{1.0f, 0.0f, 0.0f}, 1e9f, &best) != 0;
    };
    EXPECT_TRUE(hits(-50.0f));
    EXPECT_FALSE(hits(-10.0f)) << "below 0.2 of the height";
    EXPECT_FALSE(hits(-90.0f)) << "above 0.8 of the height";
    c->charFlags |= kCharFlagDead;
    EXPECT_TRUE(hits(-10.0f));
    EXPECT_FALSE(hits(-50.0f));
    // The same ray hit a moment ago, so only the zero alpha can make it miss.
    c->alpha = 0;
    EXPECT_FALSE(hits(-10.0f)) << "invisible";
}

TEST_F(AvChars, AlphaFadesToItsTargetAndTellsTheBase) {
    AvChar *c = Make(80, 1);
    // The duration is in milliseconds while Update takes seconds: half a second of the 1000 leaves
    // an alpha of 0.5.
    CharSetAlpha(c, 0.0f, 1000);
    c->Update(0.5f);
    EXPECT_NEAR(c->alphaNow, 0.5f, 1e-5f);
    EXPECT_TRUE(c->flags & kAvFlagTranslucent);
    // Together 1.25 seconds of a one-second fade, which unclamped would end at -0.25.
    c->Update(0.75f);
    EXPECT_FLOAT_EQ(c->alphaNow, 0.0f) << "stops at the target";
    // A duration of 0 applies at once, with no Update in between, and a full alpha clears the
    // translucent flag again.
    CharSetAlpha(c, 1.0f, 0);
    EXPECT_FALSE(c->flags & kAvFlagTranslucent);
}

}  // namespace
