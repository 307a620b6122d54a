// Shadows: which avatars hold silhouette targets against the model of
// av_shadow_model.py over random layouts at every level, with no target held
// by two shadows at any frame of the cross-fades; the level changes; the
// strength by distance and quality.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Avatar/AvFxInt.h"
#include "Avatar/AvModelFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::AvFixture;
using avtest::AvModelFixture;

// The captureless query lambdas of SetUp read these two when they are called, so a test can change
// a value in mid-run without installing the queries again.
uint32_t g_shadowCapable = 1;
uint32_t g_shadowQuality = 3;

class AvShadows : public AvModelFixture {
protected:
    void SetUp() override {
        OpenModels();
        // A fatal failure inside OpenModels returns only from OpenModels, so it has to be asked
        // for here, or the rest of the setup would run without models.
        if (HasFatalFailure())
            return;
        g_shadowCapable = 1;
        g_avFx.shadowCapable = []() -> uint32_t { return g_shadowCapable; };
        AvFixture::SetUp();
        g_shadowQuality = 3;
        g_avFx.shadowQuality = []() -> uint32_t { return g_shadowQuality; };
        // The tests that do not call Reenter themselves start from a map built at level 3.
        Reenter(3);
    }
    // Shadows close before the models they were created on, and both before the module is torn
    // down. An entry may already be empty here, as after the level test closes shadows[12].
    void TearDown() override {
        for (HShadow &s : shadows)
            HandleCloseClear(&s);
        for (HModel &m : models)
            HandleCloseClear(&m);
        AvFixture::TearDown();
        AvFxQueriesReset();
        CloseModels();
    }
    // The shadows of the map built again at the level.
    static void Reenter(uint32_t level) {
        AvShadowMapLeave();
        AvShadowSetLevel(level);
        AvShadowMapEnter();
    }
    // A shadow under a model at p; giants are too wide for a silhouette.
    HShadow Add(const Vec3 &p, bool giant, uint32_t player = 0) {
        HModel m = ModelCreate(ProgramPath(std::string(VdWorldgenDir()) + "/models/sounding.mdl").c_str(), p, 0,
                               nullptr);
        EXPECT_TRUE(m);
        if (giant)
            ModelSetScale(m, 40.0f);  // radius 4 x 40: 160
        // The three vectors run in parallel: index i is the same avatar in each, and RunFades and
        // the expected lists depend on that. A negative player test or a skipped push in one of
        // them would shift every later index.
        models.push_back(m);
        positions.push_back(p);
        shadows.push_back(AvShadowCreate(m, p, player));
        return shadows.back();
    }
    static AvShadowView View(HShadow s) {
        AvShadowView v{};
        AvShadowGetState(s, &v);
        return v;
    }
    // The indices of the shadows holding targets; fails when a target is
    // held twice.
    std::vector<uint32_t> Holders() const {
        std::vector<uint32_t> ids;
        std::set<int32_t> held;
        for (uint32_t i = 0; i < shadows.size(); ++i) {
            if (!shadows[i])
                continue;
            const AvShadowView v = View(shadows[i]);
            if (v.texture < 0)
                continue;
            // insert().second is false when the target number is already in the set, which means
            // that an earlier shadow in this same pass holds it.
            EXPECT_TRUE(held.insert(v.texture).second) << "target " << v.texture << " on two shadows";
            ids.push_back(i);
        }
        return ids;
    }
    // Frames of 50 ms (every shadow stepped out of sight, so nothing is
    // drawn) until the row changes are complete.
    void RunFades() {
        // Twelve frames of 0.05 s give a fade at most 0.6 s. The bound makes a fade that never
        // ends fail at the check below instead of hanging the test.
        for (int frame = 0; frame < 12 && AvShadowPendingCount(); ++frame) {
            for (uint32_t i = 0; i < shadows.size(); ++i)
                AvShadowUpdate(shadows[i], models[i], positions[i], 0, 0.05f, 1.0f, 5000.0f);
            AvShadowTick(0.05f);
            // The returned list is dropped on purpose: the call is made for its check that no
            // target is held twice, here in the middle of a cross-fade.
            Holders();
        }
        EXPECT_EQ(AvShadowPendingCount(), 0u) << "the cross-fade completes";
    }

    std::vector<HModel> models;
    std::vector<HShadow> shadows;
    std::vector<Vec3> positions;
};

