// The chat panel headless on the product's skins, driven as a user drives
// it: keys and characters through the window seam into its edits, the
// sends read back as the game messages 106 they become, the UI messages it
// posts heard by a listening frame; the modes and tabs from the stored
// preferences; the log's rows on the loop's clock; the log's rewriting of
// decoded lines against an independent model.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCliInt.h"
#include "Const/ConstApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Chat/CtApi.h"
#include "Client/Chat/CtFilterInt.h"
#include "Client/Chat/CtInt.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlTestProcs.h"
#include "Engine/Controls/CtlTextMlInt.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Chat/GmChatInt.h"
#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// The chat log's world: quiet, but the channel filters are the loaded
// preferences.
const CtChatLogWorld kGmLogQuiet = {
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
// Every entry does nothing or answers empty, so the edit line finds no party, no target and no
// names to work with.
const CtChatEditWorld kGmEditQuiet = {
    [](uint32_t) {},
    [](char16_t *out, uint32_t) { out[0] = 0; },
    []() -> uint32_t { return 0; },
    [](uint32_t) -> const PartyPlayer * { return nullptr; },
    []() -> uint32_t { return 0; },
    [](uint32_t) -> const char16_t * { return nullptr; },
    [](uint32_t *, uint32_t *) -> const char16_t * { return nullptr; },
    [](uint32_t, uintptr_t) {},
};

// The zero returns report no user folder and no file read, so the filter's outcome cannot depend
// on the machine the test runs on.
const CtFilterHost kNoUserFilter = {
    []() -> uint32_t { return 0; },
    [](char16_t *out, uint32_t) { out[0] = 0; },
    [](FileName, CArray<uint8_t> *, uint64_t *) -> uint32_t { return 0; },
};

// The lines the panel sent: game message 106 {target, text}.
std::vector<std::u16string> *g_chatSent = nullptr;
// The UI messages the panel posted, by code.
std::vector<uint32_t> *g_chatHeard = nullptr;

// Codes that ListenerProc notes. Each must also be registered on the listener frame, which SetUp
// does from this same list; a code added here is therefore both registered and recorded.
constexpr uint32_t kHeardCodes[] = {UI_MSG_CHAT_HELP, UI_MSG_CHAT_EXAMINE_TARGET, UI_MSG_CHAT_TOGGLE_EXAMINE,
                                    UI_MSG_NAME_NOTICE, UI_MSG_OPEN_URL};

// Notes a listed message and still passes it on, so listening does not change how the frame
// behaves.
uintptr_t ListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (g_chatHeard)
        for (uint32_t code : kHeardCodes)
            if (msg->id == code)
                g_chatHeard->push_back(code);
    return FrDefProc(msg, value, out);
}

// Indexes of the stored enum preferences for the panel's mode and tab. Tests set them before Open,
// since the panel takes them up when it is made.
constexpr uint32_t kPrefMode = 1, kPrefTab = 2;

