// The chat panel in a real window (Xvfb): the panel over the game window of
// a windowed device, its state button clicked and its message edit typed
// into with xdotool, the keys reaching the frame system through the
// window's input records as a player's would. The lines it sends are read
// back as the game messages 106 they become; modes, tabs and focus from the
// panel and the frame tree.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GmX11Pointer.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Chat/CtApi.h"
#include "Client/Chat/CtFilterInt.h"
#include "Client/Chat/CtInt.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Chat/GmChatInt.h"
#include "Game/View/GmTestGeometry.h"

namespace {

// The chat's worlds as quiet as a map with nobody in it; the channel
// filters are the loaded preferences.
const CtChatLogWorld kLogQuiet = {
    [](uint32_t) {},
    [](char16_t *out, uint32_t) { out[0] = 0; },
    []() -> uint32_t { return 0; },
    []() -> uint64_t { return 7; },
    [](uint32_t index) -> uint32_t { return PrefGetFlag(index); },
    []() -> uint32_t { return 0; },
    [](char16_t *, uint32_t) -> uint32_t { return 0; },
    [](uint32_t, const char16_t *) {},
    [] {},
    [](const char16_t *) {},
    [](const char16_t *text, void (*done)(void *, const char16_t *), void *param) { done(param, text); },
    [](const char16_t *) -> uint32_t { return 0; },
    [](const char16_t *) -> uint32_t { return 0; },
};
// Stubs for the edit side: lookups return null or 0, the text is empty and the rest does nothing.
// As in the table above, entries are matched to fields by position.
const CtChatEditWorld kEditQuiet = {
    [](uint32_t) {},
    [](char16_t *out, uint32_t) { out[0] = 0; },
    []() -> uint32_t { return 0; },
    [](uint32_t) -> const PartyPlayer * { return nullptr; },
    []() -> uint32_t { return 0; },
    [](uint32_t) -> const char16_t * { return nullptr; },
    [](uint32_t *, uint32_t *) -> const char16_t * { return nullptr; },
    [](uint32_t, uintptr_t) {},
};
// Returns 0 from the first and last calls and an empty string from the second, so no filter data
// comes from this host.
const CtFilterHost kNoUserFilter = {
    []() -> uint32_t { return 0; },
    [](char16_t *out, uint32_t) { out[0] = 0; },
    [](FileName, CArray<uint8_t> *, uint64_t *) -> uint32_t { return 0; },
};
constexpr PrefSaveHooks kSaveHooks = {
    [] { return uint32_t(0); },
    [](uint32_t, float) {},
    [](uint32_t) {},
};

// The lines the panel sent: game message 106 {target, text}.
std::vector<std::u16string> *g_sent = nullptr;

// Index of the enum preference that SetUp puts to 0 before creating the panel. The test's first
// assertion relies on the panel then being in mode 0.
constexpr uint32_t kPrefMode = 1;

class GmChatX11 : public GmX11PointerTest {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < 12; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kSaveHooks);
        PrefLoad();
        MsCliModuleRegister();
        ChCliModuleRegister();
        game = PropContextCreate(kPropInteractive);
        PropSetContext(game);
        // Set before the probe is installed, since the probe has no captures and reaches the
        // fixture's list through this pointer.
        g_sent = &sent;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint8_t> bytes(size);
            std::memcpy(bytes.data(), record, size);
            uint32_t code = 0;
            std::memcpy(&code, bytes.data(), 4);
            // Only message 106 carries a chat line. Others are ignored, and so is anything that
            // arrives once TearDown has cleared the pointer.
            if (code != 106 || !g_sent)
                return;
            std::u16string text;
            // The text starts after two 32-bit words, the code and the target. The bound at + 1
            // keeps an odd last byte from being read as half a character, and a zero ends the
            // text. For "!hello" the characters lie at offsets 8 to 18 and the zero at 20.
            for (size_t at = 8; at + 1 < bytes.size(); at += 2) {
                char16_t c;
                std::memcpy(&c, bytes.data() + at, 2);
                if (!c)
                    break;
                text.push_back(c);
            }
            g_sent->push_back(text);
        });
        // The host and both worlds are replaced before CtInit, so the chat never starts on the
        // real ones.
        CtFilterSetHost(&kNoUserFilter);
        CtChatLogSetWorldForTest(&kLogQuiet);
        CtChatEditSetWorldForTest(&kEditQuiet);
        CtInit();
        CtChatEditEnable();
        PrefSetEnumForTest(kPrefMode, 0);
        parent = FrCreate(0, 0, 1, CtlDefGroupProc, 0, nullptr);
        const FrPoint origin{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(parent, &origin, &whole);
        panel = FrCreate(parent, 0, kGmChatChildId, GmChatProc, 0, u"Chat");
        // If the panel is missing, this leaves SetUp at once. TearDown still runs and undoes what
        // has been set up so far.
        ASSERT_TRUE(panel);
        const FrPoint at{10, 10};
        const FrSize size{sw * 0.6f, sh * 0.45f};
        FrSetRect(panel, &at, &size);
        PlatSetFocus(Dx(device)->window);
        Pump(300);
        RenderPass();
        RenderPass();
    }
    void TearDown() override {
        // The frames are destroyed while the chat is still running. Editing is then disabled and
        // the chat shut down, and only after that are the quiet worlds taken away, the reverse of
        // SetUp.
        if (parent)
            FrDestroy(parent);
        RenderPass();
        CtChatEditDisable();
        CtShutdown();
        CtChatEditSetWorldForTest(nullptr);
        CtChatLogSetWorldForTest(nullptr);
        CtFilterSetHost(nullptr);
        CharMsgSetSendProbeForTest(nullptr);
        g_sent = nullptr;
        PropSetContext(context);
        if (game)
            PropContextDestroy(game);
        PrefResetForTest();
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    HFrame Child(int32_t id) const { return FrGetChild(panel, id); }
    HFrame Message() const { return Child(kGmChatChildMessage); }
    uint32_t Mode() const { return GmChatGetMode(panel); }
    uint32_t Tab() const { return GmChatGetTab(panel); }
    // Reads up to the first zero of a zero-filled buffer, so an empty edit compares equal to u"".
    // The returned string is a copy and stays valid after the buffer is gone.
    std::u16string Text(HFrame edit) const {
        char16_t buffer[256] = {};
        CtlEditGetText(edit, buffer, 256);
        return buffer;
    }

    CPropContext *context = nullptr, *game = nullptr;
    HFrame parent = 0, panel = 0;
    std::vector<std::u16string> sent;
};

