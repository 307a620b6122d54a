// The mission status panel: the feature entry's flags against a Python
// model of every flag word, the clock's texts, and on the software device
// the countdown's flashing button, the score box, all three entries at once
// and a party entry without a player.
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsCliTournApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Hud/GmMissionStatusApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestPaths.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_mission_test {

TEST(GmMissionStatusRules, TheFeatureFlagsMatchTheModelForEveryFlagByte) {
    // Only the low three bits count: bit 0 gives 3, bit 1 gives 8 and bit 2 gives 64, so 7 gives
    // 75 and 8 gives 0. The script is passed between single quotes and must not contain one.
    const std::string script =
        "for f in range(256): print(f, (((f >> 1) << 3) & 0xF) | (3 if f & 1 else 0) | (((f >> 2) << 6) & 0x7F))";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " -c '" + script + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    uint32_t f = 0, want = 0, cases = 0;
    while (in >> f >> want) {
        EXPECT_EQ(GmMissionFeatureFlags(f), want) << f;
        ++cases;
    }
    // The reading loop also ends on output it cannot parse, so the count proves that the whole
    // range was compared.
    EXPECT_EQ(cases, 256u);
}

TEST(GmMissionStatusRules, TheClockShowsMinutesAndSecondsOrHoursToo) {
    // 3725 s is 3600 + 2 * 60 + 5, hence 1, 2 and 5; 125 s is 2 * 60 + 5.
    const GmMissionClockParts a = GmMissionClockSplit(3725);
    EXPECT_EQ(a.text, 31895u);
    EXPECT_EQ(a.hours, 1u);
    EXPECT_EQ(a.minutes, 2u);
    EXPECT_EQ(a.seconds, 5u);
    const GmMissionClockParts b = GmMissionClockSplit(125);
    EXPECT_EQ(b.text, 31896u);
    EXPECT_EQ(b.minutes, 2u);
    EXPECT_EQ(b.seconds, 5u);
    // The two sides of the boundary: 3599 s still takes the text without hours, 3600 s the one
    // with them.
    EXPECT_EQ(GmMissionClockSplit(3599).text, 31896u);
    EXPECT_EQ(GmMissionClockSplit(3600).text, 31895u);
    // The split is plain arithmetic, but making the text needs a property context. This test has
    // no fixture, so it sets one up and removes it itself.
    CPropContext *context = PropContextCreate(kPropInteractive);
    PropSetContext(context);
    const std::u16string hours = GmMissionClockText(3725), minutes = GmMissionClockText(125);
    EXPECT_NE(hours.find(u"01"), std::u16string::npos);
    EXPECT_NE(hours.find(u"02"), std::u16string::npos);
    EXPECT_NE(hours.find(u"05"), std::u16string::npos);
    EXPECT_NE(minutes.find(u"02"), std::u16string::npos);
    EXPECT_NE(minutes.find(u"05"), std::u16string::npos);
    EXPECT_EQ(minutes.find(u"00"), std::u16string::npos) << "no hours below an hour";
    PropSetContext(nullptr);
    PropContextDestroy(context);
}

// The answer of the fixture's name service, null for no player. It is a global because the service
// is a plain function pointer and its lambda can capture nothing.
const char16_t *g_firstName = nullptr;

// The panel is driven only by the UI messages the clients send: Feature, Game and Party each post
// one and run a frame, and the tests then look up the entry by its child id. Flags and BoxShown
// read the state back.
class GmMissionStatus : public UiSkinFixture {
protected:
    void SetUp() override {
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_firstName = nullptr;
        // Static because the panel's code is handed its address, which has to outlast SetUp. It is
        // set before the panel is created and taken back once the panel is gone.
        static constexpr GmMissionStatusServices kServices = {[] { return g_firstName; }, nullptr, nullptr, nullptr};
        GmMissionStatusSetServices(&kServices);
        parent = MakeParent();
        panel = FrCreate(parent, 0, 85, GmMissionStatusProc, 0, nullptr);
        Place(panel, {600, 300}, {200, 300});
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        GmMissionStatusSetServices(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // A notice with a text puts up the feature entry; one with a null text takes it away again.
    // The record stays alive through the frame that follows the post.
    void Feature(uint32_t flagWord, uint32_t seconds) {
        const MsCliTournNotice n{TextEncodeId(61001), flagWord, 5, seconds};
        FrPostUi<UI_MSG_TOURNAMENT_NOTICE>(&n);
        Frame();
    }
    void Game() {
        const MsCliCountdownShown c{1, 1, TextEncodeId(61002)};
        FrPostUi<UI_MSG_COUNTDOWN_CHANGED>(&c);
        Frame();
    }
    void Party() {
        const uintptr_t words[1] = {1};
        FrPostUi<UI_MSG_PARTY_LAUNCHED>(words);
        Frame();
    }
    // The entry answers through the out pointer. An entry that does not answer reads as 0, so a
    // test expecting a clear bit first asserts that the entry exists.
    uint32_t Flags(uint32_t entry) const {
        uint32_t f = 0;
        FrSendMsg(FrGetChild(panel, int32_t(entry)), kGmMissionEntryFlags, 0, &f);
        return f;
    }
    bool BoxShown() const { return FrIsVisible(FrGetChild(panel, kGmMissionScoreBox)); }

    CPropContext *context = nullptr;
    HFrame parent = 0, panel = 0;
};

TEST_F(GmMissionStatus, ACountdownsButtonFlashesFromThirtySecondsOn) {
    Feature(1, 31);  // bit 0: button 0 and the red tint
    ASSERT_TRUE(FrGetChild(panel, kGmMissionFeature));
    EXPECT_TRUE(FrGetChild(FrGetChild(panel, kGmMissionFeature), kGmMissionButton0));
    EXPECT_EQ(Flags(kGmMissionFeature) & kGmMissionButton0Flashes, 0u) << "31 s: steady";
    EXPECT_NE(Flags(kGmMissionFeature) & kGmMissionTipLook, 0u) << "entries 1 and 2 take the tip look";
    // Five quarter seconds take the 31 s countdown to 29.75 s, just past the limit.
    for (int i = 0; i < 5; ++i)
        Frame(250);
    EXPECT_NE(Flags(kGmMissionFeature) & kGmMissionButton0Flashes, 0u) << "30 s or less: flashing";
}

TEST_F(GmMissionStatus, TheScoreBoxShowsBelowTheGameEntryAloneAndHidesForThePartyOrFeatureEntry) {
    EXPECT_TRUE(BoxShown());
    Game();
    ASSERT_TRUE(FrGetChild(panel, kGmMissionGame));
    EXPECT_TRUE(BoxShown());
    Frame();
    // Index 1 of the rectangle is the lower edge and index 3 the upper one, with y growing
    // upwards, so "below" means the box's upper edge is not above the entry's lower edge.
    const float *game = FrLookup(FrGetChild(panel, kGmMissionGame))->rect.frame;
    const float *box = FrLookup(FrGetChild(panel, kGmMissionScoreBox))->rect.frame;
    EXPECT_LE(box[3], game[1]) << "below it";
    // Flag word 0 and no time still make an entry: its presence hides the box, not its flags.
    Feature(0, 0);
    EXPECT_FALSE(BoxShown());
    const MsCliTournNotice gone{nullptr, 0, 0, 0};
    FrPostUi<UI_MSG_TOURNAMENT_NOTICE>(&gone);
    Frame();
    EXPECT_FALSE(FrGetChild(panel, kGmMissionFeature));
    EXPECT_TRUE(BoxShown());
    Party();
    EXPECT_FALSE(BoxShown());
}

TEST_F(GmMissionStatus, AllThreeEntriesStandInOrderAndAPartyWithoutPlayersNamesNoOne) {
    Party();  // no player: the name service answers nothing
    ASSERT_TRUE(FrGetChild(panel, kGmMissionParty));
    EXPECT_TRUE(FrGetChild(FrGetChild(panel, kGmMissionParty), kGmMissionStatusText)) << "text 3 in the name's place";
    // Flag word 2 has only bit 1 set, which the model above turns into 8.
    Feature(2, 0);
    Game();
    Frame();
    Frame();
    // Higher than any entry, so the first comparison passes; after that each upper edge must lie
    // strictly under the lower edge before it, which rules out overlap.
    float last = 1e9f;
    for (uint32_t id : {uint32_t(kGmMissionParty), uint32_t(kGmMissionFeature), uint32_t(kGmMissionGame)}) {
        const HFrame e = FrGetChild(panel, int32_t(id));
        ASSERT_TRUE(e) << id;
        const float top = FrLookup(e)->rect.frame[3];
        EXPECT_LT(top, last) << "entry " << id << " below the one before";
        last = FrLookup(e)->rect.frame[1];
    }
    EXPECT_NE(Flags(kGmMissionFeature) & kGmMissionHasButton1, 0u) << "flag bit 1 gives button 1";
}

}  // namespace gm_mission_test