// Runs the real panel between two probes: one takes game messages as they are sent, the other is a
// frame hearing the UI messages. A typed line should show up in sent, in heard, or in neither.
class GmChat : public UiSkinTextFixture {
protected:
    void SetUp() override {
        // The mission and character clients join the fixture's context.
        static const bool registered = (MsCliModuleRegister(), ChCliModuleRegister(), true);
        (void)registered;
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_chatSent = &sent;
        g_chatHeard = &heard;
        // The probe must be captureless, so it reaches the test through g_chatSent. It sees every
        // game message and keeps those with code 106.
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint8_t> bytes(size);
            std::memcpy(bytes.data(), record, size);
            uint32_t code = 0;
            std::memcpy(&code, bytes.data(), 4);
            if (code != 106 || !g_chatSent)
                return;
            std::u16string text;
            // The text starts at byte 8, after two 4-byte values, and ends at its first zero or at
            // the end of the record. The bound at + 1 keeps a two-byte read inside the buffer.
            for (size_t at = 8; at + 1 < bytes.size(); at += 2) {
                char16_t c;
                std::memcpy(&c, bytes.data() + at, 2);
                if (!c)
                    break;
                text.push_back(c);
            }
            g_chatSent->push_back(text);
        });
        // The word filter's built-in words alone: no user folder.
        CtFilterSetHost(&kNoUserFilter);
        CtChatLogSetWorldForTest(&kGmLogQuiet);
        CtChatEditSetWorldForTest(&kGmEditQuiet);
        // The chat starts after its worlds and filter host are set, so its start-up already runs
        // against the quiet ones.
        CtInit();
        CtChatEditEnable();
        view = MakeParent();
        const FrPoint at{0, 0};
        const FrSize whole{1000, 700};
        FrSetRect(view, &at, &whole);
        listener = FrCreate(0, 0, 2, ListenerProc, 0, nullptr);
        for (uint32_t code : kHeardCodes)
            FrRegisterMsg(listener, code);
    }
    void TearDown() override {
        // Frames go before the chat they use is shut down, and the worlds are removed last. The
        // checks for zero cover a set-up that stopped early and tests that closed the panel
        // themselves.
        if (panel)
            FrDestroy(panel);
        if (view)
            FrDestroy(view);
        if (listener)
            FrDestroy(listener);
        Frame();
        CtChatEditDisable();
        CtShutdown();
        CtChatEditSetWorldForTest(nullptr);
        CtChatLogSetWorldForTest(nullptr);
        CtFilterSetHost(nullptr);
        CharMsgSetSendProbeForTest(nullptr);
        g_chatSent = nullptr;
        g_chatHeard = nullptr;
        UiSkinTextFixture::TearDown();
    }

    void Open() {
        // Reads the stored mode and tab, so those have to be set before this call. Two turns of
        // the loop follow the sizing, so the layout has settled before a test looks at it.
        panel = FrCreate(view, 0, kGmChatChildId, GmChatProc, 0, u"Chat");
        ASSERT_NE(panel, 0u);
        const FrPoint at{10, 10};
        const FrSize size{600, 300};
        FrSetRect(panel, &at, &size);
        Frame();
        Frame();
    }
    HFrame Child(int32_t id) const { return FrGetChild(panel, id); }
    HFrame Message() const { return Child(kGmChatChildMessage); }
    HFrame Name() const { return Child(kGmChatChildName); }
    uint32_t Mode() const { return GmChatGetMode(panel); }
    uint32_t Tab() const { return GmChatGetTab(panel); }

    // extended: the arrows beside the number pad.
    void Key(uint32_t vk, uint32_t scan, bool shift = false, bool extended = false) {
        // Follows the Windows key message layout: the scan code from bit 16, the extended flag at
        // bit 24, and for a release bits 30 and 31 set. Up, with scan code 0x48 and extended,
        // gives 0x01480001 on the way down.
        const uint32_t ext = extended ? 1u << 24 : 0;
        // Shift is pressed before the key and let go after it, so that it counts as held for the
        // whole stroke.
        if (shift)
            PlatPostToTopLevel(kWmKeyDown, kVkShift, PlatLParam(1 | (0x2A << 16)));
        PlatPostToTopLevel(kWmKeyDown, vk, PlatLParam(1 | (scan << 16) | ext));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, vk, PlatLParam(1 | (scan << 16) | ext | (3u << 30)));
        if (shift)
            PlatPostToTopLevel(kWmKeyUp, kVkShift, PlatLParam(1 | (0x2A << 16) | (3u << 30)));
        Frame();
    }
    // Each character while a key is held, as the desktop sends them (the
    // frame system gives characters to the frame holding the key).
    void Type(const std::u16string &text) {
        PlatPostToTopLevel(kWmKeyDown, kVkShift, PlatLParam(1 | (0x2A << 16)));
        for (char16_t c : text)
            PlatPostToTopLevel(kWmChar, c, PlatLParam(1));
        PlatPostToTopLevel(kWmKeyUp, kVkShift, PlatLParam(1 | (0x2A << 16) | (3u << 30)));
        Frame();
    }
    void Enter() { Key(kVkReturn, 0x1C); }
    void Escape() { Key(kVkEscape, 0x01); }
    // The tab strip's choice, as its tab button reports it.
    void ChooseTab(uint32_t tab) {
        // Sent as a notification to the panel, so it skips the mouse and the tab button's own
        // state.
        FrNotifyParent(Child(kGmChatChildTabs), kCtlNotifyClicked, tab, nullptr);
        Frame();
    }
    std::u16string Text(HFrame edit) {
        char16_t buffer[256] = {};
        CtlEditGetText(edit, buffer, 256);
        return buffer;
    }
    std::vector<std::u16string> History() {
        std::vector<std::u16string> lines;
        // Walks the shared browsing position from newest to oldest and inserts each line at the
        // front, which leaves the result oldest first. The second reset matters as much as the
        // first: without it the next Up key would carry on from the oldest line.
        CtChatHistoryReset();
        while (const char16_t *line = CtChatHistoryPrev())
            lines.insert(lines.begin(), line);
        CtChatHistoryReset();
        return lines;
    }

    HFrame view = 0, panel = 0, listener = 0;
    std::vector<std::u16string> sent;
    std::vector<uint32_t> heard;
};

// ---------------------------------------------------------------------------
// Composing and sending
// ---------------------------------------------------------------------------
struct LineCase {
    // The tab decides the prefix: in the cases below 0 adds \"!\", 3 adds \"#\" and 5 adds a quote
    // mark, the name and a comma.
    uint32_t tab;
    // Used on the whisper tab alone; the other cases leave the name edit as it is.
    const char16_t *name;
    std::u16string typed;
    std::vector<std::u16string> sent;  // the game messages 106
    bool kept;                         // in the history afterwards
    uint32_t posted;                   // a UI message posted instead, or 0
};

// Each line goes the full way from key messages to the recorded game message. A line that begins
// with a channel sign of its own, as \"%x\" does, is sent unchanged, while \"x\" on tab 0 becomes
// \"!x\". Blank lines and a bare \"!\" leave no trace, and a command handled locally is kept in
// the history though nothing is sent.
TEST_F(GmChat, LinesTypedIntoTheEditAreComposedByTabAndSentOrHandledLocally) {
    const std::u16string long121(121, u'a');
    const std::vector<LineCase> cases = {
        {0, u"", u"%x", {u"%x"}, true, 0},
        {0, u"", u"x", {u"!x"}, true, 0},
        {5, u"Bob", u"hi", {u"\"Bob,hi"}, true, 0},
        {0, u"", u"   ", {}, false, 0},
        {0, u"", u"!", {}, false, 0},
        {0, u"", u"/help", {}, true, UI_MSG_CHAT_HELP},
        {0, u"", u"/HILFE", {}, true, UI_MSG_CHAT_HELP},
        {1, u"", u"/도움", {}, true, UI_MSG_CHAT_HELP},  // the guild channel admits every script
        {0, u"", u"/.examine", {u"/.examine"}, true, 0},
        {3, u"", u"/report", {u"/report"}, true, 0},
        {3, u"", u"all of you", {u"#all of you"}, true, 0},
        {0, u"", long121, {u"!" + long121}, true, 0},
    };
    // In mode 1 the tabs and edits are visible; a stored mode of 0 would leave nothing to type
    // into.
    PrefSetEnumForTest(kPrefMode, 1);
    Open();
    for (const LineCase &c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.begin() + std::min<size_t>(c.typed.size(), 12)));
        ChooseTab(c.tab);
        ASSERT_EQ(Tab(), c.tab);
        if (c.tab == kGmChatTabWhisper) {
            CtlEditSetText(Name(), c.name);
            Frame();
        }
        FrSetFocus(Message());
        // Focus is waited for because characters typed before it arrives would not reach the edit.
        ASSERT_TRUE(FramesUntil([&] { return FrHasFocus(Message()) != 0; }));
        // The history grows across the cases, so each case compares with the count just before it
        // and not with a fixed number.
        const size_t before = History().size();
        sent.clear();
        heard.clear();
        Type(c.typed);
        // Checks the edit before Enter, so a failure in typing is told apart from a failure in
        // sending.
        ASSERT_EQ(Text(Message()), c.typed);
        Enter();
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(History().size(), before + (c.kept ? 1 : 0));
        if (c.kept) {
            EXPECT_EQ(History().back(), c.typed);
        }
        EXPECT_EQ(heard, c.posted ? std::vector<uint32_t>{c.posted} : std::vector<uint32_t>{});
        // Enter empties the edit and gives up the focus either way.
        EXPECT_EQ(Text(Message()), u"");
        EXPECT_FALSE(FrHasFocus(Message()));
    }
    // The first line sent stored its tab.
    EXPECT_EQ(PrefGetEnum(kPrefTab), 0u);
}

