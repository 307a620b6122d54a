// The avatar manager: the table by agent id, refused ids, finders, the
// visibility pass, hiding, name filters, the observed marker, fights, the
// frame's tick and the target cycler.
#include <gtest/gtest.h>

#include <cmath>

#include "Avatar/AvFixture.h"
#include "Engine/Gr/GrTrans.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::AvFixture;
using avtest::TestAvatar;
using avtest::TheWorld;

class AvManager : public AvFixture {};

TEST_F(AvManager, TableIsTrimmedPastTrailingEmptySlots) {
    TestAvatar *a = Add(3, 0.0f, 0.0f);
    TestAvatar *b = Add(7, 10.0f, 0.0f, kAvCategoryGadget);
    TestAvatar *c = Add(12, 20.0f, 0.0f, kAvCategoryItem);
    EXPECT_EQ(g_av.manager->table.count, 13u);
    EXPECT_EQ(AvManagerGet(7), b);
    EXPECT_EQ(AvManagerGetChar(3), a);
    EXPECT_EQ(AvManagerGetChar(7), nullptr) << "a gadget is no character";
    EXPECT_EQ(reinterpret_cast<AvAgent *>(AvManagerGetGadget(7)), b);
    EXPECT_EQ(reinterpret_cast<AvAgent *>(AvManagerGetItem(12)), c);
    EXPECT_EQ(AvManagerGet(5), nullptr);
    EXPECT_EQ(AvManagerGet(400), nullptr);
    AvManagerRemove(b);
    EXPECT_EQ(g_av.manager->table.count, 13u) << "a hole in the middle stays";
    AvManagerRemove(c);
    EXPECT_EQ(g_av.manager->table.count, 4u) << "trimmed past 12 and the empty slots below it";
    AvManagerRemove(a);
    EXPECT_EQ(g_av.manager->table.count, 0u);
    EXPECT_TRUE(ListIsEmpty(&g_av.manager->chars));
    EXPECT_TRUE(ListIsEmpty(&g_av.manager->others));
    EXPECT_EQ(TestAvatar::Deleted(), 3u);
}

// One hostile agent id must not grow the table to gigabytes.
TEST_F(AvManager, RefusesAgentIdsAtOrAboveTheAgentBound) {
    Add(2, 0.0f, 0.0f);
    for (AgentId id : {kAgMaxAgentId + 1, 0xfffffff0u}) {
        TheWorld().agents[id] = {};
        auto *avatar = new TestAvatar(id, kAvCategoryChar);
        EXPECT_EQ(AvManagerAdd(avatar), 0u) << id;
        EXPECT_EQ(AvManagerGet(id), nullptr);
        delete avatar;
    }
    EXPECT_EQ(g_av.manager->table.count, 3u);
    TheWorld().agents[kAgMaxAgentId] = {};
    auto *last = new TestAvatar(kAgMaxAgentId, kAvCategoryItem);
    EXPECT_EQ(AvManagerAdd(last), 1u) << "the highest id the agents know";
    AvManagerRemove(last);
    EXPECT_EQ(g_av.manager->table.count, 3u);
}

TEST_F(AvManager, FindersFilterByCategoryAndArea) {
    Add(1, 0.0f, 0.0f);
    Add(2, 1000.0f, 0.0f, kAvCategoryGadget);
    Add(3, 3000.0f, 3000.0f);
    Add(4, -2000.0f, 500.0f, kAvCategoryItem);
    CArray<uint32_t> ids;
    AvManagerFindAgents(kAvCategoryChar, &ids);
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()), (std::vector<uint32_t>{1, 3}));
    ids.count = 0;
    AvManagerFindAgents(kAvCategoryChar | kAvCategoryGadget | kAvCategoryItem, &ids);
    EXPECT_EQ(ids.count, 4u);
    ids.count = 0;
    AvManagerFindInArea(MapRect{-100.0f, -100.0f, 1100.0f, 100.0f}, kAvCategoryChar | kAvCategoryGadget, &ids);
    std::vector<uint32_t> got(ids.begin(), ids.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<uint32_t>{1, 2}));
    ids.count = 0;
    AvManagerFindInArea(MapRect{-2500.0f, 0.0f, -1500.0f, 1000.0f}, kAvCategoryChar, &ids);
    EXPECT_EQ(ids.count, 0u) << "the item there is refused by the filter";
    EXPECT_EQ(g_av.manager->areaResults.count, 0u);
}

TEST_F(AvManager, OnlyAvatarsInSightAreAnimatedUnculled) {
    TestAvatar *near = Add(1, 300.0f, 0.0f);
    TestAvatar *far = Add(2, 9000.0f, 9000.0f);
    StampVisibility();
    EXPECT_EQ(near->lastCulled, 0u);
    EXPECT_EQ(far->lastCulled, 1u) << "beyond the seven cells of reach";
    // Cells the map's sight bitmaps leave out are culled too.
    for (auto &set : TheWorld().visible)
        for (uint32_t &word : set)
            word = 0;
    StampVisibility();
    EXPECT_EQ(near->lastCulled, 1u);
}

