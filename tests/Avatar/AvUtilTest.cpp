// Avatar utilities: the pick ray against an analytic numpy model over random
// scenes (vertical rays among them), angle wrapping, the viewer's distances
// and directions, and the log line's length.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "Avatar/AvInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Each line the model script prints is one scene with the answer it expects, so the C++ code is
// compared with an independent calculation rather than with stored results.
TEST(AvRay, RandomScenesHitAsTheAnalyticModel) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Avatar/av_ray_model.py") + " 7 3000");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    uint32_t cases = 0, hits = 0, vertical = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        // In order: the centre's x and y, the ray's start, the three shape values, the ray's
        // direction, and the best distance before the call.
        float v[12];
        for (float &x : v)
            in >> x;
        uint32_t wantHit = 0;
        double wantBest = 0;
        in >> wantHit >> wantBest;
        // A failed read leaves the stream failed, so this one check after all fourteen values
        // catches a short or unreadable line.
        ASSERT_FALSE(in.fail()) << line;
        const float centre[2] = {v[0], v[1]};
        const float shape[3] = {v[5], v[6], v[7]};
        float best = v[11];
        const uint32_t hit = AvRayHitsCylinder(centre, Vec3{v[2], v[3], v[4]}, shape, Vec3{v[8], v[9], v[10]}, &best);
        ASSERT_EQ(hit, wantHit) << line;
        // best goes in as the limit so far and is compared after misses too. The tolerance is
        // absolute near zero and relative further out: about 0.001 at 0 and 0.8 at 800.
        EXPECT_NEAR(best, wantBest, 1e-3 * (1 + std::fabs(wantBest))) << line;
        ++cases;
        hits += hit;
        vertical += v[8] == 0.0f && v[9] == 0.0f;
    }
    // Without these counts an empty output would pass, and so would scenes that hardly ever hit or
    // are hardly ever vertical.
    EXPECT_EQ(cases, 3000u);
    EXPECT_GT(hits, 300u);
    EXPECT_GT(vertical, 300u);
}

TEST(AvRay, AStraightDownRayDoesNotStopTheGame) {
    const float centre[2] = {100, 100};
    const float shape[3] = {30, -200, 0};  // z grows downwards: the top of the figure is -200
    float best = 1e30f;
    // The start lies 10 and -10 off the centre, about 14.1 away and so within the radius of 30.
    // From z -1000 down to the top at -200 is 800.
    EXPECT_EQ(AvRayHitsCylinder(centre, Vec3{110, 90, -1000}, shape, Vec3{0, 0, 1}, &best), 1u);
    EXPECT_FLOAT_EQ(best, 800.0f);
    // The hit lowered best to 800, so it is reset to keep the next result independent of it.
    best = 1e30f;
    EXPECT_EQ(AvRayHitsCylinder(centre, Vec3{140, 100, -1000}, shape, Vec3{0, 0, 1}, &best), 0u);
    EXPECT_EQ(AvRayHitsCylinder(centre, Vec3{110, 100, -1000}, shape, Vec3{0, 0, 0}, &best), 0u) << "no ray at all";
}

TEST(AvWrapAngle, OneStepOfTwoPi) {
    // Both limits stay as they are: 3.1415927f is not wrapped, while 3.1416f, just above it, is.
    const struct {
        float in;
        float out;
    } cases[] = {
        {7.0f, 7.0f - 6.2831855f},   {20.0f, 20.0f - 6.2831855f}, {-7.0f, -7.0f + 6.2831855f},
        {3.0f, 3.0f},                {3.1415927f, 3.1415927f},    {-3.1415927f, -3.1415927f},
        {3.1416f, 3.1416f - 6.2831855f},
    };
    for (const auto &c : cases) {
        float a = c.in;
        AvWrapAngle(&a);
        EXPECT_EQ(a, c.out) << c.in;
    }
    float a = 20.0f;
    AvWrapAngle(&a);
    EXPECT_NEAR(a, 13.7168f, 1e-4f) << "still above pi: one step only";
}

TEST(AvViewer, DistancesAndDirectionsWithinTheFastRootsError) {
    // The second point is the one looked at: the offset (3, 4, 0) has length 5, which gives the
    // direction (0.6, 0.8, 0).
    AvSetViewer(Vec3{10, 20, -30}, Vec3{13, 24, -30});
    EXPECT_EQ(AvGetViewerPosition()->x, 10.0f);
    EXPECT_NEAR(AvGetViewerDirection()->x, 0.6f, 0.6f * 0.005f);
    EXPECT_NEAR(AvGetViewerDirection()->y, 0.8f, 0.8f * 0.005f);
    EXPECT_NEAR(AvGetViewerGroundDirection()->y, 0.8f, 0.8f * 0.005f);
    // Only z differs, by 70 - (-30) = 100. The margins of 0.5 here and 6 at 1200 are both 0.5
    // percent.
    EXPECT_NEAR(AvDistanceToViewer(Vec3{10, 20, 70}), 100.0f, 0.5f);
    EXPECT_NEAR(AvDistanceToViewer(Vec3{1210, 20, -30}), 1200.0f, 6.0f);
    EXPECT_EQ(AvDistanceToViewer(Vec3{10, 20, -30}), 0.0f);
    // Looking straight down: no ground direction, and no fault.
    AvSetViewer(Vec3{0, 0, -500}, Vec3{0, 0, 0});
    // The horizontal offset is (0, 0), which has no length to divide by, so the result must be
    // exactly zero and not NaN.
    EXPECT_EQ(AvGetViewerGroundDirection()->x, 0.0f);
    EXPECT_NEAR(AvGetViewerDirection()->z, 1.0f, 0.005f);
}

TEST(AvLog, ALineKeepsAtMost256Characters) {
    LogCapture log;
    const std::string longWord(400, 'x');
    AvLogPrintf(2, "Avatar %u: %s", 7u, longWord.c_str());
    const std::string lines = log.Take();
    const size_t at = lines.find("Avatar 7: ");
    // The text is searched for, not expected at the start, so anything the log puts before it does
    // no harm.
    ASSERT_NE(at, std::string::npos) << lines;
    size_t run = 0;
    while (at + 10 + run < lines.size() && lines[at + 10 + run] == 'x')
        ++run;
    // The prefix "Avatar 7: " takes 10 of the 256 characters, which leaves 246 of the 400 x's.
    EXPECT_EQ(run, 256u - 10u);
}

}  // namespace
