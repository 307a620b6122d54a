/*
 * Drives the window layer without a host and compares the messages and state that result. The
 * fixture registers a class whose procedure records what it receives and then hands it to the
 * default procedure; a test clears the record, makes a call and looks at what was added. Messages
 * travel by two paths: those sent directly land in the record at once, while input waits in a
 * queue until PlatPeekMessage takes it. Window state outlives a single test, so the fixture resets
 * it on both sides. The cursor test at the end uses no window and reads back pixels.
 */
#include <functional>
#include <vector>

#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

// Points at the running fixture's record. The window procedure is a plain function with no access
// to the fixture, so it goes through this global and records nothing while it is null.
std::vector<PlatMsg> *g_seen;
void *g_createParam;

// Records a message before passing it on, so anything the default procedure sends in turn is
// listed after the message that caused it.
intptr_t Recording(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    // Only for this message is lparam read as a pointer to the creation data. Storing the
    // parameter as user data here makes it available as soon as creation returns.
    if (message == kWmCreate) {
        g_createParam = reinterpret_cast<const PlatCreateStruct *>(lparam)->createParams;
        PlatSetWindowLongPtr(hwnd, kGwlUserData, reinterpret_cast<intptr_t>(g_createParam));
    }
    if (g_seen)
        g_seen->push_back({hwnd, message, wparam, lparam});
    return PlatDefWindowProc(hwnd, message, wparam, lparam);
}

// Packs two values into one lparam, low half first: Pack(640, 480) is 0x01E00280. Each is cut to
// 16 bits before widening, or a negative low value would spread its sign over the high half;
// Pack(-1, 2) gives 0x0002FFFF.
PlatLParam Pack(int32_t low, int32_t high) {
    return static_cast<PlatLParam>((uint32_t(uint16_t(low))) | (uint32_t(uint16_t(high)) << 16));
}

// Gives each test a hidden 640 x 480 window at (100, 50) and an empty record.
class PlatWindowCalls : public testing::Test {
  protected:
    void SetUp() override {
        PlatWindowResetForTest();
        g_seen = &seen;
        PlatWndClass cls{kCsDblClks | kCsHRedraw | kCsVRedraw, Recording, nullptr, nullptr, "Vd_Test_Class"};
        ASSERT_NE(PlatRegisterClass(&cls), 0);
        window = PlatCreateWindowEx(0, "Vd_Test_Class", u"Vd", kWsOverlappedWindow, 100, 50, 640, 480, nullptr,
                                    &param);
        ASSERT_NE(window, nullptr);
        // Drops the messages of the creation itself, so tests count only what their own calls
        // cause.
        seen.clear();
    }
    void TearDown() override {
        // Some tests destroy the window themselves. The record is detached only after this
        // destroy, whose messages still go through the procedure.
        if (PlatIsWindow(window))
            PlatDestroyWindow(window);
        g_seen = nullptr;
        PlatWindowResetForTest();
    }
    std::vector<uint32_t> Messages() const {
        std::vector<uint32_t> out;
        for (const PlatMsg &m : seen)
            out.push_back(m.message);
        return out;
    }

    int param = 0;
    PlatWindow *window = nullptr;
    std::vector<PlatMsg> seen;
};

}  // namespace

