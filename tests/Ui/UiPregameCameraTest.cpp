// The pre-game camera against a numpy model written from its rules alone:
// random runs of mode changes, ticks, drags, wheel turns, measured heights
// and framings, with the state and both poses compared after every step;
// and the named edges as a table.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/UiPregameInt.h"

namespace pregame_camera_test {

const Vec3 kStand{10.0f, -20.0f, 5.0f};
constexpr uint32_t kLeft = 1u << kUiPregameTurnButton, kRight = 1u << kUiPregameZoomButton;

// Flattens the camera into one row of 34 floats: 3 for the pitch, 6 for the look point, 9 for
// distance, field of view and yaw, 4 for mode and focus, 12 for the two poses. The model prints
// its columns in this same order, so a field added or moved here has to change there too.
std::vector<float> State(const UiPregameCamera &c) {
    std::vector<float> s;
    for (const UiSmoothed *v : {&c.pitch}) {
        s.insert(s.end(), {v->current, v->target, v->velocity});
    }
    s.insert(s.end(), {c.look.current.x, c.look.current.y, c.look.target.x, c.look.target.y, c.look.velocity.x,
                       c.look.velocity.y});
    for (const UiSmoothed *v : {&c.distance, &c.fov, &c.yaw})
        s.insert(s.end(), {v->current, v->target, v->velocity});
    s.insert(s.end(), {float(c.mode), c.focusFull, c.focusA, c.focusB});
    // The current pose comes first, then the pose the camera is easing to.
    for (bool target : {false, true}) {
        Vec3 eye{}, at{};
        UiPregameCameraPose(&c, target, kStand, &eye, &at);
        s.insert(s.end(), {eye.x, eye.y, eye.z, at.x, at.y, at.z});
    }
    return s;
}

TEST(UiPregameCamera, RandomRunsFollowTheModel) {
    std::mt19937 rng(141);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        UiPregameCamera c;
        UiPregameCameraInit(&c);
        std::ostringstream ops;
        std::vector<std::vector<float>> states;
        for (int step = 0; step < 300; ++step) {
            // Out of twelve kinds, one changes the mode, four tick, three drag, one turns the
            // wheel, one sets the heights and two frame.
            const uint32_t kind = rng() % 12;
            // Nine significant digits are enough to bring a float back exactly from text, so the
            // model works on the same inputs as the camera.
            ops.precision(9);
            if (kind == 0) {
                const uint32_t m = rng() % 4;
                UiPregameCameraSetModeTargets(&c, m);
                ops << "mode " << m << "\n";
            } else if (kind <= 4) {
                const float t = unit(rng) * 0.2f;
                UiPregameCameraTick(&c, t);
                ops << "tick " << t << "\n";
            } else if (kind <= 7) {
                // Drags of a few units, some of one unit, with either button.
                const float dx = std::round((unit(rng) - 0.5f) * 400.0f);
                // Two times in three dy is a whole number from -200 to 200, otherwise it is 0.01
                // up or down, which tries the sign of a tiny drag.
                const float dy = rng() % 3 ? std::round((unit(rng) - 0.5f) * 400.0f) : (rng() % 2 ? 1.0f : -1.0f) * 0.01f;
                // The right button alone comes up in a third of the drags, the left alone in half
                // and both together in a sixth.
                const uint32_t held = rng() % 3 == 0 ? kRight : (rng() % 4 ? kLeft : kLeft | kRight);
                UiPregameCameraMove(&c, dx, dy, held);
                ops << "move " << dx << " " << dy << " " << held << "\n";
            } else if (kind == 8) {
                const float d = float(int32_t(rng() % 481) - 240);
                UiPregameCameraWheel(&c, d);
                ops << "wheel " << d << "\n";
            } else if (kind == 9) {
                const bool none = rng() % 3 == 0;
                const float a = none ? 0.0f : 40.0f + unit(rng) * 60.0f;
                // With a = 50, b falls between 50 and 65 and full between 40 and 60, so full can
                // lie on either side of a. All three zero stands for a character without heights.
                const float b = none ? 0.0f : a * (1.0f + unit(rng) * 0.3f);
                const float full = none ? 0.0f : a * (0.8f + unit(rng) * 0.4f);
                UiPregameCameraSetFocus(&c, a, b, full);
                ops << "focus " << a << " " << b << " " << full << "\n";
            } else {
                const float v = 20.0f + unit(rng) * 200.0f;
                UiPregameCameraFrame(&c, v);
                ops << "frame " << v << "\n";
            }
            states.push_back(State(c));
        }
        TempDir dir;
        const std::string path = dir.Path() + "/ops.txt";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the model opens it.
        std::ofstream(path) << ops.str();
        const CommandRun model = RunCommand(std::string(VdSystemPython()) + " " +
                                            VdSourcePath("/tests/Ui/ui_pregame_camera_model.py") + " " + path);
        ASSERT_EQ(model.status, 0) << model.output;
        std::istringstream lines(model.output);
        std::string line;
        for (size_t step = 0; step < states.size(); ++step) {
            ASSERT_TRUE(std::getline(lines, line)) << "the model stopped at step " << step;
            std::istringstream words(line);
            for (size_t k = 0; k < states[step].size(); ++k) {
                float want = 0;
                ASSERT_TRUE(words >> want) << "step " << step << " field " << k;
                const float got = states[step][k];
                // An absolute part for values near zero plus a relative one: a wanted 100 may be
                // off by 0.0022.
                ASSERT_NEAR(got, want, 2e-4f + 2e-5f * std::fabs(want))
                    << "step " << step << " field " << k << "\n" << ops.str().substr(0, 4000);
            }
        }
    }
}

