// The camera's terrain clearance on the generated world's map, through the
// map's own terrain queries: the pitch test against a Python model of its
// walk, with a brute-force check that the line from the pivot clears the
// ground less its clearance; the sphere test against a numpy sweep stepped
// down in 0.01-unit steps against every triangle in reach; and the rig
// keeping its eye out of the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapTestFiles.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/TrnApi.h"
#include "Game/View/GmCamFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace gmcam_test {
namespace {

// The map is loaded once for the whole suite and the tests only query it. The pitch and sphere
// tests call the terrain functions directly on their own rig or eye; only the follow test needs a
// CamWorld.
class GmCamTerrain : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const maptest::Bytes world = maptest::Generated("900001.bloated");
        ASSERT_FALSE(world.empty());
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        CMap *map =
            MapDataLoad(kMapKindClient, u"world", 0, static_cast<uint32_t>(world.size()), world.data(), &progress);
        ASSERT_NE(map, nullptr);
        // The altitude and rectangle queries below take no map argument, so the loaded map has to
        // be made the current one first.
        MapSetCurrent(map);
    }
    static void TearDownTestSuite() { MapUnload(); }

    void SetUp() override {
        MapGetRect(&rect);
        TrnSampleRect samples{};
        MapTerrainQueryInit(&samples);
        // These count height samples, not cells: a cell needs a sample on each side, so there is
        // one cell fewer than samples along each axis.
        columns = samples.x1 - samples.x0;
        rows = samples.y1 - samples.y0;
        ASSERT_GT(columns, 2u);
    }

    // One height sample, read on its own.
    float Sample(uint32_t column, uint32_t row) const {
        // Both corners name the same sample, so the iterator's first value is the one asked for.
        TileGridIter<float> it;
        MapGetTerrainMap(&it, RectI{int32_t(column), int32_t(row), int32_t(column), int32_t(row)});
        return *it.cur;
    }

    // Runs the Python model on the given cases and returns what it printed; the mode picks the
    // pitch or the sphere check. The status is checked with EXPECT because ASSERT can't be used in
    // a function that returns a value.
    std::string Model(const std::string &mode, const std::string &input) {
        TempDir dir;
        const std::string path = dir.Path() + "/cases.txt";
        std::ofstream(path) << input;
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Game/View/gm_cam_terrain_model.py") + " " + mode +
                                          " " + path);
        EXPECT_EQ(run.status, 0) << run.output;
        return run.output;
    }

    MapRect rect{};
    uint32_t columns = 0, rows = 0;
};

TEST_F(GmCamTerrain, ThePitchTestFollowsTheModelAndKeepsTheLineAboveTheGround) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // One rig serves all cases. The pitch test leaves the ground samples it walked in the rig's
    // profile, and they are copied out after each call, before the next case.
    CCamRig rig;
    std::ostringstream cases;
    cases.precision(9);
    std::vector<float> got;
    uint32_t changed = 0;
    for (int i = 0; i < 300; ++i) {
        // The margin of 1000 exceeds the longest distance drawn below, 900, so the line from the
        // pivot stays on the map in any direction.
        const float x = rect.minX + 1000.0f + unit(rng) * (rect.maxX - rect.minX - 2000.0f);
        const float y = rect.minY + 1000.0f + unit(rng) * (rect.maxY - rect.minY - 2000.0f);
        const float ground = MapGetAltitude(MapPoint{x, y, 0}, 0.0f);
        // Heights grow downward, so subtracting puts the pivot 20 to 170 units above the ground.
        const Vec3 pivot{x, y, ground - 20.0f - unit(rng) * 150.0f};
        const float yaw = unit(rng) * 6.2831853f;
        const Vec2 u{std::cos(yaw), std::sin(yaw)};
        const float p = (unit(rng) - 0.5f) * 1.6f;
        const float d = 25.0f + unit(rng) * 875.0f;
        const float result = GmCamTerrainPitch(&rig, u, p, d, pivot);
        changed += result != p;
        got.push_back(result);
        cases << "case " << p << " " << d << "\npivot " << pivot.x << " " << pivot.y << " " << pivot.z << "\n";
        // The model gets the very samples the camera used, so it checks the walk over them and
        // needs no map of its own.
        for (uint32_t k = 0; k < rig.profile.count; ++k) {
            const Vec3 &q = rig.profile.data[k];
            cases << "sample " << q.x << " " << q.y << " " << q.z << "\n";
        }
    }
    // Without this the test could pass on cases in which the ground never mattered.
    EXPECT_GT(changed, 30u) << "the ground lifts the line in a good share of the cases";
    std::istringstream lines(Model("pitch", cases.str()));
    for (size_t i = 0; i < got.size(); ++i) {
        std::string want, verdict;
        ASSERT_TRUE(lines >> want);
        // Reading the number stops at the blank after it, so the rest of the line begins with that
        // blank; hence " clear" below.
        std::getline(lines, verdict);
        EXPECT_NEAR(got[i], std::strtof(want.c_str(), nullptr), 2e-6f) << "case " << i;
        EXPECT_EQ(verdict, " clear") << "case " << i;
    }
}

