// The Direct3D 9 device's game window on a real X server (Xvfb): a device
// made by the core opens an SDL window of its size, switches to full screen
// and back on Alt+Enter typed on the keyboard (retrying a refused refresh
// rate at the default), reports moves and sizes made by the X side except
// while it applies settings itself, and closes without leaving anything.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "../Dx9DevTestSupport.h"
#include "DxX11Support.h"

namespace {

class Dx9WindowX11 : public DxOnX11<Dx9DevTest> {
  protected:
    static int Xdotool(const std::string &arguments) {
        return system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
    }
    // The X window of a title (the first line of xdotool's search).
    static std::string XWindowNamed(const std::string &title) {
        FILE *pipe = popen(("xdotool search --name '^" + title + "$' 2>/dev/null").c_str(), "r");
        if (!pipe)
            return "";
        char line[64] = {};
        const bool got = fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        std::string id = got ? line : "";
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
            id.pop_back();
        return id;
    }
    // The core's value without applying what is pending.
    static uint32_t Raw(HGrDevice d, uint32_t set, uint32_t param) {
        return GrDeviceResolve(d)->params[set][param];
    }
};

TEST_F(Dx9WindowX11, OpensSwitchesOnAltEnterReportsMovesAndCloses) {
    HGrDevice d = Make(kGrModeWindowed, false);
    ASSERT_TRUE(d);
    EXPECT_EQ(GrDeviceGetType(d), uint32_t(kDdiTypeDx9));
    GrDeviceSetTitle(d, u"Vendral nine");
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWindowX, 100);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWindowY, 80);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 320);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 240);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    Dx9Device *x = X(d);
    ASSERT_TRUE(x->d3dDevice);
    EXPECT_EQ(PlatHostDriver(), "x11");
    EXPECT_NE(PlatHostWindowId(x->hwnd), 0u) << "an SDL window mirrors the game window";
    EXPECT_TRUE(PlatIsWindowVisible(x->hwnd));
    Settle();
    PlatRect client{};
    PlatWindowGetClientRect(x->hwnd, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);

    // What the window shows after a present is what the read back gives.
    ASSERT_EQ(Viewport(x, 0, 0.5f, 1, 1), kDdiOk);
    ASSERT_EQ(Clear(x, 1, 0xFF2040C0u), kDdiOk);
    ASSERT_EQ(Viewport(x, 0, 0, 0.5f, 0.5f), kDdiOk);
    ASSERT_EQ(Clear(x, 1, 0xFFC08020u), kDdiOk);
    ASSERT_EQ(Viewport(x, 0, 0, 1, 1), kDdiOk);
    ASSERT_EQ(EndFrame(x, 16), kDdiOk);
    std::vector<uint32_t> shown;
    int32_t shownWidth = 0, shownHeight = 0;
    ASSERT_TRUE(PumpUntil([&] { return PlatHostReadWindow(x->hwnd, &shown, &shownWidth, &shownHeight); }));
    ASSERT_EQ(shownWidth, 320);
    ASSERT_EQ(shownHeight, 240);
    EXPECT_EQ(shown[10 * 320 + 300], 0xFF2040C0u) << "upper half";
    EXPECT_EQ(shown[200 * 320 + 10], 0xFFC08020u) << "lower left quarter";

    // Moves and sizes made on the X side reach parameters 6, 7, 10 and 11.
    const std::string id = XWindowNamed("Vendral nine");
    ASSERT_FALSE(id.empty()) << "the X window of the title";
    ASSERT_EQ(Xdotool("windowmove " + id + " 200 150"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Raw(d, kGrModeWindowed, kGrParamWindowX) != 100; }))
        << "the move reached the core";
    PlatPoint origin{0, 0};
    PlatClientToScreen(x->hwnd, &origin);
    EXPECT_EQ(Raw(d, kGrModeWindowed, kGrParamWindowX), uint32_t(origin.x));
    EXPECT_EQ(Raw(d, kGrModeWindowed, kGrParamWindowY), uint32_t(origin.y));
    ASSERT_EQ(Xdotool("windowsize " + id + " 400 300"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Raw(d, kGrModeWindowed, kGrParamWidth) == 400; })) << "the size too";
    EXPECT_EQ(Raw(d, kGrModeWindowed, kGrParamHeight), 300u);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(x->backBufferDesc.Width, 400u) << "the next apply takes the new size";
    Settle();
    // While the device applies settings itself, the X side's moves are not
    // echoed back.
    Dx9WindowState().applying = 1;
    const uint32_t heldX = Raw(d, kGrModeWindowed, kGrParamWindowX);
    ASSERT_EQ(Xdotool("windowmove " + id + " 260 190"), 0);
    ASSERT_EQ(Xdotool("windowsize " + id + " 420 310"), 0);
    Settle(500);
    Dx9WindowState().applying = 0;
    EXPECT_EQ(Raw(d, kGrModeWindowed, kGrParamWindowX), heldX);
    EXPECT_EQ(Raw(d, kGrModeWindowed, kGrParamWidth), 400u);

    // Alt+Enter typed on the X keyboard: full screen, where a refresh rate
    // the display lacks is retried at the default, and back.
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamRefresh, 75);
    PlatSetFocus(x->hwnd);
    ASSERT_EQ(Xdotool("mousemove 300 250"), 0);
    Settle(200);
    ASSERT_EQ(Xdotool("key alt+Return"), 0);
    ASSERT_TRUE(PumpUntil([&] { return x->mode == kDxModeFullScreen; })) << "Alt+Enter to full screen";
    EXPECT_EQ(x->lost, 0u);
    EXPECT_EQ(GrDeviceGetMode(d), uint32_t(kGrModeFullScreen));
    EXPECT_EQ(Raw(d, kGrModeFullScreen, kGrParamRefresh), 0u) << "the rate the retry took stays";
    EXPECT_EQ(Raw(d, kGrModeFullScreen, kGrParamWidth), x->desktopMode.Width);
    EXPECT_TRUE(PlatIsTopmost(x->hwnd));
    for (const std::string &line : refusals)
        EXPECT_NE(line.find("at 75 Hz"), std::string::npos) << line;
    refusals.clear();
    Settle();
    ASSERT_EQ(Xdotool("key alt+Return"), 0);
    ASSERT_TRUE(PumpUntil([&] { return x->mode == kDxModeWindowed; })) << "and back";
    EXPECT_EQ(GrDeviceGetMode(d), uint32_t(kGrModeWindowed));
    EXPECT_FALSE(PlatIsTopmost(x->hwnd));
    Settle();
    EXPECT_EQ(Raw(d, kGrModeWindowed, kGrParamWidth), 400u) << "the windowed size comes back";

    PlatWindow *window = x->hwnd;
    Close(d);
    EXPECT_FALSE(PlatIsWindow(window));
    PumpUntil([&] { return quit; }, 1000);
    EXPECT_TRUE(quit) << "the last window's destruction ends the application";
}

}  // namespace