TEST(UiPregameCamera, TheModesLimitWhatTheMouseMoves) {
    struct Case {
        const char *what;
        uint32_t mode;
        float dx, dy;
        uint32_t held;
        float wheel;
        bool yawMoves, pitchMoves;
        float distance;
    } const table[] = {
        {"mode 0: drags and the wheel do nothing", 0, 50, 50, kLeft, 0, false, false, 100},
        {"mode 0: the wheel does nothing", 0, 0, 0, 0, 240, false, false, 100},
        {"mode 1: a vertical drag leaves the pitch", 1, 0, 80, kLeft, 0, false, false, 120.00001f},
        {"mode 1: a horizontal drag turns", 1, 80, 0, kLeft, 0, true, false, 120.00001f},
        {"mode 1: no zoom", 1, 0, 1, kRight, 0, false, false, 120.00001f},
        {"mode 3: one unit of a right drag jumps to the near limit", 3, 0, 1, kRight, 0, false, false, 85},
        {"mode 3: one unit the other way to the far limit", 3, 0, -1, kRight, 0, false, false, 250},
        {"mode 3: the wheel zooms in steps", 3, 0, 0, 0, -240, false, false, 127.5f},
        {"mode 2: the wheel never passes the far limit", 2, 0, 0, 0, -24000, false, false, 250},
        {"mode 3: the left button wins over the right", 3, 10, 10, kLeft | kRight, 0, true, true, 100},
    };
    for (const Case &t : table) {
        SCOPED_TRACE(t.what);
        UiPregameCamera c;
        UiPregameCameraInit(&c);
        UiPregameCameraSetModeTargets(&c, t.mode);
        // The targets reached: distance, pitch and field of view at rest.
        for (int i = 0; i < 2000; ++i)
            UiPregameCameraTick(&c, 0.01f);
        // Mode 0 has been turning through all the ticks, so the yaw is put at a known value, with
        // target and current equal as the check below demands.
        if (t.mode == 0)
            c.yaw.current = c.yaw.target = 0.5f;
        const float yaw = c.yaw.current, pitch = c.pitch.current, distance = c.distance.current;
        UiPregameCameraMove(&c, t.dx, t.dy, t.held);
        UiPregameCameraWheel(&c, t.wheel);
        EXPECT_EQ(c.yaw.current != yaw, t.yawMoves);
        EXPECT_EQ(c.pitch.current != pitch, t.pitchMoves);
        EXPECT_EQ(c.yaw.current, c.yaw.target) << "a drag never eases";
        EXPECT_NEAR(c.distance.current, t.distance, 1e-3f) << "from " << distance;
        EXPECT_NEAR(c.distance.current, c.distance.target, 1e-3f) << "a zoom never eases";
    }
}

