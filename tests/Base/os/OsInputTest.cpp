/*
 * Feeds keys, mouse input and window messages to the platform layer and checks the records that
 * the input layer makes of them. Input arrives in two steps, which Drain combines: OsInputPump
 * handles the waiting messages, then OsInputGetEvent takes the records out. Some tests skip both
 * and hand a message straight to the translation, and the OsInputQueue tests use a queue of their
 * own without a window. Held keys and buttons, the keyboard layout and the cursor are shared
 * state, so the fixture resets the platform around each test and several tests undo their own
 * changes.
 */
#include <cstring>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsInputPriv.h"
#include "Base/os/OsInputQueue.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/TestSupport.h"
#include "OsGameWindow.h"

namespace {

// Answers 0 to every message and passes nothing to the input layer, so a window with this
// procedure can take part in a test without adding records of its own.
intptr_t OtherProc(PlatWindow *, uint32_t, PlatWParam, PlatLParam) {
    return 0;
}

// Builds the lparam of a key message: repeat count 1 in the low bits, the scan code from bit 16,
// then the flags. Scan 0x1E gives 0x001E0001. A release sets the was-down bit as well, because a
// key that is released has been down.
PlatLParam KeyParam(uint32_t scan, bool extended, bool released = false) {
    uint32_t bits = 1 | (scan << 16) | (extended ? kKeyParamExtended : 0);
    if (released)
        bits |= kKeyParamWasDown | kKeyParamReleased;
    return static_cast<PlatLParam>(bits);
}

// Packs x into the low half and y into the high half. Going through uint16_t keeps the sign bits
// of a negative x out of y's half: (-5, 7) becomes 0x0007FFFB.
PlatLParam Point(int32_t x, int32_t y) {
    return static_cast<PlatLParam>(static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

class OsInput : public testing::Test {
protected:
    void SetUp() override {
        PlatWindowResetForTest();
        OsInputResetForTest();
        // The window stands at (100, 50) on the screen and is 800 by 600. The tests rely on this:
        // a client position is the screen position minus (100, 50), and the centre is at (500,
        // 350) on the screen.
        window = PlatWindowCreate(OsTestGameProc, {100, 50, 900, 650});
        PlatSetFocus(window);
        Drain();
    }
    void TearDown() override {
        // A failed ASSERT leaves a test early, perhaps with mouse look still on. It is ended
        // first, while its window still exists.
        OsInputMouseLookEnd();
        PlatWindowDestroy(window);
        PlatWindowResetForTest();
        OsInputResetForTest();
    }
    // Pumps the thread's messages, then reads every record.
    std::vector<OsInputEvent> Drain() {
        int32_t quit = 0;
        while (OsInputPump(&quit) && !quit) {
        }
        std::vector<OsInputEvent> events;
        OsInputEvent event{};
        while (OsInputGetEvent(&event))
            events.push_back(event);
        return events;
    }
    // Bypasses the pump and the queue, so it tests the translation of one message by itself. The
    // result is 1 when out was filled with a record and 0 when the message gives none.
    uint32_t Translate(uint32_t message, PlatWParam wparam, PlatLParam lparam, OsInputEvent *out) {
        const OsInputMsg msg = {window, message, wparam, lparam, 0};
        return OsInputTranslate(&msg, out);
    }
    void Key(uint32_t scan, bool extended, bool down) { PlatInputKey(scan, extended, down); }

    // TearDown destroys this window, so a test that closes it has to put a new one here.
    PlatWindow *window = nullptr;
};

}  // namespace

// The extended flag separates keys that share a scan code: 0x47 is keypad 7 without it and Home
// with it. Letter ids follow the alphabet, so scan 0x10, the Q position, is kKeyA + 16. Both Shift
// keys share one id, while the right Ctrl and Alt have their own. Unknown scans become kKeyOther.
TEST_F(OsInput, KeysAreNamedByPositionOnTheUsKeyboard) {
    struct Row {
        uint32_t scan;
        bool extended;
        uint32_t key;
    } const rows[] = {
        {0x1E, false, kKeyA},         {0x10, false, kKeyA + 16},     {0x02, false, kKey0 + 1},
        {0x0B, false, kKey0},         {0x47, false, kKeyPad7},       {0x47, true, kKeyHome},
        {0x53, false, kKeyPadDecimal}, {0x53, true, kKeyDelete},     {0x4C, false, kKeyPad0 + 5},
        {0x52, false, kKeyPad0},      {0x52, true, kKeyInsert},      {0x48, true, kKeyUp},
        {0x1C, false, kKeyEnter},     {0x1C, true, kKeyPadEnter},    {0x35, false, kKeySlash},
        {0x35, true, kKeyPadSlash},   {0x37, false, kKeyPadStar},    {0x4A, false, kKeyPadMinus},
        {0x1D, false, kKeyCtrl},      {0x1D, true, kKeyRightCtrl},   {0x38, false, kKeyAlt},
        {0x38, true, kKeyRightAlt},   {0x2A, false, kKeyShift},      {0x36, false, kKeyShift},
        {0x45, true, kKeyNumLock},    {0x3E, false, kKeyF4},         {0x58, false, kKeyF12},
        {0x29, false, kKeyBackquote}, {0x28, false, kKeyQuote},      {0x5B, true, kKeyOther},
        {0x00, false, kKeyOther},     {0x7F, false, kKeyOther},
    };
    for (const Row &row : rows)
        EXPECT_EQ(OsInputKeyFromMsg(0, KeyParam(row.scan, row.extended)), row.key)
            << "scan " << std::hex << row.scan << (row.extended ? " extended" : "");
    EXPECT_EQ(OsInputKeyFromMsg(kVkSnapshot, 0), kKeyPrintScreen) << "Print Screen comes without a scan code";
}

// The first press comes with Num Lock off and types nothing. The six records are keypad 7 down and
// up, Num Lock down and up, keypad 7 down again and then its character, which is why index 4 is
// the second press.
TEST_F(OsInput, KeypadSevenIsTheSameKeyWhateverNumLockSays) {
    Key(0x47, false, true);
    Key(0x47, false, false);
    Key(0x45, true, true);  // Num Lock on
    Key(0x45, true, false);
    Key(0x47, false, true);
    std::vector<OsInputEvent> events = Drain();
    ASSERT_EQ(events.size(), 6u) << "three downs, two ups and the character of keypad 7";
    EXPECT_EQ(events[0].type, kOsInputKeyDown);
    EXPECT_EQ(events[0].value, kKeyPad7);
    EXPECT_EQ(events[4].value, kKeyPad7);
    EXPECT_EQ(events[5].type, kOsInputChar) << "with Num Lock on the key types a 7";
    EXPECT_EQ(events[5].value, u'7');
    // The extended form of the same scan code is Home: a key record and no character, even with
    // Num Lock on.
    Key(0x47, true, true);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value, kKeyHome);
}

TEST_F(OsInput, OnAzertyThePositionStaysAndTheCharacterFollowsTheLayout) {
    PlatActivateKeyboardLayout(PlatLoadKeyboardLayout("0000040c", 0));
    Key(0x1E, false, true);  // the key labelled Q on AZERTY
    std::vector<OsInputEvent> events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].value, kKeyA) << "the US position is A";
    EXPECT_EQ(events[1].type, kOsInputChar);
    EXPECT_EQ(events[1].value, u'q') << "the layout types q there";
    // The query gives the capital letter for a key, while the key press above typed a small q.
    // kKeyA + 16, the US Q position, gives A in the same way.
    EXPECT_EQ(OsInputKeyGetChar(kKeyA), u'Q');
    EXPECT_EQ(OsInputKeyGetChar(kKeyA + 16), u'A');
    EXPECT_EQ(OsInputKeyGetChar(kKey0 + 1), u'&');
    EXPECT_EQ(OsInputKeyGetChar(kKey0 + 2), u'\u00E9');
    // The answers change as soon as the layout is activated; no message has to be pumped in
    // between. This also puts the US layout back.
    PlatActivateKeyboardLayout(kPlatLayoutUs);
    EXPECT_EQ(OsInputKeyGetChar(kKeyA), u'A');
    EXPECT_EQ(OsInputKeyGetChar(kKey0 + 1), u'1');
    EXPECT_EQ(OsInputKeyGetChar(kKeyComma), u',');
    EXPECT_EQ(OsInputKeyGetChar(44), 0u) << "no key has id 44";
    // The id count itself already lies outside the range and gives 0, as an unused id does.
    EXPECT_EQ(OsInputKeyGetChar(kKeyIdCount), 0u);
}

