// Keys typed on a real X keyboard (Xvfb) reach the frame system through the
// game window of a windowed device: the window's input records become the
// event system's key and character events, which the frame system's own
// handlers deliver. Key ids name physical keys, so the same keys typed
// under a US and a French layout give the same ids and different
// characters; a priority hotkey wins over the focus frame.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../../Dx/DxTestSupport.h"
#include "App/EvtContext.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Platform/Host/PlatHost.h"

namespace {

struct Heard {
    HFrame frame;
    uint32_t id;
    uint32_t value;  // 30: the key id; 3: the character
    bool operator==(const Heard &) const = default;
};
std::vector<Heard> *g_heard = nullptr;
std::vector<std::pair<uint32_t, EvtHandlerProc>> *g_handlers = nullptr;

uintptr_t Proc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgKeyDown)
        g_heard->push_back({msg->frame, msg->id, reinterpret_cast<const FrKeyMsg *>(value)->key});
    if (msg->id == kFrMsgChar)
        g_heard->push_back({msg->frame, msg->id, *reinterpret_cast<const uint32_t *>(value) & 0xFFFF});
    return FrDefProc(msg, value, out);
}

const FrEvtOps kOps = {
    [](uint32_t type, EvtHandlerProc handler, int32_t) { g_handlers->push_back({type, handler}); },
    [] { return uint32_t(0); },
    [](EvtWindowSize *out) { *out = {320, 240}; },
    [](HGrDevice) {},
};

bool Shell(const std::string &command) {
    return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class FrKeyX11 : public DxTest {
protected:
    void SetUp() override {
        const char *display = getenv("DISPLAY");
        ASSERT_TRUE(display && *display) << "the display tests run on a virtual X server (scripts/with_xvfb)";
        setenv("SDL_RENDER_DRIVER", "software", 0);
        DxTest::SetUp();
        PlatHostStart();
        EvtOsResetForTest();
        EvtQueueInit(&queue);
        g_heard = &heard;
        g_handlers = &handlers;
        FrSetEvtOpsForTest(&kOps);
        device = MakeWindowed();
        ASSERT_TRUE(device);
        FrApiInit(device);
    }
    void TearDown() override {
        FrShutdown();
        FrResetForTest();
        FrSetEvtOpsForTest(nullptr);
        EvtQueueDestroy(&queue);
        EvtOsResetForTest();
        for (HGrDevice d : devices)
            HandleClose(HandleOf(d));
        devices.clear();
        DrainQuit();
        PlatHostStop();
        Shell("setxkbmap us");
        DxTest::TearDown();
        g_heard = nullptr;
        g_handlers = nullptr;
    }
    // The event loop's input step: the window's messages become events,
    // which go to the frame system's handlers as the event context would
    // dispatch them.
    void Pump(int ms, const std::function<bool()> &done = nullptr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end && !(done && done())) {
            EvtOsPump(&queue);
            for (EvtQueueBlock *b = ListFirst(&queue.blocks); b; b = ListNext(&queue.blocks, b)) {
                for (const uint8_t *at = b->read; at < b->write;) {
                    uint16_t header[2];
                    memcpy(header, at, sizeof header);
                    const uint32_t type = header[0] & 0x7FFFu, size = header[1];
                    EvtOsTrack(type, size, at + 4);
                    uint32_t handled = 0;
                    EvtInfo info{kEvtInfoLive, type, size, &handled, nullptr};
                    for (auto &[t, handler] : handlers) {
                        if (t == type && !handled)
                            handler(&info, at + 4);
                    }
                    at += (4 + size + 3) & ~3u;
                }
            }
            EvtQueueDestroy(&queue);
            EvtQueueInit(&queue);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Types keys with xdotool and waits for the characters to arrive.
    std::vector<Heard> Type(const std::string &keys, size_t chars) {
        heard.clear();
        EXPECT_TRUE(Shell("xdotool key --delay 30 " + keys));
        Pump(3000, [&] {
            size_t n = 0;
            for (const Heard &h : heard)
                n += h.id == kFrMsgChar;
            return n >= chars;
        });
        Pump(100);
        return heard;
    }
    static std::u16string Chars(const std::vector<Heard> &h, HFrame frame) {
        std::u16string out;
        for (const Heard &x : h) {
            if (x.id == kFrMsgChar && x.frame == frame)
                out += char16_t(x.value);
        }
        return out;
    }
    static std::vector<uint32_t> Keys(const std::vector<Heard> &h, HFrame frame) {
        std::vector<uint32_t> out;
        for (const Heard &x : h) {
            if (x.id == kFrMsgKeyDown && x.frame == frame && x.value > 2)  // modifiers aside
                out.push_back(x.value);
        }
        return out;
    }
    void FocusWindow() {
        DxDevice *x = Dx(device);
        PlatSetFocus(x->window);
        ASSERT_TRUE(Shell("xdotool mousemove 150 120"));
        Pump(300);
    }

    HGrDevice device = nullptr;
    EvtQueue queue;
    std::vector<Heard> heard;
    std::vector<std::pair<uint32_t, EvtHandlerProc>> handlers;
};

TEST_F(FrKeyX11, TheSameKeysUnderTwoLayoutsGiveTheSameKeyIdsAndTheirOwnCharacters) {
    const HFrame edit = FrCreate(0, 0, 0, Proc, 0, nullptr);
    FrSetFocus(edit);
    FocusWindow();

    ASSERT_TRUE(Shell("setxkbmap us"));
    Pump(300);
    const std::vector<Heard> us = Type("a shift+z 1", 3);
    EXPECT_EQ(Chars(us, edit), u"aZ1");
    const std::vector<uint32_t> usKeys = Keys(us, edit);
    EXPECT_EQ(usKeys, (std::vector<uint32_t>{65, 90, 49})) << "A, Z and 1 by their place on the keyboard";

    ASSERT_TRUE(Shell("setxkbmap fr"));
    Pump(500);
    const std::vector<Heard> fr = Type("q shift+w ampersand", 3);
    EXPECT_EQ(Chars(fr, edit), u"qW&");
    EXPECT_EQ(Keys(fr, edit), usKeys) << "the same physical keys";
}

TEST_F(FrKeyX11, APriorityHotkeyWinsOverTheFocusFrame) {
    const HFrame edit = FrCreate(0, 0, 0, Proc, 0, nullptr);
    const HFrame window = FrCreate(0, 0, 0, Proc, 0, nullptr);
    FrSetFocus(edit);
    FrAddHotkey(window, 66, kFrKeyPriority);  // B
    FocusWindow();
    ASSERT_TRUE(Shell("setxkbmap us"));
    Pump(300);
    const std::vector<Heard> h = Type("a b c", 2);
    EXPECT_EQ(Keys(h, window), (std::vector<uint32_t>{66}));
    EXPECT_EQ(Keys(h, edit), (std::vector<uint32_t>{65, 67}));
    EXPECT_EQ(Chars(h, edit), u"ac") << "the hotkey's character is not the focus frame's";
}

}  // namespace