TEST_F(AvManager, TickDoesNothingAtZeroAndUpdatesEveryAvatarOtherwise) {
    TestAvatar *a = Add(1, 0.0f, 0.0f);
    TestAvatar *b = Add(2, 100.0f, 0.0f, kAvCategoryGadget);
    AvTick(0.0f);
    EXPECT_EQ(a->updates + b->updates, 0u);
    // The avatar follows its agent into a new partition cell.
    TheWorld().agents[2].x = 2000.0f;
    AvTick(0.016f);
    EXPECT_EQ(a->updates, 1u);
    EXPECT_EQ(b->updates, 1u);
    EXPECT_EQ(b->position.x, 2000.0f);
    CArray<uint32_t> ids;
    AvManagerFindInArea(MapRect{1900.0f, -100.0f, 2100.0f, 100.0f}, kAvCategoryGadget, &ids);
    EXPECT_EQ(ids.count, 1u);
}

TEST_F(AvManager, HideCountsNestAndNewAvatarsStartHidden) {
    TestAvatar *a = Add(1, 0.0f, 0.0f);
    EXPECT_EQ(AvManagerHideBegin(), -1);
    EXPECT_EQ(AvManagerHideBegin(), -2);
    TestAvatar *b = Add(2, 10.0f, 0.0f);
    EXPECT_TRUE(b->flags & kAvFlagHidden) << "created while hidden";
    EXPECT_EQ(AvManagerHideEnd(), -1);
    EXPECT_TRUE(a->flags & kAvFlagHidden);
    EXPECT_FALSE(AvManagerIsShown());
    EXPECT_EQ(AvManagerHideEnd(), 0);
    EXPECT_FALSE(a->flags & kAvFlagHidden);
    EXPECT_FALSE(b->flags & kAvFlagHidden);
    EXPECT_TRUE(AvManagerIsShown());
    EXPECT_ASSERTS(AvManagerHideEnd());
}

TEST_F(AvManager, NameFiltersSetAndClearTheirBits) {
    TestAvatar *a = Add(1, 0.0f, 0.0f);
    TestAvatar *g = Add(2, 0.0f, 0.0f, kAvCategoryGadget);
    AvSetNameFilter(kAvCategoryChar);
    EXPECT_TRUE(a->flags & kAvFlagNameFilter);
    EXPECT_FALSE(g->flags & kAvFlagNameFilter);
    // Set to its own value nothing is re-evaluated.
    a->flags &= ~kAvFlagNameFilter;
    AvSetNameFilter(kAvCategoryChar);
    EXPECT_FALSE(a->flags & kAvFlagNameFilter);
    AvSetAutoNameFilter(kAvCategoryGadget);
    EXPECT_TRUE(g->flags & kAvFlagAutoNameFilter);
    TestAvatar *late = Add(3, 0.0f, 0.0f);
    EXPECT_TRUE(late->flags & kAvFlagNameFilter) << "applied on add";
    AvSetNameFilter(0);
    EXPECT_FALSE(late->flags & kAvFlagNameFilter);
    AvSetAutoNameFilter(0);
    EXPECT_FALSE(g->flags & kAvFlagAutoNameFilter);
}

// The marker index comes from a server message: one the character client
// does not hold leaves the focus where it was.
TEST_F(AvManager, ObservedMarkerMovesTheFocusOnlyWhenItExists) {
    Add(4, 0.0f, 0.0f);
    TheWorld().ownPlayer = 4;
    AvManagerSetPlayerAgent(4);
    EXPECT_FALSE(AvManagerIsObserving());
    EXPECT_EQ(AvManagerGetPlayerAgent(), 4u);
    AvManagerSetFocus(Vec3{1.0f, 2.0f, 3.0f});
    AvManagerObserveMarker(9);
    EXPECT_EQ(AvManagerGetFocus()->x, 1.0f);
    EXPECT_EQ(AvManagerGetFocus()->y, 2.0f);
    EXPECT_EQ(AvManagerGetPlayerAgent(), 0u);
    EXPECT_TRUE(AvManagerIsObserving());
    TheWorld().markers[9] = MapPoint{500.0f, -200.0f, 0};
    TheWorld().ground = -35.0f;
    AvManagerObserveMarker(9);
    EXPECT_EQ(AvManagerGetFocus()->x, 500.0f);
    EXPECT_EQ(AvManagerGetFocus()->y, -200.0f);
    EXPECT_EQ(AvManagerGetFocus()->z, -35.0f);
    AvManagerSetPlayerAgent(4);
    EXPECT_FALSE(AvManagerIsObserving()) << "back on the own player's agent";
}

TEST_F(AvManager, FightCountNeverGoesBelowZero) {
    EXPECT_FALSE(AvManagerIsFighting());
    AvManagerFightBegin();
    AvManagerFightBegin();
    AvManagerFightEnd();
    EXPECT_TRUE(AvManagerIsFighting());
    AvManagerFightEnd();
    EXPECT_FALSE(AvManagerIsFighting());
    EXPECT_ASSERTS(AvManagerFightEnd());
}

