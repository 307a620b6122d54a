// The developer keys and diagnostics on a plain frame standing for the
// view, keys through the frame system's key table: nothing without the
// developer flag; the presets stepped through and off; the quick toggle
// leaving its preference as it was; another modifier word passed on; the
// animation monitor kept out of a child 0 in use; the examine command
// carrying the whole agent id; the skill-event monitor's chat lines; the
// prop pick's line without a map.
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"
#include "Game/View/GmViewInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_view_dev_test {

// Everything a test provokes ends up in one Heard, reached through g_heard because the frame
// procedures and the chat hook are plain functions that can capture nothing. Keys take one of two
// ways: Press and Release go through the frame system's key table, so only registered keys arrive
// at ViewProc, while a direct GmViewOnDevKey call skips the table and tests the handler alone.
// ViewProc also collects the channels of chat lines, MonitorProc the reports to the animation
// monitor. Tests set the developer flag before registering keys and run Frame() before reading
// chat channels.
struct Heard {
    std::vector<std::pair<std::u16string, uint32_t>> commands;
    std::vector<uint32_t> chatChannels;
    std::vector<uintptr_t> monitorReports;
    uint32_t keysTaken = 0;
};
// Set from SetUp until late in TearDown. The procedures test it before recording; the chatCommand
// hook does not, so that hook must not run outside this span.
Heard *g_heard = nullptr;

uintptr_t ViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase) {
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value))
            q->baseProc = CtlDefGroupProc;
    } else if (msg->id == kFrMsgKeyDown) {
        const FrKeyMsg *k = UiArg<kFrMsgKeyDown>(value);
        // The handler stands before g_heard in the condition, so a key acts even when nobody
        // records. Only a nonzero answer counts as taken.
        if (k && GmViewOnDevKey(msg->frame, k->key, k->modifiers) && g_heard)
            ++g_heard->keysTaken;
    } else if (msg->id == kFrMsgKeyUp) {
        // The release carries no modifiers to the handler, which lets a held key end properly when
        // the modifiers went up first.
        if (const FrKeyMsg *k = UiArg<kFrMsgKeyUp>(value))
            GmViewOnDevKeyUp(msg->frame, k->key);
    } else if (msg->id == UI_MSG_CHAT_TEXT && g_heard) {
        if (const ChCliChatTextMsg *m = UiArg<UI_MSG_CHAT_TEXT>(value))
            g_heard->chatChannels.push_back(m->channel);
    }
    return FrDefProc(msg, value, out);
}

uintptr_t MonitorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The report is kept as the bare word, here the record's address, and is never dereferenced.
    if (msg->id == UI_MSG_AGENT_ANIMATION && g_heard)
        g_heard->monitorReports.push_back(value);
    return FrDefProc(msg, value, out);
}

