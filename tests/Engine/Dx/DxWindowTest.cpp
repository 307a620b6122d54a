// The game window on the window seam, headless. Both back ends' windows
// run one procedure: its table, moves and sizes reported back, Alt+Enter
// and the maximise command, the cursor clip and sticky keys and the
// hardware cursor are checked once over both faces; the Direct3D 8 window's
// own commands (destruction, the input method) follow, and the Direct3D 9
// window's placement is in Dx9WindowTest.cpp.
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "Engine/Dx/DxBothFaces.h"
#include "Img/ImgApi.h"
#include "Platform/PlatWindowHost.h"

namespace {

PlatLParam Pack(int32_t low, int32_t high) {
    return PlatLParam((uint32_t(high) & 0xFFFF) << 16 | (uint32_t(low) & 0xFFFF));
}

template <class Face>
class DxWindowFaces : public Face::Fixture {
  protected:
    using Device = typename Face::Device;
    static Device *Of(HGrDevice d) { return Face::Of(d); }
    static PlatWindow *Window(Device *x) { return Face::Window(x); }
    static intptr_t To(Device *x, uint32_t message, PlatWParam w, PlatLParam l) {
        return PlatSendMessage(Face::Window(x), message, w, l);
    }
    static uint32_t Mask(HGrDevice d) { return GrDeviceResolve(d)->changeMask; }
    static void ClearMask(HGrDevice d) { GrDeviceResolve(d)->changeMask = 0; }
    // The client rectangle in screen terms, as the seam reports it.
    static PlatRect ScreenClient(Device *x) {
        PlatRect r{};
        PlatWindowGetClientRect(Face::Window(x), &r);
        PlatPoint origin{0, 0};
        PlatClientToScreen(Face::Window(x), &origin);
        return {origin.x, origin.y, origin.x + r.right, origin.y + r.bottom};
    }
};

TYPED_TEST_SUITE(DxWindowFaces, DxBothFaces, DxFaceName);

TYPED_TEST(DxWindowFaces, CreatedWithItsClassTitleAndMarginsAfterClosingTheConflictingWindow) {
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
    HGrDevice d = this->Make(kGrModeWindowed, false);
    EXPECT_FALSE(PlatIsWindowVisible(conflicting));
    EXPECT_NE(std::find(otherSaw.begin(), otherSaw.end(), kWmDestroy), otherSaw.end());
    EXPECT_NE(std::find(otherSaw.begin(), otherSaw.end(), kWmNcDestroy), otherSaw.end());
    PlatDestroyWindow(conflicting);

    auto *x = this->Of(d);
    PlatWindow *window = this->Window(x);
    EXPECT_EQ(PlatFindWindow("Tolvaric_Dx_Window_Class", nullptr), window);
    EXPECT_EQ(PlatGetWindowLongPtr(window, kGwlUserData), reinterpret_cast<intptr_t>(x));
    // The frame's thickness as the seam's framed style has it (none
    // headless; the display tests see a real frame).
    PlatRect outer{};
    PlatGetWindowRect(window, &outer);
    const PlatRect client = this->ScreenClient(x);
    EXPECT_EQ(TypeParam::Margins(x).left, client.left - outer.left);
    EXPECT_EQ(TypeParam::Margins(x).top, client.top - outer.top);
    EXPECT_EQ(TypeParam::Margins(x).bottom, outer.bottom - client.bottom);
    // The title reaches the window with the next apply (UTF-8 on the narrow
    // path).
    GrDeviceSetTitle(d, u"Vendral \u00e9");
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(PlatFindWindow("Tolvaric_Dx_Window_Class", u"Vendral \u00e9"), window);
}

TYPED_TEST(DxWindowFaces, MovesAndSizesReachTheCoreUnlessApplyingOrMinimised) {
    HGrDevice d = this->MakeWindowed();
    auto *x = this->Of(d);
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
        {"move to negative", kWmMove, 0, Pack(-30, -2), 0, kGrParamWindowX, uint32_t(-30),
         uint32_t(TypeParam::kNegativeMoveTop)},
        {"move while applying", kWmMove, 0, Pack(7, 8), 1, kGrParamWindowX, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"size", kWmSize, kSizeRestored, Pack(300, 200), 0, kGrParamWidth, 300, 200},
        {"size minimised", kWmSize, kSizeMinimized, Pack(0, 0), 0, kGrParamWidth, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"size maximised", kWmSize, kSizeMaximized, Pack(1920, 1080), 0, kGrParamWidth, 0xFFFFFFFFu,
         0xFFFFFFFFu},
        {"size while applying", kWmSize, kSizeRestored, Pack(10, 10), 1, kGrParamWidth, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case &c : cases) {
        const uint32_t first = this->Param(d, kGrModeWindowed, c.firstParam);
        const uint32_t second = this->Param(d, kGrModeWindowed, c.firstParam + 1);
        this->ClearMask(d);
        TypeParam::SetApplying(c.applying);
        this->To(x, c.message, c.wparam, c.lparam);
        TypeParam::SetApplying(0);
        const uint32_t mask = this->Mask(d);  // reading a parameter applies what is pending
        const bool changed = c.expectedFirst != 0xFFFFFFFFu;
        EXPECT_EQ(this->Param(d, kGrModeWindowed, c.firstParam), changed ? c.expectedFirst : first) << c.what;
        EXPECT_EQ(this->Param(d, kGrModeWindowed, c.firstParam + 1), changed ? c.expectedSecond : second) << c.what;
        EXPECT_EQ(mask != 0, changed) << c.what << ": marked changed";
    }
    // A minimised window's moves are not reported.
    PlatShowWindow(this->Window(x), kSwMinimize);
    ASSERT_TRUE(PlatIsIconic(this->Window(x)));
    const uint32_t before = this->Param(d, kGrModeWindowed, kGrParamWindowX);
    this->To(x, kWmMove, 0, Pack(-32000, -32000));
    EXPECT_EQ(this->Param(d, kGrModeWindowed, kGrParamWindowX), before);
    // SC_MAXIMIZE restores it and goes full screen.
    EXPECT_EQ(this->To(x, kWmSysCommand, kScMaximize, 0), 0);
    EXPECT_FALSE(PlatIsIconic(this->Window(x)));
    EXPECT_EQ(x->mode, uint32_t(kDxModeFullScreen));
    EXPECT_EQ(GrDeviceGetMode(d), uint32_t(kGrModeFullScreen));
}

TYPED_TEST(DxWindowFaces, MessageTable) {
    HGrDevice d = this->MakeWindowed();
    auto *x = this->Of(d);
    PlatWindow *window = this->Window(x);
    EXPECT_EQ(this->To(x, kWmEraseBkgnd, 0, 0), 1);
    // WM_CLOSE goes to the game through the input layer, never to the
    // default procedure (which would destroy the window).
    this->inputMessages.clear();
    EXPECT_EQ(this->To(x, kWmClose, 0, 0), 0);
    EXPECT_TRUE(PlatIsWindow(window));
    EXPECT_EQ(this->inputMessages, std::vector<uint32_t>{kWmClose});
    // Every message, handled here or not, is offered to the input layer.
    this->inputMessages.clear();
    this->To(x, kWmEraseBkgnd, 0, 0);
    this->To(x, kWmKeyDown, 'A', 0);
    EXPECT_EQ(this->inputMessages, (std::vector<uint32_t>{kWmEraseBkgnd, kWmKeyDown}));
    // Hit tests: the default's answer windowed, the client in full screen.
    x->mode = kDxModeFullScreen;
    EXPECT_EQ(this->To(x, kWmNcHitTest, 0, 0), intptr_t(kHtClient));
    x->mode = kDxModeWindowed;
    // Flag 0x2: the window keeps its cursor at WM_SETCURSOR.
    PlatCursor *mine = PlatCreateCursor(0, 0, 32, 32, std::vector<uint8_t>(128, 0xFF).data(),
                                        std::vector<uint8_t>(128, 0).data());
    PlatSetCursor(mine);
    PlatCursor *other = PlatCreateCursor(0, 0, 32, 32, std::vector<uint8_t>(128, 0).data(),
                                         std::vector<uint8_t>(128, 0).data());
    PlatSetClassLongPtr(window, kGclHCursor, reinterpret_cast<intptr_t>(other));
    TypeParam::CompatFlags(x) |= kDxCompatOwnSetCursor;
    this->To(x, kWmSetCursor, reinterpret_cast<PlatWParam>(window), Pack(kHtClient, kWmMouseMove));
    EXPECT_EQ(PlatGetCursor(), mine);
    TypeParam::CompatFlags(x) &= ~kDxCompatOwnSetCursor;
    this->To(x, kWmSetCursor, reinterpret_cast<PlatWParam>(window), Pack(kHtClient, kWmMouseMove));
    EXPECT_EQ(PlatGetCursor(), other) << "the default procedure sets the class cursor";
    PlatSetClassLongPtr(window, kGclHCursor, 0);
    PlatSetCursor(nullptr);
    PlatDestroyCursor(mine);
    PlatDestroyCursor(other);
    // Any keyboard menu is handled; only Alt+Enter switches.
    EXPECT_EQ(this->To(x, kWmSysCommand, kScKeyMenu, 'f'), 0);
    EXPECT_EQ(x->mode, uint32_t(kDxModeWindowed));

    // Activation: sticky keys lose their hotkey while the game is active;
    // full screen confines the cursor to the client.
    PlatStickyKeys keys{8, 0};
    PlatSystemParametersInfo(kSpiGetStickyKeys, 8, &keys, 0);
    ASSERT_TRUE(keys.dwFlags & kSkfHotkeyActive);
    this->To(x, kWmActivateApp, 1, 0);
    PlatSystemParametersInfo(kSpiGetStickyKeys, 8, &keys, 0);
    EXPECT_FALSE(keys.dwFlags & kSkfHotkeyActive);
    PlatRect clip{};
    EXPECT_FALSE(PlatClipRect(&clip)) << "windowed: not confined";
    this->To(x, kWmActivateApp, 0, 0);
    PlatSystemParametersInfo(kSpiGetStickyKeys, 8, &keys, 0);
    EXPECT_TRUE(keys.dwFlags & kSkfHotkeyActive);
    EXPECT_EQ(x->savedStickyKeys.dwFlags, 0u) << "the saved copy is zeroed";
    x->mode = kDxModeFullScreen;
    TypeParam::Client(x) = {0, 0, 640, 480};
    this->To(x, kWmActivateApp, 1, 0);
    ASSERT_TRUE(PlatClipRect(&clip));
    EXPECT_EQ(clip.right, 640);
    EXPECT_EQ(clip.bottom, 480);
    this->To(x, kWmActivateApp, 0, 0);
    EXPECT_FALSE(PlatClipRect(&clip));
    x->mode = kDxModeWindowed;

    // A display change re-applies a windowed device (which resets it).
    CGrDevice *core = GrDeviceResolve(d);
    core->resetFlag = 0;
    this->To(x, kWmDisplayChange, 32, Pack(1024, 768));
    EXPECT_EQ(core->resetFlag, 1u);
}

TYPED_TEST(DxWindowFaces, AltEnterSwitchesFallsBackAndIsSwallowedWhenHidden) {
    HGrDevice d = this->MakeWindowed();
    auto *x = this->Of(d);
    // Full screen at a refresh rate the display lacks is refused; the
    // switch succeeds at the driver's default, which stays.
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamRefresh, 75);
    EXPECT_EQ(this->To(x, kWmSysCommand, kScKeyMenu, 13), 0);
    EXPECT_EQ(x->mode, uint32_t(kDxModeFullScreen));
    EXPECT_EQ(x->lost, 0u);
    EXPECT_EQ(this->Param(d, kGrModeFullScreen, kGrParamRefresh), 0u);
    EXPECT_FALSE(this->refusals.empty());
    for (const std::string &line : this->refusals)
        EXPECT_NE(line.find("at 75 Hz"), std::string::npos) << line;
    this->refusals.clear();
    // Back: windowed at the size it had.
    EXPECT_EQ(this->To(x, kWmSysCommand, kScKeyMenu, 13), 0);
    EXPECT_EQ(x->mode, uint32_t(kDxModeWindowed));
    EXPECT_EQ(GrDeviceGetMode(d), uint32_t(kGrModeWindowed));
    EXPECT_EQ(x->backBufferDesc.Width, 320u);

