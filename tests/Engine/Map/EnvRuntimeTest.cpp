// Environments at run time: the blend against a python model written from
// the description (env_model.py blend) on a random environment, the small
// cases of the description built by hand, the fog and haze commands the
// recording back end sees, the model wind, the fade, the fireworks night and
// the show it runs.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <fstream>
#include <map>

#include "Engine/Gr/GrDdi.h"
#include "Engine/Map/EnvTestUtil.h"
#include "Engine/Map/FwInt.h"
#include "Engine/Mdl/MdlModelFixture.h"

namespace {

// The map is 16384 units square and centred on the origin. Tests that need a target off the map
// use coordinates beyond 8192, such as (9000, 9000) or (20000, 20000).
const MapRect kRect{-8192.0f, -8192.0f, 8192.0f, 8192.0f};
const Vec3 kView{0.0f, 1.0f, 0.0f};

// A test usually goes Alloc, Circle for each region, edits to the records, Init, then one or more
// Update calls. TakeSent reads what the device was sent in between. Edits made before Init are
// what the first frame starts from, so the order matters. The device and the recording back end
// come from the base fixture.
class EnvRuntime : public MdlModelFixture {
protected:
    void SetUp() override {
        MdlModelFixture::SetUp();
        EnvResetClockForTest();
    }
    void TearDown() override {
        // The environments hold references to interned names, so they have to go before the name
        // count below is read. Names that a test acquires and stores in a record are released here
        // too, which is why no test releases them itself.
        for (Environment *env : made)
            EnvDestroy(env);
        made.clear();
        EXPECT_EQ(EnvNameCountForTest(), 0u) << "every name released";
        EnvResetClockForTest();
        MdlModelFixture::TearDown();
    }

    // An environment of hand-made regions (before its initialisation: the
    // caller sets the regions' records, then calls Init).
    Environment *Alloc() {
        // The environment is recorded before the test sees it, so an assertion that leaves the
        // test early still gets it destroyed in TearDown.
        Environment *env = EnvAlloc();
        made.push_back(env);
        return env;
    }
    // The region starts as a copy of the default's record as it stands at the time of the call, so
    // a test sees only the differences it writes itself. A later edit of the default does not
    // reach the region. Radii are passed as plain lengths and stored squared: an outer radius of
    // 500 becomes 250000. Regions are numbered from 0 in the order they are made.
    static EnvRegion *Circle(Environment *env, float x, float y, float inner, float outer, uint32_t flags) {
        EnvRegion *r = EnvNewRegion(env);
        r->params = env->defaultRegion.params;
        r->params.centre[0] = x;
        r->params.centre[1] = y;
        r->params.innerSq = inner * inner;
        r->params.outerSq = outer * outer;
        r->params.flags = flags;
        return r;
    }
    static void Init(Environment *env) { EnvInit(env, kRect, nullptr); }
    // The target lies at height 0 and the view looks along +y. Both stay fixed, so successive
    // calls differ in position and elapsed time alone.
    static void Update(Environment *env, float x, float y, float elapsed = 0.1f) {
        EnvUpdate(env, elapsed, Vec3{x, y, 0.0f}, kView);
    }

    // Fog and haze records the device sent since the last call.
    struct Sent {
        std::vector<DdiCmdFog> fog;
        std::vector<DdiCmdHaze> haze;
    };
    // Commands wait in the device until it is flushed, so the flush has to come before the scan;
    // otherwise they would turn up in a later call. Clearing the recorder at the end makes each
    // result cover just the time since the previous call. The order within fog and within haze is
    // kept, but not the order between the two.
    Sent TakeSent() {
        GrDeviceFlush(device);
        Sent s;
        for (const GrSeen &seen : backEnd.seen) {
            if (seen.code == DDI_CMD_FOG)
                s.fog.push_back(seen.As<DdiCmdFog>());
            if (seen.code == DDI_CMD_HAZE)
                s.haze.push_back(seen.As<DdiCmdHaze>());
        }
        backEnd.Clear();
        return s;
    }

    // Turns a weight list into a map so that two lists compare without regard to order. Index -1
    // is the default environment and 0 upwards are the regions. Entries with the same index are
    // added together, so a repeated index shows as one entry with the summed weight.
    static std::map<int32_t, float> List(const CArray<EnvWeight> &list) {
        std::map<int32_t, float> m;
        for (const EnvWeight &w : list)
            m[w.index] += w.weight;
        return m;
    }

