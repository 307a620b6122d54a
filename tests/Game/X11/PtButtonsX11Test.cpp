// The party mode buttons and the invite button under a real X pointer
// (Xvfb): xdotool clicks over the game window of a windowed device reach
// the frames as a player's would; each mode click is request 162 with its
// mode as the loopback game server reads it (the current mode's too), and
// each click of the invite button tells its parent once.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../Client/Party/PyCliScope.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Party/PtApi.h"
#include "GamePeerPartyTable.h"
#include "GmX11Pointer.h"

namespace {

// Clicks three party controls and checks both ways out of them: mode requests go through the party
// client's fake world into pyFake.sent, and the invite button's notification goes to ParentProc,
// which stores it in g_clicked. SetUp must describe a party and make it the own one before the
// controls are created. The test's expected counts run on from click to click, since neither list
// is emptied in between.
constexpr uint32_t kOwn = 4, kOther = 5, kParty = 3;
std::vector<uint32_t> g_clicked;  // the invite button's notifications 9

// Stores the id of the child that notified, then hands the message on to the default procedure
// like the rest.
uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild)
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value); n && n->code == kPtNotifyClicked)
            g_clicked.push_back(n->childId);
    return FrDefProc(msg, value, out);
}

class PtButtonsX11 : public GmX11PointerTest {
protected:
    void SetUp() override {
        BeginWindow(12, [] {
            RandomRegister();
            TimeRegister();
            AgModuleRegister();
            MsCliModuleRegister();
            ChCliModuleRegister();
            PyCliModuleRegister();
        });
        if (HasFatalFailure())
            return;
        g_pyFake = &pyFake;
        // The table is copied into the fixture so that its postUi can be replaced; UI messages
        // then reach the real frame system. The client keeps using the copy through the pointer
        // set below.
        pyWorld = PyFakeTable();
        pyWorld.postUi = [](uint32_t code, const uintptr_t *words, uint32_t) {
            FrSendUiMsg(code, reinterpret_cast<uintptr_t>(words), nullptr);
        };
        PyCliGetContext()->world = &pyWorld;
        MsCliGetContext()->ownPlayerNumber = kOwn;
        // The players are added between begin and end of the description, and the party becomes
        // the own one after that.
        PyCliDescribeBegin(kParty);
        PyCliPlayerAdd(kParty, kOwn, 0);
        PyCliPlayerAdd(kParty, kOther, 0);
        PyCliDescribeEnd(kParty);
        PyCliSetOwnParty(kParty, 1);
        g_clicked.clear();
        parent = FrCreate(0, 0, 1, ParentProc, 0, nullptr);
        const FrPoint origin{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(parent, &origin, &whole);
        selector = FrCreate(parent, 0, 2, PtModeSelectorProc, 0, nullptr);
        const FrPoint selectorAt{sw * 0.2f, sh * 0.5f};
        const FrSize selectorSize{sw * 0.6f, 30};
        FrSetRect(selector, &selectorAt, &selectorSize);
        invite = FrCreate(parent, 0, 3, PtInviteButtonProc, 0, nullptr);
        // The two controls lie apart, so a click on one can't hit the other: at a screen height of
        // 240 the selector spans y 120 to 150 and the button 48 to 78.
        const FrPoint inviteAt{sw * 0.5f, sh * 0.2f};
        const FrSize inviteSize{30, 30};
        FrSetRect(invite, &inviteAt, &inviteSize);
        PlatSetFocus(Dx(device)->window);
        Pump(300);
        RenderPass();
        RenderPass();
    }
    void TearDown() override {
        // The frames are destroyed while the fake world is still attached, and the window is
        // closed last.
        if (parent)
            FrDestroy(parent);
        g_pyFake = nullptr;
        EndWindow();
    }
    // A click at the frame's centre, pumped until the condition holds.
    bool Click(HFrame f, const std::function<bool()> &done) {
        // The rectangle holds the horizontal edges at 0 and 2 and the vertical ones at 1 and 3. It
        // has a width once layout has run, which is what the pumping and render passes at the end
        // of SetUp are for.
        const float *r = FrLookup(f)->rect.frame;
        EXPECT_GT(r[2], r[0]) << "laid out";
        return Do(At({(r[0] + r[2]) / 2, (r[1] + r[3]) / 2}) + " click 1", done);
    }
    // Decodes the sent bytes with the game server's party layout, giving for each request its
    // number followed by its fields.
    std::vector<std::vector<uint32_t>> Served() const { return GmX11Served(pyFake.sent, GamePeerPartyLayout); }

    PyFakeWorld pyFake;
    PyCliWorld pyWorld{};
    HFrame parent = 0, selector = 0, invite = 0;
};

TEST_F(PtButtonsX11, ModeClicksAskForTheirModeAndTheInviteClickTellsItsParentOnce) {
    const HFrame hard = FrGetChild(selector, kPtModeSelectorHard), normal = FrGetChild(selector, kPtModeSelectorNormal);
    ASSERT_TRUE(hard && normal);
    using Records = std::vector<std::vector<uint32_t>>;
    ASSERT_TRUE(Click(hard, [&] { return pyFake.sent.size() == 1; }));
    // The hard mode is already the client's state here, so the next click asks for a mode that is
    // set.
    ASSERT_EQ(PyCliGetStateBit4(), 1u);
    ASSERT_TRUE(Click(hard, [&] { return pyFake.sent.size() == 2; })) << "the current mode is asked for again";
    ASSERT_TRUE(Click(normal, [&] { return pyFake.sent.size() == 3; }));
    // The second word is the mode: 1 for hard, 0 for normal.
    EXPECT_EQ(Served(), (Records{{162, 1}, {162, 1}, {162, 0}}));

    ASSERT_TRUE(Click(invite, [&] { return g_clicked.size() == 1; }));
    // 3 is the child id that SetUp gave the invite button.
    EXPECT_EQ(g_clicked, (std::vector<uint32_t>{3}));
    ASSERT_TRUE(Click(invite, [&] { return g_clicked.size() == 2; }));
    EXPECT_EQ(g_clicked.size(), 2u) << "once a press and release";
    EXPECT_EQ(pyFake.sent.size(), 3u) << "the invite button sends nothing itself";
}

}  // namespace