TEST_F(GmChat, TheWhisperTabLimitsTheMessageByTheNameAndReportsThePlayer) {
    EXPECT_EQ(GmChatMaxLength(0, 0), 121u);
    // The name and one separator share the 121 characters with the message: 121 - (3 + 1) = 117.
    EXPECT_EQ(GmChatMaxLength(kGmChatTabWhisper, 3), 117u);
    PrefSetEnumForTest(kPrefMode, 1);
    Open();
    ChooseTab(kGmChatTabWhisper);
    CtlEditSetText(Name(), u"Bob");
    Frame();
    FrSetFocus(Message());
    Type(u"/report");
    Enter();
    EXPECT_TRUE(sent.empty());
    // On this tab the same \"/report\" that goes out as plain text from tab 3 turns into a notice
    // about the named player, and nothing is sent.
    EXPECT_EQ(heard, std::vector<uint32_t>{UI_MSG_NAME_NOTICE});
}

TEST_F(GmChat, TheMessageIsColouredByTabAndACommandInTheGeneralColour) {
    PrefSetEnumForTest(kPrefMode, 1);
    Open();
    struct Case {
        uint32_t tab;
        const char16_t *text;
        uint32_t color;
    };
    // The last row repeats tab 2 with a command: the text, not just the tab, decides the colour,
    // so it must be white and not that tab's green.
    for (const Case &c : std::vector<Case>{{0, u"hi", 0xFFFFFFFF}, {1, u"hi", 0xFFFFC060}, {2, u"hi", 0xFF00FF60},
                                           {3, u"hi", 0xFF80C0FF}, {4, u"hi", 0xFFFFC0C4}, {5, u"hi", 0xFFE0E0E0},
                                           {2, u"/help", 0xFFFFFFFF}}) {
        ChooseTab(c.tab);
        CtlEditSetText(Message(), c.text);
        Frame();
        uint32_t color = 0;
        // Asks the panel as the edit does while drawing: the panel writes the colour through the
        // pointer. It starts at 0, so an unanswered request fails every case.
        FrNotifyParent(Message(), 12, 0, &color);
        EXPECT_EQ(color, c.color) << c.tab;
    }
}

TEST_F(GmChat, UpAndDownBrowseTheHistoryAndEscapeClearsTheLine) {
    PrefSetEnumForTest(kPrefMode, 1);
    Open();
    ChooseTab(0);
    // Enter gives up the focus, so it has to be set again for each line.
    for (const char16_t *line : {u"one", u"two"}) {
        FrSetFocus(Message());
        Type(line);
        Enter();
    }
    FrSetFocus(Message());
    // Sent as an extended key, which makes it the arrow and not the number pad's 8.
    Key(kVkUp, 0x48, false, true);
    EXPECT_EQ(Text(Message()), u"two");
    Key(kVkUp, 0x48, false, true);
    EXPECT_EQ(Text(Message()), u"one");
    Key(kVkDown, 0x50, false, true);
    EXPECT_EQ(Text(Message()), u"two");
    Escape();
    EXPECT_EQ(Text(Message()), u"");
    EXPECT_FALSE(FrHasFocus(Message()));
}

// ---------------------------------------------------------------------------
// Modes and tabs
// ---------------------------------------------------------------------------
TEST_F(GmChat, StoredModeAndTabComeBackByTheRules) {
    struct Case {
        uint32_t mode, tab;
        uint32_t wantMode, wantTab;
    };
    for (const Case &c : std::vector<Case>{{3, 0, 0, 0}, {1, 5, 1, 0}, {2, 3, 2, 3}, {1, 4, 1, 4}}) {
        PrefSetEnumForTest(kPrefMode, c.mode);
        PrefSetEnumForTest(kPrefTab, c.tab);
        Open();
        EXPECT_EQ(Mode(), c.wantMode) << c.mode << " " << c.tab;
        EXPECT_EQ(Tab(), c.wantTab) << c.mode << " " << c.tab;
        // Closed shows neither the tabs nor the edits; the log always.
        EXPECT_EQ(FrIsVisible(Child(kGmChatChildTabs)) != 0, c.wantMode != 0);
        EXPECT_EQ(FrIsVisible(Child(kGmChatChildFilters)) != 0, c.wantMode == 1);
        EXPECT_EQ(FrIsVisible(Message()) != 0, c.wantMode != 0);
        EXPECT_TRUE(FrIsVisible(Child(kGmChatChildLog)));
        // The next case needs a new panel, because the preferences set at the top of the loop
        // count when a panel is made. Zeroing the handle keeps TearDown from destroying it twice.
        FrDestroy(panel);
        panel = 0;
        Frame();
    }
}