TEST_F(PlatWindowCalls, ClassesCreateFindAndDestroyAsOnWin32) {
    EXPECT_EQ(g_createParam, &param) << "WM_CREATE carries the creation parameter";
    EXPECT_EQ(PlatGetWindowLongPtr(window, kGwlUserData), reinterpret_cast<intptr_t>(&param));
    EXPECT_EQ(PlatGetWindowLongPtr(window, kGwlStyle), intptr_t(kWsOverlappedWindow)) << "created hidden";
    EXPECT_EQ(PlatWindowClassStyle(window), kCsDblClks | kCsHRedraw | kCsVRedraw);
    EXPECT_EQ(PlatFindWindow("vd_test_CLASS", nullptr), window) << "class names compare without case";
    EXPECT_EQ(PlatFindWindow("Vd_Test_Class", u"Other"), nullptr);
    EXPECT_EQ(PlatFindWindow("No Such Class", nullptr), nullptr);
    // Differs from the registered name only in case, which is enough to count as a duplicate.
    PlatWndClass again{0, Recording, nullptr, nullptr, "VD_TEST_CLASS"};
    EXPECT_EQ(PlatRegisterClass(&again), 0) << "a name is registered once";
    EXPECT_EQ(PlatCreateWindowEx(0, "No Such Class", u"", 0, 0, 0, 1, 1, nullptr, nullptr), nullptr);
    EXPECT_FALSE(PlatUnregisterClass("Vd_Test_Class")) << "a class in use stays";

    PlatWindow *child = PlatCreateWindowEx(0, "Vd_Test_Class", u"", kWsChild, 0, 0, 10, 10, window, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(PlatWindowIsTopLevel(child));
    seen.clear();
    EXPECT_TRUE(PlatDestroyWindow(window));
    // Destroying the parent takes the child with it, and the child gets both of its messages
    // before the parent gets its first.
    ASSERT_EQ(seen.size(), 4u);
    const PlatMsg expected[] = {{child, kWmDestroy, 0, 0}, {child, kWmNcDestroy, 0, 0},
                                {window, kWmDestroy, 0, 0}, {window, kWmNcDestroy, 0, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].hwnd, expected[i].hwnd) << i;
        EXPECT_EQ(seen[i].message, expected[i].message) << i;
    }
    EXPECT_FALSE(PlatIsWindow(child));
    // Refused above while windows of the class existed; with both gone it succeeds.
    EXPECT_TRUE(PlatUnregisterClass("Vd_Test_Class"));
}

TEST_F(PlatWindowCalls, CallsSendTheMessagesWin32SendsForThem) {
    // Insets are left, top, right, bottom. They turn an outer rectangle into a client area: 816 x
    // 639 at (200, 100) becomes 816 - 16 = 800 by 639 - 39 = 600 at (208, 131), the numbers used
    // in the rows below.
    PlatWindowSetFrameInsets(window, {8, 31, 8, 8});
    PlatSetWorkArea({0, 0, 1920, 1040});
    struct Row {
        const char *what;
        std::function<void()> call;
        std::vector<PlatMsg> messages;  // hwnd ignored
    };
    // The rows form one sequence: each starts from the state the previous one left, so they can't
    // be reordered. Repeating a show or a move sends nothing. Maximising fills the 1920 x 1040
    // work area less the insets, 1904 x 1001, and restoring returns to the 800 x 600 set by the
    // move row.
    const Row rows[] = {
        {"first show: the size and place it was made with",
         [&] { PlatShowWindow(window, kSwShow); },
         {{nullptr, kWmShowWindow, 1, 0}, {nullptr, kWmSize, kSizeRestored, Pack(640, 480)},
          {nullptr, kWmMove, 0, Pack(100, 50)}}},
        {"show again", [&] { PlatShowWindow(window, kSwShow); }, {}},
        {"move the outer rectangle",
         [&] { PlatMoveWindow(window, 200, 100, 816, 639, true); },
         {{nullptr, kWmMove, 0, Pack(208, 131)}, {nullptr, kWmSize, kSizeRestored, Pack(800, 600)}}},
        {"move to where it is", [&] { PlatMoveWindow(window, 200, 100, 816, 639, true); }, {}},
        {"topmost, frame changed",
         [&] { PlatSetWindowPos(window, kHwndTopmost, 0, 0, 0, 0, kSwpFrameChanged | kSwpNoMove | kSwpNoSize); },
         {}},
        {"minimise", [&] { PlatShowWindow(window, kSwMinimize); }, {{nullptr, kWmSize, kSizeMinimized, 0}}},
        {"restore", [&] { PlatShowWindow(window, kSwRestore); }, {{nullptr, kWmSize, kSizeRestored, Pack(800, 600)}}},
        {"maximise to the work area",
         [&] { PlatShowWindow(window, kSwMaximize); },
         {{nullptr, kWmMove, 0, Pack(8, 31)}, {nullptr, kWmSize, kSizeMaximized, Pack(1904, 1001)}}},
        {"restore from maximised",
         [&] { PlatShowWindow(window, kSwRestore); },
         {{nullptr, kWmMove, 0, Pack(208, 131)}, {nullptr, kWmSize, kSizeRestored, Pack(800, 600)}}},
        {"hide", [&] { PlatShowWindow(window, kSwHide); }, {{nullptr, kWmShowWindow, 0, 0}}},
    };
    for (const Row &row : rows) {
        seen.clear();
        row.call();
        // Must stop the test on a mismatch, because the loop below indexes both lists by the
        // recorded size.
        ASSERT_EQ(seen.size(), row.messages.size()) << row.what;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].message, row.messages[i].message) << row.what << " #" << i;
            EXPECT_EQ(seen[i].wparam, row.messages[i].wparam) << row.what << " #" << i;
            EXPECT_EQ(seen[i].lparam, row.messages[i].lparam) << row.what << " #" << i;
        }
    }
    EXPECT_TRUE(PlatIsTopmost(window));
    PlatRect outer;
    ASSERT_TRUE(PlatGetWindowRect(window, &outer));
    EXPECT_EQ(outer.left, 200);
    EXPECT_EQ(outer.top, 100);
    EXPECT_EQ(outer.right, 1016);
    EXPECT_EQ(outer.bottom, 739);
    // Changing the style leaves the client area where it was. With no insets to add, the outer
    // rectangle shrinks to it: left goes from 200 to 208 and the width from 816 to 800.
    PlatSetWindowLongPtr(window, kGwlStyle, kWsPopup | kWsSysMenu);
    ASSERT_TRUE(PlatGetWindowRect(window, &outer));
    EXPECT_EQ(outer.left, 208) << "a frameless style has no insets";
    EXPECT_EQ(outer.right - outer.left, 800);
}

