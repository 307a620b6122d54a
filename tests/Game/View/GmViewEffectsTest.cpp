// The view's screen effects against a float32 model of the preset rules
// (every preset, three strengths, one past the table), and its shakes
// through the camera's scripted world: weaker with distance, none once
// nothing is left, none for a missing agent or a value that is no number.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <sstream>
#include <string>

#include "Game/View/GmCamFixture.h"
#include "Game/View/GmViewInt.h"
#include "Client/Cinematic/CiCliApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace gm_view_effects_test {

// Two parts of the view are checked by their results. The screen effects are compared row by row
// with the output of a Python model, which gives a preset, a strength, a kind and, for a full
// effect, its values. The shakes are sent as UI messages to GmViewCamOnUiMessage over a scripted
// camera world, and the outcome is read from GmCamState.
TEST(GmViewScreenEffect, EveryPresetAndStrengthIsTheModelsAndAPresetPastTheTableIsIgnored) {
    const CommandRun model = RunCommand(std::string(VdSystemPython()) + " " +
                                        VdSourcePath("/tests/Game/View/gm_screen_effect_model.py"));
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream lines(model.output);
    uint32_t rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
        std::istringstream in(line);
        uint32_t preset = 0;
        float strength = 0;
        std::string kind;
        in >> preset >> strength >> kind;
        SCOPED_TRACE(line);
        GmScreenEffect e;
        const uint32_t applied = GmViewScreenEffectFor(preset, strength, &e);
        if (kind == "ignored") {
            EXPECT_EQ(applied, 0u);
            // The row still counts, since rows is incremented in the loop header.
            continue;
        }
        ASSERT_EQ(applied, 1u);
        EXPECT_EQ(e.fadeOut, kind == "fade" ? 1u : 0u);
        // For a fade only the flag is compared; no further values are read from the row.
        if (kind == "fade")
            continue;
        float pair0, pair1, amount, t0, t1, t2;
        uint32_t colour;
        in >> pair0 >> pair1 >> colour >> amount >> t0 >> t1 >> t2;
        EXPECT_FLOAT_EQ(e.pair[0], pair0);
        EXPECT_FLOAT_EQ(e.pair[1], pair1);
        EXPECT_EQ(e.colour, colour);
        EXPECT_FLOAT_EQ(e.tintAmount, amount);
        EXPECT_FLOAT_EQ(e.triple[0], t0);
        EXPECT_FLOAT_EQ(e.triple[1], t1);
        EXPECT_FLOAT_EQ(e.triple[2], t2);
    }
    // Guards the loop itself: empty or shortened model output would otherwise pass without a
    // comparison.
    EXPECT_EQ(rows, 30u);
    GmScreenEffect e;
    // A strength that is no number is refused even for preset 0.
    EXPECT_EQ(GmViewScreenEffectFor(0, std::nanf(""), &e), 0u);
}

// The messages carry floats as raw 32-bit words, so 1.0f travels as 0x3F800000 and not as the
// integer 1.
uint32_t Bits(float v) {
    return std::bit_cast<uint32_t>(v);
}

TEST(GmViewShake, AShakeAwayFromTheOwnCharacterIsWeakerByItsDistance) {
    using namespace gmcam_test;
    CamWorld world;
    g.player = kAgent;
    g.avatars[kAgent].position = {0, 0, 0};
    g.avatars[kOther].position = {600, 800, 0};  // 1000 away
    struct Case {
        const char *what;
        UiMsg code;
        std::vector<uint32_t> words;
        float magnitude;  // 0: no shake
    };
    // The expected loss is 0.0032 for each unit of distance. At 1000 units 16 becomes 12.8, and 3
    // would fall below zero, so there is no shake. The point (300, 400) is 500 away, so 4 becomes
    // 2.4.
    const Case cases[] = {
        {"a shake where the player stands", UI_MSG_SERVER_PAIR, {Bits(5), Bits(1)}, 5},
        {"at an agent 1000 away", UI_MSG_SERVER_TRIPLE, {Bits(16), Bits(0.25f), kOther}, 16 - 3.2f},
        {"too far to be felt", UI_MSG_SERVER_TRIPLE, {Bits(3), Bits(0.25f), kOther}, 0},
        {"at a missing agent", UI_MSG_SERVER_TRIPLE, {Bits(16), Bits(0.25f), 99}, 0},
        {"at a point, its height not counted", UI_MSG_SERVER_POSITION, {Bits(4), Bits(1), Bits(300), Bits(400), 0, 0},
         4 - 1.6f},
        {"a magnitude that is no number", UI_MSG_SERVER_PAIR, {Bits(std::nanf("")), Bits(1)}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the shake of the case before, so that a magnitude of 0 means this message started
        // none.
        GmCamShake(0, 0);
        GmViewCamOnUiMessage(c.code, uintptr_t(c.words.data()));
        EXPECT_NEAR(GmCamState().shakeMagnitude, c.magnitude, 1e-4f);
        EXPECT_EQ(GmCamState().shakeTime > 0, c.magnitude > 0);
    }
    g.player = 0;
    // The same words gave a shake of 12.8 above; only the missing own character differs.
    const uint32_t words[3] = {Bits(16), Bits(0.25f), kOther};
    GmCamShake(0, 0);
    GmViewCamOnUiMessage(UI_MSG_SERVER_TRIPLE, uintptr_t(words));
    EXPECT_EQ(GmCamState().shakeTime, 0.0f) << "no own character, no distance";

    // The second value arrives as the shake's period and the third as its time, both unchanged,
    // hence the exact comparisons.
    const CiCliMsgViewEffectB smooth{2.0f, 0.1f, 3.0f};
    GmViewCamOnUiMessage(UI_MSG_VIEW_EFFECT_B, uintptr_t(&smooth));
    EXPECT_EQ(GmCamState().shakePeriod, 0.1f);
    EXPECT_EQ(GmCamState().shakeTime, 3.0f);
}

}  // namespace gm_view_effects_test