TEST_F(OsInput, AltF4AndAltEnterNeverReachTheGameAsKeys) {
    Key(0x38, false, true);   // Alt
    Key(0x3E, false, true);   // F4
    Key(0x1C, false, true);   // Enter
    std::vector<OsInputEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value, kKeyAlt);
    // Alt is released last, so F4 and Enter also go up while it is held. The F4 pressed afterwards
    // is then an ordinary key.
    Key(0x3E, false, false);
    Key(0x1C, false, false);
    Key(0x38, false, false);
    Drain();
    Key(0x3E, false, true);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kOsInputKeyDown);
    EXPECT_EQ(events[0].value, kKeyF4);
    OsInputEvent out{};
    EXPECT_EQ(Translate(kWmKeyDown, kVkProcessKey, KeyParam(0x1E, false), &out), 0u) << "the IME owns the key";
}

// A second press without a release between them is a repeat. The five records are down, character,
// repeated down, repeated character and up, and the last three carry the flag.
TEST_F(OsInput, AutoRepeatAndReleaseCarryBitThirtyAsFlags) {
    Key(0x1E, false, true);
    Key(0x1E, false, true);
    Key(0x1E, false, false);
    const std::vector<OsInputEvent> events = Drain();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, kOsInputKeyDown);
    EXPECT_EQ(events[0].flags, 0u);
    EXPECT_EQ(events[1].type, kOsInputChar);
    EXPECT_EQ(events[1].value, u'a');
    EXPECT_EQ(events[2].flags, kOsInputRepeat);
    EXPECT_EQ(events[3].flags, kOsInputRepeat) << "the repeated character";
    EXPECT_EQ(events[4].type, kOsInputKeyUp);
    EXPECT_EQ(events[4].flags, kOsInputRepeat) << "a release always has bit 30";
}

