/*
 * Checks how operating system input becomes queued events and how those events reach handlers. The
 * first half feeds hand-made records to EvtOsTranslate, then decodes the queue and compares types
 * and payloads. The second half sends simulated input to a test window, whose procedure passes it
 * to the input layer; a pumped frame then delivers it to Record, which stores a copy for the test
 * to inspect. Both halves work on state that outlives a single test, so their fixtures reset it
 * before and after each one.
 */
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "App/EvtContext.h"
#include "Base/os/OsInputPriv.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

// One decoded queue record. The payload is a copy, so it stays valid after the queue's blocks are
// destroyed.
struct Posted {
    uint32_t type;
    std::vector<uint8_t> payload;

    // A wrong size is reported but does not stop the test: the copy is cut to the smaller size,
    // and the rest of value stays zero.
    template <typename T>
    T As() const {
        T value{};
        EXPECT_EQ(payload.size(), sizeof value) << "type " << type;
        memcpy(&value, payload.data(), std::min(payload.size(), sizeof value));
        return value;
    }
    uint32_t U32() const { return As<uint32_t>(); }
};

// A posted queue read back record by record.
class QueueReader {
public:
    QueueReader() { EvtQueueInit(&queue); }
    ~QueueReader() { EvtQueueDestroy(&queue); }
    // Walks the blocks in list order and, in each, the bytes from read to write. The queue is
    // destroyed and set up again at the end, so the next call returns only what was posted since.
    std::vector<Posted> Take() {
        std::vector<Posted> all;
        for (EvtQueueBlock *b = ListFirst(&queue.blocks); b; b = ListNext(&queue.blocks, b)) {
            for (const uint8_t *at = b->read; at < b->write;) {
                uint16_t header[2];
                memcpy(header, at, sizeof header);
                // The header is two 16-bit words, the type and the payload size. The top bit of
                // the type word is masked off, so comparisons see the bare type.
                all.push_back({header[0] & 0x7FFFu, std::vector<uint8_t>(at + 4, at + 4 + header[1])});
                // Records are padded to a multiple of 4 bytes: a payload of 10 takes (4 + 10 + 3)
                // & ~3, which is 16. Without the rounding the next header would be read from the
                // padding.
                at += (4 + header[1] + 3) & ~3u;
            }
        }
        EvtQueueDestroy(&queue);
        EvtQueueInit(&queue);
        return all;
    }
    // Runs one record through the translator at once; the defaults let a test name just the fields
    // that matter to it.
    void Feed(uint32_t type, int32_t x = 0, int32_t y = 0, uint32_t value = 0, uint32_t flags = 0, void *data = nullptr) {
        const OsInputEvent record = {type, x, y, value, flags, data};
        EvtOsTranslate(&record, &queue);
    }
    EvtQueue queue;
};

std::vector<uint32_t> Types(const std::vector<Posted> &posted) {
    std::vector<uint32_t> types;
    for (const Posted &p : posted)
        types.push_back(p.type);
    return types;
}

// Held keys, held buttons and the window size are kept by the translator outside the fixture,
// hence the reset on both sides of a test.
class EvtOsTranslation : public testing::Test {
protected:
    void SetUp() override { EvtOsResetForTest(); }
    void TearDown() override { EvtOsResetForTest(); }
    QueueReader q;
};

}  // namespace

