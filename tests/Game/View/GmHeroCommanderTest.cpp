// The hero commander slots over the landed party, character and mission
// clients: the party's own heroes decide positions, a hero keeps its slot
// while others come and go, the posts of a move and of a window to reopen
// are heard by a frame registered for them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "App/PrefApi.h"
#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliScope.h"
#include "Client/Party/PyCliApi.h"
#include "Client/Party/PyCliInt.h"
#include "Game/View/GmViewApi.h"
#include "Game/View/GmViewInt.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_hero_commander_test {

// Checks which slot and position the player's heroes get as the party changes. Party plays the
// server: it describes the whole party anew and activates the player's heroes, after which a test
// syncs, adds or removes and reads the records back through Places. A slot stays with a hero until
// it leaves, while a position is its rank among the player's own heroes and shifts with the party.
// A frame registered for the two commander messages logs them in posts, so a silent change can be
// told from an announced one.
constexpr uint32_t kOwnPlayer = 3, kOtherPlayer = 9, kParty = 5;

using Posts = std::vector<std::pair<uint32_t, uint32_t>>;
// The recorder is a plain function and finds the test's log here, so this is set before its frame
// is created and cleared after that frame is destroyed.
Posts *g_posts = nullptr;

// Logs the message with its value, the hero's agent number, in order of arrival, and leaves
// everything else to the default procedure.
uintptr_t RecorderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_HERO_COMMANDER_MOVED || msg->id == UI_MSG_HERO_COMMANDER_OPEN) {
        g_posts->push_back({msg->id, uint32_t(value)});
        return 0;
    }
    return FrDefProc(msg, value, out);
}

class GmHeroCommanderTest : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_msCliRecord = &record;
        MsCliSetWorldForTest(&kMsCliRecordingWorld);
        // The arrival names player 3 as the own player, which decides whose heroes count. It comes
        // after the record and the recording world are in place.
        MsCliOnMsg19b(kOwnPlayer, 700, 1, 1, 0, 0);
        GmContextCreate();
        g_posts = &posts;
        recorder = FrCreate(0, 0, 1, RecorderProc, 0, nullptr);
        FrRegisterMsg(recorder, UI_MSG_HERO_COMMANDER_MOVED);
        FrRegisterMsg(recorder, UI_MSG_HERO_COMMANDER_OPEN);
        // A sync posts a reopen for a slot whose window is marked as shown, so a mark left by
        // another test would add posts here.
        for (uint32_t slot = 0; slot < kGmCommanderSlots; ++slot)
            PrefSetWindowShown(GmHeroCommanderPlacement(slot), 0);
    }
    void TearDown() override {
        if (recorder)
            FrDestroy(recorder);
        g_posts = nullptr;
        GmContextForgetForTest();
        MsCliSetWorldForTest(nullptr);
        g_msCliRecord = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // The own party as the server describes it: {agent, owner} heroes in
    // order, each of the player's activated in the character client.
    void Party(const std::vector<std::pair<uint32_t, uint32_t>> &heroes) {
        // A second call describes the party from the start, so a hero left out of the new list has
        // left the party.
        PyCliDescribeBegin(kParty);
        PyCliPlayerAdd(kParty, kOwnPlayer, 0);
        for (auto [agent, owner] : heroes) {
            PyCliHenchmanAdd(kParty, owner, agent, 1, 0);
            // A hero may be listed again in a later call, and one already active is not added
            // twice. Its data goes in under agent + 1000, so agent 30 is hero 1030, before it is
            // activated under that id.
            if (owner == kOwnPlayer && !ChCliHeroFindActive(agent)) {
                const uint32_t values[7] = {1, 0, 0, 0, 0, 0, 0};
                HeroDataAdd(agent + 1000, values, 0, nullptr, nullptr, nullptr);
                HeroActivate(agent + 1000, agent, 0, 0);
            }
        }
        PyCliDescribeEnd(kParty);
        PyCliSetOwnParty(kParty, 1);
    }
    // {slot, position} of each hero, -1 for one without a record.
    std::vector<std::pair<int32_t, int32_t>> Places(const std::vector<uint32_t> &agents) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (uint32_t a : agents) {
            const GmCommanderEntry *e = GmHeroCommanderFind(a);
            out.push_back(e ? std::pair{int32_t(e->slot), int32_t(e->position)} : std::pair{-1, -1});
        }
        return out;
    }

    CPropContext *context = nullptr;
    MsCliRecord record;
    Posts posts;
    HFrame recorder = 0;
};

