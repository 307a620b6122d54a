// Combat music on an injected clock (the steps' elapsed times), map mode,
// fight state and character walk: the sample's arithmetic, map mode 0, the
// flag's way on and off with the sound system's music context and
// variables, the music script's event, and the cues (the fifth of a kind,
// the same sound twice, distance, expiry, the music state).
#include <gtest/gtest.h>

#include <vector>

#include "Avatar/AvInt.h"
#include "TestSupport/TestSupport.h"

namespace {

uint32_t g_mode = 1;
uint32_t g_fighting = 0;
std::vector<AvMusicCharacter> g_chars;

const AvMusicSources kSources = {
    [] { return g_mode; },
    [] { return g_fighting; },
    [](AvMusicVisit visit, void *context) {
        for (const AvMusicCharacter &c : g_chars)
            visit(c, context);
    },
};

class AvMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_mode = 1;
        g_fighting = 0;
        // Party 10 + 5; hostiles 20 near, a glowing 9 between 1200 and 2400
        // (x4, /3: 12, a boss), 30 out of reach: 32 / 15.
        g_chars = {{1, 0, 10, 0, {0, 0, 0}},        {1, 0, 5, 0, {50, 0, 0}},     {0, 0, 40, 0, {0, 0, 0}},
                   {0, 1, 20, 0, {500, 0, 0}},       {0, 1, 9, 1, {0, 1500, 0}},   {0, 1, 30, 0, {2500, 0, 0}}};
        AvSetViewer(Vec3{0, 0, 0}, Vec3{1, 0, 0});
        AvMusicSetSources(&kSources);
        SndSetMusicContext(0, 17);
        AvMusicMapEnter();
    }
    void TearDown() override {
        AvMusicMapLeave();
        AvMusicSetSources(nullptr);
        SndSetMusicContext(0, 0);
    }
    static AvMusicView View() {
        AvMusicView v{};
        AvMusicGetView(&v);
        return v;
    }
};

TEST_F(AvMusicTest, TheFightFlagComesOnWithAThreatAndGoesOffWhenCalm) {
    g_fighting = 1;
    AvMusicStep(0.5f);
    EXPECT_EQ(View().combat, 0u) << "no sample yet: ratio 0";
    AvMusicCombatTouch();
    AvMusicStep(0.5f);  // the first sample
    EXPECT_FLOAT_EQ(View().ratio, 32.0f / 15.0f);
    EXPECT_EQ(View().combat, 1u);
    EXPECT_EQ(SndGetMusicKind(), kAvMusicKindFight);
    EXPECT_EQ(SndGetMusicId(), 17u) << "the map's music id stays";
    EXPECT_EQ(SndGetGlobalVar(kAvMusicFightVar), 1);
    EXPECT_EQ(SndGetGlobalVar(kAvMusicBossVar), 0);
    // Nobody fights any more: 30 s after the last fight action it ends, and
    // the step that ends it tells the music of the boss its sample saw.
    g_fighting = 0;
    for (int i = 0; i < 28; ++i)
        AvMusicStep(1.0f);
    EXPECT_EQ(View().combat, 1u);
    AvMusicStep(1.0f);
    EXPECT_EQ(View().combat, 1u) << "29.5 s";
    AvMusicStep(1.0f);
    EXPECT_EQ(View().combat, 0u);
    EXPECT_EQ(SndGetMusicKind(), kAvMusicKindExplore);
    EXPECT_EQ(SndGetGlobalVar(kAvMusicBossVar), 1);
    EXPECT_EQ(SndGetGlobalVar(kAvMusicStrongVar), 1) << "32 / 15 is at least 1.5";
    EXPECT_EQ(SndGetGlobalVar(kAvMusicFightVar), 0);
}

