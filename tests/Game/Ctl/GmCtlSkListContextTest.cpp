// The skill lists' group memory: its defaults, the announcements of real
// changes only, attribute gains opening and losses closing the deck
// builder's attribute groups, a hero's groups kept while it is away, and
// the buckets growing under many groups.
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliInt.h"
#include "Client/It/ItCliScope.h"
#include "Client/Mission/MsnApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlClientFixture.h"
#include "Game/Ctl/GmCtlInt.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_ctl_sk_list_context_test {

// kHeroAgent and kHeroAgentLater are two agents the same hero id gets in turn, so a test can tell
// memory kept per hero from memory kept per agent. kStranger is never made a character or a hero,
// so it has no slot to store choices in.
constexpr uint32_t kOwnAgent = 10, kHeroId = 5, kHeroAgent = 60, kHeroAgentLater = 61, kStranger = 77;
constexpr uint32_t kDeck = kGmSkListKindDeckBuilder, kTome = kGmSkListKindTome;

// ListenerProc is a plain function and reaches the running test's record through this pointer. It
// is null outside a test's body, and messages that arrive then are not recorded.
std::vector<std::vector<uint32_t>> *g_posted = nullptr;

// Copies the message's five words, so a test can compare them after the call has returned. In
// order they are agent, kind, method, group and the new expanded value. The message still goes on
// to FrDefProc.
uintptr_t ListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_SKILL_LIST_GROUP_STATE && g_posted) {
        const uint32_t *w = UiArg<UI_MSG_SKILL_LIST_GROUP_STATE>(value);
        g_posted->push_back(std::vector<uint32_t>(w, w + 5));
    }
    return FrDefProc(msg, value, out);
}

class GmCtlSkListContext : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        ChCliModuleRegister();
        items = std::make_unique<ItCliScope>();
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ChCliContext *ch = ChCliGetContext();
        // A failure here leaves SetUp before the listener exists, which is why TearDown tests the
        // handle before destroying it.
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, 4), nullptr);
        const uint32_t values[7] = {10};
        HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
        HeroActivate(kHeroId, kHeroAgent, 61, 0);
        // Points writes into this record of the own agent, so the attribute tests depend on it
        // being created before they start.
        record = ChCliAttribCreateRecord(ch, kOwnAgent, 0, 0);
        listener = FrCreate(0, 0, 9, ListenerProc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_SKILL_LIST_GROUP_STATE);
        // Set last, so nothing announced during set-up is counted and each test starts from an
        // empty record.
        g_posted = &posted;
    }
    void TearDown() override {
        // Recording stops before the memory is cleared. The memory does not live in the fixture,
        // so without the clear one test's choices would still be there in the next.
        g_posted = nullptr;
        GmCtlSkListCtxClear();
        if (listener)
            FrDestroy(listener);
        items.reset();
        g_chFake = nullptr;
        UiSkinFixture::TearDown();
    }
    // Changes the attribute record only. The group memory does not notice until a resync or
    // GmCtlSkListCtxAttributeChanged is called, so each test must follow Points with one of them.
    void Points(uint32_t attribute, uint32_t rank) {
        ChCliAttribLoadOne(ChCliGetContext(), record, attribute, rank, rank);
    }
    // Gives an empty vector when nothing was posted, so comparing it with five expected words
    // fails cleanly instead of calling back() on an empty vector.
    std::vector<uint32_t> Last() const { return posted.empty() ? std::vector<uint32_t>{} : posted.back(); }

    std::unique_ptr<ItCliScope> items;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    AttribRecord *record = nullptr;
    HFrame listener = 0;
    std::vector<std::vector<uint32_t>> posted;
};