// Modifiers describe the state after the event: the press of Shift already carries kEvtModShift,
// and its release carries 0. Seven records give six events, since the second release of A finds
// the key already up.
TEST_F(EvtOsTranslation, KeysCarryTheirFlagsAndTheModifiersAfterTheEvent) {
    q.Feed(kOsInputKeyDown, 0, 0, kKeyShift);
    q.Feed(kOsInputKeyDown, 0, 0, kKeyA);
    q.Feed(kOsInputKeyDown, 0, 0, kKeyA, kOsInputRepeat);  // auto-repeat posts again
    q.Feed(kOsInputKeyUp, 0, 0, kKeyA, kOsInputRepeat);
    q.Feed(kOsInputKeyUp, 0, 0, kKeyA, kOsInputRepeat);  // not down: dropped
    q.Feed(kOsInputKeyUp, 0, 0, kKeyShift, kOsInputRepeat);
    q.Feed(kOsInputChar, 0, 0, u'a', kOsInputRepeat);
    const std::vector<Posted> posted = q.Take();
    ASSERT_EQ(Types(posted), (std::vector<uint32_t>{25, 25, 25, 26, 26, 3}));
    // Row i belongs to posted[i]. The sixth event is the character, which has another layout and
    // is checked after the loop.
    struct Want {
        uint32_t key, flags, modifiers;
    } const want[] = {{kKeyShift, 0, kEvtModShift}, {kKeyA, 0, kEvtModShift}, {kKeyA, kOsInputRepeat, kEvtModShift},
                      {kKeyA, kOsInputRepeat, kEvtModShift}, {kKeyShift, kOsInputRepeat, 0}};
    for (size_t i = 0; i < std::size(want); ++i) {
        const EvtKeyRecord r = posted[i].As<EvtKeyRecord>();
        EXPECT_EQ(r.key, want[i].key) << i;
        EXPECT_EQ(r.flags, want[i].flags) << i;
        EXPECT_EQ(r.modifiers, want[i].modifiers) << i;
    }
    const EvtCharRecord c = posted[5].As<EvtCharRecord>();
    EXPECT_EQ(c.character, u'a');
    EXPECT_EQ(c.reserved, 0);
    EXPECT_EQ(c.flags, kOsInputRepeat);
}

// A release without a press is dropped for an ordinary key, but for Print Screen the missing press
// is posted first. That added press has flags 0 and the modifiers of the moment, here Ctrl.
TEST_F(EvtOsTranslation, PrintScreenReleasedAlonePostsItsDownFirst) {
    q.Feed(kOsInputKeyDown, 0, 0, kKeyCtrl);
    q.Feed(kOsInputKeyUp, 0, 0, kKeyPrintScreen, kOsInputRepeat);
    const std::vector<Posted> posted = q.Take();
    ASSERT_EQ(Types(posted), (std::vector<uint32_t>{25, 25, 26}));
    const EvtKeyRecord down = posted[1].As<EvtKeyRecord>();
    EXPECT_EQ(down.key, kKeyPrintScreen);
    EXPECT_EQ(down.flags, 0u);
    EXPECT_EQ(down.modifiers, kEvtModCtrl);
    EXPECT_EQ(posted[2].As<EvtKeyRecord>().key, kKeyPrintScreen);
    EXPECT_EQ(posted[2].As<EvtKeyRecord>().flags, kOsInputRepeat);
}

TEST_F(EvtOsTranslation, DeactivationReleasesEveryKeyLowestFirst) {
    q.Feed(kOsInputKeyDown, 0, 0, kKeyA);
    q.Feed(kOsInputKeyDown, 0, 0, kKeyShift);
    q.Feed(kOsInputKeyDown, 0, 0, kKeyOther);
    q.Feed(kOsInputActivate, 0, 0, 1);  // activation posts nothing
    // Throws away the three presses so that the next Take shows what deactivation alone posts.
    q.Take();
    q.Feed(kOsInputActivate, 0, 0, 0);
    std::vector<Posted> posted = q.Take();
    ASSERT_EQ(Types(posted), (std::vector<uint32_t>{26, 26, 26}));
    // The keys went down as A, Shift, Other but come up in order of key id. Shift is released
    // first, so none of the three records carries a modifier.
    const uint32_t keys[] = {kKeyShift, kKeyA, kKeyOther};
    for (size_t i = 0; i < 3; ++i) {
        const EvtKeyRecord r = posted[i].As<EvtKeyRecord>();
        EXPECT_EQ(r.key, keys[i]);
        EXPECT_EQ(r.flags, 0u);
        EXPECT_EQ(r.modifiers, 0u);
    }
    // The late release of A must post nothing, and the next press must no longer carry Shift;
    // together that leaves a single event 25.
    q.Feed(kOsInputKeyUp, 0, 0, kKeyA);
    q.Feed(kOsInputKeyDown, 0, 0, kKeyA + 1);
    posted = q.Take();
    ASSERT_EQ(Types(posted), std::vector<uint32_t>{25}) << "the released keys are gone";
    EXPECT_EQ(posted[0].As<EvtKeyRecord>().modifiers, 0u);
}