// The rows mark the edges of each translation. Characters 31 and 127 give nothing, and neither
// does 8 as an IME character. For kWmActivate only the low word counts, so 0x10002 is active and
// 0x10000 is not. Positions are read as signed halves, so -5 and -3 must come back negative.
TEST_F(OsInput, MessagesTranslateToTheirRecords) {
    struct Row {
        uint32_t message;
        PlatWParam wparam;
        PlatLParam lparam;
        uint32_t produced;
        // Compared only when produced is 1; the rows that give no record leave it empty.
        OsInputEvent want;
    } const rows[] = {
        {kWmChar, u'a', static_cast<PlatLParam>(kKeyParamWasDown), 1, {kOsInputChar, 0, 0, u'a', kOsInputRepeat, nullptr}},
        {kWmChar, 0x263A, 0, 1, {kOsInputChar, 0, 0, 0x263A, 0, nullptr}},
        {kWmChar, 31, 0, 0, {}},
        {kWmChar, 127, 0, 0, {}},
        {kOsInputMsgImeChar, u'x', 0, 1, {kOsInputImeChar, 0, 0, u'x', 0, nullptr}},
        {kOsInputMsgImeChar, 8, 0, 0, {}},
        {kWmDeviceChange, kDbtDeviceArrival, 0, 1, {kOsInputDeviceChange, 0, 0, 1, 0, nullptr}},
        {kWmDeviceChange, kDbtDeviceRemoveComplete, 0, 1, {kOsInputDeviceChange, 0, 0, 0, 0, nullptr}},
        {kWmDeviceChange, 7, 0, 0, {}},
        {kOsInputMsgApp, 0, 0, 1, {kOsInputApp, 0, 0, 0, 0, nullptr}},
        {kOsInputMsgDeviceReset, 0, 0, 1, {kOsInputDeviceReset, 0, 0, 0, 0, nullptr}},
        {kWmMove, 0, Point(-5, 7), 1, {kOsInputMove, -5, 7, 0, 0, nullptr}},
        {kWmSize, 0, Point(800, 600), 1, {kOsInputSize, 800, 600, 0, 0, nullptr}},
        {kWmActivateApp, 1, 0, 1, {kOsInputActivateApp, 0, 0, 1, 0, nullptr}},
        {kWmActivate, 0x10002, 0, 1, {kOsInputActivate, 0, 0, 1, 0, nullptr}},
        {kWmActivate, 0x10000, 0, 1, {kOsInputActivate, 0, 0, 0, 0, nullptr}},
        {kWmSetFocus, 0, 0, 1, {kOsInputSetFocus, 0, 0, 0, 0, nullptr}},
        {kWmKillFocus, 0, 0, 1, {kOsInputKillFocus, 0, 0, 0, 0, nullptr}},
        {kWmTimer, 1, 0, 1, {kOsInputTimer, 0, 0, 0, 0, nullptr}},
        {kWmMouseLeave, 0, 0, 1, {kOsInputMouseLeave, 0, 0, 0, 0, nullptr}},
        {kWmMouseMove, 0, Point(-3, 640), 1, {kOsInputMouseMove, -3, 640, 0, 0, nullptr}},
        {kWmImeNotify, 1, 0, 0, {}},
        {kOsInputMsgServicesFirst, 0, 0, 0, {}},
        {kWmCreate, 0, 0, 0, {}},
    };
    for (const Row &row : rows) {
        OsInputEvent out;
        // Filling the record with 0xAB first exposes a field that the translation leaves unset, as
        // it would not match the expected value.
        memset(&out, 0xAB, sizeof out);
        ASSERT_EQ(Translate(row.message, row.wparam, row.lparam, &out), row.produced) << std::hex << row.message;
        if (!row.produced)
            continue;
        EXPECT_EQ(out.type, row.want.type) << std::hex << row.message;
        EXPECT_EQ(out.x, row.want.x) << std::hex << row.message;
        EXPECT_EQ(out.y, row.want.y) << std::hex << row.message;
        EXPECT_EQ(out.value, row.want.value) << std::hex << row.message;
        EXPECT_EQ(out.flags, row.want.flags) << std::hex << row.message;
        EXPECT_EQ(out.data, nullptr);
    }
}

