// The root frame on the headless screen with real input through the
// window's messages: the network monitor and hide-interface keys, the exit
// dialog by screen state, the web-address confirmation with a recording
// shell, the interface scale of small screens, and the play-time notice on
// an injected minute clock.
#include <algorithm>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTextRead.h"
#include "Ui/UiApi.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiInt.h"

namespace ui_root_test {

std::vector<std::string> g_log;
uint32_t g_minutes = 0;
uint32_t g_shellOpens = 1;

bool Logged(const std::string &line) {
    return std::find(g_log.begin(), g_log.end(), line) != g_log.end();
}

const UiRootServices kServices = {
    .chatLogOpen = [] { g_log.push_back("log open"); },
    .chatLogClose = [] { g_log.push_back("log close"); },
    .chatLogWrite = [](uint32_t channel,
                       const char16_t *text) { g_log.push_back("line " + std::to_string(channel) + " " + UiTextRead(text)); },
    .chatPost = [](uint32_t channel,
                   const char16_t *text) { g_log.push_back("chat " + std::to_string(channel) + " " + UiTextRead(text)); },
    .showPerfGraphs = [](uint32_t show) { g_log.push_back("graphs " + std::to_string(show)); },
    .shellOpen = [](const char *url) {
        g_log.push_back(std::string("shell ") + url);
        return g_shellOpens;
    },
    .minutes = [] { return g_minutes; },
};

uintptr_t UrlListener(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_URL_OPENED)
        g_log.push_back(std::string("opened ") + UiArg<UI_MSG_URL_OPENED>(value));
    if (msg->id == UI_MSG_URL_DECLINED)
        g_log.push_back(std::string("declined ") + UiArg<UI_MSG_URL_DECLINED>(value));
    return FrDefProc(msg, value, out);
}

// Windows virtual keys and scan codes of the keys the tests press.
struct Key {
    uint32_t vk, scan;
};
constexpr Key kShiftKey{0x10, 0x2A}, kCtrlKey{0x11, 0x1D}, kF10Key{0x79, 0x44}, kHKey{0x48, 0x23};

class UiRoot : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        g_log.clear();
        g_minutes = 0;
        g_shellOpens = 1;
        UiRootSetServices(&kServices);
        UiSetDefaultKeys();
        // The shell's own tests: the pre-game's row stays an empty frame
        // (the scene needs the client modules this test does not start).
        UiGameSetScreenProcForTest(kUiGamePregame, FrDefProc);
        root = FrCreate(0, 0, 0, UiRootProc, 0, u"Root");
        ASSERT_TRUE(root);
        // The program's form gives the root the whole screen.
        const FrPoint at{0, 0};
        const FrSize whole{1000, 700};
        FrSetRect(root, &at, &whole);
        listener = FrCreate(0, 0, 9, UrlListener, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_URL_OPENED);
        FrRegisterMsg(listener, UI_MSG_URL_DECLINED);
        Frame();
    }
    void TearDown() override {
        FrDestroy(listener);
        FrDestroy(root);
        Frame();
        UiGameSetScreenProcForTest(kUiGamePregame, nullptr);
        UiRootSetServices(nullptr);
        UiSkinTextFixture::TearDown();
    }
    void KeyDown(Key k) {
        PlatPostToTopLevel(kWmKeyDown, k.vk, PlatLParam(1 | k.scan << 16));
        Frame();
    }
    void KeyUp(Key k) {
        PlatPostToTopLevel(kWmKeyUp, k.vk, PlatLParam(1 | k.scan << 16 | 3u << 30));
        Frame();
    }
    void Chord(std::initializer_list<Key> held, Key key) {
        for (Key k : held)
            KeyDown(k);
        KeyDown(key);
        KeyUp(key);
        for (Key k : held)
            KeyUp(k);
    }
    void Click(HFrame frame) {
        FrPoint pos{}, at{};
        FrSize size{};
        FrGetRects(frame, &pos, &size, nullptr, nullptr);
        FrMapPoint(&at, FrGetParent(frame), &pos, 0);
        MoveTo(at.x + size.w / 2, at.y + size.h / 2);
        Press(at.x + size.w / 2, at.y + size.h / 2);
        Release(at.x + size.w / 2, at.y + size.h / 2);
    }

    HFrame root = 0, listener = 0;
};

TEST_F(UiRoot, BuildsTheShell) {
    EXPECT_TRUE(FrGetChild(root, 2)) << "the Game frame";
    EXPECT_TRUE(FrGetChild(FrGetChild(root, 2), kUiGamePregame)) << "which opens the pre-game";
    for (int32_t id : {3, 4, 5})
        EXPECT_TRUE(FrGetChild(root, id)) << "window button " << id;
}