    // Refused at both rates (two depth candidates each): back to windowed,
    // the rate put back.
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamRefresh, 75);
    for (uint32_t n = 1; n <= 4; ++n)
        PlatD3dInject("Reset", n, D3DERR_NOTAVAILABLE);
    this->To(x, kWmSysCommand, kScKeyMenu, 13);
    EXPECT_EQ(x->mode, uint32_t(kDxModeWindowed));
    EXPECT_EQ(x->lost, 0u);
    EXPECT_EQ(this->Param(d, kGrModeFullScreen, kGrParamRefresh), 75u);
    PlatD3dInjectClear();

    // SC_MAXIMIZE that fails returns to the set before.
    for (uint32_t n = 1; n <= 2; ++n)
        PlatD3dInject("Reset", n, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(this->To(x, kWmSysCommand, kScMaximize, 0), 0);
    EXPECT_EQ(x->mode, uint32_t(kDxModeWindowed));
    EXPECT_EQ(x->lost, 0u);
    PlatD3dInjectClear();

    // Hidden: swallowed, nothing switches, the input layer hears nothing.
    GrDeviceSetMode(d, kGrModeHidden);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(x->mode, uint32_t(kDxModeHidden));
    EXPECT_FALSE(PlatIsWindowVisible(this->Window(x)));
    this->inputMessages.clear();
    EXPECT_EQ(this->To(x, kWmSysCommand, kScKeyMenu, 13), 0);
    EXPECT_EQ(x->mode, uint32_t(kDxModeHidden));
    EXPECT_TRUE(this->inputMessages.empty());
    // Hiding the last window counts it out: destroying it ends nothing.
    EXPECT_EQ(TypeParam::LiveWindows(), 0);
    this->Close(d);
    EXPECT_FALSE(this->DrainQuit()) << "a hidden window was counted out already";
}

