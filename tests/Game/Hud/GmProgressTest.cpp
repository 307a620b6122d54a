// Mission and level progress: the arranges and the smoothing against a
// Python model; then on the software device with the mission and character
// clients' own state: an objective gliding on the smoothing map and
// animating by its rate elsewhere, entries fading in and out, and the level
// bar with its level-up button kept by a preference.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/CharData.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliScope.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Hud/GmProgressApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestPaths.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_progress_test {

// Runs the Python model and returns its output line by line. A failed run is a non-fatal failure
// here and may leave few lines or none, so callers check how many they got before relying on them.
std::vector<std::string> ModelLines() {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Hud/gm_progress_model.py"));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(GmProgressRules, TheArrangesMatchTheModelOfTheHalves) {
    size_t arranges = 0, buttons = 0;
    for (const std::string &line : ModelLines()) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "arrange") {
            float w, h;
            uint32_t lower, left, n;
            // The line holds the panel's size, two flags and n, then n sizes, then the n points
            // the model expects. Lines of another kind are passed over.
            f >> w >> h >> lower >> left >> n;
            std::vector<FrSize> sizes(n);
            for (FrSize &s : sizes)
                f >> s.w >> s.h;
            const std::vector<FrPoint> at = GmMissionProgressArrange(w, h, lower != 0, left != 0, sizes);
            // Has to be fatal: the loop below indexes the result by the model's count.
            ASSERT_EQ(at.size(), n) << line;
            for (uint32_t i = 0; i < n; ++i) {
                float x, y;
                f >> x >> y;
                EXPECT_NEAR(at[i].x, x, 1e-2f) << line << " entry " << i;
                EXPECT_NEAR(at[i].y, y, 1e-2f) << line << " entry " << i;
            }
            // A line that ends too early leaves the stream failed, so this catches numbers that
            // were missing from the model's output.
            ASSERT_FALSE(f.fail()) << line;
            ++arranges;
        } else if (kind == "button") {
            float w, h, bw, bh, x, y, nw, nh;
            uint32_t lower, right;
            f >> w >> h >> bw >> bh >> lower >> right >> x >> y >> nw >> nh;
            ASSERT_FALSE(f.fail()) << line;
            const GmLevelButtonPlace p = GmLevelProgressButton(w, h, {bw, bh}, lower != 0, right != 0);
            EXPECT_NEAR(p.at.x, x, 1e-2f) << line;
            EXPECT_NEAR(p.at.y, y, 1e-2f) << line;
            EXPECT_NEAR(p.size.w, nw, 1e-2f) << line;
            EXPECT_NEAR(p.size.h, nh, 1e-2f) << line;
            ++buttons;
        }
    }
    // Without these counts the test would pass when the model printed nothing at all.
    EXPECT_GT(arranges, 100u);
    EXPECT_GT(buttons, 100u);
    // The level bar: a tenth of its long side, never thinner than 4.
    struct Case {
        float aw, ah, w, h;
    };
    // The long side is kept and the thickness is held to 0.08 of it: 400 x 0.08 = 32 out of 50
    // available, 300 x 0.08 = 24 out of 50. With 10 available the bar keeps 10, and 40 x 0.08 =
    // 3.2 is raised to 4.
    for (const Case c : {Case{400, 10, 400, 10}, Case{400, 50, 400, 32}, Case{40, 10, 40, 4}, Case{10, 300, 10, 300},
                         Case{50, 300, 24, 300}}) {
        const FrSize s = GmLevelProgressMeasure(c.aw, c.ah);
        EXPECT_FLOAT_EQ(s.w, c.w) << c.aw << " x " << c.ah;
        EXPECT_FLOAT_EQ(s.h, c.h) << c.aw << " x " << c.ah;
    }
}

// The mission messages carry floats as their raw 32 bits in integer arguments. Copying the bytes
// keeps the pattern; a plain conversion would turn 0.25 into 0.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