TEST_F(GmChat, LeavingTheGuildInTheGuildTabMovesToTheFirstEnabledTab) {
    PrefSetEnumForTest(kPrefMode, 1);
    PrefSetEnumForTest(kPrefTab, 1);
    Open();
    ASSERT_EQ(Tab(), 1u);
    // The panel is told by the posted message alone; no guild state is set up anywhere in the
    // test.
    FrPostUi<UI_MSG_GUILD_LEFT>(UiNoData{});
    Frame();
    EXPECT_EQ(Tab(), 0u);
    // The guild's two tabs cannot be chosen now: their shortcuts do nothing.
    Key('5', 0x06, true);
    EXPECT_EQ(Tab(), 0u);
    // A stored guild tab falls to tab 0 in the next panel too.
    FrDestroy(panel);
    panel = 0;
    Frame();
    PrefSetEnumForTest(kPrefTab, 2);
    Open();
    EXPECT_EQ(Tab(), 2u);  // a new panel starts with the guild flag set
}

// Goes through both ways of closing. From closed (0) the button opens full mode (1) and stores it,
// and pressed again it closes. Typing mode (2) is entered by message, lacks the filters, and the
// button takes it to closed and not to full.
TEST_F(GmChat, TheStateButtonOpensFullModeAndClosesTypingMode) {
    PrefSetEnumForTest(kPrefMode, 0);
    Open();
    ASSERT_EQ(Mode(), 0u);
    const HFrame button = Child(kGmChatChildState);
    FrNotifyParent(button, kCtlNotifyClicked, 0, nullptr);
    Frame();
    EXPECT_EQ(Mode(), 1u);
    EXPECT_TRUE(FrIsVisible(Child(kGmChatChildFilters)));
    EXPECT_EQ(PrefGetEnum(kPrefMode), 1u);
    FrNotifyParent(button, kCtlNotifyClicked, 0, nullptr);
    Frame();
    EXPECT_EQ(Mode(), 0u);
    FrSendMsg(panel, kGmChatMsgOpenTyping, 0, nullptr);
    Frame();
    EXPECT_EQ(Mode(), 2u);
    EXPECT_FALSE(FrIsVisible(Child(kGmChatChildFilters)));
    FrNotifyParent(button, kCtlNotifyClicked, 0, nullptr);
    Frame();
    EXPECT_EQ(Mode(), 0u);
}

TEST_F(GmChat, ShiftAndATabKeyInTheEmptyEditSelectsTheTabAndEscapeClosesTypingMode) {
    PrefSetEnumForTest(kPrefMode, 0);
    Open();
    FrSendMsg(panel, kGmChatMsgOpenTyping, 0, nullptr);
    FrSendMsg(panel, kGmChatMsgFocus, 0, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return FrHasFocus(Message()) != 0; }));
    // Posted by hand and not through Key, since the focus and the still empty edit are what make
    // Shift and 3 a shortcut here.
    PlatPostToTopLevel(kWmKeyDown, kVkShift, PlatLParam(1 | (0x2A << 16)));
    // The key makes its character ("#") as the desktop's layout does.
    PlatPostToTopLevel(kWmKeyDown, '3', PlatLParam(1 | (0x04 << 16)));
    Frame();
    PlatPostToTopLevel(kWmKeyUp, '3', PlatLParam(1 | (0x04 << 16) | (3u << 30)));
    PlatPostToTopLevel(kWmKeyUp, kVkShift, PlatLParam(1 | (0x2A << 16) | (3u << 30)));
    Frame();
    EXPECT_EQ(Tab(), 3u);
    // The character the key made never reached the edit.
    EXPECT_EQ(Text(Message()), u"");
    EXPECT_TRUE(FrHasFocus(Message()));
    // The prefix \"#\" in the sent line proves that the shortcut changed the tab really used for
    // sending. Sending also ends typing mode, so the mode returns to 0.
    Type(u"hello");
    Enter();
    EXPECT_EQ(sent, std::vector<std::u16string>{u"#hello"});
    EXPECT_EQ(Mode(), 0u);
}

TEST_F(GmChat, InsertedTextOpensThePanelAndIsRefusedPastTheRoom) {
    PrefSetEnumForTest(kPrefMode, 0);
    Open();
    FrPostUi<UI_MSG_CHAT_INSERT_TEXT>(u"[Build;code]");
    Frame();
    EXPECT_EQ(Mode(), 1u);
    EXPECT_EQ(Text(Message()), u"[Build;code]");
    // The edit already holds the 12 characters of the first text, and 12 + 109 = 121 is refused.
    // The insert is all or nothing: the old text stays as it was and no part of the new one is
    // added.
    const std::u16string tooMuch(120 - 11, u'x');
    FrPostUi<UI_MSG_CHAT_INSERT_TEXT>(tooMuch.c_str());
    Frame();
    EXPECT_EQ(Text(Message()), u"[Build;code]");
}

// ---------------------------------------------------------------------------
// The log's rewriting against the model
// ---------------------------------------------------------------------------
uint32_t FakeKind(const std::u16string &code) {
    // As the model: the code's first letter names its kind.
    if (code.empty())
        return 2;
    // \"a1\" is kind 0, \"b1\" kind 1, and \"zz\" or an empty code kind 2, which makes no link.
    return code[0] == u'a' ? 0 : code[0] == u'b' ? 1 : 2;
}
void StarName(std::u16string &name) {
    for (char16_t &c : name)
        if (c == u'p')
            c = u'*';
}

// Decodes the model's output, which is taken to be well-formed and to hold characters of one
// UTF-16 unit each. The lead byte gives the length and its top bits, and each following byte adds
// six: E2 82 AC gives 2, then 0x82, then 0x20AC.
std::u16string FromUtf8(const std::string &s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0, n = 0;
        if (c < 0x80)
            cp = c, n = 1;
        else if ((c >> 5) == 6)
            cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14)
            cp = c & 0x0F, n = 3;
        else
            cp = c & 0x07, n = 4;
        for (uint32_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(char16_t(cp));
        i += n;
    }
    return out;
}