TYPED_TEST(DxWindowFaces, HardwareCursorKeepsPixelsOfAlphaFromHalf) {
    HGrDevice d = this->MakeWindowed();
    auto *x = this->Of(d);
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
    ASSERT_TRUE(TypeParam::Cursor(x));
    EXPECT_EQ(PlatGetCursor(), TypeParam::Cursor(x));
    int32_t w, h, hx, hy;
    const uint32_t *argb = nullptr;
    ASSERT_TRUE(PlatCursorImage(TypeParam::Cursor(x), &w, &h, &hx, &hy, &argb));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(hx, 3);
    EXPECT_EQ(hy, 4);
    EXPECT_EQ(argb[0] >> 24, 0u) << "alpha 127 is transparent";
    EXPECT_EQ(argb[1], 0x8000FF00u) << "alpha 128 shows its colour";
    EXPECT_EQ(argb[33], 0xFF0000FFu);
    EXPECT_EQ(argb[2] >> 24, 0u);
    // The mouse over the window shows it.
    PlatSetCursor(nullptr);
    this->To(x, kWmMouseMove, 0, 0);
    EXPECT_EQ(PlatGetCursor(), TypeParam::Cursor(x));

    // A 16-bit back buffer: the colour comes as RGB 565 and the mask
    // decides.
    GrDeviceSetMode(d, kGrModeFullScreen);
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamColorDepth, 16);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    ASSERT_TRUE(TypeParam::Cursor(x)) << "rebuilt by the full apply";
    ASSERT_TRUE(PlatCursorImage(TypeParam::Cursor(x), &w, &h, &hx, &hy, &argb));
    EXPECT_EQ(argb[0] >> 24, 0u);
    EXPECT_EQ(argb[1], 0xFF00FF00u);
    EXPECT_EQ(argb[33], 0xFF0000FFu);

    // Without the hardware flag: 7, nothing changes.
    PlatCursor *kept = TypeParam::Cursor(x);
    TypeParam::CapsFlags(x) &= ~kDxCapsHardware;
    DdiCmdCursor cursor{};
    cursor.textureId = kDdiNoTexture;
    EXPECT_EQ(TypeParam::SendCursor(x, cursor), kDdiUnavailable);
    EXPECT_EQ(TypeParam::Cursor(x), kept);
    TypeParam::CapsFlags(x) |= kDxCapsHardware;
    // No texture: no hardware cursor and no class cursor.
    GrDeviceSetCursor(d, nullptr, nullptr);
    ASSERT_EQ(GrDeviceFlush(d), 1u);
    EXPECT_FALSE(TypeParam::Cursor(x));
    EXPECT_EQ(PlatGetCursor(), nullptr);
    HandleClose(HandleOf(t));
}

// The Direct3D 8 window's own commands.
class DxWindow : public DxTest {};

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
