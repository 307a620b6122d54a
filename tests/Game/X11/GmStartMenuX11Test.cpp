// The start menu under a real X pointer (Xvfb): the game view frame over the
// game window of a windowed device, its start button clicked and its rows
// clicked and dragged with xdotool, the input reaching the frame system
// through the window's input records. Checked from the frame tree and the
// placement slots: the list opens above the button in the lower half of the
// screen, a row picked opens its window, a row dragged onto the world docks
// a shortcut and the shortcut dragged back onto the button undocks it.
#include <cmath>
#include <string>

#include "../../Engine/Frame/X11/FrWindowTestSupport.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliScope.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/View/GmViewApi.h"
#include "Game/View/GmViewInt.h"
#include "Game/View/GmTestGeometry.h"

namespace {

uintptr_t TestWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}

constexpr PrefSaveHooks kSaveHooks = {
    [] { return uint32_t(0); },
    [](uint32_t, float) {},
    [](uint32_t) {},
};

class GmStartMenuX11 : public FrWindowTest {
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
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kSaveHooks);
        PrefLoad();
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        CiCliModuleRegister();
        game = PropContextCreate(kPropInteractive);
        PropSetContext(game);
        g_msCliRecord = &record;
        MsCliSetWorldForTest(&kMsCliRecordingWorld);
        GmViewResetHooksForTest();
        GmViewSetWindowProc(35, TestWindowProc);
        GmViewSetWindowProc(31, TestWindowProc);
        AvMapEnter();
        MissionDef d{};
        d.type = 2;
        d.parentMap = kConstMissionCount;
        ConstSupplyMissionForTest(kMap, d);
        MsCliOnMsg19b(3, kMap, 0, 2, 0, 0);
        parent = FrCreate(0, 0, 1, CtlDefGroupProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(parent, &at, &whole);
        view = FrCreate(parent, 0x80, kGmViewChildId, GmViewFrameProc, 0, nullptr);
        FrSetRect(view, &at, &whole);
        // The plain panels lie over the whole view: they take no pointer.
        for (HFrame c = FrGetRelative(view, kFrRelSiblingFirst, 0); c; c = FrGetRelative(view, kFrRelSiblingNext, c))
            if (FrGetChildId(c) != kGmHudStartMenuBar)
                FrSetMouseFlags(c, 0, 0xFF);
        button = FrGetChild(view, kGmHudStartMenuBar);
        ASSERT_TRUE(button);
        const FrPoint low{20, 20};
        const FrSize size{84, 21};
        FrSetRect(button, &low, &size);
        PlatSetFocus(Dx(device)->window);
        Pump(300);
        RenderPass();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        RenderPass();
        AvMapLeave();
        ConstClearTestRowsForTest();
        GmViewResetHooksForTest();
        GmViewForgetWindowProcsForTest();
        MsCliSetWorldForTest(nullptr);
        g_msCliRecord = nullptr;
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
        const int px = int(std::lround(x / sw * 320)), py = int(std::lround(240 - y / sh * 240));
        return "mousemove " + std::to_string(origin.x + px) + " " + std::to_string(origin.y + py);
    }
    // Runs xdotool and pumps until the condition holds.
    bool Do(const std::string &actions, const std::function<bool()> &done) {
        EXPECT_TRUE(FrWindowShell("xdotool " + actions)) << actions;
        for (int i = 0; i < 100 && !done(); ++i) {
            Pump(30);
            RenderPass();
        }
        Pump(50);
        RenderPass();
        return done();
    }
    static FrRectF RootRect(HFrame f) { return GmTestRootRect(f); }
    static FrPoint Centre(HFrame f) { return GmTestCentre(f); }
    // Moves there with the button held in steps, so that drags start.
    std::string DragTo(FrPoint from, FrPoint to) const {
        std::string s = At(from.x, from.y) + " mousedown 1";
        for (int i = 1; i <= 6; ++i)
            s += " sleep 0.05 " + At(from.x + (to.x - from.x) * float(i) / 6, from.y + (to.y - from.y) * float(i) / 6);
        return s + " sleep 0.05 mouseup 1";
    }
    HFrame List() const { return FrGetChild(button, 0); }

    static constexpr uint32_t kMap = 700;
    CPropContext *context = nullptr, *game = nullptr;
    MsCliRecord record;
    HFrame parent = 0, view = 0, button = 0;
    float sw = 0, sh = 0;
};

TEST_F(GmStartMenuX11, ThePointerOpensTheMenuPicksARowAndDocksAndUndocksAShortcut) {
    const FrPoint b = Centre(button);
    ASSERT_TRUE(Do(At(b.x, b.y) + " click 1", [&] { return List() != 0; })) << "the click opens the list";
    const FrRectF r = RootRect(List());
    EXPECT_NEAR(r.bottom, 20 + 21 - 15, 0.5) << "in the lower half the list rises above the button";
    EXPECT_NEAR(r.left, 20, 0.5);
    const HFrame inventory = FrGetChild(List(), 7);
    ASSERT_TRUE(inventory);
    const FrPoint i = Centre(inventory);
    ASSERT_TRUE(Do(At(i.x, i.y) + " click 1", [&] { return FrGetChild(view, 35) != 0; }))
        << "the row Inventory opens window 35";
    EXPECT_FALSE(List());

    constexpr uint32_t kFriendsSlot = 39;
    const PrefWindowRecord undocked{3, 0, 0, 0, 0};
    PrefSetWindow(kFriendsSlot, &undocked);
    ASSERT_TRUE(Do(At(b.x, b.y) + " click 1", [&] { return List() != 0; }));
    const HFrame friends = FrGetChild(List(), 4);
    ASSERT_TRUE(friends);
    const FrPoint world{sw * 0.6f, sh * 0.55f};
    ASSERT_TRUE(Do(DragTo(Centre(friends), world), [&] { return FrGetChild(view, 118) != 0; }))
        << "the row Friends dropped on the world docks child 118";
    PrefWindowRecord saved{};
    PrefGetWindow(kFriendsSlot, &saved);
    EXPECT_EQ(saved.flags & 3u, 1u);
    const FrPoint s = Centre(FrGetChild(view, 118));
    ASSERT_TRUE(Do(DragTo(s, b), [&] { return FrGetChild(view, 118) == 0; }))
        << "the shortcut dropped on the start button undocks";
    PrefGetWindow(kFriendsSlot, &saved);
    EXPECT_EQ(saved.flags, 3u);
}

}  // namespace