    // What TearDown destroys. A test that destroys one of these itself must take it out of the
    // vector first, or it would be destroyed twice.
    std::vector<Environment *> made;
};

}  // namespace

TEST_F(EnvRuntime, BlendAgreesWithThePythonModelOnRandomRegions) {
    envtest::ModelCases model("blend");
    ASSERT_EQ(model.status, 0) << model.output;
    const envtest::Bytes data = model.Read("blend.bin");
    const std::u16string names = model.Names("blend.names");
    Environment *env = EnvImport(uint32_t(data.size()), data.data(), names.c_str());
    ASSERT_TRUE(env);
    // Stored after the null check, so TearDown is not handed a null environment.
    made.push_back(env);
    EnvInit(env, kRect, nullptr);
    std::ifstream in(model.File("blend.expect"));
    uint32_t points = 0, blended = 0, failures = 0;
    Vec3 target{};
    // Each line starts with a letter for its kind. An X line moves the target and updates the
    // environment, and the B, L and W lines after it are checked against that state, so the order
    // of lines in the file matters. Eight blend mismatches end the loop, which keeps a broad
    // failure readable.
    for (std::string line; std::getline(in, line) && failures < 8;) {
        std::vector<std::string> f = envtest::Split(line);
        const std::string kind = f[0];
        // With the letter removed, f[0] is the first value of the line for every kind.
        f.erase(f.begin());
        if (kind == "X") {
            target = Vec3{std::stof(f[0]), std::stof(f[1]), 0.0f};
            EnvUpdate(env, 0.1f, target, kView);
            ++points;
        } else if (kind == "B") {
            const std::string bad = envtest::Compare(env->current, f, 2e-6);
            if (!bad.empty()) {
                ADD_FAILURE() << "at " << target.x << "," << target.y << ":" << bad;
                ++failures;
            }
        } else if (kind == "L") {
            // The model's whole list; the sky and the cloud layer keep its
            // two heaviest entries, rescaled to sum to 1, once they update.
            const CArray<EnvWeight> &list = f[0] == "cloud" ? env->cloud.weights : env->sky.weights;
            // The fields are the list's name, the number of entries and then index and weight in
            // pairs. For "cloud 3 -1 0.5 0 0.3 1 0.2" the pairs become (0.5, -1), (0.3, 0) and
            // (0.2, 1). The two heaviest stay, their sum is 0.8, and the wanted weights are 0.625
            // for the default and 0.375 for region 0.
            std::vector<std::pair<float, int32_t>> all;
            for (uint32_t i = 0; i < std::stoul(f[1]); ++i)
                all.emplace_back(std::stof(f[3 + 2 * i]), std::stoi(f[2 + 2 * i]));
            // The sort is stable so that equal weights keep the model's order. That order decides
            // which of several equal entries survives the cut to two.
            std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            all.resize(std::min<size_t>(all.size(), 2));
            // With a single entry the sum is its own weight, so it is wanted at exactly 1.
            const float sum = all.size() == 2 ? all[0].first + all[1].first : all[0].first;
            std::map<int32_t, float> want;
            for (const auto &[weight, index] : all)
                want[index] = weight / sum;
            const std::map<int32_t, float> got = List(list);
            ASSERT_EQ(got.size(), want.size()) << f[0] << " list at " << target.x << "," << target.y;
            for (const auto &[index, weight] : want) {
                ASSERT_TRUE(got.count(index)) << f[0] << " entry " << index << " at " << target.x << "," << target.y;
                EXPECT_NEAR(got.at(index), weight, 1e-6) << f[0] << " entry " << index;
            }
            // Counts lists with more than one entry, not points, so one point can add two: one for
            // the sky and one for the clouds.
            blended += std::stoul(f[1]) > 1;
        } else if (kind == "W") {
            // The tolerance grows with the wind speed, because the error of the components does.
            // At speed 200 it is 0.02, and below speed 1 it stays at 1e-4.
            const float speed = env->current.wind.speed;
            const Vec3 w{std::stof(f[0]), std::stof(f[1]), std::stof(f[2])};
            EXPECT_NEAR(env->modelWind.x, w.x, 1e-4 * std::max(1.0f, speed));
            EXPECT_NEAR(env->modelWind.y, w.y, 1e-4 * std::max(1.0f, speed));
            EXPECT_NEAR(env->modelWind.z, w.z, 1e-4 * std::max(1.0f, speed));
        }
    }
    // Without these two checks an empty or shortened file of expectations would pass, since the
    // loop would compare little or nothing. They also fail when the loop stopped early.
    EXPECT_EQ(points, 300u);
    EXPECT_GT(blended, 20u) << "regions took part in the blend";
}

