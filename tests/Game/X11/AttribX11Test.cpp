// The attribute list and the titles page under a real X pointer (Xvfb):
// xdotool clicks over the game window of a windowed device. A click on a
// raise button sends character message 15 once and the rank cell shows the
// raised rank; a click on an unchecked display button sends 94 with the
// title id, on the checked one 95. The messages are read back as the
// loopback game server decodes them.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../Engine/Frame/X11/FrWindowTestSupport.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Msg/CharMsg.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "GamePeerCharTable.h"
#include "GamePeerCodec.h"
#include "GmX11Pointer.h"
#include "Text/TextApi.h"

namespace attrib_x11 {

// Hooks that return 0 or do nothing. SetUp installs them before PrefLoad, so the load already runs
// with them in place.
constexpr PrefSaveHooks kSaveHooks = {
    [] { return uint32_t(0); },
    [](uint32_t, float) {},
    [](uint32_t) {},
};
// The four ids differ, so a message that carries the wrong one fails its check.
constexpr uint32_t kAgent = 10, kPlayer = 4, kAttribute = 3, kTitle = 6;

// One entry per message, as 32-bit words. It is at file scope because the send probe captures
// nothing.
std::vector<std::vector<uint32_t>> g_sent;

// The count is tested only for an empty text; the length comes from the terminating zero.
std::u16string Raw(HFrame text) {
    CArray<char16_t> raw;
    CtlTextGetRawText(text, &raw);
    return raw.count ? std::u16string(raw.data) : std::u16string();
}

class AttribX11 : public FrWindowTest {
protected:
    // Two property contexts are used: the outer one is current while the window, the preferences
    // and the modules are set up, then the game one is made and stays current for the test body.
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so without this
        // check the rest would run with no usable window.
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < 10; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kSaveHooks);
        PrefLoad();
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ItCliModuleRegister();
        ChCliModuleRegister();
        game = PropContextCreate(kPropInteractive);
        PropSetContext(game);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        // Codes the character client posts are passed on to the frames, so the pages under test
        // hear of changes. The table is a copy, which leaves its other entries as the fake made
        // them.
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        // The context keeps this address, so chWorld is a member of the fixture and outlives each
        // test body.
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kAgent, kPlayer), nullptr);
        g_sent.clear();
        // The record is copied, since the pointer is only good for the call. The size is in bytes:
        // a 12-byte record becomes three words.
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        PlatSetFocus(Dx(device)->window);
    }
    // This runs even when SetUp failed part way, hence the checks on frame and game.
    void TearDown() override {
        if (frame && FrIsValid(frame))
            FrDestroy(frame);
        RenderPass();
        CharMsgSetSendProbeForTest(nullptr);
        ConstClearTestRowsForTest();
        // The outer context is made current before the game one is destroyed, so the current
        // context is never a dead one. The base TearDown then runs in the same context as its
        // SetUp.
        PropSetContext(context);
        if (game)
            PropContextDestroy(game);
        g_chFake = nullptr;
        PrefResetForTest();
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // Gives the page the whole screen and lets it lay itself out, because Click reads the frame
    // rectangles afterwards.
    void Show(FrProc proc, uintptr_t param) {
        frame = FrCreate(0, 0, 90, proc, param, nullptr);
        ASSERT_NE(frame, 0);
        const FrPoint at{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(frame, &at, &whole);
        Pump(300);
        RenderPass();
        RenderPass();
    }
    // Turns frame coordinates, with y growing upwards, into pixels of a 320 by 240 window, with y
    // growing downwards, and adds the window's place on the screen. On a 640 by 480 frame screen,
    // (320, 120) becomes pixel 160, 180.
    std::string At(float x, float y) const {
        PlatPoint origin{0, 0};
        PlatClientToScreen(Dx(device)->window, &origin);
        const int px = int(std::lround(x / sw * 320)), py = int(std::lround(240 - y / sh * 240));
        return "mousemove " + std::to_string(origin.x + px) + " " + std::to_string(origin.y + py);
    }
    // Clicks the middle of the frame, then pumps and renders up to 100 rounds until done holds. If
    // done already holds before the click, the wait is skipped, so callers must start with g_sent
    // empty.
    bool Click(HFrame f, const std::function<bool()> &done) {
        const float *r = FrLookup(f)->rect.frame;
        EXPECT_GT(r[2], r[0]) << "laid out";
        EXPECT_TRUE(FrWindowShell("xdotool " + At((r[0] + r[2]) / 2, (r[1] + r[3]) / 2) + " click 1"));
        for (int i = 0; i < 100 && !done(); ++i) {
            Pump(30);
            RenderPass();
        }
        // A few frames more: a second message would show here.
        Pump(50);
        RenderPass();
        return done();
    }
    // The sent messages as the loopback game server reads them.
    static std::vector<std::vector<uint32_t>> Served() { return GmX11Served(g_sent, GamePeerCharLayout); }

    CPropContext *context = nullptr, *game = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame frame = 0;
    float sw = 0, sh = 0;
};

TEST_F(AttribX11, ARaiseClickSendsFifteenOnceAndTheRankFollows) {
    AttribRecord *record = ChCliAttribCreateRecord(ChCliGetContext(), kAgent, 0, 0);
    ChCliAttribLoadOne(ChCliGetContext(), record, kAttribute, 4, 4);
    // The getter returns a const entry; the cast lets the test set the rank shown now, 4, and the
    // one after a raise, 5.
    auto *e = const_cast<AttribEntry *>(ChCliAgentGetAttribute(kAgent, kAttribute));
    e->rankValue = 4;
    e->nextRankValue = 5;
    ChCliAttribSetFreePoints(ChCliGetContext(), record, 20);
    Show(AttribListProc, kAgent);
    const HFrame list = CtlViewGetContent(FrGetChild(frame, kAttribListView));
    // Rows are looked up by attribute id, not by their place in the list.
    const HFrame row = FrGetChild(list, int32_t(kAttribute));
    ASSERT_TRUE(row);
    const HFrame push = FrGetChild(FrGetChild(row, kAttribRowInc), kAttribBtnPush);
    const HFrame level = FrGetChild(FrGetChild(row, kAttribRowLevel), kAttribLevelText);
    ASSERT_TRUE(push && level);
    EXPECT_TRUE(FrHasProc(push, AttribBtnFaceProc)) << "the button wears its face";
    // Any message ends the wait, so the checks below must establish which one it was and that it
    // came alone.
    ASSERT_TRUE(Click(push, [] { return !g_sent.empty(); })) << "the click reaches the raise button";
    const std::vector<std::vector<uint32_t>> served = Served();
    ASSERT_EQ(served.size(), 1u) << "one message for one click";
    EXPECT_EQ(served[0][0], 15u);
    EXPECT_EQ(served[0][1], kAgent);
    EXPECT_EQ(served[0].back(), kAttribute);
    // The 5 is the nextRankValue set above. The test feeds in no reply between the click and this
    // check, so the cell must change on the click alone.
    EXPECT_EQ(Raw(level), std::u16string(TextEncodeIdParams(4, {{1, 5u}})));
}

TEST_F(AttribX11, TheDisplayButtonSendsNinetyFourWithTheTitleThenNinetyFive) {
    const TextString barFormat = TextEncodeId(500), tipFormat = TextEncodeId(501);
    // The client's state is built by calling its message handlers directly. The entries 3 and 4
    // come first because the title's call passes those two numbers again.
    ChCliOnMsgf4(3, 0, 1, TextEncodeId(603));
    ChCliOnMsgf4(4, 0, 2, TextEncodeId(604));
    ChCliOnMsgf7(kTitle, 0, 50, 3, 10, 4, 90, 0, 2, barFormat, tipFormat);
    Show(AttribTitlesProc, 0);
    const HFrame row = FrGetChild(CtlViewGetContent(FrGetChild(frame, kAttribPageView)), int32_t(kTitle));
    ASSERT_TRUE(row);
    const HFrame button = FrGetChild(row, kAttribTitleRowButton);
    // It must be shown as well as present, since the pointer clicks at its place on the screen.
    ASSERT_TRUE(button && FrIsShown(button));
    ASSERT_TRUE(Click(button, [] { return !g_sent.empty(); }));
    std::vector<std::vector<uint32_t>> served = Served();
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0][0], 94u);
    EXPECT_EQ(served[0].back(), kTitle) << "with the title id";
    // Without this the first message would satisfy the wait at once and be decoded again as the
    // second.
    g_sent.clear();
    // The same handle is clicked again, so the button has to survive the first click. No reply is
    // fed in, so the change from 94 to 95 rests on what the client did with that click.
    ASSERT_TRUE(Click(button, [] { return !g_sent.empty(); }));
    served = Served();
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0][0], 95u);
}

}  // namespace attrib_x11