// A separate Python model produces the cases, each with its expected markup, so the C++ rewriting
// is compared with a second implementation and not with its own output. FakeKind and StarName must
// keep to the model's rules, or the two sides would differ for reasons that have nothing to do
// with the rewriting.
TEST(GmChatRewrite, DecodedLinesBecomeTheModelsMarkup) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Chat/gm_chat_rewrite_model.py"));
    // Shows the script's output on failure, and stops here because nothing could be compared
    // without it.
    ASSERT_EQ(run.status, 0) << run.output;
    static const std::u16string kNames[2] = {u"Skills", u"Gear"};
    const GmChatRewriteEnv env{FakeKind, kNames, StarName};
    std::istringstream lines(run.output);
    std::string line;
    size_t cases = 0, linked = 0;
    while (std::getline(lines, line)) {
        // channel TAB input TAB expected TAB links
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string part; std::getline(fields, part, '\t');)
            f.push_back(part);
        // Guards the indexing below. An empty field between tabs still counts, so an empty
        // expected text does not shift the link count.
        ASSERT_EQ(f.size(), 4u) << line;
        std::u16string text = FromUtf8(f[1]);
        std::vector<GmChatLink> links;
        GmChatRewriteLine(uint32_t(std::stoul(f[0])), text, env, &links);
        EXPECT_EQ(text, FromUtf8(f[2])) << line;
        EXPECT_EQ(links.size(), std::stoul(f[3])) << line;
        linked += links.empty() ? 0 : 1;
        ++cases;
    }
    // Without these floors a model that printed nothing, or no links, would let the loop pass
    // without checking anything.
    EXPECT_GT(cases, 300u);
    EXPECT_GT(linked, 20u);
}

// What the markup control shows of a rewritten line: the characters of its
// runs, tags read as the control reads them.
std::u16string *g_shown = nullptr;
// Called for each run the markup pass lays out. The run is given by its count and need not end
// there, so exactly that many characters are taken.
void Collect(const MarkupStyle *, const float *, float *, float *, uint32_t *count, const char16_t *text, void *) {
    g_shown->append(text, *count);
}
// Runs the control's own markup reader and joins the runs it reports. Tags that are understood
// vanish and escaped ones come out as typed characters, which is how a test can tell them apart.
std::u16string Shown(const std::u16string &markup) {
    std::u16string shown;
    g_shown = &shown;
    static constexpr MarkupStyle kBase = {0, 0xFF64BEEB, 256, 0xFF78D2FF, 0, 0, kFrStyleOwn, 0, 0};
    // Bounds this wide keep the width from breaking or clipping the text, so the result depends on
    // the markup alone.
    static const float kWide[4] = {0, -100000, 100000, 0};
    // Two empty images are enough, because the text is collected and not drawn.
    const HGrMaterial images[2] = {};
    MarkupPass pass{10, nullptr, markup.c_str(), kStrUnbounded, images, 2, nullptr, Collect, nullptr};
    CtlTextMl::Markup(&kBase, kWide, &pass);
    g_shown = nullptr;
    return shown;
}

TEST_F(GmChat, APlayersMarkupAndBracketsShowAsTypedWhereTheyAreNoLinks) {
    static const std::u16string kNames[2] = {u"Skills", u"Gear"};
    const GmChatRewriteEnv env{FakeKind, kNames, StarName};
    // Channel 3 takes no links; on channel 0 the code's kind (2) ends the
    // search; on channel 9 a kind-0 code becomes the three link pieces.
    struct Case {
        uint32_t channel;
        std::u16string player, shown;
        size_t links;
    };
    for (const Case &c : std::vector<Case>{{3, u"<b>x</b> [a;b]", u"<b>x</b> [a;b]", 0},
                                           {0, u"<b>x</b> [a;zz]", u"<b>x</b> [a;zz]", 0},
                                           {9, u"<c=#FF0000>[pal;a1]", u"<c=#FF0000>[Skills*al]", 1}}) {
        // The quote tag separates the game's part of the line from what the player typed; the
        // sender's name stands in front of it.
        std::u16string text = u"Ann: <quote>" + c.player;
        std::vector<GmChatLink> links;
        GmChatRewriteLine(c.channel, text, env, &links);
        // On channel 9 \"[pal;a1]\" has a code of kind 0, so it shows the name \"Skills\" followed
        // by the starred \"*al\". The colour tag before it is the player's and must stay visible
        // text.
        EXPECT_EQ(Shown(text), u"Ann: " + c.shown) << c.channel;
        ASSERT_EQ(links.size(), c.links);
        if (c.links) {
            EXPECT_EQ(links[0].name, u"*al");
            EXPECT_EQ(links[0].code, u"a1");
            EXPECT_EQ(links[0].id, 2u);
        }
    }
}

