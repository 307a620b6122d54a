// The skill monitor and warm-up on the software device, headless, with the
// time injected frame by frame: a target's earlier skills shown when it is
// targeted, two activations without a completion, every entry gone 6 s after
// its activation time, the announce click, server agents and skills that do
// not fit, and the warm-up's threshold and measure.
#include <cstring>
#include <utility>
#include <vector>

#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmSkMonitorApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_skmon_test {

// The service callbacks read and write these. They sit at namespace scope because the callbacks
// are plain function pointers and can't capture the fixture; SetUp clears them, so nothing carries
// over between tests.
uint32_t g_target = 0, g_selected = 0, g_controlled = 0, g_keyHeld = 0;
std::vector<uint32_t> g_noted;
std::vector<std::pair<uint32_t, uint32_t>> g_announced;

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

class GmSkMonitor : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before anything is built on the skin.
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        for (uint32_t s = 1; s <= 4; ++s) {
            SkillDef d{};
            d.id = s;
            d.nameId = 100 + s;
            ConstSupplySkillForTest(s, d);
        }
        g_target = g_selected = g_controlled = g_keyHeld = 0;
        g_noted.clear();
        g_announced.clear();
        // Static because the callee is handed a pointer to it, which has to stay good after SetUp
        // returns. The callbacks are positional: their order must follow the fields of
        // GmSkMonitorServices.
        static constexpr GmSkMonitorServices kServices = {
            [] { return g_target; },
            [] { return g_selected; },
            [] { return g_controlled; },
            [](uint32_t skill) { g_noted.push_back(skill); },
            [] { return g_keyHeld; },
            [](uint32_t agent, uint32_t skill) { g_announced.emplace_back(agent, skill); },
        };
        GmSkMonitorSetServices(&kServices);
        parent = MakeParent();
    }
    // The frames go first, and a frame runs, while the services, skill rows and property context
    // are still in place. The null checks cover a SetUp that returned early.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        GmSkMonitorSetServices(nullptr);
        ConstClearTestRowsForTest();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    HFrame Monitor() {
        panel = FrCreate(parent, 0, 102, GmSkMonitorProc, 0, nullptr);
        return Place(panel, {0, 300}, {240, 200});
    }
    HFrame Warmup(FrSize size = {400, 30}) {
        panel = FrCreate(parent, 0, 104, GmSkWarmupProc, 0, nullptr);
        return Place(panel, {312, 100}, size);
    }
    // The same time goes into both float words. As with the other senders, a frame runs after the
    // post; those extra frames advance the clock a little too, so the times quoted in the tests
    // lie slightly above the sum of their Run calls.
    void Begin(uint32_t agent, uint32_t skill, float seconds) {
        const uint32_t words[4] = {agent, skill, Bits(seconds), Bits(seconds)};
        FrPostUi<UI_MSG_SKILL_ACTIVATION_BEGIN>(words);
        Frame();
    }
    void Instant(uint32_t agent, uint32_t skill) {
        const uint32_t words[2] = {agent, skill};
        FrPostUi<UI_MSG_AGENT_STAT_48>(words);
        Frame();
    }
    // Goes out as SKILL_ACTIVATION_STOP, the message the warm-up takes as a completion: the entry
    // fades while its bar runs on.
    void Complete(uint32_t agent, uint32_t skill) {
        const uint32_t words[2] = {agent, skill};
        FrPostUi<UI_MSG_SKILL_ACTIVATION_STOP>(words);
        Frame();
    }
    // Goes out as SKILL_ACTIVATION_END, which halts the bar where it stands. Mind the crossed
    // words when reading this next to Complete.
    void Stop(uint32_t agent, uint32_t skill) {
        const uint32_t words[2] = {agent, skill};
        FrPostUi<UI_MSG_SKILL_ACTIVATION_END>(words);
        Frame();
    }
    // The agent is the fifth word. g_target is left as it was, so a test that calls this checks
    // that the monitor follows the message.
    void Target(uint32_t agent) {
        const uint32_t words[6] = {0, 0, 0, 0, agent, 0};
        FrPostUi<UI_MSG_SELECTION_CHANGED>(words);
        Frame();
    }
    // Runs the injected time in quarters of a second (steps the frame
    // system passes on unsmoothed).
    void Run(float seconds) {
        // Rounds to the nearest quarter: 1.25 gives int(5.5), 5 steps. Pass multiples of 0.25, or
        // the time run differs from the time asked for.
        for (int i = 0, n = int(seconds * 4 + 0.5f); i < n; ++i)
            Frame(250);
    }
    HFrame Sub(uint32_t agent) const { return FrGetChild(panel, int32_t(agent + kGmSkAgentBase)); }
    // Returns the child ids in sibling order. On the warm-up's panel these are entries; on the
    // monitor's panel they are the sub-monitors, so an empty list there means no agent was taken
    // up.
    static std::vector<uint32_t> Entries(HFrame of) {
        std::vector<uint32_t> ids;
        for (HFrame c = FrGetRelative(of, kFrRelSiblingFirst, 0); c; c = FrGetRelative(of, kFrRelSiblingNext, c))
            ids.push_back(uint32_t(FrGetChildId(c)));
        return ids;
    }
    static uint32_t Skill(HFrame entry) {
        uint32_t s = 0;
        FrSendMsg(entry, kGmSkProgressGetSkill, 0, &s);
        return s;
    }
    // The entry's bar: value and maximum.
    static std::pair<uint32_t, uint32_t> Bar(HFrame entry) {
        uint32_t v = 0, m = 0;
        const HFrame bar = FrGetChild(entry, kGmSkProgressBarChild);
        FrSendMsg(bar, 70, 0, &v);
        FrSendMsg(bar, 71, 0, &m);
        return {v, m};
    }

    CPropContext *context = nullptr;
    HFrame parent = 0, panel = 0;
};