// An avatar whose update adds another avatar breaks the walk of the table.
class AddingAvatar : public TestAvatar {
public:
    using TestAvatar::TestAvatar;
    void Update(float) override {
        added = new TestAvatar(99, kAvCategoryChar);
        AvManagerAdd(added);
    }
    TestAvatar *added = nullptr;
};

TEST_F(AvManager, AddingDuringTheUpdateWalkIsCaught) {
    TheWorld().agents[5] = {};
    TheWorld().agents[99] = {};
    auto *avatar = new AddingAvatar(5, kAvCategoryGadget);
    AvManagerAdd(avatar);
    EXPECT_ASSERTS(AvManagerUpdate(0.016f));
    EXPECT_EQ(g_av.manager->walkDepth, 0u);
    EXPECT_EQ(AvManagerGet(99), nullptr);
    delete avatar->added;
}

// ---------------------------------------------------------------------------
// Target cycling over a fixed set: the player at the origin facing +x.
// Scores: A (100, 0) 100; B (0, 200) pi/2 x 3.18 + 200 = 205; C (-300, 0)
// pi x 3.18 + 300 = 310; D (5000, 0) above 4500, never a candidate.
// ---------------------------------------------------------------------------
class AvTargets : public AvFixture {
protected:
    void SetUp() override {
        AvFixture::SetUp();
        Add(1, 0.0f, 0.0f, kAvCategoryGadget);  // the player: not a character candidate
        TheWorld().ownPlayer = 1;
        AvManagerSetPlayerAgent(1);
        a = Add(10, 100.0f, 0.0f);
        b = Add(11, 0.0f, 200.0f);
        c = Add(12, -300.0f, 0.0f);
        d = Add(13, 5000.0f, 0.0f);
    }
    TestAvatar *a, *b, *c, *d;
};

TEST_F(AvTargets, ScriptedCycle) {
    struct Step {
        const char *what;
        AvAgent *(*call)(uint32_t);
        int expected;  // index into {a, b, c}
    } steps[] = {
        {"nearest", AvTargetNearest, 0},  {"next: unvisited smallest", AvTargetNext, 1},
        {"next", AvTargetNext, 2},        {"next past all: the oldest again", AvTargetNext, 0},
        {"next: the oldest again", AvTargetNext, 1},
        {"previous walks back", AvTargetPrevious, 0},
        {"previous", AvTargetPrevious, 2},
        {"previous past the first: the newest", AvTargetPrevious, 1},
    };
    TestAvatar *set[] = {a, b, c};
    for (const Step &s : steps)
        EXPECT_EQ(s.call(kAvCategoryChar), set[s.expected]) << s.what;
    EXPECT_EQ(g_av.manager->cycler.current, b);
    // A visited avatar that stops being a candidate is dropped on the way
    // (the list is b, c, a).
    c->position.x = -6000.0f;
    EXPECT_EQ(AvTargetNext(kAvCategoryChar), a) << "c is skipped";
    EXPECT_FALSE(ListLinkIsLinked(&c->cycleLink));
    // Removing a visited avatar takes it out of the cycle.
    AvManagerRemove(a);
    EXPECT_EQ(g_av.manager->cycler.current, nullptr);
    EXPECT_EQ(AvTargetNearest(kAvCategoryChar), b);
    // A new filter starts a new cycle; without player avatar nothing.
    EXPECT_EQ(AvTargetNext(kAvCategoryItem), nullptr);
    EXPECT_TRUE(ListIsEmpty(&g_av.manager->cycler.visited));
    AvManagerSetPlayerAgent(0);
    EXPECT_EQ(AvTargetNearest(kAvCategoryChar), nullptr);
}

TEST_F(AvTargets, ScreenStepsGoSidewaysAndWrap) {
    // View space = world space: screen x = x / z for points with z > 0.
    GrTransLoadIdentity(1);
    a->position = {-40.0f, 0.0f, 100.0f};    // screen x -0.4
    b->position = {30.0f, 0.0f, 100.0f};     // 0.3
    c->position = {80.0f, 0.0f, 100.0f};     // 0.8
    d->position = {10.0f, 0.0f, -100.0f};    // behind the camera
    TestAvatar *e = Add(14, 0.0f, 0.0f);
    e->position = {500.0f, 0.0f, 100.0f};    // off the screen
    for (TestAvatar *t : {a, b, c, d, e})
        ASSERT_LT(std::hypot(t->position.x, t->position.y), 4500.0f);
    struct Step {
        int32_t direction;
        TestAvatar *expected;
    } steps[] = {{+1, b}, {+1, c}, {+1, a}, {-1, c}, {-1, b}, {-1, a}};
    for (const Step &s : steps)
        EXPECT_EQ(AvTargetScreenStep(kAvCategoryChar, s.direction), s.expected) << s.direction;
    // Alone on screen the current avatar stays current.
    b->position.z = -50.0f;
    c->position.z = -50.0f;
    EXPECT_EQ(AvTargetScreenStep(kAvCategoryChar, +1), a);
}

}  // namespace
