// Character effect models over the preload cache and model seams: a spawn
// made on the first frame after its file arrives, the attach rules (flag
// 0x200, both hands), ghosts at a position or following the agent, the cap
// of waiting spawns, an owner that goes, a model that cannot be made; the
// ghost array; the impact, ground, death, missile, footstep and water
// effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharWorldFixture.h"
#include "Avatar/AvTrailFixture.h"
#include "Base/files/File.h"
#include "Const/ConstApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

using avtest::TheWorld;

// One entry per model built through the createModel seam, in build order, so made.back() is the
// newest build. The avatars' own models come from monsterComposite and are not entered here.
struct FxMade {
    uint32_t file;
    uint32_t buildFlags;
    Vec3 position;
};

// One entry per call of the link seam. The attach test compares these by index, so the order of
// calls is part of what is checked.
struct FxLinked {
    uint32_t linkId;
    uint32_t file;
    uint32_t options;
};

// Answers for the attachLocation, fileFlags and modelFlags seams. The zero defaults matter: a file
// without an entry reads as having no attach location and no flags.
struct FxModelTraits {
    uint32_t attach = 0;
    uint32_t fileFlags = 0;
    uint32_t modelFlags = 0;
};

// The seam lambdas capture nothing, so whatever they answer with or record has to live in this one
// object, reached through Fx().
struct FxScript {
    std::u16string modelPath;           // every effect file makes this model
    std::set<uint32_t> arrived;         // archive files the preload cache has
    std::map<uint32_t, FxModelTraits> traits;  // by archive file id
    // Keyed by instance, because the seams receive only an HModel and all effect files build the
    // same model; nothing in the model itself would tell two files apart.
    std::map<const void *, uint32_t> fileOf;   // model instance -> file id
    std::vector<FxMade> made;
    std::vector<FxLinked> linked;
    std::vector<uint32_t> preloaded;
    // Nonzero makes createModel return null before it records anything.
    uint32_t failCreate = 0;
    uint32_t isolated = 0;
    uint32_t waterKind = 0;
    float referenceHeight = 1e6f;  // the water far below: dry
    // The arguments of one launch call, kept by value so that a test can read them after the call
    // has returned.
    struct Launch {
        uint32_t file;
        Vec3 from, to;
        float time;
    };
    std::vector<Launch> launched;
    uint32_t record[8] = {};
    std::vector<uint32_t> shownCodes;
};

// The static outlives the single test, so SetUp assigns a fresh FxScript; otherwise arrived files
// and recorded builds would leak into the next test.
FxScript &Fx() {
    static FxScript script;
    return script;
}

// Gives 0 for a model that did not come from createModel, such as an avatar's own. It uses find
// and not operator[], so asking leaves the map unchanged.
uint32_t FxFileOf(HModel model) {
    auto it = Fx().fileOf.find(MdlInstanceOf(model));
    return it == Fx().fileOf.end() ? 0 : it->second;
}

