// The game window on the window seam, headless: its procedure's table,
// moves and sizes reported back, Alt+Enter and the maximise command, the
// cursor clip and sticky keys, the hardware cursor and the input-method
// commands.
#include <algorithm>
#include <cstring>

#include "Engine/Dx/DxTestSupport.h"
#include "Img/ImgApi.h"
#include "Platform/PlatWindowHost.h"

namespace {

PlatLParam Pack(int32_t low, int32_t high) {
    return PlatLParam((uint32_t(high) & 0xFFFF) << 16 | (uint32_t(low) & 0xFFFF));
}

class DxWindow : public DxTest {
  protected:
    static intptr_t To(DxDevice *x, uint32_t message, PlatWParam w, PlatLParam l) {
        return PlatSendMessage(x->window, message, w, l);
    }
    static uint32_t Mask(HGrDevice d) { return GrDeviceResolve(d)->changeMask; }
    static void ClearMask(HGrDevice d) { GrDeviceResolve(d)->changeMask = 0; }
};

TEST_F(DxWindow, CreatedWithItsClassTitleAndNoConflictingWindow) {
    // A window of the conflicting class is hidden and told to go.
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
    GrDeviceSetTitle(d, u"Vendral \u00e9");
    EXPECT_FALSE(PlatIsWindowVisible(conflicting));
    EXPECT_NE(std::find(otherSaw.begin(), otherSaw.end(), kWmDestroy), otherSaw.end());
    EXPECT_NE(std::find(otherSaw.begin(), otherSaw.end(), kWmNcDestroy), otherSaw.end());
    PlatDestroyWindow(conflicting);

    DxDevice *x = Dx(d);
    EXPECT_EQ(PlatFindWindow("Tolvaric_Dx_Window_Class", nullptr), x->window);
    EXPECT_EQ(PlatGetWindowLongPtr(x->window, kGwlUserData), reinterpret_cast<intptr_t>(x));
    // The title change reaches the window with the next apply (UTF-8 on the
    // narrow path).
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(PlatFindWindow("Tolvaric_Dx_Window_Class", u"Vendral \u00e9"), x->window);
}

TEST_F(DxWindow, MovesAndSizesReachTheCoreUnlessSettingsAreAppliedOrMinimised) {
    HGrDevice d = MakeWindowed();
    DxDevice *x = Dx(d);
    struct Case {
        const char *what;
        uint32_t message;
        PlatWParam wparam;
        PlatLParam lparam;
        uint32_t settings;
        uint32_t firstParam;
        uint32_t expectedFirst, expectedSecond;  // 0xFFFFFFFF: unchanged
    } cases[] = {
        {"move", kWmMove, 0, Pack(40, 50), 0, kGrParamWindowX, 40, 50},
        {"move to negative", kWmMove, 0, Pack(-30, -2), 0, kGrParamWindowX, uint32_t(-30), uint32_t(-2)},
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
        DxGlobal().settingsInProgress = c.settings;
        To(x, c.message, c.wparam, c.lparam);
        DxGlobal().settingsInProgress = 0;
        const uint32_t mask = Mask(d);  // reading a parameter applies what is pending
        const bool changed = c.expectedFirst != 0xFFFFFFFFu;
        EXPECT_EQ(Param(d, kGrModeWindowed, c.firstParam), changed ? c.expectedFirst : first) << c.what;
        EXPECT_EQ(Param(d, kGrModeWindowed, c.firstParam + 1), changed ? c.expectedSecond : second) << c.what;
        EXPECT_EQ(mask != 0, changed) << c.what << ": marked changed";
    }
    // A minimised window's moves are not reported.
    PlatShowWindow(x->window, kSwMinimize);
    ASSERT_TRUE(PlatIsIconic(x->window));
    const uint32_t before = Param(d, kGrModeWindowed, kGrParamWindowX);
    To(x, kWmMove, 0, Pack(-32000, -32000));
    EXPECT_EQ(Param(d, kGrModeWindowed, kGrParamWindowX), before);
    // SC_MAXIMIZE restores it and goes full screen.
    EXPECT_EQ(To(x, kWmSysCommand, kScMaximize, 0), 0);
    EXPECT_FALSE(PlatIsIconic(x->window));
    EXPECT_EQ(x->mode, kDxModeFullScreen);
    EXPECT_EQ(GrDeviceGetMode(d), uint32_t(kGrModeFullScreen));
}

TEST_F(DxWindow, MessageTable) {
    HGrDevice d = MakeWindowed();
    DxDevice *x = Dx(d);
    EXPECT_EQ(To(x, kWmEraseBkgnd, 0, 0), 1);
    // WM_CLOSE goes to the game through the input layer, never to the
    // default procedure (which would destroy the window).
    inputMessages.clear();
    EXPECT_EQ(To(x, kWmClose, 0, 0), 0);
    EXPECT_TRUE(PlatIsWindow(x->window));
    EXPECT_EQ(inputMessages, std::vector<uint32_t>{kWmClose});
    // Hit tests: the default's answer windowed, the client in full screen.
    x->mode = kDxModeFullScreen;
    EXPECT_EQ(To(x, kWmNcHitTest, 0, 0), intptr_t(kHtClient));
    x->mode = kDxModeWindowed;
    // Flag 0x2: the window keeps its cursor at WM_SETCURSOR.
    PlatCursor *mine = PlatCreateCursor(0, 0, 32, 32, std::vector<uint8_t>(128, 0xFF).data(),
                                        std::vector<uint8_t>(128, 0).data());
    PlatSetCursor(mine);
    PlatCursor *other = PlatCreateCursor(0, 0, 32, 32, std::vector<uint8_t>(128, 0).data(),
                                         std::vector<uint8_t>(128, 0).data());
    PlatSetClassLongPtr(x->window, kGclHCursor, reinterpret_cast<intptr_t>(other));
    x->record.compatFlags |= 0x2;
    To(x, kWmSetCursor, reinterpret_cast<PlatWParam>(x->window), Pack(kHtClient, kWmMouseMove));
    EXPECT_EQ(PlatGetCursor(), mine);
    x->record.compatFlags &= ~0x2u;
    To(x, kWmSetCursor, reinterpret_cast<PlatWParam>(x->window), Pack(kHtClient, kWmMouseMove));
    EXPECT_EQ(PlatGetCursor(), other) << "the default procedure sets the class cursor";
    PlatSetClassLongPtr(x->window, kGclHCursor, 0);
    PlatSetCursor(nullptr);
    PlatDestroyCursor(mine);
    PlatDestroyCursor(other);
    // Any keyboard menu is handled; only Alt+Enter switches.
    EXPECT_EQ(To(x, kWmSysCommand, kScKeyMenu, 'f'), 0);
    EXPECT_EQ(x->mode, kDxModeWindowed);

    // Activation: sticky keys lose their hotkey while the game is active;
    // full screen confines the cursor to the client.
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
    x->mode = kDxModeFullScreen;
    x->client = {0, 0, 640, 480};
    To(x, kWmActivateApp, 1, 0);
    ASSERT_TRUE(PlatClipRect(&clip));
    EXPECT_EQ(clip.right, 640);
    EXPECT_EQ(clip.bottom, 480);
    To(x, kWmActivateApp, 0, 0);
    EXPECT_FALSE(PlatClipRect(&clip));
    x->mode = kDxModeWindowed;

    // A display change re-applies a windowed device (which resets it).
    CGrDevice *core = GrDeviceResolve(d);
    core->resetFlag = 0;
    To(x, kWmDisplayChange, 32, Pack(1024, 768));
    EXPECT_EQ(core->resetFlag, 1u);
}

TEST_F(DxWindow, AltEnterSwitchesFallsBackAndIsSwallowedWhenHidden) {
    HGrDevice d = MakeWindowed();
    DxDevice *x = Dx(d);
    // Full screen at a refresh rate the display lacks is refused; the
    // switch succeeds at the driver's default, which stays.
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamRefresh, 75);
    EXPECT_EQ(To(x, kWmSysCommand, kScKeyMenu, 13), 0);
    EXPECT_EQ(x->mode, kDxModeFullScreen);
    EXPECT_EQ(x->lost, 0u);
    EXPECT_EQ(Param(d, kGrModeFullScreen, kGrParamRefresh), 0u);
    EXPECT_FALSE(refusals.empty());
    for (const std::string &line : refusals)
        EXPECT_NE(line.find("at 75 Hz"), std::string::npos) << line;
    refusals.clear();
    EXPECT_EQ(To(x, kWmSysCommand, kScKeyMenu, 13), 0);
    EXPECT_EQ(x->mode, kDxModeWindowed);
    EXPECT_EQ(GrDeviceGetMode(d), uint32_t(kGrModeWindowed));

