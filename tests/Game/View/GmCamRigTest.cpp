// The game camera's follow mode without terrain against a float32 numpy
// model written from the camera's rules alone: random runs of frames, drags,
// wheel notches, key rotation, target moves and jumps, field-of-view and
// sensitivity changes and the reverse view, with the view and the rig
// compared after every step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Game/View/GmCamFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace gmcam_test {
namespace {

// The order of these fourteen fields is the order of the words on each line the model prints, and
// IsAngle picks fields by their index here, so a field added or moved needs all three changed
// together. The view comes from the last frame, while the rig is read as it stands, so a drag or a
// wheel notch shows in the row before the next frame runs.
std::vector<float> Row(const View &v) {
    const CCamRig &r = GmCamState().rig;
    return {v.eye.x,  v.eye.y, v.eye.z,   v.lookAt.x,  v.lookAt.y,  v.lookAt.z,       v.fov,
            r.yaw,    r.pitch, r.distance, r.targetYaw, r.targetPitch, r.targetDistance, float(GmCamState().firstPerson)};
}

// Fields 7 and 10 are angles: equal modulo a turn.
bool IsAngle(size_t field) {
    return field == 7 || field == 10;
}

TEST(GmCamRig, RandomRunsFollowTheModel) {
    // One generator serves all eight runs, so an extra draw anywhere changes every later step. The
    // seed is fixed, which makes a failing run repeat.
    std::mt19937 rng(150);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE(run);
        // A new world for each run resets the script and the camera, so it has to come before the
        // avatar and the rig are set up.
        CamWorld world;
        g.avatars[kAgent] = Avatar{Vec3{100, 200, -50}, Vec2{1, 0}, 100.0f};
        g.player = kAgent;
        const uint32_t kind = run % 2;  // odd runs start with the automatic pitch
        GmCamState().rig.kind = kind;
        GmCamFollowAgent(kAgent);
        // The model knows no ground, so the rig must not look for any either.
        GmCamState().rig.flags |= kGmCamRigNoSight | kGmCamRigNoTerrain;
        std::ostringstream ops;
        // Nine significant digits bring a float32 back exactly, so the model starts from the very
        // values the camera got.
        ops.precision(9);
        ops << "start " << kind << "\n";
        std::vector<std::vector<float>> rows;
        View view;
        Vec3 position{100, 200, -50};
        for (int step = 0; step < 400; ++step) {
            // Of the twenty values, eight run a frame, three drag, two turn the wheel, two move
            // the agent, and the last five change the facing or a setting.
            const uint32_t what = rng() % 20;
            if (what < 8) {
                // One frame in ten is a long one of 0.5 to 1.5 s; the others last 0.001 to 0.051
                // s.
                const float dt = rng() % 10 == 0 ? 0.5f + unit(rng) : 0.001f + unit(rng) * 0.05f;
                view = Frame(dt, view);
                ops << "update " << dt << "\n";
            } else if (what < 11) {
                // A third of the inputs zoom, half of them rotate, and the remaining sixth pass
                // the flags 6.
                const uint32_t flags = rng() % 3 == 0 ? kGmCamInputZoom : (rng() % 4 ? kGmCamInputRotate : 6);
                const float dx = std::round((unit(rng) - 0.5f) * 300.0f);
                const float dy = rng() % 4 ? std::round((unit(rng) - 0.5f) * 200.0f) : 0.0f;
                GmCamInput(flags, dx, dy);
                ops << "input " << flags << " " << dx << " " << dy << "\n";
            } else if (what < 13) {
                // Mostly inward, so that the wheel reaches 25 and first person.
                const int32_t n = rng() % 3 ? 1 : -int32_t(rng() % 3 + 1);
                GmCamWheel(n);
                ops << "wheel " << n << "\n";
            } else if (what < 15) {
                // Walking steps, and now and then a jump across the map.
                const bool jump = rng() % 4 == 0;
                // The offset on x and y is at most reach to either side: 30 for a step, 600 to
                // 2600 for a jump.
                const float reach = jump ? 600.0f + unit(rng) * 2000.0f : 30.0f;
                // Braces evaluate their values from left to right, so the three draws are made in
                // a fixed order.
                position = Vec3{position.x + (unit(rng) - 0.5f) * 2.0f * reach,
                                position.y + (unit(rng) - 0.5f) * 2.0f * reach,
                                position.z + (unit(rng) - 0.5f) * (jump ? 200.0f : 10.0f)};
                g.avatars[kAgent].position = position;
                ops << "move " << position.x << " " << position.y << " " << position.z << "\n";
            } else if (what == 15) {
                const float a = unit(rng) * 6.2831853f;
                const Vec2 f{std::cos(a), std::sin(a)};
                g.avatars[kAgent].facing = f;
                ops << "face " << f.x << " " << f.y << "\n";
            } else if (what == 16) {
                const float degrees = 40.0f + unit(rng) * 60.0f;
                GmCamSetFov(degrees);
                ops << "fov " << degrees << "\n";
            } else if (what == 17) {
                // A quarter of the changes ask for zero, which the camera replaces by its minimum.
                const float s = rng() % 4 == 0 ? 0.0f : 0.2f + unit(rng) * 2.0f;
                GmCamSetSensitivity(s);
                ops << "sens " << s << "\n";
            } else if (what == 18) {
                const float rx = rng() % 2 ? 0.0f : (unit(rng) - 0.5f) * 0.5f;
                const float ry = rng() % 2 ? 0.0f : (unit(rng) - 0.5f) * 0.5f;
                GmCamSetRotateRate(rx, ry);
                ops << "rate " << rx << " " << ry << "\n";
            } else if (rng() % 2) {
                const uint32_t on = rng() % 2;
                GmCamSetInvertY(on);
                ops << "invert " << on << "\n";
            } else {
                const uint32_t on = rng() % 2;
                GmCamSetReverse(on);
                ops << "reverse " << on << "\n";
            }
            rows.push_back(Row(view));
        }
        TempDir dir;
        const std::string path = dir.Path() + "/ops.txt";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the model reads it.
        std::ofstream(path) << ops.str();
        const CommandRun model = RunCommand(std::string(VdSystemPython()) + " " +
                                            VdSourcePath("/tests/Game/View/gm_cam_rig_model.py") + " " + path);
        ASSERT_EQ(model.status, 0) << model.output;
        std::istringstream lines(model.output);
        std::string line;
        for (size_t step = 0; step < rows.size(); ++step) {
            ASSERT_TRUE(std::getline(lines, line)) << "the model stopped at step " << step;
            std::istringstream words(line);
            for (size_t k = 0; k < rows[step].size(); ++k) {
                std::string word;
                ASSERT_TRUE(words >> word) << "step " << step << " field " << k;
                // The word is read first and converted by strtof because strtof also accepts "nan"
                // and "inf".
                const float want = std::strtof(word.c_str(), nullptr);
                float got = rows[step][k];
                // The angle is moved to the turn nearest the model's: a got of 6.3831853 against a
                // want of 0.1 becomes 0.1. Non-finite values are left alone, since the remainder
                // of an infinity is NaN.
                if (IsAngle(k) && std::isfinite(got) && std::isfinite(want))
                    got = want + std::remainder(got - want, 6.2831853f);
                // An infinite want would make the tolerance below infinite as well, so it is
                // compared exactly. A NaN from the model fails here, as NaN equals nothing.
                if (!std::isfinite(want)) {
                    ASSERT_EQ(got, want) << "step " << step << " field " << k;
                    continue;
                }
                // The tolerance grows with the value: 0.001 near zero, 0.091 at a distance of 900.
                ASSERT_NEAR(got, want, 1e-3f + 1e-4f * std::fabs(want))
                    << "step " << step << " field " << k << "\n" << ops.str().substr(0, 3000);
            }
        }
    }
}

}  // namespace
}  // namespace gmcam_test