TEST_F(EnvRuntime, OutsideEveryRegionTheDefaultComesThroughExactly) {
    Environment *env = Alloc();
    EnvRegion *r = Circle(env, 4000, 4000, 100, 500, kEnvGroupFog | kEnvGroupSky | kEnvGroupCloud);
    r->params.fog.start = 1.0f;
    Init(env);
    // The points are the map's middle, one unit beyond the outer radius (distance 501 against
    // 500), the edge of the map, and a place off the map. The comparison is exact, so a default
    // that went through a weighted sum and picked up rounding would fail.
    for (const Vec2 p : {Vec2{0, 0}, Vec2{4000, 4501}, Vec2{-8192, 8191}, Vec2{9000, 9000}}) {
        Update(env, p.x, p.y);
        EXPECT_EQ(envtest::Flatten(env->current), envtest::Flatten(env->defaultRegion.params)) << p.x << "," << p.y;
        EXPECT_EQ(List(env->cloud.weights), (std::map<int32_t, float>{{-1, 1.0f}}));
        EXPECT_EQ(List(env->sky.weights), (std::map<int32_t, float>{{-1, 1.0f}}));
    }
    // A target off the map finds no cell, not the last query's.
    Update(env, 4000, 4000);
    // At the centre the region has weight 1, so its marker value 1 arrives unmixed. This sets up
    // the next step, where a stale cell would still give 1.
    EXPECT_EQ(env->current.fog.start, 1.0f);
    Update(env, 20000, 20000);
    EXPECT_EQ(env->current.fog.start, env->defaultRegion.params.fog.start);
}

TEST_F(EnvRuntime, TwoRegionsAtThreeQuartersShareHalfEachAndTheFirstFoundDominates) {
    Environment *env = Alloc();
    // Weight (4 - 1) / 4 at distance 1 from both centres.
    EnvRegion *a = Circle(env, 100, 101, 0, 2, kEnvGroupFog | kEnvGroupCloud | kEnvGroupSky);
    EnvRegion *b = Circle(env, 100, 99, 0, 2, kEnvGroupFog | kEnvGroupCloud | kEnvGroupSky);
    a->params.fog.start = 1000.0f;
    b->params.fog.start = 3000.0f;
    a->params.fog.colour[0] = 10;
    b->params.fog.colour[0] = 20;
    a->params.cloud.height = 111.0f;
    b->params.cloud.height = 222.0f;
    Init(env);
    Update(env, 100, 100);
    // The weights 0.75 and 0.75 add up to 1.5, which leaves nothing for the default, and are
    // scaled to 0.5 each: 0.5 x 1000 + 0.5 x 3000 = 2000. The colour byte goes the same way, (10 +
    // 20) / 2 = 15.
    EXPECT_EQ(env->current.fog.start, 2000.0f) << "half of each and none of the default";
    EXPECT_EQ(env->current.fog.colour[0], 15);
    EXPECT_EQ(env->current.fog.end, env->defaultRegion.params.fog.end) << "both blend the default's end";
    // The cloud height is not averaged, which would give 166.5. It is taken whole from the region
    // with the greatest weight, and with equal weights the earlier one wins.
    EXPECT_EQ(env->current.cloud.height, 111.0f) << "a tie keeps the region found first";
    EXPECT_EQ(List(env->cloud.weights), (std::map<int32_t, float>{{0, 0.5f}, {1, 0.5f}}));
}