// Fixture that replaces the file cache, model building, linking and projectile launch with seams
// over Fx(), while the effect code under test runs as it is. Ghosts are real and are counted
// through the ghost module.
class AvCharEffects : public avtest::AvTrailFixture {
protected:
    void SetUp() override {
        // Reset first, since the model path and the answers set below belong to the new script.
        Fx() = FxScript{};
        Fx().modelPath = ProgramPath(std::string(VdWorldgenDir()) + "/models/sequenced.mdl");
        AvCharQueries &q = g_avCharWorld;
        // The neutral world goes in before the two queries below it, so that this fixture's own
        // height and composite answers are the ones that stand.
        avtest::AvCharNeutralWorld([](uint32_t) -> const uint32_t * { return Fx().record; });
        q.referenceHeight = []() -> float { return Fx().referenceHeight; };
        q.monsterComposite = [](uint32_t, uint32_t, const Vec3 &at, HModel *model, float *scale) -> HComposite {
            *model = ModelCreate(Fx().modelPath.c_str(), at, 2, nullptr);
            *scale = 1.0f;
            return HComposite{};
        };
        AvCharEffectQueries &e = g_avCharEffect;
        // Stands for the preload cache. The request is recorded before it is answered, so repeated
        // requests for a file still on its way can be counted. Id 0 answers ready; 9190 answers
        // ready only once it is in arrived.
        e.preload = [](const char16_t *name) -> uint32_t {
            const uint32_t id = FileIdFromName(name);
            Fx().preloaded.push_back(id);
            return !id || Fx().arrived.count(id);
        };
        // Builds the one shared model whatever the name, and keeps the id from the name beside it.
        // A forced failure returns before the records, so made.size() staying the same means that
        // nothing was built.
        e.createModel = [](const char16_t *name, const Vec3 &at, uint32_t flags) -> HModel {
            if (Fx().failCreate)
                return nullptr;
            HModel m = ModelCreate(Fx().modelPath.c_str(), at, flags, nullptr);
            const uint32_t id = FileIdFromName(name);
            // Must be stored before the model is returned: the caller's next questions about
            // attach location and flags find their traits through this entry.
            Fx().fileOf[MdlInstanceOf(m)] = id;
            Fx().made.push_back({id, flags, at});
            return m;
        };
        // operator[] adds a zeroed entry for an unknown file, so a test sets traits only for the
        // files it cares about.
        e.attachLocation = [](HModel m) { return Fx().traits[FxFileOf(m)].attach; };
        e.fileFlags = [](HModel m) { return Fx().traits[FxFileOf(m)].fileFlags; };
        e.modelFlags = [](HModel m) { return Fx().traits[FxFileOf(m)].modelFlags; };
        // Only records the request. The parent is ignored and no link is made between the models,
        // so tests check the asked location, child file and options.
        e.link = [](HModel, uint32_t id, HModel child, uint32_t options) {
            Fx().linked.push_back({id, FxFileOf(child), options});
        };
        e.isolatedRegion = []() { return Fx().isolated; };
        e.effect = ConstGetEffect;
        // Records the flight and returns null, so the caller must cope with having no projectile
        // object.
        e.launch = [](const char16_t *name, const Vec3 &from, const Vec3 &to, float time,
                      uint32_t) -> AvProjectile * {
            Fx().launched.push_back({FileIdFromName(name), from, to, time});
            return nullptr;
        };
        e.waterKind = []() { return Fx().waterKind; };
        AvTrailFixture::SetUp();
    }
    // The base fixture is taken down while the scripted seams are still installed; only then are
    // the seam and both query tables put back for other tests.
    void TearDown() override {
        AvTrailFixture::TearDown();
        CharSetEffectSeam(nullptr);
        AvCharEffectQueriesReset();
        AvCharQueriesReset();
    }
    // The position is written to the world before CharCreate, which is given only the id. The
    // check is an EXPECT because gtest's ASSERT cannot be used in a function that returns a value;
    // on failure the caller still gets the pointer.
    static AvChar *Make(AgentId id, float x, float y) {
        TheWorld().agents[id].x = x;
        TheWorld().agents[id].y = y;
        AvChar *c = CharCreate(id, 1, 1, 0);
        EXPECT_TRUE(c && c->model);
        return c;
    }
    // Counts active ghosts only. Dying ones are left out, so a released ghost lowers this number
    // without waiting for it to be freed.
    static uint32_t Active() {
        uint32_t active, dying, free;
        AvGhostCountsForTest(&active, &dying, &free);
        return active;
    }
    // Counts builds over the whole test, not living models, so a second build shows even if the
    // first model is already gone.
    static uint32_t Made(uint32_t file) {
        uint32_t n = 0;
        for (const FxMade &m : Fx().made)
            n += m.file == file;
        return n;
    }
};

TEST_F(AvCharEffects, SpawnOfAFileNotLoadedYetIsMadeOnTheFirstFrameAfterItArrives) {
    AvChar *c = Make(5, 100.0f, 0.0f);
    // Taken after the character exists, so the later comparison sees only the ghost of the effect.
    const uint32_t ghosts = Active();
    CharSpawnEffect(c, 9190, 0);
    EXPECT_EQ(CharSpawnPendingCount(c), 1u);
    EXPECT_EQ(Made(9190), 0u) << "nothing is made while the file is on its way";
    for (int i = 0; i < 3; ++i)
        AvTick(0.01f);
    EXPECT_EQ(CharSpawnPendingCount(c), 1u) << "still waiting: asked again each frame";
    // One request at the spawn and one in each of the three frames make four. The check is a lower
    // bound, so further requests in a frame would also pass.
    EXPECT_GE(std::count(Fx().preloaded.begin(), Fx().preloaded.end(), 9190u), 4);
    // Arrival by itself makes nothing; the waiting spawn is looked at again in the next tick.
    Fx().arrived.insert(9190);
    AvTick(0.01f);
    EXPECT_EQ(CharSpawnPendingCount(c), 0u);
    EXPECT_EQ(Made(9190), 1u);
    EXPECT_EQ(Active(), ghosts + 1) << "no attach location: a ghost at the agent";
    AvTick(0.01f);
    EXPECT_EQ(Made(9190), 1u) << "made once";

    // A file already in the cache is made at once; file id 0 is nothing.
    CharSpawnEffect(c, 9190, 0);
    // No tick lies between the spawn and this check, so the build must have happened inside the
    // call: one build before, two now.
    EXPECT_EQ(Made(9190), 2u);
    CharSpawnEffect(c, 0, 0);
    // With a null character the count covers the waiting spawns of all owners, so this also shows
    // that id 0 was not queued under anybody.
    EXPECT_EQ(CharSpawnPendingCount(nullptr), 0u);
}

