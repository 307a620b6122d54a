// The cinematic effects layer: the letterbox against a Python model over
// screen sizes, and on the software device with injected time the
// cinematic's begin and end with and without data, the title cards, the
// bars switched by message and by key 66 (only while instance flag B is
// set, following its changes), the skip button's one request, the fades,
// and a second begin or an end without a begin from the server.
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrNames.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/View/GmViewInt.h"
#include "TestSupport/TestPaths.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_cinematic_test {

// The model script prints one "width height bar" triple per screen size. Its exit status is
// asserted first, so a script that failed to run is reported with its output instead of being read
// as data.
TEST(GmCinematicBars, EveryScreenSizeIsTheModelsAndTheBarsStayWithinAQuarterAndASixteenth) {
    const CommandRun model =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/View/gm_cinematic_bars_model.py"));
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream in(model.output);
    float w = 0, h = 0;
    double bar = 0;
    uint32_t rows = 0;
    while (in >> w >> h >> bar) {
        const FrRectF r = GmCinematicBarHeights(w, h);
        // The tolerance grows with the screen, for example 0.7 at a height of 700, while the
        // bounds below use a fixed 0.001.
        EXPECT_NEAR(r.bottom, bar, 1e-3 * h) << w << " x " << h;
        EXPECT_EQ(r.top, r.bottom);
        EXPECT_EQ(r.left, 0.0f);
        EXPECT_EQ(r.right, 0.0f);
        EXPECT_GE(r.bottom, h / 16 - 1e-3f) << w << " x " << h;
        EXPECT_LE(r.bottom, h / 4 + 1e-3f) << w << " x " << h;
        ++rows;
    }
    // The read loop ends at the first token that is not a number, so without this count empty or
    // broken output would pass with no size compared.
    EXPECT_GT(rows, 200u);
    // One value fixed by hand, independent of the script; it lies between the bounds for that
    // height, 768 / 16 = 48 and 768 / 4 = 192.
    EXPECT_NEAR(GmCinematicBarHeights(1024, 768).bottom, 107.24f, 0.01f);
}

// Lives outside the fixture because the skip handler is a lambda without captures; SetUp zeroes
// it, so each test counts from 0.
uint32_t g_skips = 0;