class GmViewDev : public UiSkinFixture {
protected:
    void SetUp() override {
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is tested here.
        // The context and view then stay null, which TearDown allows for.
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_heard = &heard;
        // Static, so the address given to GmViewSetDevHooks outlives SetUp. Only the monitor's
        // procedure and the chat command are supplied; the other hooks stay null.
        static constexpr GmViewDevHooks kHooks = {
            .mapToggleDebugA = nullptr,
            .mapToggleDebugB = nullptr,
            .mapDebugOperation = nullptr,
            .mapDevOperation = nullptr,
            .mapSetDebugColour = nullptr,
            .mapPointCount = nullptr,
            .modelToggleDebug = nullptr,
            .dynamicGeometry = nullptr,
            .agentTrackDump = nullptr,
            .walkToMapPoint = nullptr,
            .walkToHover = nullptr,
            .soundDialogProc = nullptr,
            .textProc = nullptr,
            .animMonitorProc = MonitorProc,
            .chatCommand = [](const char16_t *line, uint32_t agent) { g_heard->commands.push_back({line, agent}); },
        };
        GmViewSetDevHooks(&kHooks);
        GmViewS().flags = 0;
        view = FrCreate(0, 0, 6, ViewProc, 0, nullptr);
        // Without this registration the posted chat lines would not reach ViewProc and
        // chatChannels would stay empty.
        FrRegisterMsg(view, UI_MSG_CHAT_TEXT);
        Place(view, {0, 0}, {1000, 700});
    }
    void TearDown() override {
        if (view)
            FrDestroy(view);
        // One more frame runs after the destruction while the hooks and g_heard are still in
        // place, so a procedure called in that step still finds its recorder.
        Frame();
        GmViewSetDevHooks(nullptr);
        GmViewS().flags = 0;
        g_heard = nullptr;
        if (context) {
            // The current context is cleared first, so that it never names a destroyed one.
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    void Developer(bool on) {
        uint32_t &state = MsCliGetContext()->missionState;
        // Changes the one flag in the mission client's own state word and leaves its other bits
        // alone.
        state = on ? state | kMsCliStateFlagC : state & ~kMsCliStateFlagC;
    }
    // The default 6 is the one modifier word the developer keys accept; a test passes another word
    // to show a difference.
    void Press(uint32_t key, uint32_t modifiers = 6) {
        FrKeyOnDown(key, 0, modifiers);
        Frame();
    }
    void Release(uint32_t key, uint32_t modifiers = 6) {
        FrKeyOnUp(key, 0, modifiers);
        Frame();
    }

    Heard heard;
    CPropContext *context = nullptr;
    HFrame view = 0;
};

TEST_F(GmViewDev, WithoutTheDeveloperFlagNothingIsRegisteredNorDone) {
    GmViewRegisterDevKeys(view);
    for (uint32_t key : {38u, 41u, 68u, 76u})
        Press(key), Release(key);
    EXPECT_EQ(heard.keysTaken, 0u);
    // The direct call bypasses the key table, so this 0 is the handler's own refusal and not
    // merely the lack of a registration.
    EXPECT_EQ(GmViewOnDevKey(view, 41, 6), 0u) << "not even offered directly";
    GmViewToggleExamine(view);
    GmViewExamineSelected(view);
    EXPECT_EQ(GmViewS().flags & kGmViewExamine, 0u);
    EXPECT_TRUE(heard.commands.empty());
    EXPECT_TRUE(heard.chatChannels.empty());
}

TEST_F(GmViewDev, KeysActOnlyWithModifierWordSixAndSendTheirCommands) {
    Developer(true);
    struct Case {
        uint32_t key, modifiers, taken;
    };
    // The modifier word is compared whole: 2 and 4 are each a part of 6 and 7 contains it, yet all
    // three are refused. Keys 82 and 128 are refused even with 6.
    for (const Case &c : {Case{41, 6, 1}, Case{41, 2, 0}, Case{41, 4, 0}, Case{41, 7, 0}, Case{90, 6, 1},
                          Case{69, 6, 1}, Case{82, 6, 0}, Case{128, 6, 0}})
        EXPECT_EQ(GmViewOnDevKey(view, c.key, c.modifiers), c.taken) << c.key << " with " << c.modifiers;
    using Sent = std::vector<std::pair<std::u16string, uint32_t>>;
    // Three cases are taken but only two send a command, both with agent 0; the refused ones send
    // none.
    EXPECT_EQ(heard.commands, (Sent{{u"/.write", 0}, {u"/.hotkey 1 4", 0}}));
}

TEST_F(GmViewDev, KeyThirtyEightStepsThePresetsThenTurnsThemOff) {
    Developer(true);
    GmViewRegisterDevKeys(view);
    const int32_t start = GmViewDevGetState().preset;
    // The sequence below holds only when stepping starts from no preset, so any other start ends
    // the test.
    ASSERT_EQ(start, -1);
    std::vector<int32_t> seen;
    for (int i = 0; i < 10; ++i) {
        Press(38);
        Release(38);
        seen.push_back(GmViewDevGetState().preset);
    }
    // Ten presses from -1: the first nine give presets 0 to 8, the tenth goes back to -1.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, -1}));
}

TEST_F(GmViewDev, TheQuickToggleFlipsPreferenceFiftyOnlyWhileHeld) {
    Developer(true);
    GmViewRegisterDevKeys(view);
    // The preference may start either way; the test compares with this value and assumes neither.
    const uint32_t before = PrefGetFlag(50);
    LogCapture log;
    Press(68);
    EXPECT_NE(PrefGetFlag(50), before) << "held: flipped";
    EXPECT_NE(GmViewS().flags & kGmViewConciseQuick, 0u);
    Release(68, 0);  // released with the modifiers already up
    EXPECT_EQ(PrefGetFlag(50), before) << "released: as it was";
    EXPECT_EQ(GmViewS().flags & kGmViewConciseQuick, 0u);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("Engaging quick-toggle of concise skill descriptions."), std::string::npos);
    EXPECT_NE(lines.find("Disengaging quick-toggle of concise skill descriptions."), std::string::npos);
    Press(68);
    Release(68);
    EXPECT_EQ(PrefGetFlag(50), before) << "the key is registered again for the next press";
    // Two presses were taken; releases go through the other handler and are not counted.
    EXPECT_EQ(heard.keysTaken, 2u);
}

TEST_F(GmViewDev, TheAnimationMonitorOpensOnlyWhereChildZeroIsFree) {
    Developer(true);
    // Occupies child id 0, the place the monitor would take.
    const HFrame banner = FrCreate(view, 0, 0, CtlDefGroupProc, 0, nullptr);
    const uintptr_t record[4] = {7, 0, 0, 0};
    GmViewShowAnimMonitor(view, reinterpret_cast<uintptr_t>(record));
    EXPECT_EQ(FrGetChild(view, 0), banner);
    EXPECT_TRUE(heard.monitorReports.empty());
    FrDestroy(banner);
    // The same call now succeeds. The single report expected below also shows that the refused
    // call was not kept and delivered later.
    GmViewShowAnimMonitor(view, reinterpret_cast<uintptr_t>(record));
    ASSERT_TRUE(FrGetChild(view, 0));
    EXPECT_TRUE(FrHasProc(FrGetChild(view, 0), MonitorProc));
    EXPECT_EQ(heard.monitorReports, std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(record)});
}