TEST_F(GmCamTerrain, ThePitchTestLeavesThePitchWithoutAUsableProfile) {
    CCamRig rig;
    const Vec3 pivot{(rect.minX + rect.maxX) / 2, (rect.minY + rect.maxY) / 2, -500};
    // No direction, no distance, the terrain test switched off.
    EXPECT_EQ(GmCamTerrainPitch(&rig, Vec2{0, 0}, 0.3f, 400, pivot), 0.3f);
    // The comparison is exact: with no usable profile the pitch has to come back as it was given,
    // not worked out again.
    EXPECT_EQ(GmCamTerrainPitch(&rig, Vec2{1, 0}, 0.3f, 0, pivot), 0.3f);
    rig.flags |= kGmCamRigNoTerrain;
    // With z growing downward, 1000 is a low pivot, and the switched-off test still returns the
    // pitch unchanged.
    EXPECT_EQ(GmCamTerrainPitch(&rig, Vec2{1, 0}, -0.5f, 400, Vec3{pivot.x, pivot.y, 1000}), -0.5f);
}

TEST_F(GmCamTerrain, TheSphereTestMatchesABruteForceSweepAndLeavesPointsOffTheMap) {
    std::mt19937 rng(90);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::ostringstream cases;
    cases.precision(9);
    std::vector<Vec3> before, after;
    const float radius = 50.0f;
    for (int i = 0; i < 120; ++i) {
        // A few points beyond the rectangle's edges.
        const bool outside = i % 10 == 9;
        const float x = outside ? rect.maxX + 10.0f + unit(rng) * 40.0f
                                : rect.minX + 30.0f + unit(rng) * (rect.maxX - rect.minX - 60.0f);
        const float y = rect.minY + 30.0f + unit(rng) * (rect.maxY - rect.minY - 60.0f);
        const float ground = MapGetAltitude(MapPoint{x, y, 0}, 0.0f);
        // The eye starts between 96 units above the ground and 64 below it, so some spheres are
        // clear, some touch and some are buried.
        Vec3 eye{x, y, ground + (unit(rng) - 0.6f) * 160.0f};
        before.push_back(eye);
        GmCamTerrainSphere(&eye, radius);
        after.push_back(eye);
        cases << "case " << before.back().x << " " << before.back().y << " " << before.back().z << " " << radius
              << "\n";
        // An outside case is written without triangles, so the model has nothing to hit and the
        // eye must stay where it was.
        if (outside)
            continue;
        // Every triangle of the cells next to the eye's (the radius is below a
        // cell's side).
        const int32_t cx = int32_t(std::floor((x - rect.minX) / 96.0f)), cy = int32_t(std::floor((rect.maxY - y) / 96.0f));
        // The last cell's index is the sample count less two, because its far corners are read at
        // row + 1 and column + 1.
        for (int32_t row = std::max(cy - 1, 0); row <= std::min(cy + 1, int32_t(rows) - 2); ++row) {
            for (int32_t column = std::max(cx - 1, 0); column <= std::min(cx + 1, int32_t(columns) - 2); ++column) {
                const float wx = rect.minX + 96.0f * float(column), wy = rect.maxY - 96.0f * float(row);
                const Vec3 A{wx, wy, Sample(column, row)}, B{wx + 96, wy, Sample(column + 1, row)};
                const Vec3 C{wx, wy - 96, Sample(column, row + 1)}, D{wx + 96, wy - 96, Sample(column + 1, row + 1)};
                // Each cell is cut along the diagonal from B to C. The choice matters on uneven
                // ground: with A, B and C at 0 and D at 10, the cell's middle is at 0, while a cut
                // from A to D would put it at 5.
                cases << "tri " << A.x << " " << A.y << " " << A.z << " " << B.x << " " << B.y << " " << B.z << " "
                      << C.x << " " << C.y << " " << C.z << "\n";
                cases << "tri " << C.x << " " << C.y << " " << C.z << " " << B.x << " " << B.y << " " << B.z << " "
                      << D.x << " " << D.y << " " << D.z << "\n";
            }
        }
    }
    std::istringstream lines(Model("sphere", cases.str()));
    uint32_t raised = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        std::string want;
        ASSERT_TRUE(lines >> want);
        SCOPED_TRACE(i);
        // The sphere test may move the eye only up or down.
        EXPECT_EQ(after[i].x, before[i].x);
        EXPECT_EQ(after[i].y, before[i].y);
        if (want == "none") {
            EXPECT_EQ(after[i].z, before[i].z) << "clear of the ground or off the map";
        } else {
            ++raised;
            // The model steps down by 0.01, so two of its steps are allowed.
            EXPECT_NEAR(after[i].z, std::strtof(want.c_str(), nullptr), 0.02f);
        }
    }
    // Both outcomes need a fair number of cases, or one half of the comparison would prove little.
    EXPECT_GT(raised, 10u);
    EXPECT_LT(raised, before.size() - 10);
}