// The script prints one record per line: C opens a case, n lines of A place its avatars, and each
// R gives a centre and the sorted indices that should hold targets. The shadows are built as soon
// as the last A line is read.
TEST_F(AvShadows, SilhouettesGoToTheNearestAsTheModelSaysAndNeverShowTwice) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Avatar/av_shadow_model.py") + " 5 40");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    uint32_t cases = 0, rounds = 0, fullRows = 0;
    struct Avatar {
        Vec3 p;
        uint32_t giant;
    };
    std::vector<Avatar> avatars;
    uint32_t player = 0, level = 0, capable = 0, n = 0;
    auto build = [&] {
        g_shadowCapable = capable;
        Reenter(level);
        for (uint32_t i = 0; i < n; ++i) {
            // The player's place is filled with empty entries, so the other avatars keep the
            // script's indices. With n = 4 and player = 1 the vectors hold 0, empty, 2, 3; the
            // player is then appended at 4, moved to 1, and the tail popped.
            if (i != player)
                Add(avatars[i].p, avatars[i].giant != 0);
            else
                shadows.push_back(HShadow{}), models.push_back(HModel{}), positions.push_back(Vec3{});
        }
        EXPECT_TRUE(Holders().empty()) << "no target before the first assignment";
        // The player's shadow comes last and assigns at once around itself.
        HShadow created = Add(avatars[player].p, false, 1);
        shadows[player] = created;
        models[player] = models.back();
        positions[player] = positions.back();
        // Only the spare copy of the entry goes; the handles stay open in the player's slot, where
        // the next C line or TearDown closes them.
        shadows.pop_back();
        models.pop_back();
        positions.pop_back();
    };
    uint32_t round = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        // The last case has no C line after it, so its handles are left to TearDown.
        if (tag == "C") {
            for (HShadow &s : shadows)
                HandleCloseClear(&s);
            for (HModel &m : models)
                HandleCloseClear(&m);
            shadows.clear();
            models.clear();
            positions.clear();
            avatars.clear();
            in >> level >> capable >> n >> player;
            ++cases;
            round = 0;
        } else if (tag == "A") {
            Avatar a{};
            in >> a.p.x >> a.p.y >> a.p.z >> a.giant;
            avatars.push_back(a);
            if (avatars.size() == n)
                build();
        } else if (tag == "R") {
            Vec3 at{};
            uint32_t k = 0;
            in >> at.x >> at.y >> at.z >> k;
            std::vector<uint32_t> want(k);
            for (uint32_t &id : want)
                in >> id;
            // One check covers the centre, the count and all the ids, because a stream that has
            // failed stays failed.
            ASSERT_FALSE(in.fail()) << line;
            // The first round of a case checks the assignment made when the player's shadow was
            // created, so its centre goes unused. Later rounds assign around theirs and wait for
            // the fades.
            if (round++ > 0) {
                AvShadowAssignAround(at);
                RunFades();
            }
            EXPECT_EQ(Holders(), want) << "case " << cases << " level " << level << " round " << round;
            ++rounds;
            // Counts the rounds in which all the level's targets are taken: 1 at level 2, 9 at
            // level 3, 32 above. At level 3, k = 9 adds one and k = 8 adds nothing.
            fullRows += level >= 2 && capable && k > 0 && k == (level == 2 ? 1u : level == 3 ? 9u : 32u);
        }
    }
    EXPECT_EQ(cases, 40u);
    EXPECT_EQ(rounds, 160u);
    EXPECT_GT(fullRows, 30u) << "layouts with more avatars than targets";
}

// Indices follow the order of the Add calls: 0 to 10 stand at x = 100 to 1100, 11 is the giant, 12
// the player and 13 the newcomer added later.
TEST_F(AvShadows, TwelveAtLevelThreeGiantsAndNewcomersAndTheLevelChanges) {
    // Eleven in a line away from the player at the origin, and a giant beside it.
    for (uint32_t i = 1; i <= 11; ++i)
        Add(Vec3{100.0f * static_cast<float>(i), 0, 0}, false);
    const HShadow giant = Add(Vec3{10, 0, 0}, true);
    Add(Vec3{0, 0, 0}, false, 1);
    std::vector<uint32_t> nine = {0, 1, 2, 3, 4, 5, 6, 7, 12};  // the player and the eight nearest
    EXPECT_EQ(Holders(), nine);
    EXPECT_EQ(View(giant).listed, 0u) << "never counted";
    EXPECT_EQ(View(giant).texture, -1);

    // A newcomer nearer than all takes no target until the next assignment.
    const HShadow near = Add(Vec3{50, 0, 0}, false);
    EXPECT_EQ(View(near).texture, -1);
    AvShadowAssignAround(Vec3{0, 0, 0});
    EXPECT_EQ(View(near).texture, -1) << "it waits for the fade";
    RunFades();
    EXPECT_GE(View(near).texture, 0);
    // Index 7 stands at x = 800. The newcomer at 50 pushes it to tenth place, one more than level
    // 3 has targets for.
    EXPECT_EQ(View(shadows[7]).texture, -1) << "the farthest of the nine gave its target up";

    // The same level again changes nothing; level 1 takes every silhouette.
    const std::vector<uint32_t> before = Holders();
    AvShadowSetLevel(3);
    EXPECT_EQ(Holders(), before);
    AvShadowSetLevel(1);
    EXPECT_TRUE(Holders().empty());
    AvShadowAssignAround(Vec3{0, 0, 0});
    RunFades();
    EXPECT_TRUE(Holders().empty()) << "no rows at level 1";
    AvShadowSetLevel(4);
    AvShadowAssignAround(Vec3{0, 0, 0});
    RunFades();
    // Fourteen shadows less the giant leave 13, well under the 32 targets of level 4, so distance
    // shuts none out.
    EXPECT_EQ(Holders().size(), 13u) << "all but the giant at level 4";

    // A closed shadow gives its target back to the next in line.
    g_shadowCapable = 1;
    AvShadowSetLevel(2);
    AvShadowAssignAround(Vec3{0, 0, 0});
    RunFades();
    // Level 2 has a single target, and the player at distance 0 is the nearest to the centre.
    EXPECT_EQ(Holders(), std::vector<uint32_t>{12});
    // The entry is emptied but not erased, so the newcomer keeps index 13. The giant at 10 units
    // is nearer but still gets nothing.
    HandleCloseClear(&shadows[12]);
    AvShadowAssignAround(Vec3{0, 0, 0});
    RunFades();
    EXPECT_EQ(Holders(), std::vector<uint32_t>{13}) << "the newcomer at 50 units";
}