// The program shows the start-up screen first and makes the root after it:
// the root's empty screens must leave the start-up screen its clicks.
TEST_F(UiRoot, TheStartUpScreenKeepsItsClicksBesideTheShell) {
    FrDestroy(root);
    const HFrame screen = UiStartScreenBegin();
    ASSERT_TRUE(screen);
    root = FrCreate(0, 0, 0, UiRootProc, 0, u"Root");
    const FrPoint at{0, 0};
    const FrSize whole{1000, 700};
    FrSetRect(root, &at, &whole);
    for (int i = 0; i < 24; ++i)
        Frame();
    const HFrame password = FrGetChild(UiStartScreenPage(screen, kUiStartPageAccount), kUiStartIdPassword);
    ASSERT_TRUE(password);
    EXPECT_NE(FrGetFocus(), password);
    Click(password);
    EXPECT_EQ(FrGetFocus(), password);
    UiStartScreenEnd(screen);
}

TEST_F(UiRoot, NetworkMonitorKeyMakesItsGraphsOnce) {
    Chord({kShiftKey}, kF10Key);
    EXPECT_TRUE(UiRootMonitorShown(root));
    EXPECT_EQ(UiRootGraphsMade(root), 1u) << "traffic only: no ping flag, no server account";
    Chord({kShiftKey}, kF10Key);
    EXPECT_FALSE(UiRootMonitorShown(root));
    Chord({kShiftKey}, kF10Key);
    EXPECT_TRUE(UiRootMonitorShown(root));
    EXPECT_EQ(UiRootGraphsMade(root), 1u) << "shown again without remaking";
    EXPECT_EQ(g_log, (std::vector<std::string>{"graphs 1", "graphs 0", "graphs 1"}));
    // Without Shift the key is not the monitor's.
    KeyDown(kF10Key);
    KeyUp(kF10Key);
    EXPECT_TRUE(UiRootMonitorShown(root));
}

TEST_F(UiRoot, HideInterfaceKeyToggles) {
    ASSERT_TRUE(FrIsInterfaceShown());
    Chord({kCtrlKey, kShiftKey}, kHKey);
    EXPECT_TRUE(UiRootInterfaceHidden(root));
    EXPECT_FALSE(FrIsInterfaceShown());
    Chord({kCtrlKey, kShiftKey}, kHKey);
    EXPECT_FALSE(UiRootInterfaceHidden(root));
    EXPECT_TRUE(FrIsInterfaceShown());
}

TEST_F(UiRoot, ExitDialogByScreenState) {
    // The pre-game's state (none of the machine's screens answers): the
    // dialog opens, with one "No".
    FrPostUi<UI_MSG_EXIT_DIALOG_OPEN>();
    Frame();
    const HFrame exit = FrGetChild(root, 1);
    ASSERT_TRUE(exit);
    // A load screen takes it away, and while it shows the key does nothing.
    const MsCliLoadScreenMsg load{5, 0, 1};
    FrPostUi<UI_MSG_LOAD_SCREEN_SHOW>(&load);
    Frame();
    EXPECT_FALSE(FrIsValid(exit));
    ASSERT_EQ(UiGetScreenState(), kUiScreenLoad);
    FrPostUi<UI_MSG_EXIT_DIALOG_OPEN>();
    Frame();
    EXPECT_FALSE(FrGetChild(root, 1));
}

TEST_F(UiRoot, WebAddresses) {
    // Both warnings set (the defaults): a wiki address asks first.
    FrPostUi<UI_MSG_OPEN_URL>("https://wiki.example.org/a");
    Frame();
    const HFrame box = FrGetChild(root, 8);
    ASSERT_TRUE(box);
    EXPECT_TRUE(g_log.empty());
    // Ticking "do not ask again" and OK clears only the wiki warning.
    Click(FrGetChild(box, 3));
    Click(FrGetChild(box, 5));
    Frame();
    EXPECT_TRUE(Logged("shell https://wiki.example.org/a"));
    EXPECT_TRUE(Logged("opened https://wiki.example.org/a"));
    EXPECT_EQ(PrefGetFlag(68), 0u);
    EXPECT_EQ(PrefGetFlag(67), 1u);
    // Another address still asks; cancelling declines it.
    g_log.clear();
    FrPostUi<UI_MSG_OPEN_URL>("https://example.org/b");
    Frame();
    ASSERT_TRUE(FrGetChild(root, 8));
    Click(FrGetChild(FrGetChild(root, 8), 2));
    Frame();
    EXPECT_EQ(g_log, std::vector<std::string>{"declined https://example.org/b"});
    // Both warnings clear: opened at once; one the desktop refuses is
    // declined, not reported as opened; an empty one is dropped.
    PrefSetFlag(67, 0);
    g_log.clear();
    FrPostUi<UI_MSG_OPEN_URL>("https://example.org/c");
    EXPECT_EQ(g_log, (std::vector<std::string>{"shell https://example.org/c", "opened https://example.org/c"}));
    g_shellOpens = 0;
    g_log.clear();
    FrPostUi<UI_MSG_OPEN_URL>("mailto:x");
    EXPECT_EQ(g_log, (std::vector<std::string>{"shell mailto:x", "declined mailto:x"}));
    g_log.clear();
    FrPostUi<UI_MSG_OPEN_URL>("");
    EXPECT_TRUE(g_log.empty());
}

