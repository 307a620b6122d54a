// Projectiles: arcs and frames against the float32 model of av_proj_model.py
// over random flights and a generated terrain line, the launches that cannot
// fly, the frames until arrival with the streak and the impact sound, and
// the link positions of a model.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

// The tolerance is absolute near zero and relative for large values, so far coordinates are not
// failed for float rounding: at 1e-4 a coordinate of 0 may be off by 0.0001 and one of 400 by
// 0.0401.
void ProjExpectNear(const Vec3 &got, double x, double y, double z, double tolerance, const std::string &where) {
    EXPECT_NEAR(got.x, x, tolerance * (1 + std::fabs(x))) << where;
    EXPECT_NEAR(got.y, y, tolerance * (1 + std::fabs(y))) << where;
    EXPECT_NEAR(got.z, z, tolerance * (1 + std::fabs(z))) << where;
}

// The model script's output is order dependent: an F line carries a flight with its terrain
// samples and expected fit, and the P lines after it carry poses of that same flight. Z grows
// downwards in this test, so a smaller z is higher up.
TEST(AvProjArcs, RandomFlightsFollowTheFloat32ModelAndClearTheGround) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Avatar/av_proj_model.py") + " 11 400");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    // Declared outside the loop because a P line poses whatever arc the last F line left here.
    AvProjArc arc{};
    std::vector<Vec3> samples;
    uint32_t flights = 0, fitted = 0, lifted = 0, short_flights = 0, poses = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "F") {
            uint32_t n = 0;
            in >> arc.start.x >> arc.start.y >> arc.start.z >> arc.end.x >> arc.end.y >> arc.end.z >> arc.time >> n;
            samples.resize(n);
            for (Vec3 &s : samples)
                in >> s.x >> s.y >> s.z;
            uint32_t fits = 0;
            double vx, vy, vz, g;
            in >> fits >> vx >> vy >> vz >> g;
            // A stream that has failed stays failed, so one check after the last read covers the
            // whole line.
            ASSERT_FALSE(in.fail()) << line;
            ++flights;
            // The fit takes the ends and the time from the arc and writes velocity and gravity
            // back into it. When both sides refuse the flight, the velocity and gravity read from
            // the line are not compared.
            const uint32_t got = AvProjFitArc(&arc, samples.data(), n);
            ASSERT_EQ(got, fits) << line;
            if (!got)
                continue;
            ++fitted;
            ProjExpectNear(arc.velocity, vx, vy, vz, 1e-4, line);
            EXPECT_NEAR(arc.gravity, g, 1e-4 * g) << line;
            // Up to 0.25 s the gravity must be exactly the base value. Such an arc may cut through
            // a ridge, so it skips the clearance check below.
            if (arc.time <= 0.25f) {
                ++short_flights;
                EXPECT_EQ(arc.gravity, kAvProjGravity) << "a short flight ignores the ground: " << line;
                continue;
            }
            lifted += arc.gravity > kAvProjGravity;
            // At the cap gravity cannot rise any further to lift the arc over a ridge, so
            // clearance is not demanded.
            if (arc.gravity >= kAvProjMaxGravity)
                continue;
            // Not capped: the arc passes over every ground point between the ends.
            const float vh = std::hypot(arc.velocity.x, arc.velocity.y);
            // The first and last samples are the ends and are left out. The horizontal speed is
            // constant, so ground distance divided by it gives the time at which the arc is over a
            // sample.
            for (uint32_t i = 1; i + 1 < n; ++i) {
                const float d = std::hypot(samples[i].x - arc.start.x, samples[i].y - arc.start.y);
                const float t = d / vh;
                // The gravity term is gravity times t squared, without a factor of one half.
                // Gravity 720 with a start velocity of -720 gives (360 - 720) * 0.5 = -180 after
                // half a second, which is above the launch height.
                const float z = arc.start.z + (arc.gravity * t + arc.velocity.z) * t;
                // The slack grows with the height: over ground at z -1000 the arc may lie 0.05 +
                // 0.1 = 0.15 too low.
                EXPECT_LE(z, samples[i].z + 0.05f + 1e-4f * std::fabs(samples[i].z)) << "sample " << i << ": " << line;
            }
        } else if (tag == "P") {
            uint32_t flags = 0;
            float t = 0;
            double v[12];
            in >> flags >> t;
            for (double &x : v)
                in >> x;
            ASSERT_FALSE(in.fail()) << line;
            Vec3 p, f, u, r;
            AvProjPose(arc, flags, t, &p, &f, &u, &r);
            ProjExpectNear(p, v[0], v[1], v[2], 1e-4, line);
            ProjExpectNear(f, v[3], v[4], v[5], 1e-4, line);
            ProjExpectNear(u, v[6], v[7], v[8], 1e-4, line);
            ProjExpectNear(r, v[9], v[10], v[11], 1e-4, line);
            ++poses;
        }
    }
    // These counts fail the test if the generated flights stop reaching the branches above, which
    // would otherwise pass without checking anything.
    EXPECT_EQ(flights, 400u);
    EXPECT_GT(fitted, 300u);
    EXPECT_GT(lifted, 30u) << "the ridge lifts some arcs";
    EXPECT_GT(short_flights, 50u);
    // Four poses belong to a fitted flight and none to a refused one.
    EXPECT_EQ(poses, 4 * fitted);
}