class GmProgress : public UiSkinFixture {
protected:
    void SetUp() override {
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_msCliRecord = &record;
        // Static because its address is handed to the mission client and must stay valid after
        // SetUp returns. It is the recording world with its UI posts sent on to the frame system,
        // which is how the panel hears of objectives.
        static const MsCliWorld kWorld = [] {
            MsCliWorld w = kMsCliRecordingWorld;
            w.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
            return w;
        }();
        MsCliSetWorldForTest(&kWorld);
        parent = MakeParent();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        MsCliSetWorldForTest(nullptr);
        g_msCliRecord = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    void Enter(uint32_t map) { MsCliOnMsg19b(9, map, 1, 1, 0, 0); }
    HFrame Mission() {
        panel = FrCreate(parent, 0, 84, GmMissionProgressProc, 0, nullptr);
        return Place(panel, {824, 370}, {200, 40});
    }
    // Adds an objective with rate and level as fractions of the bar, then runs a frame so that its
    // entry exists when the test looks it up.
    void Objective(uint32_t index, float level, float rate = 0) {
        MsCliOnMsg1a2(index, TextEncodeId(61000 + index), nullptr, 0, Bits(rate), Bits(level), 0, 0);
        Frame();
    }
    // Asks the bar for its value with message 70, as Maximum does with 71; 0 comes back if nothing
    // answers.
    static uint32_t Value(HFrame progress) {
        uint32_t v = 0;
        FrSendMsg(progress, 70, 0, &v);
        return v;
    }
    static uint32_t Maximum(HFrame progress) {
        uint32_t m = 0;
        FrSendMsg(progress, 71, 0, &m);
        return m;
    }
    // The path is panel, entry by objective index, the entry's bar part, then its child 0. The
    // index is the one from the mission message, not the order of arrival.
    HFrame ObjectiveBar(uint32_t index) const {
        return FrGetChild(FrGetChild(FrGetChild(panel, int32_t(index)), kGmProgressEntryBar), 0);
    }

    CPropContext *context = nullptr;
    MsCliRecord record;
    HFrame parent = 0, panel = 0;
};

TEST_F(GmProgress, OnTheSmoothingMapAnObjectiveGlidesFromOneValueToTheNext) {
    Enter(kGmProgressSmoothMap);
    Mission();
    Objective(3, 0.2f);
    const HFrame bar = ObjectiveBar(3);
    ASSERT_TRUE(bar);
    // 0.2 x 2048 = 409.6, rounded to 410.
    EXPECT_EQ(Value(bar), 410u);
    EXPECT_EQ(Maximum(bar), kGmProgressMaximum);
    Frame(250);  // the frame system passes a quarter second on whole
    // Raises the level to 0.8, which is 1638 on the bar; a bar that jumped would show that on the
    // first frame.
    MsCliOnMsg1a4(3, 0, 0, Bits(0.8f), 0, 0);
    std::vector<uint32_t> want;
    for (const std::string &line : ModelLines())
        if (line.rfind("glide ", 0) == 0) {
            std::istringstream f(line.substr(6));
            float dt;
            // The first number on the line is the time step, read here to get past it to the
            // values.
            f >> dt;
            for (uint32_t v; f >> v;)
                want.push_back(v);
        }
    // Fatal, because want[0] is read next and must exist.
    ASSERT_EQ(want.size(), 12u);
    EXPECT_LT(want[0], 1000u) << "the model glides";
    for (uint32_t i = 0; i < want.size(); ++i) {
        Frame(250);
        EXPECT_NEAR(double(Value(bar)), double(want[i]), 1.0) << "tick " << i;
    }
}

TEST_F(GmProgress, ElsewhereAnObjectiveJumpsAndRunsAtItsRateAndEntriesFadeInAndOut) {
    Enter(100);
    Mission();
    Objective(1, 0.25f, 0.1f);
    const HFrame entry = FrGetChild(panel, 1);
    ASSERT_TRUE(entry);
    EXPECT_LT(FrGetAlpha(entry), 0.5f) << "fading in over 0.2 s";
    const HFrame bar = ObjectiveBar(1);
    // The bar already runs at about 205 a second, so the frames since the objective came may have
    // moved it a little past 0.25 x 2048 = 512.
    EXPECT_NEAR(double(Value(bar)), 512.0, 10.0);
    for (int i = 0; i < 4; ++i)
        Frame(250);
    EXPECT_FLOAT_EQ(FrGetAlpha(entry), 1.0f);
    EXPECT_NEAR(double(Value(bar)), 512.0 + 205.0, 12.0) << "a second at round(0.1 x 2048) a second";

    Objective(2, 0.5f);
    for (int i = 0; i < 2; ++i)
        Frame(250);
    // Index 1 of the rectangle is the bottom edge and 3 the top, with y growing upward: the
    // difference is the gap between the first entry and the one below it.
    const float *a = FrLookup(entry)->rect.frame, *b = FrLookup(FrGetChild(panel, 2))->rect.frame;
    EXPECT_NEAR(a[1] - b[3], 3.0f, 0.01f) << "a wide panel in the upper half stacks downward 3 apart";

    MsCliOnMsg1a3(1);
    Frame(250);
    EXPECT_TRUE(FrGetChild(panel, 1)) << "still fading out";
    // After 0.25 s of the 0.4 s fade, 1 - 0.625 = 0.375 is left. The next 250 ms pass the end, and
    // one more frame lets the entry go.
    EXPECT_NEAR(FrGetAlpha(FrGetChild(panel, 1)), 1 - 0.25f / 0.4f, 0.01f);
    Frame(250);
    Frame();
    EXPECT_FALSE(FrGetChild(panel, 1)) << "gone once the 0.4 s fade ended";
}

TEST_F(GmProgress, TheLevelBarAndItsButtonKeptByAPreference) {
    // Cleared first, since the button depends on a stored flag that could be set before the panel
    // is made.
    PrefSetFlag(kGmLevelUpPref, 0);
    HFrame level = FrCreate(parent, 0, 79, GmLevelProgressProc, 0, nullptr);
    Place(level, {312, 100}, {400, 10});
    const HFrame bar = FrGetChild(level, kGmLevelBar);
    EXPECT_EQ(Value(bar), 0u) << "no experience: empty";
    EXPECT_EQ(Maximum(bar), CharXpForLevel(1)) << "level 1 needs 2000";
    EXPECT_EQ(Maximum(bar), 2000u);
    EXPECT_FALSE(FrGetChild(level, kGmLevelButton));

    FrPostUi<UI_MSG_POINTS_CHANGED>(9);
    Frame();
    EXPECT_TRUE(PrefGetFlag(kGmLevelUpPref)) << "a level-up sets the preference";
    const HFrame button = FrGetChild(level, kGmLevelButton);
    ASSERT_TRUE(button);
    // A further frame before the rectangles are read, so that the new button has been laid out.
    Frame();
    const float *r = FrLookup(button)->rect.frame, *p = FrLookup(level)->rect.frame;
    EXPECT_NEAR(r[1], p[3] + 1, 0.01f) << "a bar in the lower half has its button above it";
    EXPECT_NEAR(r[2] - r[0], p[2] - p[0], 0.01f) << "widened to the horizontal bar";

    // Nothing is posted between the old panel and the new one, so the button can come back from
    // the preference alone.
    FrDestroy(level);
    Frame();
    level = FrCreate(parent, 0, 79, GmLevelProgressProc, 0, nullptr);
    Place(level, {312, 100}, {400, 10});
    EXPECT_TRUE(FrGetChild(level, kGmLevelButton)) << "back after a restart: it is a preference";

    // The 0 in the second word is what takes the button away; it also clears the preference, so a
    // new panel would start without it.
    const uint32_t spent[2] = {9, 0};
    FrPostUi<UI_MSG_ATTRIBUTE_POINTS_CHANGED>(spent);
    Frame();
    EXPECT_FALSE(PrefGetFlag(kGmLevelUpPref));
    EXPECT_FALSE(FrGetChild(level, kGmLevelButton)) << "no free points left: the button goes";
}

}  // namespace gm_progress_test
