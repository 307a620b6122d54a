// The game window of the Direct3D 9 device on the window seam, headless:
// creation, the procedure's table, moves and sizes reported back, placement
// on the work area and the monitor, Alt+Enter and the maximise command, and
// the hardware cursor.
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

TEST_F(Dx9Window, CreatedWithItsClassAndMarginsAfterClosingTheConflictingWindow) {
    std::vector<uint32_t> otherSaw;
    static std::vector<uint32_t> *s_other;
    s_other = &otherSaw;
    PlatWndClass other{0,
                       [](PlatWindow *h, uint32_t m, PlatWParam w, PlatLParam l) -> intptr_t {
                           s_other->push_back(m);
                           return PlatDefWindowProc(h, m, w, l);
                       },
                       nullptr, nullptr, "MOM Class"};
    ASSERT_TRUE(PlatRegisterClass(&other));
    PlatWindow *conflicting = PlatCreateWindowEx(0, "MOM Class", u"", kWsOverlappedWindow | kWsVisible, 0, 0, 100,
                                                 100, nullptr, nullptr);
    ASSERT_TRUE(conflicting);
    otherSaw.clear();
    HGrDevice d = Make(kGrModeWindowed, false);
    EXPECT_FALSE(PlatIsWindowVisible(conflicting));
    EXPECT_NE(std::find(otherSaw.begin(), otherSaw.end(), kWmDestroy), otherSaw.end());
    EXPECT_NE(std::find(otherSaw.begin(), otherSaw.end(), kWmNcDestroy), otherSaw.end());
    PlatDestroyWindow(conflicting);

    Dx9Device *x = X(d);
    EXPECT_EQ(PlatFindWindow("Tolvaric_Dx_Window_Class", nullptr), x->hwnd);
    EXPECT_EQ(PlatGetWindowLongPtr(x->hwnd, kGwlUserData), reinterpret_cast<intptr_t>(x));
    // The frame's thickness as the seam's framed style has it (none
    // headless; the display test sees a real frame).
    PlatRect outer{};
    PlatGetWindowRect(x->hwnd, &outer);
    const PlatRect client = Client(x);
    EXPECT_EQ(x->frameMargins.left, client.left - outer.left);
    EXPECT_EQ(x->frameMargins.top, client.top - outer.top);
    EXPECT_EQ(x->frameMargins.bottom, outer.bottom - client.bottom);
    // The title reaches the window with the next apply.
    GrDeviceSetTitle(d, u"Vendral \u00e9");
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(PlatFindWindow("Tolvaric_Dx_Window_Class", u"Vendral \u00e9"), x->hwnd);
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

TEST_F(Dx9Window, MovesAndSizesReachTheCoreUnlessApplyingOrMinimised) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    struct Case {
        const char *what;
        uint32_t message;
        PlatWParam wparam;
        PlatLParam lparam;
        uint32_t applying;
        uint32_t firstParam;
        uint32_t expectedFirst, expectedSecond;  // 0xFFFFFFFF: unchanged
    } cases[] = {
        {"move", kWmMove, 0, Pack(40, 50), 0, kGrParamWindowX, 40, 50},
        // The next apply's placement keeps the top below the work area's.
        {"move to negative", kWmMove, 0, Pack(-30, -2), 0, kGrParamWindowX, uint32_t(-30), 0},
        {"move while applying", kWmMove, 0, Pack(7, 8), 1, kGrParamWindowX, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"size", kWmSize, kSizeRestored, Pack(300, 200), 0, kGrParamWidth, 300, 200},
        {"size minimised", kWmSize, kSizeMinimized, Pack(0, 0), 0, kGrParamWidth, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"size maximised", kWmSize, kSizeMaximized, Pack(1920, 1080), 0, kGrParamWidth, 0xFFFFFFFFu,
         0xFFFFFFFFu},
        {"size while applying", kWmSize, kSizeRestored, Pack(10, 10), 1, kGrParamWidth, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case &c : cases) {
        const uint32_t first = Param(d, kGrModeWindowed, c.firstParam);
        const uint32_t second = Param(d, kGrModeWindowed, c.firstParam + 1);
        ClearMask(d);
        Dx9WindowState().applying = c.applying;
        To(x, c.message, c.wparam, c.lparam);
        Dx9WindowState().applying = 0;
        const uint32_t mask = Mask(d);  // reading a parameter applies what is pending
        const bool changed = c.expectedFirst != 0xFFFFFFFFu;
        EXPECT_EQ(Param(d, kGrModeWindowed, c.firstParam), changed ? c.expectedFirst : first) << c.what;
        EXPECT_EQ(Param(d, kGrModeWindowed, c.firstParam + 1), changed ? c.expectedSecond : second) << c.what;
        EXPECT_EQ(mask != 0, changed) << c.what << ": marked changed";
    }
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
    // A minimised window's moves are not reported.
    PlatShowWindow(x->hwnd, kSwMinimize);
    ASSERT_TRUE(PlatIsIconic(x->hwnd));
    const uint32_t before = Param(d, kGrModeWindowed, kGrParamWindowX);
    To(x, kWmMove, 0, Pack(-32000, -32000));
    EXPECT_EQ(Param(d, kGrModeWindowed, kGrParamWindowX), before);
    // SC_MAXIMIZE restores it and goes full screen.
    EXPECT_EQ(To(x, kWmSysCommand, kScMaximize, 0), 0);
    EXPECT_FALSE(PlatIsIconic(x->hwnd));
    EXPECT_EQ(x->mode, uint32_t(kDxModeFullScreen));
    EXPECT_EQ(GrDeviceGetMode(d), uint32_t(kGrModeFullScreen));
}

TEST_F(Dx9Window, MessageTable) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    EXPECT_EQ(To(x, kWmEraseBkgnd, 0, 0), 1);
    // WM_CLOSE is recorded by the input layer and never reaches the
    // default procedure (which would destroy the window).
    inputMessages.clear();
    EXPECT_EQ(To(x, kWmClose, 0, 0), 0);
    EXPECT_TRUE(PlatIsWindow(x->hwnd));
    EXPECT_EQ(inputMessages, std::vector<uint32_t>{kWmClose});
    // Every message, handled here or not, is offered to the input layer.
    inputMessages.clear();
    To(x, kWmEraseBkgnd, 0, 0);
    To(x, kWmKeyDown, 'A', 0);
    EXPECT_EQ(inputMessages, (std::vector<uint32_t>{kWmEraseBkgnd, kWmKeyDown}));
    // Hit tests: the default's answer windowed, the client in full screen.
    x->mode = kDxModeFullScreen;
    EXPECT_EQ(To(x, kWmNcHitTest, 0, 0), intptr_t(kHtClient));
    x->mode = kDxModeWindowed;
    // Flag 0x2: WM_SETCURSOR is handled and the cursor stays.
    PlatCursor *mine = PlatCreateCursor(0, 0, 32, 32, std::vector<uint8_t>(128, 0xFF).data(),
                                        std::vector<uint8_t>(128, 0).data());
    PlatSetCursor(mine);
    x->adapter.compatFlags |= kDxCompatOwnSetCursor;
    To(x, kWmSetCursor, reinterpret_cast<PlatWParam>(x->hwnd), Pack(kHtClient, kWmMouseMove));
    EXPECT_EQ(PlatGetCursor(), mine);
    x->adapter.compatFlags &= ~kDxCompatOwnSetCursor;
    To(x, kWmSetCursor, reinterpret_cast<PlatWParam>(x->hwnd), Pack(kHtClient, kWmMouseMove));
    EXPECT_NE(PlatGetCursor(), mine) << "the default procedure sets the class cursor";
    PlatSetCursor(nullptr);
    PlatDestroyCursor(mine);
    // Every keyboard menu is handled; only Alt+Enter switches.
    EXPECT_EQ(To(x, kWmSysCommand, kScKeyMenu, 'f'), 0);
    EXPECT_EQ(x->mode, uint32_t(kDxModeWindowed));

    // Activation: the sticky-keys hot key is off while the game is active;
    // full screen confines the cursor to the client rectangle.
    PlatStickyKeys keys{8, 0};
    PlatSystemParametersInfo(kSpiGetStickyKeys, 8, &keys, 0);
    ASSERT_TRUE(keys.dwFlags & kSkfHotkeyActive);
    To(x, kWmActivateApp, 1, 0);
    PlatSystemParametersInfo(kSpiGetStickyKeys, 8, &keys, 0);
    EXPECT_FALSE(keys.dwFlags & kSkfHotkeyActive);
    PlatRect clip{};
    EXPECT_FALSE(PlatClipRect(&clip)) << "windowed: not confined";
    To(x, kWmActivateApp, 0, 0);
    PlatSystemParametersInfo(kSpiGetStickyKeys, 8, &keys, 0);
    EXPECT_TRUE(keys.dwFlags & kSkfHotkeyActive);
    EXPECT_EQ(x->savedStickyKeys.dwFlags, 0u) << "the saved copy is zeroed";
    x->mode = kDxModeFullScreen;
    x->clientRect = {0, 0, 640, 480};
    To(x, kWmActivateApp, 1, 0);
    ASSERT_TRUE(PlatClipRect(&clip));
    EXPECT_EQ(clip.right, 640);
    EXPECT_EQ(clip.bottom, 480);
    To(x, kWmActivateApp, 0, 0);
    EXPECT_FALSE(PlatClipRect(&clip));
    x->mode = kDxModeWindowed;

    // A display change re-applies a windowed device (which resets it), or
    // waits for the running apply.
    CGrDevice *core = GrDeviceResolve(d);
    core->resetFlag = 0;
    To(x, kWmDisplayChange, 32, Pack(1024, 768));
    EXPECT_EQ(core->resetFlag, 1u);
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

TEST_F(Dx9Window, AltEnterRetriesAtTheDefaultRateAndFallsBack) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    // Full screen at a refresh rate the display lacks is refused; the
    // switch succeeds at the driver's default, which stays.
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamRefresh, 75);
    EXPECT_EQ(To(x, kWmSysCommand, kScKeyMenu, 13), 0);
    EXPECT_EQ(x->mode, uint32_t(kDxModeFullScreen));
    EXPECT_EQ(x->lost, 0u);
    EXPECT_EQ(Param(d, kGrModeFullScreen, kGrParamRefresh), 0u);
    for (const std::string &line : refusals)
        EXPECT_NE(line.find("at 75 Hz"), std::string::npos) << line;
    refusals.clear();
    // Back: windowed at the size it had.
    EXPECT_EQ(To(x, kWmSysCommand, kScKeyMenu, 13), 0);
    EXPECT_EQ(x->mode, uint32_t(kDxModeWindowed));
    EXPECT_EQ(GrDeviceGetMode(d), uint32_t(kGrModeWindowed));
    EXPECT_EQ(x->backBufferDesc.Width, 320u);

    // Refused at both rates (two depth candidates each): back to windowed,
    // the rate put back.
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamRefresh, 75);
    for (uint32_t n = 1; n <= 4; ++n)
        PlatD3dInject("Reset", n, D3DERR_NOTAVAILABLE);
    To(x, kWmSysCommand, kScKeyMenu, 13);
    EXPECT_EQ(x->mode, uint32_t(kDxModeWindowed));
    EXPECT_EQ(x->lost, 0u);
    EXPECT_EQ(Param(d, kGrModeFullScreen, kGrParamRefresh), 75u);
    PlatD3dInjectClear();

    // SC_MAXIMIZE that fails returns to the set before.
    for (uint32_t n = 1; n <= 2; ++n)
        PlatD3dInject("Reset", n, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(To(x, kWmSysCommand, kScMaximize, 0), 0);
    EXPECT_EQ(x->mode, uint32_t(kDxModeWindowed));
    EXPECT_EQ(x->lost, 0u);
    PlatD3dInjectClear();

    // Hidden: swallowed, nothing switches, the input layer hears nothing.
    GrDeviceSetMode(d, kGrModeHidden);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(x->mode, uint32_t(kDxModeHidden));
    EXPECT_FALSE(PlatIsWindowVisible(x->hwnd));
    inputMessages.clear();
    EXPECT_EQ(To(x, kWmSysCommand, kScKeyMenu, 13), 0);
    EXPECT_EQ(x->mode, uint32_t(kDxModeHidden));
    EXPECT_TRUE(inputMessages.empty());
    EXPECT_EQ(Dx9WindowState().liveWindows, 0);
    Close(d);
    EXPECT_FALSE(DrainQuit()) << "a hidden window was counted out already";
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

TEST_F(Dx9Window, HardwareCursorKeepsPixelsOfAlphaFromHalf) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    ImgImage image = ImgCreate(kImgFmtArgb8888, {32, 32}, 1, nullptr);
    auto *pixels = reinterpret_cast<uint32_t *>(image[0]);
    memset(pixels, 0, 32 * 32 * 4);
    pixels[0] = 0x7FFF0000;   // alpha 0x7F: hidden
    pixels[1] = 0x8000FF00;   // alpha 0x80: shown
    pixels[33] = 0xFF0000FF;  // row 1
    HGrTexture t = GrTextureCreate(image, kImgFmtArgb8888, {32, 32}, 1, GR_TEX_TAKE_IMAGE);
    ASSERT_TRUE(t);
    const GrPoint hot{3, 4};
    GrDeviceSetCursor(d, t, &hot);
    ASSERT_EQ(GrDeviceFlush(d), 1u);
    ASSERT_TRUE(x->hwCursor);
    EXPECT_EQ(PlatGetCursor(), x->hwCursor);
    int32_t w, h, hx, hy;
    const uint32_t *argb = nullptr;
    ASSERT_TRUE(PlatCursorImage(x->hwCursor, &w, &h, &hx, &hy, &argb));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(hx, 3);
    EXPECT_EQ(hy, 4);
    EXPECT_EQ(argb[0] >> 24, 0u) << "alpha 0x7F is transparent";
    EXPECT_EQ(argb[1], 0x8000FF00u) << "alpha 0x80 shows its colour";
    EXPECT_EQ(argb[33], 0xFF0000FFu);
    EXPECT_EQ(argb[2] >> 24, 0u);
    // The mouse over the window shows it.
    PlatSetCursor(nullptr);
    To(x, kWmMouseMove, 0, 0);
    EXPECT_EQ(PlatGetCursor(), x->hwCursor);

    // A 16-bit display: the colour comes as RGB 565 and the mask decides.
    GrDeviceSetMode(d, kGrModeFullScreen);
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamColorDepth, 16);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    ASSERT_TRUE(x->hwCursor) << "rebuilt by the full apply";
    ASSERT_TRUE(PlatCursorImage(x->hwCursor, &w, &h, &hx, &hy, &argb));
    EXPECT_EQ(argb[0] >> 24, 0u);
    EXPECT_EQ(argb[1], 0xFF00FF00u);
    EXPECT_EQ(argb[33], 0xFF0000FFu);

    // Without the hardware flag: 7, nothing changes.
    PlatCursor *kept = x->hwCursor;
    x->adapter.capsFlags &= ~kDxCapsHardware;
    DdiCmdCursor cursor{};
    cursor.textureId = kDdiNoTexture;
    EXPECT_EQ(Send(x, cursor, DDI_CMD_CURSOR), kDdiUnavailable);
    EXPECT_EQ(x->hwCursor, kept);
    x->adapter.capsFlags |= kDxCapsHardware;
    // No texture: no hardware cursor.
    GrDeviceSetCursor(d, nullptr, nullptr);
    ASSERT_EQ(GrDeviceFlush(d), 1u);
    EXPECT_FALSE(x->hwCursor);
    EXPECT_EQ(PlatGetCursor(), nullptr);
    HandleClose(HandleOf(t));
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
