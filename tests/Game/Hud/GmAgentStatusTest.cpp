// The agent status panel's rules: a bar's number, pips, value and reach
// against an independent model (the dead, the fractional and the capped
// among them), the panel's measure and the order of its tints.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Game/Hud/GmAgentStatusApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Tests the status panel's arithmetic without creating a frame. The fill function is compared line
// by line with the output of a separate Python model, then with a few hand-worked rows. The
// measure and tint functions follow, each fed style or state flags chosen so that one rule at a
// time decides the result.
TEST(GmAgentStatusFill, NumberPipsValueAndReachMatchTheModel) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Hud/gm_status_fill_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    size_t cases = 0, negative = 0;
    for (std::string line; std::getline(in, line);) {
        // Each output line holds thirteen fields: nine inputs, then the expected number, pips,
        // value and reach.
        std::istringstream f(line);
        GmStatusBarRecord r{};
        float divisor = 0, scale = 0;
        uint32_t minimum = 0, numbers = 0, number = 0, value = 0, reach = 0;
        int32_t pips = 0;
        f >> r.fraction >> r.maximum >> r.rate >> r.cap >> r.flags >> divisor >> minimum >> scale >> numbers >>
            number >> pips >> value >> reach;
        // A short or malformed line leaves the stream failed. Stopping here keeps half-read zeros
        // from being compared as if they were a case.
        ASSERT_FALSE(f.fail()) << line;
        const GmStatusFill got = GmAgentStatusFill(r, divisor, minimum, scale, numbers != 0);
        EXPECT_EQ(got.number, number) << line;
        EXPECT_EQ(got.pips, pips) << line;
        EXPECT_EQ(got.value, value) << line;
        EXPECT_EQ(got.reach, reach) << line;
        negative += pips < 0 ? 1 : 0;
        ++cases;
    }
    // Without these minimums an empty model output would pass, since the loop would compare
    // nothing. The second one makes sure that losing bars, with pips below zero, are covered as
    // well.
    EXPECT_GT(cases, 500u);
    EXPECT_GT(negative, 50u);
}

TEST(GmAgentStatusFill, TheNamedCases) {
    struct Case {
        GmStatusBarRecord record;
        float divisor;
        uint32_t minimum;
        float scale;
        GmStatusFill want;
    };
    // Value and reach are in units of 1/2048: 0.4 / 480 x 2048 is 1.7 and gives 2, 0.4 / 30 x 2048
    // is 27.3 and gives 27, and 0.8 x 2048 is 1638.4 and gives 1638. Pips are maximum x rate /
    // divisor: 480 / 120 / 2 is 2, and 30 / 120 / 0.33 is 0.76, which gives 1. The minimum of 1
    // lifts 0.4 health to 1 but leaves the dead bar at 0.
    const Case cases[] = {
        {{0, 480, 0, 1, 0x10}, 2, 1, -1, {0, 0, 0, 2048}},             // dead: 0, empty fill
        {{0.4f / 480, 480, 0, 1, 0}, 2, 1, -1, {1, 0, 2, 2048}},       // 0.4 health shows 1
        {{0.4f / 30, 30, 0, 1, 0}, 0.33f, 0, -1, {0, 0, 27, 2048}},    // 0.4 energy shows 0
        {{1, 480, 1.0f / 120, 1, 0}, 2, 1, -1, {480, 2, 2048, 2048}},  // 4 a second: 2 pips
        {{1, 30, 1.0f / 120, 1, 0}, 0.33f, 0, -1, {30, 1, 2048, 2048}},
        {{1, 480, 0, 1, 0x20}, 2, 1, 0.8f, {480, 0, 1638, 1638}},  // capped at 80 %
    };
    for (const Case &c : cases) {
        const GmStatusFill got = GmAgentStatusFill(c.record, c.divisor, c.minimum, c.scale, true);
        EXPECT_EQ(got.number, c.want.number) << c.record.maximum << " " << c.record.fraction;
        EXPECT_EQ(got.pips, c.want.pips) << c.record.maximum;
        EXPECT_EQ(got.value, c.want.value) << c.record.maximum;
        EXPECT_EQ(got.reach, c.want.reach) << c.record.maximum;
    }
    // These are the inputs of the fourth row, which gave 480 and 2 pips; the last argument alone
    // turns both to 0.
    const GmStatusFill quiet = GmAgentStatusFill({1, 480, 1.0f / 120, 1, 0}, 2, 1, -1, false);
    EXPECT_EQ(quiet.number + uint32_t(quiet.pips), 0u) << "no number and no pips without style 0x80000";
}

TEST(GmAgentStatusMeasure, TheHudFormTakesAPartOfTheLongSideAndBothBarsAddTwelve) {
    // The long side is the width here, so the bar is 0.08 x 400 = 32 high. The second bar below
    // raises that to 44.
    const FrSize energy = GmAgentStatusMeasure(400, 100, kGmStatusHud | kGmStatusEnergy);
    EXPECT_FLOAT_EQ(energy.w, 400);
    EXPECT_FLOAT_EQ(energy.h, 32);
    const FrSize both = GmAgentStatusMeasure(400, 100, kGmStatusHud | kGmStatusEnergy | kGmStatusHealth);
    EXPECT_FLOAT_EQ(both.h, 44);
    const FrSize tall = GmAgentStatusMeasure(30, 500, kGmStatusHud | kGmStatusHealth);
    EXPECT_FLOAT_EQ(tall.w, 30) << "0.08 x 500 = 40 is cut to the width";
    EXPECT_FLOAT_EQ(tall.h, 500);
    // 0.08 x 10 is 0.8, which is raised to 4 even though the height offered is 2.
    EXPECT_FLOAT_EQ(GmAgentStatusMeasure(10, 2, kGmStatusHud | kGmStatusHealth).h, 4) << "at least 4";
    // Without the HUD flag the height is 22, not the 32 that the share of the long side would
    // give.
    EXPECT_FLOAT_EQ(GmAgentStatusMeasure(400, 100, kGmStatusHealth).h, 22);
}

TEST(GmAgentStatusTint, InactiveThenDeadThenGoneThenTargetedThenWhite) {
    // All four states are set at once and then removed from the strongest down, so each check
    // shows which state wins over those still set.
    const uint32_t all = kGmStatusInactive | kGmStatusDead | kGmStatusGone | kGmStatusTargeted;
    EXPECT_EQ(GmAgentStatusTint(all, kGmStatusDecorations), 0xFF808080u);
    EXPECT_EQ(GmAgentStatusTint(all & ~kGmStatusInactive, kGmStatusDecorations), 0xFFA0A0A0u);
    EXPECT_EQ(GmAgentStatusTint(kGmStatusGone | kGmStatusTargeted, kGmStatusDecorations), 0xFFC0C0C0u);
    EXPECT_EQ(GmAgentStatusTint(kGmStatusTargeted, kGmStatusDecorations), 0xFFFFEB46u);
    EXPECT_EQ(GmAgentStatusTint(kGmStatusTargeted, 0), 0xFFFFFFFFu) << "targeted shows only with decorations";
    // The over state has no tint of its own and falls through to white.
    EXPECT_EQ(GmAgentStatusTint(kGmStatusOver, kGmStatusDecorations), 0xFFFFFFFFu);
}

}  // namespace