TEST(AvProjArcs, BackwardsFlagTurnsTheModelTowardsTheStart) {
    // Velocity and gravity start at zero and are filled by the fit. The flight is 500 units long,
    // so its level direction is (300 / 500, 400 / 500) = (0.6, 0.8).
    AvProjArc arc{{0, 0, 0}, {300, 400, 0}, 1.0f, {}, 0};
    const Vec3 flat[2] = {{0, 0, 50}, {300, 400, 50}};
    ASSERT_EQ(AvProjFitArc(&arc, flat, 2), 1u);
    Vec3 p, f, u, r, pb, fb, ub, rb;
    AvProjPose(arc, 0, 0.5f, &p, &f, &u, &r);
    AvProjPose(arc, kAvProjBackwards, 0.5f, &pb, &fb, &ub, &rb);
    EXPECT_NEAR(f.x, 0.6f, 1e-5f);  // the top of the arc: level along the flight
    EXPECT_NEAR(f.y, 0.8f, 1e-5f);
    EXPECT_NEAR(fb.x, -0.6f, 1e-5f);
    EXPECT_NEAR(fb.y, -0.8f, 1e-5f);
    EXPECT_NEAR(u.z, -1.0f, 1e-5f) << "up is up at the top";
    EXPECT_NEAR(ub.z, -1.0f, 1e-5f);
    // Compared exactly, because the flag may turn the model but must not touch the position.
    EXPECT_EQ(p.x, pb.x);
    EXPECT_NEAR(p.z, -180.0f, 1e-3f) << "720 x 0.25 above the line at half time";
}

// A map with a flat ground 50 below the launch height and the models of the
// generated model set.
class AvProj : public AvModelFixture {
protected:
    // A fatal assertion inside OpenModels leaves that helper alone and not this function, so the
    // failure has to be asked for before the setup goes on.
    void SetUp() override {
        OpenModels();
        if (HasFatalFailure())
            return;
        AvFixture::SetUp();
        // Replaces the terrain by nine evenly spaced points, both ends included, all at z 50. The
        // call is counted so that a test can tell whether a launch got as far as asking for the
        // ground.
        g_avFx.terrainLine = [](const Vec3 &from, const Vec3 &to, CArray<Vec3> *out) {
            ++Lines();
            for (uint32_t i = 0; i <= 8; ++i) {
                const float u = static_cast<float>(i) / 8.0f;
                ArrayPush(out, Vec3{from.x + u * (to.x - from.x), from.y + u * (to.y - from.y), 50.0f});
            }
        };
        g_avFx.attachStreak = [](uint32_t kind, HModel, float seconds) {
            Streaks().push_back({static_cast<float>(kind), seconds});
        };
        Streaks().clear();
        Lines() = 0;
    }
    void TearDown() override {
        AvFixture::TearDown();
        AvFxQueriesReset();
        CloseModels();
    }
    static std::u16string Model(const char *name) {
        return ProgramPath(std::string(VdWorldgenDir()) + "/models/" + name + ".mdl");
    }
    // The count outlives a single test, which is why SetUp sets it back to zero.
    static uint32_t &Lines() {
        static uint32_t n = 0;
        return n;
    }
    static std::vector<std::pair<float, float>> &Streaks() {
        static std::vector<std::pair<float, float>> s;
        return s;
    }
};