TEST_F(PlatWindowCalls, AWindowSizedBeforeItsFirstShowIsNotToldAgain) {
    PlatWindow *other = PlatCreateWindowEx(0, "Vd_Test_Class", u"", kWsOverlappedWindow, 0, 0, 320, 200, nullptr,
                                           nullptr);
    ASSERT_NE(other, nullptr);
    seen.clear();
    // Moving the hidden window already sends the move and size messages, so the first show adds
    // only kWmShowWindow. The fixture's window, shown without such a move, gets its size and place
    // during the show.
    PlatMoveWindow(other, 10, 20, 300, 100, true);
    PlatShowWindow(other, kSwShow);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{kWmMove, kWmSize, kWmShowWindow}));
    PlatDestroyWindow(other);
}

TEST_F(PlatWindowCalls, DefaultProcedureTurnsKeysAndCommandsIntoShowStates) {
    PlatShowWindow(window, kSwShow);
    seen.clear();
    PlatSendMessage(window, kWmSysChar, 13, 0);
    // The first entry is the kWmSysChar itself; the second is the command the default procedure
    // sends while handling it.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].message, kWmSysCommand);
    EXPECT_EQ(seen[1].wparam, kScKeyMenu);
    EXPECT_EQ(seen[1].lparam, 13) << "Alt+Enter reaches the procedure as the keyboard menu with 13";

    PlatSendMessage(window, kWmSysCommand, kScMaximize, 0);
    EXPECT_TRUE(PlatIsZoomed(window));
    PlatSendMessage(window, kWmSysCommand, kScMinimize, 0);
    EXPECT_TRUE(PlatIsIconic(window));
    EXPECT_FALSE(PlatIsZoomed(window));
    // A single restore leads from minimised straight to the normal size, although the window was
    // maximised before it was minimised.
    PlatSendMessage(window, kWmSysCommand, kScRestore, 0);
    EXPECT_FALSE(PlatIsIconic(window));
    PlatRect client;
    PlatWindowGetClientRect(window, &client);
    EXPECT_EQ(client.right, 640) << "restore returns to the size before maximise";
    EXPECT_EQ(PlatDefWindowProc(window, kWmNcHitTest, 0, 0), intptr_t(kHtClient));
    // The default procedure answers a close by destroying the window.
    PlatSendMessage(window, kWmClose, 0, 0);
    EXPECT_FALSE(PlatIsWindow(window));
}