    // Refused at both rates: back to windowed, the rate put back.
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamRefresh, 75);
    for (uint32_t n = 1; n <= 4; ++n)
        PlatD3dInject("Reset", n, D3DERR_NOTAVAILABLE);
    To(x, kWmSysCommand, kScKeyMenu, 13);
    EXPECT_EQ(x->mode, kDxModeWindowed);
    EXPECT_EQ(x->lost, 0u);
    EXPECT_EQ(Param(d, kGrModeFullScreen, kGrParamRefresh), 75u);
    PlatD3dInjectClear();

    // Hidden: swallowed, nothing switches, the input layer hears nothing.
    GrDeviceSetMode(d, kGrModeHidden);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(x->mode, kDxModeHidden);
    EXPECT_FALSE(PlatIsWindowVisible(x->window));
    inputMessages.clear();
    EXPECT_EQ(To(x, kWmSysCommand, kScKeyMenu, 13), 0);
    EXPECT_EQ(x->mode, kDxModeHidden);
    EXPECT_TRUE(inputMessages.empty());
    // Hiding the last window counts it out: destroying it ends nothing.
    EXPECT_EQ(DxGlobal().nonHiddenCount, 0);
    Close(d);
    EXPECT_FALSE(DrainQuit());
}

TEST_F(DxWindow, DestroyWindowCommandPostsTheQuitAndTheDeviceStillCloses) {
    HGrDevice d = MakeWindowed();
    DxDevice *x = Dx(d);
    DdiCommand destroy{sizeof destroy, DDI_CMD_DESTROY_WINDOW};
    EXPECT_EQ(DxDdiEntry(x->id, sizeof destroy, &destroy), kDdiOk);
    EXPECT_FALSE(x->window);
    EXPECT_EQ(x->mode, kDxModeHidden);
    EXPECT_TRUE(DrainQuit());
    // Without a window nothing applies and the window query answers null.
    EXPECT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(GrDeviceGetWindow(d), nullptr);
    Close(d);
    EXPECT_FALSE(DrainQuit());
}

