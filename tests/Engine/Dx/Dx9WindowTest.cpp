// The game window of the Direct3D 9 device on the window seam, headless:
// what only this back end's window does (the class cursor, placement on the
// work area and the monitor, moves across monitors, display changes during
// an apply, the close consumed at the frame end). What both back ends'
// windows do alike is checked over both in DxWindowTest.cpp.
#include <cstring>

#include "Engine/Dx/Dx9DevTestSupport.h"
#include "Img/ImgApi.h"
#include "Platform/PlatWindowHost.h"

namespace {

// The change-mask bit of parameters 10 and 11.
constexpr uint32_t kWidthChange = 0x2000;

PlatLParam Pack(int32_t low, int32_t high) {
    return PlatLParam((uint32_t(high) & 0xFFFF) << 16 | (uint32_t(low) & 0xFFFF));
}

class Dx9Window : public Dx9DevTest {
  protected:
    static intptr_t To(Dx9Device *x, uint32_t message, PlatWParam w, PlatLParam l) {
        return PlatSendMessage(x->hwnd, message, w, l);
    }
    static uint32_t Mask(HGrDevice d) { return GrDeviceResolve(d)->changeMask; }
    static void ClearMask(HGrDevice d) { GrDeviceResolve(d)->changeMask = 0; }
    static PlatRect Client(Dx9Device *x) {
        PlatRect r{};
        PlatWindowGetClientRect(x->hwnd, &r);
        PlatPoint origin{0, 0};
        PlatClientToScreen(x->hwnd, &origin);
        return {origin.x, origin.y, origin.x + r.right, origin.y + r.bottom};
    }
};

TEST_F(Dx9Window, MoveOntoAnotherMonitorMarksTheWidth) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    // A move onto another monitor marks the width, so that the next apply
    // places the window against that monitor's work area.
    x->monitor = nullptr;
    ClearMask(d);
    To(x, kWmMove, 0, Pack(60, 70));
    EXPECT_TRUE(Mask(d) & kWidthChange);
    ClearMask(d);
    To(x, kWmMove, 0, Pack(61, 70));
    EXPECT_TRUE(Mask(d) & kWidthChange) << "still no monitor recorded";
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_TRUE(x->monitor) << "the apply's placement took the window's monitor";
    ClearMask(d);
    To(x, kWmMove, 0, Pack(62, 70));
    EXPECT_FALSE(Mask(d) & kWidthChange) << "the same monitor";
}

TEST_F(Dx9Window, DisplayChangeDuringAnApplyJoinsTheNextApply) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    CGrDevice *core = GrDeviceResolve(d);
    core->resetFlag = 0;
    Dx9WindowState().applying = 1;
    To(x, kWmDisplayChange, 32, Pack(1024, 768));
    Dx9WindowState().applying = 0;
    EXPECT_EQ(core->resetFlag, 0u);
    EXPECT_EQ(x->pendingChanges, 0x2005u);
    ASSERT_EQ(Apply(x, 0x10), kDdiOk);
    EXPECT_EQ(core->resetFlag, 1u) << "the deferred change joined the next apply";
    EXPECT_EQ(x->pendingChanges, 0u);
}

TEST_F(Dx9Window, ClassCursorShowsNothingAndOutlivesTheFirstWindow) {
    HGrDevice a = MakeWindowed();
    Dx9Device *xa = X(a);
    // At WM_SETCURSOR the default procedure sets the class cursor.
    To(xa, kWmSetCursor, reinterpret_cast<PlatWParam>(xa->hwnd), Pack(kHtClient, kWmMouseMove));
    PlatCursor *cursor = PlatGetCursor();
    ASSERT_TRUE(cursor);
    int32_t w, h, hx, hy;
    const uint32_t *argb = nullptr;
    ASSERT_TRUE(PlatCursorImage(cursor, &w, &h, &hx, &hy, &argb));
    EXPECT_EQ(w, PlatGetSystemMetrics(kSmCxCursor));
    for (int32_t i = 0; i < w * h; ++i)
        ASSERT_EQ(argb[i] >> 24, 0u) << "pixel " << i << " is transparent";
    // A second window of the class, the first one gone: the same cursor,
    // still alive.
    HGrDevice b = MakeWindowed();
    Close(a);
    Dx9Device *xb = X(b);
    PlatSetCursor(nullptr);
    To(xb, kWmSetCursor, reinterpret_cast<PlatWParam>(xb->hwnd), Pack(kHtClient, kWmMouseMove));
    EXPECT_EQ(PlatGetCursor(), cursor);
    ASSERT_TRUE(PlatCursorImage(PlatGetCursor(), &w, &h, &hx, &hy, &argb));
    PlatSetCursor(nullptr);
}