TEST_F(AvCharEffects, AttachRulesFlag0x200AndBothHands) {
    AvChar *c = Make(5, 100.0f, 0.0f);
    AvChar *other = Make(6, 400.0f, 0.0f);
    const struct {
        const char *what;
        uint32_t attach, fileFlags;
        std::vector<FxLinked> links;  // expected, in order
        uint32_t ghosts;
        uint32_t facesTarget;
    } rows[] = {
        {"an attach location links to the owner", 0x1234, 0, {{0x1234, 7001, 3}}, 0, 0},
        {"flag 0x200 never attaches; its ghost faces the target", 0x1234, 0x200, {}, 1, 1},
        {"both hands: a second model to 0x5f19ea9b, the first to 0x932b878", 0x1d0cf4fe, 0,
         {{0x5f19ea9b, 7001, 3}, {0x932b878, 7001, 3}}, 0, 0},
        {"no attach location: a ghost", 0, 0, {}, 1, 0},
    };
    // The file is in the cache from the start, so each spawn below completes inside its call and
    // can be checked without a tick.
    Fx().arrived.insert(7001);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // Replaces all three traits, so nothing of the previous row stays behind.
        Fx().traits[7001] = {row.attach, row.fileFlags, 0};
        Fx().linked.clear();
        const uint32_t before = Active();
        // A target is passed in each row, also where none is expected on the ghost. That way the
        // rows show that only the 0x200 case takes it over.
        CharSpawnEffect(c, 7001, other->agentId);
        // Stops the test on a mismatch, since the loop below indexes both lists with the expected
        // size.
        ASSERT_EQ(Fx().linked.size(), row.links.size());
        for (size_t i = 0; i < row.links.size(); ++i) {
            EXPECT_EQ(Fx().linked[i].linkId, row.links[i].linkId);
            EXPECT_EQ(Fx().linked[i].file, row.links[i].file);
            EXPECT_EQ(Fx().linked[i].options, row.links[i].options);
        }
        EXPECT_EQ(Active() - before, row.ghosts);
        const AvGhost *ghost = CharSpawnLastGhostForTest();
        // The first and third rows expect null here, the third although the row before it made a
        // ghost: the last ghost is that of the latest spawn, not the latest one ever made.
        ASSERT_EQ(ghost != nullptr, row.ghosts == 1);
        if (ghost) {
            EXPECT_EQ((ghost->flags & kAvGhostFace) != 0, row.facesTarget == 1);
            // With flag 0x200 the ghost has target 6 and owner 5. In the last row both are 0,
            // although agent 6 was passed to the spawn.
            EXPECT_EQ(ghost->target, row.facesTarget ? other->agentId : 0u);
            EXPECT_EQ(ghost->owner, row.fileFlags & 0x200 ? c->agentId : 0u) << "flag 0x200 binds it to the agent";
        }
    }
    // Without spawn flag 1 (a sequence spawn) the same model is a ghost.
    Fx().traits[7001] = {0x1234, 0, 0};
    Fx().linked.clear();
    const uint32_t before = Active();
    CharSpawnSequenceEffect(c, FileIdName(7001).name, 0, 0, 2.0f, 0);
    EXPECT_TRUE(Fx().linked.empty());
    EXPECT_EQ(Active(), before + 1);
}

TEST_F(AvCharEffects, GhostsStandAtTheirPositionOrFollowAndScaleByTheOwner) {
    AvChar *c = Make(5, 100.0f, 50.0f);
    // Chosen to give a visible scale: 28 / 14 = 2.0 where spawn flag 2 is set, against 1.0
    // elsewhere.
    c->radius = 28.0f;
    Fx().arrived.insert(7002);
    const struct {
        const char *what;
        uint32_t spawnFlags, ghostFlags, modelFlags;
        uint32_t follows;
        float scale;
        uint32_t build8;
    } rows[] = {
        {"at the agent", 0, 0, 0, 0, 1.0f, 0},
        {"following (spawn flag 4), scaled by radius / 14 (flag 2)", 6, 0, 0, 1, 2.0f, 0},
        {"the model's flag 0x10 binds it", 0, 0, 0x10, 1, 1.0f, 0},
        {"ghost flag 4 builds with flag 8", 0, 4, 0, 0, 1.0f, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // No attach location and no file flags, so each row ends in a ghost and only the model
        // flags vary.
        Fx().traits[7002] = {0, 0, row.modelFlags};
        CharSpawnEffectFlags(c, 7002, row.spawnFlags, row.ghostFlags);
        const AvGhost *ghost = CharSpawnLastGhostForTest();
        ASSERT_TRUE(ghost);
        EXPECT_EQ(ghost->flags & kAvGhostFollow ? 1u : 0u, row.follows);
        // Following and having an owner go together here: a ghost left at the agent's position has
        // owner 0 and does not depend on the agent afterwards.
        EXPECT_EQ(ghost->owner, row.follows ? c->agentId : 0u);
        EXPECT_TRUE(ghost->flags & kAvGhostNoPreload) << "ghost flag 2 is always added";
        EXPECT_FLOAT_EQ(ghost->position.x, 100.0f);
        EXPECT_FLOAT_EQ(ghost->position.y, 50.0f);
        EXPECT_FLOAT_EQ(ModelGetScale(ghost->model), row.scale);
        // made.back() is the model of this row's spawn, as nothing else was built through the seam
        // since.
        EXPECT_EQ((Fx().made.back().buildFlags & 8) != 0, row.build8 == 1);
        // Build flag 2 is expected in all four rows, whatever the spawn and ghost flags are.
        EXPECT_TRUE(Fx().made.back().buildFlags & 2);
    }
    // A model flagged 0x20 aims at a live target; an unknown target is none.
    AvChar *other = Make(6, 600.0f, 50.0f);
    Fx().traits[7002] = {0, 0, 0x20};
    CharSpawnEffect(c, 7002, other->agentId);
    const AvGhost *beam = CharSpawnLastGhostForTest();
    ASSERT_TRUE(beam);
    EXPECT_TRUE(beam->flags & kAvGhostBeam);
    EXPECT_EQ(beam->target, other->agentId);
    // Agent 77 was never created. The spawn still makes its ghost, but with target 0 and not with
    // an id that leads nowhere.
    CharSpawnEffect(c, 7002, 77);
    const AvGhost *plain = CharSpawnLastGhostForTest();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->target, 0u);
}