// x is divided by the width, and y is turned to count from the bottom: (800 - 1 - 0) / 800 is
// 0.99875, row 799 gives 0 and row 399 gives 0.5. Three of the nine records repeat a known state
// and post nothing.
TEST_F(EvtOsTranslation, PositionsAreWindowUnitsAndRepeatsAreDropped) {
    q.Feed(kOsInputSize, 1000, 800);
    q.Feed(kOsInputMouseMove, 0, 0);
    q.Feed(kOsInputMouseMove, 0, 0);  // same position: nothing
    q.Feed(kOsInputMouseMove, 500, 799);
    q.Feed(kOsInputButtonDown, 250, 0, 0, kOsInputDoubleClick);
    q.Feed(kOsInputButtonDown, 260, 10, 0);  // already held: nothing
    q.Feed(kOsInputButtonUp, 500, 799, 2);  // not held: nothing
    q.Feed(kOsInputWheel, 0, 399, static_cast<uint32_t>(-120));
    q.Feed(kOsInputButtonUp, 1000, 799, 0);
    const std::vector<Posted> posted = q.Take();
    ASSERT_EQ(Types(posted), (std::vector<uint32_t>{37, 31, 31, 29, 33, 32}));
    EXPECT_EQ(posted[0].As<EvtWindowSize>().width, 1000);
    // held is the button mask after the event, so it is 1 from the press of button 0 and 0 again
    // at its release. A wheel record carries its delta in the button field.
    struct Want {
        uint32_t button, flags;
        float x, y;
        uint32_t held;
    } const want[] = {
        {kEvtButtonMove, 0, 0.0f, 0.99875f, 0}, {kEvtButtonMove, 0, 0.5f, 0.0f, 0}, {0, 1, 0.25f, 0.99875f, 1},
        {static_cast<uint32_t>(-120), 0, 0.0f, 0.5f, 1}, {0, 0, 1.0f, 0.0f, 0},
    };
    for (size_t i = 0; i < std::size(want); ++i) {
        // Offset by one because posted[0] is the size event.
        const EvtMouseRecord r = posted[i + 1].As<EvtMouseRecord>();
        EXPECT_EQ(r.button, want[i].button) << i;
        EXPECT_EQ(r.flags, want[i].flags) << i;
        EXPECT_FLOAT_EQ(r.x, want[i].x) << i;
        EXPECT_FLOAT_EQ(r.y, want[i].y) << i;
        EXPECT_EQ(r.held, want[i].held) << i;
    }
}

// A width of 0 must yield 0 for x while y is still computed: (600 - 1 - 299) / 600 is 0.5.
TEST_F(EvtOsTranslation, AZeroWideWindowGivesZeroForX) {
    q.Feed(kOsInputSize, 0, 600);
    q.Feed(kOsInputMouseMove, 10, 299);
    const std::vector<Posted> posted = q.Take();
    ASSERT_EQ(Types(posted), (std::vector<uint32_t>{37, 31}));
    EXPECT_EQ(posted[1].As<EvtMouseRecord>().x, 0.0f) << "not a division by zero";
    EXPECT_FLOAT_EQ(posted[1].As<EvtMouseRecord>().y, 0.5f);
}

// Losing the capture posts a release for buttons 0 and 4, lowest first, after which the mask is 0.
// The capture record has no position of its own, so the release uses the last one known: 20 / 100
// is 0.2.
TEST_F(EvtOsTranslation, CaptureLossReleasesEveryHeldButton) {
    q.Feed(kOsInputSize, 100, 100);
    q.Feed(kOsInputButtonDown, 10, 10, 0);
    q.Feed(kOsInputButtonDown, 20, 20, 4);
    q.Take();
    q.Feed(kOsInputCaptureChanged);
    q.Feed(kOsInputCaptureChanged);  // nothing held any more
    const std::vector<Posted> posted = q.Take();
    ASSERT_EQ(Types(posted), (std::vector<uint32_t>{32, 32}));
    EXPECT_EQ(posted[0].As<EvtMouseRecord>().button, 0u);
    EXPECT_EQ(posted[1].As<EvtMouseRecord>().button, 4u);
    EXPECT_EQ(posted[1].As<EvtMouseRecord>().held, 0u);
    EXPECT_FLOAT_EQ(posted[1].As<EvtMouseRecord>().x, 0.2f) << "the last position";
}