TEST_F(EnvRuntime, FogOnlyRegionBlendsItsFogAtItsWeightAgainstTheDefault) {
    Environment *env = Alloc();
    // d^2 = 6^2 = 36 between inner^2 = 0 and outer^2 = 60: (60 - 36) / 60 = 0.4.
    EnvRegion *r = Circle(env, 0, 0, 0, std::sqrt(60.0f), kEnvGroupFog);
    r->params.fog.start = 10000.0f;
    r->params.post.baseBloom = 0.9f;  // not selected: never blended
    Init(env);
    Update(env, 6, 0);
    const EnvParams &d = env->defaultRegion.params;
    // With the default start of 5000 this is 4000 + 3000 = 7000. The tolerance is there because
    // the square of sqrt(60) need not be exactly 60.
    EXPECT_NEAR(env->current.fog.start, 0.4f * 10000.0f + 0.6f * d.fog.start, 1e-2);
    EXPECT_EQ(env->current.post.baseBloom, d.post.baseBloom);
    // The region does not select the cloud or sky group, so its 0.4 goes to the default in those
    // lists and no entry for region 0 appears.
    EXPECT_EQ(List(env->cloud.weights).size(), 1u);
    EXPECT_NEAR(List(env->cloud.weights)[-1], 1.0f, 1e-6) << "0.4 and the default's 0.6 in one entry";
    EXPECT_NEAR(List(env->sky.weights)[-1], 1.0f, 1e-6);
}

// EnvRegionWeight works from the region's record alone, so Init is not called. Circles fall off
// linearly in the squared distance between the two squared radii. A region with an outline ignores
// the outer radius: its weight is the squared distance to the nearest edge over the squared inner
// radius, at most 1. At (5, 3) the nearest edge is 3 away, giving 9 / 400.
TEST_F(EnvRuntime, RegionWeightsOfCirclesAndPolygons) {
    Environment *env = Alloc();
    EnvRegion *circle = Circle(env, 0, 0, 3, 5, 0);
    EnvRegion *rim = Circle(env, 0, 0, 5, 5, 0);  // equal radii: no band
    EnvRegion *square = Circle(env, 0, 0, 0, 0, 0);
    for (const Vec2 v : {Vec2{0, 0}, Vec2{100, 0}, Vec2{100, 100}, Vec2{0, 100}})
        ArrayPush(&square->outline, v);
    EnvRegion *soft = Circle(env, 0, 0, 20, 0, 0);  // polygon with inner radius 20
    ArrayAssign(&soft->outline, &square->outline);
    const struct {
        const EnvRegion *region;
        Vec2 p;
        uint32_t applies;
        float weight;
    } cases[] = {
        {circle, {1, 1}, 1, 1.0f},       // inside the inner radius
        {circle, {4, 0}, 1, 9.0f / 16},  // (25 - 16) / (25 - 9)
        {circle, {5, 0}, 1, 0.0f},       // on the outer rim: applies with 0
        {circle, {3, 4}, 1, 0.0f},
        {circle, {5.01f, 0}, 0, 0.0f},
        {rim, {5, 0}, 1, 0.0f},          // 0, not 0 / 0
        {rim, {0, 4.9f}, 1, 1.0f},
        {square, {50, 50}, 1, 1.0f},     // inner radius 0: full strength
        {square, {150, 50}, 0, 0.0f},
        {soft, {50, 50}, 1, 1.0f},       // 50^2 from every edge > 20^2
        {soft, {10, 50}, 1, 100.0f / 400},
        {soft, {5, 3}, 1, 9.0f / 400},
    };
    for (const auto &c : cases) {
        // Starts at a value that is neither 0 nor 1, so a call that fails to write its result is
        // caught.
        uint32_t applies = 7;
        const float w = EnvRegionWeight(c.region, c.p.x, c.p.y, &applies);
        EXPECT_EQ(applies, c.applies) << c.region->index << " at " << c.p.x << "," << c.p.y;
        EXPECT_FLOAT_EQ(w, c.weight) << c.region->index << " at " << c.p.x << "," << c.p.y;
    }
    ArrayTruncate(&square->outline, 0);
    ArrayTruncate(&soft->outline, 0);
}