TEST_F(AvCharEffects, WaitingSpawnsAreCappedAndGoWithTheirOwnerOrTarget) {
    AvChar *c = Make(5, 100.0f, 0.0f);
    AvChar *other = Make(6, 300.0f, 0.0f);
    // Seventy different files, 8000 to 8069, none arrived, so all would wait if there were no cap.
    // The different ids let the test tell which spawn was dropped.
    for (uint32_t i = 0; i < 70; ++i)
        CharSpawnEffect(c, 8000 + i, 0);
    EXPECT_EQ(CharSpawnPendingCount(c), kCharSpawnPendingCap) << "the oldest went beyond the cap";
    Fx().arrived.insert(8000);
    AvTick(0.01f);
    EXPECT_EQ(Made(8000), 0u) << "the oldest spawn was the one dropped";
    // 8069 was queued last, so it must have survived the cap; its arrival proves that the queue
    // kept the newest spawns.
    Fx().arrived.insert(8069);
    AvTick(0.01f);
    EXPECT_EQ(Made(8069), 1u);
    // Two spawns of the other character: 9000 has no target and 9001 is aimed at the character
    // about to be removed.
    CharSpawnEffect(other, 9000, 0);
    CharSpawnEffect(other, 9001, c->agentId);
    EXPECT_EQ(CharSpawnPendingCount(other), 2u);
    // Removal must clear waiting spawns by owner and by target. Of all that waited, only 9000
    // refers to nobody who is gone.
    AvManagerRemove(c);
    EXPECT_EQ(CharSpawnPendingCount(nullptr), 1u) << "the owner's spawns and the one aimed at it went";
    Fx().arrived.insert(9000);
    // The survivor is still usable after the removal: it is made as soon as its file arrives, and
    // the queue ends empty.
    AvTick(0.01f);
    EXPECT_EQ(Made(9000), 1u);
    EXPECT_EQ(CharSpawnPendingCount(nullptr), 0u);
}

TEST_F(AvCharEffects, ModelThatCannotBeMadeDropsTheSpawnAndSparesTheOwner) {
    AvChar *c = Make(5, 100.0f, 0.0f);
    Fx().arrived.insert(7003);
    // The cache says ready but the build gives null, which is a different case from a file still
    // loading: the spawn is dropped, not kept for another try.
    Fx().failCreate = 1;
    const uint32_t before = Active();
    CharSpawnEffect(c, 7003, 0);
    // The same failure on the path with fixed placement, which must also leave neither a ghost nor
    // a waiting spawn.
    CharSpawnEffectFlags(c, 7003, kCharSpawnFixed, 0);
    EXPECT_EQ(Active(), before);
    EXPECT_EQ(CharSpawnPendingCount(nullptr), 0u);
    Fx().failCreate = 0;
    CharSpawnEffect(c, 7003, 0);
    EXPECT_EQ(Active(), before + 1) << "the next spawn is made";
    EXPECT_TRUE(AvManagerGetChar(5));
}

TEST_F(AvCharEffects, GhostArrayKeepsOneGhostPerAgentAndReleasesIt) {
    HModel model = Model("sequenced");
    auto ghostAt = [&](float x) {
        return AvGhostCreateFromModel(model, 0, INFINITY, Vec3{x, 0.0f, 0.0f}, 0);
    };
    AvGhost *a = ghostAt(1.0f), *b = ghostAt(2.0f), *c = ghostAt(3.0f);
    // The keys go in as 40 and then 7, so finding both does not rest on their having been added in
    // rising order.
    CharGhostArrayAdd(40, a);
    CharGhostArrayAdd(7, b);
    EXPECT_EQ(CharGhostArrayFind(40), a);
    EXPECT_EQ(CharGhostArrayFind(7), b);
    EXPECT_EQ(CharGhostArrayFind(8), nullptr);
    EXPECT_EQ(Active(), 3u);
    // Adding under a key in use replaces the entry and releases the ghost it held: b goes and c
    // takes its place, so three active ghosts become two.
    CharGhostArrayAdd(7, c);
    EXPECT_EQ(CharGhostArrayFind(7), c);
    EXPECT_EQ(Active(), 2u) << "the agent's old ghost was released";
    CharGhostArrayRemove(40);
    // Agent 41 has no entry; removing it must change nothing. Of the two ghosts left, only the one
    // of agent 40 is released.
    CharGhostArrayRemove(41);
    EXPECT_EQ(CharGhostArrayFind(40), nullptr);
    EXPECT_EQ(Active(), 1u);
}