TEST_F(GmSkMonitor, ATargetsEarlierSkillsShowAtOnceWhenItIsTargeted) {
    g_target = 7;
    Monitor();
    Begin(5, 1, 2.0f);
    Instant(5, 2);
    ASSERT_TRUE(Sub(5));
    EXPECT_EQ(FrGetAlpha(Sub(5)), 0.0f) << "an agent other than the target is hidden";
    EXPECT_EQ(Entries(Sub(5)), (std::vector<uint32_t>{kGmSkTimedFirst, kGmSkInstantFirst}))
        << "each message made one entry";
    Begin(7, 3, 1.0f);
    EXPECT_FLOAT_EQ(FrGetAlpha(Sub(7)), 1.0f) << "the watched agent's sub-monitor shows";

    Target(5);
    // A single 250 ms step is enough for both fades, 5 in and 7 out.
    Run(0.25f);
    EXPECT_FLOAT_EQ(FrGetAlpha(Sub(5)), 1.0f) << "only faded in: its entries were there already";
    EXPECT_FLOAT_EQ(FrGetAlpha(Sub(7)), 0.0f);
    EXPECT_EQ(Skill(FrGetChild(Sub(5), kGmSkTimedFirst)), 1u);
    const auto [value, maximum] = Bar(FrGetChild(Sub(5), kGmSkInstantFirst));
    EXPECT_EQ(value, maximum) << "an instant use is full at once";

    const uint32_t removed = 5;
    FrPostUi<UI_MSG_CHAR_AVATAR_REMOVED>(removed);
    Frame();
    EXPECT_FALSE(Sub(5)) << "the avatar's removal ends its sub-monitor";
    EXPECT_TRUE(Sub(7));
}

