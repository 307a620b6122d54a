// The reconnect dialog on the headless screen and the loop's clock: the
// countdown's texts, when "Yes" comes alive, and what clicks through the
// window's messages tell the parent.
#include <string>
#include <vector>

#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTextRead.h"
#include "Ui/UiGameApi.h"

namespace ui_reconnect_test {

// Clicks travel as real pointer input to the dialog's buttons, and the codes the parent then
// receives collect in heard, reached through the global g_uiHeard.
class UiReconnect : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        g_uiHeard = &heard;
        parent = MakeParent(UiHeardParentProc);
    }
    // The parent goes first and one more frame runs while g_uiHeard still points at heard, so a
    // message during destruction finds a live vector.
    void TearDown() override {
        FrDestroy(parent);
        Frame();
        g_uiHeard = nullptr;
        UiSkinTextFixture::TearDown();
    }
    // countdown acts as a switch, not a number of seconds: 1 gives the three-second wait, 0 gives
    // none.
    HFrame Open(uint32_t countdown) {
        const ReconnectDlgParam param{countdown, TextEncodeId(47342)};
        const HFrame dlg = FrCreate(parent, 0x20, 9, UiReconnectProc, reinterpret_cast<uintptr_t>(&param), nullptr);
        const FrPoint at{200, 200};
        const FrSize size{500, 300};
        FrSetRect(dlg, &at, &size);
        // The form "DlgReconnect" places the buttons in the program.
        const FrSize button{120, 30};
        const FrPoint yesAt{40, 20}, noAt{300, 20};
        FrSetRect(FrGetChild(dlg, 3), &yesAt, &button);
        FrSetRect(FrGetChild(dlg, 4), &noAt, &button);
        // A frame of 0 ms lets the new layout take effect without using up any of the countdown.
        Frame(0);
        return dlg;
    }
    // "none" means child 2 does not exist; a timer that exists but has no text gives an empty
    // string instead.
    static std::string TimerText(HFrame dlg) {
        const HFrame timer = FrGetChild(dlg, 2);
        if (!timer)
            return "none";
        CArray<char16_t> raw;
        CtlTextMlGetRawText(timer, &raw);
        return raw.count ? UiTextRead(raw.data) : std::string();
    }
    // FrGetRects gives a position within the parent, so it is mapped through the parent before
    // half the size is added. "Yes" at (40, 20), sized 120 by 30, is hit at (100, 35) in the
    // dialog's coordinates.
    void Click(HFrame frame) {
        FrPoint pos{}, at{};
        FrSize size{};
        FrGetRects(frame, &pos, &size, nullptr, nullptr);
        FrMapPoint(&at, FrGetParent(frame), &pos, 0);
        MoveTo(at.x + size.w / 2, at.y + size.h / 2);
        Press(at.x + size.w / 2, at.y + size.h / 2);
        Release(at.x + size.w / 2, at.y + size.h / 2);
    }

    std::vector<uint32_t> heard;
    HFrame parent = 0;
};

TEST_F(UiReconnect, CountsDownThreeSecondsBeforeYes) {
    const HFrame dlg = Open(1);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(FrTestStyle(dlg, kFrStyleModal)) << "modal whatever its creator gave";
    for (int32_t id = 0; id <= 4; ++id)
        EXPECT_TRUE(FrGetChild(dlg, id)) << id;
    const HFrame yes = FrGetChild(dlg, 3);
    EXPECT_EQ(TimerText(dlg), "1130(00,03)");
    EXPECT_FALSE(FrIsEnabled(yes));
    // A click on the waiting "Yes" says nothing; "No" may be pressed at once.
    Click(yes);
    EXPECT_TRUE(heard.empty());
    Frame(1000);
    EXPECT_EQ(TimerText(dlg), "1130(00,02)");
    Frame(1000);
    EXPECT_EQ(TimerText(dlg), "1130(00,01)");
    EXPECT_FALSE(FrIsEnabled(yes));
    // At 3,000 ms in total the timer frame disappears; it never shows 00.
    Frame(1000);
    EXPECT_EQ(TimerText(dlg), "none");
    EXPECT_TRUE(FrIsEnabled(yes));
    Click(yes);
    // Exactly one 6 also proves that the earlier click was dropped, not held back until "Yes" came
    // alive.
    EXPECT_EQ(heard, std::vector<uint32_t>{6});
    EXPECT_TRUE(FrIsValid(dlg)) << "the parent destroys it";
}

TEST_F(UiReconnect, ALongTickOrNoCountdownEnablesYesAtOnce) {
    HFrame dlg = Open(1);
    // One tick overshoots the three seconds, so the countdown must end on elapsed time, not on
    // reaching zero exactly.
    Frame(4000);
    EXPECT_EQ(TimerText(dlg), "none");
    EXPECT_TRUE(FrIsEnabled(FrGetChild(dlg, 3)));
    FrDestroy(dlg);
    dlg = Open(0);
    EXPECT_EQ(TimerText(dlg), "none");
    EXPECT_TRUE(FrIsEnabled(FrGetChild(dlg, 3)));
    Click(FrGetChild(dlg, 4));
    // "No" reports 7, where "Yes" reports 6.
    EXPECT_EQ(heard, std::vector<uint32_t>{7});
}

}  // namespace ui_reconnect_test