using P = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(GmHeroCommanderTest, RemovingTheFirstMovesTheOthersUpAndANewHeroTakesTheFreedSlot) {
    Party({{30, kOwnPlayer}, {20, kOtherPlayer}, {10, kOwnPlayer}, {40, kOwnPlayer}});
    GmHeroCommanderSync();
    // Agent 20 stands second in the party but does not count, so 10 gets position 1 and not 2.
    EXPECT_EQ(Places({30, 10, 40, 20}), (P{{0, 0}, {1, 1}, {2, 2}, {-1, -1}})) << "another player's hero gets none";
    EXPECT_TRUE(posts.empty());

    GmHeroCommanderRemove(30);
    // Slots 1 and 2 stay put while the positions drop from 1 and 2 to 0 and 1. The heroes that
    // moved are posted, the removed one is not.
    EXPECT_EQ(Places({30, 10, 40}), (P{{-1, -1}, {1, 0}, {2, 1}}));
    EXPECT_EQ(posts, (Posts{{UI_MSG_HERO_COMMANDER_MOVED, 10}, {UI_MSG_HERO_COMMANDER_MOVED, 40}}));
    EXPECT_EQ(GmHeroCommanderGetBySlot(0), nullptr);

    Party({{10, kOwnPlayer}, {40, kOwnPlayer}, {50, kOwnPlayer}});
    GmHeroCommanderAddOwnHero(50);
    // The lowest free slot, 0, goes with the third place in the party, so slot and position need
    // not agree.
    EXPECT_EQ(Places({50}), (P{{0, 2}}));
    uint32_t cursor = 0;
    std::vector<uint32_t> walked;
    while (const GmCommanderEntry *e = GmHeroCommanderNext(&cursor))
        walked.push_back(e->heroAgent);
    EXPECT_EQ(walked, (std::vector<uint32_t>{50, 10, 40})) << "by slot";
    // Slots run from 0 to 6, and a number past the end gives null just as an empty slot does.
    EXPECT_EQ(GmHeroCommanderGetBySlot(7), nullptr);
    // A hero the player does not own is refused, and removing an unknown
    // hero changes nothing.
    GmHeroCommanderAddOwnHero(20);
    GmHeroCommanderRemove(99);
    EXPECT_EQ(GmHeroCommanderFind(20), nullptr);
    EXPECT_EQ(GmContextGet()->commanders.count, 3u);
}

TEST_F(GmHeroCommanderTest, ASyncDropsLeftHeroesSilentlyAndReopensAWindowThatWasOpen) {
    Party({{10, kOwnPlayer}, {20, kOwnPlayer}, {30, kOwnPlayer}, {40, kOwnPlayer}});
    GmHeroCommanderSync();
    Party({{40, kOwnPlayer}, {20, kOwnPlayer}});
    GmHeroCommanderSync();
    // Hero 40 goes from position 3 to 0 and still no move is posted: a sync is silent where a
    // remove is not.
    EXPECT_EQ(Places({10, 20, 30, 40}), (P{{-1, -1}, {1, 1}, {-1, -1}, {3, 0}})) << "positions in the new order";
    EXPECT_TRUE(posts.empty());

    // Slot 3's window was open when last played (its placement record 94).
    PrefSetWindowShown(94, 1);
    Party({{40, kOwnPlayer}, {20, kOwnPlayer}, {60, kOwnPlayer}});
    GmHeroCommanderSync();
    EXPECT_EQ(Places({60}), (P{{0, 2}}));
    EXPECT_EQ(posts, (Posts{{UI_MSG_HERO_COMMANDER_OPEN, 40}}));
    // The placement records are not one run: 51 and 53 fit 51 + slot, 94 and 97 fit 91 + slot, so
    // a slot's record has to be asked for and not computed from slot 0's.
    EXPECT_EQ((std::vector<uint32_t>{GmHeroCommanderPlacement(0), GmHeroCommanderPlacement(2),
                                     GmHeroCommanderPlacement(3), GmHeroCommanderPlacement(6)}),
              (std::vector<uint32_t>{51, 53, 94, 97}));
}

// Heroes 10 to 80 compete for seven slots in party order, so 70 takes the last and 80 gets no
// record. Adding 80 afterwards also has no effect, although the player owns it.
TEST_F(GmHeroCommanderTest, EightOwnHeroesFromTheServerGiveTheFirstSevenSlots) {
    std::vector<std::pair<uint32_t, uint32_t>> heroes;
    for (uint32_t a = 1; a <= 8; ++a)
        heroes.push_back({a * 10, kOwnPlayer});
    Party(heroes);
    GmHeroCommanderSync();
    EXPECT_EQ(GmContextGet()->commanders.count, 7u);
    EXPECT_EQ(Places({70, 80}), (P{{6, 6}, {-1, -1}}));
    EXPECT_EQ(GmHeroCommanderAdd(90), nullptr) << "no slot is free";
    GmHeroCommanderAddOwnHero(80);
    EXPECT_EQ(GmHeroCommanderFind(80), nullptr);
}

}  // namespace gm_hero_commander_test