TEST_F(GmSkMonitor, TwoActivationsWithoutACompletionAndEveryEntryGoneSixSecondsAfterItsTime) {
    // The agent is selected as well as targeted, because the uses noted at the end are those of
    // the selected agent.
    g_target = g_selected = 5;
    Monitor();
    Begin(5, 1, 2.0f);
    Run(1.0f);
    Begin(5, 2, 3.0f);
    const HFrame sub = Sub(5);
    ASSERT_TRUE(sub);
    const HFrame first = FrGetChild(sub, kGmSkTimedFirst), second = FrGetChild(sub, kGmSkTimedFirst + 1);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second) << "the second activation takes the next timed id";
    const uint32_t before = Bar(first).first;
    Run(0.5f);
    EXPECT_GT(Bar(first).first, before) << "the passed-over entry keeps filling";
    Stop(5, 2);
    const uint32_t stopped = Bar(second).first;
    EXPECT_LT(stopped, Bar(second).second);
    Run(0.5f);
    EXPECT_EQ(Bar(second).first, stopped) << "a stopped bar halts";
    EXPECT_EQ(Bar(first).first, Bar(first).second) << "the first filled by itself, never told";

    // First entry: activation 2 s at t 0, gone by 2 + 5 + 1 = 8 s; the
    // second: 3 s at t 1, gone by 10 s. About 2.1 s have run.
    Run(4.5f);
    EXPECT_TRUE(FrGetChild(sub, kGmSkTimedFirst)) << "6.6 s: the first is still there";
    Run(1.75f);
    EXPECT_FALSE(FrGetChild(sub, kGmSkTimedFirst)) << "8.3 s: the first ended by its own timer";
    // Stopped about 1.5 s in, the second entry would be gone by now if its 6 s ran from the stop.
    // They run from the end of its 3 s activation, stopped or not.
    EXPECT_TRUE(FrGetChild(sub, kGmSkTimedFirst + 1));
    Run(2.0f);
    EXPECT_TRUE(Entries(sub).empty()) << "10.3 s: every entry is gone";
    // Three messages, three notes: the start of skill 1, the start of skill 2 and the stop of
    // skill 2. Skill 1 filling up by itself adds none.
    EXPECT_EQ(g_noted, (std::vector<uint32_t>{1, 2, 2})) << "the selected agent's uses reach the help guide";

    // The start of skill 2 passed over the first id and its stop passed over the second, so this
    // start takes the third without a further step, although the earlier entries are gone.
    Begin(5, 3, 1.0f);
    EXPECT_TRUE(FrGetChild(sub, kGmSkTimedFirst + 2)) << "a stopped entry advanced the timed id";
}

TEST_F(GmSkMonitor, AClickWithTheAnnounceKeyAnnouncesTheSkill) {
    g_target = 9;
    Monitor();
    Begin(9, 4, 2.0f);
    Run(0.25f);
    // 20 units in from the corner where Monitor places the panel, which has to land on the entry.
    // All clicks use this point, so only the key and the button vary.
    const FrPoint inside{20, 320};
    Press(inside.x, inside.y);
    Release(inside.x, inside.y);
    EXPECT_TRUE(g_announced.empty()) << "no announce without the key";
    g_keyHeld = 1;
    Mouse(kWmRButtonDown, 2, inside.x, inside.y);
    Mouse(kWmRButtonUp, 0, inside.x, inside.y);
    EXPECT_TRUE(g_announced.empty()) << "the right button does not announce";
    Press(inside.x, inside.y);
    Release(inside.x, inside.y);
    EXPECT_EQ(g_announced, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 4}}));
}

TEST_F(GmSkMonitor, AgentsThatDoNotFitAChildIdAndUsesOfNoSkillAreIgnored) {
    g_target = 0xFFFFFF;
    Monitor();
    for (uint32_t agent : {0u, 0xFFFFFFu, 0xFFFFFFFFu}) {
        Begin(agent, 1, 2.0f);
        Instant(agent, 1);
    }
    // This value needs a 25th bit; it must not create or pick a sub-monitor.
    Target(0x1000000);
    EXPECT_TRUE(Entries(panel).empty());
    // The agent is valid and gets its sub-monitor; it is the skill 0 that is refused, one level
    // further down.
    Begin(0xFFFFFE, 0, 2.0f);
    Instant(0xFFFFFE, 0);
    ASSERT_TRUE(Sub(0xFFFFFE)) << "the largest agent that fits";
    EXPECT_TRUE(Entries(Sub(0xFFFFFE)).empty()) << "no entry for skill 0";
    Complete(0xFFFFFE, 0);
    const uint32_t removed = 0xFFFFFFFF;
    FrPostUi<UI_MSG_CHAR_AVATAR_REMOVED>(removed);
    Frame();
    EXPECT_TRUE(Sub(0xFFFFFE));
}