TEST_F(OsInput, TheWindowKeepsTheMouseWhileAnyButtonIsHeld) {
    // Screen position (500, 300) lies at (400, 250) in the client area, the position expected in
    // the button records below.
    PlatInputMouseMove(500, 300);
    PlatInputMouseButton(0, true, false);
    Drain();
    EXPECT_EQ(PlatGetCapture(), window);
    PlatInputMouseButton(2, true, false);
    // The first button goes up while button 2 is down. The capture depends on whether any button
    // is still held, not on the one that started it.
    PlatInputMouseButton(0, false, false);
    std::vector<OsInputEvent> events = Drain();
    EXPECT_EQ(PlatGetCapture(), window) << "the right button is still held";
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kOsInputButtonDown);
    EXPECT_EQ(events[0].value, 2u);
    EXPECT_EQ(events[0].x, 400);
    EXPECT_EQ(events[0].y, 250);
    EXPECT_EQ(events[1].type, kOsInputButtonUp);
    PlatInputMouseButton(2, false, false);
    events = Drain();
    // The last button is up, so the window has let go of the mouse.
    EXPECT_EQ(PlatGetCapture(), nullptr);
    ASSERT_EQ(events.size(), 1u) << "the capture change of the release itself gives no record";
    EXPECT_EQ(events[0].type, kOsInputButtonUp);

    // Extra buttons and double clicks.
    PlatInputMouseButton(4, true, true);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value, 4u);
    EXPECT_EQ(events[0].flags, kOsInputDoubleClick);
    // Losing the capture to another window while a button is held.
    PlatWindow *other = PlatWindowCreate(OtherProc, {0, 0, 10, 10});
    // Button 4 is still down when the other window takes the capture, so this loss is reported,
    // unlike the one caused by the window's own release.
    PlatSetCapture(other);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kOsInputCaptureChanged);
    OsInputEvent out{};
    // Losing the capture also cleared the held buttons, although button 4 never went up. A second
    // capture message therefore gives nothing.
    EXPECT_EQ(Translate(kWmCaptureChanged, 0, 0, &out), 0u) << "no button is held any more";
    PlatWindowDestroy(other);
}