TEST_F(GmChatX11, TheStateButtonTheTypedLineShiftThreeAndEscapeUnderARealKeyboard) {
    ASSERT_EQ(Mode(), 0u);
    ASSERT_TRUE(FrIsVisible(Child(kGmChatChildState)));
    const FrPoint state = GmTestCentre(Child(kGmChatChildState));
    ASSERT_TRUE(Do(At(state) + " click 1", [&] { return Mode() == 1u; })) << "the state button opens full mode";
    EXPECT_TRUE(FrIsVisible(Child(kGmChatChildFilters)));
    EXPECT_TRUE(FrIsVisible(Child(kGmChatChildTabs)));

    // Measured only now, after the change to mode 1, so that the point belongs to the layout the
    // click will meet.
    const FrPoint edit = GmTestCentre(Message());
    ASSERT_TRUE(Do(At(edit) + " click 1", [&] { return FrHasFocus(Message()) != 0; }))
        << "a click in the message edit gives it the keys";
    // Waits for the complete word, so that Return cannot follow while some characters are still on
    // their way.
    ASSERT_TRUE(Do("type --delay 30 hello", [&] { return Text(Message()) == u"hello"; }));
    ASSERT_TRUE(Do("key Return", [&] { return !sent.empty(); }));
    // The edit held only "hello" a moment ago, so the "!" is added on sending and is not part of
    // what the player sees while typing.
    EXPECT_EQ(sent, std::vector<std::u16string>{u"!hello"}) << "tab 0 sends with its prefix";
    EXPECT_EQ(Text(Message()), u"");

    // Shift+3 types "#" on the us layout: in the empty edit it chooses tab 3.
    if (!FrHasFocus(Message())) {
        // Needed only if sending has taken the focus away, since shift+3 is meant for the message
        // edit.
        ASSERT_TRUE(Do(At(edit) + " click 1", [&] { return FrHasFocus(Message()) != 0; }));
    }
    // This depends on the edit having been emptied by the send.
    ASSERT_TRUE(Do("key shift+3", [&] { return Tab() == 3u; }));
    EXPECT_EQ(Text(Message()), u"") << "the key's character never reaches the edit";

    // Waits for the focus to go and not for a mode, which is checked separately afterwards.
    ASSERT_TRUE(Do("key Escape", [&] { return FrHasFocus(Message()) == 0; })) << "Escape drops the focus";
    EXPECT_NE(Mode(), 2u) << "and leaves typing mode closed";
}

}  // namespace
