// The skill list under a real X pointer (Xvfb): two open lists of one
// kind, agent and sort method over the game window of a windowed device;
// xdotool clicks a group header's button, which collapses that group in
// both lists, and drags a skill row, which starts a cursor frame with the
// skill's image while the owner allows it.
#include <cmath>
#include <string>

#include "../../Engine/Frame/X11/FrWindowTestSupport.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliHero.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Ctl/GmCtlApi.h"

namespace {

// The hooks return 0 or do nothing, so what the preferences hand them during the test is kept
// nowhere.
constexpr PrefSaveHooks kSaveHooks = {
    [] { return uint32_t(0); },
    [](uint32_t, float) {},
    [](uint32_t) {},
};
constexpr uint32_t kAgent = 60, kHero = 3;

// OwnerProc is a plain function with no fixture to reach, so its answer and its count of questions
// live at file scope.
uint32_t g_mayDrag = 0;
uint32_t g_dragAsked = 0;

uintptr_t OwnerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        // The count rises only when there is an out pointer to answer through. The notification
        // still goes on to FrDefProc afterwards.
        if (n->code == kGmSkListNotifyMayDrag && n->out) {
            *static_cast<uint32_t *>(n->out) = g_mayDrag;
            ++g_dragAsked;
        }
    }
    return FrDefProc(msg, value, out);
}