TEST_F(EnvRuntime, RegionWithEqualRadiiLeavesFogLightsAndWindFiniteAtItsRim) {
    Environment *env = Alloc();
    EnvRegion *r = Circle(env, 0, 0, 300, 300, kEnvGroupFog | kEnvGroupLight | kEnvGroupWind);
    // The target is 300 from the centre and both radii are 300, so the region applies with weight
    // 0. If the band's zero width were divided by, the NaN would spread to every blended value;
    // the comparisons below would catch it, as NaN equals nothing. The marker value 1 shows that
    // none of the region's fog leaks in.
    r->params.fog.end = 1.0f;
    r->params.wind = EnvWindParams{1.0f, 0.2f, 0.5f, 200.0f};
    Init(env);
    Update(env, 300, 0);
    EXPECT_EQ(env->current.fog.end, env->defaultRegion.params.fog.end) << "weight 0 at the rim";
    EXPECT_EQ(env->current.light.sunIntensity, env->defaultRegion.params.light.sunIntensity);
    EXPECT_TRUE(std::isfinite(env->modelWind.x) && std::isfinite(env->modelWind.y) &&
                std::isfinite(env->modelWind.z));
}

TEST_F(EnvRuntime, FogAndHazeAreSentOnlyWhenTheyChange) {
    Environment *env = Alloc();
    // The two regions lie apart so that one moves the fog colour and the other the haze. This
    // separates the two change checks: each command has to be sent for its own values and not
    // because the other changed.
    EnvRegion *fogOnly = Circle(env, 2000, 0, 400, 500, kEnvGroupFog);
    fogOnly->params.fog.colour[2] = 7;
    EnvRegion *hazy = Circle(env, -2000, 0, 400, 500, kEnvGroupFog);
    hazy->params.fog.hazeNear = 50.0f;
    Init(env);
    Sent s = TakeSent();
    ASSERT_EQ(s.fog.size(), 1u) << "the default's fog at initialisation";
    // The third colour byte lands in the red position and the alpha byte is set to FF. The 7 set
    // above therefore shows up later as 0xFF078080.
    EXPECT_EQ(s.fog[0].color, 0xFF60'8080u);  // bytes (128, 128, 96): red 96
    EXPECT_EQ(s.fog[0].start, 5000.0f);
    EXPECT_EQ(s.fog[0].end, 15000.0f);
    ASSERT_EQ(s.haze.size(), 1u);
    EXPECT_EQ(s.haze[0].hazeNear, 1000.0f) << "haze is sent negated";
    for (int i = 0; i < 3; ++i)
        Update(env, 0, 0);
    s = TakeSent();
    EXPECT_TRUE(s.fog.empty() && s.haze.empty()) << "nothing changed";

    Update(env, 2000, 0);  // fog colour changes, haze does not
    s = TakeSent();
    ASSERT_EQ(s.fog.size(), 1u);
    EXPECT_EQ(s.fog[0].color, 0xFF07'8080u);
    EXPECT_TRUE(s.haze.empty());
    Update(env, 2000, 0);
    EXPECT_TRUE(TakeSent().fog.empty());

    Update(env, -2000, 0);  // colour back to the default's and haze changes
    s = TakeSent();
    // The colour goes from 7 back to 96, so fog is sent here as well although this region's own
    // fog record has no new colour.
    EXPECT_EQ(s.fog.size(), 1u);
    ASSERT_EQ(s.haze.size(), 1u);
    EXPECT_EQ(s.haze[0].hazeNear, -50.0f);
    EXPECT_EQ(s.haze[0].hazeFar, 1000.0f);

    // The high-detail scale: sent once, on the end distance only.
    Update(env, 0, 0);
    // Moving back to the default sends commands of its own. They are dropped here so that the next
    // record can be due to the scale alone.
    TakeSent();
    EnvSetFogScale(1.55f);
    Update(env, 0, 0);
    s = TakeSent();
    ASSERT_EQ(s.fog.size(), 1u);
    EXPECT_EQ(s.fog[0].start, 5000.0f);
    EXPECT_FLOAT_EQ(s.fog[0].end, 15000.0f * 1.55f);
    // The fog distance is not simply the scaled end. At scale 1.55 the factor is 2.05, giving
    // 30750, while the end sent is 23250. At the lowest scale, tested below, the factor is the
    // scale itself and the distance is 1500.
    EXPECT_FLOAT_EQ(EnvGetFogDistance(env), 15000.0f * 2.05f);
    Update(env, 0, 0);
    EXPECT_TRUE(TakeSent().fog.empty());
    EnvSetFogScale(0.01f);
    EXPECT_EQ(EnvGetFogScale(), 0.1f) << "never below 0.1";
    Update(env, 0, 0);
    EXPECT_FLOAT_EQ(EnvGetFogDistance(env), 15000.0f * 0.1f);
}

TEST_F(EnvRuntime, DestroySendsNoFogAndNoHaze) {
    // This environment is made directly and not through Alloc, so TearDown does not know it and
    // the test destroys it itself. The commands from its creation are dropped first, which leaves
    // the ones sent by the destruction.
    Environment *env = EnvCreate(kRect);
    TakeSent();
    EnvDestroy(env);
    const Sent s = TakeSent();
    // One zeroed record of each kind replaces the last settings, so the device does not keep the
    // fog of an environment that is gone.
    ASSERT_EQ(s.fog.size(), 1u);
    EXPECT_EQ(s.fog[0].color, 0u);
    EXPECT_EQ(s.fog[0].end, 0.0f);
    ASSERT_EQ(s.haze.size(), 1u);
    EXPECT_EQ(s.haze[0].hazeFar, 0.0f);
}

TEST_F(EnvRuntime, WindWithoutGustIsRecomputedOnlyWhenItChangesAndAGustWobblesEveryFrame) {
    Environment *env = Alloc();
    EnvRegion *calm = Circle(env, 2000, 0, 400, 500, kEnvGroupWind);
    // The values are the heading, the elevation, the gust and the speed. The two regions differ in
    // the gust alone, so any difference in behaviour comes from it.
    calm->params.wind = EnvWindParams{0.5f, 0.25f, 0.0f, 100.0f};
    EnvRegion *gusty = Circle(env, -2000, 0, 400, 500, kEnvGroupWind);
    gusty->params.wind = EnvWindParams{0.5f, 0.25f, 0.5f, 100.0f};
    Init(env);
    Update(env, 0, 0);
    EXPECT_EQ(env->modelWind.x, 0.0f) << "the default's calm equals the current: nothing sent";
    Update(env, 2000, 0);
    const Vec3 once = env->modelWind;
    // For speed 100 this comes to about (85.0, 46.5, 24.7), a vector of length 100.
    EXPECT_NEAR(once.x, 100.0f * std::cos(0.5f) * std::cos(0.25f), 1e-3);
    EXPECT_NEAR(once.y, 100.0f * std::sin(0.5f) * std::cos(0.25f), 1e-3);
    EXPECT_NEAR(once.z, 100.0f * std::sin(0.25f), 1e-3);
    // Overwriting the result by hand is the probe. If the next update computed the wind again, the
    // value would come back, so a remaining 0 proves that it did not.
    env->modelWind = Vec3{};
    Update(env, 2000, 0);
    EXPECT_EQ(env->modelWind.x, 0.0f) << "unchanged and calm: not recomputed";
    Update(env, -2000, 0);
    const Vec3 first = env->modelWind;
    Update(env, -2000, 0);
    const Vec3 second = env->modelWind;
    EXPECT_NE(first.x, second.x) << "a gust wobbles every frame";
    // The gust turns the wind but does not change its strength: the mixed direction is brought
    // back to unit length before the speed is applied.
    EXPECT_NEAR(std::sqrt(second.x * second.x + second.y * second.y + second.z * second.z), 100.0f, 1e-2);
    EXPECT_FLOAT_EQ(EnvGetWindStrength(env), 100.0f * 0.00125f);
}

TEST_F(EnvRuntime, GustCancellingTheDirectionGivesNoWindRatherThanNaN) {
    // The direction is mixed as (1 - gust) x direction + gust x wobble. Here 0.5 x 1 + 0.5 x -1 =
    // 0, a vector with no length that cannot be normalised, and the result has to be zero. With
    // gust 1 below, the wobble (0.6, 0.8) replaces the direction entirely, and times 10 gives (6,
    // 8, 0).
    const Vec3 w = EnvWindVector(Vec3{1.0f, 0.0f, 0.0f}, 0.5f, -1.0f, 0.0f, 300.0f);
    EXPECT_EQ(w.x, 0.0f);
    EXPECT_EQ(w.y, 0.0f);
    EXPECT_EQ(w.z, 0.0f);
    const Vec3 full = EnvWindVector(Vec3{0.0f, 0.0f, 1.0f}, 1.0f, 0.6f, 0.8f, 10.0f);
    EXPECT_FLOAT_EQ(full.x, 6.0f);
    EXPECT_FLOAT_EQ(full.y, 8.0f);
    EXPECT_FLOAT_EQ(full.z, 0.0f);
}

TEST_F(EnvRuntime, FadeCopiesTheTargetsSettingsOverTheSourceOrTheDefault) {
    Environment *env = Alloc();
    EnvRegion *a = Circle(env, 2000, 0, 400, 500, kEnvGroupFog);
    EnvRegion *b = Circle(env, -2000, 0, 400, 500, kEnvGroupFog | kEnvGroupSky);
    b->params.fog.start = 42.0f;
    b->params.light.sunAngle = 1.0f;
    b->params.sky.skyTexture = EnvNameAcquire(u"night.tga");
    // The arguments after the environment are the tag, the region's index and whether it is
    // active. Tag 1 is region a, active, and tag 2 is region b, inactive. An inactive region can
    // still be the target of a fade.
    EnvAddTag(env, 1, 0, 1);
    EnvAddTag(env, 2, 1, 0);
    Init(env);
    const uint32_t names = EnvNameCountForTest();

    EnvFade(env, 1, 2, 3.0f);
    // The values are there as soon as the call returns, without an update, even though a duration
    // of 3 was passed.
    EXPECT_EQ(a->params.fog.start, 42.0f);
    EXPECT_EQ(a->params.light.sunAngle, 1.0f) << "the lighting group moves with its sun angle";
    EXPECT_EQ(a->params.sky.skyTexture, b->params.sky.skyTexture);
    EXPECT_EQ(a->params.centre[0], 2000.0f) << "centre, radii and flags stay";
    EXPECT_EQ(a->params.flags, kEnvGroupFog);
    // The value -2 marks a selection as stale. It is needed because the indices in the blend stay
    // the same while the textures behind them changed.
    EXPECT_EQ(env->sky.key, -2);
    EXPECT_EQ(env->cloud.key, -2);

    EnvFade(env, 99, 2, 0.0f);  // no environment carries 99: the default takes it
    EXPECT_EQ(env->defaultRegion.params.fog.start, 42.0f);
    EXPECT_EQ(env->defaultRegion.params.flags, kEnvGroupAll);
    const std::vector<std::string> before = envtest::Flatten(env->defaultRegion.params);
    // Neither an unknown target nor a fade onto itself may change a record or a name count. The
    // self fade matters for the counts, because source and target share the same references.
    EnvFade(env, 1, 77, 0.0f);  // a missing target changes nothing
    EnvFade(env, 2, 2, 0.0f);
    EXPECT_EQ(envtest::Flatten(env->defaultRegion.params), before);
    EXPECT_EQ(EnvNameCountForTest(), names) << "references moved, nothing new interned";

    // An inactive tagged region takes no part in the blend.
    Update(env, -2000, 0);
    EXPECT_EQ(List(env->sky.weights), (std::map<int32_t, float>{{-1, 1.0f}}));
}

TEST_F(EnvRuntime, FireworksSwapInTheNightAndStoppingRestoresTheDefault) {
    Environment *env = Alloc();
    EnvParams &d = env->defaultRegion.params;
    d.sky.cloudTexture1 = EnvNameAcquire(u"c1.tga");
    d.sky.cloudTexture2 = EnvNameAcquire(u"c2.tga");
    Init(env);
    // Taken before the show starts and compared after it ends, so the night has to be undone in
    // every field, including the two cloud texture names.
    const std::vector<std::string> day = envtest::Flatten(d);
    const char16_t *textures[4] = {u"p0", u"p1", u"p2", u"p3"};
    EnvFireworksStart(env, textures, u"stars.tga", u"bang.wav", 1);
    EXPECT_EQ(d.light.ambientColour[0], 118);
    EXPECT_FLOAT_EQ(d.light.ambientIntensity, 0.2f);
    EXPECT_EQ(d.light.sunColour[2], 118);
    EXPECT_FLOAT_EQ(d.light.sunIntensity, 0.896094f);
    EXPECT_EQ(d.sky.hazeHeight, 1.0f);
    EXPECT_FLOAT_EQ(d.post.baseBloom, 0.6f);
    EXPECT_EQ(d.fog.colour[0] | d.fog.colour[1] | d.fog.colour[2], 0);
    EXPECT_FALSE(d.sky.cloudTexture1 || d.sky.cloudTexture2);
    EXPECT_EQ(env->sky.key, -2);
    Update(env, 0, 0);
    EXPECT_EQ(env->current.fog.colour[2], 0) << "the night reaches the blend";
    // If a second start saved the default again, it would save the night over the day and stopping
    // could not bring the day back. The saved blue-to-red bytes still ending in 96 show that the
    // first copy survived.
    EnvFireworksStart(env, textures, u"stars.tga", u"bang.wav", 0);  // a running show: nothing
    EXPECT_EQ(env->savedDefault.fog.colour[2], 96);
    EnvFireworksStop(env);
    EXPECT_EQ(envtest::Flatten(d), day);
    EnvFireworksStop(env);
    EXPECT_EQ(envtest::Flatten(d), day);
}

namespace {
// The sound table holds plain function pointers, which cannot carry a test's state, so the log is
// reached through this pointer. It must be set before the table is installed and stay set until
// the table is removed.
std::vector<std::string> *g_showSounds = nullptr;
HSound ShowPlay(const char16_t *name, uint32_t flags) {
    g_showSounds->push_back(std::string(name, name + std::char_traits<char16_t>::length(name)) + " " +
                            std::to_string(flags));
    // The handle has to be non-null to count as a playing sound. The functions here do not look
    // behind it.
    return reinterpret_cast<HSound>(uintptr_t(1));
}
void ShowClose(HSound) {
    g_showSounds->push_back("close");
}
constexpr MapSoundOps kShowSounds{ShowPlay, [](HSound, uint32_t) {}, [](HSound, float) {}, ShowClose};
}  // namespace

TEST_F(EnvRuntime, AShowRunsWithTheNightDrawnWithTheSkyAndEndsWithIt) {
    std::vector<std::string> sounds;
    g_showSounds = &sounds;
    FwSetSoundOpsForTest(&kShowSounds);
    Environment *env = Alloc();
    Init(env);
    // The null and the empty name among the four textures check that a missing texture does not
    // keep the show from starting.
    const char16_t *textures[4] = {u"p0", nullptr, u"p2", u""};
    EnvFireworksStart(env, textures, u"stars.tga", u"bang.wav", 1);
    ASSERT_TRUE(env->show);
    EXPECT_EQ(sounds, (std::vector<std::string>{"bang.wav 1"}));
    EnvFireworksStart(env, textures, u"stars.tga", u"bang.wav", 1);
    EXPECT_EQ(sounds.size(), 1u) << "a running show is not started again";
    // Every spawn kind fires on the first update; the flash is the show's
    // first particle.
    Update(env, 0, 0, 0.05f);
    EXPECT_EQ(FwEmitterCount(), 2u) << "the two rockets rise; the flash is spent";
    EXPECT_EQ(env->show->lists[0].count, 1u);
    CArray<void *> list;
    EnvRender(env, Vec3{}, &list);
    EXPECT_EQ(std::count(list.begin(), list.end(), static_cast<void *>(env->show->model)), 1);
    EnvFireworksStop(env);
    EXPECT_FALSE(env->show);
    EXPECT_EQ(FwEmitterCount(), 0u);
    EXPECT_EQ(sounds.back(), "close");

    // Destroying the environment ends a running show with it. A script's
    // palette beyond the two takes the second.
    Environment *other = Alloc();
    Init(other);
    EnvFireworksStart(other, textures, nullptr, nullptr, 7);
    ASSERT_TRUE(other->show);
    EXPECT_EQ(other->show->palette, 1u);
    Update(other, 0, 0, 0.05f);
    EXPECT_GT(FwEmitterCount(), 0u);
    EnvDestroy(other);
    // It was the last one allocated, so removing the last element takes out exactly the
    // environment destroyed above.
    made.pop_back();
    EXPECT_EQ(FwEmitterCount(), 0u);
    // The table goes first and the pointer after it, so no sound call can meet a null log. Both
    // must be reset before the test returns, because the log is a local variable and TearDown
    // still destroys the first environment afterwards.
    FwSetSoundOpsForTest(nullptr);
    g_showSounds = nullptr;
}
