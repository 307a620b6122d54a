// The character action button under a real X pointer (Xvfb), in a test
// window of a windowed device, pressed, dragged and clicked with xdotool:
// a drag onto the third row chooses its action with the pop-up left open,
// a click on a row chooses it and closes the pop-up, a release without 4
// units of movement chooses nothing, right and middle presses do nothing,
// and a mask without any of bits 0..4 opens nothing.
#include <cmath>
#include <string>
#include <vector>

#include "GmX11Pointer.h"
#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Hud/GmCharActionApi.h"
#include "Game/View/GmTestGeometry.h"

namespace {

// Actions in the order they were reported. It is global because the frame procedure that fills it
// is a plain function.
std::vector<uint32_t> g_chosen;

// Procedure of the button's parent frame. It names CtlDefGroupProc as its base and notes the
// action number from the button's notification. Neither branch returns early, so these messages
// also go on to FrDefProc.
uintptr_t FriendsWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n && n->code == kGmCharActionChosen)
            g_chosen.push_back(uint32_t(n->data));
    }
    return FrDefProc(msg, value, out);
}

class GmCharActionX11 : public GmX11PointerTest {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < 8; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        // The list is shared by all tests in this file, so choices from an earlier one have to go.
        g_chosen.clear();
        parent = FrCreate(0, 0, 1, FriendsWindowProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(parent, &at, &whole);
        PlatSetFocus(Dx(device)->window);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        RenderPass();
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // The button high on the screen, so that the pop-up hangs below it.
    HFrame Make(uint32_t mask) {
        // The parameter block lives on this function's stack, so its address is good only until
        // Make returns.
        const GmCharActionParam p{mask, u"Mirel Vantross of the Long Road"};
        button = FrCreate(parent, 0, 5, GmCharActionProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        const FrPoint at{sw * 0.3f, sh * 0.75f};
        const FrSize size{sw * 0.15f, sh * 0.08f};
        FrSetRect(button, &at, &size);
        Pump(200);
        RenderPass();
        return button;
    }
    // A pop-up already being destroyed counts as closed, so the tests need not wait for its frame
    // to disappear from the tree.
    HFrame Popup() const {
        const HFrame p = FrGetChild(button, kGmCharActionPopup);
        return p && !FrIsDestroying(p) ? p : 0;
    }
    // A row's child id is its action number and not its position in the list. With mask 0x15 the
    // rows are 0, 2 and 4, and asking for 1 gives 0. Without an open pop-up the answer is also 0.
    HFrame Row(uint32_t action) const { return Popup() ? FrGetChild(Popup(), int32_t(action)) : 0; }
    FrPoint Centre(HFrame f) const { return GmTestCentre(f); }

    CPropContext *context = nullptr;
    HFrame parent = 0, button = 0;
};

TEST_F(GmCharActionX11, ADragOntoTheThirdRowChoosesItAndAClickOnARowClosesThePopup) {
    Make(0x1F);
    const FrPoint b = Centre(button);
    // The button stays down when this call ends. The row positions can only be measured once the
    // pop-up exists, so the drag and the release follow in a separate call.
    ASSERT_TRUE(Do(At(b) + " mousedown 1", [&] { return Row(2) != 0; })) << "a left press opens the pop-up";
    const FrRectF list = GmTestRootRect(Popup());
    const FrRectF own = GmTestRootRect(button);
    // Frame y grows upward, so a smaller bottom is lower on the screen.
    EXPECT_LT(list.bottom, own.bottom) << "the pop-up hangs below the button";
    EXPECT_LE(list.top, own.top);
    const FrPoint third = Centre(Row(2));
    std::string drag;
    // Six moves in equal parts, ending exactly on the row's centre. The pieces start with a space,
    // and substr(1) drops the first one.
    for (int i = 1; i <= 6; ++i)
        drag += " sleep 0.05 " + At({b.x + (third.x - b.x) * float(i) / 6, b.y + (third.y - b.y) * float(i) / 6});
    ASSERT_TRUE(Do(drag.substr(1) + " sleep 0.05 mouseup 1", [&] { return !g_chosen.empty(); }));
    EXPECT_EQ(g_chosen, std::vector<uint32_t>{2}) << "the third row's action";
    EXPECT_TRUE(Popup()) << "the pop-up stays open";

    // Emptied so that the next wait can end only on the click's own choice and not on the 2 left
    // by the drag.
    g_chosen.clear();
    const FrPoint fifth = Centre(Row(4));
    ASSERT_TRUE(Do(At(fifth) + " click 1", [&] { return !g_chosen.empty() && !Popup(); }));
    EXPECT_EQ(g_chosen, std::vector<uint32_t>{4});
}

TEST_F(GmCharActionX11, AReleaseWithoutMovingChoosesNothingAndOtherButtonsDoNothing) {
    Make(0x15);  // actions 0, 2 and 4
    const FrPoint b = Centre(button);
    ASSERT_TRUE(Do(At(b) + " mousedown 1 sleep 0.1 mouseup 1", [&] { return Popup() != 0; }));
    EXPECT_TRUE(g_chosen.empty()) << "no movement: nothing chosen";
    EXPECT_TRUE(Row(0) && Row(2) && Row(4));
    EXPECT_FALSE(Row(1) || Row(3)) << "a row for each offered action only";
    ASSERT_TRUE(Do(At(b) + " click 1", [&] { return Popup() == 0; })) << "a second press closes it";

    // The condition never holds, so the call cannot end on it and its result is ignored. The
    // expectations after it decide.
    Do(At(b) + " click 3", [] { return false; });
    EXPECT_FALSE(Popup()) << "a right press does nothing";
    Do(At(b) + " click 2", [] { return false; });
    EXPECT_FALSE(Popup()) << "a middle press does nothing";
    EXPECT_TRUE(g_chosen.empty());
}

TEST_F(GmCharActionX11, AMaskWithoutActionsOpensNothing) {
    // 0xE0 sets bits 5, 6 and 7 and none of bits 0 to 4.
    Make(0xE0);
    const FrPoint b = Centre(button);
    Do(At(b) + " click 1", [] { return false; });
    // Asks for the child directly instead of through Popup(), so even a pop-up that is already
    // closing again would fail the test.
    EXPECT_FALSE(FrGetChild(button, kGmCharActionPopup));
}

}  // namespace