// The id steps before a start takes it and again on a completion or stop that finds its entry. So
// the starts here get +1, +2, +4 and +6, and the 1.4 s start uses up none.
TEST_F(GmSkMonitor, TheWarmupShowsTheOwnCharactersActivationsOfOneAndAHalfSecondsOrMore) {
    g_controlled = 3;
    Warmup();
    Begin(3, 1, 1.4f);
    Begin(4, 1, 3.0f);
    EXPECT_TRUE(Entries(panel).empty()) << "1.4 s, or another agent: no bar";
    Begin(3, 2, 1.5f);
    ASSERT_EQ(Entries(panel), (std::vector<uint32_t>{kGmSkInstantFirst + 1}));
    const HFrame entry = FrGetChild(panel, kGmSkInstantFirst + 1);
    EXPECT_EQ(Skill(entry), 2u);
    // The bar counts milliseconds: 1.5 s gives a maximum of 1500.
    EXPECT_EQ(Bar(entry).second, 1500u);
    EXPECT_LT(FrGetAlpha(entry), 0.5f) << "fading in over a second";
    // Past the 1 s fade-in but short of the bar's 1.5 s, the one stretch in which the entry is
    // fully opaque.
    Run(1.25f);
    EXPECT_FLOAT_EQ(FrGetAlpha(entry), 1.0f);
    Run(0.5f);
    EXPECT_EQ(Bar(entry).first, 1500u);
    EXPECT_LT(FrGetAlpha(entry), 1.0f) << "1.77 s: a bar run full fades its entry out over 1 s";
    Run(0.5f);
    EXPECT_TRUE(FrGetChild(panel, kGmSkInstantFirst + 1));
    Run(0.5f);
    EXPECT_FALSE(FrGetChild(panel, kGmSkInstantFirst + 1)) << "2.77 s: gone";

    // The bar's end left the current id; a completion steps it, and fades
    // its entry over 1 s while the bar still runs.
    Begin(3, 3, 4.0f);
    ASSERT_EQ(Entries(panel), (std::vector<uint32_t>{kGmSkInstantFirst + 2}));
    Run(1.25f);
    // About 1.25 s into a 4 s bar. The entry is gone some 1.25 s later, well before the bar could
    // have filled, so the completion alone starts this fade.
    Complete(3, 3);
    Run(0.75f);
    EXPECT_TRUE(FrGetChild(panel, kGmSkInstantFirst + 2));
    Run(0.5f);
    EXPECT_TRUE(Entries(panel).empty()) << "gone 1 s after its completion";

    Begin(3, 1, 4.0f);
    ASSERT_EQ(Entries(panel), (std::vector<uint32_t>{kGmSkInstantFirst + 4}));
    Stop(3, 1);
    const uint32_t stopped = Bar(FrGetChild(panel, kGmSkInstantFirst + 4)).first;
    Run(1.5f);
    EXPECT_EQ(Bar(FrGetChild(panel, kGmSkInstantFirst + 4)).first, stopped) << "a stopped bar halts";
    EXPECT_TRUE(FrGetChild(panel, kGmSkInstantFirst + 4)) << "a stopped one fades over 2 s";
    Run(0.75f);
    EXPECT_TRUE(Entries(panel).empty());
    // The stopped entry has already gone, so this completion finds nothing to end and must not
    // step the id; otherwise the next start would get +7.
    Complete(3, 1);
    Begin(3, 2, 2.0f);
    EXPECT_EQ(Entries(panel), (std::vector<uint32_t>{kGmSkInstantFirst + 6}))
        << "an end with no entry leaves the current id";
}

TEST(GmSkWarmupMeasure, AnswersTheWidthAndAnEighthOfItWithinTheHeightAndAtLeastTwenty) {
    struct Case {
        float w, h, wantH;
    };
    // 300 wide gives 24, which is 0.08 of the width. At that rate 100 would give 8, raised to 20,
    // and 1000 would give 80, cut to the height of 50. With a height of 10 the minimum of 20 wins
    // over the limit.
    for (const Case c : {Case{300, 50, 24}, Case{100, 50, 20}, Case{1000, 50, 50}, Case{1000, 10, 20}}) {
        const FrSize s = GmSkWarmupMeasure(c.w, c.h);
        EXPECT_FLOAT_EQ(s.w, c.w);
        EXPECT_FLOAT_EQ(s.h, c.wantH) << c.w << " x " << c.h;
    }
}

}  // namespace gm_skmon_test