TEST_F(GmCamTerrain, TheSphereRestsOnTheGroundTheMapReports) {
    // A small sphere pushed into the ground comes to rest on the terrain's
    // own altitude: the grid is read the way the map lays it out.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 40; ++i) {
        const float x = rect.minX + 100.0f + unit(rng) * (rect.maxX - rect.minX - 200.0f);
        const float y = rect.minY + 100.0f + unit(rng) * (rect.maxY - rect.minY - 200.0f);
        const float ground = MapGetTerrainAltitude(Vec2{x, y}, 0.0f);
        // Adding 30 puts the eye below the ground, as z grows downward.
        Vec3 eye{x, y, ground + 30.0f};
        GmCamTerrainSphere(&eye, 0.5f);
        // On flat ground the centre rests exactly 0.5 above. On a slope it sits higher, about 0.71
        // at 45 degrees, which the tolerance of 1 leaves room for.
        EXPECT_NEAR(eye.z, ground - 0.5f, 1.0f) << x << " " << y;
    }
}

TEST_F(GmCamTerrain, TheFollowCameraKeepsItsEyeAboveTheGround) {
    CamWorld world;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float x = (rect.minX + rect.maxX) / 2, y = (rect.minY + rect.maxY) / 2;
    g.avatars[kAgent] = Avatar{Vec3{x, y, MapGetAltitude(MapPoint{x, y, 0}, 0.0f)}, Vec2{1, 0}, 100.0f};
    g.player = kAgent;
    GmCamFollowAgent(kAgent);
    View v;
    for (int i = 0; i < 600; ++i) {
        if (i % 10 == 0)
            GmCamInput(kGmCamInputRotate, (unit(rng) - 0.5f) * 400.0f, (unit(rng) - 0.3f) * 200.0f);
        if (i % 37 == 0)
            GmCamWheel(rng() % 2 ? 1 : -1);
        Avatar &a = g.avatars[kAgent];
        a.position.x += (unit(rng) - 0.5f) * 20.0f;
        a.position.y += (unit(rng) - 0.5f) * 20.0f;
        // The agent is put back on the ground after each sideways step, so the pivot follows the
        // terrain.
        a.position.z = MapGetAltitude(MapPoint{a.position.x, a.position.y, 0}, 0.0f);
        v = Frame(0.03f, v);
        const float ground = MapGetTerrainAltitude(Vec2{v.eye.x, v.eye.y}, 0.0f);
        // The ground is taken under the eye, not under the agent, and a smaller z is higher.
        ASSERT_LT(v.eye.z, ground) << "frame " << i;
    }
}

}  // namespace
}  // namespace gmcam_test