TEST_F(AvCharEffects, ImpactSparksOnTheVictimsSideFacingTheAttacker) {
    AvChar *victim = Make(5, 100.0f, 0.0f);
    // Straight along +y from the victim, so the expected shift shows in y alone.
    Make(6, 100.0f, 300.0f);
    // At the victim's own position, where no direction can be taken from the difference of the two
    // points.
    Make(7, 100.0f, 0.0f);
    AvTick(0.01f);
    // The spark stands half the radius from the victim's centre: with 20 that is 10 units, giving
    // (100, 10) towards agent 6 and (110, 0) where the direction falls back to +x.
    victim->radius = 20.0f;
    victim->extents[1][1] = 100.0f;
    const struct {
        const char *what;
        AgentId attacker;
        uint32_t kind;
        uint32_t file;
        float x, y;
    } rows[] = {
        {"towards the attacker", 6, 0, 9172, 100.0f, 10.0f},
        {"kind 1", 6, 1, 284021, 100.0f, 10.0f},
        {"the same spot: along +x", 7, 2, 80843, 110.0f, 0.0f},
        {"an unknown attacker: along +x", 99, 0, 9172, 110.0f, 0.0f},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Fx().arrived.insert(row.file);
        CharSpawnImpact(victim, row.attacker, row.kind);
        const AvGhost *ghost = CharSpawnLastGhostForTest();
        ASSERT_TRUE(ghost);
        EXPECT_EQ(Fx().made.back().file, row.file);
        EXPECT_NEAR(ghost->position.x, row.x, 1e-4f);
        EXPECT_NEAR(ghost->position.y, row.y, 1e-4f);
        // Height runs towards negative z, so this is 45 above the victim's position, with the
        // extent set to 100 above.
        EXPECT_NEAR(ghost->position.z, victim->position.z - 45.0f, 1e-4f);
        EXPECT_EQ(ghost->owner, 0u) << "fixed at its position";
        EXPECT_FALSE(Fx().made.back().buildFlags & 8);
    }
    const size_t before = Fx().made.size();
    // Kind 3 is the first one past the valid range and must build nothing, even with a valid
    // attacker.
    CharSpawnImpact(victim, 6, 3);
    EXPECT_EQ(Fx().made.size(), before) << "kinds 0..2 only";
    victim->charFlags |= kCharFlagControlled;
    CharSpawnImpact(victim, 6, 0);
    EXPECT_TRUE(Fx().made.back().buildFlags & 8) << "ghost flag 4 near the controlled agent";
}

TEST_F(AvCharEffects, EffectsByIdSpawnForTheOwnerAndOnTheGround) {
    // Records each code that reaches the seam, but passes only 9 and 10 on to CharEffectById, so
    // no other code can spawn anything here.
    CharSetEffectSeam([](AvChar *c, const IAgentView::EffectChar *e) {
        Fx().shownCodes.push_back(e->code);
        if (e->code == 9 || e->code == 10)
            CharEffectById(c, e);
    });
    // An effect record with both files, for the alternate art.
    g_avCharEffect.effect = [](uint32_t id) -> const EffectDef * {
        // Static, because the seam hands out pointers that are still read after the lambda has
        // returned. Ids other than 1200 get a record of zeros.
        static const EffectDef both = {1200, 7100, 7101, 0}, other = {0, 0, 0, 0};
        return id == 1200 ? &both : &other;
    };
    const uint32_t effect = 1200;
    const EffectDef *def = g_avCharEffect.effect(effect);
    EXPECT_EQ(CharEffectFile(effect), def->modelFile);
    Fx().isolated = 1;
    EXPECT_EQ(CharEffectFile(effect), def->alternateFile) << "an isolated region takes the alternate";
    Fx().isolated = 0;
    // The count itself is the first id past the table and gives file 0, which spawns nothing.
    EXPECT_EQ(CharEffectFile(kConstEffectCount), 0u);
    // Only the normal file arrives, so the ghost below can appear at once only if the region is
    // read as not isolated.
    Fx().arrived.insert(def->modelFile);

    // Code 10 through the interface: on the ground under the point.
    TheWorld().ground = -30.0f;
    AvPointEffect(MapPoint{250.0f, -40.0f, 0}, effect, 0, 300, 3);
    // There is no tick before this check: the point effect reaches the seam inside the call,
    // unlike the character effect further down, which is given a tick.
    ASSERT_EQ(Fx().shownCodes.size(), 1u);
    const AvGhost *ghost = CharSpawnLastGhostForTest();
    ASSERT_TRUE(ghost);
    EXPECT_EQ(Fx().made.back().file, def->modelFile);
    EXPECT_FLOAT_EQ(ghost->position.x, 250.0f);
    EXPECT_FLOAT_EQ(ghost->position.y, -40.0f);
    // The z comes from the scripted ground of -30 and not from the point, which carries only a
    // place on the map.
    EXPECT_FLOAT_EQ(ghost->position.z, -30.0f);
    EXPECT_EQ(ghost->owner, 0u);

    // Code 9 for an owner; an id past the table is dropped.
    AvChar *c = Make(5, 100.0f, 0.0f);
    AvCharEffect9(5, 0, effect);
    AvTick(0.01f);
    EXPECT_TRUE(CharSpawnLastGhostForTest());
    // Both ids that follow lie outside the table, one of them exactly at its end, so the number of
    // builds must not move.
    const size_t before = Fx().made.size();
    AvCharEffect9(5, 0, kConstEffectCount + 5);
    AvCharEffect9(5, 0, kConstEffectCount);
    AvTick(0.01f);
    EXPECT_EQ(Fx().made.size(), before);
    (void)c;
}