TEST_F(AvProj, LaunchesThatCannotFlyLeaveNothingBehind) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows close in on the limits from both sides: 8.4 by 8.4 is 11.88 units and refused while
    // 12.5 flies, and 4999 flies while 5001 does not. Two ends that differ in height alone have no
    // horizontal distance and are refused as well.
    const struct {
        const char *what;
        Vec3 to;
        float time;
        uint32_t flies;
    } rows[] = {
        {"11 units", {11, 0, 0}, 1.0f, 0},
        {"just under 12 units", {8.4f, 8.4f, 0}, 1.0f, 0},
        {"12.5 units", {12.5f, 0, 0}, 1.0f, 1},
        {"4999 units", {0, 4999, 0}, 1.0f, 1},
        {"5001 units", {5001, 0, 0}, 1.0f, 0},
        {"both ends on one spot", {0, 0, 0}, 1.0f, 0},
        {"one spot, other heights", {0, 0, -40}, 1.0f, 0},
        {"no flight time", {100, 0, 0}, 0.0f, 0},
        {"negative flight time", {100, 0, 0}, -1.0f, 0},
        {"infinite end", {inf, 0, 0}, 1.0f, 0},
        {"end not a number", {100, nan, 0}, 1.0f, 0},
        {"an arc too steep to fit", {20, 0, -1000}, 0.1f, 0},
    };
    const std::u16string model = Model("sounding");
    for (const auto &row : rows) {
        // Taken anew for each row, since the launches that do fly raise the count for the rows
        // after them.
        const uint32_t lines = Lines();
        AvProjectile *p = AvProjLaunch(model.c_str(), Vec3{0, 0, 0}, row.to, row.time, 0);
        EXPECT_EQ(p != nullptr, row.flies != 0) << row.what;
        EXPECT_EQ(AvProjCount(), row.flies) << row.what;
        // The steep row is exempt: its length and time are acceptable, and it is the fitting of
        // the arc that refuses it.
        if (!p && row.to.z != -1000) {
            EXPECT_EQ(Lines(), lines) << "refused before the terrain is asked: " << row.what;
        }
        AvProjClearAll();
        EXPECT_EQ(MdlLiveInstanceCount(), 0u) << row.what;
    }
}

struct ProjSound {
    Vec3 at;
};
std::vector<ProjSound> g_projSounds;

TEST_F(AvProj, FramesDrawTheModelAttachTheStreakOnceAndSoundTheImpactUnlessLate) {
    // The first hook records where a sound is played and returns an empty handle. The other hooks
    // keep nothing.
    const AvSoundPort port = {[](const char16_t *, uint32_t, const Vec3 &at, float) {
                                  g_projSounds.push_back({at});
                                  return HSound{};
                              },
                              [](HSound, uint32_t, int32_t) {}, [](HSound) {}, [](HSound) {}, [] { return 2u; },
                              [] { return 0u; }};
    AvSoundSetPort(&port);
    uint32_t events[kAvSoundModelEventCount] = {};
    events[0] = 1;  // the model's sound of event id 1
    AvSoundSetModelEvents(events, kAvSoundModelEventCount);
    g_projSounds.clear();
    const std::u16string model = Model("sounding");
    const struct {
        const char *what;
        // Nine frames of 0.1 s come first, so the flight of 1 s has 0.1 s left. A last frame of
        // 1.0 ends at 1.9, 0.9 s late, and still sounds; one of 1.2 ends at 2.1, 1.1 s late, and
        // is silent.
        float lastFrame;  // the frame that passes the arrival
        uint32_t sounds;
    } rows[] = {
        {"on time", 0.2f, 1},
        {"0.9 s late", 1.0f, 1},
        {"1.1 s late", 1.2f, 0},
    };
    for (const auto &row : rows) {
        g_projSounds.clear();
        Streaks().clear();
        AvProjectile *p = AvProjLaunch(model.c_str(), Vec3{0, 0, 0}, Vec3{400, 0, 0}, 1.0f, 0);
        ASSERT_TRUE(p) << row.what;
        AvProjSetStreak(p, 3);
        CArray<HGrModel> list;
        for (int i = 0; i < 9; ++i) {  // 0.9 s of flight
            // Resetting the count empties the list but keeps its storage for the next frame;
            // ArrayDestroy gives that back after the row.
            list.count = 0;
            AvProjDrawAll(&list, 0.1f);
            EXPECT_GT(list.count, 0u) << "drawn while it flies";
        }
        ASSERT_EQ(Streaks().size(), 1u) << "the first frame attaches it";
        EXPECT_EQ(Streaks()[0].first, 3.0f);
        EXPECT_NEAR(Streaks()[0].second, 0.9f, 1e-6f) << "for the time left after the first frame";
        EXPECT_EQ(AvProjCount(), 1u);
        list.count = 0;
        AvProjDrawAll(&list, row.lastFrame);
        EXPECT_EQ(list.count, 0u) << row.what;
        EXPECT_EQ(AvProjCount(), 0u) << row.what;
        ASSERT_EQ(g_projSounds.size(), row.sounds) << row.what;
        if (row.sounds)
            ProjExpectNear(g_projSounds[0].at, 400, 0, 0, 1e-4, row.what);  // where it arrived, not where it is
        ArrayDestroy(&list);
        EXPECT_EQ(MdlLiveInstanceCount(), 0u) << "the model is closed at arrival";
    }
    AvSoundSetModelEvents(nullptr, 0);
    AvSoundSetPort(nullptr);
}