TEST_F(AvShadows, WithoutTheDeviceCapabilityEveryShadowIsABlob) {
    g_shadowCapable = 0;
    // Level 4 would have targets enough for all five shadows, so the missing capability alone
    // explains the empty result.
    Reenter(4);
    for (uint32_t i = 0; i < 5; ++i)
        Add(Vec3{100.0f * static_cast<float>(i), 0, 0}, false, i == 0);
    AvShadowAssignAround(Vec3{0, 0, 0});
    RunFades();
    EXPECT_TRUE(Holders().empty());
}

TEST_F(AvShadows, StrengthFallsWithDistanceToTheQualitysRangeAndFollowsTheFade) {
    const HShadow s = Add(Vec3{0, 0, 0}, false);  // a blob until assigned: nothing is drawn
    const struct {
        uint32_t quality;
        float distance;
        float strength;
    } rows[] = {
        {4, 1250.0f, (2500.0f - 1250.0f) / 1500.0f}, {3, 1250.0f, 0.5f}, {4, 900.0f, 1.0f},
        {2, 1000.0f, 1.0f},                          {0, 1499.0f, 0.002f}, {4, 2499.0f, 1.0f / 1500.0f},
    };
    for (const auto &row : rows) {
        g_shadowQuality = row.quality;
        EXPECT_EQ(AvShadowUpdate(s, models[0], Vec3{0, 0, 0}, 0, 0.01f, 1.0f, row.distance), 0u);
        EXPECT_NEAR(View(s).strength, row.strength, 1e-5f) << row.quality << " " << row.distance;
    }
    g_shadowQuality = 3;
    AvShadowStartFadeOut(s, 2.0f);
    // At 100 units distance takes nothing away, so the fade shows alone: 0.5 s of 2 s leaves 0.75.
    // The next step brings the total to 2.5 s, past the end, and the strength must stop at 0 and
    // not go negative.
    AvShadowUpdate(s, models[0], Vec3{0, 0, 0}, 0, 0.5f, 1.0f, 100.0f);
    EXPECT_NEAR(View(s).strength, 0.75f, 1e-5f) << "a quarter of the fade-out";
    AvShadowUpdate(s, models[0], Vec3{0, 0, 0}, 0, 2.0f, 1.0f, 100.0f);
    EXPECT_EQ(View(s).strength, 0.0f);
    EXPECT_EQ(View(s).fade, 0.0f) << "the fade stops at its end";
}

}  // namespace

namespace {

// The return value tells the caller who advances the model: after 1 the shadow has already done
// it, and a second advance would run the animation too fast; after 0 it is still the caller's to
// do.
TEST_F(AvShadows, ASilhouetteStepAdvancesTheModelAndABlobStepLeavesItToTheCaller) {
    const HShadow blob = Add(Vec3{900, 0, 0}, true);
    const HShadow player = Add(Vec3{0, 0, 0}, false, 1);
    ASSERT_GE(View(player).texture, 0);
    EXPECT_EQ(AvShadowUpdate(player, models[1], Vec3{0, 0, 0}, 0, 0.1f, 1.0f, 100.0f), 1u);
    EXPECT_TRUE(ModelHasUpdated(models[1]));
    EXPECT_EQ(AvShadowUpdate(blob, models[0], Vec3{900, 0, 0}, 0, 0.1f, 1.0f, 100.0f), 0u);
    EXPECT_FALSE(ModelHasUpdated(models[0]));
    AvShadowRestoreTarget();
}

}  // namespace