// A default depends on the agent, kind, method and group together. Only attribute groups of the
// deck builder start closed, and only below 51: group 50 gives 0 and group 51 gives 1. Agent 0
// gets 1 even there, while an unknown agent gets the same closed default as a known one.
TEST_F(GmCtlSkListContext, DeckBuilderAttributeGroupsStartClosed) {
    const struct {
        uint32_t agent, kind, method, group, expanded;
    } kCases[] = {
        {kOwnAgent, kDeck, kGmSkSortAttribute, 0, 0},   {kOwnAgent, kDeck, kGmSkSortAttribute, 50, 0},
        {kOwnAgent, kDeck, kGmSkSortAttribute, 51, 1},  {kOwnAgent, kDeck, kGmSkSortAttribute, 60, 1},
        {kOwnAgent, kDeck, kGmSkSortCampaign, 3, 1},    {kOwnAgent, kTome, kGmSkSortAttribute, 3, 1},
        {kHeroAgent, kDeck, kGmSkSortAttribute, 7, 0},  {0, kDeck, kGmSkSortAttribute, 7, 1},
        {kOwnAgent, kGmSkListKindNone, kGmSkSortAttribute, 7, 1},
        {kStranger, kDeck, kGmSkSortAttribute, 7, 0},  // no slot: the defaults
    };
    for (const auto &c : kCases)
        EXPECT_EQ(GmCtlSkListCtxGetExpanded(c.agent, c.kind, c.method, c.group), c.expanded)
            << c.agent << " " << c.kind << " " << c.method << " " << c.group;
    // Reading a state must never announce one.
    EXPECT_TRUE(posted.empty());
}

TEST_F(GmCtlSkListContext, OnlyRealChangesAreAnnounced) {
    // A default value stores nothing and says nothing.
    GmCtlSkListCtxSet(kTome, kGmSkSortCost, 0x20005, 1, kOwnAgent);
    EXPECT_TRUE(posted.empty());
    // The group has no stored value, so the toggle starts from the open default 1 and lands on 0,
    // which is a real change and is posted.
    GmCtlSkListCtxToggle(kOwnAgent, kTome, kGmSkSortCost, 0x20005);
    EXPECT_EQ(Last(), (std::vector<uint32_t>{kOwnAgent, kTome, kGmSkSortCost, 0x20005, 0}));
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kTome, kGmSkSortCost, 0x20005), 0u);
    GmCtlSkListCtxSet(kTome, kGmSkSortCost, 0x20005, 0, kOwnAgent);
    EXPECT_EQ(posted.size(), 1u) << "the same value again";
    // Going back to the default value is still a change, because the stored value is 0 at this
    // point.
    GmCtlSkListCtxSet(kTome, kGmSkSortCost, 0x20005, 1, kOwnAgent);
    EXPECT_EQ(Last(), (std::vector<uint32_t>{kOwnAgent, kTome, kGmSkSortCost, 0x20005, 1}));
    // The same key of another method, kind or agent is its own group.
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kTome, kGmSkSortType, 0x20005), 1u);
    // The hero's group toggles from its own default. The own agent's group with the same kind,
    // method and key stays at 1.
    GmCtlSkListCtxToggle(kHeroAgent, kTome, kGmSkSortCost, 0x20005);
    EXPECT_EQ(Last()[0], kHeroAgent);
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kTome, kGmSkSortCost, 0x20005), 1u);
    // A stranger's toggle is dropped.
    const size_t before = posted.size();
    GmCtlSkListCtxToggle(kStranger, kTome, kGmSkSortCost, 0x20005);
    EXPECT_EQ(posted.size(), before);
}