TEST_F(OsInput, LeavingTheWindowIsReportedOncePerTracking) {
    PlatInputMouseMove(500, 300);
    EXPECT_EQ(Drain().size(), 1u);
    PlatInputMouseMove(5, 5);  // outside the client area
    std::vector<OsInputEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kOsInputMouseLeave);
    // Tracking ended with the leave record, so further moves outside are silent until the pointer
    // has been inside again.
    PlatInputMouseMove(6, 6);
    EXPECT_TRUE(Drain().empty());
    PlatInputMouseMove(500, 300);
    EXPECT_EQ(Drain().size(), 1u) << "the next move starts tracking again";
    PlatInputMouseMove(7, 7);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kOsInputMouseLeave);
}

TEST_F(OsInput, WheelPositionIsConvertedToTheClientArea) {
    // (150, 60) on the screen is (50, 10) in the client area, where the wheel record must place
    // it.
    PlatInputMouseMove(150, 60);
    Drain();
    PlatInputMouseWheel(-120);
    std::vector<OsInputEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kOsInputWheel);
    EXPECT_EQ(events[0].x, 50);
    EXPECT_EQ(events[0].y, 10);
    // value is unsigned, so a turn in the negative direction has to be cast back to a signed
    // number.
    EXPECT_EQ(static_cast<int32_t>(events[0].value), -120);
    // Makes the position conversion fail. The wheel record depends on it and is left out
    // altogether rather than given with a wrong position.
    PlatWindowFailQueriesForTest(true);
    PlatInputMouseWheel(120);
    EXPECT_TRUE(Drain().empty()) << "no record when the conversion fails";
}

TEST_F(OsInput, MouseLookReportsMotionFromTheCentreAndRestoresThePointer) {
    PlatInputMouseMove(200, 100);
    Drain();
    const PlatRect clip = {100, 50, 900, 650};
    PlatClipCursor(&clip);
    ASSERT_EQ(OsInputMouseLookBegin(), 1u);
    // A second call succeeds but must not hide the cursor again or replace the saved pointer
    // position. The cursor count and the position checked after the end would show it.
    EXPECT_EQ(OsInputMouseLookBegin(), 1u) << "already on";
    PlatPoint at;
    PlatGetCursorPos(&at);
    EXPECT_EQ(at.x, 500);
    EXPECT_EQ(at.y, 350);
    // PlatShowCursor returns the new count, so 0 after showing means it stood at -1: hidden
    // exactly once. The next line restores that count.
    EXPECT_EQ(PlatShowCursor(true), 0) << "hidden once";
    PlatShowCursor(false);

    // Measured from the centre (500, 350), this is a motion of (10, -5). The pointer is then put
    // back, so the next motion is again measured from the centre and not from the last position.
    PlatInputMouseMove(510, 345);
    std::vector<OsInputEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kOsInputMouseMove);
    EXPECT_EQ(events[0].x, 10);
    EXPECT_EQ(events[0].y, -5);
    PlatGetCursorPos(&at);
    EXPECT_EQ(at.x, 500) << "back at the centre";
    // A move to the centre itself still gives a record, with no motion in it.
    PlatInputMouseMove(500, 350);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].x, 0);

    PlatWindowFailQueriesForTest(true);
    PlatInputMouseMove(520, 350);
    EXPECT_TRUE(Drain().empty()) << "no motion when the position cannot be converted";
    PlatWindowFailQueriesForTest(false);

    // Ending the mode puts the pointer back at (200, 100), where it was before the first call to
    // begin.
    OsInputMouseLookEnd();
    PlatGetCursorPos(&at);
    EXPECT_EQ(at.x, 200);
    EXPECT_EQ(at.y, 100);
    // Hiding gives -1, so the count was 0 and the cursor was visible. It is shown again right
    // after.
    EXPECT_EQ(PlatShowCursor(false), -1) << "shown again";
    PlatShowCursor(true);
    PlatInputMouseMove(300, 100);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].x, 200) << "client position again";

    PlatWindowFailQueriesForTest(true);
    // Beginning fails when the window cannot be queried, and nothing may be left half switched on:
    // the next move must give the client position 310 - 100 = 210, not a motion.
    EXPECT_EQ(OsInputMouseLookBegin(), 0u);
    PlatWindowFailQueriesForTest(false);
    PlatInputMouseMove(310, 100);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].x, 210) << "the mode stayed off";
}