TEST_F(PlatWindowCalls, TheClassCursorIsSetBeforeEachMoveOverTheClient) {
    // One bit per pixel: 32 pixels take 4 bytes a row, for 32 rows.
    const uint8_t andPlane[4 * 32] = {};
    const uint8_t xorPlane[4 * 32] = {};
    PlatCursor *arrow = PlatCreateCursor(0, 0, 32, 32, andPlane, xorPlane);
    PlatSetClassLongPtr(window, kGclHCursor, reinterpret_cast<intptr_t>(arrow));
    PlatShowWindow(window, kSwShow);
    seen.clear();
    PlatInputMouseMove(110, 60);  // client starts at (100, 50) without insets
    PlatMsg msg;
    ASSERT_TRUE(PlatPeekMessage(&msg, true));
    EXPECT_EQ(msg.message, kWmMouseMove);
    ASSERT_EQ(seen.size(), 1u) << "sent while the move is taken, before it is dispatched";
    EXPECT_EQ(seen[0].message, kWmSetCursor);
    // The low half carries the hit-test result, the high half the mouse message that prompted the
    // question.
    EXPECT_EQ(seen[0].lparam, Pack(kHtClient, kWmMouseMove));
    EXPECT_EQ(PlatGetCursor(), arrow);

    PlatSetCursor(nullptr);
    // Capture keeps moves coming to this window while the pointer is outside it, so the next peek
    // still yields a move.
    PlatSetCapture(window);
    PlatInputMouseMove(5, 5);  // outside, captured
    seen.clear();
    ASSERT_TRUE(PlatPeekMessage(&msg, true));
    EXPECT_EQ(msg.message, kWmMouseMove);
    EXPECT_TRUE(seen.empty()) << "no cursor question outside the client";
    PlatReleaseCapture();
    PlatDestroyCursor(arrow);
    // The call returns the previous value, so 0 shows that destroying the cursor had already
    // cleared it from the class.
    EXPECT_EQ(PlatSetClassLongPtr(window, kGclHCursor, 0), 0) << "a destroyed cursor leaves the class";
}

TEST_F(PlatWindowCalls, SystemParametersKeepTheWorkAreaStickyKeysAndMetrics) {
    PlatRect work;
    ASSERT_TRUE(PlatSystemParametersInfo(kSpiGetWorkArea, 0, &work, 0));
    EXPECT_EQ(work.right, 1920) << "the screen without a host";
    PlatSetWorkArea({0, 24, 1280, 800});
    ASSERT_TRUE(PlatSystemParametersInfo(kSpiGetWorkArea, 0, &work, 0));
    EXPECT_EQ(work.top, 24);

    PlatStickyKeys keys{sizeof(PlatStickyKeys), 0};
    ASSERT_TRUE(PlatSystemParametersInfo(kSpiGetStickyKeys, 0, &keys, 0));
    EXPECT_EQ(keys.dwFlags, kSkfHotkeyActive) << "the hotkey starts active, so a suspend has work to do";
    keys.dwFlags &= ~kSkfHotkeyActive;
    ASSERT_TRUE(PlatSystemParametersInfo(kSpiSetStickyKeys, 0, &keys, 0));
    // A value the layer never held, so reading 0 below proves the call wrote the stored flags
    // back.
    keys.dwFlags = 99;
    ASSERT_TRUE(PlatSystemParametersInfo(kSpiGetStickyKeys, 0, &keys, 0));
    EXPECT_EQ(keys.dwFlags, 0u);
    // The first field states the structure's size, and a get with any other size is refused.
    PlatStickyKeys wrong{4, 0};
    EXPECT_FALSE(PlatSystemParametersInfo(kSpiGetStickyKeys, 0, &wrong, 0)) << "the size must be 8";

    EXPECT_EQ(PlatGetSystemMetrics(kSmCxCursor), 32);
    EXPECT_EQ(PlatGetSystemMetrics(kSmCyCursor), 32);
    EXPECT_EQ(PlatGetSystemMetrics(kSmCxScreen), 1920);
    EXPECT_TRUE(PlatSetPriorityClass(kNormalPriorityClass));
}

