// The network wait and the countdown on the loop's clock: what the parent
// hears, when the box shows, what its text says each second.
#include <string>
#include <vector>

#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTextRead.h"

namespace {

// The message texts a box was given (message 72), read back.
std::vector<std::string> *g_texts = nullptr;
// Pushed over the box's own procs, it notes the text of message 72 and then hands every message on
// through FrDefProc, so watching the box takes nothing away from it.
uintptr_t TextSpy(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 72 && g_texts && value)
        g_texts->push_back(UiTextRead(reinterpret_cast<const char16_t *>(value)));
    return FrDefProc(msg, value, out);
}

class UiTimedDialogs : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Both recorders are set before the parent is made, so its proc has somewhere to write
        // from its first message on.
        g_uiHeard = &heard;
        g_texts = &texts;
        parent = MakeParent(UiHeardParentProc);
        Frame();
    }
    void TearDown() override {
        // The parent goes, and one more frame runs, while the globals still point at live vectors;
        // a message sent during the destruction can still be recorded.
        FrDestroy(parent);
        Frame();
        g_uiHeard = nullptr;
        g_texts = nullptr;
        UiSkinTextFixture::TearDown();
    }
    // A countdown as the graphics options make one.
    HFrame Countdown(uint32_t seconds) {
        const std::u16string text = TextEncodeId(777);
        const HFrame box = FrCreate(parent, 0, 9, DlgTimeoutProc, reinterpret_cast<uintptr_t>(text.c_str()), nullptr);
        FrPushProc(box, UiCtlDlgProc, 0);
        // The spy is pushed after FrCreate, so a text set during creation is not recorded; the
        // list starts with the first timer's text.
        FrPushProc(box, TextSpy, 0);
        // The delay of 0 makes the first timer due on the next frame, which is why Frame(16) is
        // enough to read the full count.
        FrSetTimer(box, seconds, 0.0f);
        return box;
    }
    static std::string Left(uint32_t n) { return "1416([777]," + std::to_string(n) + ")"; }

    std::vector<uint32_t> heard;
    std::vector<std::string> texts;
    HFrame parent = 0;
};

TEST_F(UiTimedDialogs, ANetworkWaitAnsweredWithinThreeSecondsIsNeverSeen) {
    const HFrame box = FrCreate(parent, 0, 8, DlgNetCancelProc, 0, nullptr);
    EXPECT_TRUE(FrHasProc(box, UiCtlDlgProc)) << "dressed as a product dialog";
    // 29 steps of 100 ms end at 2900 ms, the last step before the wait would show.
    for (int i = 0; i < 29; ++i) {
        Frame(100);
        ASSERT_FALSE(FrIsVisible(box)) << "at " << (i + 1) * 100 << " ms";
    }
    FrDestroy(box);  // the answer came
    // This passes the three-second mark (2.9 s + 0.5 s), where a timer that outlived the box would
    // make itself heard.
    Frame(500);
    EXPECT_TRUE(heard.empty());
}

TEST_F(UiTimedDialogs, ANetworkWaitShowsAfterThreeSecondsAndItsButtonCancelsWithoutClosing) {
    const HFrame box = FrCreate(parent, 0, 8, DlgNetCancelProc, 0, nullptr);
    for (int i = 0; i < 29; ++i)
        Frame(100);
    EXPECT_FALSE(FrIsVisible(box));
    Frame(200);
    EXPECT_TRUE(FrIsVisible(box)) << "shown after 3 s";
    const HFrame cancel = FrGetChild(box, 2);
    ASSERT_TRUE(cancel) << "one cancelling button";
    FrSendMsg(cancel, 70, 0, nullptr);  // clicked
    Frame();
    EXPECT_EQ(heard, std::vector<uint32_t>{7});
    EXPECT_TRUE(FrIsValid(box)) << "the box stays until its creator ends the wait";
    EXPECT_TRUE(FrIsVisible(box));
}

TEST_F(UiTimedDialogs, ACountdownLeftAloneAnswersOnceAtZeroAndGoes) {
    const HFrame box = Countdown(15);
    float seconds = 0;
    // The cap of 100 steps is 25 s, so a box that never closes fails the check below instead of
    // hanging the run.
    for (int i = 0; i < 100 && FrIsValid(box); ++i) {
        Frame(250);
        seconds += 0.25f;
    }
    EXPECT_FALSE(FrIsValid(box)) << "destroyed at zero";
    EXPECT_GE(seconds, 14.75f);
    EXPECT_LE(seconds, 15.5f);
    EXPECT_EQ(heard, std::vector<uint32_t>{9}) << "code 9 exactly once";
    std::vector<std::string> want;
    // n is unsigned: after 0 it wraps to the largest value, n + 1 becomes 0 and the loop ends,
    // having pushed 16 texts, 15 down to 0.
    for (uint32_t n = 15; n + 1 > 0; --n)
        want.push_back(Left(n));
    EXPECT_EQ(texts, want) << "every second shown once, 0 last";
    for (int i = 0; i < 8; ++i)
        Frame(250);
    EXPECT_EQ(heard, std::vector<uint32_t>{9}) << "nothing after it went";
}

TEST_F(UiTimedDialogs, ALateTimerTakesTheSecondsThatPassedAtOnce) {
    const HFrame box = Countdown(15);
    Frame(16);
    EXPECT_EQ(texts, std::vector<std::string>{Left(15)});
    texts.clear();
    Frame(2600);  // the timer of 1 s arrives 2.6 s late
    EXPECT_EQ(texts, std::vector<std::string>{Left(12)}) << "2.6 s rounds to 3";
    texts.clear();
    // From 12 to 11: the next second counts from the late arrival, with no catching up.
    Frame(1000);
    EXPECT_EQ(texts, std::vector<std::string>{Left(11)});
    EXPECT_TRUE(FrIsValid(box));
    EXPECT_TRUE(heard.empty());
    FrDestroy(box);
}

}  // namespace