TEST_F(AvProj, MapLeaveClearsLiveAndFreeRecords) {
    const std::u16string model = Model("sounding");
    AvProjectile *a = AvProjLaunch(model.c_str(), Vec3{0, 0, 0}, Vec3{400, 0, 0}, 1.0f, 0);
    AvProjectile *b = AvProjLaunch(model.c_str(), Vec3{0, 0, 0}, Vec3{0, 400, 0}, 2.0f, kAvProjBackwards);
    ASSERT_TRUE(a && b);
    CArray<HGrModel> list;
    // After 1.5 s the flight of 1 s is over and the one of 2 s is still under way.
    AvProjDrawAll(&list, 1.5f);  // a arrives and its record goes free
    EXPECT_EQ(AvProjCount(), 1u);
    AvProjectile *c = AvProjLaunch(model.c_str(), Vec3{0, 0, 0}, Vec3{-400, 0, 0}, 1.0f, 0);
    // The address alone is compared, as a's flight has already ended.
    EXPECT_EQ(c, a) << "a free record is reused";
    ArrayDestroy(&list);
    AvMapLeave();
    EXPECT_EQ(AvProjCount(), 0u);
    EXPECT_EQ(MdlLiveInstanceCount(), 0u);
}

TEST_F(AvProj, LinkPositionsOfAModel) {
    HModel model = ModelCreate(Model("twin").c_str(), Vec3{5, 6, 7}, 0, nullptr);  // two locations of id 5
    ASSERT_TRUE(model);
    CArray<HGrModel> list;
    ModelUpdate(model, &list, 0.0f, 0);
    // The nines are markers that show whether a lookup wrote to its output. The single lookup
    // clears it to zero on failure, while the lookup of several leaves it as it was.
    Vec3 one{9, 9, 9};
    EXPECT_EQ(AvUtilGetLinkPosition(model, 5, &one), 1u);
    Vec3 none{9, 9, 9};
    EXPECT_EQ(AvUtilGetLinkPosition(model, 6, &none), 0u);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
    Vec3 two[3] = {};
    EXPECT_EQ(AvUtilGetLinkPositions(model, 5, 2, two), 1u);
    EXPECT_EQ(two[0].x, one.x);
    EXPECT_EQ(two[0].z, one.z);
    Vec3 three[3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    // Two locations carry id 5, so asking for three is refused as a whole and not answered with
    // the two that exist.
    EXPECT_EQ(AvUtilGetLinkPositions(model, 5, 3, three), 0u);
    EXPECT_EQ(three[0].x, 9.0f) << "untouched when there are too few";
    EXPECT_EQ(AvUtilGetLinkPositions(model, 5, 1, three), 1u) << "the scratch is empty again after a refusal";
    ArrayDestroy(&list);
    HandleClose(HandleOf(model));
}

}  // namespace
