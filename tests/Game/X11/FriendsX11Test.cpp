// The friends window in a real window (Xvfb): a name typed into the online
// friends' add box with xdotool and Enter reaches the friend table as a
// player's keys would, and the table asks the auth server for the
// normalised name (its requests read through its seam).
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../../Engine/Frame/X11/FrWindowTestSupport.h"
#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Friend/FriendInt.h"
#include "Client/Mission/MsCliInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Social/GmSocialApi.h"
#include "Game/View/GmTestGeometry.h"

namespace {

// Points at the running fixture's list, because the callbacks below have no captures. Outside a
// test it is null and added names are dropped.
std::vector<std::u16string> *g_adds = nullptr;

// The entries are matched to the fields of FriendWorld by position, so their order matters. Only
// two do anything: the second records a request to add a friend, and the last passes events on to
// the frames as UI messages.
const FriendWorld kX11Friends = {
    [](uint32_t) {},
    [](const char16_t *display, const char16_t *key, uint32_t type) {
        // Joins the three arguments with bars so that one comparison covers them all. The type
        // becomes a single character, which reads as a digit only from 0 to 9: type 1 gives "1".
        if (g_adds)
            g_adds->push_back(std::u16string(display) + u"|" + key + u"|" + char16_t(u'0' + type));
    },
    [](const char16_t *, uint32_t) {},
    [](uint32_t) {},
    [](uint32_t, const char16_t *) {},
    [](uint32_t code, const uintptr_t *words) { FrSendUiMsg(code, reinterpret_cast<uintptr_t>(words), nullptr); },
};
const FriendsWindowServices kConnected = {nullptr, [] { return 1u; }};

class FriendsX11 : public FrWindowTest {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < 12; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        MsCliModuleRegister();
        ChCliModuleRegister();
        game = PropContextCreate(kPropInteractive);
        PropSetContext(game);
        g_adds = &adds;
        // The recording world and the services are in place before the window is created, and
        // TearDown removes them only after the window has been destroyed.
        FriendSetWorldForTest(&kX11Friends);
        FriendClear();
        FriendsWindowSetServices(&kConnected);
        window = FrCreate(0, 0, 31, FriendsWindowProc, 0, nullptr);
        const FrPoint origin{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(window, &origin, &whole);
        Pump(300);
        RenderPass();
        RenderPass();
        PlatSetFocus(Dx(device)->window);
    }
    void TearDown() override {
        if (window)
            FrDestroy(window);
        RenderPass();
        FriendsWindowSetServices(nullptr);
        FriendClear();
        FriendSetWorldForTest(nullptr);
        g_adds = nullptr;
        PropSetContext(context);
        if (game)
            PropContextDestroy(game);
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // Finds the add box by walking the frame tree. The rows hang under the content of the
    // scrolling view and not under the view itself. From there on a missing level yields 0, which
    // the test asserts against.
    HFrame FriendBox() const {
        const HFrame rows = CtlViewGetContent(FrGetChild(FrGetChild(window, kFriendsWindowList), kFriendsListView));
        const HFrame section = rows ? FrGetChild(rows, kFriendsRowSection0) : 0;
        const HFrame list = section ? FrGetChild(section, kFriendsSectionRows) : 0;
        return list ? FrGetChild(list, kFriendsSectionFriendBox) : 0;
    }
    // Turns a frame position into a screen position for xdotool. The client area is taken to be
    // 320 by 240 pixels, and frame y grows upward while screen y grows downward. A point at half
    // of sw and a quarter of sh becomes pixel 160, 180, added to the window's origin.
    std::string At(FrPoint p) const {
        PlatPoint origin{0, 0};
        PlatClientToScreen(Dx(device)->window, &origin);
        const int px = int(std::lround(p.x / sw * 320)), py = int(std::lround(240 - p.y / sh * 240));
        return "mousemove " + std::to_string(origin.x + px) + " " + std::to_string(origin.y + py);
    }
    // Runs the actions, then pumps and renders for up to 100 rounds until the condition holds.
    // After one further round the condition is evaluated again, so a state that appears only
    // briefly does not count. A failing shell command is reported but does not stop the wait.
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

    CPropContext *context = nullptr, *game = nullptr;
    HFrame window = 0;
    float sw = 0, sh = 0;
    std::vector<std::u16string> adds;
};

TEST_F(FriendsX11, ANameTypedIntoTheAddBoxAndEnterAsksForTheNormalisedName) {
    const HFrame box = FriendBox();
    ASSERT_TRUE(box);
    ASSERT_TRUE(FrIsVisible(box));
    ASSERT_TRUE(Do(At(GmTestCentre(box)) + " click 1", [&] { return FrHasFocus(box) != 0; }));
    // The quotes keep both spaces through the shell. 14 characters are typed, but 13 are enough to
    // go on, the length of the name with a single space.
    ASSERT_TRUE(Do("type --delay 30 'tolvaric  KEEP'", [&] { return CtlEditGetLength(box) >= 13; }));
    ASSERT_TRUE(Do("key Return", [&] { return !adds.empty(); }));
    // The table has capitalised both words, lowered the rest and reduced two spaces to one, and
    // display name and key come out alike.
    EXPECT_EQ(adds, std::vector<std::u16string>{u"Tolvaric Keep|Tolvaric Keep|1"});
    EXPECT_FALSE(FrIsEnabled(box)) << "until the auth server answers";
}

}  // namespace