class GmCtlSkListX11 : public FrWindowTest {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        // A fatal failure in the base SetUp only returns from that method, so it is tested here
        // before the device is used. TearDown still runs after this return, hence its checks on
        // parent and game.
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < 10; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kSaveHooks);
        PrefLoad();
        // Set after PrefLoad, so that loading cannot replace them, and before the lists are
        // created.
        PrefSetEnumForTest(17, kGmSkSortCampaign);
        PrefSetEnumForTest(18, kGmSkViewDetailed);
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ItCliModuleRegister();
        ChCliModuleRegister();
        game = PropContextCreate(kPropInteractive);
        PropSetContext(game);
        SkillDef d{};
        d.id = 2;
        d.type = 1;
        d.attribute = 51;
        d.title = 48;
        d.variant = 3422;
        d.recharge = 0x7FFFFFFF;
        ConstSupplySkillForTest(2, d);
        const uint32_t values[7] = {10};
        HeroDataAdd(kHero, values, 0, nullptr, nullptr, nullptr);
        HeroActivate(kHero, kAgent, 61, 0);
        parent = FrCreate(0, 0, 1, OwnerProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(parent, &at, &whole);
        for (uint32_t i = 0; i < 2; ++i) {
            lists[i] = FrCreate(parent, 0, 2 + i, GmCtlSkListProc, 0, nullptr);
            // With sw at 640, list 0 covers x 0 to 316 and list 1 covers 320 to 636, so a click
            // lands in one list only.
            const FrPoint place{sw * 0.5f * float(i), 0};
            const FrSize size{sw * 0.5f - 4, sh};
            FrSetRect(lists[i], &place, &size);
            // Both lists get the same agent, kind and skill, since the test expects a collapse in
            // one to show in the other.
            FrSendMsg(lists[i], kGmSkListMsgAgent, kAgent, nullptr);
            FrSendMsg(lists[i], kGmSkListMsgKind, kGmSkListKindTome, nullptr);
            const SkillListItem item{2, 0};
            FrSendMsg(lists[i], kGmSkListMsgAdd, UiWord<kGmSkListMsgAdd>(&item), nullptr);
        }
        PlatSetFocus(Dx(device)->window);
        Pump(300);
        RenderPass();
        RenderPass();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        RenderPass();
        GmCtlSkListCtxClear();
        ConstClearTestRowsForTest();
        // Made current before the game context is destroyed, so that the current context is not a
        // destroyed one, and so that the base TearDown runs under the context its SetUp had.
        PropSetContext(context);
        if (game)
            PropContextDestroy(game);
        PrefResetForTest();
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // A point in frame units as xdotool's screen pixel.
    std::string At(float x, float y) const {
        PlatPoint origin{0, 0};
        PlatClientToScreen(Dx(device)->window, &origin);
        // Frame y grows upwards and pixel y downwards, hence the subtraction from 240. A point at
        // a quarter of sw and three quarters of sh becomes pixel (80, 60), to which the window's
        // origin is added.
        const int px = int(std::lround(x / sw * 320)), py = int(std::lround(240 - y / sh * 240));
        return "mousemove " + std::to_string(origin.x + px) + " " + std::to_string(origin.y + py);
    }
    bool Do(const std::string &actions, const std::function<bool()> &done) {
        EXPECT_TRUE(FrWindowShell("xdotool " + actions)) << actions;
        // Stops early once the condition holds and gives up after 100 rounds. The condition is
        // asked again after the last pump, so one that held only briefly still returns false.
        for (int i = 0; i < 100 && !done(); ++i) {
            Pump(30);
            RenderPass();
        }
        Pump(50);
        RenderPass();
        return done();
    }
    static FrPoint Centre(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        return FrPoint{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
    }
    HFrame Group(uint32_t i) const { return FrGetChild(CtlViewGetContent(FrGetChild(lists[i], 0)), 0); }
    HFrame Rows(uint32_t i) const { return FrGetChild(Group(i), 1); }

    CPropContext *context = nullptr, *game = nullptr;
    HFrame parent = 0;
    HFrame lists[2] = {};
    float sw = 0, sh = 0;
};

TEST_F(GmCtlSkListX11, AHeaderClickCollapsesBothListsAndARowDragsItsImage) {
    ASSERT_TRUE(Group(0) && Group(1));
    ASSERT_TRUE(FrIsShown(Rows(0)) && FrIsShown(Rows(1)));
    const HFrame button = FrGetChild(FrGetChild(Group(0), 0), 0);
    ASSERT_TRUE(button);
    const FrPoint b = Centre(button);
    // Only list 0 is clicked and waited for; list 1 is checked afterwards.
    ASSERT_TRUE(Do(At(b.x, b.y) + " click 1", [&] { return !FrIsShown(Rows(0)); }))
        << "the click collapses the group";
    EXPECT_FALSE(FrIsShown(Rows(1))) << "the other list of the same kind, agent and method follows";

    // Open again, then drag the row.
    const HFrame button1 = FrGetChild(FrGetChild(Group(1), 0), 0);
    const FrPoint b1 = Centre(button1);
    // This click goes to the second list's button, so the shared state is also tried in the other
    // direction.
    ASSERT_TRUE(Do(At(b1.x, b1.y) + " click 1", [&] { return FrIsShown(Rows(0)) && FrIsShown(Rows(1)); }));
    const HFrame row = FrGetChild(Rows(0), 2);
    ASSERT_TRUE(row);
    g_mayDrag = 1;
    // Zeroed just before the press, so that the wait below ends on a question this press caused.
    g_dragAsked = 0;
    const FrPoint r = Centre(row);
    // The button stays down after the move, so the drag is still under way when the cursor frame
    // is checked.
    ASSERT_TRUE(Do(At(r.x, r.y) + " mousedown 1 sleep 0.05 " + At(r.x + 20, r.y + 10), [&] { return g_dragAsked > 0; }))
        << "the press asks the owner";
    // The call removes the cursor frame and its result tells whether there was one, so it serves
    // as both check and cleanup.
    EXPECT_NE(FrCursorFrameDestroy(), 0u) << "a cursor frame follows the pointer";
    // Cancelled before the button goes up, so that the release does not end a live drag. The
    // release itself keeps the X server's button from staying pressed for a later test.
    FrDragCancel();
    FrWindowShell("xdotool mouseup 1");
    Pump(50);
    RenderPass();
}

}  // namespace