TEST_F(UiRoot, ChatLogLinesWhileTheLogIsOpen) {
    const ChCliChatTextMsg before{3, TextEncodeId(500)};
    FrPostUi<UI_MSG_CHAT_TEXT>(&before);
    const uint32_t on[2] = {0, 1};
    FrPostUi<UI_MSG_CHAT_LOG_STATE>(on);
    const ChCliChatTextMsg line{4, TextEncodeId(501)};
    FrPostUi<UI_MSG_CHAT_TEXT>(&line);
    // A line whose text is no text (a damaged server message) is not written.
    const ChCliChatTextMsg damaged{4, u"raw"};
    FrPostUi<UI_MSG_CHAT_TEXT>(&damaged);
    const ChCliChatTextExtraMsg extra{5, TextEncodeId(502), TextEncodeId(503), 0, 0};
    FrPostUi<UI_MSG_CHAT_TEXT_EXTRA>(&extra);
    const uint32_t off[2] = {0, 0};
    FrPostUi<UI_MSG_CHAT_LOG_STATE>(off);
    FrPostUi<UI_MSG_CHAT_TEXT>(&line);
    EXPECT_EQ(g_log, (std::vector<std::string>{"log close", "log open", "line 4 501", "line 5 1643([503],[502])",
                                               "log close"}));
}

TEST_F(UiRoot, SmallScreensUseTheSmallestScale) {
    struct Case {
        uint32_t width, height;
        int32_t wanted, scale;
    };
    for (const Case &c : {Case{800, 600, 2, -1}, Case{1024, 600, 1, -1}, Case{800, 768, 0, -1},
                          Case{801, 601, 2, 2}, Case{1920, 1080, 1, 1}})
        EXPECT_EQ(UiScaleFor(c.width, c.height, c.wanted), c.scale) << c.width << "x" << c.height;
}

TEST_F(UiRoot, PlayTimeNoticeOnceAnHourAndLongerPastTwoHours) {
    UiContextCreate();
    UiContext *context = UiContextGet();
    context->playStartMinute = 0;
    context->noticeMinute = 0;
    const uint32_t on[2] = {1, 0};
    FrPostUi<UI_MSG_CHAT_LOG_STATE>(on);
    struct Step {
        uint32_t minute;
        uint32_t notice;
    };
    // The notice's text of minute m.
    auto notice = [](uint32_t text, uint32_t minutes) {
        return "chat 2 " + UiTextRead(TextEncodeIdParams(text, {{10, ConstTimeFormatDuration(minutes * 60)}}));
    };
    const Step steps[] = {{30, 0}, {61, 31476}, {100, 0}, {120, 0}, {125, 31477}, {180, 0}, {185, 31477}};
    for (const Step &s : steps) {
        g_minutes = s.minute;
        g_log.clear();
        Frame(300000);  // the notice's timer comes due
        Frame(0);
        if (s.notice)
            EXPECT_EQ(g_log, std::vector<std::string>{notice(s.notice, s.minute)}) << s.minute;
        else
            EXPECT_TRUE(g_log.empty()) << s.minute << ": " << (g_log.empty() ? "" : g_log[0]);
    }
    // With the chat log closed no notice comes.
    const uint32_t off[2] = {0, 0};
    FrPostUi<UI_MSG_CHAT_LOG_STATE>(off);
    g_minutes = 400;
    g_log.clear();
    Frame(300000);
    Frame(0);
    EXPECT_TRUE(g_log.empty());
    UiContextDestroy();
}

// In the login region 1 with its preference set, the notice's timer shows
// the rating overlay, which draws its art over its whole rectangle, on the
// picture too: the overlay never holds the focus, so its art stays off the
// caret layer.
TEST_F(UiRoot, RatingOverlayDrawsItsArt) {
    // Static: a failed check leaves the root holding it until tear-down.
    static UiRootServices rated;
    rated = kServices;
    rated.loginRegion = [] { return int32_t(1); };
    UiRootSetServices(&rated);
    PrefSetFlag(18, 1);
    FrPostUi<UI_MSG_RATING_NOTICE_START>();
    Frame(0);
    HFrame overlay = 0;
    for (int i = 0; i < 10 && !overlay; ++i) {
        Frame(200);
        overlay = FrGetChild(root, 6);
    }
    ASSERT_TRUE(overlay) << "the notice's first timer comes after a second";
    const FrPoint at{100, 100};
    const FrSize size{400, 200};
    FrSetRect(overlay, &at, &size);
    Frame();
    const std::vector<UiSkinModel> models = Models(overlay, 6);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].texture, 399999u);
    EXPECT_EQ(std::vector<float>(models[0].rect, models[0].rect + 4), (std::vector<float>{0, 0, 400, 200}));
    EXPECT_TRUE(Models(overlay, 7).empty());
    EXPECT_TRUE(FramesUntil([&] { return ColorNear(At(300, 200), 0xFF182838u); }))
        << std::hex << At(300, 200) << ": the faded-in overlay shows its art";
    // Another login region shows nothing.
    FrDestroy(overlay);
    UiRootSetServices(&kServices);
    FrPostUi<UI_MSG_RATING_NOTICE_START>();
    for (int i = 0; i < 10; ++i)
        Frame(200);
    EXPECT_FALSE(FrGetChild(root, 6));
}

}  // namespace ui_root_test