TEST(UiPregameCamera, ModeThreeAgainKeepsThePoseAndFromModeZeroResetsIt) {
    UiPregameCamera c;
    UiPregameCameraInit(&c);
    UiPregameCameraSetModeTargets(&c, 3);
    EXPECT_FLOAT_EQ(c.pitch.target, 0.0190058f);
    UiPregameCameraMove(&c, 300, 100, kLeft);
    // By the table above, one unit this way sends the distance to the far limit of 250, so it
    // differs from the 100 that a reset brings back.
    UiPregameCameraMove(&c, 0, -1, kRight);
    const float yaw = c.yaw.target, pitch = c.pitch.target, distance = c.distance.target;
    UiPregameCameraSetModeTargets(&c, 3);
    EXPECT_EQ(c.yaw.target, yaw);
    EXPECT_EQ(c.pitch.target, pitch);
    EXPECT_EQ(c.distance.target, distance);
    // Passing through mode 0 is what makes mode 3 set its defaults anew; the repeat above left all
    // three targets alone.
    UiPregameCameraSetModeTargets(&c, 0);
    UiPregameCameraSetModeTargets(&c, 3);
    EXPECT_EQ(c.yaw.target, 0.0f);
    EXPECT_FLOAT_EQ(c.pitch.target, 0.0190058f);
    EXPECT_EQ(c.distance.target, 100.0f);
}

TEST(UiPregameCamera, ACharacterWithoutHeightsIsFramedAsSeventyTall) {
    UiPregameCamera c;
    UiPregameCameraInit(&c);
    UiPregameCameraSetModeTargets(&c, 3);
    UiPregameCameraSetFocus(&c, 50, 60, 55);
    // The zeros replace the heights set just before, and the 123 is ignored with them: both focus
    // values become 70.
    UiPregameCameraSetFocus(&c, 0, 0, 123);
    EXPECT_EQ(c.focusFull, 70.0f);
    EXPECT_EQ(c.focusB, 70.0f);
    // The look height is 70 less half the view, but no lower than half of 70: a view of 100 would
    // give 20 and so gets 35.
    UiPregameCameraFrame(&c, 100.0f);
    EXPECT_FLOAT_EQ(c.look.target.y, 35.0f) << "half of 70 when the view covers more";
    UiPregameCameraFrame(&c, 60.0f);
    EXPECT_FLOAT_EQ(c.look.target.y, 40.0f) << "70 - 60 / 2";
}

TEST(UiPregameCamera, TheYawTurnsTheLongWayAcrossTheSeam) {
    UiPregameCamera c;
    UiPregameCameraInit(&c);
    UiPregameCameraSetModeTargets(&c, 3);
    c.yaw.current = 3.0f;
    c.yaw.target = -3.0f;
    // The short way over the seam is about 0.28 rad and would raise the yaw; the way through 0 is
    // 6 rad and lowers it.
    UiPregameCameraTick(&c, 0.1f);
    EXPECT_LT(c.yaw.current, 3.0f) << "towards -3 through 0, not across pi";
    UiPregameCameraSetModeTargets(&c, 0);
    c.yaw.current = c.yaw.target = 3.14159f;
    // At 0.01 rad/s this tick adds 0.001, giving 3.14259, just past pi, which wraps to about
    // -3.1406.
    UiPregameCameraTick(&c, 0.1f);
    EXPECT_LT(c.yaw.current, 0.0f) << "mode 0's own turn wraps past pi";
}

}  // namespace pregame_camera_test