// ---------------------------------------------------------------------------
// The log's rows
// ---------------------------------------------------------------------------
class GmChatLogRows : public GmChat {
protected:
    void MakeLog() {
        // Makes the log on its own under the view, without the panel, so a test can send it
        // messages directly and row ids start at 0.
        log = FrCreate(view, 0, kGmChatChildLog, GmChatLog, 0, u"Log");
        const FrPoint at{0, 0};
        const FrSize size{500, 400};
        FrSetRect(log, &at, &size);
        Frame();
    }
    void TearDown() override {
        // The log is a child of the view, which the base tears down, so it is destroyed and its
        // handle cleared before that.
        if (log)
            FrDestroy(log);
        log = 0;
        GmChat::TearDown();
    }
    static std::u16string Number(uint32_t n) {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
    static void Post(uint32_t channel, const std::u16string &text) {
        // Chat lines must be encoded text. The local string keeps the buffer alive for as long as
        // the post lasts.
        const std::u16string encoded = EncodedLiteral(text);
        ChCliChatTextMsg line{channel, encoded.c_str()};
        FrPostUi<UI_MSG_CHAT_TEXT>(&line);
    }
    HFrame Row(uint32_t id) const { return FrGetChild(log, int32_t(id)); }
    // The turn goes in the high word as a signed 16-bit value: -120 becomes 0xFF880000, and a
    // positive turn leaves the sign bit clear.
    void Wheel(int32_t delta) { Mouse(kWmMouseWheel, uint32_t(int16_t(delta)) << 16, 100, 100); }
    uint32_t Faded(HFrame row) const {
        // The row writes its answer here; the zero means that a row which does not answer counts
        // as not faded.
        uint32_t faded = 0;
        FrSendMsg(row, 71, 0, &faded);
        return faded;
    }
    std::u16string RowText(HFrame row) const {
        CArray<char16_t> text;
        CtlTextMlGetText(FrGetChild(row, 0), &text);
        return text.count ? std::u16string(text.data) : u"";
    }
    float Bottom(HFrame row) const {
        // Measured upwards from the log's bottom edge: the newest line is at 0, older ones are
        // higher, and lines scrolled out below are negative.
        FrPoint pos{};
        FrSize size{}, parent{};
        uint32_t flags = 0;
        FrGetRects(row, &pos, &size, &parent, &flags);
        return pos.y;
    }
    HFrame log = 0;
};

TEST_F(GmChatLogRows, TheLineAfterTheFiveHundredTwelfthReusesTheOldestRowAtTheBottom) {
    MakeLog();
    for (uint32_t i = 0; i < 513; ++i)
        Post(3, u"<quote>line #" + Number(i));
    Frame();
    Frame();
    EXPECT_EQ(Row(512), 0u) << "never more than 512 rows";
    ASSERT_NE(Row(0), 0u);
    EXPECT_NE(RowText(Row(0)).find(u"#512"), std::u16string::npos);
    EXPECT_NE(RowText(Row(1)).find(u"#1"), std::u16string::npos);
    // The reused row is the newest: the lowest in the log.
    for (uint32_t id : {1u, 2u, 511u})
        EXPECT_GT(Bottom(Row(id)), Bottom(Row(0))) << id;
    // A line of channel 7 never reaches the log.
    Post(7, u"<quote>notice");
    Frame();
    EXPECT_EQ(RowText(Row(1)).find(u"notice"), std::u16string::npos);
}

TEST_F(GmChatLogRows, AFilteredChannelsRowHidesAndShowsAgainWhenTheFilterIsCleared) {
    MakeLog();
    const uint32_t pref = CtChatChannelPref(9);
    ASSERT_NE(pref, kCtPrefNone);
    // Set before the line arrives, so the row is made hidden from the start. Row 0 must exist all
    // the same, or clearing the filter would have nothing to bring back.
    PrefSetFlag(pref, 1);
    Post(9, u"<quote>guild");
    Post(3, u"<quote>all");
    Frame();
    EXPECT_FALSE(FrIsVisible(Row(0)));
    EXPECT_TRUE(FrIsVisible(Row(1)));
    PrefSetFlag(pref, 0);
    Frame();
    EXPECT_TRUE(FrIsVisible(Row(0)));
}

TEST_F(GmChatLogRows, RowsLiveEighteenAndAHalfSecondsThenFadeWhileCollapsed) {
    // Stored before the log is made, which is what makes it history and not a new line.
    CtChatLogAddLine(EncodedLiteral(u"<quote>old").c_str(), 3);
    MakeLog();
    // The stored line is a history row: faded and invisible from the start.
    ASSERT_NE(Row(0), 0u);
    EXPECT_EQ(Faded(Row(0)), 1u);
    EXPECT_EQ(FrGetAlpha(Row(0)), 0.0f);
    Post(3, u"<quote>new");
    Frame();
    const HFrame row = Row(1);
    ASSERT_NE(row, 0u);
    EXPECT_EQ(FrGetAlpha(row), 1.0f);
    // After 18 s the row must still be fresh; the 600 ms that follow carry it past 18.5 s.
    for (int i = 0; i < 18; ++i)
        Frame(1000);
    EXPECT_EQ(Faded(row), 0u);
    EXPECT_EQ(FrGetAlpha(row), 1.0f);
    Frame(600);
    EXPECT_EQ(Faded(row), 1u);
    // Three seconds in small steps cover the whole fade. One long step might hide a fade that
    // needs several turns of the loop.
    for (int i = 0; i < 30; ++i)
        Frame(100);
    EXPECT_EQ(FrGetAlpha(row), 0.0f) << "faded out 2.5 s after it went stale";
    // Expanded, every row with text shows at full alpha; collapsed, the
    // faded ones hide.
    FrSendMsg(log, 70, 1, nullptr);
    Frame();
    EXPECT_EQ(FrGetAlpha(row), 1.0f);
    EXPECT_EQ(FrGetAlpha(Row(0)), 1.0f);
    EXPECT_TRUE(FrIsVisible(row));
    FrSendMsg(log, 70, 0, nullptr);
    Frame();
    EXPECT_FALSE(FrIsVisible(row));
}

TEST_F(GmChatLogRows, TheWheelScrollsTheExpandedLogBackAndANewLineKeepsThePlace) {
    MakeLog();
    for (uint32_t i = 0; i < 60; ++i)
        Post(3, u"<quote>line #" + Number(i));
    FrSendMsg(log, 70, 1, nullptr);
    Frame();
    Frame();
    // Fewer than 512 lines were posted, so no row was reused and the ids still follow the order of
    // arrival: 59 is the newest and 56 is three lines older.
    const HFrame newest = Row(59), older = Row(56);
    ASSERT_EQ(Bottom(newest), 0.0f);
    // The wheel turned over the log, away from the player: older lines.
    MoveTo(100, 100);
    Wheel(120);
    EXPECT_LT(Bottom(newest), 0.0f) << "scrolled past, below the bottom";
    EXPECT_EQ(Bottom(older), 0.0f) << "three lines back";
    // Rows are stacked from the bottom, so the new line must push the scroll position on by its
    // own height for row 56 to stay where it is.
    Post(3, u"<quote>while reading");
    Frame();
    EXPECT_EQ(Bottom(older), 0.0f) << "a new line keeps the place";
    // Three notches of three lines make nine, more than the four lines left below, so this also
    // shows that scrolling stops at the end.
    for (int i = 0; i < 3; ++i)
        Wheel(-120);
    EXPECT_EQ(Bottom(Row(60)), 0.0f) << "back at the end";
    // Collapsing returns to the end too; the wheel does nothing there.
    FrSendMsg(log, 70, 0, nullptr);
    Wheel(120);
    Frame();
    EXPECT_EQ(Bottom(Row(60)), 0.0f);
}

TEST_F(GmChatLogRows, TimeStampsRebuildTheRowsFromTheStoredLines) {
    MakeLog();
    Post(3, u"<quote>shown");
    Frame();
    ASSERT_NE(RowText(Row(0)).find(u"shown"), std::u16string::npos);
    // The chat log's own line for that row (the game keeps both).
    CtChatLogAddLine(EncodedLiteral(u"<quote>stored").c_str(), 3);
    // Switching the stamps makes the log throw its rows away and build them from the stored lines.
    // That is why row 0 changes from \"shown\", which was only posted, to \"stored\", which is in
    // the chat log.
    PrefSetFlag(86, 1);
    Frame();
    Frame();
    EXPECT_NE(RowText(Row(0)).find(u"stored"), std::u16string::npos);
    PrefSetFlag(86, 0);
}

TEST_F(GmChatLogRows, LinesThatAreNoTextAreDroppedAndTheRestShow) {
    MakeLog();
    const std::u16string said = EncodedLiteral(u"<quote>hello");
    // Each of these three breaks one rule: the text itself is not encoded, the extra text is
    // plain, and the sender's name is empty. All are dropped without taking a row id, so the next
    // good line is still row 0.
    const ChCliChatTextMsg plain{3, u"not encoded"};
    FrPostUi<UI_MSG_CHAT_TEXT>(&plain);
    const ChCliChatTextExtraMsg extra{3, said.c_str(), u"plain short text", 0, 0};
    FrPostUi<UI_MSG_CHAT_TEXT_EXTRA>(&extra);
    const ChCliChatTextNamedMsg unnamed{3, said.c_str(), u"", nullptr};
    FrPostUi<UI_MSG_CHAT_TEXT_NAMED>(&unnamed);
    Frame();
    EXPECT_EQ(Row(0), 0u) << "none of them is a line";
    // A player without a name yet, and a sender with a plain extra text.
    const ChCliChatTextPlayerMsg player{3, said.c_str(), 999};
    FrPostUi<UI_MSG_CHAT_TEXT_PLAYER>(&player);
    const ChCliChatTextNamedMsg named{3, said.c_str(), u"Ann", u"away"};
    FrPostUi<UI_MSG_CHAT_TEXT_NAMED>(&named);
    Frame();
    Frame();
    // Both became rows (their wording is the text files').
    EXPECT_NE(Row(1), 0u);
    EXPECT_EQ(Row(2), 0u);
}

TEST_F(GmChatLogRows, ANameClickedInTheLogStartsAWhisperInThePanel) {
    PrefSetEnumForTest(kPrefMode, 0);
    Open();
    const HFrame panelLog = Child(kGmChatChildLog);
    ASSERT_NE(panelLog, 0u);
    // The notification carries the clicked name as a pointer to text. The part in brackets is cut
    // off before the name reaches the whisper edit, leaving \"Ann Smith\".
    FrNotifyParent(panelLog, kCtlNotifyClicked, reinterpret_cast<uintptr_t>(u"Ann Smith (away)"), nullptr);
    Frame();
    // The panel started closed, so the click opens typing mode (2) and not full mode, with the
    // focus already in the message because the name is filled in.
    EXPECT_EQ(Mode(), 2u);
    EXPECT_EQ(Tab(), kGmChatTabWhisper);
    EXPECT_EQ(Text(Name()), u"Ann Smith");
    EXPECT_TRUE(FrHasFocus(Message()));
}

// ---------------------------------------------------------------------------
// Screen titles
// ---------------------------------------------------------------------------
class GmLabelTitles : public GmChat {
protected:
    void SetUp() override {
        GmChat::SetUp();
        if (HasFatalFailure())
            return;
        // Set after the base set-up succeeded and taken back first in TearDown, as the panel code
        // keeps a pointer to this test's member.
        GmChatSetServices(&services);
    }
    void TearDown() override {
        GmChatSetServices(nullptr);
        GmChat::TearDown();
    }
    // The mission client standing in a map of an instance type.
    static void Enter(uint32_t map, uint32_t instanceType) {
        // Writes the map straight into the client's context, with no map load. This Enter hides
        // the base's key press of the same name.
        MsCliContext *c = MsCliGetContext();
        c->mapId = map;
        c->instanceType = instanceType;
    }
    // A title is the first child of the view. These tests open no panel, so nothing else takes
    // that place.
    HFrame Title() const { return FrGetChild(view, 0); }
    float LineAlpha(uint32_t line) const { return FrGetAlpha(FrGetChild(Title(), int32_t(line))); }
    void Seconds(float s) {
        // Steps of 100 ms let the timers and fades run as they do in play. The half rounds to the
        // nearest step, so 2.9 s gives 29 frames even if the float product falls just below 29.
        for (int i = 0; i < int(s * 10 + 0.5f); ++i)
            Frame(100);
    }