TEST_F(EvtOsTranslation, OtherRecordsAndImeHeapRecords) {
    q.Feed(kOsInputActivateApp, 0, 0, 5);
    q.Feed(kOsInputMove, -4, 9);
    q.Feed(kOsInputSetFocus);
    q.Feed(kOsInputKillFocus);
    q.Feed(kOsInputMouseLeave);
    q.Feed(kOsInputApp);
    q.Feed(kOsInputDeviceReset);
    q.Feed(kOsInputDeviceChange, 0, 0, 1);
    q.Feed(kOsInputTimer);
    q.Feed(kOsInputImeStatus, 3, 0, 0x20001, 2);
    // A composition record: eight head words (word 6 text bytes, word 7
    // clause bytes), then the text and the clauses.
    auto *composition = static_cast<uint32_t *>(MemAlloc(32 + 10, 0, "test", __LINE__));
    // Words 6 and 7 give 6 text bytes and 4 clause bytes, which matches the 10 bytes allocated
    // after the 32-byte head.
    const uint32_t head[8] = {1, 2, 3, 1, 0, 1, 6, 4};
    memcpy(composition, head, sizeof head);
    memcpy(reinterpret_cast<uint8_t *>(composition) + 32, "abcdefWXYZ", 10);
    q.Feed(kOsInputComposition, 0, 0, 0, 0, composition);
    auto *reading = static_cast<uint32_t *>(MemAlloc(16 + 4, 0, "test", __LINE__));
    // The last head word is the size of the data that follows, here 4 bytes.
    const uint32_t readingHead[4] = {1, 1, 0xFFFFFFFF, 4};
    memcpy(reading, readingHead, sizeof readingHead);
    memcpy(reinterpret_cast<uint8_t *>(reading) + 16, "k\0\0\0", 4);
    q.Feed(kOsInputReading, 0, 0, 0, 0, reading);
    // Twelve records went in and ten events come out, so two of them post nothing.
    const std::vector<Posted> posted = q.Take();
    ASSERT_EQ(Types(posted), (std::vector<uint32_t>{0, 34, 36, 27, 30, 8, 9, 19, 23, 20}));
    // The record carried 5, but the event reports plain 1 for an active application.
    EXPECT_EQ(posted[0].U32(), 1u);
    EXPECT_EQ(posted[1].As<EvtWindowSize>().width, -4);
    const EvtImeStatusRecord status = posted[7].As<EvtImeStatusRecord>();
    EXPECT_EQ(status.x, 3);
    EXPECT_EQ(status.value, 0x20001u);
    EXPECT_EQ(EvtGetImeStatus(), 0x20001u);
    EXPECT_EQ(EvtGetImeLanguageKind(), 2u);
    ASSERT_EQ(posted[8].payload.size(), 36u + 10u) << "head, the sum of the sizes, the data";
    // The event puts one more word between head and data: the ninth, at byte 32, holds 6 + 4 = 10,
    // and the data starts at byte 36.
    uint32_t ninth;
    memcpy(&ninth, posted[8].payload.data() + 32, 4);
    EXPECT_EQ(ninth, 10u);
    EXPECT_EQ(memcmp(posted[8].payload.data() + 36, "abcdefWXYZ", 10), 0);
    // The reading record is posted without such an extra word: 16 + 4 bytes, with the data right
    // after the head.
    ASSERT_EQ(posted[9].payload.size(), 20u);
    EXPECT_EQ(posted[9].payload[16], 'k');
    // Setting a status directly replaces both the status and the language kind left by the
    // translated record.
    const EvtImeStatusRecord set = {0, 0, 4};
    EvtSetImeStatus(&set);
    EXPECT_EQ(EvtGetImeStatus(), 0u);
    EXPECT_EQ(EvtGetImeLanguageKind(), 4u);
}