TEST_F(OsInput, AClosedWindowIsDestroyedWhenReadOrAfterTwoUnreadCompactions) {
    PlatPostMessage(window, kWmClose, 0, 0);
    Drain();
    EXPECT_FALSE(PlatIsWindow(window)) << "read: destroyed at once";

    window = PlatWindowCreate(OsTestGameProc, {100, 50, 900, 650});
    PlatPostMessage(window, kWmClose, 0, 0);
    int32_t quit = 0;
    // Pumps without reading, so the close record stays in the queue for the compactions below. No
    // quit is posted here, so the loop ends when the messages run out.
    while (OsInputPump(&quit)) {
    }
    OsInputCompact(window);
    EXPECT_TRUE(PlatIsWindow(window));
    OsInputCompact(window);
    EXPECT_TRUE(PlatIsWindow(window)) << "unread input survives two compactions";
    // The third compaction drops the unread close record, and the window must be destroyed with
    // it; otherwise a close that nobody reads would be lost.
    OsInputCompact(window);
    EXPECT_FALSE(PlatIsWindow(window));
    OsInputEvent event;
    EXPECT_EQ(OsInputGetEvent(&event), 0u);
    // Gives TearDown a live window to destroy in place of the closed one.
    window = PlatWindowCreate(OsTestGameProc, {100, 50, 900, 650});
}

// A record goes at the third compaction after its push. The first record sees all of them and goes
// at the third; the marked one is pushed after the first compaction and goes at the fourth. The
// result is 1 only when a marked record is dropped, and the mark has to move forward when the
// record before it goes.
TEST(OsInputQueue, KeepsTheMarkOfARecordThatSurvivesACompaction) {
    OsInputQueue queue;
    const uint32_t a = 1, close = 2;
    OsInputQueuePush(&queue, 4, &a, false);
    EXPECT_EQ(OsInputQueueCompact(&queue), 0u);
    OsInputQueuePush(&queue, 4, &close, true);
    EXPECT_EQ(OsInputQueueCompact(&queue), 0u);
    EXPECT_EQ(OsInputQueueCompact(&queue), 0u) << "drops the first record only";
    EXPECT_EQ(queue.bytes.Count(), 4u);
    EXPECT_EQ(queue.mark, 0);
    EXPECT_EQ(OsInputQueueCompact(&queue), 1u) << "now the marked record goes";
    EXPECT_EQ(queue.bytes.Count(), 0u);
}

TEST(OsInputQueue, ReadEmptyStartsOverSoStorageNeverGrows) {
    OsInputQueue queue;
    uint32_t value = 0;
    uint32_t capacity = 0;
    // Each round marks its third record and reads all five. Once the queue is empty, the mark must
    // be back at -1 and a compaction must return 0, so a marked record that was read does not
    // count as dropped.
    for (uint32_t round = 0; round < 1000; ++round) {
        for (uint32_t i = 0; i < 5; ++i)
            OsInputQueuePush(&queue, 4, &i, i == 2);
        for (uint32_t i = 0; i < 5; ++i) {
            ASSERT_EQ(OsInputQueuePop(&queue, 4, &value), 1u);
            ASSERT_EQ(value, i);
        }
        ASSERT_EQ(OsInputQueuePop(&queue, 4, &value), 0u);
        ASSERT_EQ(queue.bytes.Count(), 0u);
        ASSERT_EQ(queue.mark, -1);
        ASSERT_EQ(OsInputQueueCompact(&queue), 0u);
        if (round == 0)
            capacity = queue.bytes.capacity;
    }
    // 1000 rounds put 20,000 bytes through the queue, yet the storage is still the size it had
    // after the first round.
    EXPECT_EQ(queue.bytes.capacity, capacity);
    // A read leaves the rest; the next compaction drops what was read.
    for (uint32_t i = 0; i < 3; ++i)
        OsInputQueuePush(&queue, 4, &i, false);
    // One of three records is read, so the compaction leaves two, or 8 bytes, and moves the read
    // position back to 0. The next read then gives 1, the second record pushed.
    OsInputQueuePop(&queue, 4, &value);
    OsInputQueueCompact(&queue);
    EXPECT_EQ(queue.bytes.Count(), 8u);
    EXPECT_EQ(queue.readOffset, 0u);
    OsInputQueuePop(&queue, 4, &value);
    EXPECT_EQ(value, 1u);
    EXPECT_ASSERTS(OsInputQueuePush(&queue, 8, &value, false)) << "records keep their first size";
    // A record of size 0 is refused as well.
    EXPECT_ASSERTS(OsInputQueuePush(&queue, 0, &value, false));
}