TEST_F(DxWindow, HardwareCursorFromATexture) {
    HGrDevice d = MakeWindowed();
    DxDevice *x = Dx(d);
    ImgImage image = ImgCreate(kImgFmtArgb8888, {32, 32}, 1, nullptr);
    auto *pixels = reinterpret_cast<uint32_t *>(image[0]);
    memset(pixels, 0, 32 * 32 * 4);
    pixels[0] = 0x7FFF0000;   // alpha 127: hidden
    pixels[1] = 0x8000FF00;   // alpha 128: shown
    pixels[33] = 0xFF0000FF;  // row 1
    HGrTexture t = GrTextureCreate(image, kImgFmtArgb8888, {32, 32}, 1, GR_TEX_TAKE_IMAGE);
    ASSERT_TRUE(t);
    const GrPoint hot{3, 4};
    GrDeviceSetCursor(d, t, &hot);
    ASSERT_EQ(GrDeviceFlush(d), 1u);
    ASSERT_TRUE(x->cursor);
    EXPECT_EQ(PlatGetCursor(), x->cursor);
    int32_t w, h, hx, hy;
    const uint32_t *argb = nullptr;
    ASSERT_TRUE(PlatCursorImage(x->cursor, &w, &h, &hx, &hy, &argb));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(hx, 3);
    EXPECT_EQ(hy, 4);
    EXPECT_EQ(argb[0] >> 24, 0u) << "alpha 127 is transparent";
    EXPECT_EQ(argb[1], 0x8000FF00u) << "alpha 128 shows its colour";
    EXPECT_EQ(argb[33], 0xFF0000FFu);
    EXPECT_EQ(argb[2] >> 24, 0u);

    // A 16-bit back buffer: the colour comes as RGB 565 and the mask
    // decides.
    GrDeviceSetMode(d, kGrModeFullScreen);
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamColorDepth, 16);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    ASSERT_TRUE(x->cursor) << "rebuilt by the full apply";
    ASSERT_TRUE(PlatCursorImage(x->cursor, &w, &h, &hx, &hy, &argb));
    EXPECT_EQ(argb[0] >> 24, 0u);
    EXPECT_EQ(argb[1], 0xFF00FF00u);
    EXPECT_EQ(argb[33], 0xFF0000FFu);

    // Without the hardware flag: 7, nothing changes.
    PlatCursor *kept = x->cursor;
    x->record.capsFlags &= ~0x40u;
    DdiCmdCursor cursor{};
    cursor.textureId = kDdiNoTexture;
    EXPECT_EQ(Send(x->id, cursor, DDI_CMD_CURSOR), kDdiUnavailable);
    EXPECT_EQ(x->cursor, kept);
    x->record.capsFlags |= 0x40u;
    // No texture: no hardware cursor and no class cursor.
    GrDeviceSetCursor(d, nullptr, nullptr);
    ASSERT_EQ(GrDeviceFlush(d), 1u);
    EXPECT_FALSE(x->cursor);
    EXPECT_EQ(PlatGetCursor(), nullptr);
    HandleClose(HandleOf(t));
}