// ---------------------------------------------------------------------------
// End to end: Win32-style input on a window of the seam reaches the handlers
// of a normal context in the frame that pumps it.
// ---------------------------------------------------------------------------
namespace {

// The fake clock moves by 10 at each reading, so time goes forward without depending on the
// machine. FakeTick divides by 10000 and thus gains one after a thousand readings.
std::atomic<uint64_t> g_perf{1000000000ull};
uint64_t FakePerf() {
    return g_perf += 10;
}
uint32_t FakeTick() {
    return static_cast<uint32_t>(g_perf.load() / 10000);
}
uint64_t FakeFileTime() {
    return 0x01D0000000000000ull;
}
// Sleeping and pumping do nothing here, so the tests do not wait and frames run only when Frame is
// called.
void FakeSleep(uint32_t) {}
void FakeSleepUs(uint32_t) {}
void FakePump(ExePumpProc) {}
void FakeRunStop() {}
const EvtPlatform kFake = {FakePerf, FakeTick, FakeFileTime, FakeSleep, FakeSleepUs, FakePump, FakePump, FakeRunStop};

// What a handler saw at the time of the call. Key and button state is sampled inside the handler
// because later events in the same frame can change it.
struct Delivered {
    uint32_t type;
    std::vector<uint8_t> payload;
    uint32_t keyDown;  // EvtIsKeyDown of the record's key while it was handled
    uint32_t held;     // EvtIsMouseButtonDown bits while it was handled
};
std::vector<Delivered> *g_delivered;
// A bit mask by button number: 1u | 4u selects buttons 0 and 2.
uint32_t g_lookButtons;  // buttons whose press starts mouse-look
bool g_quit;
// Taken in Entry while the context is current, so that a test can make it current again outside a
// handler.
CPropContext *g_prop;

void Record(EvtInfo *info, const void *payload) {
    const auto *bytes = static_cast<const uint8_t *>(payload);
    Delivered d{info->type, std::vector<uint8_t>(bytes, bytes + info->size), 0, 0};
    if (info->type == kEvtKeyDown || info->type == kEvtKeyUp) {
        EvtKeyRecord key;
        memcpy(&key, payload, sizeof key);
        d.keyDown = EvtIsKeyDown(key.key);
    }
    // Packs the five buttons into a mask, so button 2 alone gives 4.
    for (uint32_t b = 0; b < 5; ++b)
        d.held |= EvtIsMouseButtonDown(b) << b;
    if (info->type == kEvtMouseDown) {
        EvtMouseRecord mouse;
        memcpy(&mouse, payload, sizeof mouse);
        // Mouse-look has to be started from within a handler, because EvtSetMouseLook asserts when
        // there is no current context.
        if (g_lookButtons & (1u << mouse.button))
            EvtSetMouseLook(mouse.button);
    }
    if (info->type == kEvtQuit)
        g_quit = true;
    g_delivered->push_back(std::move(d));
}

// Event types missing from this list do not reach Record, so a test that expects a new type must
// add it here.
void Entry(EvtInfo *, const void *) {
    g_prop = PropGetContext();
    for (uint32_t type : {0u, 3u, 5u, 6u, 8u, 9u, 25u, 26u, 27u, 28u, 29u, 30u, 31u, 32u, 33u, 34u, 36u, 37u})
        EvtRegister(type, Record, 0);
}

intptr_t GameProc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    const intptr_t handled = OsInputWindowProc(hwnd, message, wparam, lparam);
    // Unhandled messages get the default treatment, except for close: in Win32 the default for
    // that message destroys the window, which the fixture wants to do itself in TearDown.
    if (!handled && message != kWmClose)
        return PlatDefWindowProc(hwnd, message, wparam, lparam);
    return handled;
}