TEST_F(PlatWindowCalls, HostTypedTextLeavesOnlyControlCharactersToTranslation) {
    PlatShowWindow(window, kSwShow);
    PlatSetFocus(window);
    // From here printable text comes only from PlatInputChar; translating a key press yields just
    // control characters such as Enter, Backspace and Ctrl+A.
    PlatSetHostTypesText(true);
    // Empties the queue, translating as it goes, and returns the characters of both kinds in the
    // order they came out.
    auto typed = [] {
        std::u16string text;
        PlatMsg msg;
        while (PlatPeekMessage(&msg, true)) {
            PlatTranslateMessage(&msg);
            if (msg.message == kWmChar || msg.message == kWmSysChar)
                text += static_cast<char16_t>(msg.wparam);
        }
        return text;
    };
    // The arguments are the scan code, whether the key is an extended one, and whether it goes
    // down.
    auto tap = [](uint32_t scan) {
        PlatInputKey(scan, false, true);
        PlatInputKey(scan, false, false);
    };
    tap(0x1E);  // a
    tap(0x1C);  // Enter
    tap(0x0E);  // Backspace
    PlatInputChar(u'\u00E9');
    PlatInputKey(0x1D, false, true);  // Ctrl+A
    tap(0x1E);
    PlatInputKey(0x1D, false, false);
    // The first tap adds nothing; Enter, Backspace, the host's character and Ctrl+A give the four
    // expected, in input order.
    EXPECT_EQ(typed(), std::u16string(u"\r\b\u00E9\x01")) << "no second 'a' from the seam's own layout";

    seen.clear();
    PlatInputKey(0x38, false, true);  // Alt held: the host's text becomes WM_SYSCHAR
    PlatInputChar(u'x');
    PlatInputKey(0x38, false, false);
    PlatMsg msg;
    bool sysChar = false;
    while (PlatPeekMessage(&msg, true))
        sysChar = sysChar || (msg.message == kWmSysChar && msg.wparam == u'x');
    EXPECT_TRUE(sysChar);
}

// The right Alt: plain Alt under US; AltGr under French, which holds a left
// Ctrl with it (before its press, after its release) so that its text is
// WM_CHAR and its keys are no system keys. A Ctrl already held stays held.
TEST_F(PlatWindowCalls, TheRightAltIsAltGrUnderFrenchOnly) {
    PlatShowWindow(window, kSwShow);
    PlatSetFocus(window);
    PlatSetHostTypesText(true);
    struct Case {
        PlatKeyLayout layout;
        bool ctrlFirst;
        std::vector<std::pair<uint32_t, PlatWParam>> want;  // message, wparam
    };
    // In the second case the Ctrl messages at both ends are made by the layout. In the third the
    // user's own Ctrl comes first, so none is added and no release follows the right Alt's.
    const Case cases[] = {
        {kPlatLayoutUs, false,
         {{kWmSysKeyDown, kVkMenu}, {kWmSysKeyDown, '0'}, {kWmSysChar, u'0'}, {kWmSysKeyUp, '0'},
          {kWmSysKeyUp, kVkMenu}}},
        {kPlatLayoutFrench, false,
         {{kWmKeyDown, kVkControl}, {kWmKeyDown, kVkMenu}, {kWmKeyDown, '0'}, {kWmChar, u'@'}, {kWmKeyUp, '0'},
          {kWmKeyUp, kVkMenu}, {kWmKeyUp, kVkControl}}},
        {kPlatLayoutFrench, true,
         {{kWmKeyDown, kVkControl}, {kWmKeyDown, kVkMenu}, {kWmKeyDown, '0'}, {kWmChar, u'@'}, {kWmKeyUp, '0'},
          {kWmKeyUp, kVkMenu}}},
    };
    for (const Case &c : cases) {
        PlatActivateKeyboardLayout(c.layout);
        if (c.ctrlFirst)
            PlatInputKey(0x1D, false, true);
        // Left and right Alt share scan code 0x38; the extended flag marks the right one.
        PlatInputKey(0x38, true, true);
        PlatInputKey(0x0B, false, true);  // 0
        PlatInputChar(c.layout == kPlatLayoutUs ? u'0' : u'@');
        PlatInputKey(0x0B, false, false);
        PlatInputKey(0x38, true, false);
        // Hides the fixture's record of the same name: this list holds messages taken from the
        // queue, not those sent to the procedure.
        std::vector<std::pair<uint32_t, PlatWParam>> seen;
        PlatMsg msg;
        while (PlatPeekMessage(&msg, true))
            seen.push_back({msg.message, msg.wparam});
        EXPECT_EQ(seen, c.want) << "layout " << std::hex << c.layout << (c.ctrlFirst ? ", Ctrl held first" : "");
        // A negative key state means the key is down.
        EXPECT_EQ(PlatGetAsyncKeyState(kVkControl) < 0, c.ctrlFirst)
            << "Ctrl is down afterwards only when the user holds it";
        if (c.ctrlFirst)
            PlatInputKey(0x1D, false, false);
        // Discards what the Ctrl release queued, so the next case starts with an empty queue.
        while (PlatPeekMessage(&msg, true)) {
        }
    }
}