TEST_F(GmViewDev, ExamineCarriesTheWholeAgentIdAndTheToggleSaysItsState) {
    Developer(true);
    GmViewToggleExamine(view);
    Frame();
    EXPECT_NE(GmViewS().flags & kGmViewExamine, 0u);
    GmViewToggleExamine(view);
    Frame();
    EXPECT_EQ(GmViewS().flags & kGmViewExamine, 0u);
    EXPECT_EQ(heard.chatChannels, (std::vector<uint32_t>{10, 10}));
    // Examine is off again at this point, so sending does not depend on the toggle. The ids cover
    // 24 bits full (16777215) and all 32 bits set, which must print as 4294967295 and not as -1.
    for (uint32_t agent : {16000000u, 0xFFFFFFu, 0xFFFFFFFFu, 5u})
        GmViewSendExamine(agent);
    using Sent = std::vector<std::pair<std::u16string, uint32_t>>;
    EXPECT_EQ(heard.commands, (Sent{{u"/.examine 16000000", 16000000},
                                    {u"/.examine 16777215", 0xFFFFFF},
                                    {u"/.examine 4294967295", 0xFFFFFFFFu},
                                    {u"/.examine 5", 5}}));
}

TEST_F(GmViewDev, TheSkillMonitorPostsEachEventOnChannelFiveWhileOn) {
    Developer(true);
    const uint32_t event[4] = {99, 1, 0, 0};
    EXPECT_EQ(GmViewOnDevKey(view, 76, 6), 1u);
    EXPECT_NE(GmViewS().flags & kGmViewSkillMonitor, 0u);
    for (UiMsg code : {UI_MSG_SKILL_ACTIVATION_CANCEL, UI_MSG_SKILL_ACTIVATION_STOP, UI_MSG_AGENT_STAT_48,
                       UI_MSG_SKILL_ACTIVATION_END, UI_MSG_SKILL_ACTIVATION_BEGIN})
        GmViewPostSkillEvent(code, reinterpret_cast<uintptr_t>(event));
    Frame();
    // Five entries of value 5, one for each code posted. Switching the monitor on adds no line of
    // its own, or the list would be longer.
    EXPECT_EQ(heard.chatChannels, (std::vector<uint32_t>(5, 5)));
    GmViewPostSkillEvent(UI_MSG_CHAT_TEXT, reinterpret_cast<uintptr_t>(event));
    Frame();
    EXPECT_EQ(heard.chatChannels.size(), 5u) << "another code posts nothing";
    EXPECT_EQ(GmViewOnDevKey(view, 76, 6), 1u);
    EXPECT_EQ(GmViewS().flags & kGmViewSkillMonitor, 0u);
}

TEST_F(GmViewDev, ThePropPickWithoutAMapSaysNoIntersection) {
    Developer(true);
    LogCapture log;
    // No map has been opened, so the pick can hit nothing; the log line is its only result checked
    // here.
    GmViewPickProp(0, 0);
    EXPECT_NE(log.Take().find("No prop intersection found"), std::string::npos);
}

}  // namespace gm_view_dev_test
