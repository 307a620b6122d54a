// The game window on a real X server (Xvfb): a device made by the core
// opens an SDL window of its size, switches to full screen and back on
// Alt+Enter typed on the keyboard, and closes without leaving anything.
#include <cstdlib>

#include "../DxTestSupport.h"
#include "DxX11Support.h"

namespace {

class DxX11 : public DxOnX11<DxTest> {};

TEST_F(DxX11, DeviceOpensItsWindowSwitchesOnAltEnterAndCloses) {
    HGrDevice d = Make(kGrModeWindowed, false);
    ASSERT_TRUE(d);
    EXPECT_EQ(GrDeviceGetType(d), uint32_t(kDdiTypeDx8));
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWindowX, 100);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWindowY, 80);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 320);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 240);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    DxDevice *x = Dx(d);
    ASSERT_TRUE(x->d3dDevice);
    EXPECT_EQ(PlatHostDriver(), "x11");
    EXPECT_NE(PlatHostWindowId(x->window), 0u) << "an SDL window mirrors the game window";
    EXPECT_TRUE(PlatIsWindowVisible(x->window));
    Settle();
    PlatRect client{};
    PlatWindowGetClientRect(x->window, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    EXPECT_EQ(Param(d, kGrModeWindowed, kGrParamWidth), 320u);

    // The window has the focus; Alt+Enter typed on the X keyboard reaches
    // the procedure as the keyboard menu's Enter.
    PlatSetFocus(x->window);
    ASSERT_EQ(system("xdotool mousemove 200 150 >/dev/null 2>&1"), 0);
    Settle(200);
    ASSERT_EQ(system("xdotool key alt+Return >/dev/null 2>&1"), 0);
    ASSERT_TRUE(PumpUntil([&] { return x->mode == kDxModeFullScreen; })) << "Alt+Enter to full screen";
    EXPECT_EQ(x->lost, 0u);
    EXPECT_EQ(GrDeviceGetMode(d), uint32_t(kGrModeFullScreen));
    EXPECT_TRUE(PlatIsTopmost(x->window));
    Settle();
    ASSERT_EQ(system("xdotool key alt+Return >/dev/null 2>&1"), 0);
    ASSERT_TRUE(PumpUntil([&] { return x->mode == kDxModeWindowed; })) << "and back";
    EXPECT_FALSE(PlatIsTopmost(x->window));
    Settle();
    EXPECT_EQ(Param(d, kGrModeWindowed, kGrParamWidth), 320u) << "the windowed size comes back";

    PlatWindow *window = x->window;
    Close(d);
    EXPECT_FALSE(PlatIsWindow(window));
    PumpUntil([&] { return quit; }, 1000);
    EXPECT_TRUE(quit) << "the last window's destruction ends the application";
}

}  // namespace