TEST_F(OsInput, PumpSeesQuitAndKeepsThePrecisionBits) {
    // Static, so that the window procedure below can use it without a capture and remain a plain
    // function.
    static uint32_t s_seen;
    PlatWindow *changer = PlatWindowCreate(
        [](PlatWindow *, uint32_t message, PlatWParam, PlatLParam) -> intptr_t {
            if (message == kWmApp + 20) {
                s_seen++;
                ExeFpuSetPrecision(kExeFpuSingle);
            }
            return 0;
        },
        {0, 0, 1, 1});
    // A static keeps its value when the test is repeated in the same process, so it is cleared
    // here.
    s_seen = 0;
    const uint32_t before = ExeFpuSetPrecision(kExeFpuDouble);
    PlatPostMessage(changer, kWmApp + 20, 0, 0);
    PlatPostQuitMessage(0);
    // Starts at a value the pump would not give, which shows that the pump also writes quit when
    // there is none.
    int32_t quit = 7;
    EXPECT_EQ(OsInputPump(&quit), 1u);
    EXPECT_EQ(quit, 0);
    EXPECT_EQ(s_seen, 1u);
    EXPECT_EQ(ExeFpuGetPrecision(), kExeFpuDouble) << "a window procedure's change is undone";
    // The posted message is handled first and the quit reported on its own in the next call. That
    // call also returns 1, so a pumping loop has to look at quit and not only at the result.
    EXPECT_EQ(OsInputPump(&quit), 1u);
    EXPECT_EQ(quit, 1);
    EXPECT_EQ(OsInputPump(&quit), 0u);
    ExeFpuSetPrecision(before);
    PlatWindowDestroy(changer);
    EXPECT_ASSERTS(OsInputGetEvent(nullptr));
}

TEST_F(OsInput, KeyStateQueries) {
    Key(0x2A, false, true);  // Shift
    EXPECT_EQ(OsInputKeyIsDown(kKeyShift), 1u) << "held now";
    // The two queries read different states: OsInputKeyIsDown sees the key at once, while
    // OsInputShiftIsDown follows the messages the thread has handled. It changes only after Drain.
    EXPECT_EQ(OsInputShiftIsDown(kKeyShift), 0u) << "the queue has not seen it yet";
    Drain();
    EXPECT_EQ(OsInputShiftIsDown(kKeyShift), 1u);
    Key(0x3A, false, true);  // Caps Lock
    Key(0x3A, false, false);
    Drain();
    // Caps Lock was pressed and released before this, so the query reports the toggle and not
    // whether the key is held.
    EXPECT_EQ(OsInputCapsLockIsOn(kKeyCapsLock), 1u);
    Key(0x39, false, true);
    EXPECT_EQ(OsInputKeyIsDown(kKeySpace), 1u);
    EXPECT_EQ(OsInputKeyIsDown(kKeyRight), 0u);
    EXPECT_EQ(OsInputKeyIsDown(kKeyAlt), 0u);
    // Each query accepts only certain keys and asserts on the others instead of returning 0. The 0
    // for kKeyRight and kKeyAlt above is a real answer: those keys are accepted and not held.
    EXPECT_ASSERTS(OsInputKeyIsDown(kKeyA));
    EXPECT_ASSERTS(OsInputShiftIsDown(kKeyCtrl));
    EXPECT_ASSERTS(OsInputCapsLockIsOn(kKeyShift));
}