TEST(PlatCursors, PlanesAndBitmapsBecomeArgbPixels) {
    // Monochrome planes: one row of 16 pixels, the four combinations.
    const uint8_t andPlane[2] = {0b11000000, 0};
    // Only the top four bits count, as the cursor is 4 pixels wide: AND reads 1, 1, 0, 0 and XOR
    // reads 0, 1, 1, 0. Rows are padded to 16 bits, hence two bytes each.
    const uint8_t xorPlane[2] = {0b01000000 | 0b00100000, 0};
    PlatCursor *mono = PlatCreateCursor(3, 4, 4, 1, andPlane, xorPlane);
    ASSERT_NE(mono, nullptr);
    int32_t w, h, hx, hy;
    const uint32_t *argb;
    ASSERT_TRUE(PlatCursorImage(mono, &w, &h, &hx, &hy, &argb));
    EXPECT_EQ(hx, 3);
    EXPECT_EQ(hy, 4);
    // AND 1 with XOR 0 is transparent. AND 1 with XOR 1, which inverts the screen on Win32, has no
    // ARGB equivalent and becomes opaque black. AND 0 gives white or black by the XOR bit.
    const uint32_t expectMono[4] = {0, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(argb[i], expectMono[i]) << "AND/XOR pixel " << i;
    PlatDestroyCursor(mono);

    // Mask and colour as the hardware cursor is built: 32 x 32, mask bit 1
    // where the pixel is transparent, colour at 16 and 32 bits.
    uint8_t mask[32 * 4];
    memset(mask, 0, sizeof mask);
    mask[0] = 0x80;  // pixel (0, 0) transparent
    std::vector<uint8_t> c32(32 * 32 * 4, 0);
    c32[4] = 0x30, c32[5] = 0x20, c32[6] = 0x10;  // pixel (1, 0): B, G, R
    std::vector<uint8_t> c16(32 * 32 * 2, 0);
    // The low byte comes first, so the pixel is 0xF800: all five red bits set, which widen to
    // 0xFF.
    c16[2] = 0x00, c16[3] = 0xF8;  // pixel (1, 0): pure red in R5G6B5
    struct Row {
        uint32_t bits;
        const uint8_t *colour;
        uint32_t pixel1;
    } rows[] = {{32, c32.data(), 0xFF102030u}, {16, c16.data(), 0xFFFF0000u}};
    for (const Row &row : rows) {
        PlatBitmap *m = PlatCreateBitmap(32, 32, 1, 1, mask);
        PlatBitmap *c = PlatCreateBitmap(32, 32, 1, row.bits, row.colour);
        PlatIconInfo info{false, 5, 6, m, c};
        PlatCursor *cursor = PlatCreateIconIndirect(&info);
        // The bitmaps go before the cursor's image is read, so the cursor must not depend on them.
        PlatDeleteObject(m);
        PlatDeleteObject(c);
        ASSERT_NE(cursor, nullptr);
        ASSERT_TRUE(PlatCursorImage(cursor, &w, &h, &hx, &hy, &argb));
        EXPECT_EQ(w, 32);
        EXPECT_EQ(hx, 5);
        // Pixels 0 and 2 are both black in the colour bitmap; the mask bit alone decides between
        // fully transparent and opaque.
        EXPECT_EQ(argb[0], 0u) << row.bits << " bits: masked pixel";
        EXPECT_EQ(argb[1], row.pixel1) << row.bits << " bits";
        EXPECT_EQ(argb[2], 0xFF000000u) << row.bits << " bits: unmasked black shows";
        PlatDestroyCursor(cursor);
    }
    EXPECT_EQ(PlatCreateCursor(0, 0, 0, 32, andPlane, xorPlane), nullptr);
    EXPECT_EQ(PlatCreateBitmap(32, 32, 1, 24, nullptr), nullptr) << "24-bit bitmaps are not made";
}