TEST_F(Dx9Window, PlacementShrinksToTheWorkAreaAndFillsItWhenBorderless) {
    PlatSetWorkArea({0, 40, 800, 600});
    HGrDevice d = Make(kGrModeWindowed, false);
    Dx9Device *x = X(d);
    // A frame as a desktop's window manager would draw it.
    const PlatRect frame{8, 31, 8, 8};
    PlatWindowSetFrameInsets(x->hwnd, frame);
    x->frameMargins = frame;
    const int32_t top = frame.top;
    struct Case {
        const char *what;
        uint32_t style;  // parameter 16
        int32_t x, y, width, height;
        uint32_t mask;
        PlatRect client;  // expected
    } cases[] = {
        {"fits", 0, 100, 200, 320, 240, 0x2000, {100, 200, 420, 440}},
        {"too large: shrunk", 0, 100, 200, 2000, 2000, 0x2000, {100, 200, 900, 200 + 560 - top}},
        {"top left of the work area", 0, 300, 300, 320, 240, 0x2000 | 0x80000, {0, 40 + top, 320, 280 + top}},
        {"above the work area", 0, 10, -50, 320, 240, 0x2000, {10, 40 + top, 330, 280 + top}},
        {"below the work area", 0, 10, 900, 320, 240, 0x2000, {10, 600, 330, 840}},
        {"far right", 0, 5000, 100, 320, 240, 0x2000, {800 - top, 100, 1120 - top, 340}},
        {"far left", 0, -5000, 100, 320, 240, 0x2000, {top - 320, 100, top, 340}},
        {"borderless on the work area", 1, 5, 5, 320, 240, 0x2000, {0, 40, 800, 600}},
        {"borderless on the monitor", 2, 5, 5, 320, 240, 0x2000, {0, 0, 1920, 1080}},
    };
    for (const Case &c : cases) {
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamBorderless, c.style);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWindowX, uint32_t(c.x));
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWindowY, uint32_t(c.y));
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, uint32_t(c.width));
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, uint32_t(c.height));
        GrDeviceResolve(d)->changeMask = 0;
        ASSERT_EQ(Apply(x, c.mask), kDdiOk) << c.what;
        EXPECT_EQ(x->clientRect.left, c.client.left) << c.what;
        EXPECT_EQ(x->clientRect.top, c.client.top) << c.what;
        EXPECT_EQ(x->clientRect.right, c.client.right) << c.what;
        EXPECT_EQ(x->clientRect.bottom, c.client.bottom) << c.what;
        EXPECT_EQ(Param(d, kGrModeWindowed, kGrParamWindowX), uint32_t(c.client.left)) << c.what;
        EXPECT_EQ(Param(d, kGrModeWindowed, kGrParamHeight), uint32_t(c.client.bottom - c.client.top)) << c.what;
        const PlatRect client = Client(x);
        EXPECT_EQ(client.left, c.client.left) << c.what << ": the window went there";
        EXPECT_EQ(client.bottom, c.client.bottom) << c.what;
        const bool framed = PlatGetWindowLongPtr(x->hwnd, kGwlStyle) & kWsCaption;
        EXPECT_EQ(framed, c.style == 0) << c.what;
    }
    // Inside a host window the frame margins count as 0 and the window is a
    // child, never topmost.
    PlatWindow *host = PlatWindowCreate([](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; },
                                        PlatRect{0, 0, 10, 10});
    ASSERT_TRUE(host);
    GrDeviceResolve(d)->parentWindow = host;
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamBorderless, 0);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWindowY, 0);
    ASSERT_EQ(Apply(x, 0x2000), kDdiOk);
    EXPECT_EQ(x->clientRect.top, 40) << "no frame above";
    EXPECT_TRUE(PlatGetWindowLongPtr(x->hwnd, kGwlStyle) & kWsChild);
    EXPECT_EQ(PlatGetParent(x->hwnd), host);
    EXPECT_FALSE(PlatIsTopmost(x->hwnd));
    GrDeviceResolve(d)->parentWindow = nullptr;
    Close(d);
    PlatWindowDestroy(host);
    DrainQuit();
}

TEST_F(Dx9Window, FullScreenIsATopmostPopupSizedByAMaximisedSize) {
    HGrDevice d = Make(kGrModeFullScreen, false);
    Dx9Device *x = X(d);
    inputMessages.clear();
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    const uint32_t style = uint32_t(PlatGetWindowLongPtr(x->hwnd, kGwlStyle));
    EXPECT_EQ(style & (kWsPopup | kWsSysMenu | kWsCaption), kWsPopup | kWsSysMenu);
    EXPECT_TRUE(PlatIsTopmost(x->hwnd));
    EXPECT_EQ(x->clientRect.right, int32_t(x->desktopMode.Width));
    EXPECT_EQ(x->clientRect.bottom, int32_t(x->desktopMode.Height));
    EXPECT_TRUE(InputSaw(kWmSize)) << "the move is a WM_SIZE with SIZE_MAXIMIZED";
    EXPECT_EQ(Param(d, kGrModeFullScreen, kGrParamWidth), x->desktopMode.Width) << "not written back by it";
}

TEST_F(Dx9Window, ConsumedCloseDestroysTheWindowAtTheFrameEnd) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    To(x, kWmClose, 0, 0);
    // The application reads the close from the input layer.
    OsInputEvent e{};
    while (OsInputGetEvent(&e)) {
    }
    EXPECT_EQ(EndFrame(x, 16), kDdiOk);
    EXPECT_EQ(EndFrame(x, 16), kDdiOk);
    EXPECT_FALSE(x->hwnd) << "destroyed once the close was consumed";
    EXPECT_EQ(x->mode, uint32_t(kDxModeHidden));
    EXPECT_TRUE(DrainQuit());
    // The device still closes; the window query answers null.
    EXPECT_EQ(GrDeviceGetWindow(d), nullptr);
}

}  // namespace