TEST_F(AvCharEffects, ProfessionDeathGhostIsKeptUntilTheDeathSequenceEnds) {
    AvChar *c = Make(5, 100.0f, 0.0f);
    const struct {
        const char *what;
        uint32_t profession, flags;
        uint32_t sequence;
        uint32_t ghost;
    } rows[] = {
        {"profession 7 with flag 2: a ghost", 7, 2, kCharSeqDeath, 1},
        {"profession 1: no death effect, the plain death", 1, 2, kCharSeqDeathPlain, 0},
        {"profession 8 without flag 2: plain", 8, 4, kCharSeqDeathPlain, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        c->copy.primaryProfession = uint8_t(row.profession);
        // The flag and the stored ghost are both cleared, since either one left over from the
        // previous row would change the outcome of the next.
        c->charFlags &= ~kCharFlagDeathGhost;
        CharGhostArrayRemove(5);
        const uint32_t before = Active();
        // The return value is the sequence to play. Where no ghost is made, the asked death
        // sequence is exchanged for the plain one.
        EXPECT_EQ(CharDeathEffects(c, kCharSeqDeath, row.flags), row.sequence);
        EXPECT_EQ(CharGhostArrayFind(5) != nullptr, row.ghost == 1);
        EXPECT_EQ(Active() - before, row.ghost);
        EXPECT_EQ((c->charFlags & kCharFlagDeathGhost) != 0, row.ghost == 1);
    }
    c->copy.primaryProfession = 7;
    // The last row left neither flag nor ghost, so this call makes a new one for the checks below.
    EXPECT_EQ(CharDeathEffects(c, kCharSeqDeath, 2), kCharSeqDeath);
    const AvGhost *ghost = CharGhostArrayFind(5);
    ASSERT_TRUE(ghost);
    EXPECT_EQ(CharDeathEffects(c, kCharSeqDeath, 2), kCharSeqDeath) << "a kept ghost counts as made";
    // The same pointer as before: a second call must not replace the ghost, only confirm the
    // sequence.
    EXPECT_EQ(CharGhostArrayFind(5), ghost);
    c->transformKey = 3;
    // Without clearing the flag the ghost already kept would count as made and hide the effect of
    // the transform. The ghost itself stays in the array, and the flag is set again below.
    c->charFlags &= ~kCharFlagDeathGhost;
    EXPECT_EQ(CharDeathEffects(c, kCharSeqDeath, 2), kCharSeqDeathPlain) << "none while transformed";
    c->transformKey = 0;
    c->charFlags |= kCharFlagDeathGhost;
    // The current action no longer belongs to the death, which is what lets the next tick release
    // the ghost.
    c->currentAction = 2;
    const uint32_t before = Active();
    AvTick(0.01f);
    EXPECT_EQ(CharGhostArrayFind(5), nullptr) << "the death sequence is over: the ghost goes";
    EXPECT_EQ(Active(), before - 1);
}

TEST_F(AvCharEffects, MissileFliesAndTheEffectsHeldUnderItShowWhenItLands) {
    CharSetEffectSeam([](AvChar *, const IAgentView::EffectChar *e) { Fx().shownCodes.push_back(e->code); });
    g_avCharEffect.effect = [](uint32_t id) -> const EffectDef * {
        static const EffectDef arrow = {300, 7200, 0, 0}, other = {0, 0, 0, 0};
        return id == 300 ? &arrow : &other;
    };
    AvChar *c = Make(5, 100.0f, 0.0f);
    AvTick(0.01f);
    c->stance = 4;
    IAgentView::ActionChar shot{};
    // The words as a missile action carries them: 9 is matched by the hit below, then the flight
    // time, the effect 300 whose file flies, and the target x and y. Floats travel as their bit
    // patterns.
    const uint32_t words[6] = {9, AvBitsOfFloat(0.5f), 300, AvBitsOfFloat(600.0f), AvBitsOfFloat(0.0f), 0};
    std::copy(words, words + 6, shot.words);
    // Read before the launch, so the waiting loops below measure from the start of the flight.
    const double launched = AvClockGet();
    TheWorld().ground = -5.0f;
    CharLaunchMissile(c, &shot);
    ASSERT_EQ(Fx().launched.size(), 1u);
    const auto &flight = Fx().launched[0];
    EXPECT_EQ(flight.file, 7200u);
    EXPECT_FLOAT_EQ(flight.from.x, c->position.x) << "no hand link: from the avatar";
    EXPECT_FLOAT_EQ(flight.from.z, -6.0f) << "one above the ground";
    EXPECT_FLOAT_EQ(flight.to.x, 600.0f);
    // Height is negative z: -5 - 24 = -29 at the target, and -5 - 1 = -6 at the start.
    EXPECT_FLOAT_EQ(flight.to.z, -29.0f) << "24 above the ground at the target";
    EXPECT_FLOAT_EQ(flight.time, 0.5f);
    // The hit the server reports for the missile waits for its landing.
    const uint32_t hit[2] = {9, 0};
    // Its first word, 9, is the one that the missile was launched with; this ties the hit to the
    // flight.
    CharQueueAction(c, 12, hit, 2);
    // While these two name agent 5 and code 12, an effect queued for the agent belongs to that
    // hit. They are cleared afterwards so that nothing later is taken as part of it.
    g_avChar.lastActionAgent = 5;
    g_avChar.lastActionCode = 12;
    const uint32_t value[1] = {1};
    CharQueueEffect(c, 13, value, 1);
    g_avChar.lastActionAgent = 0;
    g_avChar.lastActionCode = 0;
    // Counts code 13 only, because the seam records the codes of other effects in the same list.
    auto shown = [] { return std::count(Fx().shownCodes.begin(), Fx().shownCodes.end(), 13u); };
    // The flight lasts 0.5 seconds. Checking up to 0.45 and again after 0.55 leaves room for the
    // 0.01 tick and float rounding on both sides of the landing.
    while (AvClockGet() < launched + 0.45) {
        AvTick(0.01f);
        ASSERT_EQ(shown(), 0) << "at " << AvClockGet() - launched;
    }
    while (AvClockGet() < launched + 0.55)
        AvTick(0.01f);
    EXPECT_EQ(shown(), 1) << "landed: the held effect showed";
}

TEST_F(AvCharEffects, ControlledCharacterStepsSplashByTheSurface) {
    AvChar *c = Make(5, 100.0f, 0.0f);
    c->velocity = {100.0f, 0.0f, 0.0f};
    // The first four rows have their own splash file per surface. The last three must make
    // nothing: a surface without one, a character not controlled, and one already in water.
    const struct {
        uint32_t surface, controlled, inWater, file;
    } rows[] = {
        {4, 1, 0, 9167}, {44, 1, 0, 51367}, {24, 1, 0, 74041}, {48, 1, 0, 153614},
        {8, 1, 0, 0},    {4, 0, 0, 0},      {4, 1, 1, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "surface " << row.surface << " controlled " << row.controlled
                                        << " in water " << row.inWater);
        avtest::Trail().surface = row.surface;
        // Both bits are cleared before the row's own are set; otherwise the controlled bit of an
        // earlier row would survive into the row that wants it off.
        c->charFlags &= ~(kCharFlagControlled | kCharFlagInWater);
        c->charFlags |= (row.controlled ? uint32_t(kCharFlagControlled) : 0u) | (row.inWater ? uint32_t(kCharFlagInWater) : 0u);
        Fx().arrived.insert(row.file);
        const size_t before = Fx().made.size();
        CharFootstep(c, 0);
        ASSERT_EQ(Fx().made.size(), before + (row.file ? 1 : 0));
        if (row.file) {
            EXPECT_EQ(Fx().made.back().file, row.file);
            // With a velocity of 100 along x the splash lies 0.06 x 100 = 6 units ahead.
            EXPECT_FLOAT_EQ(Fx().made.back().position.x, c->position.x + 6.0f) << "ahead by 0.06 x velocity";
        }
    }
}

TEST_F(AvCharEffects, ControlledCharacterEnteringWaterSplashesAndKeepsARippleLoop) {
    Fx().waterKind = 1;
    Fx().arrived = {43043, 42631};
    AvChar *c = Make(5, 100.0f, 0.0f);
    AvChar *other = Make(6, 400.0f, 0.0f);
    c->charFlags |= kCharFlagControlled;
    // A first dry tick: with the water at 1e6, far below, neither file is built even though both
    // have arrived.
    AvTick(0.01f);
    EXPECT_EQ(Made(43043) + Made(42631), 0u);
    // Smaller z is higher, so the surface now lies above characters standing near 0 and both are
    // in the water.
    Fx().referenceHeight = -10.0f;
    AvTick(0.01f);
    EXPECT_TRUE(c->charFlags & kCharFlagInWater);
    EXPECT_TRUE(other->charFlags & kCharFlagInWater);
    EXPECT_EQ(Made(43043), 1u) << "the splash, for the controlled character only";
    EXPECT_EQ(Made(42631), 1u) << "and its ripple loop";
    const AvGhost *loop = AvGhostFindByAgent(5);
    ASSERT_TRUE(loop);
    EXPECT_TRUE(loop->flags & kAvGhostFollow);
    EXPECT_EQ(AvGhostFindByAgent(6), nullptr);
    // Still in the water. The loop starts on the change from dry to wet, so another tick must not
    // build a second one.
    AvTick(0.01f);
    EXPECT_EQ(Made(42631), 1u) << "once, on entering";
    Fx().referenceHeight = 1e6f;
    AvTick(0.01f);
    EXPECT_EQ(AvGhostFindByAgent(5), nullptr) << "leaving the water ends the loop";
    // A loop still waiting for its file goes when the character leaves.
    Fx().arrived = {43043};
    // Only the splash file is in the cache this time, so of the two spawns on entering just the
    // ripple loop is left waiting.
    Fx().referenceHeight = -10.0f;
    AvTick(0.01f);
    EXPECT_EQ(CharSpawnPendingCount(c), 1u);
    Fx().referenceHeight = 1e6f;
    AvTick(0.01f);
    // Had the loop stayed queued, it would start beside a dry character once its file arrived.
    EXPECT_EQ(CharSpawnPendingCount(c), 0u);
}

TEST_F(AvCharEffects, EmoteActionsSpawnTheirEntryOfTheEmoteList) {
    AvChar *c = Make(5, 100.0f, 0.0f);
    AvTick(0.01f);
    // The last argument picks the file and may be negative: 0xFFFFFFFF is -1 and 0xFFFFFFFC is -4.
    // File 0 marks values that must spawn nothing, such as 0 with codes 6 and 8.
    const struct {
        uint32_t code, a, b, file;
    } rows[] = {
        {6, 0, 1, 352171},           {6, 0, 2, 352174},          {6, 0, 0xFFFFFFFFu, 352171}, {6, 0, 0, 0},
        {7, 10, 9, 151825},          {7, 10, 0, 143808},         {7, 10, 100, 345363},
        {8, 10, 0, 0},               {8, 10, 5, 344804},         {8, 10, 99, 344825},
        {8, 10, 0xFFFFFFFCu, 344776},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "code " << row.code << " value " << int32_t(row.b));
        Fx().arrived.insert(row.file);
        const size_t before = Fx().made.size();
        const uint32_t args[2] = {row.a, row.b};
        CharQueueAction(c, row.code, args, 2);
        // The action is only queued by the call above; the tick runs it, and the spawn happens
        // then.
        AvTick(0.01f);
        ASSERT_EQ(Fx().made.size(), before + (row.file ? 1 : 0));
        if (row.file) {
            EXPECT_EQ(Fx().made.back().file, row.file);
        }
    }
}