TEST_F(GmCtlSkListContext, AttributeGainsOpenAndLossesCloseTheirGroup) {
    // Only attribute 3 has points, so the full resync may open and announce that one group and
    // must stay silent about the others.
    Points(3, 4);
    GmCtlSkListCtxResyncAll();
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kDeck, kGmSkSortAttribute, 3), 1u);
    EXPECT_EQ(Last(), (std::vector<uint32_t>{kOwnAgent, kDeck, kGmSkSortAttribute, 3, 1}));
    EXPECT_EQ(posted.size(), 1u) << "only the attribute with points changed";
    // The player's own choice stays until the points change again.
    GmCtlSkListCtxToggle(kOwnAgent, kDeck, kGmSkSortAttribute, 3);
    // The rank is still 4, as at the last resync, so neither call may undo the player's toggle to
    // 0.
    GmCtlSkListCtxAttributeChanged(kOwnAgent, 3);
    GmCtlSkListCtxResync(kOwnAgent);
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kDeck, kGmSkSortAttribute, 3), 0u);
    // The group is already closed, so this check shows only that a loss does not reopen it. The
    // drop to 0 is also what makes rank 2 below count as a gain from nothing.
    Points(3, 0);
    GmCtlSkListCtxAttributeChanged(kOwnAgent, 3);
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kDeck, kGmSkSortAttribute, 3), 0u);
    Points(3, 2);
    GmCtlSkListCtxAttributeChanged(kOwnAgent, 3);
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kDeck, kGmSkSortAttribute, 3), 1u);
    // Attribute 40 lives in the set's second word; dropping it again
    // leaves attribute 3 as it was.
    Points(40, 1);
    GmCtlSkListCtxAttributeChanged(kOwnAgent, 40);
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kDeck, kGmSkSortAttribute, 40), 1u);
    Points(40, 0);
    GmCtlSkListCtxAttributeChanged(kOwnAgent, 40);
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kDeck, kGmSkSortAttribute, 40), 0u);
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kDeck, kGmSkSortAttribute, 3), 1u);
    // Only the own player's agents are resynced by a player record.
    Points(9, 3);
    const uint32_t ownPlayer = MsCliGetOwnPlayerNumber();
    // The record holds the agent and then the player number. Both records name the own agent and
    // differ only in the second word, so the player number alone decides whether the resync runs.
    const uint32_t other[2] = {kOwnAgent, ownPlayer + 1};
    GmCtlSkListCtxResyncPlayer(other);
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kDeck, kGmSkSortAttribute, 9), 0u);
    const uint32_t own[2] = {kOwnAgent, ownPlayer};
    GmCtlSkListCtxResyncPlayer(own);
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kDeck, kGmSkSortAttribute, 9), 1u);
    // Clearing forgets the choices and the known points.
    GmCtlSkListCtxClear();
    // The record still holds rank 2 for attribute 3, but no resync has run since the clear, so the
    // closed default shows.
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kDeck, kGmSkSortAttribute, 3), 0u);
}

TEST_F(GmCtlSkListContext, HeroKeepsItsGroupsWhileAway) {
    // The toggle stores 0 for agent 60. While the hero is away that agent has no slot and reads
    // the default 1. When hero 5 returns as agent 61 the stored 0 is back, so the memory follows
    // the hero id and not the agent.
    GmCtlSkListCtxToggle(kHeroAgent, kTome, kGmSkSortElite, 0);
    HeroDeactivate(kHeroAgent);
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kHeroAgent, kTome, kGmSkSortElite, 0), 1u) << "away: the defaults";
    HeroActivate(kHeroId, kHeroAgentLater, 62, 0);
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kHeroAgentLater, kTome, kGmSkSortElite, 0), 0u);
}

TEST_F(GmCtlSkListContext, BucketsGrowUnderManyGroups) {
    // Each group is toggled once, from the open default 1 to 0, so each one needs a stored entry
    // and the table has to grow.
    for (uint32_t g = 0; g < 600; ++g)
        GmCtlSkListCtxToggle(kOwnAgent, kTome, kGmSkSortRecharge, g);
    // The bounds are loose on purpose of the check: 600 entries must push the table past 8 buckets
    // without letting it run beyond 1024, whatever the exact growth steps are.
    EXPECT_GT(GmCtlSkListCtxBucketsForTest(kOwnAgent), 8u);
    EXPECT_LE(GmCtlSkListCtxBucketsForTest(kOwnAgent), 1024u);
    for (uint32_t g = 0; g < 600; ++g)
        ASSERT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kTome, kGmSkSortRecharge, g), 0u) << g;
    // Group 600 is the first one not toggled. It still reads 1, so the 600 zeros above come from
    // their own entries and not from a changed default.
    EXPECT_EQ(GmCtlSkListCtxGetExpanded(kOwnAgent, kTome, kGmSkSortRecharge, 600), 1u);
}

}  // namespace gm_ctl_sk_list_context_test