struct ImeCall {
    std::string what;
    uint32_t a, b, c;
};
std::vector<ImeCall> g_ime;
int g_imeObject;

TEST_F(DxWindow, InputMethodFollowsTheWindowAndItsCommands) {
    static const DxImeHooks hooks = {
        [] {
            g_ime.push_back({"create", 0, 0, 0});
            return static_cast<void *>(&g_imeObject);
        },
        [](void *ime, PlatWindow *) { g_ime.push_back({"attach", ime == &g_imeObject, 0, 0}); },
        [](void *ime, PlatWindow *) { g_ime.push_back({"detach", ime == &g_imeObject, 0, 0}); },
        [](uint32_t full) { g_ime.push_back({"full", full, 0, 0}); },
        [](PlatWindow *, uint32_t op, uint32_t a, uint32_t b) { g_ime.push_back({"op", op, a, b}); },
    };
    g_ime.clear();
    DxSetImeHooks(&hooks);
    HGrDevice d = MakeWindowed();
    DxDevice *x = Dx(d);
    for (uint32_t op = 0; op <= 6; ++op)
        GrDeviceSetIme(d, op, op * 10, op * 100);
    ASSERT_EQ(GrDeviceFlush(d), 1u);
    DdiCmdIme bad{};
    bad.operation = 7;
    try {
        Send(x->id, bad, DDI_CMD_IME);
        ADD_FAILURE();
    } catch (const EdAssertError &e) {
        EXPECT_EQ(e.file + ":" + std::to_string(e.line), "DxDev:407");
    }
    Close(d);
    std::vector<std::string> seen;
    for (const ImeCall &c : g_ime)
        seen.push_back(c.what + " " + std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c));
    const std::vector<std::string> expected = {
        "create 0 0 0", "attach 1 0 0", "full 0 0 0",  "op 0 0 0",     "op 1 10 100", "op 2 20 200",
        "op 3 30 300",  "op 4 40 400",  "op 5 50 500", "op 6 60 600", "detach 1 0 0"};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(DrainQuit());
}

}  // namespace