TEST_F(AvMusicTest, MapModeZeroNeverFights) {
    g_mode = 0;
    g_fighting = 1;
    for (int i = 0; i < 10; ++i) {
        AvMusicCombatTouch();
        AvMusicStep(1.0f);
    }
    EXPECT_EQ(View().ratio, 0.0f);
    EXPECT_EQ(View().combat, 0u);
    EXPECT_EQ(SndGetMusicKind(), kAvMusicKindExplore);
}

TEST_F(AvMusicTest, AWeakThreatEndsTheFightAfterFiveSecondsOrOnTheMusicEvent) {
    const std::vector<AvMusicCharacter> all = g_chars;
    g_fighting = 1;
    AvMusicCombatTouch();
    AvMusicStep(1.0f);
    ASSERT_EQ(View().combat, 1u);
    g_chars.resize(2);  // the hostiles are gone: ratio 0
    AvMusicStep(1.0f);
    EXPECT_EQ(View().combat, 1u) << "2 s after the fight action";
    SndInvokeCallback(kAvMusicEventId);
    EXPECT_EQ(View().combat, 0u) << "the music script's event ends it at once";
    EXPECT_EQ(SndGetMusicKind(), kAvMusicKindExplore);
    g_chars = all;
    AvMusicCombatTouch();
    AvMusicStep(1.0f);
    ASSERT_EQ(View().combat, 1u);
    g_chars.resize(2);
    for (int i = 0; i < 3; ++i)
        AvMusicStep(1.0f);
    EXPECT_EQ(View().combat, 1u) << "4 s";
    AvMusicStep(1.0f);
    EXPECT_EQ(View().combat, 0u) << "5 s at ratio 0";
    EXPECT_EQ(SndGetGlobalVar(kAvMusicBossVar), 0) << "this step's sample saw no boss";
}

TEST_F(AvMusicTest, CuesKeepFourOfAKindForTwelveSeconds) {
    constexpr uint32_t kKind1 = 809229482u;
    SndSetMusicContext(1, 17);
    for (uint32_t sound = 1; sound <= 5; ++sound)
        AvMusicCue(sound, Vec3{100, 0, 0}, kKind1);
    CArray<uint32_t> cues;
    AvMusicGetCues(1, &cues);
    EXPECT_EQ(std::vector<uint32_t>(cues.data, cues.data + cues.count), (std::vector<uint32_t>{2, 3, 4, 5}))
        << "the fifth releases the oldest";
    ArrayTruncate(&cues, 0);
    // The same sound again: a full list first gives up its oldest, then the
    // sound's own cue goes, and the sound joins at the end.
    AvMusicCue(3, Vec3{0, 0, 0}, kKind1);
    AvMusicCue(9, Vec3{1900, 0, 0}, kKind1);  // too far
    AvMusicCue(10, Vec3{0, 0, 0}, 12345);     // no kind
    AvMusicCue(11, Vec3{0, 0, 0}, 2636188942u);
    AvMusicGetCues(1, &cues);
    EXPECT_EQ(std::vector<uint32_t>(cues.data, cues.data + cues.count), (std::vector<uint32_t>{4, 5, 3}));
    ArrayTruncate(&cues, 0);
    EXPECT_EQ(View().cueCount[6], 1u);
    AvMusicCueRemove(11);
    EXPECT_EQ(View().cueCount[6], 0u);
    AvMusicStep(11.5f);
    EXPECT_EQ(View().cueCount[1], 3u);
    AvMusicStep(0.5f);
    EXPECT_EQ(View().cueCount[1], 0u) << "twelve seconds of the cue clock";
    AvMusicCue(1, Vec3{}, kKind1);
    SndSetMusicContext(0, 17);
    AvMusicCue(2, Vec3{}, kKind1);  // music state 0: no cues
    EXPECT_EQ(View().cueCount[1], 1u);
    AvMusicStep(0.1f);
    EXPECT_EQ(View().cueCount[1], 0u) << "released when the music cannot follow them";
    ArrayDestroy(&cues);
}

}  // namespace
