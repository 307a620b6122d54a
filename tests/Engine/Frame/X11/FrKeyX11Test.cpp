// Keys typed on a real X keyboard (Xvfb) reach the frame system through the
// game window of a windowed device: the window's input records become the
// event system's key and character events, which the frame system's own
// handlers deliver. Key ids name physical keys, so the same keys typed
// under a US and a French layout give the same ids and different
// characters; a priority hotkey wins over the focus frame.
#include <string>
#include <vector>

#include "FrWindowTestSupport.h"

namespace {

struct Heard {
    HFrame frame;
    uint32_t id;
    uint32_t value;  // 30: the key id; 3: the character
    bool operator==(const Heard &) const = default;
};
std::vector<Heard> *g_heard = nullptr;

uintptr_t Proc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgKeyDown)
        g_heard->push_back({msg->frame, msg->id, reinterpret_cast<const FrKeyMsg *>(value)->key});
    if (msg->id == kFrMsgChar)
        g_heard->push_back({msg->frame, msg->id, *reinterpret_cast<const uint32_t *>(value) & 0xFFFF});
    return FrDefProc(msg, value, out);
}

class FrKeyX11 : public FrWindowTest {
protected:
    void SetUp() override {
        FrWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        g_heard = &heard;
    }
    void TearDown() override {
        FrWindowShell("setxkbmap us");
        FrWindowTest::TearDown();
        g_heard = nullptr;
    }
    // Types keys with xdotool and waits for the characters to arrive.
    std::vector<Heard> Type(const std::string &keys, size_t chars) {
        heard.clear();
        EXPECT_TRUE(FrWindowShell("xdotool key --delay 30 " + keys));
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
    // Switches the X keyboard layout and waits until the program types with
    // it: '&' then comes from the key whose id the layout gives it (7 under
    // "us", 1 under "fr"), rather than after a fixed pause.
    void SwitchLayout(const std::string &layout, HFrame focus, uint32_t ampersandKey) {
        ASSERT_TRUE(FrWindowShell("setxkbmap " + layout));
        for (int i = 0; i < 50; ++i) {
            const std::vector<uint32_t> keys = Keys(Type("ampersand", 1), focus);
            if (keys == std::vector<uint32_t>{ampersandKey})
                return;
        }
        FAIL() << "the program never typed with layout " << layout;
    }
    void FocusWindow() {
        DxDevice *x = Dx(device);
        PlatSetFocus(x->window);
        ASSERT_TRUE(FrWindowShell("xdotool mousemove 150 120"));
        Pump(300);
    }

    std::vector<Heard> heard;
};

TEST_F(FrKeyX11, TheSameKeysUnderTwoLayoutsGiveTheSameKeyIdsAndTheirOwnCharacters) {
    const HFrame edit = FrCreate(0, 0, 0, Proc, 0, nullptr);
    FrSetFocus(edit);
    FocusWindow();

    SwitchLayout("us", edit, 55);
    const std::vector<Heard> us = Type("a shift+z 1", 3);
    EXPECT_EQ(Chars(us, edit), u"aZ1");
    const std::vector<uint32_t> usKeys = Keys(us, edit);
    EXPECT_EQ(usKeys, (std::vector<uint32_t>{65, 90, 49})) << "A, Z and 1 by their place on the keyboard";

    SwitchLayout("fr", edit, 49);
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
    SwitchLayout("us", edit, 55);
    const std::vector<Heard> h = Type("a b c", 2);
    EXPECT_EQ(Keys(h, window), (std::vector<uint32_t>{66}));
    EXPECT_EQ(Keys(h, edit), (std::vector<uint32_t>{65, 67}));
    EXPECT_EQ(Chars(h, edit), u"ac") << "the hotkey's character is not the focus frame's";
}

}  // namespace
