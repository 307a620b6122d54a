/*
 * Drives the Win32-style window layer: raw scan codes and posted messages go into the queue, and
 * the tests take them out and compare window, message, parameters and typed text. The fixture
 * supplies a focused window whose procedure records what it receives and then calls the default
 * procedure. That procedure has no context argument, so it reaches the fixture's vector through a
 * file-level pointer, set before the window is created and cleared after it is destroyed.
 */
#include <thread>
#include <vector>

#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

std::vector<PlatMsg> *g_dispatched;

intptr_t PlatWindowRecording(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    if (g_dispatched)
        g_dispatched->push_back({hwnd, message, wparam, lparam});
    return PlatDefWindowProc(hwnd, message, wparam, lparam);
}

class PlatWindows : public testing::Test {
protected:
    void SetUp() override {
        PlatWindowResetForTest();
        g_dispatched = &seen;
        window = PlatWindowCreate(PlatWindowRecording, {0, 0, 100, 100});
        PlatSetFocus(window);
        // Drops whatever creating and focusing the window delivered, so a test finds only messages
        // it caused itself.
        seen.clear();
    }
    void TearDown() override {
        PlatWindowDestroy(window);
        g_dispatched = nullptr;
        PlatWindowResetForTest();
    }
    // Takes, translates and dispatches every waiting message; returns the
    // characters typed.
    std::u16string Type() {
        std::u16string typed;
        PlatMsg msg;
        while (PlatPeekMessage(&msg, true)) {
            PlatTranslateMessage(&msg);
            if (msg.message == kWmChar)
                typed += static_cast<char16_t>(msg.wparam);
        }
        return typed;
    }
    void Tap(uint32_t scan) {
        PlatInputKey(scan, false, true);
        PlatInputKey(scan, false, false);
    }

    PlatWindow *window = nullptr;
    std::vector<PlatMsg> seen;
};

}  // namespace

TEST_F(PlatWindows, ThreadsPostIntoTheOwnersQueueAndQuitComesLast) {
    std::thread poster([this] {
        EXPECT_TRUE(PlatPostMessage(window, kWmApp + 1, 7, 8));
        EXPECT_EQ(PlatSendMessage(window, kWmApp + 2, 0, 0), 0) << "a send from another thread is posted";
    });
    PlatMsg msg;
    ASSERT_EQ(PlatGetMessage(&msg), 1) << "waits for the other thread's message";
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, kWmApp + 1);
    EXPECT_EQ(msg.wparam, 7u);
    // Joining first guarantees that kWmApp + 2 is already queued when the quit is posted, so the
    // order checked below does not depend on thread timing.
    poster.join();
    PlatPostQuitMessage(3);
    ASSERT_EQ(PlatGetMessage(&msg), 1);
    EXPECT_EQ(msg.message, kWmApp + 2);
    EXPECT_EQ(PlatGetMessage(&msg), 0);
    EXPECT_EQ(msg.message, kWmQuit);
    EXPECT_EQ(msg.wparam, 3u);
    EXPECT_FALSE(PlatPeekMessage(&msg, false));
}

TEST_F(PlatWindows, ADestroyedWindowTakesItsMessagesAlong) {
    PlatWindow *other = PlatWindowCreate(PlatWindowRecording, {0, 0, 10, 10});
    PlatPostMessage(other, kWmApp, 0, 0);
    PlatPostMessage(window, kWmApp, 1, 0);
    PlatSendMessage(other, kWmClose, 0, 0);  // the default procedure destroys it
    EXPECT_FALSE(PlatIsWindow(other));
    EXPECT_FALSE(PlatPostMessage(other, kWmApp, 0, 0));
    PlatMsg msg;
    ASSERT_TRUE(PlatPeekMessage(&msg, true));
    // The message for the other window was posted first, so getting this one proves that the
    // destroyed window's entry left the queue.
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_FALSE(PlatPeekMessage(&msg, true));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[seen.size() - 2].message, kWmDestroy);
    EXPECT_EQ(seen.back().message, kWmNcDestroy) << "the last message a window receives";
}

TEST_F(PlatWindows, KeysTypeWhatTheLayoutAndModifiersSay) {
    Tap(0x1E);
    EXPECT_EQ(Type(), u"a");
    PlatInputKey(0x2A, false, true);  // Shift held
    Tap(0x02);
    Tap(0x1E);
    // Shift is already up when Type() translates the queue, yet "!A" is expected: a character
    // depends on the modifiers at the time of its key press, not at translation.
    PlatInputKey(0x2A, false, false);
    EXPECT_EQ(Type(), u"!A");
    Tap(0x3A);  // Caps Lock on
    Tap(0x1E);
    Tap(0x02);
    PlatInputKey(0x2A, false, true);
    Tap(0x1E);
    PlatInputKey(0x2A, false, false);
    EXPECT_EQ(Type(), u"A1a") << "Caps Lock shifts letters only; Shift undoes it";
    Tap(0x3A);
    PlatInputKey(0x1D, false, true);  // Ctrl held
    Tap(0x1E);
    Tap(0x0E);
    PlatInputKey(0x1D, false, false);
    EXPECT_EQ(Type(), std::u16string(u"\x01\x7F"));
    PlatActivateKeyboardLayout(kPlatLayoutFrench);
    Tap(0x02);
    Tap(0x03);
    Tap(0x10);
    EXPECT_EQ(Type(), u"&\u00E9a");
    EXPECT_EQ(PlatMapVirtualKey(0x10, kMapScanToVk, kPlatLayoutFrench), static_cast<uint32_t>('A'));
    EXPECT_EQ(PlatMapVirtualKey('A', kMapVkToScan, kPlatLayoutUs), 0x1Eu);
    EXPECT_EQ(PlatMapVirtualKey('A', kMapVkToChar, kPlatLayoutUs), static_cast<uint32_t>('A'));
    EXPECT_EQ(PlatLoadKeyboardLayout("00000419", 0), 0u) << "no such layout here";
}

TEST_F(PlatWindows, KeyMessagesCarryTheWin32Parameters) {
    PlatInputKey(0x1E, false, true);
    PlatInputKey(0x1E, false, true);
    PlatInputKey(0x38, false, true);  // Alt
    PlatInputKey(0x1E, false, false);
    PlatInputKey(0x38, false, false);
    PlatInputKey(0x37, true, true);  // Print Screen: no press message
    PlatInputKey(0x37, true, false);
    struct Want {
        uint32_t message;
        // Bits 0-15 hold the repeat count, 16-23 the scan code, 24 the extended flag, 29 Alt held,
        // 30 key was down before, 31 release. So 0xE01E0001 is scan 0x1E released under Alt, while
        // Alt's own release, 0xC0380001, lacks bit 29.
        uint32_t lparam;
    } const want[] = {
        {kWmKeyDown, 0x001E0001},
        {kWmKeyDown, 0x401E0001},
        {kWmSysKeyDown, 0x20380001},
        {kWmSysKeyUp, 0xE01E0001},
        {kWmSysKeyUp, 0xC0380001},
        {kWmKeyUp, 0xC1370001},
    };
    PlatMsg msg;
    for (const Want &w : want) {
        ASSERT_TRUE(PlatPeekMessage(&msg, true));
        EXPECT_EQ(msg.message, w.message);
        EXPECT_EQ(static_cast<uint32_t>(msg.lparam), w.lparam) << std::hex << msg.lparam;
    }
    // msg still holds the last message taken, the Print Screen release.
    EXPECT_EQ(msg.wparam, kVkSnapshot);
    EXPECT_FALSE(PlatPeekMessage(&msg, true));
}