// Sets up a 640 by 480 window and a running context for each test. Record writes through
// g_delivered into this object's vector, so the context must end before the fixture is gone.
class EvtOsInput : public testing::Test {
protected:
    void SetUp() override {
        g_delivered = &delivered;
        g_lookButtons = 0;
        g_quit = false;
        PlatWindowResetForTest();
        OsInputResetForTest();
        EvtOsResetForTest();
        EvtResetForTest();
        EvtSetPlatformForTest(&kFake);
        window = PlatWindowCreate(GameProc, {0, 0, 640, 480});
        PlatSetFocus(window);
        EvtRunContext(Entry, 0, nullptr);
        // Delivers the start event by itself, before the size message is posted.
        Frame();  // the start event
        // The size is packed as in Win32, with the width in the low 16 bits and the height in the
        // high 16 bits.
        PlatPostMessage(window, kWmSize, 0, 640 | (480 << 16));
        Frame();
        // Drops the events of the setup so that each test sees just its own.
        delivered.clear();
    }
    void TearDown() override {
        // A test may already have ended the context. Otherwise it is stopped and given up to 100
        // frames to finish; the limit keeps a context that will not end from hanging the run.
        if (EvtContextCountForTest() != 0) {
            EvtStop();
            for (int i = 0; i < 100 && EvtContextCountForTest() != 0; ++i)
                Frame();
        }
        // Mouse-look is ended while the window still exists, and the platform and module state is
        // reset after that.
        OsInputMouseLookEnd();
        PlatWindowDestroy(window);
        EvtSetPlatformForTest(nullptr);
        EvtResetForTest();
        EvtOsResetForTest();
        OsInputResetForTest();
        PlatWindowResetForTest();
    }
    void Frame() { EvtSchedulerPump(FakeTick(), 1); }
    std::vector<uint32_t> DeliveredTypes() const {
        std::vector<uint32_t> types;
        for (const Delivered &d : delivered)
            types.push_back(d.type);
        return types;
    }

    PlatWindow *window = nullptr;
    std::vector<Delivered> delivered;
};

}  // namespace

// All four key messages are queued before the one frame, yet the press of A sees the key down and
// its release sees it up. The queried state therefore follows the event being handled, not the
// newest input.
TEST_F(EvtOsInput, TypedKeysAndClicksReachTheHandlersInTheSameFrame) {
    EvtWindowSize size;
    EvtGetWindowSize(&size);
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 480);

    PlatInputKey(0x2A, false, true);  // Shift
    PlatInputKey(0x1E, false, true);  // A
    PlatInputKey(0x1E, false, false);
    PlatInputKey(0x2A, false, false);
    Frame();
    // The press of A yields a key event and then a character; Shift yields no character.
    ASSERT_EQ(DeliveredTypes(), (std::vector<uint32_t>{25, 25, 3, 26, 26}));
    EXPECT_EQ(delivered[1].keyDown, 1u) << "down while its press is handled";
    EXPECT_EQ(delivered[3].keyDown, 0u) << "up while its release is handled";
    EXPECT_EQ(delivered[2].payload[0], 'A') << "Shift types a capital";
    EXPECT_EQ(EvtIsKeyDown(kKeyShift), 0u);

    delivered.clear();
    PlatInputMouseMove(320, 0);
    PlatInputMouseButton(2, true, false);
    Frame();
    ASSERT_EQ(DeliveredTypes(), (std::vector<uint32_t>{31, 29}));
    EvtMouseRecord down;
    memcpy(&down, delivered[1].payload.data(), sizeof down);
    EXPECT_FLOAT_EQ(down.x, 0.5f);
    // Row 0 is the top of the window, so y is (480 - 1 - 0) / 480.
    EXPECT_FLOAT_EQ(down.y, 1.0f - 1.0f / 480.0f);
    EXPECT_EQ(delivered[1].held, 4u) << "the right button is down while its press is handled";
    PlatInputMouseButton(2, false, false);
    Frame();
    EXPECT_EQ(EvtIsMouseButtonDown(2), 0u);
    // The release of the last button must also give up the mouse capture.
    EXPECT_EQ(PlatGetCapture(), nullptr);

    // Each argument is one past the last valid value: kKeyIdCount for keys and 5 for buttons.
    EXPECT_ASSERTS(EvtIsKeyDown(kKeyIdCount));
    EXPECT_ASSERTS(EvtIsCapsLockOn(kKeyIdCount));
    EXPECT_ASSERTS(EvtIsMouseButtonDown(5));
    EXPECT_ASSERTS(EvtSetMouseLook(0)) << "no current context";
}