TEST_F(AvCharEffects, WeaponStreakNeedsADrawnAvatarAndALengthTheStreaksTake) {
    const StreakDef *def = ConstGetStreak(1);
    // Written as a negated comparison so that a width that is not a number also skips the test.
    if (def->length == 0 || !(def->width > 0.0f)) {
        GTEST_SKIP() << "style 1 makes no streak in this table";
    }
    AvChar *c = Make(5, 100.0f, 0.0f);
    // The two link points lie 40 apart in height, which gives the streak a blade to follow
    // although the avatar carries no weapon.
    avtest::Trail().LinksOf(c->model) = {Vec3{100.0f, 0.0f, -50.0f}, Vec3{100.0f, 0.0f, -90.0f}};
    const struct {
        const char *what;
        uint32_t drawn, style;
        float duration;
        uint32_t streaks;
    } rows[] = {
        {"a drawn avatar without weapon streaks its own model", 1, 1, 0.3f, 1},
        {"not positioned yet: none", 0, 1, 0.3f, 0},
        {"no time: none", 1, 1, 0.0f, 0},
        {"a minute or more (server timing): none", 1, 1, 75.0f, 0},
        {"a style past the table: none", 1, 12, 0.3f, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // Set or cleared for each row, because the second row takes the flag away and the later
        // rows need it back to fail for their own reason only.
        c->flags = row.drawn ? (c->flags | kAvFlagDrawn) : (c->flags & ~uint32_t(kAvFlagDrawn));
        const uint32_t before = AvStreakCountForTest();
        CharDrawStreak(c, row.style, row.duration);
        // A difference of counts, as the streak made by the first row may still be alive in the
        // later ones.
        EXPECT_EQ(AvStreakCountForTest() - before, row.streaks);
    }
}

}  // namespace