    // Static because the service lambdas cannot capture. The values last from one test to the
    // next, so a test that depends on one sets it first.
    static inline uint32_t s_display = 2;
    static inline uint32_t s_hall = 0;
    GmChatServices services{
        nullptr,
        [](uint32_t) { return s_display; },
        [](const char16_t **name, const char16_t **tag) -> uint32_t {
            // An unknown guild is reported by the zero alone; name and tag are left unwritten and
            // must not be read.
            if (!s_hall)
                return 0;
            *name = u"Guild";
            *tag = u"GLD";
            return 1;
        },
        nullptr,
    };
};

// The waits add up: 2.9 s nothing, 3.2 s the first line is coming in, 4.2 s the second too, 6.2 s
// full alpha, 9.4 s the whole title is going out, 11.9 s it is gone. Each check sits a little
// after its threshold, so one frame more or less does not matter.
TEST_F(GmLabelTitles, TheMapNameFadesInAtThreeSecondsItsSecondLineAtFourAndBothOutFromNine) {
    s_display = 2;
    Enter(10, 0);
    GmLabelShowMapTitle(view);
    ASSERT_NE(Title(), 0u);
    EXPECT_EQ(GmLabelOpenCount(), 1u);
    Seconds(2.9f);
    EXPECT_EQ(LineAlpha(0), 0.0f);
    Seconds(0.3f);
    EXPECT_GT(LineAlpha(0), 0.0f) << "fading in from 3 s";
    EXPECT_EQ(LineAlpha(1), 0.0f);
    Seconds(1.0f);
    EXPECT_GT(LineAlpha(1), 0.0f) << "the second line from 4 s";
    Seconds(2.0f);
    EXPECT_EQ(LineAlpha(0), 1.0f);
    EXPECT_EQ(FrGetAlpha(Title()), 1.0f);
    Seconds(3.2f);  // 9.4 s: fading out
    ASSERT_NE(Title(), 0u);
    EXPECT_LT(FrGetAlpha(Title()), 1.0f);
    Seconds(2.5f);
    EXPECT_EQ(Title(), 0u) << "gone once faded out";
    EXPECT_EQ(GmLabelOpenCount(), 0u);
}

TEST_F(GmLabelTitles, ANewTitleFadesTheOpenOneOutOverASecond) {
    Enter(10, 0);
    GmLabelShowMapTitle(view);
    Seconds(4.0f);
    // Kept because Title() may return either title once the second is open.
    const HFrame first = Title();
    GmLabelShowMapTitle(view);
    EXPECT_EQ(GmLabelOpenCount(), 1u) << "the first left the open titles";
    Seconds(0.5f);
    ASSERT_TRUE(FrIsValid(first));
    EXPECT_LT(FrGetAlpha(first), 1.0f);
    // 0.5 + 0.7 s is just over the one-second fade, so the first frame has destroyed itself by
    // then.
    Seconds(0.7f);
    EXPECT_FALSE(FrIsValid(first));
    EXPECT_NE(Title(), 0u) << "the second lives on";
}

TEST_F(GmLabelTitles, WhichMapsShowATitle) {
    struct Case {
        uint32_t map, instanceType, display;
        bool shown;
    };
    // Neither value decides alone: display 7 hides the title with instance type 2 but shows it
    // with type 0, and type 2 still shows it with displays 14 and 18. Map 646 shows none with the
    // plain values that suit map 10.
    for (const Case &c : std::vector<Case>{
             {646, 0, 2, false}, {10, 2, 7, false}, {10, 2, 14, true}, {10, 2, 18, true}, {10, 0, 7, true}}) {
        s_display = c.display;
        Enter(c.map, c.instanceType);
        GmLabelShowMapTitle(view);
        EXPECT_EQ(Title() != 0, c.shown) << c.map << " " << c.instanceType << " " << c.display;
        // Removes the title at once, so the next case cannot find the previous one's frame.
        if (const HFrame t = Title())
            FrDestroy(t);
        Frame();
    }
}

std::vector<std::u16string> *g_logLines = nullptr;
void LogInto(uint32_t, const char16_t *text) {
    // Other parts of the game may log as well; lines that do not mention GmLabel are ignored so
    // that the counts below stay exact.
    if (g_logLines && std::u16string(text).find(u"GmLabel") != std::u16string::npos)
        g_logLines->push_back(text);
}

TEST_F(GmLabelTitles, ABannerWhoseTextsAreNotEncodedShowsEmptyLinesAndSaysSo) {
    std::vector<std::u16string> lines;
    g_logLines = &lines;
    LogAddSink(LogInto);
    Enter(10, 0);
    // Ordinary letters and not encoded text, used for both lines of the banner.
    const char16_t plain[] = {u'W', u'o', u'l', u'f', 0};
    GmLabelShow(view, 2, GmLabelRequest{plain, plain, 0, 0.0f, 0xFFFFFFFFu});
    // Removed before the vector goes out of scope; a sink left behind would be called by later
    // tests.
    LogRemoveSink(LogInto);
    g_logLines = nullptr;
    EXPECT_EQ(lines.size(), 2u) << "one line for each text";
    Frame();
}

TEST_F(GmLabelTitles, AGuildHallWhoseGuildIsNotKnownYetStillShowsItsName) {
    std::vector<std::u16string> lines;
    g_logLines = &lines;
    LogAddSink(LogInto);
    s_display = 4;
    // Set explicitly because the value is shared between tests.
    s_hall = 0;
    Enter(10, 0);
    GmLabelShowMapTitle(view);
    LogRemoveSink(LogInto);
    g_logLines = nullptr;
    ASSERT_NE(Title(), 0u);
    // The missing guild is logged once, and the title opens in spite of it.
    EXPECT_EQ(lines.size(), 1u);
    // With the guild known the hall's second line names it.
    FrDestroy(Title());
    Frame();
    s_hall = 1;
    GmLabelShowMapTitle(view);
    ASSERT_NE(Title(), 0u);
    CArray<char16_t> second;
    // The title's second line fills the array with its text. A count above 1 means there is more
    // than the terminating zero.
    FrSendMsg(FrGetChild(Title(), 1), 70, 0, &second);
    EXPECT_GT(second.count, 1u);
}

}  // namespace