TEST_F(EvtOsInput, MouseLookRunsFromAPressUntilItsLastButtonIsReleased) {
    const PlatRect clip = {0, 0, 640, 480};
    // Confines the pointer before mouse-look begins, so the run starts with a clip rectangle
    // already set.
    PlatClipCursor(&clip);
    PlatInputMouseMove(100, 100);
    Frame();
    g_lookButtons = 1u | 4u;
    PlatInputMouseButton(0, true, false);
    Frame();  // mouse-look starts in the handler of the press
    PlatInputMouseButton(2, true, false);
    PlatInputMouseMove(330, 244);  // 10 right, 4 down from the centre
    PlatInputMouseWheel(120);
    Frame();
    delivered.erase(delivered.begin());  // the move before the press
    // A handler's own posts arrive in the next frame; the wheel is ignored.
    ASSERT_EQ(DeliveredTypes(), (std::vector<uint32_t>{29, 5, 29, 28}));
    // In event 5 a payload of 0 reports that a capture began; the 1 checked further down reports
    // that one ended.
    EXPECT_EQ(delivered[1].payload, std::vector<uint8_t>({0, 0, 0, 0})) << "captured";
    EvtMouseRecord record;
    memcpy(&record, delivered[2].payload.data(), sizeof record);
    EXPECT_TRUE(std::isinf(record.x)) << "no position for a press while the pointer is held";
    memcpy(&record, delivered[3].payload.data(), sizeof record);
    // While the pointer is held, a move is reported as its distance from the centre at 320, 240,
    // as a share of the window. Moving down 4 rows gives a negative y because y points up.
    EXPECT_FLOAT_EQ(record.x, 10.0f / 640.0f);
    EXPECT_FLOAT_EQ(record.y, -4.0f / 480.0f);
    EXPECT_EQ(record.button, kEvtButtonMove);
    // Buttons 0 and 2 are both down: 1 | 4 is 5.
    EXPECT_EQ(record.held, 5u);
    PlatPoint at;
    PlatGetCursorPos(&at);
    EXPECT_EQ(at.x, 320) << "the pointer is held at the centre";

    delivered.clear();
    PlatInputMouseButton(0, false, false);
    Frame();
    // The capture of the second look button, then its own release report.
    ASSERT_EQ(DeliveredTypes(), (std::vector<uint32_t>{5, 5, 32})) << "one look button is still held";
    EXPECT_EQ(delivered[1].payload, std::vector<uint8_t>({1, 0, 0, 0}));
    delivered.clear();
    // The pointer was put back to the centre, so this is a step of one pixel to the right. It
    // still arrives as event 28 because it comes before the last look button is released.
    PlatInputMouseMove(321, 240);
    PlatInputMouseButton(2, false, false);
    Frame();
    ASSERT_EQ(DeliveredTypes(), (std::vector<uint32_t>{28, 5, 32}));
    PlatGetCursorPos(&at);
    EXPECT_EQ(at.x, 100) << "the pointer is back where mouse-look began";
    EXPECT_EQ(at.y, 100);
}

TEST_F(EvtOsInput, MouseLookNeedsAHeldButtonAndLeavesNoTraceWhenItCannotStart) {
    // Makes the context current by hand, so that the assertion under test is about the missing
    // button and not about a missing context.
    PropSetContext(g_prop);
    EXPECT_ASSERTS(EvtSetMouseLook(0)) << "no button held";
    PropSetContext(nullptr);
    PlatInputMouseMove(100, 100);
    Frame();
    g_lookButtons = 1;
    // The press handler still asks for mouse-look, but it cannot start without the pointer's
    // position. The later move must then arrive as an ordinary 31 and not as 28, with no event 5
    // at all.
    PlatWindowFailQueriesForTest(true);  // the pointer cannot be queried
    PlatInputMouseButton(0, true, false);
    Frame();
    PlatWindowFailQueriesForTest(false);
    PlatInputMouseMove(110, 100);
    Frame();
    // Removes the move to 100, 100 that came before the press.
    delivered.erase(delivered.begin());
    ASSERT_EQ(DeliveredTypes(), (std::vector<uint32_t>{29, 31})) << "no capture event, plain moves";
}

// A single frame must both deliver the quit event and end the context; TearDown then finds a count
// of 0 and skips its stop loop.
TEST_F(EvtOsInput, TheSystemQuitMessageEndsTheContext) {
    PlatPostQuitMessage(0);
    Frame();
    EXPECT_TRUE(g_quit);
    EXPECT_EQ(EvtContextCountForTest(), 0u);
}