// Drives the effects layer through posted messages. The helpers that post or press a key also run
// a frame, so a test can look at the layer's children straight after the call.
class GmCinematic : public UiSkinFixture {
protected:
    void SetUp() override {
        AgModuleRegister();
        MsCliModuleRegister();
        UiSkinFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it has to be checked
        // here. TearDown runs even after this early return, which is why it tests parent and
        // context before using them.
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_skips = 0;
        GmCinematicSetSkipForTest([] { ++g_skips; });
        parent = MakeParent();
    }
    void TearDown() override {
        // The frames go first, and one more frame runs while the property context is still set.
        // The context is then unset before it is destroyed, so the current context never points at
        // a dead object.
        if (parent)
            FrDestroy(parent);
        Frame();
        GmCinematicSetSkipForTest(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // The 1000 x 700 placement is what the tests' coordinates rest on. The assertion leaves only
    // this helper, not the calling test.
    void Make(uint32_t style = kFrStyleFillParent) {
        layer = FrCreate(parent, style, 1, GmCinematicEffectsProc, 0, nullptr);
        ASSERT_TRUE(layer);
        Place(layer, {0, 0}, {1000, 700});
    }
    // Gives a false handle when the layer has no such child, which is how the tests check that
    // something is gone. Look the child up again after each step, since the layer creates and
    // removes its children as messages arrive.
    HFrame Child(uint32_t id) const { return FrGetChild(layer, int32_t(id)); }
    // Zero starts a cinematic without data, 1 one with data; the two differ in the fade and the
    // untitled card.
    void Begin(uint32_t data) {
        FrPostUi<UI_MSG_CINEMATIC_START>(data);
        Frame();
    }
    void End() {
        FrPostUi<UI_MSG_CINEMATIC_END>();
        Frame();
    }
    // The message carries a pointer to the parameter, which stays alive until the frame has run.
    void Bars(uint32_t on) {
        FrPostUi<UI_MSG_CINEMATIC_LETTERBOX>(&on);
        Frame();
    }
    // Advances in frames of 250 ms, so a time between steps is rounded up: 1.5 gives 6 frames,
    // while 0.3 would give 2, or 500 ms. A quarter is exact in a float, so long waits add no
    // rounding error.
    void Seconds(float s) {
        for (float t = 0; t < s; t += 0.25f)
            Frame(250);
    }
    // Changes the one bit in the mission state and leaves the others alone. The message is needed
    // as well, because the layer takes up or drops the key when told of the change.
    void FlagB(bool on) {
        uint32_t &state = MsCliGetContext()->missionState;
        state = on ? state | kMsCliStateFlagB : state & ~kMsCliStateFlagB;
        FrPostUi<UI_MSG_INSTANCE_FLAGS_CHANGED>();
        Frame();
    }
    // Press and release together, so a repeated call is a new key press and toggles again.
    void Key66() {
        FrKeyOnDown(66, 0, 6);
        FrKeyOnUp(66, 0, 6);
        Frame();
    }
    // The order is left, bottom, right, top with y growing upwards: the bottom bar starts at y = 0
    // and the top bar ends at 700.
    std::vector<float> Rect(HFrame f) const {
        const float *r = FrLookup(f)->rect.frame;
        return {r[0], r[1], r[2], r[3]};
    }

    CPropContext *context = nullptr;
    HFrame parent = 0, layer = 0;
};

TEST_F(GmCinematic, WithoutDataTheScreenIsBlackAndTheUntitledCardStaysUntilTheEnd) {
    Make();
    Begin(0);
    const HFrame skip = Child(kGmCinematicSkip);
    ASSERT_TRUE(skip);
    ASSERT_TRUE(Child(kGmCinematicVotes));
    EXPECT_FALSE(FrIsVisible(Child(kGmCinematicVotes))) << "no caption before a vote";
    ASSERT_TRUE(Child(kGmCinematicBarBottom));
    ASSERT_TRUE(Child(kGmCinematicBarTop));
    ASSERT_TRUE(Child(kGmCinematicFade));
    EXPECT_EQ(FrGetAlpha(Child(kGmCinematicFade)), 1.0f) << "black at once";
    ASSERT_TRUE(Child(kGmCinematicTitle));
    // 120 frames of 250 ms; a card with a time limit of its own would be expected to have gone by
    // then.
    Seconds(30);
    EXPECT_TRUE(Child(kGmCinematicTitle)) << "the untitled card outlasts any reading time";
    // The bars: the bottom one under the skip button, the top one above;
    // each as the letterbox rule gives for 1000 x 700.
    const float bar = GmCinematicBarHeights(1000, 700).bottom;
    ExpectRect(Child(kGmCinematicBarBottom), {0, 0, 1000, bar});
    ExpectRect(Child(kGmCinematicBarTop), {0, 700 - bar, 1000, 700});
    const std::vector<float> s = Rect(skip);
    EXPECT_NEAR(s[2], 1000, 0.01f) << "the skip button sits bottom right";
    EXPECT_NEAR(s[1], 0, 0.01f);
    EXPECT_LE(s[3], bar + 0.01f) << "inside the bottom bar";
    EXPECT_TRUE(ColorNear(At(500, bar / 2), 0xFF000000)) << "the bar is black";
    End();
    EXPECT_FALSE(Child(kGmCinematicSkip));
    EXPECT_FALSE(Child(kGmCinematicVotes));
    EXPECT_FALSE(Child(kGmCinematicBarBottom));
    EXPECT_FALSE(Child(kGmCinematicBarTop));
    EXPECT_FALSE(Child(kGmCinematicTitle)) << "a cinematic without data takes its card with it";
    // The fade is still running when the other children are already gone, so it is waited for
    // instead of checked at once.
    EXPECT_TRUE(FramesUntil([&] { return !Child(kGmCinematicFade); })) << "the black fades out and goes";
}

TEST_F(GmCinematic, WithDataAScriptedTitleCardOutlivesTheEndAndRunsOutOnItsOwn) {
    Make();
    Begin(1);
    EXPECT_FALSE(Child(kGmCinematicFade)) << "a cinematic with data starts unfaded";
    EXPECT_FALSE(Child(kGmCinematicTitle));
    // The two encoded text ids make the card a titled one, and 3000 is its hold time in
    // milliseconds.
    const CiCliMsgTitle title{TextEncodeId(61001), TextEncodeId(61002), 3000};
    FrPostUi<UI_MSG_CINEMATIC_TITLE>(&title);
    Frame();
    ASSERT_TRUE(Child(kGmCinematicTitle));
    End();
    EXPECT_TRUE(Child(kGmCinematicTitle));
    // 12 s leaves 9 s beyond the hold for fading in and out, so the check does not depend on the
    // exact fade lengths.
    Seconds(12);
    EXPECT_FALSE(Child(kGmCinematicTitle)) << "held 3 s, faded in and out";
}

TEST_F(GmCinematic, TheBarsFollowTheirMessageAndOffWhenOffLeavesNone) {
    Make();
    Bars(0);
    EXPECT_FALSE(Child(kGmCinematicBarBottom));
    EXPECT_FALSE(Child(kGmCinematicBarTop));
    Bars(1);
    const HFrame bottom = Child(kGmCinematicBarBottom);
    ASSERT_TRUE(bottom);
    // Comparing handles shows that the existing bar was kept; a pair destroyed and built again
    // would still pass a check for mere presence.
    Bars(1);
    EXPECT_EQ(Child(kGmCinematicBarBottom), bottom) << "on while on keeps the pair";
    Bars(0);
    Bars(0);
    EXPECT_FALSE(Child(kGmCinematicBarBottom));
    EXPECT_FALSE(Child(kGmCinematicBarTop));
}

TEST_F(GmCinematic, Key66TogglesTheBarsOnlyWhileFlagBIsSet) {
    Make();
    Key66();
    EXPECT_FALSE(Child(kGmCinematicBarBottom)) << "no flag, no key";
    FlagB(true);
    Key66();
    EXPECT_TRUE(Child(kGmCinematicBarBottom)) << "the flag's change registered the key";
    Key66();
    EXPECT_FALSE(Child(kGmCinematicBarBottom));
    // The bars are off at this point, so a key that was still registered would switch them on and
    // fail the next check.
    FlagB(false);
    Key66();
    EXPECT_FALSE(Child(kGmCinematicBarBottom)) << "the flag gone, the key is gone";
}

TEST_F(GmCinematic, TheSkipButtonSendsOneRequestAndTheVotesShowInTheTopBar) {
    Make();
    Begin(1);
    const HFrame skip = Child(kGmCinematicSkip);
    ASSERT_TRUE(skip);
    // Its own name in the frame tree, with the shared button's behaviour
    // under it: the clicks below still reach it.
    ASSERT_TRUE(FrGetFrameName(skip));
    EXPECT_STREQ(FrGetFrameName(skip), kGmCinematicSkipName);
    ASSERT_TRUE(FrGetFrameName(layer));
    EXPECT_STREQ(FrGetFrameName(layer), "GmCinematicEffects");
    const std::vector<float> r = Rect(skip);
    const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
    // The first click sends the request and disables the button; the other two must not raise the
    // count above 1.
    for (int i = 0; i < 3; ++i) {
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }
    EXPECT_EQ(g_skips, 1u);
    EXPECT_FALSE(FrIsEnabled(skip));
    // The caption exists from the beginning of the cinematic but is hidden; this message makes it
    // visible.
    const CiCliMsgSignal votes{2, 5};
    FrPostUi<UI_MSG_CINEMATIC_SIGNAL>(&votes);
    Frame();
    Frame();
    const HFrame caption = Child(kGmCinematicVotes);
    ASSERT_TRUE(caption);
    EXPECT_TRUE(FrIsVisible(caption));
    const float bar = GmCinematicBarHeights(1000, 700).top;
    const std::vector<float> c = Rect(caption);
    // The top bar reaches from 700 - bar to 700, so its middle is half a bar below the upper edge.
    EXPECT_NEAR((c[1] + c[3]) / 2, 700 - bar / 2, 0.5f) << "centred in the top bar";
    EXPECT_NEAR((c[0] + c[2]) / 2, 500, 0.5f);
}

TEST_F(GmCinematic, ASecondBeginReplacesTheButtonAndAnEndWithoutABeginStillClears) {
    Make();
    Begin(1);
    Begin(1);
    EXPECT_TRUE(Child(kGmCinematicSkip));
    EXPECT_TRUE(FrIsEnabled(Child(kGmCinematicSkip)));
    End();
    EXPECT_FALSE(Child(kGmCinematicSkip));
    // From here no cinematic is running: the bars and the subtitle come from their own messages,
    // and the end must still remove both.
    Bars(1);
    // 60 s is far longer than the test runs, so the subtitle can only disappear because of the end
    // message.
    const CiCliMsgSubtitle sub{TextEncodeId(61003), 60000};
    FrPostUi<UI_MSG_CINEMATIC_SUBTITLE>(&sub);
    Frame();
    ASSERT_TRUE(Child(kGmCinematicSubtitle));
    End();
    EXPECT_FALSE(Child(kGmCinematicBarBottom));
    EXPECT_FALSE(Child(kGmCinematicSubtitle));
}

TEST_F(GmCinematic, ASubtitleRunsItsTimeInTheBottomBarAndTextThatIsNoTextShowsNothing) {
    Make();
    Bars(1);
    // 1500 ms falls between the two waits of one second below: the subtitle is still there after
    // the first and gone after the second.
    const CiCliMsgSubtitle sub{TextEncodeId(61003), 1500};
    FrPostUi<UI_MSG_CINEMATIC_SUBTITLE>(&sub);
    Frame();
    Frame();
    const HFrame shown = Child(kGmCinematicSubtitle);
    ASSERT_TRUE(shown);
    const float bar = GmCinematicBarHeights(1000, 700).bottom;
    const std::vector<float> r = Rect(shown);
    EXPECT_NEAR((r[1] + r[3]) / 2, bar / 2, 0.5f);
    EXPECT_LE(r[2] - r[0], 800.01f) << "within 0.8 of the width";
    Seconds(1);
    EXPECT_TRUE(Child(kGmCinematicSubtitle));
    Seconds(1);
    EXPECT_FALSE(Child(kGmCinematicSubtitle)) << "gone after 1.5 s";
    // A terminated string that is not a valid encoded text. The earlier subtitle has already run
    // out, so a child found afterwards could only come from this message.
    const char16_t junk[] = {5, 0};
    const CiCliMsgSubtitle bad{junk, 1500};
    FrPostUi<UI_MSG_CINEMATIC_SUBTITLE>(&bad);
    Frame();
    EXPECT_FALSE(Child(kGmCinematicSubtitle));
}

TEST_F(GmCinematic, AStartInsideACinematicIsBlackAndFadesFollowTheirMessages) {
    // The style bit makes the layer start black with no begin message, as for a view created while
    // a cinematic is already running.
    Make(kFrStyleFillParent | kGmCinematicStyleBlack);
    ASSERT_TRUE(Child(kGmCinematicFade));
    EXPECT_EQ(FrGetAlpha(Child(kGmCinematicFade)), 1.0f);
    const float out = 1;
    FrPostUi<UI_MSG_CINEMATIC_OVERLAY_CLEAR>(&out);
    Frame();
    ASSERT_TRUE(Child(kGmCinematicFade));
    Seconds(1.5f);
    EXPECT_FALSE(Child(kGmCinematicFade)) << "faded out over 1 s and gone";
    // Two seconds, opaque red, and blend 7.
    const CiCliMsgOverlay in{2, 0xFFFF0000u, 7};
    FrPostUi<UI_MSG_CINEMATIC_OVERLAY>(&in);
    // One frame of 1000 ms is half of the two seconds. The wide range from 0.2 to 0.8 leaves room
    // for a blend that is not linear.
    Frame(1000);
    ASSERT_TRUE(Child(kGmCinematicFade));
    const float half = FrGetAlpha(Child(kGmCinematicFade));
    EXPECT_GT(half, 0.2f);
    EXPECT_LT(half, 0.8f);
    Frame(1000);
    Frame();
    EXPECT_EQ(FrGetAlpha(Child(kGmCinematicFade)), 1.0f);
    EXPECT_TRUE(ColorNear(At(500, 350), 0xFFFF0000)) << "the fade's colour over the screen";
    // Neither value is usable as given: the negative time counts as no time, and blend 99 must not
    // be looked up. The fade has to stand at full alpha after a single frame.
    const CiCliMsgOverlay bad{-1, 0xFF00FF00u, 99};
    FrPostUi<UI_MSG_CINEMATIC_OVERLAY>(&bad);
    Frame();
    EXPECT_EQ(FrGetAlpha(Child(kGmCinematicFade)), 1.0f) << "a blend past the table and no seconds: at once";
}

}  // namespace gm_cinematic_test
